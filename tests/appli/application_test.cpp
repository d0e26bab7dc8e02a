// The application handle: the state table keeps the first registration; events reach the host
// as compact JSON.
#include "appli/application.h"

#include <gtest/gtest.h>

#include "aide_reponses.h"
#include "appli/appli.h"

namespace {

TEST(Application, UneSecondeInscriptionDuMemeTypeGardeLaPremiere) {
  appli::Application application;
  EXPECT_EQ(application.trouver_appli(), nullptr);
  auto premiere = std::make_shared<appli::Appli>(appli::DepartAppli{"/un"});
  EXPECT_TRUE(application.enregistrer(premiere));
  EXPECT_FALSE(application.enregistrer(std::make_shared<appli::Appli>(appli::DepartAppli{"/deux"})));
  EXPECT_EQ(application.trouver_appli(), premiere);
  EXPECT_TRUE(application.enregistrer(std::make_shared<int>(3)));  // another type, its own entry
  EXPECT_EQ(*application.trouver<int>(), 3);
}

TEST(Application, UnEvenementPartEnJsonCompactClesDansLOrdreDesOctets) {
  appli::Application application;
  EXPECT_FALSE(application.emettre("essai", nullptr));  // no host yet
  essai::HoteEssai hote;
  application.poser_hote(hote);
  EXPECT_TRUE(application.emettre("musiques-deposees", {{"y", 2.5}, {"depot", 1}, {"x", "é"}}));
  ASSERT_EQ(hote.evenements.size(), 1u);
  EXPECT_EQ(hote.evenements[0].first, "musiques-deposees");
  EXPECT_EQ(hote.evenements[0].second, R"({"depot":1,"x":"é","y":2.5})");
}

}  // namespace
