// Full light, blackout, strobe and lamp tests on the live engine.
#include "commandes/ordres_lampes.h"

#include "appli/appli.h"
#include "appli/application.h"
#include "appli/garde_lampes.h"
#include "moteur/plein_feu.h"
#include "moteur/moteur_partage.h"

namespace lampes {

// Carries direct orders to the shared engine, each under its lock. Full light and switching the
// strobe on ask the guard before changing anything; the other orders are not guarded. Full light
// releases the document's and ambiance's locks before taking the engine's.
std::optional<std::string> tout_en_plein_feu(appli::Appli& appli) {
  if (auto refus = appli::refus_lampes_gardees(appli)) return refus;
  moteur::Scene scene;
  {
    const auto document = appli.donnees_courantes.verrouiller();
    for (const LampeLue& l : document->lampes) scene.insert_or_assign(l.id, moteur::reglage_plein_feu());
  }
  appli.ambiance_courante.verrouiller()->reset();
  // One lock covers the whole change, so no other holder of it meets the new scene with the old
  // strobe or blackout.
  auto m = appli.moteur_salle->verrouiller();
  m->lacher_acte();
  m->regler_strobe(std::nullopt);
  m->poser_scene_maintenant(std::move(scene), 1.0);
  m->eteindre(false);
  return std::nullopt;
}

void eteindre_tout(appli::Appli& appli, bool eteint) { appli.moteur_salle->verrouiller()->eteindre(eteint); }

std::optional<std::string> changer_strobe(appli::Appli& appli, std::optional<double> vitesse) {
  if (vitesse) {
    if (auto refus = appli::refus_lampes_gardees(appli)) return refus;
  }
  auto m = appli.moteur_salle->verrouiller();
  if (vitesse) m->finir_acte(0.3);
  m->regler_strobe(vitesse);
  return std::nullopt;
}

void poser_essai(appli::Appli& appli, std::optional<std::string> id, std::vector<std::uint8_t> valeurs) {
  appli.moteur_salle->verrouiller()->poser_essai(std::move(id), std::move(valeurs));
}

bool arreter_essai(appli::Appli& appli, const appli::Application& application) {
  {
    auto m = appli.moteur_salle->verrouiller();
    if (!m->essai() && !m->essai_brut()) return false;
    m->effacer_essai();
  }
  // Sent once the engine's lock is released, so whoever handles the event can take it.
  application.emettre("telecommande", {{"quoi", "essai-arrete"}});
  return true;
}

}  // namespace lampes
