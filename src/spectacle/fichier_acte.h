// Writing in the acts folder: the act file (indented JSON moved over the old one), the day's
// copy of a file about to be replaced, new act ids, the trash, and the compact form of an act
// sent to the screen (`ResumeActe`). Takes no lock: the callers keep two writes of one act
// apart. Every path is built from a well-formed id only, so nothing leaves the acts folder.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "spectacle/acte.h"

namespace commun {
class ToutOuRien;
}
namespace json {
class EcrivainCompact;
}

namespace spectacle {

// The act file's text: two spaces a level, keys in declaration order, no final line feed.
std::string texte_acte(const Acte& acte);

// Writes the act file of the act's id, after the day's copy of the file it replaces.
// Nothing, or "Enregistrement de l'acte impossible (<system's text>)" (an id that is not
// well-formed is refused the same way, with nothing written).
std::optional<std::string> ecrire_acte(const std::filesystem::path& dossier, const Acte& acte);
// The same, as one step of a change of several files: the day's copy and the temporary file
// now, the move over the act file when the change is validated.
std::optional<std::string> prevoir_acte(commun::ToutOuRien& changement, const std::filesystem::path& dossier,
                                        const Acte& acte);
// The sentence of an act file that could not be written, around the system's text.
std::string echec_enregistrement_acte(const std::string& cause);
// The sentence of a change of an act's files cut after its first move (the system's text of the
// move that was not made): it is kept, and finished as soon as the disk accepts it.
std::string changement_garde_acte(const std::string& cause);

// Keeps "copies/<stem>-<date>.<extension>" of an existing regular file of the acts folder
// before its first replacement of the day (`date` as YYYY-MM-DD, UTC). Never fails: any
// problem leaves things as they are.
void copier_du_jour(const std::filesystem::path& dossier, const std::filesystem::path& chemin);
void copier_du_jour(const std::filesystem::path& dossier, const std::filesystem::path& chemin, std::string_view date);

// "<prefix>-<seconds>", then "-2", "-3"… while the act file or the lanes file of the
// candidate exists.
std::string nouvel_id_acte(const std::filesystem::path& dossier, std::string_view prefixe);
std::string nouvel_id_acte(const std::filesystem::path& dossier, std::string_view prefixe, std::int64_t secondes);
// The same, skipping also the ids in `pris` (acts planned whose files are not in place yet).
std::string nouvel_id_acte(const std::filesystem::path& dossier, std::string_view prefixe, std::int64_t secondes,
                           const std::set<std::string>& pris);

// The acts' trash lies on another disk than the acts folder: no rename reaches it.
inline constexpr const char* kCorbeilleActesAilleurs =
    "Rien n'a été rangé : la corbeille des actes est sur un autre disque que le dossier des actes ; remettez-la "
    "sur le même disque.";

// Moves the act file, and the lanes file when there is one, into "corbeille" under the id,
// or "<id>-<seconds>" (then "-2", "-3"…) when the id is taken there. Never replaces a file.
// Nothing, or "Impossible de ranger l'acte (<system's text>)" when the trash cannot be made or
// the act file does not move, `kCorbeilleActesAilleurs` when the trash is on another disk (nothing
// moved), or `changement_garde_acte` when the lanes file does not follow the act file.
std::optional<std::string> ranger_acte(const std::filesystem::path& dossier, std::string_view id);
std::optional<std::string> ranger_acte(const std::filesystem::path& dossier, std::string_view id,
                                       std::int64_t secondes);
// The same moves planned in a change of several files: the act file, then the lanes file when
// there is one. The trashed name avoids the targets the change already plans. Nothing, or the
// refusal of `ranger_acte` for a trash that cannot be made or lies on another disk, or an act file
// missing.
std::optional<std::string> prevoir_rangement_acte(commun::ToutOuRien& changement, const std::filesystem::path& dossier,
                                                  std::string_view id, std::int64_t secondes);
// "Impossible de ranger l'acte (<system's text>)".
std::string echec_rangement_acte(const std::string& cause);

// `ResumeActe`: the act's eight keys in order, compact.
void ecrire_resume_acte(json::EcrivainCompact& e, const Acte& acte);
std::string resume_acte(const Acte& acte);
// The act list: an array of `ResumeActe`.
std::string resumes_actes(const std::vector<Acte>& actes);

}  // namespace spectacle
