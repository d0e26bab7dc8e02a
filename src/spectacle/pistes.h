// The lanes file of a hand-made act ("actes/<id>.blocs"): reading it into lanes with the state
// it was read in (never failing: a file that cannot be understood is set aside, a file held,
// newer or partly understood is left byte for byte), and writing it again. Holds no state and
// takes no lock; the callers keep two changes of one act apart. The id must be well-formed.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commun/json/valeur.h"
#include "spectacle/voie.h"

namespace commun {
class ToutOuRien;
}

namespace spectacle {

// How the lanes file was read. The order matters: below `plusRecent`, the lanes may be changed.
enum class EtatPistes : std::uint8_t { lu = 0, illisible = 1, plusRecent = 2, enPartie = 3, tenu = 4 };

// The lanes file's record: `format` (written 1, absent 0) and the lanes.
struct BlocsFichier {
  std::uint32_t format = 0;
  std::vector<Voie> voies;
};

// What reading gives: the lanes (cleaned), the state, and the notice to show, if any.
// `compris` keeps the file's bytes when they read strictly (`lu` from a file there), so that
// writing after this reading need not read the same bytes a second time.
struct PistesLues {
  std::vector<Voie> voies;
  EtatPistes etat = EtatPistes::lu;
  std::optional<std::string> avis;
  std::string compris;
};

// The sentences of the states whose lanes cannot be changed (`voiesFigees`, and the refusals
// of a change that carries lanes).
inline constexpr const char* kPistesPlusRecentes =
    "Les pistes de cet acte viennent d'une version plus récente de Orvanel : elles ne se modifient pas ici.";
inline constexpr const char* kPistesEnPartie =
    "Une partie des pistes de cet acte n'est pas comprise par cette version de Orvanel : elles ne se modifient "
    "pas ici.";
inline constexpr const char* kPistesTenuesFigees =
    "Les pistes de cet acte n'ont pas pu être lues (leur fichier est ouvert par un autre logiciel) : rouvrez l'acte "
    "dans un instant pour les modifier.";
inline constexpr const char* kPistesTenuesRefus =
    "Les pistes de cet acte sont ouvertes par un autre logiciel : ce changement n'est pas enregistré. Réessayez dans "
    "un instant.";

// 1. The file absent: no lanes, `lu`. Unreadable for any other reason (a huge file whose
//    bytes do not fit in memory included): no lanes, `tenu`, its notice; the file untouched.
// 2. Not JSON: set aside (`ecarter_pistes_illisibles`).
// 3. An object whose `format` is a whole number above 1: read tolerantly (lanes that do not
//    read are skipped), cleaned, `plusRecent` with its notice.
// 4. Else the strict reading: cleaned lanes, `lu`. On its failure the tolerant strict
//    reading: cleaned lanes, `enPartie` with its notice; on that failure, set aside.
PistesLues lire_pistes(const std::filesystem::path& dossier, std::string_view id);
PistesLues lire_pistes(const std::filesystem::path& dossier, std::string_view id, std::int64_t secondes);

// The strict reading of the file's value. Throws json::Erreur.
BlocsFichier lire_blocs_fichier(const json::Valeur& v);

// The tolerant reading: blocks that do not read are dropped; with `strict`, a lane that does
// not read (or `voies` or `blocs` of another type) fails the whole, else it is skipped.
std::optional<std::vector<Voie>> lire_voies_tolerant(const json::Valeur& v, bool strict);

// Moves the file to "<name>.illisible-<seconds>" (then "-2", "-3"…) in its folder, without
// replacing anything: no lanes, `illisible` and its notice; when it cannot move, `tenu`.
PistesLues ecarter_pistes_illisibles(const std::filesystem::path& chemin, std::int64_t secondes);

// The lanes file's text: {"format": 1, "voies": [...]}, two spaces a level.
std::string texte_pistes(const std::vector<Voie>& voies);

// Writes the lanes (already cleaned). Nothing to do for no lanes and no file. Refused with
// `kPistesPlusRecentes` or `kPistesEnPartie` when the file there is newer or partly
// understood; after the day's copy, written in place; a failure gives
// "Enregistrement des pistes impossible (<cause>)" and leaves the file as it was.
// `deja_compris`: the bytes of a strict reading made just before (`PistesLues::compris`); a
// file found with exactly these bytes is known to read strictly and is not read again.
std::optional<std::string> ecrire_pistes(const std::filesystem::path& dossier, std::string_view id,
                                         const std::vector<Voie>& voies, std::string_view deja_compris = {});
// The same, as one step of a change of several files: the checks, the day's copy and the
// temporary file now, the move over the lanes file when the change is validated.
std::optional<std::string> prevoir_pistes(commun::ToutOuRien& changement, const std::filesystem::path& dossier,
                                          std::string_view id, const std::vector<Voie>& voies,
                                          std::string_view deja_compris = {});
// "Enregistrement des pistes impossible (<cause>)".
std::string echec_enregistrement_pistes(const std::string& cause);

}  // namespace spectacle
