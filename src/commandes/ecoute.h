// The rhythm commands and the listening link: `ecoute_appareils`,
// `ecoute_debut` and `ecoute_regler`, which talk to the listening thread only through its
// order channel and wait for its answers with deadlines (4 s, 8 s); the rhythm start shared
// with the phone's rhythm order; and `LienEcoute`, through which the listening thread acts
// on the application.
//
// Locks: the engine (reading `revision`, the lamps of `ecoute_regler`, the rhythm start, the
// link's operations), the document (`verifier_lampes_rythme`) and the current ambiance; never
// two at once, none while waiting for the listening thread.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "appli/commande.h"
#include "moteur/moteur.h"
#include "son/lien_ecoute.h"

namespace appli {
struct Appli;
class Application;
}  // namespace appli

namespace son {

inline constexpr const char* kEcouteNeRepondPlus = "L'écoute du son ne répond plus : fermez puis relancez Orvanel.";
inline constexpr const char* kAucuneLampeRythme = "Choisissez au moins une lampe : sinon rien ne suivrait le rythme.";
inline constexpr const char* kSalleChangee = "Le rythme n'a pas démarré : la salle a changé pendant qu'il se préparait.";

// The deadlines of the listening thread's answers.
inline constexpr double kDelaiAppareils = 4.0;
inline constexpr double kDelaiDebut = 8.0;
inline constexpr double kDelaiReglage = 8.0;

// The given ids that name a lamp of the document's `lampes`, each once, in the given order;
// or the refusal. Takes the document lock.
std::variant<std::vector<std::string>, std::string> verifier_lampes_rythme(appli::Appli& appli,
                                                                           const std::vector<std::string>& lampes);

// Starts the rhythm for `source` on these lamps (all lamps when none), after the checks: no
// act or evening holding the lamps; with `verifier`, the engine's revision still `revision`.
// Drops any act the engine holds, clears the current ambiance; a phone start also sends
// `Arreter` to the listening thread. The refusal text, or none on success.
std::optional<std::string> demarrer_rythme(appli::Appli& appli, moteur::SourceRythme source,
                                           std::optional<std::vector<std::string>> lampes, bool verifier,
                                           std::uint64_t revision);

// Sends `Arreter` to the listening thread; a failed send is ignored.
void arreter_ecoute(appli::Appli& appli);

// The link given to the listening thread at start, built around the application handle
// (not kept alive by it: once the application is gone, each operation does what it does
// without `Appli`).
std::shared_ptr<son::LienEcoute> creer_lien_ecoute(std::weak_ptr<appli::Application> application);

// `ecoute_appareils`, `ecoute_debut`, `ecoute_regler`.
std::span<const appli::Commande> commandes_ecoute();

}  // namespace son
