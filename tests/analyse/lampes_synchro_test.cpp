/*
 * Checks how the lamps of a room become the list used for synchro. lampes_pour_synchro joins four
 * sources: the room gives the order, the library the abilities, the plan the positions and the
 * scene the current settings. The output keeps the room's order, while ranks are counted
 * separately within each family, from left to right on the plan. famille_de derives the family
 * from the lamp's abilities.
 */
#include "analyse/lampes_synchro.h"

#include <gtest/gtest.h>

#include <limits>

#include "lampes/fiches_integrees.h"

using namespace analyse;

namespace {

lampes::LampeLue lampe(std::string id, std::string profil, std::uint8_t exemplaires = 1) {
  lampes::LampeLue l;
  l.nom = "Lampe " + id;
  l.id = std::move(id);
  l.profil = std::move(profil);
  l.exemplaires = exemplaires;
  return l;
}

}  // namespace

TEST(LampesSynchro, FamillesEtRangsSurLePlan) {
  const lampes::BibliothequeFiches bibliotheque = lampes::construire_bibliotheque({});
  // "inconnue" has no sheet and drops out, which shifts the later indices: l[2] is "barre". The
  // three copies of A still make a single entry.
  const std::vector<lampes::LampeLue> salle{
      lampe("A", "rgb3", 3), lampe("inconnue", "pas-de-fiche"), lampe("B", "par"), lampe("barre", "barre"),
      lampe("lyre", "lyre"), lampe("simple", "gradateur1"), lampe("C", "rgbw4"), lampe("D", "rgb3"),
      lampe("E", "rgb3")};
  lampes::Plan plan;
  plan["A"] = {0.7f, 0.1f};
  plan["B"] = {0.2f, 0.1f};
  plan["C~2"] = {0.0f, 0.0f};  // only a copy's place: not placed
  // NaN compares false with every number, so sorting on it would break the ordering. D has to
  // count as unplaced.
  plan["D"] = {std::numeric_limits<float>::quiet_NaN(), 0};
  plan["E"] = {-0.0f, 0};
  plan["lyre"] = {0.9f, 0};
  moteur::Scene scene;
  // B alone has an entry in the scene, so it alone is expected to carry a setting.
  scene["B"].allumee = true;
  const std::vector<LampeSynchro> l = lampes_pour_synchro(salle, bibliotheque, plan, scene);
  std::vector<std::string> ids;
  for (const auto& x : l) ids.push_back(x.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"A", "B", "barre", "lyre", "simple", "C", "D", "E"}));
  auto rang = [&](std::string_view id) {
    for (const auto& x : l)
      if (x.id == id) return x.rang;
    // No lamp here can reach rank 999, so a missing id fails the comparison instead of passing for
    // rank 0.
    return std::uint64_t{999};
  };
  // couleur family: E (−0.0), B (0.2), A (0.7), then C and D unplaced in document order.
  EXPECT_EQ(rang("E"), 0u);
  EXPECT_EQ(rang("B"), 1u);
  EXPECT_EQ(rang("A"), 2u);
  EXPECT_EQ(rang("C"), 3u);
  EXPECT_EQ(rang("D"), 4u);
  // Ranks restart in each family.
  EXPECT_EQ(rang("barre"), 0u);
  EXPECT_EQ(rang("lyre"), 0u);
  EXPECT_EQ(rang("simple"), 0u);
  EXPECT_EQ(famille_de(l[2]), FamilleLampe::multizone);
  EXPECT_EQ(famille_de(l[3]), FamilleLampe::orientable);
  EXPECT_EQ(l[3].couleur, ModeCouleur::roue);
  EXPECT_FALSE(l[3].roue.empty());
  EXPECT_EQ(famille_de(l[4]), FamilleLampe::teinte);
  EXPECT_TRUE(l[1].reglage.has_value());
  EXPECT_FALSE(l[0].reglage.has_value());
  EXPECT_TRUE(lampes_pour_synchro({}, bibliotheque, plan, scene).empty());
}

// One lamp is changed step by step to show which ability wins: aiming beats zones, and several
// zones beat the colour mode, even when there is no colour. Only a lamp with neither is sorted by
// colour, into teinte for none and couleur for a wheel.
TEST(LampesSynchro, OrdreDesFamilles) {
  LampeSynchro l;
  l.pointe = true;
  l.zones = 4;
  EXPECT_EQ(famille_de(l), FamilleLampe::orientable);
  l.pointe = false;
  l.zones = 8;
  l.couleur = ModeCouleur::aucune;
  EXPECT_EQ(famille_de(l), FamilleLampe::multizone);
  l.zones = 1;
  EXPECT_EQ(famille_de(l), FamilleLampe::teinte);
  l.couleur = ModeCouleur::roue;
  EXPECT_EQ(famille_de(l), FamilleLampe::couleur);
}
