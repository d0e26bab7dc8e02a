// Building and writing the evening view.
#include "soiree/vue_soiree.h"

#include <cmath>

#include "commun/json/ecrivain_compact.h"
#include "son/dossier_musiques.h"
#include "son/ou_echec.h"
#include "spectacle/dossier_actes.h"

namespace soiree {

// Builds the evening view in two stages: voir_soiree gathers one voir_morceau result per piece,
// each with a state word from etat_du_morceau, then repondre_soiree_ouverte writes the finished
// view as JSON. Disk reads happen only in the first stage, so writing works from the view alone.
std::string etat_du_morceau(const Morceau& m, bool trouve, bool en_preparation) {
  if (!trouve) return "introuvable";
  if (m.illisible) return "illisible";
  if (m.erreur) return "sansSynchro";
  if (en_preparation) return "preparation";
  if (m.retouche) return "retouche";
  if (m.synchro) return "pret";
  return "attente";
}

MorceauVu voir_morceau(const std::filesystem::path& dossier, std::string_view soiree, const Morceau& m,
                       const std::optional<PreparationEnCours>& en_cours) {
  const std::optional<spectacle::Entete> entete = spectacle::lire_entete_acte(dossier, m.acte);
  // texte_echec answers null when the music file is usable, so a piece counts as found only when
  // both its header and its music are there.
  const bool trouve = entete && !son::texte_echec(son::chemin_de_musique(dossier, entete->musique));
  // The evening is compared as well as the act, since act ids are only stated to be unique within
  // one evening.
  const bool en_preparation = en_cours && en_cours->soiree == soiree && en_cours->acte == m.acte;
  MorceauVu vu;
  vu.acte = m.acte;
  if (entete) {
    vu.titre = entete->nom;
    vu.musique = entete->musique;
  }
  // A stored length of 0 means unknown: with 0 stored and 215 in the header the view shows 215,
  // and with no header it stays 0.
  vu.duree = m.duree > 0 ? m.duree : (entete ? entete->duree : 0);
  vu.etat = etat_du_morceau(m, trouve, en_preparation);
  // Progress follows the preparation itself, not the state word: a piece with an `erreur` that is
  // being prepared shows "sansSynchro" and still carries its progress.
  if (en_preparation) vu.avancement = en_cours->avancement;
  vu.erreur = m.erreur;
  return vu;
}

SoireeOuverte voir_soiree(const std::filesystem::path& dossier, const Soiree& s,
                          const std::optional<PreparationEnCours>& en_cours, std::size_t nombre_lampes) {
  SoireeOuverte vue;
  vue.id = s.id;
  vue.nom = s.nom;
  vue.choix = s.choix;
  vue.fin = s.fin;
  bool une_attend = false;
  for (const Morceau& m : s.morceaux) {
    vue.morceaux.push_back(voir_morceau(dossier, s.id, m, en_cours));
    // Judged on the stored flags alone, so a piece shown as "introuvable" can still bring up the
    // notice about lamps.
    une_attend = une_attend || attend_preparation(m);
  }
  vue.modifiable = s.format < 2;
  if (nombre_lampes == 0 && une_attend) vue.avis = kDeclarerLampes;
  return vue;
}

namespace {

// JSON has no notation for NaN or infinity, so such a value becomes null and the answer stays
// parseable.
void reel_ou_nul(json::EcrivainCompact& e, double d) {
  if (std::isfinite(d))
    e.f64(d);
  else
    e.nul();
}

void texte_ou_nul(json::EcrivainCompact& e, const std::optional<std::string>& t) {
  if (t)
    e.texte(*t);
  else
    e.nul();
}

void ecrire_morceau_vu(json::EcrivainCompact& e, const MorceauVu& m) {
  e.debut_objet();
  e.cle("acte");
  e.texte(m.acte);
  e.cle("titre");
  e.texte(m.titre);
  e.cle("musique");
  e.texte(m.musique);
  e.cle("duree");
  reel_ou_nul(e, m.duree);
  e.cle("etat");
  e.texte(m.etat);
  e.cle("avancement");
  if (m.avancement && std::isfinite(*m.avancement))
    e.f64(*m.avancement);
  else
    e.nul();
  e.cle("erreur");
  texte_ou_nul(e, m.erreur);
  e.fin_objet();
}

}  // namespace

std::string repondre_soiree_ouverte(const SoireeOuverte& s) {
  json::EcrivainCompact e;
  e.debut_objet();
  e.cle("id");
  e.texte(s.id);
  e.cle("nom");
  e.texte(s.nom);
  // This call is handed its key as an argument, so no separate cle call comes before it.
  analyse::ecrire_choix_synchro(e, "choix", s.choix);
  e.cle("fin");
  e.texte(s.fin);
  e.cle("morceaux");
  e.debut_tableau();
  for (const MorceauVu& m : s.morceaux) ecrire_morceau_vu(e, m);
  e.fin_tableau();
  e.cle("modifiable");
  e.booleen(s.modifiable);
  e.cle("avis");
  texte_ou_nul(e, s.avis);
  e.fin_objet();
  return e.resultat();
}

}  // namespace soiree
