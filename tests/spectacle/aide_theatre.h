// A stage for the show's commands: a data folder of its own, two RGB lamps (at 1 and 4) on
// the built-in types, the live engine on a clock the test moves by hand, the program's real
// dispatcher and command table, and the program's audio output on a private PulseAudio daemon
// (or no sound at all).
#pragma once
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "../donnees/aide_dossier.h"
#include "../son/aide_pulse.h"
#include "appli/appli.h"
#include "appli/application.h"
#include "appli/coeur.h"
#include "appli/en_jeu.h"
#include "spectacle/acte.h"
#include "appli/repartiteur.h"
#include "moteur/trame.h"

namespace essai {

struct Appelee {
  bool succes = false;
  std::string texte;
  nlohmann::json valeur() const { return nlohmann::json::parse(texte); }
};

class HoteTheatre final : public appli::Hote {
 public:
  bool emettre(std::string_view evenement, std::string charge_json) override;
  void quitter(int) override {}
  std::vector<std::pair<std::string, std::string>> evenements();

 private:
  std::mutex verrou_;
  std::vector<std::pair<std::string, std::string>> evenements_;
};

class Theatre {
 public:
  // `demon`: the sound server the music plays on; none gives a program without sound.
  explicit Theatre(const DemonPulse* demon);
  ~Theatre();

  Appelee appeler(std::string_view nom, const nlohmann::json& arguments = nlohmann::json::object());
  Appelee appeler_texte(std::string_view nom, std::string_view arguments_json);

  appli::Appli& appli() { return *appli_; }
  appli::Application& application() { return *application_; }
  const std::filesystem::path& dossier() const { return dossier_.chemin(); }
  std::filesystem::path actes() const { return dossier_.chemin() / "actes"; }

  // A music of the music folder: a distinct tone each second.
  void poser_musique(const std::string& nom, int secondes);
  // An act file written as given.
  void poser_fichier(const std::string& nom, std::string_view texte);

  // Engine time (seconds since the engine was built).
  void aller_a(double t) { *secondes_ = 100.0 + t; }
  double maintenant() const { return *secondes_ - 100.0; }
  // The frame at the present engine time.
  moteur::Trame trame();
  // The music's position of the open act (seconds), or -1 with none.
  double position();
  bool en_pause();

  HoteTheatre hote;

 private:
  DossierTemporaire dossier_;
  std::shared_ptr<double> secondes_ = std::make_shared<double>(100.0);
  std::shared_ptr<appli::Application> application_ = std::make_shared<appli::Application>();
  std::shared_ptr<appli::Appli> appli_;
  std::unique_ptr<appli::Repartiteur> repartiteur_;
};

// A rehearsal open on one act: what a saved change and a play of the room tell it.
class RepetitionFactice final : public appli::RepetitionEnJeu {
 public:
  explicit RepetitionFactice(std::string id) : id_(std::move(id)) {}
  const std::string& id_acte() const override { return id_; }
  void acte_modifie(const std::string& nom, const spectacle::ContenuPartage& contenu) override {
    nom_ = nom;
    contenu_ = contenu;
  }
  void couper() override { ++coupee_; }
  std::string nom_;
  spectacle::ContenuPartage contenu_;
  int coupee_ = 0;

 private:
  std::string id_;
};

// An evening in play whose current piece is one act: the changes of acts it is told.
class SoireeFactice final : public appli::SoireeEnJeu {
 public:
  explicit SoireeFactice(std::string acte) { e_.acte = std::move(acte); }
  appli::SoireeEnCours en_cours() const override { return e_; }
  bool finie() const override { return false; }
  void acte_modifie(const spectacle::Acte& acte, const std::vector<spectacle::Voie>&, spectacle::EtatPistes,
                    const spectacle::ContenuPartage&) override {
    titres_.push_back(acte.id + ":" + acte.nom);
  }
  std::vector<std::string>* titres() { return &titres_; }

 private:
  appli::SoireeEnCours e_;
  std::vector<std::string> titres_;
};


// The bytes of `n` channels from DMX channel `premier` (counted from 1).
std::vector<std::uint8_t> octets(const moteur::Trame& t, std::size_t premier, std::size_t n);

// A scene of the two lamps, each lit in one colour at full strength, as the screen sends it.
nlohmann::json scene_json(std::array<std::uint8_t, 4> lampe1, std::array<std::uint8_t, 4> lampe2);

}  // namespace essai
