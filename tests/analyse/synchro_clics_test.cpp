// The synchro's beat period and character on click tracks read by the real analysis.
#include <gtest/gtest.h>

#include "aide_analyse.h"
#include "analyse/contexte_synchro.h"
#include "analyse/grille_temps.h"
#include "analyse/lecture_analyse.h"

// The tolerance is relative: at 125 BPM the period is 0.48 s and may be off by 0.5 %, or 2.4 ms.
// The character depends on the tempo found, so a detection at half or double tempo would fail the
// period check first.
TEST(SynchroClics, PeriodeEtCaractere) {
  struct Cas {
    double bpm;
    const char* caractere;
  };
  for (const Cas c : {Cas{85, "lente"}, Cas{100, "moderee"}, Cas{125, "dansante"}, Cas{150, "rapide"}}) {
    SCOPED_TRACE(c.bpm);
    ClicsEssai clics = clics_essai(44100, c.bpm, 60);
    SourceEssai source(std::move(clics.echantillons), 1, 44100);
    const analyse::Analyse a = analyse::lire_signal(source, [](std::optional<double>) {});
    const analyse::GrilleTemps g = analyse::grille_de_temps(a, analyse::silences(a));
    EXPECT_TRUE(g.battue);
    EXPECT_NEAR(g.periode, 60.0 / c.bpm, 0.005 * 60.0 / c.bpm);
    EXPECT_EQ(analyse::caractere_de_musique(a, g), c.caractere);
  }
}
