// The box diagnosis: everything known about the box, as plain French lines the user can copy.
#include <charconv>

#include "sortie/commandes_boitier.h"

namespace sortie {
namespace {

// Gathers the state of the chosen box, the PC's ports and the network into one text. Each ligne_
// helper words one piece of state, and boitier_resume puts the lines in a fixed order and joins
// them. The sources are read one after another, not under a common lock, so two lines may reflect
// slightly different moments. Missing optional data either drops its line or is replaced by a word
// such as "aucune" or "inconnue".
std::string nombre(std::uint64_t v) {
  // The largest 64-bit value has 20 digits, so 24 characters suffice and the error code of
  // to_chars needs no test. No terminating zero is written: the returned pointer marks the end.
  char t[24];
  return std::string(t, std::to_chars(t, t + sizeof t, v).ptr);
}

// The empty choice and the two reserved words are tested before the model. An id without a model
// is printed as stored, so the reader can still see what was chosen.
std::string ligne_boitier(const ChoixBoitier& choix, const Modele* m) {
  if (choix.modele.empty()) return "Boîtier : aucun boîtier choisi";
  if (choix.modele == "origine") return "Boîtier : recherche automatique (celle d'avant le choix du boîtier)";
  if (choix.modele == "sans") return "Boîtier : sans boîtier";
  if (m) return "Boîtier : " + m->marque + " " + m->nom + " [" + m->id + "]";
  return "Boîtier : inconnu de cette version [" + choix.modele + "]";
}

std::string ligne_statut(const Modele& m) {
  switch (m.statut) {
    case Statut::Essaye:
      // Without its trial record there is no date or version to print, so the model falls through
      // to the wording of Conforme.
      if (m.essaye)
        return "Statut : essayé avec de vraies lampes le " + m.essaye->le + ", avec Orvanel " + m.essaye->version;
      [[fallthrough]];
    case Statut::Conforme: return "Statut : conforme à un langage publié, pas encore essayé par l'éditeur";
    case Statut::PasEncore: return "Statut : pas encore pris en charge (" + m.raison + ")";
    case Statut::Impossible: break;
  }
  return "Statut : ne peut pas marcher avec Orvanel";
}

std::string ligne_prise_reseau(const EtatPrise& p) {
  switch (p.sorte) {
    case EtatPrise::Sorte::Aucune: return "Prise réseau : pas ouverte (aucune recherche, aucun boîtier réseau choisi)";
    case EtatPrise::Sorte::Ecoute: return "Prise réseau : à l'écoute du port 6454";
    case EtatPrise::Sorte::Sourde:
      return "Prise réseau : le port 6454 est tenu par un autre logiciel : envoi seul, rien n'est entendu";
    case EtatPrise::Sorte::Fermee: break;
  }
  return "Prise réseau : impossible à ouvrir (" + p.erreur + ")";
}

std::string ligne_noeud(const NoeudReseau& n) {
  // A node can announce an empty short name; the placeholder keeps the line readable.
  std::string l = "  " + (n.nom.empty() ? std::string("sans nom") : n.nom) + " — " + n.adresse + " : ";
  if (n.sorties.empty()) l += "aucune sortie annoncée";
  for (std::size_t i = 0; i < n.sorties.size(); ++i) {
    const auto& s = n.sorties[i];
    if (i) l += ", ";
    // Rank 1 takes the French ending "re" and the others "e": "1re sortie", "2e sortie". The rank
    // counts through all the node's replies.
    l += (s.rang == 1 ? std::string("1re") : nombre(s.rang) + "e") + " sortie univers " + nombre(s.univers) + " (" +
         (s.emet ? "il dit en sortir des trames" : "il ne dit pas en sortir de trames") + ")";
  }
  return l + " ; entendu il y a " + nombre(n.vuIlYA) + " s";
}

// Non has nothing to show; SansFiche still gives the profile id and the address, but no name or
// channel count, which belong to the missing sheet.
std::string ligne_lampe(const LampeEssai& l) {
  switch (l.trouvee) {
    case LampeEssai::Trouvee::Non: return "Lampe de l'essai : introuvable";
    case LampeEssai::Trouvee::SansFiche:
      return "Lampe de l'essai : fiche introuvable [" + l.profil + "], adresse " + nombre(l.adresse);
    case LampeEssai::Trouvee::Oui: break;
  }
  return "Lampe de l'essai : fiche « " + l.marque + " " + l.nom + " » [" + l.profil + "], adresse " +
         nombre(l.adresse) + ", " + nombre(l.canaux) + " canaux";
}

}  // namespace

std::string boitier_resume(PartageSortie& partage, const std::optional<LampeEssai>& lampe) {
  VueBoitier vue = decrire_boitier(partage);
  std::vector<std::string> lignes;
  lignes.push_back(std::string("Orvanel ") + ORVANEL_VERSION);
  lignes.push_back(ligne_boitier(vue.choix, vue.modele));
  // No status line when the choice has no model, since ligne_statut needs one.
  if (vue.modele) lignes.push_back(ligne_statut(*vue.modele));
  if (vue.provisoire) lignes.push_back("Ce choix est à l'essai : il n'est pas encore gardé.");
  lignes.push_back("État : " + texte_etat_boitier(vue.etat) + " [" + std::string(nom_etat_boitier(vue.etat)) + "]");
  if (!vue.choix.port.empty()) lignes.push_back("Prise choisie : " + vue.choix.port);
  if (!vue.choix.adresse.empty())
    lignes.push_back("Adresse du boîtier réseau : " + vue.choix.adresse + ", univers " + nombre(vue.choix.univers));
  lignes.push_back("Lampe vue clignoter par ce boîtier : " +
                   (vue.choix.confirme.empty() ? std::string("pas encore") : "le " + vue.choix.confirme));
  lignes.push_back("Vitesse du port : " + nombre(partage.vitesse) + " bauds");

  std::string ports;
  // A null port facility counts as an empty list. The loop itself keeps the temporary vector alive
  // until it ends.
  for (const auto& p : partage.ports ? partage.ports->lister() : std::vector<PortUsb>{})
    ports += (ports.empty() ? "" : ", ") + p.nom + " (" + ecrire_id_usb({p.vid, p.pid}) + ")";
  lignes.push_back("Prises USB vues : " + (ports.empty() ? std::string("aucune") : ports));

  // The address function may be unset; that case and an address not found both read "inconnue".
  auto locale = partage.adresse_locale ? partage.adresse_locale() : std::nullopt;
  lignes.push_back("Adresse du PC sur le réseau local : " + locale.value_or("inconnue"));
  lignes.push_back(ligne_prise_reseau(partage.reseau->prise()));
  // Ages are computed against the nodes' Instant values, so this must be the same monotonic clock,
  // not the time of day.
  auto noeuds = partage.reseau->lister_noeuds(HorlogeMonotone::now());
  if (noeuds.empty()) {
    lignes.push_back("Boîtiers réseau vus : aucun");
  } else {
    lignes.push_back("Boîtiers réseau vus :");
    for (const auto& n : noeuds) lignes.push_back(ligne_noeud(n));
  }
  std::vector<std::uint16_t> essayes;
  {
    // The lock covers only the copy; the text is built after its release, so other users of the
    // choice do not wait for it.
    std::lock_guard g(partage.verrou_choix);
    essayes = partage.choix.universEssayes;
  }
  std::string liste;
  for (auto u : essayes) liste += (liste.empty() ? "" : ", ") + nombre(u);
  lignes.push_back(essayes.empty() ? "Univers voisin essayé : non" : "Univers voisin essayé : oui (univers " + liste + ")");
  if (lampe) lignes.push_back(ligne_lampe(*lampe));

  std::string texte;
  // The newline goes before each line but the first, so the text does not end with one.
  for (std::size_t i = 0; i < lignes.size(); ++i) texte += (i ? "\n" : "") + lignes[i];
  return texte;
}

}  // namespace sortie
