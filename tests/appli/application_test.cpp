// The application handle: the state table keeps the first registration; events reach the host
// as compact JSON.
#include "appli/application.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "aide_reponses.h"
#include "appli/appli.h"

namespace {

TEST(Application, UneSecondeInscriptionDuMemeTypeGardeLaPremiere) {
  appli::Application application;
  EXPECT_EQ(application.trouver_appli(), nullptr);
  auto premiere = std::make_shared<appli::Appli>(appli::DepartAppli{"/un"});
  EXPECT_TRUE(application.enregistrer(premiere));
  EXPECT_FALSE(application.enregistrer(std::make_shared<appli::Appli>(appli::DepartAppli{"/deux"})));
  EXPECT_EQ(application.trouver_appli(), premiere);
  EXPECT_TRUE(application.enregistrer(std::make_shared<int>(3)));  // another type, its own entry
  EXPECT_EQ(*application.trouver<int>(), 3);
}

TEST(Application, UnEvenementPartEnJsonCompactClesDansLOrdreDesOctets) {
  appli::Application application;
  EXPECT_FALSE(application.emettre("essai", nullptr));  // no host yet
  essai::HoteEssai hote;
  application.poser_hote(hote);
  EXPECT_TRUE(application.emettre("musiques-deposees", {{"y", 2.5}, {"depot", 1}, {"x", "é"}}));
  ASSERT_EQ(hote.evenements.size(), 1u);
  EXPECT_EQ(hote.evenements[0].first, "musiques-deposees");
  EXPECT_EQ(hote.evenements[0].second, R"({"depot":1,"x":"é","y":2.5})");
}

// A host that counts the emissions under way: each one lingers a little, as a page post would.
class HoteCompteur : public appli::Hote {
 public:
  bool emettre(std::string_view, std::string) override {
    ++en_cours;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    ++recues;
    --en_cours;
    return true;
  }
  void quitter(int) override {}

  std::atomic<int> en_cours{0};
  std::atomic<int> recues{0};
};

// Threads that are never stopped keep emitting while the run ends: they do not hold the closing
// back (on one or two processors their shared holds used to overlap for ever), and once the
// road is closed, nothing is under way and nothing more reaches the host, which can then go away.
TEST(Application, ApresLaFermetureAucuneEmissionNAtteintPlusLHote) {
  appli::Application application;
  HoteCompteur hote;
  application.poser_hote(hote);
  std::atomic<bool> arret{false};
  std::atomic<int> refusees{0};
  std::vector<std::thread> emetteurs;
  for (int i = 0; i < 4; ++i)
    emetteurs.emplace_back([&] {
      while (!arret)
        if (!application.emettre("soiree", {{"index", 1}})) ++refusees;
    });
  while (hote.recues < 20) std::this_thread::yield();

  application.fermer_emissions();
  EXPECT_EQ(hote.en_cours, 0);
  const int recues = hote.recues;
  while (refusees < 20) std::this_thread::yield();  // the threads went on and were turned away
  EXPECT_EQ(hote.recues, recues);
  EXPECT_FALSE(application.emettre("soiree", nullptr));
  EXPECT_EQ(application.hote(), nullptr);
  arret = true;
  for (auto& t : emetteurs) t.join();
  EXPECT_EQ(hote.recues, recues);
}

}  // namespace
