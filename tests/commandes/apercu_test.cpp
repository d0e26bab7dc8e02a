// The status snapshot gathered from the running state, through the dispatcher.
#include <gtest/gtest.h>

#include "aide_salle.h"
#include "moteur/moteur_partage.h"

using namespace essai;

namespace {

// An RGB lamp, a four-zone bar and a moving head with its wheel, lit in fixed colours.
class Apercu : public ::testing::Test {
 protected:
  Apercu() {
    moteur::Scene scene = {{"r", reglage({255, 0, 0, 0})}, {"b", reglage({0, 0, 255, 0}, 50)},
                           {"l", reglage({255, 0, 0, 0})}};
    scene["l"].x = 0.25f;
    scene["l"].y = 1.0f;
    EXPECT_TRUE(salle.appeler("appliquer", {{"scene", scene_en_json(scene)}, {"fondu", 0}}).succes);
    salle.allumer();
  }
  std::string apercu() {
    const Reponse r = salle.appeler("apercu");
    EXPECT_TRUE(r.succes) << r.texte;
    return r.texte;
  }

  Salle salle{{lampe("r", "rgb3", 1), lampe("b", "barre4", 10), lampe("l", "lyre", 30)}};
};

const char* const kLampes =
    R"("lampes":[{"id":"r","couleur":[255,0,0],"force":1.0,"zones":[],"x":null,"y":null},)"
    R"({"id":"b","couleur":[0,0,128],"force":1.0,"zones":[[0,0,128],[0,0,128],[0,0,128],[0,0,128]],"x":null,"y":null},)"
    R"({"id":"l","couleur":[255,0,0],"force":1.0,"zones":[],"x":0.2500038147554742,"y":1.0}])";

}  // namespace

// No act, no evening, rhythm and strobe off, no box output: the null cases and the key order.
TEST_F(Apercu, RienNeJoue) {
  EXPECT_EQ(apercu(), std::string(R"({"boitier":"Sans boîtier : rien n'est envoyé aux lampes","boitierCode":"sans",)"
                                  R"("branche":false,"eteint":false,)") +
                          kLampes +
                          R"(,"spectacle":null,"auRythme":false,"rythme":null,"rotations":{},"strobe":null,"soiree":null})");
}

TEST_F(Apercu, NoirStrobeEtRotations) {
  ASSERT_TRUE(salle.appeler("eteindre", {{"eteint", true}}).succes);
  ASSERT_TRUE(salle.appeler("strobe", {{"vitesse", 30}}).succes);
  ASSERT_EQ(salle.appeler("rotation", {{"lampe", "l"}, {"rotation", "huit"}}).texte, "true");
  ASSERT_EQ(salle.appeler("rotation", {{"lampe", "l"}, {"rotation", "gaucheDroite"}}).texte, "true");
  ASSERT_EQ(salle.appeler("rotation", {{"lampe", "l"}, {"rotation", "gaucheDroite"}}).texte, "false");
  const nlohmann::json a = nlohmann::json::parse(apercu());
  EXPECT_EQ(a["eteint"], false) << "the strobe lights the room";
  EXPECT_EQ(a["strobe"], 12.0);
  EXPECT_EQ(a["rotations"], nlohmann::json::object()) << "an emptied list is left out";
  ASSERT_TRUE(salle.appeler("strobe").succes);
  ASSERT_TRUE(salle.appeler("eteindre", {{"eteint", true}}).succes);
  ASSERT_EQ(salle.appeler("rotation", {{"lampe", "l"}, {"rotation", "cercle"}}).texte, "true");
  const nlohmann::json b = nlohmann::json::parse(apercu());
  EXPECT_EQ(b["eteint"], true);
  EXPECT_EQ(b["strobe"], nullptr);
  EXPECT_EQ(b["rotations"], nlohmann::json::parse(R"({"l":["cercle"]})"));
}

// The act and the evening in play, and the rhythm by source.
TEST_F(Apercu, ActeSoireeEtRythme) {
  salle.ouvrir_acte({61.5, false, true});
  salle.jouer_soiree(false);
  salle.moteur()->poser_acte(acte_moteur(0));
  salle.moteur()->lancer_rythme(salle.maintenant(), moteur::SourceRythme::pc, std::nullopt);
  *salle.appli().etat_ecoute->verrouiller() = appli::EtatEcoute{"sortie", "Haut-parleurs", 0.25f, true, 0};
  std::string texte = apercu();
  EXPECT_NE(texte.find(R"("spectacle":{"id":"perso-1","nom":"Valse","fin":0.0,"position":61.5,"duree":200.5,)"
                       R"("joue":true,"finie":false,"feltanes":true},"auRythme":true,)"
                       R"("rythme":{"source":"pc","temps":0,"ecoute":{"entree":"sortie","appareil":"Haut-parleurs",)"
                       R"("niveau":0.25,"entendu":true,"silence":0.0}},"rotations":{},"strobe":null,)"
                       R"("soiree":{"id":"soiree-1","nom":"Mariage","rang":1,"total":3,"acte":"morceau-2",)"
                       R"("titre":"Deux","suivant":"Trois","finie":false}})"),
            std::string::npos)
      << texte;

  // A phone drives the rhythm: no listening status, whatever the PC publishes.
  salle.moteur()->lancer_rythme(salle.maintenant(), moteur::SourceRythme::telephone, std::nullopt);
  EXPECT_EQ(nlohmann::json::parse(apercu())["rythme"],
            nlohmann::json::parse(R"({"source":"telephone","temps":0,"ecoute":null})"));
  // The PC drives it before any status is published.
  salle.moteur()->lancer_rythme(salle.maintenant(), moteur::SourceRythme::pc, std::nullopt);
  salle.appli().etat_ecoute->verrouiller()->reset();
  EXPECT_EQ(nlohmann::json::parse(apercu())["rythme"]["ecoute"], nullptr);

  // A paused act whose music ran out, no longer held by the engine.
  salle.ouvrir_acte({200.5, true, false});
  salle.moteur()->lacher_acte();
  EXPECT_EQ(nlohmann::json::parse(apercu())["spectacle"],
            nlohmann::json::parse(R"({"id":"perso-1","nom":"Valse","fin":0.0,"position":200.5,"duree":200.5,)"
                                  R"("joue":false,"finie":true,"feltanes":false})"));
}
