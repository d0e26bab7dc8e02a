// The running state built at setup from the document and brought up to date when a document
// is applied or a backup restored: the library, the live engine's lamp table, blocked
// channels, gaits, and the room put back dark after a restore.
#include <gtest/gtest.h>

#include "aide_documents.h"
#include "aide_dossier.h"
#include "appli/appli.h"
#include "appli/application.h"
#include "programme/preparation.h"
#include "commandes/application_donnees.h"
#include "donnees/ecriture_donnees.h"
#include "commandes/reprise.h"
#include "moteur/moteur.h"

using namespace donnees;

namespace {

// An act that plays nothing, for the engine to hold.
class ActeMuet : public moteur::ActeEnCours {
 public:
  void calculer(moteur::Moteur&, double, moteur::Niveaux&) override {}
  bool fait_de_trames() const override { return false; }
  void regler_volume(float) override {}
};

// A document whose removed lamp has a laser channel: its channel is held at 0.
Donnees document_avec_retiree() {
  Donnees d = petit_document();
  lampes::Profil laser;
  laser.id = "laser2";
  laser.nom = "Laser";
  laser.canaux = {{"Intensité", lampes::RoleCanal::intensite, 0, 0}, {"Laser", lampes::RoleCanal::laser, 0, 0}};
  d.profils.push_back(laser);
  d.lampesRetirees = {{"r1", "Rayon", "laser2", 100, 1}};
  return d;
}

class Salle : public ::testing::Test {
 protected:
  // The setup routine on a data folder holding `document`.
  void demarrer(const Donnees& document) {
    ASSERT_FALSE(ecrire_donnees(dossier.chemin(), document));
    ASSERT_EQ(appli::preparer_appli(application, dossier.chemin()), std::nullopt);
    appli_ = application.trouver_appli();
    ASSERT_NE(appli_, nullptr);
  }
  appli::Appli& appli() { return *appli_; }
  moteur::MoteurPartage::Acces moteur() { return appli_->moteur_salle->verrouiller(); }
  std::vector<std::string> lampes_du_moteur() {
    std::vector<std::string> ids;
    for (const auto& l : moteur()->lampes()) ids.push_back(l.id);
    return ids;
  }

  DossierTemporaire dossier;
  appli::Application application;
  std::shared_ptr<appli::Appli> appli_;
};

}  // namespace

TEST_F(Salle, LeMoteurNaitDuDocument) {
  Donnees d = document_avec_retiree();
  d.general = 150;
  demarrer(d);
  EXPECT_EQ(*appli().donnees_courantes.verrouiller(), d);
  EXPECT_EQ(appli::bibliotheque_courante(appli())->fiches.size(), 15u);
  EXPECT_EQ(lampes_du_moteur(), (std::vector<std::string>{"l1", "l2"}));
  auto m = moteur();
  EXPECT_TRUE(m->eteint());
  EXPECT_EQ(m->maitre(), 1.0);
  EXPECT_DOUBLE_EQ(m->volume(), 0.755);
  EXPECT_EQ(m->scene(), d.scene);
  EXPECT_EQ(m->allures(), d.allures);
  EXPECT_TRUE(m->canaux_retires()[100]);
  EXPECT_FALSE(m->canaux_retires()[99]);
}

TEST_F(Salle, RienDeChangeDansLesLampesNiLesFiches) {
  demarrer(petit_document());
  const auto bibliotheque = appli::bibliotheque_courante(appli());
  const auto revision = moteur()->revision();
  Donnees d = petit_document();
  d.scene.erase("l1");
  d.fondu = 9;
  d.couleurs.clear();
  appliquer_donnees(appli(), d);
  EXPECT_EQ(appli::bibliotheque_courante(appli()), bibliotheque);
  EXPECT_EQ(*appli().donnees_courantes.verrouiller(), d);
  EXPECT_EQ(moteur()->revision(), revision);
  // The engine keeps its own scene: the screen sets it with its own commands.
  EXPECT_EQ(moteur()->scene(), petit_document().scene);
}

TEST_F(Salle, LampesOuFichesChangees) {
  demarrer(petit_document());
  auto bibliotheque = appli::bibliotheque_courante(appli());
  const auto changer = [&](auto modifier) {
    Donnees d = *appli().donnees_courantes.verrouiller();
    modifier(d);
    appliquer_donnees(appli(), d);
    const auto nouvelle = appli::bibliotheque_courante(appli());
    const bool reconstruite = nouvelle != bibliotheque;
    bibliotheque = nouvelle;
    return reconstruite;
  };
  EXPECT_TRUE(changer([](Donnees& d) { d.lampes[0].nom = "Autre nom"; }));
  EXPECT_TRUE(changer([](Donnees& d) { std::swap(d.lampes[0], d.lampes[1]); }));
  EXPECT_EQ(lampes_du_moteur(), (std::vector<std::string>{"l2", "l1"}));
  EXPECT_TRUE(changer([](Donnees& d) { d.profils[0].nom = "Renommée"; }));
  EXPECT_EQ(bibliotheque->fiches.back()->profil.nom, "Renommée");
  // Removing a lamp: the engine no longer drives it and its blocked channels are held at 0.
  EXPECT_TRUE(changer([](Donnees& d) {
    d = document_avec_retiree();
    d.lampesRetirees.push_back(d.lampes[1]);
    d.lampes.pop_back();
  }));
  EXPECT_EQ(lampes_du_moteur(), std::vector<std::string>{"l1"});
  EXPECT_TRUE(moteur()->canaux_retires()[100]);
  // Only a gait: the engine gets the new gaits, the library stays.
  moteur::Allures nouvelles = {{"l1", moteur::Allure{{{"cercle", 8.0f}}, 0.5f, true, {}}}};
  EXPECT_FALSE(changer([&](Donnees& d) { d.allures = nouvelles; }));
  EXPECT_EQ(moteur()->allures(), nouvelles);
}

TEST_F(Salle, UneRepriseRemetLaSalleCommeAuDemarrage) {
  demarrer(petit_document());
  Donnees sauvegarde = petit_document();
  sauvegarde.general = 40;
  sauvegarde.volume = 250;
  sauvegarde.scene.erase("l2");
  std::filesystem::create_directories(dossier.chemin() / "sauvegardes");
  ecrire(dossier.chemin() / "sauvegardes" / "donnees-2025-11-14.json", texte_donnees(sauvegarde));
  {
    auto m = moteur();
    m->eteindre(false);
    m->lancer_rythme(m->maintenant(), moteur::SourceRythme::pc, std::vector<std::string>{"l1"});
    m->regler_strobe(8.0);
    ASSERT_EQ(m->basculer_rotation("l1", "gaucheDroite"), moteur::Bascule::tourne);
    m->poser_essai(std::string("l1"), {255});
    m->poser_acte(std::make_unique<ActeMuet>());
  }
  *appli().ambiance_courante.verrouiller() = "a1";
  const auto revision = moteur()->revision();

  const appli::Resultat r = restaurer(appli(), "donnees-2025-11-14.json");
  ASSERT_TRUE(r.reussi()) << r.phrase();
  EXPECT_EQ(r.valeur(), donnees_en_valeur(sauvegarde));
  auto m = moteur();
  EXPECT_TRUE(m->eteint());
  EXPECT_FALSE(m->joue_un_acte());
  EXPECT_FALSE(m->en_transition_acte());
  EXPECT_FALSE(m->rythme().has_value());
  EXPECT_FALSE(m->strobe().has_value());
  EXPECT_TRUE(m->rotations().empty());
  EXPECT_FALSE(m->essai().has_value());
  EXPECT_FALSE(m->en_fondu());
  EXPECT_EQ(m->scene(), sauvegarde.scene);
  EXPECT_DOUBLE_EQ(m->maitre(), 0.4);
  EXPECT_EQ(m->volume(), 1.0);
  EXPECT_GT(m->revision(), revision);
  EXPECT_EQ(*appli().ambiance_courante.verrouiller(), std::nullopt);
}
