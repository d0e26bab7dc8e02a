// The evenings folder "soirees" of the data folder: the evening file's path, its tolerant
// reading (a value of the wrong type takes the field's default, a key given twice counts with
// its last value), the cleaning applied on every read and write, the writing through a
// temporary name with one dated copy a day, the setting aside of files that cannot be
// understood, the listing, and the look-up of a piece's evening. Holds no state and takes no
// lock: the callers keep two writers of one evening apart (`Appli::verrou_fichiers`).
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "soiree/soiree.h"

namespace commun {
class ToutOuRien;
}

namespace soiree {

// "soirees" in the data folder, and "soirees/<id>.json" (the id is not checked).
std::filesystem::path dossier_soirees(const std::filesystem::path& dossier);
std::filesystem::path chemin_soiree(const std::filesystem::path& dossier, std::string_view id);

// Cleans in place: the name trimmed, cut to 60 characters and trimmed again; `fin` other than
// "noir" becomes "lampes"; the choices tidied; pieces with an empty or repeated act dropped,
// at most 300 kept; lengths not finite or negative become 0; a blank `erreur` becomes null.
void normaliser_soiree(Soiree& s);

// The evening of a JSON text read for `id` (which becomes its id), cleaned; none when the text
// is not JSON or not an object.
std::optional<Soiree> decoder_soiree(std::string_view texte, std::string_view id);

// The file's text: the six keys in order, two spaces a level, no final line feed.
std::string texte_soiree(const Soiree& s);

// Moves the file to "<name>.illisible-<seconds>" beside it ("-2", "-3"… while taken: an
// earlier set-aside file is never replaced). A failure leaves it in place.
void ecarter_soiree_illisible(const std::filesystem::path& chemin);
void ecarter_soiree_illisible(const std::filesystem::path& chemin, std::int64_t secondes);

// The evening `id`, or `kSoireeIntrouvable` (bad id, no file, unreadable bytes, not UTF-8,
// too large for memory), or `kSoireeIllisible` (not a JSON object: the file is set aside).
std::variant<Soiree, std::string> lire_fichier_soiree(const std::filesystem::path& dossier, std::string_view id);

// Writes a cleaned copy with format 1, after the day's copy of the file it replaces. Nothing,
// or `kSoireePlusRecente` (format above 1), `kSoireeIntrouvable` (bad id),
// "Enregistrement de la soirée impossible (<cause>)"; the previous file then stays whole.
std::optional<std::string> ecrire_soiree(const std::filesystem::path& dossier, const Soiree& s);
std::optional<std::string> ecrire_soiree(const std::filesystem::path& dossier, const Soiree& s,
                                         std::string_view date);
// The same, as one step of a change of several files: the checks, the day's copy and the
// temporary file now, the move over the evening file when the change is validated.
std::optional<std::string> prevoir_soiree(commun::ToutOuRien& changement, const std::filesystem::path& dossier,
                                          const Soiree& s);
std::optional<std::string> prevoir_soiree(commun::ToutOuRien& changement, const std::filesystem::path& dossier,
                                          const Soiree& s, std::string_view date);

struct ListeSoirees {
  std::vector<Soiree> soirees;  // sorted by id in byte order
  std::optional<std::string> avis;  // `kSoireeIllisible` once, when a file was set aside
};

// Every evening file of the folder (regular, extension exactly "json", a valid id); files that
// cannot be read are skipped, files that cannot be understood set aside.
ListeSoirees lister_soirees(const std::filesystem::path& dossier);

// The first evening, in id order, holding a piece of act `acte`.
std::optional<Soiree> soiree_du_morceau(const std::filesystem::path& dossier, std::string_view acte);

// The list entry of an evening.
SoireeVue vue_de_soiree(const Soiree& s);

}  // namespace soiree
