/*
 * Checks the search for the first run of free channels in a 512-channel universe. Each row gives
 * the channel count wanted, the lamps in place, the removed ones and an optional id to ignore,
 * then the lowest start address expected, or no value when nothing fits.
 */
#include "lampes/adresse_libre.h"

#include <gtest/gtest.h>

using namespace lampes;

namespace {

LampeLue lampe(std::string id, std::string profil, std::uint16_t adresse, std::uint8_t exemplaires = 1) {
  return LampeLue{std::move(id), "n", std::move(profil), adresse, exemplaires};
}

}  // namespace

TEST(AdresseLibre, Cas) {
  const BibliothequeFiches b = construire_bibliotheque({});
  std::vector<LampeLue> jusqu_a_509;
  // One-channel lamps fill 1 to 509, so 510 to 512 is the only gap left: three channels fit at 510
  // exactly, until a removed lamp there takes it.
  for (std::uint16_t a = 1; a <= 509; ++a) jusqu_a_509.push_back(lampe("g" + std::to_string(a), "gradateur1", a));

  struct Cas {
    const char* nom;
    std::uint64_t canaux;
    std::vector<LampeLue> lampes, retirees;
    std::optional<std::string_view> sauf;
    std::optional<std::uint16_t> attendu;
  };
  // The lamp at address 0 counts as being at 1: with another at 2, the answer is 3.
  const std::vector<Cas> cas = {
      {"salle vide 512", 512, {}, {}, {}, 1},
      {"salle vide 0", 0, {}, {}, {}, std::nullopt},
      {"salle vide 513", 513, {}, {}, {}, std::nullopt},
      {"apres une rgb3", 4, {lampe("l1", "rgb3", 1)}, {}, {}, 4},
      {"sauf la rgb3", 4, {lampe("l1", "rgb3", 1)}, {}, "l1", 1},
      {"retiree bloque", 1, {}, {lampe("r", "rgb3", 1)}, {}, 4},
      {"type inconnu ne bloque rien", 1, {lampe("x", "inconnu", 1)}, {}, {}, 1},
      {"adresse 0", 1, {lampe("z", "gradateur1", 0), lampe("z2", "gradateur1", 2)}, {}, {}, 3},
      {"copies une seule plage", 1, {lampe("c", "rgb3", 1, 3)}, {}, {}, 4},
      {"deborde 510", 3, {lampe("d", "par", 510)}, {}, {}, 1},
      {"plein jusqu'a 509", 3, jusqu_a_509, {lampe("d", "par", 510)}, {}, std::nullopt},
      {"plein jusqu'a 509 sans 510", 3, jusqu_a_509, {}, {}, 510},
      {"adresse hors plage", 512, {lampe("h", "par", 600)}, {}, {}, 1},
      {"trou exact", 2, {lampe("a", "rgb3", 1), lampe("b", "rgb3", 6)}, {}, {}, 4},
  };
  for (const auto& c : cas) EXPECT_EQ(adresse_libre(c.canaux, c.lampes, c.retirees, b, c.sauf), c.attendu) << c.nom;
}
