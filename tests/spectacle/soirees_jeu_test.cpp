// Playing evenings through the program's dispatcher with the music on a private PulseAudio
// daemon: starting an evening, next and previous, the follower moving from piece to piece by
// itself past a piece whose music is gone, the end in the dark, and play on a finished
// evening; and the phone link's evening orders. The follower's cycle is run by the test, as
// the thread "enchainement" runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "aide_theatre.h"
#include "commandes/soiree_enchainement.h"
#include "commandes/soiree_jeu.h"
#include "commandes/soiree_preparation.h"
#include "commandes/telecommande.h"
#include "soiree/fichier_soiree.h"
#include "son/dossier_musiques.h"
#include "telecommande/lien_telephone.h"

namespace fs = std::filesystem;
using essai::Theatre;
using namespace std::chrono_literals;

namespace {

class SoireeJouee : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { demon_ = new essai::DemonPulse(); }
  static void TearDownTestSuite() {
    delete demon_;
    demon_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(demon_->pret());
    t_.emplace(demon_);
    for (const char* nom : {"un.wav", "deux.wav", "trois.wav"}) t().poser_musique(nom, 2);
    const auto creee = t().appeler("creer_soiree", {{"nom", "Bal"}});
    ASSERT_TRUE(creee.succes) << creee.texte;
    id_ = creee.valeur()["id"];
    const auto ajout = t().appeler("soiree_ajouter", {{"id", id_}, {"musiques", {"un.wav", "deux.wav", "trois.wav"}}});
    ASSERT_TRUE(ajout.succes) << ajout.texte;
    const nlohmann::json vue = ajout.valeur();
    for (const auto& m : vue["morceaux"]) actes_.push_back(m["acte"]);
    fs::remove(son::dossier_musiques(t().dossier()) / "deux.wav");
  }
  void TearDown() override { t_.reset(); }

  Theatre& t() { return *t_; }
  // The "soiree" events whose `quoi` is given, as values.
  std::vector<nlohmann::json> evenements(const std::string& quoi) {
    std::vector<nlohmann::json> v;
    for (const auto& [nom, charge] : t().hote.evenements())
      if (nom == "soiree") {
        nlohmann::json j = nlohmann::json::parse(charge);
        if (j["quoi"] == quoi) v.push_back(j);
      }
    return v;
  }
  // Runs the follower's cycles until `fini` holds (at most `secondes`).
  template <class F>
  bool suivre_jusqua(F fini, double secondes) {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::duration<double>(secondes);
    while (std::chrono::steady_clock::now() < fin) {
      if (fini()) return true;
      if (soiree::attendre_soiree(t().appli(), 0.05)) {
        std::this_thread::sleep_for(50ms);
        soiree::cycle_enchainement(t().appli(), t().application());
      }
    }
    return fini();
  }
  bool moteur_joue() { return t().appli().moteur_salle->verrouiller()->joue_un_acte(); }
  std::optional<appli::SoireeEnCours> en_cours() { return soiree::soiree_en_cours(t().appli()); }

  static essai::DemonPulse* demon_;
  std::optional<Theatre> t_;
  std::string id_;
  std::vector<std::string> actes_;
};
essai::DemonPulse* SoireeJouee::demon_ = nullptr;

}  // namespace

TEST_F(SoireeJouee, UneSoireeSeJoueSeuleEnSautantUneMusiqueDisparue) {
  ASSERT_TRUE(t().appeler("modifier_soiree", {{"soiree", {{"id", id_}, {"fin", "noir"}}}}).succes);
  const std::uint32_t r0 = t().appli().compteur_revision.load();
  const auto jouee = t().appeler("soiree_jouer", {{"id", id_}, {"rang", 0}, {"lecture", true}});
  ASSERT_TRUE(jouee.succes) << jouee.texte;
  EXPECT_EQ(jouee.valeur()["id"], actes_[0]);
  EXPECT_EQ(t().appli().compteur_revision.load(), r0 + 1);
  EXPECT_TRUE(moteur_joue());
  EXPECT_EQ(t().appli().file_preparation.file().front(), id_);
  EXPECT_TRUE(evenements("morceau").empty());

  ASSERT_TRUE(suivre_jusqua([&] { return !evenements("finie").empty(); }, 15));
  const auto morceaux = evenements("morceau");
  ASSERT_EQ(morceaux.size(), 1u);
  EXPECT_EQ(morceaux[0]["rang"], 2);
  EXPECT_EQ(morceaux[0]["soiree"], id_);
  EXPECT_EQ(morceaux[0]["acte"]["id"], actes_[2]);
  EXPECT_EQ(evenements("finie")[0].dump(), R"({"quoi":"finie","soiree":")" + id_ + "\"}");
  EXPECT_FALSE(moteur_joue());
  ASSERT_TRUE(en_cours().has_value());
  EXPECT_TRUE(en_cours()->finie);
  EXPECT_EQ(en_cours()->rang, 2u);

  // Play on the finished evening starts it again from its first playable piece.
  const auto relance = t().appeler("lecture", {{"joue", true}});
  ASSERT_TRUE(relance.succes) << relance.texte;
  EXPECT_EQ(relance.texte, "null");
  EXPECT_FALSE(en_cours()->finie);
  EXPECT_EQ(en_cours()->rang, 0u);
  EXPECT_EQ(evenements("morceau").back()["rang"], 0);
}

TEST_F(SoireeJouee, SuivantEtPrecedent) {
  ASSERT_TRUE(t().appeler("soiree_jouer", {{"id", id_}, {"rang", 0}, {"lecture", false}}).succes);
  EXPECT_FALSE(moteur_joue());
  EXPECT_EQ(en_cours()->suivant, std::optional<std::string>("trois"));
  const auto suivant = t().appeler("soiree_suivant");
  ASSERT_TRUE(suivant.succes) << suivant.texte;
  EXPECT_EQ(suivant.valeur()["id"], actes_[2]);
  EXPECT_EQ(en_cours()->rang, 2u);
  EXPECT_FALSE(moteur_joue());
  EXPECT_EQ(t().appeler("soiree_suivant").texte, "C'est le dernier morceau de la soirée.");
  const auto precedent = t().appeler("soiree_precedent");
  ASSERT_TRUE(precedent.succes) << precedent.texte;
  EXPECT_EQ(precedent.valeur()["id"], actes_[0]);
  // On the first piece within 3 s: the piece starts again.
  const auto debut = t().appeler("soiree_precedent");
  ASSERT_TRUE(debut.succes) << debut.texte;
  EXPECT_EQ(debut.valeur()["id"], actes_[0]);
  EXPECT_EQ(t().appeler("soiree_jouer", {{"id", id_}, {"rang", 3}, {"lecture", false}}).texte,
            "Ce morceau n'est plus dans la soirée.");
}

TEST_F(SoireeJouee, LaCorbeilleDeLaSoireeEnJeuEteintLaSalle) {
  ASSERT_TRUE(t().appeler("soiree_jouer", {{"id", id_}, {"rang", 0}, {"lecture", true}}).succes);
  EXPECT_TRUE(moteur_joue());
  const auto r = t().appeler("soiree_a_la_corbeille", {{"id", id_}});
  ASSERT_TRUE(r.succes) << r.texte;
  EXPECT_FALSE(moteur_joue());
  EXPECT_FALSE(en_cours().has_value());
  EXPECT_TRUE(t().appli().acte_en_jeu.verrouiller()->get() == nullptr);
  EXPECT_TRUE(fs::exists(t().dossier() / "soirees" / "corbeille" / (id_ + ".json")));
  for (const std::string& a : actes_) EXPECT_TRUE(fs::exists(t().actes() / "corbeille" / (a + ".json"))) << a;
}

// A phone opens the evening by "soiree:<id>" (at its first playable piece) or with a piece,
// drags the playhead to a piece's end (the evening moves on; on the last piece it lands half a
// second before the end), and an act id forgets the evening even when the act cannot open.
TEST_F(SoireeJouee, OrdresDuTelephone) {
  telecommande::enregistrer_telecommande(t().application(), nullptr, nullptr);
  const auto lien = t().application().trouver<telecommande::LienTelephone>();
  ASSERT_TRUE(lien);
  ASSERT_EQ(lien->telephone_ouvrir("soiree:" + id_), std::nullopt);
  ASSERT_TRUE(en_cours());
  EXPECT_EQ(en_cours()->rang, 0u);
  std::vector<std::string> telecommande;
  for (const auto& [nom, charge] : t().hote.evenements())
    if (nom == "telecommande") telecommande.push_back(charge);
  EXPECT_EQ(telecommande, std::vector<std::string>{R"({"quoi":"soiree","rang":0,"soiree":")" + id_ + "\"}"});

  ASSERT_EQ(lien->telephone_aller(86400), std::nullopt);
  EXPECT_EQ(en_cours()->rang, 2u);
  ASSERT_EQ(lien->telephone_aller(86400), std::nullopt);
  EXPECT_EQ(en_cours()->rang, 2u);
  EXPECT_NEAR(t().position(), 1.5, 0.05);
  ASSERT_EQ(lien->telephone_aller(1), std::nullopt);
  EXPECT_NEAR(t().position(), 1.0, 0.05);

  ASSERT_EQ(lien->telephone_ouvrir("soiree:" + id_ + ":+0"), std::nullopt);
  EXPECT_EQ(en_cours()->rang, 0u);
  EXPECT_EQ(lien->telephone_ouvrir("soiree:" + id_ + ":-1"), "Cette soirée est introuvable.");
  EXPECT_EQ(lien->telephone_ouvrir("absent"), "Cet acte est introuvable.");
  EXPECT_FALSE(en_cours());
}

// The follower, the preparation and an output thread run as in the program while commands
// play, move, edit, reorder and add pieces: nothing is lost (built with ThreadSanitizer, this is
// the race check of the three together). The threads run the program's own loop bodies, and
// stop at the end of the test.
TEST_F(SoireeJouee, LesFilsDeLaSoireeEtLesCommandesEnsemble) {
  std::atomic<bool> fin{false};
  std::thread suiveur([&] {
    while (!fin)
      if (soiree::attendre_soiree(t().appli(), 0.05)) {
        std::this_thread::sleep_for(50ms);
        soiree::cycle_enchainement(t().appli(), t().application());
      }
  });
  std::thread preparateur([&] {
    soiree::EtatPreparation etat;
    while (!fin) {
      try {
        soiree::passe_preparation(t().appli(), t().application(), etat);
      } catch (...) {
        etat.attendre = true;
      }
    }
  });
  std::thread sortie([&] {
    while (!fin) {
      (void)t().trame();
      std::this_thread::sleep_for(10ms);
    }
  });

  t().poser_musique("quatre.wav", 2);
  ASSERT_TRUE(t().appeler("soiree_jouer", {{"id", id_}, {"rang", 0}, {"lecture", true}}).succes);
  std::vector<std::string> ordre = actes_;
  for (int tour = 0; tour < 6; ++tour) {
    (void)t().appeler("soiree_suivant");
    (void)t().appeler("modifier_soiree", {{"soiree", {{"id", id_}, {"nom", "Bal " + std::to_string(tour)}}}});
    std::reverse(ordre.begin(), ordre.end());
    (void)t().appeler("modifier_soiree", {{"soiree", {{"id", id_}, {"ordre", ordre}}}});
    (void)t().appeler("lecture", {{"joue", tour % 2 == 0}});
    (void)t().appeler("soiree_precedent");
    (void)t().appeler("modifier_acte", {{"acte", {{"id", actes_[0]}, {"nom", "Un " + std::to_string(tour)}}}});
    (void)t().appeler("apercu");
    std::this_thread::sleep_for(100ms);
  }
  const auto ajout = t().appeler("soiree_ajouter", {{"id", id_}, {"musiques", {"quatre.wav"}}});
  EXPECT_TRUE(ajout.succes) << ajout.texte;
  std::this_thread::sleep_for(500ms);

  fin = true;
  t().appli().file_preparation.reveiller();
  t().appli().reveil_enchainement.notify_all();
  suiveur.join();
  preparateur.join();
  sortie.join();

  const auto lue = soiree::lire_fichier_soiree(t().dossier(), id_);
  ASSERT_TRUE(std::holds_alternative<soiree::Soiree>(lue)) << std::get<std::string>(lue);
  const soiree::Soiree& s = std::get<soiree::Soiree>(lue);
  EXPECT_EQ(s.nom, "Bal 5");
  ASSERT_EQ(s.morceaux.size(), 4u);
  for (std::size_t i = 0; i < ordre.size(); ++i) EXPECT_EQ(s.morceaux[i].acte, ordre[i]);
}
