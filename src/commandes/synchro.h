// The synchro proposal for the screen: the command `proposer_synchro`.
#pragma once
#include <span>

#include "appli/commande.h"

namespace analyse {

// `proposer_synchro` (arguments `id`, text, and `choix`, any value): the hand-made act's
// proposal as compact JSON ("reperes", "voies", "resume"), writing nothing; or one sentence:
// the act's refusals, "Déclarez d'abord vos lampes : la Synchro pose des feltanes sur elles."
// (before any analysis), the analysis's refusal, the proposal's refusal, or "Synchro
// interrompue (<cause>)" when the computation did not complete.
appli::Resultat proposer_synchro(appli::Appel& appel);

std::span<const appli::Commande> commandes_synchro();

}  // namespace analyse
