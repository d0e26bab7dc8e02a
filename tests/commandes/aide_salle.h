// Test helpers of the lamp commands: a room (lamps of the built-in types, a live engine on a
// clock the test moves by hand) behind the program's real dispatcher, and stand-ins for the
// act and the evening in play.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "appli/appli.h"
#include "appli/application.h"
#include "appli/coeur.h"
#include "appli/en_jeu.h"
#include "spectacle/acte.h"
#include "appli/repartiteur.h"
#include "lampes/lampe.h"
#include "moteur/moteur.h"
#include "sortie/choix_boitier.h"
#include "son/capture.h"

namespace essai {

struct Reponse {
  bool succes = false;
  std::string texte;
  nlohmann::json valeur() const { return nlohmann::json::parse(texte); }
};

lampes::LampeLue lampe(std::string id, std::string profil, std::uint16_t adresse);

// Records the events sent to the screen. As the program's host, it hands them over later, in
// the order they came: an event sent under a condition (`emettre_si`) is on its way until then,
// and is dropped when its condition no longer holds. Reading the events hands over those on
// their way.
class HoteSalle final : public appli::Hote {
 public:
  bool emettre(std::string_view evenement, std::string charge_json) override;
  bool emettre_si(std::string_view evenement, std::string charge_json, std::function<bool()> encore) override;
  void quitter(int) override {}
  std::vector<std::pair<std::string, std::string>> evenements();

 private:
  struct EnRoute {
    std::string evenement, charge;
    std::function<bool()> encore;
  };
  std::mutex verrou_;
  std::vector<EnRoute> en_route_;
  std::vector<std::pair<std::string, std::string>> evenements_;
};

// The open act: its music output's state is set by the test.
class ActeEssai final : public appli::ActeEnJeu {
 public:
  ActeEssai(std::string id, std::string nom, appli::LectureMusique lecture)
      : id_(std::move(id)), nom_(std::move(nom)), lecture_(lecture) {}
  const std::string& id() const override { return id_; }
  const std::string& nom() const override { return nom_; }
  double fin() const override { return 0; }
  double duree() const override { return duree_; }
  appli::LectureMusique lecture() const override { return lecture_; }
  const std::string& musique() const override { return musique_; }
  void poser_duree(double duree) override { duree_ = duree; }

 private:
  std::string id_, nom_;
  appli::LectureMusique lecture_;
  std::string musique_ = "musique.mp3";
  double duree_ = 200.5;
};

class SoireeEssai final : public appli::SoireeEnJeu {
 public:
  explicit SoireeEssai(appli::SoireeEnCours e) : e_(std::move(e)) {}
  appli::SoireeEnCours en_cours() const override { return e_; }
  bool finie() const override { return e_.finie; }
  void acte_modifie(const spectacle::Acte& acte, const std::vector<spectacle::Voie>&, spectacle::EtatPistes,
                    const spectacle::ContenuPartage&) override {
    if (acte.id == e_.acte) e_.titre = acte.nom;
  }

 private:
  appli::SoireeEnCours e_;
};

// Lights that an act in the engine's hands would show: every channel at `niveau`.
std::unique_ptr<moteur::ActeEnCours> acte_moteur(double niveau);

// A box output whose thread never runs: the built-in catalogue, no serial port, no network box
// heard, the PC at 192.168.1.20; `garde` is the saved choice and `essai` the trial one.
std::shared_ptr<sortie::SortieBoitier> sortie_sans_fil(sortie::ChoixBoitier garde,
                                                       std::optional<sortie::ChoixBoitier> essai = std::nullopt);

// A room: the document holds these lamps (and removed ones), the library the built-in types,
// the engine those lamps on a clock at engine time 0, and the box output given (none by default).
class Salle {
 public:
  // `dossier`: the data folder, for commands that read or write files; `sortie`: the box output.
  // With a capture facility, the listening thread runs as the setup routine starts it (on the
  // real clock, with the real link), and is told to quit when the room goes.
  explicit Salle(std::vector<lampes::LampeLue> lampes, std::vector<lampes::LampeLue> retirees = {},
                 std::filesystem::path dossier = "/nulle-part",
                 std::shared_ptr<sortie::SortieBoitier> sortie = nullptr,
                 std::shared_ptr<son::Capture> capture = nullptr);
  ~Salle();

  // One command through the program's dispatcher; its arguments as JSON. Waits for the answer
  // of an asynchronous command.
  Reponse appeler(std::string_view nom, const nlohmann::json& arguments = nlohmann::json::object());
  Reponse appeler_texte(std::string_view nom, std::string_view arguments_json);
  // The same for a command that may answer later (asynchronous): waits at most `delai` s.
  Reponse appeler_attendu(std::string_view nom, const nlohmann::json& arguments = nlohmann::json::object(),
                          double delai = 20);
  std::shared_ptr<appli::Application> application() const { return application_; }

  appli::Appli& appli() { return *appli_; }
  moteur::MoteurPartage::Acces moteur() { return appli_->moteur_salle->verrouiller(); }

  // Engine time.
  void aller_a(double t) { *secondes_ = 100.0 + t; }
  double maintenant() const { return *secondes_ - 100.0; }
  // The frame at the present engine time.
  moteur::Trame trame();
  // Clears the blackout and computes frames every 0.1 s for 1.5 s, so the room is lit.
  void allumer();

  void ouvrir_acte(appli::LectureMusique lecture);
  void jouer_soiree(bool finie);

  HoteSalle hote;

 private:
  std::shared_ptr<double> secondes_ = std::make_shared<double>(100.0);
  std::shared_ptr<appli::Application> application_ = std::make_shared<appli::Application>();
  std::shared_ptr<appli::Appli> appli_;
  std::unique_ptr<appli::Repartiteur> repartiteur_;
};

// A red, fixed, lit setting at full strength.
moteur::Reglage reglage(moteur::Couleur couleur, float force = 100);
nlohmann::json scene_en_json(const moteur::Scene& s);

}  // namespace essai
