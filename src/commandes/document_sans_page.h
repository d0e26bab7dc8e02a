// The document while no page is there to save it. A phone's order changes the document held in
// memory, and the page, told by the event "telecommande", saves it with its next save; the page's
// master level and volume reach the document held at once, before the page's delayed save. While
// the page is gone (its process ended, a new load started, or the host gave up loading it) or
// still loading, no page would save: the core then writes the document itself, through the same
// steps and the same lock as the page's save, so that a change answered "ok" is never dropped.
//
// A phone's change and the page's own change of the same kind (the master level, the volume, an
// ambiance against the scene the page applies) may cross: the lamps, the document, the page and
// the phones' "/etat" all end on the one the program took last, under the document's lock. The
// page's changes of each kind are counted there; a phone's event goes to the page only while the
// page made no change of its kind since the phone's (the host asks right before it hands the
// event over, on the event-loop thread where the page's commands run), and the page drops an
// event of a kind whose command it sent and had not had answered when the event came
// (`creerCommandesEnVol`, ui/app-calcul.js). Every way the two can cross, with P the phone's
// change and C the page's command:
//   - C, then P under the lock: P's event notes C's count. The event is handed over after C
//     answered (C answers before the loop's next task), so the answer reaches the page first
//     and the page takes the event: everywhere P, taken last.
//   - P, then C, and P's event reaches the loop after C ran: a page change since, the host drops
//     it. The page never hears of P: everywhere C, taken last.
//   - P, then C, and P's event was handed over before C ran: the page has the event before C's
//     answer, with C out, and drops it: everywhere C.
//   - P's event reaches the page before it sent C: the page takes P, and the user's change comes
//     after it, in the page and in the program alike: everywhere C.
// A later command of the same kind only ever makes the page's change the last one again.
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

// Inside `changer` of a phone's change of that kind: the condition under which its event still
// goes to the page, asked by the host right before it hands the event over (no change of the
// page's of that kind since).
std::function<bool()> evenement_encore_valable(appli::Appli& appli, Sorte sorte);

// The page changes that kind itself (its master slider, its volume slider, a scene it applies:
// each reaches the program at once, before the page's save that holds it): `changer` makes it in
// the lamps under the document's lock, as a phone's change is made, and answers whether it also
// wrote it into the document held (the master level and the volume, as the page's save will
// hold them). A phone's earlier change of that kind is never laid over the page's saves again, and
// its event, if not yet handed to the page, never is. A change of the document is marked as not
// yet written, and written at once when no page is there to save it (while a page is there, its
// own delayed save writes it). The caller holds no lock.
void changement_de_la_page(appli::Appli& appli, Sorte sorte, const std::function<bool(Donnees&)>& changer);

// No page is there to save the document any more: what was changed that the page had not yet
// saved is written now, and every later change at once, until a page polls again.
void noter_page_absente(appli::Appli& appli);

// A page polls the room: it saves what phones change, as it is told of it.
void noter_page_presente(appli::Appli& appli);

// Writes the document held when it holds a change not yet written. A write that fails leaves
// the change marked, for the next chance. Takes `ecriture_donnees`, then the document.
void ecrire_document_en_attente(appli::Appli& appli);

}  // namespace donnees
