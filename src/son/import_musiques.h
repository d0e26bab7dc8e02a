// The import job: a list of files copied one by one into the music folder, the
// ones that are not musics (or, with the read check, do not open) refused, a progress report
// after every file, and a stop at the first copy that fails. Blocks for the whole copy: run it
// on the pool of blocking threads.
#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "son/ou_echec.h"

namespace son {

// The payload of the event "soiree" after each file (quoi "copie").
struct ProgressionCopie {
  std::size_t fait = 0;                // files handled so far, this one included
  std::optional<std::string> musique;  // its music name when it was copied
  std::size_t total = 0;               // files given to the job
};

struct ResultatImport {
  std::vector<std::string> copiees;   // music names in the folder, in the input's order
  std::vector<std::string> refusees;  // own file names of the refused files
};

// Copies `chemins` into the music folder of `dossier_appli`. `controle_lecture`: each music
// must first open (`duree_musique`). `progression` is called after every file. Fails with
// "Copie des musiques arrêtée après <handled before> sur <total> (<copy error>)"; the files
// copied before stay.
OuEchec<ResultatImport> importer_musiques(const std::function<void(const ProgressionCopie&)>& progression,
                                          const std::filesystem::path& dossier_appli,
                                          const std::vector<std::filesystem::path>& chemins, bool controle_lecture);

// The music filter of the file dialogs: "Musique", then each extension in lower and upper case.
inline constexpr const char* nom_filtre_musique = "Musique";
std::vector<std::string> extensions_filtre_musique();

}  // namespace son
