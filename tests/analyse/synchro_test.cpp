/*
 * Checks the whole computation, from an analysis and a list of lamps to either a proposal of cues
 * and lanes or a refusal with a sentence to show. Refusals are tested in their order, then the
 * exact JSON, the limits on blocks and lanes, and the same answer from two threads. The trace
 * passed to some calls reports which spacing attempt was kept and how many blocks it made.
 */
#include "analyse/synchro.h"

#include <gtest/gtest.h>

#include <thread>

#include "aide_analyses.h"
#include "analyse/synchro_json.h"

using namespace analyse;

namespace {

// An empty string means the computation was accepted, which lets one comparison cover both
// outcomes.
std::string refus(const std::variant<PropositionSynchro, RefusSynchro>& r) {
  return std::holds_alternative<RefusSynchro>(r) ? std::get<RefusSynchro>(r).phrase : "";
}

// On a refusal the failure is recorded with its sentence, then std::get throws and ends the test.
// The reference points into the argument, so a temporary result must be used within the same
// expression.
const PropositionSynchro& proposition(const std::variant<PropositionSynchro, RefusSynchro>& r) {
  if (std::holds_alternative<RefusSynchro>(r)) ADD_FAILURE() << std::get<RefusSynchro>(r).phrase;
  return std::get<PropositionSynchro>(r);
}

std::size_t blocs(const PropositionSynchro& p) {
  std::size_t n = 0;
  for (const auto& v : p.voies) n += v.blocs.size();
  return n;
}

// A danceable music with a loud part every other 16 bars, `minutes` long.
Analyse musique_forte(double minutes) {
  const double duree = minutes * 60;
  Analyse a = essai::analyse_battue(duree, 0.5, static_cast<std::size_t>(duree / 0.5), 0.25, 180, 90);
  // Sixteen bars of 2 s make 32 s. A loud part must end before the music does: with 2 minutes
  // there is one, from 32 to 64 s, since the next would end at 128 s.
  for (double t = 32; t + 32 < duree; t += 64) essai::poser_niveau(a, t, t + 32, 240);
  return a;
}

// Lamps of every kind, `n` in all.
std::vector<LampeSynchro> lampes_melangees(std::size_t n) {
  std::vector<LampeSynchro> l;
  // Kinds repeat every five lamps. The rank i / 5 rises by one from one free lamp to the next, so
  // neighbours of that kind differ in parity and take different colours.
  for (std::size_t i = 0; i < n; ++i) {
    const std::string id = "l" + std::to_string(i);
    switch (i % 5) {
      case 0: l.push_back(essai::lampe_libre(id, i / 5)); break;
      case 1: l.push_back(essai::lampe_zones(id)); break;
      case 2: l.push_back(essai::lampe_roue(id, {{255, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}})); break;
      case 3: l.push_back(essai::lampe_teinte(id)); break;
      default: l.push_back(essai::lampe_orientable(id, i % 2)); break;
    }
  }
  return l;
}

ChoixSynchro intensite(std::string i) {
  ChoixSynchro c;
  c.intensite = std::move(i);
  return c;
}

}  // namespace

TEST(Synchro, RefusDansLOrdre) {
  const std::vector<LampeSynchro> une{essai::lampe_libre("a")};
  const std::string courte = "Cette musique est trop courte pour la Synchro (10 secondes au moins).";
  const std::string silencieuse = "Cette musique est presque silencieuse : la Synchro n'a rien à suivre.";
  // This music is also too short and silent, which shows that the missing lamps are reported
  // before anything else.
  EXPECT_EQ(refus(calculer_synchro(essai::analyse_plate(1, 0), {}, {}, false)),
            "Déclarez d'abord vos lampes : la Synchro pose des feltanes sur elles.");
  Analyse a = essai::analyse_plate(12);
  a.duree = 9.99;
  EXPECT_EQ(refus(calculer_synchro(a, une, {}, false)), courte);
  // A comparison with NaN is false, so a plain "shorter than 10" test would let it through; it
  // must count as too short.
  a.duree = std::nan("");
  EXPECT_EQ(refus(calculer_synchro(a, une, {}, false)), courte);
  a.duree = 10.0;
  EXPECT_EQ(refus(calculer_synchro(a, une, {}, false)), "");
  // The limit on silence lies between levels 7 and 8, and both lengths here are long enough not to
  // be refused first.
  EXPECT_EQ(refus(calculer_synchro(essai::analyse_plate(12, 7), une, {}, false)), silencieuse);
  EXPECT_EQ(refus(calculer_synchro(essai::analyse_plate(12, 8), une, {}, false)), "");
  Analyse vide = essai::analyse_plate(12);
  vide.cretes.clear();
  EXPECT_EQ(refus(calculer_synchro(vide, une, {}, false)), silencieuse);
  // A length that only a damaged cache can claim stops the computation.
  a.duree = 1e300;
  EXPECT_THROW(calculer_synchro(a, une, {}, false), std::length_error);
  // So do beats packed closer than any detection gives them.
  Analyse serree = essai::analyse_battue(12, 0.001, 1000);
  EXPECT_THROW(calculer_synchro(serree, une, {}, false), std::length_error);
}

TEST(Synchro, ReponseExacte) {
  const auto r = calculer_synchro(essai::analyse_plate(12), {essai::lampe_libre("a")}, {}, false);
  // The text is compared whole, so the order of the keys and the way numbers are written are part
  // of the contract. A flat music without beats gives one Couplet at 70 and the closing "Noir" at
  // 12 s.
  EXPECT_EQ(ecrire_proposition(proposition(r)),
            R"({"reperes":[{"t":0.0,"nom":"Couplet","scene":{"a":{"allumee":true,"couleur":[255,120,0,0],)"
            R"("force":70.0,"effet":"fixe","vitesse":4.0,"mouvement":"immobile","x":0.5,"y":0.5,"ampleur":0.5,)"
            R"("vitesseMouvement":3.0,"motif":0,"bras":"immobiles","dessin":"uni"}},"fondu":1.5},)"
            R"({"t":12.0,"nom":"Noir","scene":{},"fondu":0.5}],"voies":[],)"
            R"("resume":{"caractere":"moderee","battue":false,"passages":[{"debut":0.0,"fin":12.0,"nom":"Couplet"}]}})");
}

TEST(Synchro, DouceSansVoies) {
  // The music has loud parts and a beat, so it is the intensity alone that removes the lanes. The
  // JSON must still carry the key with an empty array.
  const auto r = calculer_synchro(musique_forte(2), lampes_melangees(10), intensite("douce"), false);
  EXPECT_TRUE(proposition(r).voies.empty());
  EXPECT_FALSE(proposition(r).reperes.empty());
  EXPECT_NE(ecrire_proposition(proposition(r)).find(R"("voies":[],)"), std::string::npos);
}

TEST(Synchro, BudgetDesBlocs) {
  // A small room keeps the first spacing.
  TraceSynchro trace;
  calculer_synchro(musique_forte(2), lampes_melangees(8), intensite("forte"), false, trace);
  EXPECT_EQ(trace.essai, 1u);
  // 64 lamps on 20 minutes of "forte": within 3000 blocks and within an act's limits.
  const auto r = calculer_synchro(musique_forte(20), lampes_melangees(64), intensite("forte"), false, trace);
  const PropositionSynchro& p = proposition(r);
  EXPECT_LE(blocs(p), 3000u);
  EXPECT_FALSE(spectacle::verifier_taille_voies(p.voies).has_value());
  EXPECT_GT(trace.essai, 1u);
  // Aimable lamps alone still over the budget: the fourth attempt, cut to 3000 blocks.
  std::vector<LampeSynchro> lyres;
  for (int i = 0; i < 64; ++i) lyres.push_back(essai::lampe_orientable("o" + std::to_string(i), 2));
  const auto coupee = calculer_synchro(musique_forte(30), lyres, intensite("forte"), false, trace);
  EXPECT_EQ(trace.essai, 4u);
  // The trace counts the blocks before the cut, so it may exceed 3000 while the proposal does not.
  EXPECT_GT(trace.blocs, 3000u);
  EXPECT_LE(blocs(proposition(coupee)), 3000u);
  // 65 lamps that each get a lane.
  std::vector<LampeSynchro> trop;
  for (int i = 0; i < 65; ++i) trop.push_back(essai::lampe_libre("p" + std::to_string(i), i));
  // Too many lanes is a refusal, unlike too many blocks, which are spaced out or cut.
  EXPECT_EQ(refus(calculer_synchro(musique_forte(2), trop, {}, false)), "Trop de pistes dans cet acte (64 au plus).");
}

TEST(Synchro, MemeReponseDeDeuxFils) {
  const Analyse a = musique_forte(4);
  const std::vector<LampeSynchro> lampes = lampes_melangees(16);
  ChoixSynchro choix = intensite("forte");
  choix.variante = 3;
  // The reference is computed before the threads start. They share the analysis, lamps and choices
  // for reading and write to separate strings, which are read after both joins. A counter kept
  // between calls would change the block names and break the equality.
  const std::string reference = ecrire_proposition(proposition(calculer_synchro(a, lampes, choix, false)));
  std::string un, deux;
  std::thread f1([&] { un = ecrire_proposition(std::get<PropositionSynchro>(calculer_synchro(a, lampes, choix, false))); });
  std::thread f2([&] { deux = ecrire_proposition(std::get<PropositionSynchro>(calculer_synchro(a, lampes, choix, false))); });
  f1.join();
  f2.join();
  EXPECT_EQ(un, reference);
  EXPECT_EQ(deux, reference);
}
