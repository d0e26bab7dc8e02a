// The evening commands' work in the shell: creating, reading, editing, adding pieces, removing
// one and putting an evening in the trash. Every read, change and write of an evening file
// happens under `Appli::verrou_fichiers`, so no writer's change is lost; the evening slot,
// the open-act slot and the engine come after it, in that order. The queue's lock (inside
// `demander`) is taken after the file-edit lock is released.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "soiree/modif_soiree.h"
#include "soiree/soiree.h"
#include "soiree/vue_soiree.h"

namespace appli {
struct Appli;
class Application;
}  // namespace appli

namespace commun {
class ToutOuRien;
}

namespace soiree {

using VueOuErreur = std::variant<SoireeOuverte, std::string>;

// The view of an evening: the piece in preparation and the number of lamps copied first, each
// under its own lock, then the act headers read with no lock.
SoireeOuverte voir_soiree(appli::Appli& appli, const Soiree& s);

// `creer_soiree`: "soiree-<seconds>" (then "-2", "-3"…) with the document's synchro choices.
VueOuErreur creer_soiree(appli::Appli& appli, std::string_view nom);

// `lire_soiree`: the evening, queued for the preparation when a piece waits.
VueOuErreur lire_soiree(appli::Appli& appli, std::string_view id);

// `modifier_soiree`: name, order, choices and end; written only when something changed.
VueOuErreur modifier_soiree(appli::Appli& appli, const ModifSoiree& m);

// `soiree_retirer`: the piece taken out, its act closed when open and put in the acts' trash.
VueOuErreur retirer_morceau(appli::Appli& appli, std::string_view id, std::string_view acte);

// `soiree_synchro`: the pieces named (all when none) sent back to the preparation; retouched
// ones only with `retouches`.
VueOuErreur refaire_synchro(appli::Appli& appli, std::string_view id,
                            const std::optional<std::vector<std::string>>& actes, bool retouches);

// `soiree_ajouter`'s work on the blocking pool: music files become new pieces (one act each,
// with the waiting light) inserted after `apres`; the evening written and queued.
VueOuErreur ajouter_morceaux(const appli::Application& application, std::string_view id,
                             const std::vector<std::string>& musiques, std::optional<std::int64_t> apres);

// `soiree_a_la_corbeille`: the evening let go of when in play, its open act closed, its file
// moved into "soirees/corbeille" (never over another), its pieces' acts into the acts' trash.
std::optional<std::string> soiree_a_la_corbeille(appli::Appli& appli, std::string_view id);

// The refusal of a change of the act `acte` whose files a change kept waiting for its folders
// names, or, when the change also writes the evening holding it (`avec_sa_soiree`), that
// evening's file; none otherwise. Lists the evenings only while a change waits.
std::optional<std::string> refus_en_attente(appli::Appli& appli, std::string_view acte, bool avec_sa_soiree);

// An act of an evening piece was changed by hand: its piece becomes `retouche` in the first
// evening holding it (nothing when already so, or the evening is newer), planned in the act's
// change of files; `marquee` then holds the evening, to bring the evening in play up to date once
// the change is made. Nothing, or the refusal of the evening's writing (nothing planned).
std::optional<std::string> prevoir_marque_retouche(appli::Appli& appli, commun::ToutOuRien& changement,
                                                   std::string_view acte, std::optional<Soiree>& marquee);

// An evening piece's act goes to the trash in `changement`: its pieces leave the evening holding
// it (not written when newer), planned after the act's moves; `sans_morceau` then holds the
// evening, to bring the evening in play up to date once the change is made. Nothing, or the
// refusal of the evening's writing (nothing planned).
std::optional<std::string> prevoir_retrait_des_soirees(appli::Appli& appli, commun::ToutOuRien& changement,
                                                       std::string_view acte, std::optional<Soiree>& sans_morceau);

}  // namespace soiree
