// Running the peers of the analysis tests, and the signals and measures they share.
#include "aide_analyse.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <sstream>

bool executer(const std::string& commande) { return std::system(commande.c_str()) == 0; }

// The exit status is dropped and standard error is not captured, so a command that fails midway
// still returns whatever it had printed.
std::string sortie_de(const std::string& commande) {
  std::string texte;
  FILE* f = ::popen(commande.c_str(), "r");
  if (f == nullptr) return texte;
  char tampon[4096];
  std::size_t n;
  while ((n = std::fread(tampon, 1, sizeof tampon, f)) > 0) texte.append(tampon, n);
  ::pclose(f);
  return texte;
}

// Inside single quotes the shell interprets nothing, so only the quote itself needs care: it
// closes the string, adds an escaped quote and reopens. For example, l'air becomes 'l'\''air'.
std::string guillemets(std::string_view argument) {
  std::string q = "'";
  for (const char c : argument) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  q += '\'';
  return q;
}


ClicsEssai clics_essai(std::uint32_t frequence, double bpm, double secondes, double debut) {
  ClicsEssai c;
  const auto n = static_cast<std::size_t>(secondes * frequence);
  c.echantillons.assign(n, 0);
  // At 44100 Hz a click lasts 882 samples and its fade 661, so the fade begins at sample 221.
  const std::size_t duree = frequence / 50, fondu = frequence * 15 / 1000;
  // The only way out is reaching `secondes`, so `bpm` must be positive. Each time is computed from
  // k rather than added up, which keeps rounding errors from building up.
  for (int k = 0;; ++k) {
    const double t = debut + k * 60.0 / bpm;
    if (t >= secondes) break;
    const auto premier = static_cast<std::size_t>(std::llround(t * frequence));
    // The onset is taken back from the rounded sample, so it tells where the click really starts:
    // at 130 bpm and 44100 Hz the second one is at sample 20354, not 20353.85.
    c.debuts.push_back(static_cast<double>(premier) / frequence);
    for (std::size_t i = 0; i < duree && premier + i < n; ++i) {
      double a = 0.8 * std::sin(2 * M_PI * 1500.0 * static_cast<double>(i) / frequence);
      if (i >= duree - fondu) a *= static_cast<double>(duree - i) / static_cast<double>(fondu);
      c.echantillons[premier + i] = static_cast<std::int16_t>(std::lround(a * 32767));
    }
  }
  return c;
}


// Matching is greedy in reference order. With references 1.00 and 1.05, one found time 1.03 and a
// tolerance of 0.07, the first reference takes it and the second stays unmatched: recall 0.5,
// precision 1.
Accord accord(const std::vector<double>& reference, const std::vector<double>& trouves, double tolerance,
              double depuis) {
  std::vector<bool> pris(trouves.size(), false);
  std::size_t references = 0, accordes = 0, comptes = 0;
  for (const double r : reference) {
    if (r < depuis) continue;
    ++references;
    std::size_t meilleur = trouves.size();
    for (std::size_t i = 0; i < trouves.size(); ++i) {
      if (pris[i] || std::fabs(trouves[i] - r) > tolerance) continue;
      if (meilleur == trouves.size() || std::fabs(trouves[i] - r) < std::fabs(trouves[meilleur] - r)) meilleur = i;
    }
    if (meilleur < trouves.size()) {
      pris[meilleur] = true;
      ++accordes;
    }
  }
  // The threshold is lowered by the tolerance because a reference just after `depuis` may be
  // matched by a time slightly before it. Such a match must be counted here too, or precision
  // could exceed 1.
  for (const double t : trouves)
    if (t >= depuis - tolerance) ++comptes;
  Accord a;
  a.rappel = references ? static_cast<double>(accordes) / references : 0;
  a.precision = comptes ? static_cast<double>(accordes) / comptes : 0;
  return a;
}

std::vector<double> temps_lus(const std::string& texte) {
  std::vector<double> temps;
  std::istringstream lignes(texte);
  std::string ligne;
  while (std::getline(lignes, ligne)) {
    std::istringstream l(ligne);
    // The classic locale makes the point the decimal separator whatever the global locale is. A
    // line that doesn't start with a number is skipped.
    l.imbue(std::locale::classic());
    double t;
    if (l >> t) temps.push_back(t);
  }
  return temps;
}

std::vector<double> faire_clics_sox(const std::filesystem::path& fichier, std::uint32_t frequence, double bpm,
                                    int clics, std::optional<int> bruit_db) {
  const auto periode = static_cast<long>(std::lround(60.0 / bpm * frequence));
  const long clic = frequence / 50;
  const std::string f = std::to_string(frequence);
  const auto dossier = fichier.parent_path();
  const std::string un = guillemets((dossier / "un-clic.wav").string());
  const std::string piste = guillemets((bruit_db ? dossier / "clics-nus.wav" : fichier).string());
  // The first file is one full period, click plus silence, with the padding given in samples: 882
  // + 21168 = 22050 at 120 bpm and 44100 Hz. sox's repeat counts the extra copies, hence `clics -
  // 1`; `clics` must be at least 1 and the period no shorter than the click.
  if (!executer("sox -R -r " + f + " -n -c 1 -b 16 " + un + " synth 0.02 sine 1500 fade 0 0.02 0.015 pad 0 " +
                std::to_string(periode - clic) + "s && sox -R " + un + " " + piste + " repeat " +
                std::to_string(clics - 1)))
    return {};
  if (bruit_db) {
    const std::string bruit = guillemets((dossier / "bruit.wav").string());
    const std::string secondes = std::to_string(static_cast<double>(periode) * clics / frequence);
    if (!executer("sox -R -r " + f + " -n -c 1 -b 16 " + bruit + " synth " + secondes + " pinknoise vol " +
                  std::to_string(*bruit_db) + "dB && sox -R -m -v 0.9 " + piste + " -v 1 " + bruit + " " +
                  guillemets(fichier.string())))
      return {};
  }
  std::vector<double> debuts;
  // Onsets use the rounded period, as the file does, so they don't drift from the audio over a
  // long track.
  for (int k = 0; k < clics; ++k) debuts.push_back(static_cast<double>(k * periode) / frequence);
  return debuts;
}
