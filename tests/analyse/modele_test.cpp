// Our beat grid, character and passages against an independent model written in Python, on
// seeded random analyses: steady and loose beats, none at all, silences, loud parts, fades.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "analyse/contexte_synchro.h"
#include "analyse/grille_temps.h"
#include "analyse/passages.h"

using namespace analyse;

namespace {

// Draws one analysis from the shared generator, passed by reference so that successive calls
// continue the same sequence. The standard leaves the distributions' algorithms to the library, so
// another one may yield other analyses from the same seed; the test holds anyway, because the
// model reads the very data drawn here.
Analyse analyse_au_hasard(std::mt19937_64& hasard) {
  auto reel = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(hasard); };
  auto entier = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(hasard); };
  Analyse a;
  a.format = 1;
  a.duree = std::round(reel(10, 120) * 1000) / 1000;
  a.pas = entier(0, 9) == 0 ? 0.025 : 0.02;
  const auto trames = static_cast<std::size_t>(a.duree / a.pas);
  double fin_segment = 0;
  int niveau = 100;
  for (std::size_t i = 0; i < trames; ++i) {
    const double t = static_cast<double>(i) * a.pas;
    // Each level lasts 1.5 to 30 s. One segment in seven is nearly mute (0 to 6), which gives the
    // silence detection something to find.
    if (t >= fin_segment) {
      fin_segment = t + reel(1.5, 30);
      niveau = entier(0, 6) == 0 ? entier(0, 6) : entier(30, 250);
    }
    // Quiet segments get no noise: up to 20 more would lift a level of 5 to 25 and spoil the
    // silence.
    const int bruit = niveau < 8 ? 0 : entier(-20, 20);
    a.cretes.push_back(static_cast<std::uint8_t>(std::clamp(niveau + bruit, 0, 255)));
  }
  if (entier(0, 2) == 0)  // a fading end
    for (std::size_t i = trames - std::min<std::size_t>(trames, 400); i < trames; ++i) a.cretes[i] /= 8;
  // Mode 0 has no beats, mode 1 stops at twelve, mode 2 spaces them loosely from 0.28 to 1.5 s,
  // and modes 3 to 5 keep a steady period within 15 ms. Modes 1 and 2 also miss about one beat in
  // ten.
  const int mode = entier(0, 5);
  double t = reel(0, 1.2);
  const double periode = reel(0.3, 1.1);
  while (mode != 0 && t < a.duree - 0.01 && a.temps.size() < 2000) {
    if (mode == 1 && a.temps.size() >= 12) break;
    if (mode >= 3 || entier(0, 9) != 0) {
      a.temps.push_back(std::round(t * 1000) / 1000);
      // The beat has just been added, so a size of 1, 5, 9 and so on marks the first of each four,
      // which gets the strong value.
      a.forces.push_back(static_cast<std::uint8_t>(a.temps.size() % 4 == 1 ? entier(200, 255) : entier(89, 200)));
    }
    t += mode == 2 ? reel(0.28, 1.5) : periode + reel(-0.015, 0.015);
  }
  // Strengths may thus be one short of the beats, a mismatch that the grid and the passages must
  // accept.
  if (!a.temps.empty() && entier(0, 4) == 0) a.forces.pop_back();  // one strength fewer than beats
  return a;
}

// The JSON library writes doubles with enough digits to read back the same value, which the exact
// comparisons below depend on.
nlohmann::json en_json(const Analyse& a) {
  return {{"duree", a.duree}, {"pas", a.pas}, {"cretes", a.cretes}, {"temps", a.temps}, {"forces", a.forces}};
}

}  // namespace

TEST(ModeleIndependant, GrillePassagesEtCaractere) {
  std::mt19937_64 hasard(20261214);
  std::vector<Analyse> analyses;
  for (int i = 0; i < 250; ++i) analyses.push_back(analyse_au_hasard(hasard));
  // The process id keeps runs going on at the same time out of each other's folder.
  const auto dossier = std::filesystem::temp_directory_path() / ("modele_synchro_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dossier);
  {
    // The inner scope closes the stream, so the whole file is on disk before Python opens it.
    std::ofstream entree(dossier / "analyses.jsonl");
    for (const Analyse& a : analyses) entree << en_json(a).dump() << '\n';
  }
  const std::string commande = "python3 " DOSSIER_TESTS "/analyse/modele_synchro.py " +
                               (dossier / "analyses.jsonl").string() + " > " + (dossier / "modele.jsonl").string();
  ASSERT_EQ(std::system(commande.c_str()), 0);
  std::ifstream sortie(dossier / "modele.jsonl");
  std::string ligne;
  std::size_t battues = 0;
  std::array<std::size_t, 9> sortes{};
  for (const Analyse& a : analyses) {
    // The model must print one line for each analysis, in input order, because nothing else ties a
    // result to its data.
    ASSERT_TRUE(std::getline(sortie, ligne));
    const nlohmann::json m = nlohmann::json::parse(ligne);
    SCOPED_TRACE(en_json(a).dump().substr(0, 200));
    const GrilleTemps g = grille_de_temps(a, silences(a));
    // Equality is exact, with no tolerance. A change that only reorders the floating-point
    // arithmetic can fail here, and the Python model would then have to follow it.
    ASSERT_EQ(g.periode, m["periode"].get<double>());
    ASSERT_EQ(g.battue, m["battue"].get<bool>());
    ASSERT_EQ(g.calage, m["calage"].get<double>());
    ASSERT_EQ(g.temps, m["temps"].get<std::vector<double>>());
    ASSERT_EQ(g.mesures, m["mesures"].get<std::vector<double>>());
    ASSERT_EQ(caractere_de_musique(a, g), m["caractere"].get<std::string>());
    const std::vector<Passage> p = decouper_passages(a, g, nombre_de_temps(a));
    // Fatal, because the loop below indexes the model's list with our positions.
    ASSERT_EQ(p.size(), m["passages"].size());
    for (std::size_t i = 0; i < p.size(); ++i) {
      EXPECT_EQ(p[i].debut, m["passages"][i][0].get<double>());
      EXPECT_EQ(p[i].fin, m["passages"][i][1].get<double>());
      EXPECT_EQ(static_cast<int>(p[i].sorte), m["passages"][i][2].get<int>());
      ++sortes[static_cast<std::size_t>(p[i].sorte)];
    }
    if (g.battue) ++battues;
  }
  // The random analyses reach both grids and every kind of passage.
  EXPECT_GT(battues, 50u);
  // Without these counts the comparison could pass while some kind of passage was no longer being
  // drawn at all.
  for (std::size_t s = 0; s < sortes.size(); ++s) EXPECT_GT(sortes[s], 0u) << nom_de_sorte(static_cast<SortePassage>(s));
  // Reached only if no fatal assertion returned earlier; after one, the folder stays, with both
  // files to compare.
  std::filesystem::remove_all(dossier);
}
