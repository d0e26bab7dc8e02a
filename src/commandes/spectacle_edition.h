// Changing a hand-made act in the shell: the change saved to its files and brought to every
// copy in use (the open act and the engine's lights, the rehearsal, the evening in play), and
// the trial that the lamps follow without anything written.
#pragma once
#include <optional>
#include <string>
#include <variant>

#include "spectacle/acte.h"
#include "spectacle/acte_ouvert.h"
#include "spectacle/modification.h"

namespace appli {
struct Appli;
}

namespace spectacle {

// The body of a change of `acte` (as `trouver_acte_a_la_main` gave it; its own id is used):
// the lanes file read again, the change decided and written, the revision counted for a new
// name, then the open act, the engine, the rehearsal and (for an evening piece) the evening
// brought up to date. Every content is built before a lock is taken; replaced contents are
// released after. Gives the act as the screen now sees it, or the refusal.
std::variant<ActeOuvert, std::string> appliquer_modification(appli::Appli& appli, const Acte& acte, Modification m);

// The same, and when `retouche` is set the evening holding this act records that it was edited
// by hand, written in the same change of files as the act and its lanes (a crash in the middle
// is finished when the program next starts); the evening in play is refreshed from it.
std::variant<ActeOuvert, std::string> appliquer_retouche(appli::Appli& appli, const Acte& acte, Modification m,
                                                         bool retouche);

// `modifier_acte`: under the file-edit lock (every act), the hand-made act found and
// the change applied.
std::variant<ActeOuvert, std::string> modifier_acte(appli::Appli& appli, Modification m);

// `essayer_acte`: the engine plays the change of the open act (cue marks and lanes cleaned)
// in place of the stored one until something else replaces it. Writes nothing.
std::optional<std::string> essayer_acte(appli::Appli& appli, const Modification& m);

}  // namespace spectacle
