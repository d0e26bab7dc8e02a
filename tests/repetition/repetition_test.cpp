// The rehearsal through the program's dispatcher, its music on the program's own audio output
// on a private PulseAudio daemon with a null sink: opening, the state read, play and pause,
// jumps and their bounds, the volume, the room's act and rhythm taking precedence, a music
// that has run out, a saved change of the rehearsed act, a music that stops answering, and
// the room's engine left untouched throughout.
// Under ThreadSanitizer (libpulse's own locking suppressed) it must report nothing:
//   cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANEL_TSAN=ON -DORVANEL_BENCH=OFF
//   cmake --build build/tsan --target test_repetition
//   TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/spectacle/tsan_pulse.supp" build/tsan/tests/test_repetition
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "../spectacle/aide_theatre.h"
#include "commandes/application_donnees.h"
#include "repetition/repetition.h"

using essai::Theatre;
using namespace std::chrono_literals;

namespace {

constexpr std::array<std::uint8_t, 4> ROUGE{255, 0, 0, 0}, VERT{0, 255, 0, 0}, BLEU{0, 0, 255, 0};
constexpr std::array<std::uint8_t, 4> NOIR{0, 0, 0, 0};
constexpr const char* kSalle =
    "Un spectacle joue dans la salle : sa musique passe par ce PC. Mettez-le en pause ou arrêtez-le d'abord.";

nlohmann::json repere(double t, const nlohmann::json& scene) {
  return {{"t", t}, {"nom", "à " + std::to_string(t)}, {"scene", scene}, {"fondu", 0}};
}

nlohmann::json acte(const std::string& id, const std::string& musique, double duree, double fin,
                   const nlohmann::json& reperes) {
  return {{"id", id}, {"nom", "Acte " + id}, {"musique", musique}, {"duree", duree}, {"fin", fin}, {"reperes", reperes}};
}

class Repetition : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { demon_ = new essai::DemonPulse(); }
  static void TearDownTestSuite() {
    delete demon_;
    demon_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(demon_->pret());
    t_.emplace(demon_);
    t().poser_musique("Valse.wav", 8);
    t().poser_musique("Court.wav", 2);
    const nlohmann::json rouge_vert = nlohmann::json::array({repere(0, essai::scene_json(ROUGE, VERT))});
    t().poser_fichier("perso-1.json", acte("perso-1", "Valse.wav", 8, 0, rouge_vert).dump());
    t().poser_fichier("perso-2.json",
                      acte("perso-2", "Valse.wav", 8, 3, nlohmann::json::array({repere(0, essai::scene_json(BLEU, BLEU))})).dump());
    t().poser_fichier("perso-3.json", acte("perso-3", "Court.wav", 2, 0, rouge_vert).dump());
  }
  void TearDown() override { t_.reset(); }

  Theatre& t() { return *t_; }
  nlohmann::json appeler(std::string_view nom, const nlohmann::json& arguments = nlohmann::json::object()) {
    const essai::Appelee a = t().appeler(nom, arguments);
    EXPECT_TRUE(a.succes) << nom << ": " << a.texte;
    return a.succes ? a.valeur() : nlohmann::json();
  }
  std::string refus(std::string_view nom, const nlohmann::json& arguments = nlohmann::json::object()) {
    const essai::Appelee a = t().appeler(nom, arguments);
    EXPECT_FALSE(a.succes) << nom << " answered " << a.texte;
    return a.texte;
  }
  nlohmann::json ouvrir(const std::string& id, double volume = 50) {
    return appeler("repetition_ouvrir", {{"id", id}, {"volume", volume}});
  }
  nlohmann::json etat() { return appeler("repetition_etat"); }
  // Reads the state until `condition` holds (at most 5 s); the last view.
  nlohmann::json attendre(const std::function<bool(const nlohmann::json&)>& condition) {
    nlohmann::json v = etat();
    for (int k = 0; k < 100 && !condition(v); ++k) {
      std::this_thread::sleep_for(50ms);
      v = etat();
    }
    EXPECT_TRUE(condition(v)) << v.dump();
    return v;
  }
  repetition::Repetition* ouverte() {
    auto slot = t().appli().repetition.verrouiller();
    return *slot ? (*slot)->repetition() : nullptr;
  }
  std::shared_ptr<son::PuitsMusique> sortie() {
    auto slot = t().appli().repetition.verrouiller();
    return *slot && (*slot)->repetition() ? (*slot)->repetition()->sortie : nullptr;
  }
  // The room's frame on the first two lamps, as the box output would send it.
  std::vector<std::uint8_t> salle() { return essai::octets(t().trame(), 1, 6); }

  static essai::DemonPulse* demon_;
  std::optional<Theatre> t_;
};
essai::DemonPulse* Repetition::demon_ = nullptr;

bool couleurs(const nlohmann::json& v, std::array<int, 3> a, std::array<int, 3> b) {
  return v["lampes"].size() == 2 && v["lampes"][0]["couleur"] == a && v["lampes"][1]["couleur"] == b;
}

TEST_F(Repetition, SansRepetitionRienNeSeFaitEtRienNEchoue) {
  EXPECT_EQ(t().appeler("repetition_etat").texte, "null");
  EXPECT_EQ(t().appeler("repetition_volume", {{"valeur", 30}}).texte, "null");
  EXPECT_EQ(t().appeler("repetition_fermer").texte, "null");
  EXPECT_EQ(refus("repetition_lecture", {{"joue", true}}), "Aucune répétition en cours.");
  EXPECT_EQ(refus("repetition_lecture", {{"joue", false}}), "Aucune répétition en cours.");
  EXPECT_EQ(refus("repetition_aller", {{"position", 1}}), "Aucune répétition en cours.");
  EXPECT_EQ(refus("repetition_ouvrir", {{"id", "perso-9"}, {"volume", 50}}), "Cet acte est introuvable.");
  EXPECT_EQ(refus("repetition_ouvrir", {{"id", "../perso-1"}, {"volume", 50}}), "Cet acte est introuvable.");
  EXPECT_EQ(t().appeler("repetition_etat").texte, "null");
}

TEST_F(Repetition, OuvrirJoueLActeSurSonPropreMoteurEtRienNeVaALaSalle) {
  const essai::Appelee a = t().appeler("repetition_ouvrir", {{"id", "perso-1"}, {"volume", 42.6}});
  ASSERT_TRUE(a.succes) << a.texte;
  // The keys in their order, and the fixed ones.
  const std::string debut = R"({"repetition":true,"spectacle":{"id":"perso-1","nom":"Acte perso-1","fin":0.0,)";
  EXPECT_EQ(a.texte.substr(0, debut.size()), debut);
  const std::string fin = R"(,"eteint":false,"strobe":null,"rotations":{},"volume":43.0,"muette":false,)"
                          R"("coupee":false,"avis":null})";
  ASSERT_GT(a.texte.size(), fin.size());
  EXPECT_EQ(a.texte.substr(a.texte.size() - fin.size()), fin);
  const nlohmann::json v = a.valeur();
  EXPECT_EQ(v["spectacle"]["duree"], 8.0);
  EXPECT_TRUE(v["spectacle"]["joue"]);
  EXPECT_FALSE(v["spectacle"]["finie"]);
  EXPECT_TRUE(v["spectacle"]["feltanes"]);

  // The lights come up in the rehearsal and the music plays, while the room stays dark.
  // The first cue mark lights up at 0 s, before the music has moved: wait for both.
  const nlohmann::json allume = attendre([](const nlohmann::json& v) {
    return couleurs(v, {255, 0, 0}, {0, 255, 0}) && v["spectacle"]["position"].get<double>() > 0.0;
  });
  EXPECT_GT(allume["spectacle"]["position"].get<double>(), 0.0);
  EXPECT_EQ(allume["avis"], nullptr);
  for (double s : {0.0, 0.5, 1.0, 2.0}) {
    t().aller_a(s);
    EXPECT_EQ(salle(), (std::vector<std::uint8_t>(6, 0))) << s;
  }
  EXPECT_FALSE(t().appli().moteur_salle->verrouiller()->joue_un_acte());
  EXPECT_TRUE(t().appli().moteur_salle->verrouiller()->eteint());

  // Closing drops it: the next read answers null.
  EXPECT_EQ(t().appeler("repetition_fermer").texte, "null");
  EXPECT_EQ(t().appeler("repetition_etat").texte, "null");
}

TEST_F(Repetition, LeVolumeEstBorneEtSuitALaLectureSuivante) {
  struct Cas {
    double demande;
    double vu;
  };
  for (const Cas c : {Cas{150, 100}, Cas{-5, 0}, Cas{42.4, 42}, Cas{0.5, 1}, Cas{100, 100}}) {
    EXPECT_EQ(ouvrir("perso-1", c.demande)["volume"], c.vu) << c.demande;
  }
  ouvrir("perso-1", 100);
  EXPECT_EQ(t().appeler("repetition_volume", {{"valeur", 20}}).texte, "null");
  EXPECT_EQ(etat()["volume"], 20.0);
  EXPECT_FLOAT_EQ(sortie()->volume(), 0.2f);
  t().appeler("repetition_volume", {{"valeur", 1e9}});
  EXPECT_EQ(etat()["volume"], 100.0);
  t().appeler("repetition_volume", {{"valeur", -1}});
  EXPECT_EQ(etat()["volume"], 0.0);
  EXPECT_EQ(sortie()->volume(), 0.0f);
  // A missing or mistyped argument fails as every command's does.
  EXPECT_FALSE(t().appeler("repetition_volume", {{"valeur", "fort"}}).succes);
  EXPECT_FALSE(t().appeler("repetition_ouvrir", {{"id", "perso-1"}}).succes);
}

TEST_F(Repetition, UneSecondeOuvertureArreteLaPremiere) {
  ouvrir("perso-1");
  const std::shared_ptr<son::PuitsMusique> premiere = sortie();
  ASSERT_FALSE(premiere->en_pause());
  const nlohmann::json v = ouvrir("perso-2");
  EXPECT_TRUE(premiere->en_pause());
  EXPECT_EQ(v["spectacle"]["id"], "perso-2");
  EXPECT_TRUE(v["spectacle"]["joue"]);
  EXPECT_NE(sortie(), premiere);
  // An act that cannot be prepared leaves the open rehearsal untouched.
  EXPECT_EQ(refus("repetition_ouvrir", {{"id", "perso-9"}, {"volume", 50}}), "Cet acte est introuvable.");
  EXPECT_EQ(etat()["spectacle"]["id"], "perso-2");
  EXPECT_TRUE(etat()["spectacle"]["joue"]);
}

TEST_F(Repetition, LesSautsSontBornesEtNeChangentPasLaLecture) {
  // perso-2 ends its lights at 3 s; perso-1 has no end and 8 s of music.
  struct Cas {
    std::string acte;
    double demande, attendu;
  };
  for (const Cas& c : {Cas{"perso-2", 500, 3}, Cas{"perso-2", -3, 0}, Cas{"perso-2", 1.5, 1.5},
                       Cas{"perso-1", 500, 8}, Cas{"perso-1", 2.25, 2.25}}) {
    ouvrir(c.acte);
    appeler("repetition_lecture", {{"joue", false}});
    const nlohmann::json v = appeler("repetition_aller", {{"position", c.demande}});
    EXPECT_NEAR(v["spectacle"]["position"].get<double>(), c.attendu, 0.02) << c.acte << " " << c.demande;
    EXPECT_FALSE(v["spectacle"]["joue"]) << "a paused rehearsal stays paused";
  }
  // A playing one goes on playing from there.
  ouvrir("perso-1");
  EXPECT_TRUE(appeler("repetition_aller", {{"position", 4}})["spectacle"]["joue"]);
  EXPECT_GE(etat()["spectacle"]["position"].get<double>(), 4.0);
}

TEST_F(Repetition, ALaFinDeSesLumieresLActeSArreteEtRejoueDuDebut) {
  ouvrir("perso-2");
  appeler("repetition_aller", {{"position", 2.8}});
  // The music goes on beyond the end until a state read finds it there.
  while (sortie()->lire_position() < 3.2) std::this_thread::sleep_for(10ms);
  nlohmann::json v = etat();
  EXPECT_FALSE(v["spectacle"]["joue"]);
  EXPECT_TRUE(v["spectacle"]["finie"]);
  EXPECT_TRUE(sortie()->en_pause());
  v = appeler("repetition_lecture", {{"joue", true}});
  EXPECT_TRUE(v["spectacle"]["joue"]);
  EXPECT_FALSE(v["spectacle"]["finie"]);
  EXPECT_LT(v["spectacle"]["position"].get<double>(), 0.5);
}

TEST_F(Repetition, UneMusiqueJoueeJusquAuBoutEstRechargee) {
  ouvrir("perso-3");
  const std::shared_ptr<son::PuitsMusique> premiere = sortie();
  const nlohmann::json fini = attendre([](const nlohmann::json& v) { return v["spectacle"]["finie"] == true; });
  EXPECT_FALSE(fini["spectacle"]["joue"]);
  EXPECT_EQ(premiere->sources_en_file(), 0u);
  // Playing again opens the music afresh from the start, and the lights follow it.
  const nlohmann::json v = appeler("repetition_lecture", {{"joue", true}});
  EXPECT_TRUE(v["spectacle"]["joue"]);
  EXPECT_NE(sortie(), premiere);
  EXPECT_LT(v["spectacle"]["position"].get<double>(), 0.5);
  attendre([](const nlohmann::json& v) { return v["spectacle"]["position"].get<double>() > 0.3; });
  // A jump once run out also reloads; the music file gone, its opening's refusal is the answer.
  attendre([](const nlohmann::json& v) { return v["spectacle"]["finie"] == true; });
  const std::shared_ptr<son::PuitsMusique> seconde = sortie();
  std::filesystem::remove(t().dossier() / "musiques" / "Court.wav");
  EXPECT_EQ(refus("repetition_aller", {{"position", 1}}),
            "La musique de cet acte n'est pas sur ce PC (Court.wav) : remettez-la dans le dossier des musiques.");
  EXPECT_EQ(sortie(), seconde);
  EXPECT_EQ(etat()["spectacle"]["id"], "perso-3");
}

TEST_F(Repetition, LActeDeLaSalleAPriorite) {
  // The act open in the room but paused may be rehearsed: two separate music outputs.
  ASSERT_TRUE(t().appeler("ouvrir_acte", {{"id", "perso-1"}}).succes);
  ouvrir("perso-1");
  // The room's act told to play pauses the rehearsal and marks it interrupted.
  ASSERT_TRUE(t().appeler("lecture", {{"joue", true}}).succes);
  nlohmann::json v = etat();
  EXPECT_FALSE(v["spectacle"]["joue"]);
  EXPECT_TRUE(v["coupee"]);
  EXPECT_EQ(refus("repetition_lecture", {{"joue", true}}), kSalle);
  EXPECT_EQ(refus("repetition_ouvrir", {{"id", "perso-2"}, {"volume", 50}}), kSalle);
  EXPECT_EQ(etat()["spectacle"]["id"], "perso-1");
  // A pause is never refused, and keeps the mark.
  EXPECT_TRUE(appeler("repetition_lecture", {{"joue", false}})["coupee"]);
  // Once the room's act is paused, the rehearsal plays again and the mark goes.
  ASSERT_TRUE(t().appeler("lecture", {{"joue", false}}).succes);
  v = appeler("repetition_lecture", {{"joue", true}});
  EXPECT_TRUE(v["spectacle"]["joue"]);
  EXPECT_FALSE(v["coupee"]);
  // A room's act found playing by a state read pauses it too.
  ASSERT_TRUE(t().appeler("lecture", {{"joue", true}}).succes);
  appeler("repetition_lecture", {{"joue", false}});
  {
    auto slot = t().appli().repetition.verrouiller();
    (*slot)->repetition()->sortie->mettre_en_pause(false);
    (*slot)->repetition()->coupee = false;
  }
  v = etat();
  EXPECT_FALSE(v["spectacle"]["joue"]);
  EXPECT_TRUE(v["coupee"]);
}

TEST_F(Repetition, LeRythmeDeLaSalleCoupeLeSonMaisPasLesLumieres) {
  ouvrir("perso-1", 80);
  t().appli().moteur_salle->verrouiller()->lancer_rythme(t().maintenant(), moteur::SourceRythme::telephone,
                                                         std::nullopt);
  nlohmann::json v = etat();
  EXPECT_TRUE(v["muette"]);
  EXPECT_TRUE(v["spectacle"]["joue"]);
  EXPECT_EQ(v["volume"], 80.0);
  EXPECT_EQ(sortie()->volume(), 0.0f);
  attendre([](const nlohmann::json& v) { return couleurs(v, {255, 0, 0}, {0, 255, 0}); });
  t().appli().moteur_salle->verrouiller()->arreter_rythme(t().maintenant());
  v = etat();
  EXPECT_FALSE(v["muette"]);
  EXPECT_FLOAT_EQ(sortie()->volume(), 0.8f);
}

TEST_F(Repetition, UnActeEnregistreChangeLaRepetitionSansSaut) {
  ouvrir("perso-1");
  attendre([](const nlohmann::json& v) { return couleurs(v, {255, 0, 0}, {0, 255, 0}); });
  appeler("repetition_aller", {{"position", 3}});
  const std::shared_ptr<son::PuitsMusique> avant = sortie();
  ASSERT_TRUE(t().appeler("modifier_acte", {{"acte",
                                             {{"id", "perso-1"},
                                              {"nom", "Tango"},
                                              {"reperes", nlohmann::json::array({repere(0, essai::scene_json(BLEU, ROUGE))})}}}})
                  .succes);
  const nlohmann::json v = attendre([](const nlohmann::json& v) { return couleurs(v, {0, 0, 255}, {255, 0, 0}); });
  EXPECT_EQ(v["spectacle"]["nom"], "Tango");
  EXPECT_GE(v["spectacle"]["position"].get<double>(), 3.0);
  EXPECT_EQ(sortie(), avant);
  EXPECT_EQ(salle(), (std::vector<std::uint8_t>(6, 0)));
}

TEST_F(Repetition, LesLampesDuDocumentChangentAussiDansLaRepetition) {
  ouvrir("perso-1");
  donnees::Donnees d = *t().appli().donnees_courantes.verrouiller();
  d.lampes.pop_back();
  donnees::appliquer_donnees(t().appli(), d);
  EXPECT_EQ(etat()["lampes"].size(), 1u);
}

TEST_F(Repetition, UneMusiqueQuiNeRepondPlusEstMiseEnPause) {
  ouvrir("perso-1");
  demon_->decharger_puits();
  const auto avant = std::chrono::steady_clock::now();
  EXPECT_EQ(refus("repetition_aller", {{"position", 2}}),
            "La musique ne répond plus (sortie son débranchée ?) : rouvrez la répétition.");
  EXPECT_GE(std::chrono::steady_clock::now() - avant, 2900ms);
  EXPECT_TRUE(sortie()->en_pause());
  // The next command runs at once.
  const auto apres = std::chrono::steady_clock::now();
  EXPECT_FALSE(etat()["spectacle"]["joue"]);
  EXPECT_LT(std::chrono::steady_clock::now() - apres, 1s);
  demon_->charger_puits();
}

// Play and pause of the room's act, the rehearsal's state ten times a second and the document
// applied, all at once: under ThreadSanitizer this must report nothing.
TEST_F(Repetition, LesFilsSeCroisentSansCourse) {
  ASSERT_TRUE(t().appeler("ouvrir_acte", {{"id", "perso-1"}}).succes);
  ouvrir("perso-2");
  std::atomic<bool> fin{false};
  std::thread lecteur([&] {
    while (!fin) {
      t().appeler("repetition_etat");
      std::this_thread::sleep_for(100ms);
    }
  });
  std::thread document([&] {
    donnees::Donnees d = *t().appli().donnees_courantes.verrouiller();
    while (!fin) {
      std::swap(d.lampes[0], d.lampes[1]);
      donnees::appliquer_donnees(t().appli(), d);
      std::this_thread::sleep_for(30ms);
    }
  });
  for (int k = 0; k < 10; ++k) {
    EXPECT_TRUE(t().appeler("lecture", {{"joue", true}}).succes);
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(t().appeler("lecture", {{"joue", false}}).succes);
    t().appeler("repetition_lecture", {{"joue", true}});
  }
  fin = true;
  lecteur.join();
  document.join();
}

}  // namespace
