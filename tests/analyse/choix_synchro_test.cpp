/*
 * Pins the default synchro choice and the tidying that ranger_choix_synchro does in place. Each
 * table row gives a raw choice and the tidied one it must become, compared as a whole, so a field
 * that should stay put is checked too. Tidying has to come before synchro_par_defaut when a choice
 * may hold unknown words, since that test compares the fields as they are.
 */
#include "analyse/choix_synchro.h"

#include <gtest/gtest.h>

using namespace analyse;

TEST(ChoixSynchro, DefautEtEgalite) {
  const ChoixSynchro d = choix_synchro_par_defaut();
  EXPECT_EQ(d.style, "chaleureux");
  EXPECT_EQ(d.intensite, "normale");
  EXPECT_TRUE(d.mouvements);
  EXPECT_TRUE(d.couleurs.empty());
  EXPECT_TRUE(d.sans.empty());
  EXPECT_EQ(d.variante, 0u);
  EXPECT_TRUE(synchro_par_defaut(d));
  ChoixSynchro c = d;
  c.variante = 1;
  EXPECT_FALSE(synchro_par_defaut(c));
  c = d;
  c.couleurs = {{1, 2, 3, 4}};
  EXPECT_FALSE(synchro_par_defaut(c));
  c = d;
  // The capital makes this an unknown style, so tidying puts "chaleureux" back and the choice
  // equals the default again.
  c.style = "Fete";
  ranger_choix_synchro(c);
  EXPECT_TRUE(synchro_par_defaut(c));
}

TEST(ChoixSynchro, Ranger) {
  const Couleur A{1, 0, 0, 0}, B{2, 0, 0, 0}, C{3, 0, 0, 0}, D{4, 0, 0, 0}, E{5, 0, 0, 0};
  struct Cas {
    const char* nom;
    ChoixSynchro entree;
    ChoixSynchro attendu;
  };
  auto choix = [](std::string style, std::vector<Couleur> couleurs, std::string intensite = "normale") {
    ChoixSynchro c;
    c.style = std::move(style);
    c.couleurs = std::move(couleurs);
    c.intensite = std::move(intensite);
    return c;
  };
  // Duplicates go before the other rules apply: {A, A} shrinks to {A}, and "perso", which needs
  // two distinct colours, then falls back to "chaleureux" but keeps A. Likewise {A, B, A, C, D, E}
  // keeps four colours, where cutting first would leave only A, B, C.
  const std::vector<Cas> cas = {
      {"style inconnu", choix("fête", {}), choix("chaleureux", {})},
      {"intensite vide", choix("fete", {}, ""), choix("fete", {})},
      {"perso une couleur", choix("perso", {A}), choix("chaleureux", {A})},
      {"perso doublon", choix("perso", {A, A}), choix("chaleureux", {A})},
      {"perso deux couleurs", choix("perso", {A, B}), choix("perso", {A, B})},
      {"doublons puis quatre", choix("elegant", {A, B, A, C, D, E}, "forte"), choix("elegant", {A, B, C, D}, "forte")},
  };
  for (const auto& c : cas) {
    ChoixSynchro r = c.entree;
    ranger_choix_synchro(r);
    EXPECT_EQ(r, c.attendu) << c.nom;
    // A tidied choice must come out of a second pass unchanged.
    ranger_choix_synchro(r);
    EXPECT_EQ(r, c.attendu) << c.nom << " (second call)";
  }
  ChoixSynchro s;
  for (int i = 0; i < 70; ++i) s.sans.push_back("l" + std::to_string(i));
  // The list now has 71 entries with "l0" twice. Removing the duplicate first leaves 70, and the
  // cut to 64 ends at "l63"; cutting first would end at "l62" with 63 entries.
  s.sans.insert(s.sans.begin() + 1, "l0");
  ranger_choix_synchro(s);
  ASSERT_EQ(s.sans.size(), 64u);
  EXPECT_EQ(s.sans[1], "l1");
  EXPECT_EQ(s.sans.back(), "l63");
}
