// The rehearsal's own operations: volume, end and jump bounds, its music handed to its engine,
// its frame, its interruption and its act changed in place.
#include "repetition/repetition.h"

#include <algorithm>
#include <cmath>

#include "son/sortie_son.h"
#include "spectacle/acte_joue.h"

namespace repetition {

// The finite test comes first because std::clamp would pass a NaN straight through. 40 gives 0.4,
// 150 gives 1 and -5 gives 0.
double convertir_volume(double valeur) {
  if (!std::isfinite(valeur)) return 0;
  return std::clamp(valeur / 100.0, 0.0, 1.0);
}

bool joue(const son::PuitsMusique& sortie) { return !sortie.en_pause() && !epuisee(sortie); }

bool epuisee(const son::PuitsMusique& sortie) { return sortie.sources_en_file() == 0; }

bool au_bout(const Repetition& r, double position) {
  return epuisee(*r.sortie) || (r.fin > 0 && position >= r.fin);
}

double cible_du_saut(const Repetition& r, double position) {
  // The act's end wins over the music's length: with `fin` 90 and `duree` 200, a jump asked to 120
  // goes to 90.
  const double limite = r.fin > 0 ? r.fin : r.duree;
  const double cible = std::max(0.0, position);
  return limite > 0 ? std::min(limite, cible) : cible;
}

void brancher_musique_repetition(Repetition& r, std::shared_ptr<son::PuitsMusique> sortie) {
  // The act takes its copy of the pointer before the next line moves it away. In the other order
  // the act would be built on an empty pointer.
  r.moteur.poser_acte(std::make_unique<spectacle::ActeJoue>(r.contenu, sortie, r.fin));
  r.sortie = std::move(sortie);
}

std::vector<moteur::EtatLampe> calculer_trame_repetition(Repetition& r, bool muette) {
  // The volume goes to the engine on each frame, so a change of `r.volume` or `muette` is taken up
  // by the next call. The lamps are listed last because they are read from the frame just
  // computed.
  r.moteur.regler_volume(muette ? 0.0 : std::clamp(r.volume, 0.0, 1.0));
  r.moteur.calculer_trame(r.moteur.maintenant());
  return r.moteur.lister_etats_lampes();
}

void couper(Repetition& r) {
  r.sortie->mettre_en_pause(true);
  r.coupee = true;
}

spectacle::ContenuPartage changer_acte(Repetition& r, const std::string& nom, spectacle::ContenuPartage contenu) {
  r.nom = nom;
  // Copied here before the last line moves the argument into the engine, so both hold the new
  // content.
  r.contenu = contenu;
  return spectacle::remplacer_contenu_acte(r.moteur, std::move(contenu));
}

std::optional<std::string> aller_a_repetition(std::shared_ptr<son::PuitsMusique> sortie, double position,
                                              std::chrono::milliseconds delai) {
  son::IssueSaut issue = son::sauter_avec_delai(std::move(sortie), position, delai);
  switch (issue.sorte) {
    case son::IssueSaut::Sorte::Reussi: return std::nullopt;
    case son::IssueSaut::Sorte::Echoue: return std::move(issue.texte);
    case son::IssueSaut::Sorte::SansFil: return "impossible d'aller à cet endroit (" + issue.texte + ")";
    // The one case that leaves the switch, to answer the message below.
    case son::IssueSaut::Sorte::SansReponse: break;
  }
  return kMusiqueMuette;
}

}  // namespace repetition
