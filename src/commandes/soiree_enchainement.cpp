// The evening follower's cycle.
#include "commandes/soiree_enchainement.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "appli/appli.h"
#include "appli/application.h"
#include "commandes/soiree_jeu.h"
#include "commandes/spectacle_jeu.h"
#include "soiree/soiree_jouee.h"

namespace soiree {

namespace {

constexpr double kAvance = 8.0;      // the next piece is opened when less remains (s)
constexpr double kFonduLampes = 4.0; // an evening ending as "lampes" lets go over this (s)

// `passer` and `finir` wait for the music to end, while `ouvrir` comes earlier, during the last
// seconds of the current piece.
enum class Action { rien, ouvrir, passer, finir };

// Values copied out under the locks, so the action can run without them. `tampon` is the evening's
// stamp at that moment: an action that finds another stamp gives up, and the next cycle decides
// afresh.
struct Decision {
  Action action = Action::rien;
  std::size_t k = 0;
  std::uint64_t tampon = 0;
  std::string id;
  std::string acte;  // entry k's act, to open ahead
};

// Decides nothing unless the open act is the evening's current piece, so another act opened
// meanwhile does not make the evening move on. The evening slot is locked before the open-act
// slot.
Decision decider(appli::Appli& appli) {
  Decision d;
  auto slot = appli.soiree_en_jeu.verrouiller();
  const SoireeJouee* j = soiree_jouee(*slot);
  if (j == nullptr || j->finie) return d;
  auto acte = appli.acte_en_jeu.verrouiller();
  if (!*acte || j->rang >= j->morceaux.size() || (*acte)->id() != j->morceaux[j->rang].acte) return d;
  std::vector<bool> jouables;
  jouables.reserve(j->morceaux.size());
  for (const MorceauJoue& m : j->morceaux) jouables.push_back(m.jouable);
  const appli::LectureMusique l = (*acte)->lecture();
  const double duree = (*acte)->duree();
  const bool finie = !l.son_en_attente;
  // A pause holds everything back, opening ahead included.
  if (l.en_pause) return d;
  std::optional<std::size_t> k;
  // Unplayable pieces are skipped: at rank 1, with piece 2 unplayable and piece 3 playable, `k` is
  // 3.
  for (std::size_t i = static_cast<std::size_t>(j->rang) + 1; i < jouables.size(); ++i)
    if (jouables[i]) {
      k = i;
      break;
    }
  if (!k) {
    if (finie) d.action = Action::finir;
  } else if (finie) {
    d.action = Action::passer;
  } else if (duree > 0 && !(j->prochain && j->prochain->rang == *k) && duree - l.position < kAvance) {
    // With a length of 200 s, position 193 leaves 7 s and opens the piece; position 192 leaves
    // exactly 8 and does not yet. Without a known length nothing is opened ahead, and the piece is
    // prepared at the move itself.
    d.action = Action::ouvrir;
    d.acte = j->morceaux[*k].acte;
  }
  d.k = k.value_or(0);
  d.tampon = j->revision;
  d.id = j->id;
  return d;
}

void ouvrir_en_avance(appli::Appli& appli, const Decision& d) {
  std::optional<MorceauPrepare> lache;  // released after the slot
  std::variant<spectacle::Preparation, std::string> preparation = spectacle::preparer_acte(appli, d.acte);
  if (std::holds_alternative<std::string>(preparation)) {
    // The piece becomes unplayable and the stamp changes, so the next cycle looks for a later
    // piece instead of trying this one again.
    marquer_morceau_rate(appli, d.id, d.acte);
    return;
  }
  MorceauPrepare prochain{std::move(std::get<spectacle::Preparation>(preparation).prepare), d.k,
                          std::move(std::get<spectacle::Preparation>(preparation).ouvert)};
  std::optional<MorceauPrepare> refuse;  // dropped after the slot when the stamp changed
  auto slot = appli.soiree_en_jeu.verrouiller();
  SoireeJouee* j = soiree_jouee(*slot);
  // The preparation ran with no slot held, so the evening may have been replaced or changed; the
  // rank in `d` would then point at the wrong piece.
  if (j == nullptr || j->revision != d.tampon) {
    refuse = std::move(prochain);
    return;
  }
  if (prochain.prepare.acte.duree <= 0) prochain.prepare.acte.duree = d.k < j->morceaux.size() ? j->morceaux[d.k].duree : 0;
  lache = std::move(j->prochain);
  j->prochain = std::move(prochain);
}

void finir_soiree(appli::Appli& appli, const appli::Application& application, const Decision& d) {
  std::optional<MorceauPrepare> lache;  // released after the locks
  {
    auto slot = appli.soiree_en_jeu.verrouiller();
    SoireeJouee* j = soiree_jouee(*slot);
    if (j == nullptr || j->revision != d.tampon) return;
    // From here `decider` returns no action and `attendre_soiree` waits again, until a move to a
    // piece clears the flag.
    j->finie = true;
    lache = std::move(j->prochain);
    j->prochain.reset();
    j->revision = nouveau_tampon(appli);
    const bool noir = j->noir;
    auto m = appli.moteur_salle->verrouiller();
    if (noir)
      m->poser_acte(nullptr);
    else
      m->finir_acte(kFonduLampes);
  }
  application.emettre("soiree", {{"quoi", "finie"}, {"soiree", d.id}});
}

}  // namespace

// The wait gives the slot back while it sleeps and holds it again when `suivre` is tested, so
// commands can change the evening meanwhile.
bool attendre_soiree(appli::Appli& appli, double attente_max) {
  auto slot = appli.soiree_en_jeu.verrouiller();
  const auto suivre = [&slot] {
    const SoireeJouee* j = soiree_jouee(*slot);
    return j != nullptr && !j->finie;
  };
  return appli.reveil_enchainement.wait_for(slot.verrou(), std::chrono::duration<double>(attente_max), suivre);
}

void cycle_enchainement(appli::Appli& appli, const appli::Application& application) {
  const Decision d = decider(appli);
  switch (d.action) {
    case Action::rien: break;
    case Action::ouvrir: ouvrir_en_avance(appli, d); break;
    // The stamp makes a command that came after the decision win. The result is dropped because a
    // refusal just leaves the next cycle to decide.
    case Action::passer: (void)passer_au_morceau(appli, application, d.k, true, d.tampon); break;
    case Action::finir: finir_soiree(appli, application, d); break;
  }
}

}  // namespace soiree
