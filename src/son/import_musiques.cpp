// The import job, file by file: refuse, check, copy, report.
#include "son/import_musiques.h"

#include "son/dossier_musiques.h"
#include "son/musique.h"

namespace son {

// Takes the paths in input order and sends each to one of two ends, copied or refused: a refusal
// lets the job go on, while a failed copy ends it. The lists gathered so far are then dropped, and
// the caller gets only the text.
OuEchec<ResultatImport> importer_musiques(const std::function<void(const ProgressionCopie&)>& progression,
                                          const std::filesystem::path& dossier_appli,
                                          const std::vector<std::filesystem::path>& chemins, bool controle_lecture) {
  ResultatImport resultat;
  std::size_t fait = 0;
  for (const auto& chemin : chemins) {
    const std::string nom = nom_de_fichier(chemin);
    bool refuse = !est_une_musique(chemin);
    // A file already refused is not opened. A length the decoder cannot tell still passes, since
    // only an Echec refuses.
    if (!refuse && controle_lecture) refuse = std::holds_alternative<Echec>(duree_musique(chemin));
    std::optional<std::string> copiee;
    if (!refuse) {
      auto copie = copier_musique(dossier_appli, chemin);
      if (auto* e = std::get_if<Echec>(&copie))
        return Echec{"Copie des musiques arrêtée après " + std::to_string(fait) + " sur " +
                     std::to_string(chemins.size()) + " (" + e->texte + ")"};
      copiee = std::get<std::string>(std::move(copie));
      resultat.copiees.push_back(*copiee);
    } else {
      resultat.refusees.push_back(nom);
    }
    // Refused files count too: if the third of five fails to copy, the text says 2 sur 5.
    ++fait;
    if (progression) progression({fait, copiee, chemins.size()});
  }
  return resultat;
}

std::vector<std::string> extensions_filtre_musique() { return {"mp3", "MP3", "wav", "WAV", "m4a", "M4A", "flac", "FLAC"}; }

}  // namespace son
