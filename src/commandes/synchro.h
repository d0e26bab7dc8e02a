// The synchro proposal for the screen: the command `proposer_synchro`.
#pragma once
#include <span>
#include <vector>

#include "analyse/lampes_synchro.h"

#include "appli/commande.h"

namespace appli {
struct Appli;
}

namespace analyse {

// The room's lamps as the synchro sees them: the document's lock, then the library's only
// while its handle is taken; both released on return. Any thread holding neither.
std::vector<LampeSynchro> lampes_de_la_salle(appli::Appli& appli);

// `proposer_synchro` (arguments `id`, text, and `choix`, any value): the hand-made act's
// proposal as compact JSON ("reperes", "voies", "resume"), writing nothing; or one sentence:
// the act's refusals, "Déclarez d'abord vos lampes : la Synchro pose des feltanes sur elles."
// (before any analysis), the analysis's refusal, the proposal's refusal, or "Synchro
// interrompue (<cause>)" when the computation did not complete.
appli::Resultat proposer_synchro(appli::Appel& appel);

std::span<const appli::Commande> commandes_synchro();

}  // namespace analyse
