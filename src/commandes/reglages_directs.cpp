// Master level, gaits, raw test, identify blink and rhythm stop on the live engine.
#include "commandes/reglages_directs.h"

#include "appli/appli.h"
#include "appli/garde_lampes.h"
#include "commandes/rotations.h"
#include "moteur/moteur_partage.h"

namespace lampes {

// Passes small settings to the live engine, each call under its lock. Only the identify blink asks
// the guard, and only when a lamp is named. Screen values are adapted first: a master level of 80
// reaches the engine as 0.8.
void regler_general(appli::Appli& appli, double valeur) {
  appli.moteur_salle->verrouiller()->regler_maitre(valeur / 100.0);
}

std::optional<std::string> poser_allure(appli::Appli& appli, const std::string& lampe, moteur::Allure allure) {
  if (!appli.moteur_salle->verrouiller()->poser_allure(lampe, std::move(allure))) return kLampeDisparue;
  return std::nullopt;
}

void poser_essai_brut(appli::Appli& appli, std::optional<std::uint16_t> adresse, std::vector<std::uint8_t> valeurs) {
  // The size test matters: resizing a shorter list would pad it with zeros and write extra
  // channels.
  if (valeurs.size() > 64) valeurs.resize(64);
  appli.moteur_salle->verrouiller()->poser_essai_brut(adresse, std::move(valeurs));
}

std::optional<std::string> reperer(appli::Appli& appli, std::optional<std::string> id) {
  if (id) {
    if (auto refus = appli::refus_lampes_gardees(appli)) return refus;
  }
  appli.moteur_salle->verrouiller()->reperer(std::move(id));
  return std::nullopt;
}

void arreter_rythme(appli::Appli& appli) {
  auto m = appli.moteur_salle->verrouiller();
  // The stop time comes from the engine's own clock, under the same lock.
  m->arreter_rythme(m->maintenant());
  m->noter_changement();
}

}  // namespace lampes
