// What the tests of changes cut by a crash share: the act and evening files they lay down, a
// child process to run a command (or a start) in, what is left in the folders, and the ways the
// disk that holds the moved folders is absent at a start and comes back.
#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "../donnees/aide_dossier.h"
#include "appli/appli.h"
#include "appli/application.h"
#include "appli/repartiteur.h"
#include "spectacle/acte.h"
#include "spectacle/voie.h"

namespace essai {

// The evening the tests lay down.
inline const std::string kSoiree = "soiree-1";

// A hand-made act of the music "m.wav" (4 s), with one muted lane named like the act.
spectacle::Acte acte_pose(const std::string& id, const std::string& nom);
std::vector<spectacle::Voie> voies_posees(const std::string& nom);
void poser_acte(const std::filesystem::path& d, const std::string& id, const std::string& nom);
// The evening `kSoiree` ("Bal") with these pieces, each of 4 s.
void poser_soiree(const std::filesystem::path& d, const std::vector<std::string>& actes);
// The pieces named by the evening file `fichier` (none when it cannot be read).
std::vector<std::string> pieces(const std::filesystem::path& fichier);

bool existe(const std::filesystem::path& p);
// A muted lane with no blocks (kept by the lane rules) named after the version, as the screen
// sends it.
nlohmann::json voie_nommee(const std::string& nom);

// One command as the screen sends it.
struct Envoi {
  std::string commande;
  nlohmann::json arguments;
};

// A command's answer: its JSON, or the sentence of its refusal.
struct Reponse {
  bool succes = false;
  std::string texte;
};

// The program started on the folder in this (child) process by its own setup routine, commands
// through its own dispatcher. Its evening threads are not started (they would prepare the new
// pieces behind the test's back): the application is not owned by a shared handle at the start.
class Programme {
 public:
  explicit Programme(const std::filesystem::path& dossier);
  appli::Application& application() { return application_; }
  appli::Appli& appli() { return *application_.trouver_appli(); }
  bool appeler(const Envoi& a) { return repondre(a).succes; }
  Reponse repondre(const Envoi& a);
  // Kills the process right after the change's step number `k` (from 0) named `nom`, or any
  // step when `nom` is empty.
  void tuer_apres(std::size_t k, std::string nom = "");

 private:
  appli::Application application_;
  std::shared_ptr<appli::Application> poignee_;
  std::unique_ptr<appli::Repartiteur> repartiteur_;
};

// Runs `travail` in a child process and waits for it; the child's exit status (98 when `travail`
// threw).
int dans_un_enfant(const std::function<void()>& travail);
// The program's next start on the folder (its setup routine), in a process of its own.
void redemarrer(const std::filesystem::path& dossier);

// The names in the data, acts and evenings folders that pass `garder`.
std::vector<std::string> restes(const std::filesystem::path& d, const std::function<bool(const std::string&)>& garder);
// A record, waiting or not, or a record's own temporary file.
bool intention_ou_la_sienne(const std::string& nom);
bool temporaire(const std::string& nom);

// How the disk holding the moved folders is absent at a start, and how it comes back; given the
// links' targets (`poser_liens`).
struct Absence {
  const char* nom;
  std::function<void(const std::vector<std::filesystem::path>& cibles)> retirer, remettre;
};
// The disk unmounted, every link leading nowhere; and the disk unmounted from mount points that
// stay, each folder reached an empty one.
std::vector<Absence> absences();

}  // namespace essai
