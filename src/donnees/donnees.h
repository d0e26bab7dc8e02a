// The user's document `Donnees`: the lamps, lamp types, scene, ambiances, kept colours,
// plan, gaits and settings, as one plain value that owns all its parts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "analyse/choix_synchro.h"
#include "moteur/allure.h"
#include "donnees/choix_rythme.h"
#include "donnees/couleur_gardee.h"
#include "lampes/lampe.h"
#include "lampes/profil.h"
#include "moteur/reglage.h"

namespace donnees {

// The sixteen keys in declaration order, which is the order of the file and of the array form.
struct Donnees {
  std::uint32_t version = 2;
  std::vector<lampes::LampeLue> lampes;
  std::vector<lampes::LampeLue> lampesRetirees;
  std::vector<lampes::Profil> profils;
  moteur::Scene scene;
  std::vector<moteur::Ambiance> ambiances;
  std::vector<moteur::Ambiance> corbeille;
  float fondu = 2.0f;       // seconds
  float general = 100.0f;   // percent
  std::uint32_t vitesseBoitier = 250000;
  float volume = 100.0f;    // percent
  std::vector<CouleurGardee> couleurs;
  lampes::Plan plan;
  ChoixRythme rythme;
  moteur::Allures allures;
  analyse::ChoixSynchro synchro;
  bool operator==(const Donnees&) const = default;
};

// The document of a first start; also the value of every key absent from a document read.
Donnees donnees_par_defaut();

}  // namespace donnees
