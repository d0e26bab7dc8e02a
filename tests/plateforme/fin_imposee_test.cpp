// A library's _exit in the program's process: the host's steps run first, at most the bound,
// and the process then ends with the status asked; a child between fork and exec, or a
// disarmed host, ends at once. Each case runs in a new program (a death test executed anew),
// as the program itself: its own _exit is the one the test calls.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "plateforme/fin_imposee.h"

namespace {

namespace fs = std::filesystem;

// Steps that leave a mark file, then wait `attente` (forever when negative).
class HoteEssai final : public plateforme::AvantFinImposee {
 public:
  HoteEssai(fs::path marque, std::chrono::seconds attente) : marque_(std::move(marque)), attente_(attente) {}
  void avant_fin_imposee() override {
    std::ofstream(marque_) << ::getpid();
    std::fprintf(stderr, "etapes de l'hote\n");
    if (attente_.count() < 0)
      for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    std::this_thread::sleep_for(attente_);
  }

 private:
  fs::path marque_;
  std::chrono::seconds attente_;
};

// The program a case runs in is this test program executed anew, which runs the test from its
// start: it finds the folder of the test that started it in its environment.
constexpr const char* variable_dossier = "ORVANEL_ESSAI_FIN_IMPOSEE";

class FinImposee : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (const char* d = std::getenv(variable_dossier)) {
      dossier_ = d;
    } else {
      char modele[] = "/tmp/fin-imposee-XXXXXX";
      ASSERT_NE(::mkdtemp(modele), nullptr);
      dossier_ = modele;
      ::setenv(variable_dossier, modele, 1);
    }
    marque_ = dossier_ / "marque";
  }
  void TearDown() override {
    ::unsetenv(variable_dossier);
    fs::remove_all(dossier_);
  }

  fs::path dossier_;
  fs::path marque_;
};

TEST_F(FinImposee, LesEtapesDeLHotePrecedentLaFinQuiGardeSonStatut) {
  struct Cas {
    const char* quoi;
    std::chrono::seconds attente;
  };
  for (const Cas c : {Cas{"quick steps", std::chrono::seconds(0)}, Cas{"steps that never end", std::chrono::seconds(-1)}}) {
    SCOPED_TRACE(c.quoi);
    fs::remove(marque_);
    EXPECT_EXIT(
        {
          HoteEssai hote(marque_, c.attente);
          plateforme::armer_fin_imposee(&hote);
          _exit(7);
        },
        ::testing::ExitedWithCode(7), "status 7(.|\n)*etapes de l'hote");
    EXPECT_TRUE(fs::exists(marque_));
  }
}

TEST_F(FinImposee, UnHoteDesarmeNeFaitRien) {
  EXPECT_EXIT(
      {
        HoteEssai hote(marque_, std::chrono::seconds(0));
        plateforme::armer_fin_imposee(&hote);
        plateforme::armer_fin_imposee(nullptr);
        _exit(5);
      },
      ::testing::ExitedWithCode(5), "");
  EXPECT_FALSE(fs::exists(marque_));
}

// The child of a fork (as between fork and exec) ends at once with its status; the program's
// own end still runs the steps afterwards.
TEST_F(FinImposee, UnEnfantDuProgrammeFinitSansLesEtapes) {
  EXPECT_EXIT(
      {
        HoteEssai hote(marque_, std::chrono::seconds(0));
        plateforme::armer_fin_imposee(&hote);
        const pid_t enfant = ::fork();
        if (enfant == 0) _exit(3);
        int statut = 0;
        ::waitpid(enfant, &statut, 0);
        const bool bien = WIFEXITED(statut) && WEXITSTATUS(statut) == 3 && !fs::exists(marque_);
        _exit(bien ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "etapes de l'hote");
  EXPECT_TRUE(fs::exists(marque_));
}

}  // namespace
