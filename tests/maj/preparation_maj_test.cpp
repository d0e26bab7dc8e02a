// The setup routine's update step: `Attente` registered empty, the updater built from its
// settings, and refused settings that stop the start.
#include <gtest/gtest.h>

#include "aide_maj.h"
#include "appli/application.h"
#include "config/greffons.h"
#include "maj/actualiseur.h"
#include "maj/attente.h"
#include "programme/preparation.h"

namespace maj {
namespace {

using namespace essai_maj;

// Uses the program's own built-in settings, so a built-in entry that the start refuses would fail
// here. `std::nullopt` means that the preparation succeeded.
TEST(PreparationMaj, actualiseur_regle_depuis_les_reglages_des_greffons) {
  DossierEssai dossier;
  appli::Application application;
  ASSERT_EQ(appli::preparer_appli(application, dossier.chemin(), {}, config::reglages_greffons()), std::nullopt);
  const auto attente = application.trouver<Attente>();
  ASSERT_NE(attente, nullptr);
  EXPECT_FALSE(*attente->publication.verrouiller());
  EXPECT_NE(application.trouver<Actualiseur>(), nullptr);
}

TEST(PreparationMaj, reglages_refuses_arretent_le_demarrage) {
  // One entry for each rule: an address in plain http, no public key, a key given twice.
  for (const char* entree : {R"({"endpoints":["http://maj.exemple/orvanel/latest.json"],"pubkey":"K"})",
                             R"({"endpoints":["https://maj.exemple/orvanel/latest.json"]})",
                             R"({"pubkey":"K","pubkey":"L"})"}) {
    // A new folder and application for each entry, so an `Actualiseur` found below could not come
    // from an earlier turn.
    DossierEssai dossier;
    appli::Application application;
    const auto erreur = appli::preparer_appli(application, dossier.chemin(), {}, {{"updater", entree}});
    ASSERT_TRUE(erreur) << entree;
    EXPECT_NE(erreur->find("réglages de mise à jour"), std::string::npos) << *erreur;
    EXPECT_EQ(application.trouver<Actualiseur>(), nullptr);
  }
}

// Without an "updater" entry the start succeeds and `Attente` is registered all the same, but
// `trouver<Actualiseur>()` gives null: code that looks for the updater has to expect that.
TEST(PreparationMaj, sans_reglages_pas_d_actualiseur) {
  DossierEssai dossier;
  appli::Application application;
  ASSERT_EQ(appli::preparer_appli(application, dossier.chemin()), std::nullopt);
  EXPECT_NE(application.trouver<Attente>(), nullptr);
  EXPECT_EQ(application.trouver<Actualiseur>(), nullptr);
}

}  // namespace
}  // namespace maj
