// The changes that wait for a disk, as the show and evening pages show them: the waiting ids read
// from the shell, the mark of a waiting item, the watch that brings the shown page up to date
// when a change ends while the program runs (carried through once its disk is back, or given
// up), and the way out: giving such a change up from a refusal or a notice of the shell, after a
// confirmation. The rules are in spectacle-calcul.js (EN_ATTENTE and what follows it).

const PERIODE_ATTENTES = 1000;

// How each page is brought up to date when the waiting changes are no longer those it shows, by
// view name: the show and evening pages put theirs here. Only the shown page's runs; another
// page reads everything again when it is shown.
const rafraichirSurAttente = {};
const suiviAttentes = creerSuiviAttentes();
let attentesEnVol = false;
let attentesConnues = true;

// The shell's answer to `en_attente`, with the reasons a disk that is there refuses some of those
// changes (`refus_en_attente`, asked only when something waits) as its member "refus".
async function demanderAttentes() {
  const reponse = await invoke('en_attente');
  if (idsEnAttente(reponse, 'actes').size + idsEnAttente(reponse, 'soirees').size === 0) return reponse;
  try {
    return { ...reponse, refus: await invoke('refus_en_attente') };
  } catch (e) {
    return reponse;  // the marks then say only that the items wait
  }
}

// What waits (`demanderAttentes`), kept as the last one the pages read; null when the shell
// cannot say.
async function lireAttentes() {
  try {
    const reponse = await demanderAttentes();
    suiviAttentes.noter(reponse);
    return reponse;
  } catch (e) {
    return null;
  }
}

// The mark of an item that waits for a disk (EN_ATTENTE); `cause`, when given, is the reason a
// disk that is there refuses its change, which the mark then tells.
function marqueEnAttente(cause) {
  return el('span', { classe: 'puce accent', title: titreEnAttente(cause), texte: EN_ATTENTE.mot });
}

// Brings the shown page up to date, when it is one that shows waiting items.
async function rafraichirAttentes() {
  const rafraichir = rafraichirSurAttente[vueCourante()];
  if (!rafraichir) return;
  try {
    await rafraichir();
  } catch (e) {
    console.error(e);
  }
}

// About once a second while such a page is shown: `en_attente` (one atomic read in the shell
// while nothing waits, and no reading of the records while some do, then why they wait); an
// answer that differs from the last one read brings the page up to date. One question at a time;
// a shell without the command is not asked again.
async function surveillerAttentes() {
  if (!attentesConnues || attentesEnVol || !rafraichirSurAttente[vueCourante()]) return;
  attentesEnVol = true;
  try {
    if (suiviAttentes.change(await demanderAttentes())) await rafraichirAttentes();
  } catch (e) {
    if (estCommandeAbsente(e)) attentesConnues = false;
  } finally {
    attentesEnVol = false;
  }
}
setInterval(surveillerAttentes, PERIODE_ATTENTES);

// A refusal of the shell that says a waiting change holds an item (a change the disk refused
// halfway is kept waiting too): the shown page reads the waiting changes at once, so the item
// shows its mark without waiting for the watch.
function suivreRefusAttente(texte) {
  if (sorteEnAttente(texte)) rafraichirAttentes();
}

// ---- The way out.

// The button that offers to give up the waiting change that `texte`, a refusal or a notice of
// the shell, says holds an item the page knows (`ids`: `actes`, `soiree`); for `message`'s
// `suite`, or null when the sentence is another one.
function suiteAbandon(texte, ids) {
  const abandon = abandonsPour(texte, ids);
  return abandon ? { texte: EN_ATTENTE.abandon.bouton, action: () => demanderAbandon(abandon) } : null;
}

// The same offer as a button of its own, beside a notice.
function boutonAbandon(texte, ids) {
  const suite = suiteAbandon(texte, ids);
  return suite ? bouton(suite.texte, { classe: 'bouton petit', onclick: suite.action }) : null;
}

function demanderAbandon({ sorte, cibles }) {
  const T = EN_ATTENTE.abandon;
  fenetre(T.titre, el('p', { texte: T[sorte] }), [
    { texte: T.annuler },
    { texte: T.confirmer, danger: true, attente: 'Un instant…', action: () => abandonner(cibles) },
  ]);
}

// Sets aside every waiting change that holds these items (nothing moves), then brings the shown
// page up to date at once: the item can be changed again.
async function abandonner(cibles) {
  try {
    for (const c of cibles) await invoke('abandonner_attente', c);
  } catch (e) {
    message(texteRefus(e), 'erreur');
  }
  await rafraichirAttentes();
  return true;
}
