/*
 * Checks how a style becomes four colour pairs, and how a pair is then adapted to what a lamp can
 * show. paires_du_style reads the style, the chosen colours and the variant; paire_de_couleurs
 * takes one pair and maps it onto the slots of a colour wheel, or leaves it alone for lamps that
 * mix freely or have a single hue. The two stages are tested apart, so wheel cases use hand-made
 * pairs.
 */
#include "analyse/couleurs_synchro.h"

#include <gtest/gtest.h>

#include "aide_analyses.h"

using namespace analyse;

namespace {
const Couleur ROUGE{255, 0, 0, 0}, VERT{0, 255, 0, 0}, BLEU{0, 0, 255, 0}, BLANC{60, 60, 60, 255},
    AMBRE{255, 120, 0, 0}, ORANGE{255, 70, 0, 0}, VIOLET{150, 0, 255, 0}, UV{70, 0, 255, 0};

ChoixSynchro choix(std::string style, std::vector<Couleur> couleurs = {}, std::uint32_t variante = 0) {
  ChoixSynchro c;
  c.style = std::move(style);
  c.couleurs = std::move(couleurs);
  c.variante = variante;
  return c;
}
}  // namespace

TEST(Couleurs, PairesDesStyles) {
  const PairesStyle chaleureux = paires_du_style(choix("chaleureux"));
  EXPECT_EQ(chaleureux[0], (PaireCouleurs{AMBRE, ORANGE}));
  EXPECT_EQ(chaleureux[3], (PaireCouleurs{ROUGE, AMBRE}));
  // "perso" without colours has nothing to build pairs from, so it gets the same table as an
  // unknown style.
  for (const char* style : {"Chaleureux", "fête", "", "perso"}) EXPECT_EQ(paires_du_style(choix(style)), chaleureux);
  EXPECT_EQ(paires_du_style(choix("fete"))[1], (PaireCouleurs{VIOLET, {0, 200, 255, 0}}));
  EXPECT_EQ(paires_du_style(choix("elegant"))[2], (PaireCouleurs{{0, 10, 120, 0}, {180, 95, 0, 230}}));

  const PaireCouleurs rb{ROUGE, BLEU}, br{BLEU, ROUGE};
  // Pair i joins colour i to the next one, wrapping at the end of the list: two colours alternate
  // as rb, br, rb, br. Variant 1 starts one colour further on. With three colours the third pair
  // closes the loop and the fourth equals the first.
  EXPECT_EQ(paires_du_style(choix("perso", {ROUGE, BLEU})), (PairesStyle{rb, br, rb, br}));
  EXPECT_EQ(paires_du_style(choix("perso", {ROUGE, BLEU}, 1)), (PairesStyle{br, rb, br, rb}));
  EXPECT_EQ(paires_du_style(choix("perso", {ROUGE, VERT, BLEU})),
            (PairesStyle{{{ROUGE, VERT}, {VERT, BLEU}, {BLEU, ROUGE}, {ROUGE, VERT}}}));
  // The variant counts modulo the four pairs: 5 acts as 1. The largest 32-bit value acts as 3, so
  // the rotation starts at fete[3] and continues with fete[0].
  EXPECT_EQ(paires_du_style(choix("fete", {}, 5)), paires_du_style(choix("fete", {}, 1)));
  const PairesStyle fete = paires_du_style(choix("fete"));
  EXPECT_EQ(paires_du_style(choix("fete", {}, 4294967295u)), (PairesStyle{fete[3], fete[0], fete[1], fete[2]}));
}

TEST(Couleurs, RouesDeCouleurs) {
  const PaireCouleurs ambre_orange{AMBRE, ORANGE};
  struct Cas {
    const char* nom;
    std::vector<Couleur> roue;
    PaireCouleurs paire, attendu;
  };
  // When both halves fall on the same slot, the second takes another one, so that the lamp still
  // changes colour. UV has its own rule: by squared distance it is nearer BLEU (70² = 4900) than
  // VIOLET (80² = 6400), yet violet wins when the wheel has it. Without violet, plain distance
  // decides. A single slot has to serve twice, and an empty wheel leaves the pair untouched.
  const Cas cas[] = {
      {"both nearest red", {ROUGE, VERT, BLEU, BLANC}, ambre_orange, {ROUGE, VERT}},
      {"last nearest to both", {VERT, BLEU, ROUGE}, ambre_orange, {ROUGE, VERT}},
      {"UV goes to violet", {VIOLET, BLEU}, {UV, UV}, {VIOLET, BLEU}},
      {"UV without violet", {ROUGE, BLEU}, {UV, ROUGE}, {BLEU, ROUGE}},
      {"one colour", {VERT}, ambre_orange, {VERT, VERT}},
      {"empty wheel", {}, {UV, AMBRE}, {UV, AMBRE}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    EXPECT_EQ(paire_de_couleurs(essai::lampe_roue("r", c.roue), c.paire), c.attendu);
  }
  // Equal distances: the earlier slot.
  const std::vector<Couleur> roue{{10, 0, 0, 0}, {0, 10, 0, 0}};
  EXPECT_EQ(couleur_la_plus_proche(roue, {0, 0, 0, 0}), 0u);
  // Free mixing and a single hue keep the pair, UV included.
  for (const LampeSynchro& l : {essai::lampe_libre("l"), essai::lampe_teinte("t")})
    EXPECT_EQ(paire_de_couleurs(l, {UV, AMBRE}), (PaireCouleurs{UV, AMBRE}));
}
