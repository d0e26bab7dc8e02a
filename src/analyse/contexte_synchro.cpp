// Character of a music and the shared context of one proposal.
#include "analyse/contexte_synchro.h"

#include <algorithm>
#include <vector>

namespace analyse {

// Names the character of a music, by tempo on a steady beat and by its peaks otherwise, then fills
// the context that takes this name, where only "lente" has an effect.
std::string_view caractere_de_musique(const Analyse& a, const GrilleTemps& g) {
  if (g.battue) {
    const double bpm = 60.0 / g.periode;
    if (bpm < 90) return "lente";
    if (bpm < 110) return "moderee";
    if (bpm <= 140) return "dansante";
    return "rapide";
  }
  if (a.cretes.empty()) return "moderee";
  std::vector<std::uint8_t> triees = a.cretes;
  std::sort(triees.begin(), triees.end());
  // For an even count this is the upper of the two middle peaks.
  const double mediane = triees[triees.size() / 2];
  const double plus_fort = triees.back();
  return 0.3 * plus_fort > mediane ? "lente" : "moderee";
}

ContexteSynchro preparer_contexte(const ChoixSynchro& choix, GrilleTemps grille, std::string_view caractere) {
  ContexteSynchro c;
  c.paires = paires_du_style(choix);
  c.periode = grille.periode;
  c.mesure = 4 * grille.periode;
  c.choix = choix;
  c.lente = caractere == "lente";
  c.forte = choix.intensite == "forte" && grille.battue && !c.lente;
  c.douce = choix.intensite == "douce";
  // Moved last: the period and `battue` above are still read from `grille`.
  c.grille = std::move(grille);
  return c;
}

}  // namespace analyse
