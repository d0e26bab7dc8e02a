// The phone link on a real evening, its music on a private PulseAudio daemon: opening an
// evening by "soiree:<id>" with or without a piece, dragging the playhead to the end of a
// piece (the evening moves on; on the last piece it lands half a second before the end), and
// an act id that forgets the evening even when the act cannot be opened.
#include <gtest/gtest.h>

#include "aide_theatre.h"
#include "commandes/soiree_jeu.h"
#include "commandes/telecommande.h"
#include "son/dossier_musiques.h"
#include "telecommande/lien_telephone.h"

namespace fs = std::filesystem;
using essai::Theatre;

namespace {

class TelephoneSoiree : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { demon_ = new essai::DemonPulse(); }
  static void TearDownTestSuite() {
    delete demon_;
    demon_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(demon_->pret());
    t_.emplace(demon_);
    for (const char* nom : {"un.wav", "deux.wav", "trois.wav"}) t().poser_musique(nom, 4);
    const auto creee = t().appeler("creer_soiree", {{"nom", "Bal"}});
    ASSERT_TRUE(creee.succes) << creee.texte;
    id_ = creee.valeur()["id"];
    const auto ajout = t().appeler("soiree_ajouter", {{"id", id_}, {"musiques", {"un.wav", "deux.wav", "trois.wav"}}});
    ASSERT_TRUE(ajout.succes) << ajout.texte;
    // The second piece cannot play: its music is gone.
    fs::remove(son::dossier_musiques(t().dossier()) / "deux.wav");
    telecommande::enregistrer_telecommande(t().application(), nullptr, nullptr);
    lien_ = t().application().trouver<telecommande::LienTelephone>();
    ASSERT_TRUE(lien_);
  }
  void TearDown() override { t_.reset(); }

  Theatre& t() { return *t_; }
  std::optional<appli::SoireeEnCours> en_cours() { return soiree::soiree_en_cours(t().appli()); }
  std::vector<std::string> evenements() {
    std::vector<std::string> v;
    for (const auto& [nom, charge] : t().hote.evenements())
      if (nom == "telecommande") v.push_back(charge);
    return v;
  }

  static essai::DemonPulse* demon_;
  std::optional<Theatre> t_;
  std::string id_;
  std::shared_ptr<telecommande::LienTelephone> lien_;
};
essai::DemonPulse* TelephoneSoiree::demon_ = nullptr;

}  // namespace

TEST_F(TelephoneSoiree, OuvrirUneSoireeEtGlisserEnFinDeMorceau) {
  ASSERT_EQ(lien_->telephone_ouvrir("soiree:" + id_), std::nullopt);
  ASSERT_TRUE(en_cours());
  EXPECT_EQ(en_cours()->rang, 0u);
  EXPECT_EQ(evenements(), std::vector<std::string>{R"({"quoi":"soiree","rang":0,"soiree":")" + id_ + "\"}"});

  // The end of the first piece: the evening moves to the next playable one.
  ASSERT_EQ(lien_->telephone_aller(86400), std::nullopt);
  EXPECT_EQ(en_cours()->rang, 2u);
  // On the last piece: half a second before its end.
  ASSERT_EQ(lien_->telephone_aller(86400), std::nullopt);
  EXPECT_EQ(en_cours()->rang, 2u);
  EXPECT_NEAR(t().position(), 3.5, 0.05);
  ASSERT_EQ(lien_->telephone_aller(1), std::nullopt);
  EXPECT_NEAR(t().position(), 1.0, 0.05);

  ASSERT_EQ(lien_->telephone_ouvrir("soiree:" + id_ + ":+0"), std::nullopt);
  EXPECT_EQ(en_cours()->rang, 0u);
  EXPECT_EQ(lien_->telephone_ouvrir("soiree:" + id_ + ":-1"), "Cette soirée est introuvable.");

  // An act id forgets the evening, even one that cannot be opened.
  EXPECT_EQ(lien_->telephone_ouvrir("absent"), "Cet acte est introuvable.");
  EXPECT_FALSE(en_cours());
}
