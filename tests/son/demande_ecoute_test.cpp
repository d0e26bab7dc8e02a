// Reading a listening request.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "son/demande_ecoute.h"

using namespace son;

// With "sortie" the delay is held between 0 and 400 and the name is dropped; an infinite delay
// gives 0, not the upper limit. With "micro" the delay becomes 0 whatever was asked, and a name
// made only of blanks, the no-break space included, counts as no name.
TEST(DemandeEcoute, Lecture) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Cas { const char* entree; std::optional<std::string> micro; double retard; std::optional<std::string> micro_lu; double retard_lu; };
  const Cas cas[] = {
      {"sortie", std::nullopt, 1000, std::nullopt, 400},
      {"sortie", std::nullopt, -5, std::nullopt, 0},
      {"sortie", std::nullopt, std::nan(""), std::nullopt, 0},
      {"sortie", std::nullopt, inf, std::nullopt, 0},
      {"sortie", "Micro USB", 120.5, std::nullopt, 120.5},  // a name given with "sortie" is dropped
      {"micro", "Micro USB", 300, "Micro USB", 0},
      {"micro", "   ", 0, std::nullopt, 0},
      {"micro", "\u00a0\t", 0, std::nullopt, 0},
      {"micro", "", 0, std::nullopt, 0},
      {"micro", std::nullopt, 0, std::nullopt, 0},
      {"micro", " Micro ", 0, " Micro ", 0},  // kept untrimmed
  };
  for (const Cas& c : cas) {
    auto r = lire_demande_ecoute(c.entree, c.micro, c.retard, 5);
    ASSERT_TRUE(std::holds_alternative<DemandeEcoute>(r)) << c.entree;
    const DemandeEcoute& d = std::get<DemandeEcoute>(r);
    EXPECT_EQ(d.micro, c.micro_lu) << c.entree << " " << c.micro.value_or("-");
    // Exact equality is enough here, and a NaN let through would fail it, since NaN equals
    // nothing.
    EXPECT_EQ(d.retard, c.retard_lu) << c.retard;
    EXPECT_EQ(d.entree, std::string(c.entree) == "micro" ? Entree::micro : Entree::sortie);
  }
  // The choice is matched exactly, case included; anything else gives the error text in place of a
  // request.
  for (const char* e : {"Micro", "SORTIE", "", "haut-parleurs"})
    EXPECT_EQ(std::get<std::string>(lire_demande_ecoute(e, std::nullopt, 0, 5)), "Ce choix d'écoute n'existe pas.") << e;
}

TEST(DemandeEcoute, NomCoupeADeuxCentsCaracteres) {
  std::string nom;
  for (int i = 0; i < 300; ++i) nom += "é";
  auto d = std::get<DemandeEcoute>(lire_demande_ecoute("micro", nom, 0, std::nullopt));
  ASSERT_TRUE(d.micro);
  // The limit counts characters, not bytes: 600 bytes come in and 400 remain, so no "é" is split.
  EXPECT_EQ(d.micro->size(), 400u);  // 200 characters of 2 bytes
  EXPECT_EQ(d.parametres, parametres_detecteur(5));
}

TEST(DemandeEcoute, SensibiliteDonneLesSeuils) {
  // A missing or NaN sensitivity gives the same thresholds as 5.
  for (std::optional<double> s : {std::optional<double>{}, std::optional<double>{std::nan("")}, std::optional<double>{5.0}})
    EXPECT_EQ(std::get<DemandeEcoute>(lire_demande_ecoute("sortie", std::nullopt, 0, s)).parametres, parametres_detecteur(5));
  EXPECT_EQ(std::get<DemandeEcoute>(lire_demande_ecoute("sortie", std::nullopt, 0, 1)).parametres, parametres_detecteur(1));
}
