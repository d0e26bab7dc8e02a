// The document while no page is there to save it. A phone's order changes the document held in
// memory, and the page, told by the event "telecommande", saves it with its next save. While
// the page is gone (its process ended, a new load started, or the host gave up loading it) or
// still loading, no page would: the core then writes the document itself, through the same
// steps and the same lock as the page's save, so that a change answered "ok" is never dropped.
#pragma once

#include <functional>

#include "donnees/donnees.h"
#include "donnees/telephone_non_vu.h"

namespace appli {
struct Appli;
}

namespace donnees {

// A phone's change of the document held: made under the document's lock, noted as not yet seen
// by the page (`changer` writes it into both, and makes it in the lamps, whose locks come after
// the document's) and marked as not yet written; written at once when no page is there to save
// it. Any thread.
void changer_document_du_telephone(appli::Appli& appli,
                                   const std::function<void(Donnees&, ChangementsTelephone&)>& changer);

// The page changes that kind itself (its master slider, its volume slider, a scene it applies:
// each reaches the program at once, before the page's save that holds it): `changer` makes it in
// the lamps under the document's lock, as a phone's change is made, and a phone's earlier change
// of that kind is never laid over the page's saves again. The caller holds no lock.
void changement_de_la_page(appli::Appli& appli, Sorte sorte, const std::function<void()>& changer);

// No page is there to save the document any more: what a phone changed that the page had not
// yet saved is written now, and every later change at once, until a page polls again.
void noter_page_absente(appli::Appli& appli);

// A page polls the room: it saves what phones change, as it is told of it.
void noter_page_presente(appli::Appli& appli);

// Writes the document held when it holds a phone's change not yet written. A write that fails
// leaves the change marked, for the next chance. Takes `ecriture_donnees`, then the document.
void ecrire_document_du_telephone(appli::Appli& appli);

}  // namespace donnees
