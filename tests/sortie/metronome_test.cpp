// The output's schedule rule, and the system clock and sleep it runs on.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <thread>

#include "sortie/metronome.h"
#include "sortie/ordonnancement_linux.h"

using namespace sortie;
using namespace std::chrono_literals;

TEST(Metronome, EcheanceSuivanteSurLaGrilleSaufApresUnLongRetard) {
  const Instant e(1h);
  // Early or on time: one period after the previous deadline.
  EXPECT_EQ(prochaine_echeance(e, e + 5ms, 33ms), e + 33ms);
  EXPECT_EQ(prochaine_echeance(e, e + 33ms, 33ms), e + 33ms);
  // Late, by up to one period past the next deadline: still that deadline, already passed.
  EXPECT_EQ(prochaine_echeance(e, e + 40ms, 33ms), e + 33ms);
  EXPECT_EQ(prochaine_echeance(e, e + 66ms, 33ms), e + 33ms);
  // More than one period past it: the grid starts again from now.
  EXPECT_EQ(prochaine_echeance(e, e + 66ms + 1ns, 33ms), e + 66ms + 1ns);
  EXPECT_EQ(prochaine_echeance(e, e + 1s, 33ms), e + 1s);
}

TEST(Metronome, HorlogeEtSommeilDuSysteme) {
  auto m = metronome_systeme();
  // The clock is the one of steady_clock (both are CLOCK_MONOTONIC).
  const Instant avant = HorlogeMonotone::now();
  const Instant lu = m->maintenant();
  EXPECT_LE(avant, lu);
  EXPECT_LE(lu, HorlogeMonotone::now());
  // A deadline passed returns at once; a deadline ahead is an absolute time, not a duration.
  m->attendre_jusqua(lu - 1s);
  const Instant echeance = m->maintenant() + 2ms;
  m->attendre_jusqua(echeance);
  const Instant reveil = m->maintenant();
  EXPECT_GE(reveil, echeance);
  EXPECT_LT(reveil - echeance, 1s);
}

TEST(Metronome, JeuDuMinuteurAuMinimumDansLeFil) {
  auto m = metronome_systeme();
  long dans_le_fil = 0;
  std::thread fil([&] {
    m->regler_fil();
    dans_le_fil = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
  });
  fil.join();
  EXPECT_EQ(dans_le_fil, 1);
  EXPECT_NE(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0), 1);  // only the output thread's own
}

namespace {

AttributsOrdonnancement lire_ordonnancement() {
  const std::optional<AttributsOrdonnancement> a = attributs_du_fil();
  EXPECT_TRUE(a.has_value());
  return a.value_or(AttributsOrdonnancement{});
}

}  // namespace

// The output thread asks for a short slice and keeps its class and the niceness it was given
// (a user who started the program with `nice` keeps it). A kernel without custom slices
// reports no slice at all: there only the class and niceness are checked.
TEST(Metronome, TrancheCourteSansToucherLaClasseNiLaGentillesse) {
  auto m = metronome_systeme();
  AttributsOrdonnancement avant{}, apres{};
  std::thread fil([&] {
    ASSERT_EQ(setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 3), 0);
    avant = lire_ordonnancement();
    m->regler_fil();
    apres = lire_ordonnancement();
  });
  fil.join();
  EXPECT_EQ(apres.politique, static_cast<std::uint32_t>(SCHED_OTHER));
  EXPECT_EQ(apres.gentillesse, 3);
  if (avant.duree != 0) {
    EXPECT_EQ(apres.duree, 100'000u);
  }
  EXPECT_NE(lire_ordonnancement().duree, 100'000u);  // only the output thread's own
}
