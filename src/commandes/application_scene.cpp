// Applying a scene to the live engine.
#include "commandes/application_scene.h"

#include <algorithm>

#include "appli/appli.h"
#include "appli/garde_lampes.h"
#include "moteur/moteur_partage.h"

namespace lampes {
namespace {

// Whether a lamp whose setting changed (among the ids of the current scene, then of the new
// one) follows the rhythm: any changed lamp when the rhythm follows every lamp.
bool touche_le_rythme(const moteur::Scene& actuelle, const moteur::Scene& nouvelle, const moteur::EtatRythme& r) {
  const auto suit = [&](const std::string& id) {
    return reglage_differe(actuelle, nouvelle, id) && (!r.lampes || r.lampes->contains(id));
  };
  // Both scenes are walked because an id may stand in only one of them. With a lamp "a" only in
  // the current scene and "b" only in the new one, the first pass finds "a" and the second finds
  // "b".
  return std::any_of(actuelle.begin(), actuelle.end(), [&](const auto& e) { return suit(e.first); }) ||
         std::any_of(nouvelle.begin(), nouvelle.end(), [&](const auto& e) { return suit(e.first); });
}

}  // namespace

bool reglage_differe(const moteur::Scene& a, const moteur::Scene& b, const std::string& id) {
  const auto ia = a.find(id);
  const auto ib = b.find(id);
  // Absent from both scenes gives true != true, so no difference; absent from one gives a
  // difference. This return also keeps the end iterators from being read below.
  if (ia == a.end() || ib == b.end()) return (ia == a.end()) != (ib == b.end());
  return !(ia->second == ib->second);
}

double borner_fondu(double fondu) { return std::clamp(fondu, 0.0, 30.0); }

bool poser_ou_stocker_scene(moteur::Moteur& m, moteur::Scene scene, double fondu, double t) {
  const std::optional<moteur::EtatRythme>& rythme = m.rythme();
  // The comparison needs the engine's current scene, so it comes before either call that hands the
  // new one over. With no rhythm running, the scene always fades in.
  if (rythme && !touche_le_rythme(m.scene(), scene, *rythme)) {
    m.stocker_scene(std::move(scene));
    return false;
  }
  m.poser_scene(std::move(scene), borner_fondu(fondu), t);
  return true;
}

void appliquer_scene(appli::Appli& appli, moteur::Scene scene, double fondu, std::optional<std::string> ambiance) {
  const bool nommee = ambiance.has_value();
  *appli.ambiance_courante.verrouiller() = std::move(ambiance);
  if (nommee) {
    appliquer_ambiance(appli, std::move(scene), fondu);
    return;
  }
  // Asked before the engine is locked. An act that is playing keeps its hold on the lamps;
  // otherwise it is let go before the scene goes in.
  const bool joue = appli::acte_joue(appli);
  auto m = appli.moteur_salle->verrouiller();
  if (!joue) m->lacher_acte();
  poser_ou_stocker_scene(*m, std::move(scene), fondu, m->maintenant());
  // Done under the same lock as the scene, so no other holder of the engine sees the new scene
  // with the old blackout state.
  m->eteindre(false);
}

void appliquer_ambiance(appli::Appli& appli, moteur::Scene scene, double fondu) {
  const bool joue = appli::acte_joue(appli);
  auto m = appli.moteur_salle->verrouiller();
  if (!joue) m->lacher_acte();
  m->poser_scene_maintenant(std::move(scene), borner_fondu(fondu));
  m->eteindre(false);
}

}  // namespace lampes
