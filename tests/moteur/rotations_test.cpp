// Running rotations and gaits in frames: motors replacing a figure, gaits shaping speed,
// size and direction, arm motors, buttons and their chosen gaits, the groups that exclude
// one another, and the clean-up when the room's lamps change.
#include <gtest/gtest.h>

#include "aide_moteur.h"
#include "moteur/effet.h"

using namespace moteur;
using essai::canaux;
using essai::lampe;
using essai::Octets;

namespace {

// Speed 5 and size 0.6 are what the rotations below fall back on when no gait replaces them.
const Reglage cercle{.allumee = true, .couleur = {255, 0, 0, 0}, .force = 100, .mouvement = Mouvement::cercle,
                     .x = 0.3f, .y = 0.7f, .ampleur = 0.6f, .vitesseMouvement = 5};

}  // namespace

TEST(Rotations, MoteurDePanRemplaceLaFigure) {
  essai::Pendule p;
  Moteur m = essai::moteur_de({lampe("l", "lyre", 1)}, {{"l", cercle}}, p);
  essai::allumer(m, p, 1.7);
  EXPECT_EQ(m.basculer_rotation("l", "gaucheDroite"), Bascule::tourne);
  // The motor drives pan alone and the circle stops, so tilt rests at the scene's y: 0.7 of 65535
  // is 45874, bytes 179 and 50.
  EXPECT_EQ(canaux(m.calculer_trame(1.7), 1, 11), (Octets{144, 250, 179, 50, 15, 0, 0, 255, 0, 0, 0}));
  // A gait (reached through a 0.5 s fade): its own speed, a size of 0.05 to 1, its direction.
  m.poser_allure("l", moteur::Allure{.vitesses = {{"gaucheDroite", 8.0f}}, .ampleur = 0.01f, .sensInverse = true});
  EXPECT_EQ(canaux(m.calculer_trame(1.7), 1, 4), (Octets{144, 250, 179, 50}));
  // The size 0.01 is raised to 0.05, so pan stays near the scene's x of 0.3: 74 x 256 + 23 =
  // 18967, or 0.289 of the travel.
  EXPECT_EQ(canaux(m.calculer_trame(2.2), 1, 4), (Octets{74, 23, 179, 50}));
  p.aller_a(2.2);
  m.poser_allure("l", moteur::Allure{.vitesses = {{"gaucheDroite", 8.0f}}, .ampleur = 3.0f, .sensInverse = true});
  // The new fade starts from the place reached at 2.2, so the frame does not jump; the size 3.0 is
  // held to 1.
  EXPECT_EQ(canaux(m.calculer_trame(2.2), 1, 4), (Octets{74, 23, 179, 50}));
  EXPECT_EQ(canaux(m.calculer_trame(2.7), 1, 4), (Octets{99, 104, 179, 50}));
}

TEST(Rotations, FiguresEtDansesPrennentLAllure) {
  const lampes::FicheAnalysee& mini4 = essai::fiche("mini4");
  Reglage r = cercle;
  Motorisation mot;
  const moteur::Allure allure{.vitesses = {{"brasCiseaux", 9.0f}, {"bras2", 2.0f}}, .ampleur = 0.7f};
  // Figures and arm dances are written into the setting r, so mot stays empty. The gait has no
  // speed for hasard, which keeps the scene's 5, while brasCiseaux takes its own 9. The size 0.7
  // replaces the scene's 0.6.
  appliquer_rotations_lampe(mini4, {"hasard", "brasCiseaux"}, &allure, r, mot);
  EXPECT_EQ(r.mouvement, Mouvement::hasard);
  EXPECT_EQ(r.vitesseMouvement, 5.0f);
  EXPECT_EQ(r.bras, Bras::ciseaux);
  EXPECT_EQ(r.vitesseBras, 9.0f);
  EXPECT_EQ(r.ampleur, 0.7f);
  EXPECT_FALSE(r.sensInverse);
  EXPECT_TRUE(mot.vide());
  // Arm motors stop the dance; an arm beyond the type's is ignored.
  appliquer_rotations_lampe(mini4, {"bras2", "bras5", "pied"}, &allure, r, mot);
  EXPECT_EQ(r.bras, Bras::immobiles);
  // bras2 fills index 1 with its own speed of 2, while arm 1 stays without a motor. pied drives
  // pan at the setting's 5, having no speed in the gait, and stops the figure.
  ASSERT_EQ(mot.bras.size(), 4u);
  EXPECT_FALSE(mot.bras[0]);
  EXPECT_EQ(mot.bras[1], (MoteurTournant{2.0f, 0.7f, false}));
  EXPECT_EQ(mot.pan, (MoteurTournant{5.0f, 0.7f, false}));
  EXPECT_EQ(r.mouvement, Mouvement::immobile);
  // Without a gait, the scene's speed, size and direction.
  Reglage sans = cercle;
  sans.sensInverse = true;
  Motorisation mot2;
  appliquer_rotations_lampe(essai::fiche("lyre"), {"hautBas"}, nullptr, sans, mot2);
  EXPECT_EQ(mot2.tilt, (MoteurTournant{5.0f, 0.6f, true}));
}

TEST(Rotations, BoutonsEtAlluresDeBouton) {
  essai::Pendule p;
  Moteur m = essai::moteur_de({lampe("d", "doubleHead", 1)}, {}, p);
  essai::allumer(m, p);
  ASSERT_EQ(m.basculer_rotation("d", "deuxTetes"), Bascule::tourne);
  EXPECT_EQ(canaux(m.calculer_trame(1.0), 11, 2), (Octets{130, 150}));
  // Choice 0 gives the pose 60, 90; choice 7, tried next, gives the same pose as having no gait.
  m.poser_allure("d", moteur::Allure{.boutons = {{"deuxTetes", 0}}});
  EXPECT_EQ(canaux(m.calculer_trame(1.0), 11, 2), (Octets{60, 90}));
  m.poser_allure("d", moteur::Allure{.boutons = {{"deuxTetes", 7}}});
  EXPECT_EQ(canaux(m.calculer_trame(1.0), 11, 2), (Octets{130, 150}));
  // During a blackout the poses are not written.
  m.eteindre(true);
  EXPECT_EQ(canaux(m.calculer_trame(1.1), 11, 2), (Octets{0, 0}));
}

TEST(Rotations, ChangerDAllureFondQuandLaLampeTourne) {
  essai::Pendule p;
  Moteur m = essai::moteur_de({lampe("l", "lyre", 1), lampe("a", "rgb3", 20)}, {}, p);
  EXPECT_FALSE(m.poser_allure("absente", moteur::Allure{}));
  EXPECT_TRUE(m.poser_allure("a", moteur::Allure{.ampleur = 0.5f}));
  EXPECT_FALSE(m.en_fondu());
  m.basculer_rotation("l", "cercle");
  EXPECT_TRUE(m.poser_allure("l", moteur::Allure{.ampleur = 0.5f}));
  EXPECT_TRUE(m.en_fondu());
  // This call ends the fade still running from the gait above, which would otherwise keep en_fondu
  // true.
  m.poser_scene({}, 0, 0);
  EXPECT_TRUE(m.poser_allure("l", moteur::Allure{.ampleur = 0.5f}));
  EXPECT_FALSE(m.en_fondu());
}

TEST(Rotations, GroupesQuiSExcluent) {
  essai::Pendule p;
  Moteur m = essai::moteur_de({lampe("l", "lyre", 1), lampe("s", "mini4", 20), lampe("a", "rgb3", 40)}, {}, p);
  using L = std::vector<std::string>;
  EXPECT_EQ(m.basculer_rotation("l", "gaucheDroite"), Bascule::tourne);
  EXPECT_EQ(m.basculer_rotation("l", "cercle"), Bascule::tourne);
  // The circle moves both axes, so it replaces the pan motor, and hautBas then replaces the
  // circle. Pan and tilt motors can run together, listed in the order they were started.
  EXPECT_EQ(m.rotations().at("l"), L{"cercle"});
  m.basculer_rotation("l", "hautBas");
  EXPECT_EQ(m.rotations().at("l"), L{"hautBas"});
  m.basculer_rotation("l", "gaucheDroite");
  EXPECT_EQ(m.rotations().at("l"), (L{"hautBas", "gaucheDroite"}));
  EXPECT_EQ(m.basculer_rotation("l", "hautBas"), Bascule::arretee);
  EXPECT_EQ(m.rotations().at("l"), L{"gaucheDroite"});

  m.basculer_rotation("s", "bras1");
  m.basculer_rotation("s", "pied");
  m.basculer_rotation("s", "bras2");
  EXPECT_EQ(m.rotations().at("s"), (L{"bras1", "pied", "bras2"}));
  m.basculer_rotation("s", "brasVague");
  // A dance takes over the arms and removes bras1 and bras2, but pied turns the base and stays.
  // One dance replaces the other, and a single arm motor ends the dance.
  EXPECT_EQ(m.rotations().at("s"), (L{"pied", "brasVague"}));
  m.basculer_rotation("s", "brasCiseaux");
  EXPECT_EQ(m.rotations().at("s"), (L{"pied", "brasCiseaux"}));
  m.basculer_rotation("s", "bras1");
  EXPECT_EQ(m.rotations().at("s"), (L{"pied", "bras1"}));

  // mini4 has four arms and rgb3 cannot make a circle, so the lamp is found but the rotation is
  // refused; an unknown lamp has its own answer.
  EXPECT_EQ(m.basculer_rotation("s", "bras5"), Bascule::rotation_impossible);
  EXPECT_EQ(m.basculer_rotation("a", "cercle"), Bascule::rotation_impossible);
  EXPECT_EQ(m.basculer_rotation("x", "cercle"), Bascule::lampe_inconnue);
}

TEST(Rotations, NettoyeesQuandLesLampesChangent) {
  essai::Pendule p;
  Moteur m = essai::moteur_de({lampe("l", "lyre", 1), lampe("s", "mini4", 20), lampe("d", "doubleHead", 40)}, {}, p);
  m.basculer_rotation("l", "hautBas");
  m.basculer_rotation("s", "bras3");
  m.basculer_rotation("s", "pied");
  m.basculer_rotation("d", "deuxTetes");
  // Lamp l keeps its id but becomes an rgb3, so its hautBas goes; d leaves the room with its
  // button. s is unchanged and keeps its list in order.
  m.mettre_a_jour_lampes({lampe("l", "rgb3", 1), lampe("s", "mini4", 20)}, essai::bibliotheque());
  EXPECT_EQ(m.rotations().count("l"), 0u);
  EXPECT_EQ(m.rotations().count("d"), 0u);
  EXPECT_EQ(m.rotations().at("s"), (std::vector<std::string>{"bras3", "pied"}));
  EXPECT_EQ(m.lampes().size(), 2u);
}
