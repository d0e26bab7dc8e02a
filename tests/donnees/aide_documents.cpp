// Documents the tests share.
#include "aide_documents.h"

// Builds in code the same document as the fixture "petit.json" and gives the path of fixture
// files. The load and save tests compare the two, so a value changed here must be changed in the
// fixture as well.
donnees::Donnees petit_document() {
  using namespace lampes;
  donnees::Donnees d = donnees::donnees_par_defaut();
  d.lampes = {{"l1", "Lyre \"jardin\"", "lyre", 1, 1}, {"l2", "Barre\tcour", "perso-a", 20, 3}};
  d.lampesRetirees = {{"l0", "Ancienne", "par", 40, 1}};
  Profil p;
  p.id = "perso-a";
  p.marque = "Atelier";
  p.nom = "Barre é";
  p.forme = FormeLampe::barre;
  p.canaux = {{"Rouge", RoleCanal::rouge, 1, 0}, {"Moteur", RoleCanal::fixe, 0, 12}};
  p.roue = {{"Blanc", 0, {255, 255, 255, 0}}};
  p.boutons = {{"tourne", "Tourne", {{2, 200}}, {{"lente", {{2, 100}}}}, "Fait tourner"}};
  d.profils = {p};
  moteur::Reglage b;
  b.allumee = true;
  b.couleur = {0, 0, 255, 10};
  b.force = 100;
  moteur::Reglage a;
  a.passage = 0.25f;
  d.scene = {{"l2", b}, {"l1", a}};
  d.ambiances = {{"a1", "Calme", {{"l1", b}}}};
  d.corbeille = {{"a2", "Vieille", {}}};
  d.fondu = 0.1f;
  d.general = 50.0f;
  d.vitesseBoitier = 115200;
  d.volume = 75.5f;
  d.couleurs = {{"Rose", {255, 0, 128, 0}}};
  // "l2~2" is the place of the second copy of lamp "l2". That lamp has 3 copies, so the pruning of
  // the plan keeps it.
  d.plan = {{"l2~2", {0.5f, 0.25f}}, {"l1", {1e-7f, 1.0f}}};
  d.rythme = {"micro", "", {"l2"}, 120.0f, 7};
  d.allures = {{"l1", {{{"gaucheDroite", 3.5f}}, std::nullopt, false, {}}}};
  d.synchro.variante = 1;
  return d;
}

std::filesystem::path fixture(const std::string& nom) {
  return std::filesystem::path(DOSSIER_TESTS) / "donnees" / "fixtures" / nom;
}
