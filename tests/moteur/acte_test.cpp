// The engine around an act in play (given through the act interface): taking, resuming,
// finishing and dropping it, the cross-fade, the wheels' dark cut on pre-computed frames;
// a failure inside a frame, the forced darkness at exit and a restored document.
#include <gtest/gtest.h>

#include <stdexcept>

#include "aide_moteur.h"

using namespace moteur;
using essai::canaux;
using essai::lampe;
using essai::Octets;

namespace {

// An act that shows one level on every channel.
struct ActeUni : ActeEnCours {
  // Held through a shared pointer so that a test can keep a handle and change the level after the
  // act has been moved into the engine.
  std::shared_ptr<double> niveau = std::make_shared<double>(100.0);
  // Starts at -1, a value the tests do not set, so reading 0.4 later proves that the engine called
  // regler_volume.
  std::shared_ptr<float> volume = std::make_shared<float>(-1.0f);
  bool trames = false;
  bool en_panne = false;
  void calculer(Moteur&, double, Niveaux& n) override {
    if (en_panne) throw std::runtime_error("panne");
    n.fill(*niveau);
  }
  bool fait_de_trames() const override { return trames; }
  void regler_volume(float v) override { *volume = v; }
};

const Reglage rouge{.allumee = true, .couleur = {255, 0, 0, 0}, .force = 100};

}  // namespace

TEST(Acte, PoserPuisLacherAvecUnFonduVersLeNoir) {
  essai::Pendule p;
  Moteur m = essai::moteur_de({lampe("a", "rgb3", 1)}, {{"a", rouge}}, p);
  essai::allumer(m, p, 2.0);
  m.regler_strobe(5.0);
  m.lancer_rythme(2.0, SourceRythme::pc, std::nullopt);
  // Taken after the strobe and the rhythm start, so the check below counts the change made by
  // poser_acte alone: one step, although it also stops both.
  const std::uint64_t revision = m.revision();
  m.poser_acte(std::make_unique<ActeUni>());
  EXPECT_TRUE(m.joue_un_acte());
  EXPECT_FALSE(m.strobe());
  EXPECT_FALSE(m.rythme());
  EXPECT_EQ(m.revision(), revision + 1);
  Trame pleine;
  pleine.fill(100);
  EXPECT_EQ(m.calculer_trame(2.0), pleine);

  m.poser_acte(nullptr);
  EXPECT_FALSE(m.joue_un_acte());
  EXPECT_TRUE(m.eteint());
  // Halfway through the one-second fade, channel 1 adds up as half of the act's 100 plus half of a
  // red already dimmed to 127.5: 50 + 63.75 = 113.75, rounded to 114. The other channels keep 50
  // from the act.
  EXPECT_EQ(canaux(m.calculer_trame(2.5), 1, 4), (Octets{114, 50, 50, 50}));
  EXPECT_EQ(m.calculer_trame(3.0), trame_noire());

  const std::uint64_t apres = m.revision();
  // Dropping when no act is in play changes nothing: no new revision and no new fade.
  m.poser_acte(nullptr);
  EXPECT_EQ(m.revision(), apres);
  EXPECT_FALSE(m.en_fondu());
}

TEST(Acte, ReprendreCroiseEnUneSecondeEtDemie) {
  essai::Pendule p;
  Moteur m = essai::moteur_de({lampe("a", "rgb3", 1)}, {{"a", rouge}}, p);
  essai::allumer(m, p, 2.0);
  m.regler_volume(0.4);
  auto acte = std::make_unique<ActeUni>();
  *acte->niveau = 0.0;
  // The handle is copied before the move, since acte is empty afterwards.
  const auto volume = acte->volume;
  m.reprendre_acte(std::move(acte));
  EXPECT_FLOAT_EQ(*volume, 0.4f);
  // 0.75 s is half of the 1.5 s cross-fade from red to an act at 0, so 255 becomes 127.5, rounded
  // to 128.
  EXPECT_EQ(canaux(m.calculer_trame(2.75), 1, 3), (Octets{128, 0, 0}));
  EXPECT_TRUE(m.en_transition_acte());
  EXPECT_EQ(canaux(m.calculer_trame(3.5), 1, 3), (Octets{0, 0, 0}));
  EXPECT_FALSE(m.en_transition_acte());
  // The act ends into the scene over the given time.
  p.aller_a(3.5);
  m.finir_acte(0.5);
  // The fade back starts from the clock's 3.5 s; 0.25 s of 0.5 s again gives 128.
  EXPECT_EQ(canaux(m.calculer_trame(3.75), 1, 3), (Octets{128, 0, 0}));
  EXPECT_EQ(canaux(m.calculer_trame(4.0), 1, 3), (Octets{255, 0, 0}));
}

TEST(Acte, CoupureDeRoueSauteeSurLesTramesPreparees) {
  for (const bool trames : {false, true}) {
    essai::Pendule p;
    Moteur m = essai::moteur_de({lampe("l", "lyre", 1)}, {}, p);
    auto acte = std::make_unique<ActeUni>();
    acte->trames = trames;
    const auto niveau = acte->niveau;
    m.poser_acte(std::move(acte));
    // This first frame gives the engine a wheel position at level 100, against which the jump to
    // 120 is a colour change that calls for the dark cut.
    m.calculer_trame(1.0);
    *niveau = 120.0;
    // Index 7 is the lamp's channel 8, its dimmer. It is cut to 0 while the wheel turns, unless
    // the act is made of prepared frames.
    EXPECT_EQ(m.calculer_trame(1.1)[7], trames ? 120 : 0) << trames;
    // The act's blocked reset channel stays at 0 either way.
    EXPECT_EQ(m.calculer_trame(1.1)[10], 0);
  }
}

TEST(Acte, UnePanneDansLaTrameLaisseLesLampesNoires) {
  essai::Pendule p;
  Moteur m = essai::moteur_de({lampe("a", "rgb3", 1)}, {{"a", rouge}}, p);
  essai::allumer(m, p, 2.0);
  // Proves that the lamp was lit, so the darkness below comes from the failure.
  EXPECT_EQ(canaux(m.calculer_trame(2.0), 1, 3), (Octets{255, 0, 0}));
  auto acte = std::make_unique<ActeUni>();
  acte->en_panne = true;
  m.poser_acte(std::move(acte));
  EXPECT_EQ(m.calculer_trame(2.1), trame_noire());
  EXPECT_TRUE(m.en_echec());
  m.lacher_acte();
  // The failure outlasts the act that caused it: even a full white test on the lamp no longer gets
  // through, and the reported colours stay black too.
  m.poser_essai("a", Octets{255, 255, 255});
  EXPECT_EQ(m.calculer_trame(2.2), trame_noire());
  EXPECT_EQ(m.derniere_trame(), trame_noire());
  EXPECT_EQ(m.lister_etats_lampes()[0].couleur, (Couleur3{0, 0, 0}));
}

TEST(Acte, NoirForceALaSortie) {
  essai::Pendule p;
  Moteur m = essai::moteur_de({lampe("l", "lyre", 1)}, {{"l", rouge}}, p);
  essai::allumer(m, p, 2.0);
  m.basculer_rotation("l", "cercle");
  m.lancer_rythme(2.0, SourceRythme::telephone, std::nullopt);
  m.regler_strobe(3.0);
  // Parentheses matter here: this is 11 bytes of value 200, one per channel, while braces would
  // make two bytes.
  m.poser_essai("l", Octets(11, 200));
  m.regler_maitre(0.7);
  const std::uint64_t revision = m.revision();
  m.forcer_noir();
  EXPECT_TRUE(m.eteint());
  EXPECT_DOUBLE_EQ(m.noir(), 1.0);
  EXPECT_TRUE(m.scene().empty());
  EXPECT_TRUE(m.rotations().empty());
  EXPECT_FALSE(m.rythme() || m.strobe() || m.essai() || m.en_fondu());
  // Forcing the dark clears the scene and stops what was running, yet counts as no revision and
  // keeps the master at 0.7.
  EXPECT_EQ(m.revision(), revision);
  EXPECT_DOUBLE_EQ(m.maitre(), 0.7);
  // The head is centred: 0.5 × 65535 rounds to 32768, which is 128 × 256 + 0. The dimmer on
  // channel 8 is 0, so the remaining wheel level shows no light.
  EXPECT_EQ(canaux(m.calculer_trame(2.0), 1, 11), (Octets{128, 0, 128, 0, 15, 0, 0, 0, 0, 0, 0}));
}

TEST(Acte, DocumentRestaure) {
  essai::Pendule p;
  Moteur m = essai::moteur_de({lampe("l", "lyre", 1)}, {}, p);
  essai::allumer(m, p, 2.0);
  m.basculer_rotation("l", "cercle");
  m.reperer("l");
  m.poser_scene({{"l", rouge}}, 5.0, 2.0);
  const std::uint64_t revision = m.revision();
  // Both levels are out of range and are brought to the nearest bound: master 1.4 becomes 1.0 and
  // volume -3.0 becomes 0.0.
  m.restaurer({{"l", rouge}}, 1.4, -3.0);
  EXPECT_FALSE(m.en_fondu());
  EXPECT_TRUE(m.rotations().empty());
  EXPECT_FALSE(m.repere());
  EXPECT_DOUBLE_EQ(m.maitre(), 1.0);
  EXPECT_DOUBLE_EQ(m.volume(), 0.0);
  EXPECT_EQ(m.revision(), revision + 1);
  // The restored scene is at full 0.1 s after the last frame, with no fade left over from
  // poser_scene.
  EXPECT_EQ(m.calculer_trame(2.1)[7], 255);
}
