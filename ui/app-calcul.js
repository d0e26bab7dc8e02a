// Pure helpers of the screen's frame: French typography, the small formatters, a slider's
// value at a point, the defaults of a lamp's setting and the timing rules of the poll, of the
// delayed save and of input given before a window opened.
// No page element and no bridge here, so the tests can run them apart.

// French typography of every text shown: typographic apostrophe, no-break spaces inside
// « » and before the high punctuation. Applied twice it changes nothing.
function typo(valeur) {
  if (valeur === undefined || valeur === null) return '';
  return String(valeur)
    .replace(/'/g, '\u2019')
    .replace(/« /g, '«\u00a0')
    .replace(/ (?=[»:;!?])/g, '\u00a0');
}

function borner(x, a = 0, b = 1) {
  return Math.min(b, Math.max(a, x));
}

// A number written with at least three digits: a DMX address 5 reads "005".
function trois(n) {
  return String(n).padStart(3, '0');
}

function egal(a, b) {
  if (!Array.isArray(a) || !Array.isArray(b) || a.length !== b.length) return false;
  return a.every((x, i) => x === b[i]);
}

function pluriel(n, mot) {
  return n + ' ' + mot + (n > 1 ? 's' : '');
}

function nbCanaux(n) {
  if (n > 1) return n + ' canaux';
  if (n === 1) return '1 canal';
  return 'aucun canal';
}

// How a lamp colour of four bytes (red, green, blue, white) looks on the screen: the white
// adds to the three primaries as the lamps mix it.
function vue(couleur) {
  const c = Array.isArray(couleur) ? couleur : [];
  const octet = (i) => (Number.isFinite(c[i]) ? c[i] : 0);
  const w = octet(3);
  const canal = (v, part) => Math.round(Math.min(255, v + part * w));
  return 'rgb(' + canal(octet(0), 0.9) + ', ' + canal(octet(1), 0.85) + ', ' + canal(octet(2), 0.75) + ')';
}

// The colour of three numbers that the status snapshot gives for a lamp.
function rgb(trio) {
  const c = Array.isArray(trio) ? trio : [];
  const v = (i) => Math.round(borner(Number.isFinite(c[i]) ? c[i] : 0, 0, 255));
  return 'rgb(' + v(0) + ', ' + v(1) + ', ' + v(2) + ')';
}

// How far a slider's track is filled, in percent; unset bounds are 0 and 100.
function remplissage(valeur, min, max) {
  const bas = Number.isFinite(min) ? min : 0;
  const haut = Number.isFinite(max) ? max : 100;
  const etendue = haut - bas === 0 ? 1 : haut - bas;
  return ((valeur - bas) / etendue) * 100;
}

// The value a horizontal range slider takes from a press at the page's `x`, as the web view
// sets it: a press on the thumb leaves the value; elsewhere the thumb's centre goes to the
// point, along the track less the thumb's width, and the value is rounded to the step counted
// from `min` and kept within the bounds. `gauche` and `largeur` are the slider's box, `pouce`
// its thumb's width; unset bounds and step are HTML's (0, 100, 1).
function valeurAuPoint(x, { gauche, largeur, pouce, min, max, pas, valeur }) {
  const bas = Number.isFinite(min) ? min : 0;
  const haut = Number.isFinite(max) ? max : 100;
  const cran = Number.isFinite(pas) && pas > 0 ? pas : 1;
  const course = Math.max(1, largeur - pouce);
  const debutPouce = gauche + borner(remplissage(valeur, bas, haut) / 100) * course;
  if (x >= debutPouce && x <= debutPouce + pouce) return valeur;
  const crans = Math.round(borner((x - gauche - pouce / 2) / course) * (haut - bas) / cran);
  const plafond = Math.floor((haut - bas) / cran + 1e-9);
  // Twelve digits: a step of 0.05 gives 0.35, not 0.35000000000000003.
  return Number((bas + Math.min(crans, plafond) * cran).toPrecision(12));
}

// Whether an input event was given before a moment of the page (both in ms on the page's
// clock, performance.now()): its own stamp tells when the user gave it, even when a busy page
// takes it much later. A stamp more than RETARD_SAISIE_MAX ms before `maintenant` is not
// trusted (a stamp from another clock would hold back every input); such an event counts
// as given now.
const RETARD_SAISIE_MAX = 10000;

function saisieAnterieure(donnee, moment, maintenant) {
  return donnee < moment && maintenant - donnee <= RETARD_SAISIE_MAX;
}

// The screen's defaults of a lamp's setting; optional keys have none.
const DEFAUT_REGLAGE = Object.freeze({
  allumee: false,
  couleur: [255, 0, 0, 0],
  force: 80,
  effet: 'fixe',
  vitesse: 4,
  mouvement: 'immobile',
  x: 0.5,
  y: 0.5,
  ampleur: 0.5,
  vitesseMouvement: 3,
  motif: 0,
  bras: 'immobiles',
  dessin: 'uni',
});

// Adds every default key that a setting lacks (keys beyond the defaults stay); a missing
// or unusable entry becomes a new setting of defaults.
function completerReglage(entree) {
  const r = entree && typeof entree === 'object' && !Array.isArray(entree) ? entree : {};
  for (const [cle, valeur] of Object.entries(DEFAUT_REGLAGE)) {
    if (!(cle in r)) r[cle] = Array.isArray(valeur) ? valeur.slice() : valeur;
  }
  return r;
}

// Writes a change into a setting: a key set to nothing (undefined or null) is removed.
function appliquerChangement(reglage, changement) {
  for (const [cle, valeur] of Object.entries(changement || {})) {
    if (valeur === undefined || valeur === null) delete reglage[cle];
    else reglage[cle] = valeur;
  }
  return reglage;
}

function cloner(valeur) {
  return valeur === undefined ? undefined : JSON.parse(JSON.stringify(valeur));
}

// The failure of a command as the one sentence the shell gave.
function texteEchec(e) {
  if (typeof e === 'string') return e;
  if (e && typeof e.message === 'string') return e.message;
  return String(e);
}

// Writes a text (after typography) into an element only when it differs from what it shows.
// Live repaints run ten times a second: replacing the text node under a press, even by the
// same words, keeps the element that holds it from receiving the click.
function poserTexte(element, texte) {
  if (!element) return;
  const t = typo(texte);
  if (element.textContent !== t) element.textContent = t;
}

// Subtitle of the Lampes page: the lamp count, empty without lamps.
function sousTitreLampes(n) {
  return n > 0 ? pluriel(n, 'lampe') : '';
}

// What holds the lamps, as a status snapshot tells it: while an act's music plays (an
// evening plays its pieces as acts), the act keeps the lamps and a launched ambiance would
// not show. The answer is the shell's own sentence for its refusals, naming the evening while
// one is in play and not finished; null when nothing holds the lamps.
function gardeLampes(apercu) {
  const spectacle = apercu && apercu.spectacle;
  if (!spectacle || spectacle.joue !== true) return null;
  const soiree = apercu.soiree;
  return soiree && typeof soiree === 'object' && soiree.finie !== true
    ? "La soirée joue : elle garde les lampes. Mettez-la en pause ou arrêtez-la d'abord."
    : "Un acte joue : il garde les lampes. Mettez-le en pause ou arrêtez-le d'abord.";
}

// The message shown when a phone was paired.
function texteAppaire(nom, adresse) {
  let texte = 'Téléphone ajouté : ' + (nom === undefined || nom === null ? '' : nom);
  if (adresse !== undefined && adresse !== null && adresse !== '') texte += ' (adresse ' + adresse + ')';
  return texte + '. Il peut maintenant piloter les feltanes.';
}

// Calls `action` `delai` ms after the last request; `annuler` drops a pending call.
// The timer functions are given so that the rule can be checked without waiting.
function creerDifferee(delai, action, minuterie = globalThis) {
  let attente = null;
  return {
    demander() {
      if (attente !== null) minuterie.clearTimeout(attente);
      attente = minuterie.setTimeout(() => {
        attente = null;
        action();
      }, delai);
    },
    annuler() {
      if (attente !== null) minuterie.clearTimeout(attente);
      attente = null;
    },
    enAttente() {
      return attente !== null;
    },
  };
}

// The saving of the working document. It stays closed until `ouvrir` (a successful
// start): before that, and forever after a failed start, nothing is ever sent, so an
// empty working document can never replace the user's file. `bientot` saves 800 ms after
// the last request; `maintenant` drops a pending save and answers whether the shell kept
// the document (a refusal goes to `signaler`). The document sent is a copy taken at the
// moment of the call. `vider` sends the pending save at once and answers once every save
// sent is answered, those asked while it waits included.
function creerSauvegarde(lireDocument, appeler, signaler, minuterie = globalThis) {
  let ouverte = false;
  const envoyees = new Set();
  const differee = creerDifferee(800, () => {
    maintenant();
  }, minuterie);
  async function envoyer() {
    try {
      await appeler(cloner(lireDocument()));
      return true;
    } catch (e) {
      signaler(texteEchec(e));
      return false;
    }
  }
  function maintenant() {
    differee.annuler();
    if (!ouverte) return Promise.resolve(false);
    const envoi = envoyer();
    envoyees.add(envoi);
    envoi.finally(() => envoyees.delete(envoi));
    return envoi;
  }
  async function vider() {
    for (;;) {
      if (differee.enAttente()) await maintenant();
      else if (envoyees.size) await Promise.all([...envoyees]);
      else return;
    }
  }
  return {
    ouvrir() {
      ouverte = true;
    },
    ouverte() {
      return ouverte;
    },
    bientot() {
      if (ouverte) differee.demander();
    },
    maintenant,
    vider,
    // A save is asked or out.
    enAttente() {
      return differee.enAttente() || envoyees.size > 0;
    },
  };
}

// Waits for `promesse` at most `delai` ms; answers nothing either way, and a failure counts
// as an answer.
function attendreAuPlus(promesse, delai, minuterie = globalThis) {
  return new Promise((fini) => {
    const limite = minuterie.setTimeout(fini, delai);
    Promise.resolve(promesse).catch(() => {}).then(() => {
      minuterie.clearTimeout(limite);
      fini();
    });
  });
}

// A phone's change of the document as the event "telecommande" tells it, written into `doc`:
// the master level, the volume, or the scene of an ambiance that `doc` holds (deep copy).
// Answers the kind written ('general', 'volume' or 'ambiance'), or null when the event changes
// nothing of the document (another kind, a value that is not a number, an unknown ambiance).
function poserTelephone(doc, p) {
  if (!doc || typeof doc !== 'object' || !p || typeof p !== 'object') return null;
  if ((p.quoi === 'general' || p.quoi === 'volume') && typeof p.valeur === 'number') {
    doc[p.quoi] = p.valeur;
    return p.quoi;
  }
  if (p.quoi !== 'ambiance') return null;
  const a = (Array.isArray(doc.ambiances) ? doc.ambiances : []).find((x) => x && x.id === p.id);
  if (!a) return null;
  doc.scene = cloner(a.scene) || {};
  return 'ambiance';
}

// What phones change in the page's document (read by `lireDocument`), whatever the order of
// their events and of the document's arrival. A change told before the document has come may
// be newer than the document the shell is answering, or already in it: it is kept (the last of
// each kind) and laid over the document once it has come, which is right either way, so that
// the page's later saves never put an older value back. `recevoir(p)` answers the kind written
// into the document, or null (nothing to write, or kept for later); `documentArrive()` answers
// the events kept and laid over it, in the order they came; `oublier` goes back to no document.
// `vus()` is what the page took from phones, sent with each save: the last master level, volume
// and ambiance id told to it (the shell lays over a save a phone's change the page was not yet
// told of). `changementDeLaPage(p)` is the page's own change of one of those kinds (its master
// slider), which reached the program at once: written into the document, or, made before the
// document has come, kept in its place among the phones' changes and laid over the document in
// that order (never undone by a phone's change it replaced, nor by the older document); never
// counted as taken from phones.
function creerSuiviTelephone(lireDocument) {
  let recu = false;
  let gardes = new Map();
  let vus = {};
  function noterVu(p) {
    if (!p || typeof p !== 'object') return;
    if ((p.quoi === 'general' || p.quoi === 'volume') && typeof p.valeur === 'number') vus[p.quoi] = p.valeur;
    else if (p.quoi === 'ambiance' && typeof p.id === 'string') vus.ambiance = p.id;
  }
  function garderOuPoser(p) {
    if (recu) return poserTelephone(lireDocument(), p);
    if (p && typeof p === 'object' && ['general', 'volume', 'ambiance'].includes(p.quoi)) {
      gardes.delete(p.quoi);
      gardes.set(p.quoi, p);
    }
    return null;
  }
  return {
    recevoir(p) {
      noterVu(p);
      return garderOuPoser(p);
    },
    changementDeLaPage(p) {
      return garderOuPoser(p);
    },
    documentArrive() {
      recu = true;
      const poses = [...gardes.values()].filter((p) => poserTelephone(lireDocument(), p) !== null);
      gardes = new Map();
      return poses;
    },
    oublier() {
      recu = false;
      gardes = new Map();
      vus = {};
    },
    vus() {
      return { ...vus };
    },
  };
}

// The page's commands that change what phones change too, by the kind of the phones' event
// ("telecommande") each crosses: the master level, the volume, and a scene applied against an
// ambiance launched.
const COMMANDES_CROISEES = Object.freeze({ general: 'general', volume: 'volume', appliquer: 'ambiance' });

// The microtask turns a phone's event waits before it is judged. The shell settles a command's
// promise in the first reaction to the program's answer, and `suivre` counts the command back in
// the next; but the page's process runs an event's script before the reactions to an answer that
// reached it first (they wait for the end of the script), so an event is judged only once those
// have run. Reactions are run in the order they were queued, and nothing else (an answer that
// came after the event) runs before the event's own turns are done: a few turns suffice.
const TOURS_AVANT_JUGEMENT = 4;

// Which of a phone's change and the page's own change of the same kind the program took last,
// as the page can tell it: the program runs the page's commands in the order sent, and hands a
// phone's event to the page only while the page made no change of its kind since the phone's. An
// event that comes while the page's command of its kind is out (sent, its answer not yet in the
// page) was handed over before the program ran that command: the program took the phone's change
// first, then the page's, so the page drops the event (never written into the document, shown, or
// said to be taken from phones). An event that comes once every such command is answered was
// made after them: the page takes it. `suivre(nom, appel)` follows the shell's promise of a
// command; `juger(p, prendre)` calls `prendre(p)` for an event the page takes (at once for kinds
// no command crosses) and answers a promise settled once it is judged. The rule, for every way
// the two cross, is written in src/commandes/document_sans_page.h.
function creerCommandesEnVol(tours = TOURS_AVANT_JUGEMENT) {
  const dehors = new Map();
  const enVol = (sorte) => (dehors.get(sorte) || 0) > 0;
  return {
    suivre(nom, appel) {
      if (!Object.prototype.hasOwnProperty.call(COMMANDES_CROISEES, nom)) return;
      const sorte = COMMANDES_CROISEES[nom];
      dehors.set(sorte, (dehors.get(sorte) || 0) + 1);
      const fin = () => dehors.set(sorte, dehors.get(sorte) - 1);
      Promise.resolve(appel).then(fin, fin);
    },
    juger(p, prendre) {
      const sorte = p && typeof p === 'object' ? p.quoi : undefined;
      if (!Object.values(COMMANDES_CROISEES).includes(sorte)) {
        prendre(p);
        return Promise.resolve();
      }
      let attente = Promise.resolve();
      for (let i = 1; i < tours; i++) attente = attente.then(() => {});
      return attente.then(() => {
        if (!enVol(sorte)) prendre(p);
      });
    },
  };
}

// One poll at a time: a tick while the previous call is still out is skipped, never
// queued. `appeler` answers a promise; `traiter` gets the answer; every failure, of the
// call or of the handling, is swallowed and the next tick tries again.
function creerSondage(appeler, traiter) {
  let enVol = false;
  return function sonder() {
    if (enVol) return Promise.resolve(false);
    enVol = true;
    let appel;
    try {
      appel = Promise.resolve(appeler());
    } catch (e) {
      appel = Promise.reject(e);
    }
    return appel
      .then((a) => traiter(a))
      .then(
        () => true,
        () => true,
      )
      .finally(() => {
        enVol = false;
      });
  };
}

// A text id for a slider's label: "c" followed by base-36 digits.
function idCurseur() {
  return 'c' + Math.random().toString(36).slice(2, 10);
}
