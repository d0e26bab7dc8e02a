// The acts folder "actes" of the data folder: the names of an act's files, the form of act
// ids, reading an act file, listing and finding acts. Reads only; takes no lock.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "spectacle/acte.h"

namespace spectacle {

// The acts folder, and the act file, lanes file and frame file of an id. None checks the
// id: join only a well-formed one (`est_un_identifiant`).
std::filesystem::path dossier_actes(const std::filesystem::path& dossier);
std::filesystem::path chemin_acte(const std::filesystem::path& dossier, std::string_view id);
std::filesystem::path chemin_blocs(const std::filesystem::path& dossier, std::string_view id);
std::filesystem::path chemin_piste(const std::filesystem::path& dossier, std::string_view id);

// Not empty, and every character a Unicode letter or digit, "-" or "_".
bool est_un_identifiant(std::string_view id);

// Reads the text of an act file (one JSON object, strict types, a key given twice refused);
// `aLaMain` false. Throws json::Erreur.
Acte lire_acte(std::string_view texte);

// The header of the act file of a well-formed id whose inner id is that id, or nothing when
// it cannot be read (never an error).
std::optional<Entete> lire_entete_acte(const std::filesystem::path& dossier, std::string_view id);

// Every readable act of the folder with a non-empty id, `aLaMain` set, sorted by id (stable).
std::vector<Acte> lister_actes(const std::filesystem::path& dossier);

// The act whose id is `id`: its own file when the file holds that id, else the first of the
// listing with that id. An id that is not well-formed finds nothing: the acts' files are
// named after their ids, so such an act is listed but can be neither opened, changed nor
// trashed.
std::optional<Acte> trouver_acte(const std::filesystem::path& dossier, std::string_view id);

// The hand-made act of that id, or "Cet acte est introuvable." (the empty id included), or
// "Cet acte a été préparé d'avance, canal par canal : il ne se modifie pas ici.".
std::variant<Acte, std::string> trouver_acte_a_la_main(const std::filesystem::path& dossier, std::string_view id);

}  // namespace spectacle
