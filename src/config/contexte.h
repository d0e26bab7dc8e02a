// The application context: the fixed settings with which the host starts the program (its
// identity, its one window, the security policy, the screen's files, the permissions).
// Built once at start, read-only afterwards.
#pragma once

#include <optional>
#include <string>

#include "config/greffons.h"
#include "config/magasin_ecran.h"
#include "config/permissions.h"

namespace config {

struct Identite {
  std::string produit;      // "Orvanel": the window's title and the package name
  std::string version;      // "0.14.5"
  std::string identifiant;  // "fr.kervalsoft.feltanes": names the data folder
  std::string auteurs;
  std::string description;
  std::string nom_interne;
};

struct Taille {
  double largeur = 0;
  double hauteur = 0;
};

// The window "main". Sizes are logical pixels of the content area.
struct ReglagesFenetre {
  std::string etiquette;
  std::string titre;
  std::string page;             // the screen's page, served from the embedded files
  Taille taille;                // when restored
  Taille minimum;
  std::optional<Taille> maximum;
  bool maximisee = true;
  bool visible = true;
  bool focus = true;
  bool plein_ecran = false;
  bool decoree = true;
  bool redimensionnable = true;
  bool centree = false;
  bool accepte_depots = true;   // dropped files reach the host with their paths
  bool scripts = true;
  bool raccourcis_zoom = false;
  bool vue_privee = false;      // the web view keeps its data between runs
};

struct Contexte {
  Identite identite;
  ReglagesFenetre fenetre;
  std::string politique_securite;
  Permissions permissions;
  MagasinEcran ecran;
  ReglagesGreffons greffons;  // the plug-ins' settings
};

// Assembles the context around the embedded screen files. Fails only when memory runs out.
Contexte creer_contexte(const FichiersEmbarques& embarques);

}  // namespace config
