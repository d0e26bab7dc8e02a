// Opening and playing acts through the program's dispatcher, the music on the program's own
// audio output on a private PulseAudio daemon with a null sink: play and pause, the lamps
// following the music, jumps, stop, live cue marks, trials and saved changes of the open act,
// the trash of the open act, the phone's reopening of a finished act, and prepared frames.
// Under ThreadSanitizer (libpulse's own locking suppressed) it must report nothing:
//   cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANEL_TSAN=ON -DORVANEL_BENCH=OFF
//   cmake --build build/tsan --target test_spectacle
//   TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/spectacle/tsan_pulse.supp" build/tsan/tests/test_spectacle
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "aide_theatre.h"
#include "appli/garde_lampes.h"
#include "commandes/spectacle_jeu.h"
#include "spectacle/dossier_actes.h"

namespace fs = std::filesystem;
using essai::Theatre;
using namespace std::chrono_literals;

namespace {

using Octets = std::vector<std::uint8_t>;
constexpr std::array<std::uint8_t, 4> ROUGE{255, 0, 0, 0}, VERT{0, 255, 0, 0}, BLEU{0, 0, 255, 0};
constexpr std::array<std::uint8_t, 4> NOIR{0, 0, 0, 0};

nlohmann::json repere(double t, const nlohmann::json& scene, double fondu = 0) {
  return {{"t", t}, {"nom", "à " + std::to_string(t)}, {"scene", scene}, {"fondu", fondu}};
}

class AvecSon : public ::testing::Test {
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
    const nlohmann::json acte = {
        {"id", "perso-1"},
        {"nom", "Valse"},
        {"musique", "Valse.wav"},
        {"duree", 5},
        {"reperes",
         {repere(0, essai::scene_json(ROUGE, NOIR)), repere(1, essai::scene_json(VERT, NOIR)),
          repere(2, essai::scene_json(BLEU, ROUGE))}}};
    t().poser_fichier("perso-1.json", acte.dump());
  }
  void TearDown() override { t_.reset(); }

  Theatre& t() { return *t_; }
  essai::Appelee ouvrir(const std::string& id = "perso-1") { return t().appeler("ouvrir_acte", {{"id", id}}); }
  // The lamps after the engine's blackout level has had 2 s to open or close.
  Octets lampes() {
    for (int k = 0; k < 4; ++k) {
      t().aller_a(t().maintenant() + 0.5);
      t().trame();
    }
    return essai::octets(t().trame(), 1, 6);
  }
  // Waits (at most 5 s) until the music has played to `position`.
  void attendre_position(double position) {
    for (int k = 0; k < 500 && t().position() < position; ++k) std::this_thread::sleep_for(10ms);
    ASSERT_GE(t().position(), position);
  }
  nlohmann::json spectacle() { return t().appeler("apercu").valeur()["spectacle"]; }
  bool moteur_joue() { return t().appli().moteur_salle->verrouiller()->joue_un_acte(); }

  static essai::DemonPulse* demon_;
  std::optional<Theatre> t_;
};
essai::DemonPulse* AvecSon::demon_ = nullptr;

ino_t inode(const fs::path& chemin) {
  struct stat e;
  return ::stat(chemin.c_str(), &e) == 0 ? e.st_ino : 0;
}

}  // namespace

TEST_F(AvecSon, OuvrirJouerMettreEnPauseArreter) {
  const essai::Appelee a = ouvrir();
  ASSERT_TRUE(a.succes) << a.texte;
  EXPECT_EQ(a.valeur()["duree"], 8.0);  // the music's exact length; the file keeps 5
  EXPECT_EQ(spectacle::trouver_acte(t().dossier(), "perso-1")->duree, 5.0);
  EXPECT_EQ(spectacle(), nlohmann::json::parse(R"({"id":"perso-1","nom":"Valse","fin":0.0,"position":0.0,)"
                                               R"("duree":8.0,"joue":false,"finie":false,"feltanes":false})"));
  EXPECT_FALSE(moteur_joue());

  ASSERT_TRUE(t().appeler("lecture", {{"joue", true}}).succes);
  EXPECT_TRUE(moteur_joue());
  EXPECT_TRUE(appli::acte_joue(t().appli()));
  EXPECT_EQ(t().appeler("plein_feu").texte,
            "Un acte joue : il garde les lampes. Mettez-le en pause ou arrêtez-le d'abord.");
  attendre_position(1.2);
  ASSERT_TRUE(t().appeler("lecture", {{"joue", false}}).succes);
  EXPECT_FALSE(appli::acte_joue(t().appli()));
  const double arretee = t().position();
  EXPECT_LT(arretee, 2.0);
  EXPECT_EQ(lampes(), (Octets{0, 255, 0, 0, 0, 0}));
  EXPECT_EQ(spectacle()["joue"], false);
  EXPECT_EQ(spectacle()["feltanes"], true);

  // A jump while paused stays paused; the lamps follow the position by themselves.
  ASSERT_TRUE(t().appeler("aller_a", {{"position", 2.5}}).succes);
  EXPECT_TRUE(t().en_pause());
  EXPECT_NEAR(t().position(), 2.5, 0.001);
  EXPECT_EQ(lampes(), (Octets{0, 0, 255, 255, 0, 0}));
  ASSERT_TRUE(t().appeler("aller_a", {{"position", -5}}).succes);
  EXPECT_NEAR(t().position(), 0, 0.001);

  // Stop while playing: paused at 0, the lamps fade to dark over 1 s, the act stays open.
  ASSERT_TRUE(t().appeler("lecture", {{"joue", true}}).succes);
  attendre_position(0.3);
  const Octets avant = lampes();  // red, or green on a slow machine
  ASSERT_TRUE(avant == (Octets{255, 0, 0, 0, 0, 0}) || avant == (Octets{0, 255, 0, 0, 0, 0}));
  EXPECT_EQ(t().appeler("arret").texte, "null");
  EXPECT_TRUE(t().en_pause());
  EXPECT_NEAR(t().position(), 0, 0.001);
  EXPECT_FALSE(moteur_joue());
  const double debut = t().maintenant();
  t().aller_a(debut + 0.5);
  Octets moitie = avant;
  for (std::uint8_t& o : moitie) o = o ? 128 : 0;
  EXPECT_EQ(essai::octets(t().trame(), 1, 6), moitie);
  t().aller_a(debut + 1.0);
  EXPECT_EQ(essai::octets(t().trame(), 1, 6), (Octets{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(spectacle()["position"], 0.0);
  // Playing again hands the act over again, from 0.
  ASSERT_TRUE(t().appeler("lecture", {{"joue", true}}).succes);
  EXPECT_TRUE(moteur_joue());
}

TEST_F(AvecSon, UnSautQuiNeRepondPasEteintLaSalle) {
  ASSERT_TRUE(ouvrir().succes);
  ASSERT_TRUE(t().appeler("lecture", {{"joue", true}}).succes);
  // A position too large to be a duration: its jump could never answer.
  const essai::Appelee a = t().appeler("aller_a", {{"position", 1e20}});
  EXPECT_EQ(a.texte, "La musique ne répond plus (sortie son débranchée ?) : rechoisissez l'acte.");
  EXPECT_TRUE(t().en_pause());
  EXPECT_FALSE(moteur_joue());
  EXPECT_TRUE(t().appli().moteur_salle->verrouiller()->eteint());
  EXPECT_EQ(spectacle()["id"], "perso-1");  // the act stays open

  // The output gone: the jump gives up after its wait.
  ASSERT_TRUE(t().appeler("lecture", {{"joue", true}}).succes);
  demon_->decharger_puits();
  const auto avant = std::chrono::steady_clock::now();
  EXPECT_EQ(spectacle::aller_a_position(t().appli(), 2, 300ms), spectacle::kMusiqueMuette);
  EXPECT_LT(std::chrono::steady_clock::now() - avant, 2s);
  EXPECT_TRUE(t().en_pause());
  EXPECT_FALSE(moteur_joue());
  demon_->charger_puits();
}

TEST_F(AvecSon, SuivreEtPoserDesReperesEnDirect) {
  t().poser_fichier("perso-2.json", R"({"id":"perso-2","musique":"Valse.wav","reperes":[{"t":1.97,"nom":"a"},)"
                                    R"({"t":2.04,"nom":"b"}]})");
  t().poser_fichier("prepare.json", R"({"id":"prepare","musique":"Valse.wav"})");
  t().poser_fichier("prepare.piste.json", R"({"pas":[]})");
  ASSERT_TRUE(ouvrir("perso-2").succes);
  EXPECT_EQ(t().appeler("suivre_acte", {{"id", "perso-1"}}).texte, "Ouvrez d'abord cet acte.");
  ASSERT_TRUE(t().appeler("suivre_acte", {{"id", "perso-2"}}).succes);
  EXPECT_TRUE(moteur_joue());
  EXPECT_TRUE(t().en_pause());  // the music keeps its state

  ASSERT_TRUE(t().appeler("aller_a", {{"position", 2.0}}).succes);
  const nlohmann::json bleu = essai::scene_json(BLEU, BLEU);
  essai::Appelee a = t().appeler("ajouter_repere", {{"id", "perso-2"}, {"nom", "Nuit"}, {"scene", bleu}, {"fondu", 45}});
  ASSERT_TRUE(a.succes) << a.texte;
  nlohmann::json reperes = a.valeur()["reperes"];
  ASSERT_EQ(reperes.size(), 2u);
  EXPECT_EQ(reperes[0]["t"], 1.97);  // the nearest mark keeps its time
  EXPECT_EQ(reperes[0]["nom"], "Nuit");
  EXPECT_EQ(reperes[0]["fondu"], 30.0);
  EXPECT_EQ(reperes[1]["nom"], "b");

  ASSERT_TRUE(t().appeler("aller_a", {{"position", 2.1}}).succes);
  a = t().appeler("ajouter_repere", {{"id", "perso-2"}, {"nom", "Fin"}, {"scene", bleu}, {"fondu", 0}});
  reperes = a.valeur()["reperes"];
  ASSERT_EQ(reperes.size(), 3u);
  EXPECT_NEAR(reperes[2]["t"].get<double>(), 2.1, 0.001);
  EXPECT_EQ(spectacle::trouver_acte(t().dossier(), "perso-2")->reperes.size(), 3u);
  EXPECT_EQ(lampes(), (Octets{0, 0, 255, 0, 0, 255}));

  ASSERT_TRUE(ouvrir("prepare").succes);
  EXPECT_EQ(t().appeler("suivre_acte", {{"id", "prepare"}}).texte,
            "Cet acte a été préparé d'avance, canal par canal : il ne se modifie pas ici.");
  EXPECT_EQ(t().appeler("ajouter_repere", {{"id", "prepare"}, {"nom", "x"}, {"scene", bleu}, {"fondu", 0}}).texte,
            "Cet acte a été préparé d'avance, canal par canal : il ne se modifie pas ici.");
}

TEST_F(AvecSon, EssayerPuisEnregistrerLActeOuvert) {
  ASSERT_TRUE(ouvrir().succes);
  // Before the lamps follow the act, a trial shows nothing.
  const nlohmann::json essai_bleu = {{"id", "perso-1"}, {"reperes", {repere(0, essai::scene_json(BLEU, BLEU))}}};
  ASSERT_TRUE(t().appeler("essayer_acte", {{"acte", essai_bleu}}).succes);
  EXPECT_FALSE(moteur_joue());
  ASSERT_TRUE(t().appeler("suivre_acte", {{"id", "perso-1"}}).succes);
  EXPECT_EQ(lampes(), (Octets{255, 0, 0, 0, 0, 0}));

  const ino_t avant = inode(t().actes() / "perso-1.json");
  EXPECT_EQ(t().appeler("essayer_acte", {{"acte", essai_bleu}}).texte, "null");
  EXPECT_EQ(lampes(), (Octets{0, 0, 255, 0, 0, 255}));
  const nlohmann::json voies = {{{"lampes", {"l2"}}, {"blocs", {{{"debut", 0}, {"duree", 5}, {"reglage", essai::scene_json(VERT, VERT)["l1"]}}}}}};
  EXPECT_TRUE(t().appeler("essayer_acte", {{"acte", {{"id", "perso-1"}, {"voies", voies}}}}).succes);
  EXPECT_EQ(lampes(), (Octets{255, 0, 0, 0, 255, 0}));
  EXPECT_EQ(inode(t().actes() / "perso-1.json"), avant);
  EXPECT_EQ(noms_dans(t().actes()), std::vector<std::string>{"perso-1.json"});

  // A saving change with only the id ends the trial.
  essai::Appelee a = t().appeler("modifier_acte", {{"acte", {{"id", "perso-1"}}}});
  ASSERT_TRUE(a.succes);
  EXPECT_EQ(a.valeur()["duree"], 8.0);  // the open act's length
  EXPECT_EQ(lampes(), (Octets{255, 0, 0, 0, 0, 0}));
  EXPECT_EQ(inode(t().actes() / "perso-1.json"), avant);

  // A saved change reaches the lamps and the open act (a later play hands it over).
  a = t().appeler("modifier_acte", {{"acte", {{"id", "perso-1"}, {"nom", "Tango"}, {"voies", voies}}}});
  ASSERT_TRUE(a.succes) << a.texte;
  EXPECT_EQ(lampes(), (Octets{255, 0, 0, 0, 255, 0}));
  EXPECT_EQ(spectacle()["nom"], "Tango");
  EXPECT_TRUE(fs::exists(t().actes() / "perso-1.blocs"));
  EXPECT_EQ(t().appeler("essayer_acte", {{"acte", {{"id", "perso-2"}}}}).texte, "Ouvrez d'abord cet acte.");
}

TEST_F(AvecSon, LActeOuvertALaCorbeille) {
  ASSERT_TRUE(ouvrir().succes);
  ASSERT_TRUE(t().appeler("lecture", {{"joue", true}}).succes);
  ASSERT_TRUE(t().appeler("acte_a_la_corbeille", {{"id", "perso-1"}}).succes);
  EXPECT_TRUE(spectacle().is_null());
  EXPECT_FALSE(moteur_joue());
  EXPECT_TRUE(fs::exists(t().actes() / "corbeille/perso-1.json"));
  EXPECT_EQ(t().appeler("lecture", {{"joue", true}}).texte, "Choisissez d'abord un acte.");
}

TEST_F(AvecSon, LeTelephoneRouvreUnActeFini) {
  t().poser_musique("Courte.wav", 1);
  t().poser_fichier("perso-3.json", R"({"id":"perso-3","nom":"Courte","musique":"Courte.wav"})");
  EXPECT_EQ(spectacle::ouvrir_acte_du_telephone(t().appli(), t().application()), "Choisissez d'abord un acte.");
  ASSERT_TRUE(ouvrir("perso-3").succes);
  EXPECT_EQ(spectacle::ouvrir_acte_du_telephone(t().appli(), t().application()), std::nullopt);
  EXPECT_TRUE(t().hote.evenements().empty());  // sound still queued: nothing to do
  ASSERT_TRUE(t().appeler("lecture", {{"joue", true}}).succes);
  for (int k = 0; k < 400 && !spectacle()["finie"].get<bool>(); ++k) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(spectacle()["finie"], true);
  EXPECT_EQ(spectacle()["joue"], false);
  EXPECT_FALSE(appli::acte_joue(t().appli()));

  EXPECT_EQ(spectacle::ouvrir_acte_du_telephone(t().appli(), t().application()), std::nullopt);
  const auto ev = t().hote.evenements();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].first, "telecommande");
  EXPECT_TRUE(ev[0].second.starts_with(R"({"acte":{"aLaMain":true,"avis":null,"chansons":[],"duree":1.0,)"))
      << ev[0].second;
  EXPECT_TRUE(ev[0].second.ends_with(R"(,"quoi":"acte"})"));
  EXPECT_EQ(spectacle()["finie"], false);
  EXPECT_EQ(spectacle()["position"], 0.0);
}

TEST_F(AvecSon, UnActePrepareJoueSesCanaux) {
  t().poser_fichier("canaux.json", R"({"id":"canaux","musique":"Valse.wav","reperes":[{"t":0}]})");
  t().poser_fichier("canaux.piste.json", R"({"pas":[[0,10,[[0,200,0],[3,100,0],[4,50,7]]]]})");
  const essai::Appelee a = ouvrir("canaux");
  ASSERT_TRUE(a.succes) << a.texte;
  EXPECT_EQ(a.valeur()["aLaMain"], false);
  EXPECT_EQ(a.valeur()["voiesModifiables"], false);
  ASSERT_TRUE(t().appeler("lecture", {{"joue", true}}).succes);
  ASSERT_TRUE(t().appeler("lecture", {{"joue", false}}).succes);
  ASSERT_TRUE(t().appeler("aller_a", {{"position", 5}}).succes);
  EXPECT_EQ(lampes(), (Octets{200, 0, 0, 100, 25, 0}));

  t().poser_fichier("abime.json", R"({"id":"abime","musique":"Valse.wav"})");
  t().poser_fichier("abime.piste.json", R"({"pas":[[0,1,[[600,1,0]]]]})");
  EXPECT_EQ(ouvrir("abime").texte, "pas 1 : canal 601 hors de l'univers");
  EXPECT_EQ(spectacle()["id"], "canaux");  // a failed opening changes nothing
}

TEST_F(AvecSon, UneMusiqueHorsDuDossierNeSOuvreJamais) {
  t().poser_fichier("a.json", R"({"id":"a","musique":"../Valse.wav"})");
  t().poser_fichier("b.json", R"({"id":"b","musique":"/etc/hostname"})");
  t().poser_fichier("c.json", R"({"id":"c","musique":"Absente.wav"})");
  EXPECT_EQ(ouvrir("a").texte,
            "La musique de cet acte n'est pas sur ce PC (../Valse.wav) : remettez-la dans le dossier des musiques.");
  EXPECT_EQ(ouvrir("b").texte,
            "La musique de cet acte n'est pas sur ce PC (/etc/hostname) : remettez-la dans le dossier des musiques.");
  EXPECT_EQ(ouvrir("c").texte,
            "La musique de cet acte n'est pas sur ce PC (Absente.wav) : remettez-la dans le dossier des musiques.");
  EXPECT_EQ(ouvrir("absent").texte, "Cet acte est introuvable.");
  EXPECT_TRUE(spectacle().is_null());
}

// The output thread computes frames while the commands play, jump, try and save: run under
// ThreadSanitizer, this is where a race between them would show.
TEST_F(AvecSon, LeFilDeSortieTourneAPendantLesCommandes) {
  std::atomic<bool> fin{false};
  std::thread sortie([&] {
    while (!fin) {
      t().appli().moteur_salle->calculer_trame_maintenant();
      std::this_thread::sleep_for(1ms);
    }
  });
  const nlohmann::json voies = {{{"lampes", {"l2"}}, {"blocs", {{{"debut", 0}, {"duree", 5}}}}}};
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(ouvrir().succes);
    EXPECT_TRUE(t().appeler("lecture", {{"joue", true}}).succes);
    EXPECT_TRUE(t().appeler("aller_a", {{"position", 1.5 + k}}).succes);
    EXPECT_TRUE(t().appeler("essayer_acte", {{"acte", {{"id", "perso-1"}, {"voies", voies}}}}).succes);
    EXPECT_TRUE(t().appeler("modifier_acte", {{"acte", {{"id", "perso-1"}, {"nom", "Valse " + std::to_string(k)}}}}).succes);
    EXPECT_TRUE(t().appeler("apercu").succes);
    EXPECT_TRUE(t().appeler("lecture", {{"joue", false}}).succes);
    EXPECT_TRUE(t().appeler("arret").succes);
  }
  fin = true;
  sortie.join();
}

TEST_F(AvecSon, UnMorceauEntreEnFonduEtLaRepetitionSeTait) {
  t().poser_fichier("morceau-1.json", R"({"id":"morceau-1","nom":"Un","musique":"Valse.wav"})");
  auto repetition = std::make_unique<essai::RepetitionFactice>("perso-9");
  essai::RepetitionFactice* r = repetition.get();
  *t().appli().repetition.verrouiller() = std::move(repetition);

  ASSERT_TRUE(ouvrir("morceau-1").succes);
  ASSERT_TRUE(t().appeler("lecture", {{"joue", true}}).succes);
  EXPECT_EQ(r->coupee_, 1);
  EXPECT_TRUE(t().appli().moteur_salle->verrouiller()->en_transition_acte());  // 1.5 s from what was shown
  ASSERT_TRUE(t().appeler("lecture", {{"joue", false}}).succes);
  EXPECT_EQ(r->coupee_, 1);  // a pause does not touch it

  ASSERT_TRUE(ouvrir().succes);
  ASSERT_TRUE(t().appeler("lecture", {{"joue", true}}).succes);
  EXPECT_EQ(r->coupee_, 2);
  EXPECT_FALSE(t().appli().moteur_salle->verrouiller()->en_transition_acte());  // a perso act takes over at once
}

TEST_F(AvecSon, RouvrirLActeOuvertQuandSesPistesSontTenues) {
  const nlohmann::json voies = {{{"id", "v"}, {"lampes", {"l2"}}, {"blocs", {{{"debut", 0}, {"duree", 5}}}}}};
  ASSERT_TRUE(t().appeler("modifier_acte", {{"acte", {{"id", "perso-1"}, {"voies", voies}}}}).succes);
  t().poser_fichier("perso-2.json", R"({"id":"perso-2","musique":"Valse.wav"})");
  ASSERT_TRUE(ouvrir().succes);
  // The lanes file cannot be read any more (held by another program).
  fs::rename(t().actes() / "perso-1.blocs", t().dossier() / "perso-1.blocs");
  fs::create_directories(t().actes() / "perso-1.blocs");
  fs::create_directories(t().actes() / "perso-2.blocs");

  essai::Appelee a = ouvrir();
  ASSERT_TRUE(a.succes) << a.texte;
  EXPECT_EQ(a.valeur()["voies"].size(), 1u);  // the open act's lanes, with their state
  EXPECT_TRUE(a.valeur()["avis"].is_null());
  EXPECT_EQ(a.valeur()["voiesModifiables"], true);

  a = ouvrir("perso-2");
  ASSERT_TRUE(a.succes) << a.texte;
  EXPECT_TRUE(a.valeur()["voies"].empty());
  EXPECT_EQ(a.valeur()["voiesFigees"],
            "Les pistes de cet acte n'ont pas pu être lues (leur fichier est ouvert par un autre logiciel) : rouvrez "
            "l'acte dans un instant pour les modifier.");
  EXPECT_FALSE(a.valeur()["avis"].is_null());
}

// A file name holding a tab, a line feed or another control character is a legal Linux name:
// what the music list shows is made into an act, analysed, opened and played like any other.
TEST_F(AvecSon, UneMusiqueListeeSeJoueQuelsQueSoientLesCaracteresDeSonNom) {
  for (const std::string nom : {"Chan\tson.wav", "Deux\nlignes.wav", "bip\x01\x7F.wav", "C1\xC2\x85.wav"}) {
    SCOPED_TRACE(nom);
    t().poser_musique(nom, 2);
    const nlohmann::json liste = t().appeler("musiques").valeur();
    ASSERT_NE(std::find(liste.begin(), liste.end(), nom), liste.end()) << liste;
    const essai::Appelee cree = t().appeler("creer_acte", {{"nom", "Essai"}, {"musique", nom}});
    ASSERT_TRUE(cree.succes) << cree.texte;
    const essai::Appelee analyse = t().appeler("analyser_musique", {{"musique", nom}});
    ASSERT_TRUE(analyse.succes) << analyse.texte;
    EXPECT_NEAR(analyse.valeur()["duree"].get<double>(), 2.0, 0.01);
    const essai::Appelee ouvert = ouvrir(cree.valeur()["id"]);
    ASSERT_TRUE(ouvert.succes) << ouvert.texte;
    EXPECT_EQ(ouvert.valeur()["musique"], nom);
    ASSERT_TRUE(t().appeler("lecture", {{"joue", true}}).succes);
    attendre_position(0.2);
    EXPECT_EQ(t().appeler("arret").texte, "null");
  }
  // A NUL would cut the name at the system call and open another file: refused.
  const std::string coupe("Valse.wav\0.txt", 14);
  EXPECT_EQ(t().appeler("creer_acte", {{"nom", "Essai"}, {"musique", coupe}}).texte,
            "Cette musique n'est pas dans le dossier des musiques.");
  EXPECT_EQ(t().appeler("analyser_musique", {{"musique", coupe}}).texte,
            "Cette musique n'est pas dans le dossier des musiques.");
}
