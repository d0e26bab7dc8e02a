// Short names and French sentences of the box states.
#include "sortie/etat_boitier.h"

namespace sortie {

// Derives from one EtatBoitier a fixed short name, a French sentence, the place it concerns and
// whether a box is in working contact. Nothing is stored: the functions read sorte, and for Reseau
// also code, which splits that one kind into silent, answering and unheard. Both switches list the
// kinds without a default, so a compiler can warn when one is added, and let Reseau break out to
// the code tests below them.
std::string_view nom_etat_boitier(const EtatBoitier& e) {
  using S = EtatBoitier::Sorte;
  switch (e.sorte) {
    case S::Branche: return "branche";
    case S::Occupe: return "occupe";
    case S::Absent: return "absent";
    case S::Erreur: return "erreur";
    case S::AChoisir: return "aChoisir";
    case S::Sans: return "sans";
    case S::Inconnu: return "inconnu";
    case S::Reseau: break;
  }
  // Code 2 and anything above it give reseauSourd; texte_etat_boitier ends on the same catch-all,
  // so name and sentence agree.
  return e.code == 0 ? "reseauMuet" : e.code == 1 ? "reseau" : "reseauSourd";
}

std::string texte_etat_boitier(const EtatBoitier& e) {
  using S = EtatBoitier::Sorte;
  switch (e.sorte) {
    case S::Branche: return "Boîtier branché (" + e.texte + ")";
    case S::Occupe:
      return "Boîtier pris par un autre logiciel (" + e.texte + ") : fermez-le pour piloter les lampes d'ici";
    case S::Absent: return "Boîtier non branché : rien n'est envoyé aux lampes";
    case S::Erreur: return "Boîtier : " + e.texte;
    case S::AChoisir: return "Aucun boîtier n'est encore choisi : rien n'est envoyé aux lampes";
    case S::Sans: return "Sans boîtier : rien n'est envoyé aux lampes";
    case S::Inconnu:
      return "Ce boîtier a été choisi avec une version plus récente de Orvanel : choisissez-le de nouveau";
    case S::Reseau: break;
  }
  if (e.code == 0)
    return "Boîtier réseau (" + e.texte + ") : les ordres partent, mais il ne répond pas. Est-il allumé et branché ?";
  if (e.code == 1) {
    if (!e.nom.empty()) return "Boîtier réseau " + e.nom + " (" + e.texte + ") : il répond";
    return "Boîtier réseau (" + e.texte + ") : il répond";
  }
  return "Boîtier réseau (" + e.texte +
         ") : les ordres partent, mais un autre logiciel de feltanes tient le port réseau : Orvanel ne peut pas "
         "entendre le boîtier";
}

// The view points into e.texte, so it holds only while e lives and its texte is unchanged. Erreur
// is left out because its texte is a message, not a place.
std::string_view lieu_etat_boitier(const EtatBoitier& e) {
  using S = EtatBoitier::Sorte;
  if (e.sorte == S::Branche || e.sorte == S::Occupe || e.sorte == S::Reseau) return e.texte;
  return {};
}

bool etat_boitier_branche(const EtatBoitier& e) {
  return e.sorte == EtatBoitier::Sorte::Branche || (e.sorte == EtatBoitier::Sorte::Reseau && e.code == 1);
}

}  // namespace sortie
