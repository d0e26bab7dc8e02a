// Pure rules of the rhythm page: the listening choice kept in the document and put right,
// the microphone the shell will really open, the request sent to the shell, the top bar and
// banner drawn from the status snapshot, and what the window "Au rythme de la musique"
// shows at each poll. No page element and no bridge here; clocks are parameters.

// The choices of a document that has none.
const RYTHME_DEPART = Object.freeze({ entree: 'sortie', micro: '', sans: Object.freeze([]), retard: 0, sensibilite: 5 });
// Seconds without any sound after which the window says that this PC hears nothing.
const RYTHME_MUET = 3;
// Milliseconds of sound without a beat after which the page advises a louder or more
// rhythmic music.
const RYTHME_SANS_TEMPS = 8000;
const ALERTE_BLUETOOTH = 'Ce micro est celui d’un casque ou d’une enceinte Bluetooth : tant qu’il écoute, le son de cet appareil devient mauvais. Préférez le micro de ce PC.';

// Every text of the rhythm page, by key; a key with arguments is a function of them.
const TEXTES_RYTHME = {
  titreFenetre: 'Au rythme de la musique',
  intro: 'Les lampes choisies s’allument à chaque temps fort de la musique. Rien n’est enregistré.',
  sansLampe: 'Déclarez d’abord vos lampes : le rythme les fait battre.',
  aucuneLampe: 'Choisissez au moins une lampe : sinon rien ne suivrait le rythme.',
  garderUneLampe: 'Gardez au moins une lampe, ou arrêtez le rythme.',
  repris: 'Le téléphone a repris le rythme : ce PC n’écoute plus.',
  titres: {
    pc: 'Au rythme de la musique : ce PC écoute. Cliquez pour régler ou arrêter.',
    telephone: 'Au rythme de la musique : le téléphone écoute. Cliquez pour régler ou arrêter.',
    aucune: 'Les lampes au rythme de la musique',
  },
  bandeau: {
    noirPc: 'Salle éteinte : ce PC écoute toujours la musique. « Rallumer » retrouve le rythme.',
    noirTelephone: 'Salle éteinte : le téléphone écoute toujours la musique. « Rallumer » retrouve le rythme.',
    telephone: 'Au rythme de la musique : le téléphone écoute la salle.',
    sortie: 'Au rythme de la musique : ce PC écoute le son qu’il joue.',
    micro: 'Au rythme de la musique : le micro de ce PC écoute la salle.',
    pc: 'Au rythme de la musique : ce PC écoute.',
  },
  etats: {
    arret: ['puce', 'à l’arrêt', 'Lancez la musique, puis cliquez sur « Démarrer » : la jauge bouge dès que ce PC l’entend.'],
    telephone: ['puce accent', 'le téléphone écoute', 'Le téléphone écoute la musique en ce moment. « Écouter avec ce PC » lui reprend le rythme.'],
    ecoute: ['puce', 'ce PC écoute…', 'Ce PC écoute…'],
    entend: ['puce ok', 'ce PC entend', null],
    sansTemps: ['puce ok', 'ce PC entend', 'Ce PC entend du son, mais pas de temps fort depuis un moment : montez un peu la musique ou la sensibilité, ou passez un morceau plus rythmé.'],
    // Written for Linux: the PC's sound must not be muted.
    muetSortie: ['puce alerte', 'ce PC n’entend rien', 'Aucun son pour l’instant : lancez la musique sur ce PC, et vérifiez que le son de ce PC n’est pas coupé.'],
    // Written for Linux: the system's sound settings must let applications use the microphone.
    muetMicro: ['puce alerte', 'ce PC n’entend rien', 'Le micro n’entend rien : montez la musique ou approchez ce PC des enceintes. S’il reste muet, vérifiez que le système laisse les applications s’en servir (Paramètres, Confidentialité, Microphone).'],
  },
  entend: (temps) => (temps > 0 ? 'Ce PC entend la musique : ' + pluriel(temps, 'temps fort') + '.' : 'Ce PC entend la musique.'),
  appareilMicro: (nom) => 'Ce PC écoute la salle avec : ' + nom + '.',
  appareilSortie: (nom) => 'Ce PC écoute le son qui sort par : ' + nom + '.',
  autreMicro: 'La musique vient d’ailleurs ? Écouter avec le micro',
  autreSortie: 'La musique sort de ce PC ? Écouter le son de ce PC',
  microQuiEcouterait: (nom) => 'Le micro qui écouterait : ' + nom + '. ' + ALERTE_BLUETOOTH,
  acte: 'Un acte joue : il garde les lampes. Mettez-le en pause ou arrêtez-le pour lancer le rythme.',
  demarrer: 'Démarrer',
  demarrage: 'Démarrage…',
  arret: 'Arrêt…',
  ecouterAvecCePc: 'Écouter avec ce PC',
  arreterLeRythme: 'Arrêter le rythme',
  fermer: 'Fermer',
  quiEcoute: 'Qui écoute la musique',
  entrees: [['sortie', 'Le son que joue ce PC'], ['micro', 'Un micro']],
  aideSortie: 'Le plus sûr quand la musique sort de ce PC, même vers une enceinte Bluetooth : pas de micro, pas de bruit de salle.',
  sansSortie: 'Ce PC n’a aucune sortie son : choisissez un micro.',
  aideMicro: 'Pour une musique qui vient d’ailleurs (une sono, des musiciens) : le micro écoute la salle.',
  sansMicro: 'Aucun micro n’est branché sur ce PC.',
  listeMicros: 'Le micro qui écoute',
  microHabituel: 'Le micro habituel de ce PC',
  microBluetooth: (nom) => nom + ' — micro Bluetooth',
  debranche: (nom) => nom + ' (débranché)',
  remplace: 'Ce micro n’est pas branché : en attendant, le micro habituel de ce PC le remplace.',
  habituelEnCeMoment: (nom) => 'Le micro habituel de ce PC est en ce moment : ' + nom + '. ' + ALERTE_BLUETOOTH,
  retard: 'Retard des lampes',
  aideRetard: 'Avec une enceinte Bluetooth, le son sort un peu après les lampes. Montez ce retard jusqu’à ce que les éclats tombent sur le temps.',
  entendTitre: 'Ce que ce PC entend',
  pastille: 'Bat à chaque temps fort',
  lampesTitre: 'Les lampes qui suivent le rythme',
  toutes: 'Toutes',
  aucune: 'Aucune',
  aideLampes: 'En ambre, la lampe suit le rythme. Les autres gardent leur lumière : vous pouvez les régler à part sans arrêter le rythme.',
  sensibilite: 'Sensibilité',
  sensibiliteBas: 'Seulement les gros temps forts',
  sensibiliteHaut: 'Très sensible',
  aideSensibilite: 'À baisser si les lampes battent sur des voix ou des bruits de la salle ; à monter si elles ne suivent pas une musique douce, ou un micro loin des enceintes. La pastille près de la jauge bat à chaque temps fort.',
};

function objetRythme(v) {
  return v && typeof v === 'object' && !Array.isArray(v) ? v : null;
}

// The document in memory, for the calls that name no document.
function documentRythme() {
  return typeof D !== 'undefined' && objetRythme(D) ? D : {};
}

// The document's listening choice, created when missing and put right in place (the
// document may come from an older copy): the rules of the shell's reading. Called with no
// argument, it is the choice of the document in memory.
function choixRythme(donnees) {
  if (arguments.length === 0) donnees = documentRythme();
  if (!objetRythme(donnees.rythme)) donnees.rythme = {};
  const c = donnees.rythme;
  if (c.entree !== 'sortie' && c.entree !== 'micro') c.entree = RYTHME_DEPART.entree;
  if (typeof c.micro !== 'string') c.micro = RYTHME_DEPART.micro;
  c.sans = Array.isArray(c.sans) ? c.sans.filter((id) => typeof id === 'string') : [];
  const retard = typeof c.retard === 'number' && Number.isFinite(c.retard) ? c.retard : 0;
  c.retard = borner(Math.round(retard), 0, 400);
  const sensibilite = typeof c.sensibilite === 'number' && Number.isFinite(c.sensibilite) ? c.sensibilite : RYTHME_DEPART.sensibilite;
  c.sensibilite = borner(Math.round(sensibilite), 1, 10);
  return c;
}

// The microphone the shell really opens for a chosen name (the empty name: the usual one),
// or null when the list is unknown or empty. A hands-free headset is taken last.
function microPris(micros, nom) {
  if (!Array.isArray(micros) || micros.length === 0) return null;
  const valides = micros.filter(objetRythme);
  const premier = (garder) => valides.find(garder) || null;
  return (nom ? premier((m) => m.nom === nom) : null)
    || premier((m) => m.parDefaut === true && m.sansFil !== true)
    || premier((m) => m.sansFil !== true)
    || premier((m) => m.parDefaut === true)
    || valides[0] || null;
}

// The ids of the lamps that follow the rhythm, in the document's order: a lamp added later
// follows it by default. Called with no argument: the lamps and choice of the document.
function lampesAuRythme(lampes, choix) {
  if (arguments.length === 0) return lampesAuRythme(documentRythme().lampes, choixRythme());
  const sans = new Set(choix.sans);
  return (Array.isArray(lampes) ? lampes : []).filter((l) => objetRythme(l) && !sans.has(l.id)).map((l) => l.id);
}

// The arguments of `ecoute_debut` and `ecoute_regler`, always complete; with no argument,
// those of the document in memory.
function demandeRythme(lampes, choix) {
  if (arguments.length === 0) return demandeRythme(documentRythme().lampes, choixRythme());
  return {
    entree: choix.entree,
    micro: choix.entree === 'micro' && choix.micro !== '' ? choix.micro : null,
    lampes: lampesAuRythme(lampes, choix),
    retard: choix.retard,
    sensibilite: choix.sensibilite,
  };
}

// A change of the lamps that follow the rhythm: refused when no lamp would follow while
// this PC holds the rhythm or a start is on its way.
function refusLampes(lampes, sans, tenu) {
  if (!tenu) return null;
  return lampesAuRythme(lampes, { sans }).length === 0 ? TEXTES_RYTHME.garderUneLampe : null;
}

// The rhythm entry of a snapshot; a shell of an older version only says `auRythme`.
function rythmeDe(a) {
  const apercu = objetRythme(a);
  if (!apercu) return null;
  if (Object.prototype.hasOwnProperty.call(apercu, 'rythme')) return objetRythme(apercu.rythme);
  return apercu.auRythme === true ? { source: 'telephone', temps: 0, ecoute: null } : null;
}

function sourceDe(r) {
  return r && (typeof r.source === 'string' && r.source !== '') ? r.source : null;
}

// What this PC hears, when it holds the rhythm and the shell published it.
function ecouteDe(r) {
  return sourceDe(r) === 'pc' ? objetRythme(r.ecoute) : null;
}

// The key of the top bar and banner: source, listened input and blackout.
function cleRythme(a) {
  const r = rythmeDe(a);
  const e = ecouteDe(r);
  const entree = e && typeof e.entree === 'string' ? e.entree : '';
  return [sourceDe(r) || '', entree, objetRythme(a) && a.eteint === true ? 'oui' : ''].join('|');
}

function texteBandeauRythme(source, entree, eteint) {
  const T = TEXTES_RYTHME.bandeau;
  if (!source) return '';
  const pc = source === 'pc';
  if (eteint) return pc ? T.noirPc : T.noirTelephone;
  if (!pc) return T.telephone;
  if (entree === 'sortie') return T.sortie;
  if (entree === 'micro') return T.micro;
  return T.pc;
}

// The top bar and banner for a snapshot, and whether the phone just took the rhythm over
// from this PC (`avant`: the key last drawn).
function barreRythme(avant, a) {
  const cle = cleRythme(a);
  const [source, entree, eteint] = cle.split('|');
  const ancienne = typeof avant === 'string' ? avant.split('|')[0] : '';
  const T = TEXTES_RYTHME.titres;
  return {
    cle,
    actif: source !== '',
    titre: source === 'pc' ? T.pc : source === 'telephone' ? T.telephone : T.aucune,
    texte: texteBandeauRythme(source, entree, eteint === 'oui'),
    repris: ancienne === 'pc' && source === 'telephone',
  };
}

// The device lists from the answer of `ecoute_appareils` (`recue` false: it failed, and
// both lists stay unknown, null): microphones without a name are passed over.
function appareilsRythme(reponse, recue) {
  if (!recue) return { micros: null, sortie: null };
  const r = objetRythme(reponse);
  const micros = r && Array.isArray(r.micros) ? r.micros.filter((m) => objetRythme(m) && typeof m.nom === 'string') : [];
  return { micros, sortie: r && typeof r.sortie === 'string' && r.sortie !== '' ? r.sortie : null };
}

// The view state of a newly opened window: `micros` and `sortie` from `ecoute_appareils`
// (null when unknown).
function vueRythmeNeuve(micros, sortie) {
  return {
    source: null, attente: false, annule: false, temps: null, depuis: 0, entendait: false, autre: null,
    micros, sortie,
  };
}

// The window's state for a snapshot at the moment `maintenant` (ms); updates the view state
// (source, beat count, time without a beat, hearing, the other input offered) and answers
// what to draw.
function etatFenetreRythme(vue, a, maintenant, choix) {
  const r = rythmeDe(a);
  const source = sourceDe(r);
  const e = ecouteDe(r);
  vue.source = source;
  const niveau = e && typeof e.niveau === 'number' && Number.isFinite(e.niveau) ? e.niveau : 0;
  const temps = r ? (typeof r.temps === 'number' && Number.isFinite(r.temps) ? r.temps : 0) : null;
  let bat = false;
  if (temps !== vue.temps) {
    bat = temps !== null && vue.temps !== null;
    vue.temps = temps;
    vue.depuis = maintenant;
  }
  const silence = e && typeof e.silence === 'number' && Number.isFinite(e.silence) ? e.silence : 0;
  const entend = !!e && e.entendu === true && silence < RYTHME_MUET;
  if (entend && !vue.entendait) vue.depuis = maintenant;
  vue.entendait = entend;
  const micro = !!e && e.entree === 'micro';

  let etat;
  if (!source) etat = 'arret';
  else if (source !== 'pc') etat = 'telephone';
  else if (!e || (e.entendu !== true && silence < RYTHME_MUET)) etat = 'ecoute';
  else if (!entend) etat = micro ? 'muetMicro' : 'muetSortie';
  else if (maintenant - vue.depuis < RYTHME_SANS_TEMPS) etat = 'entend';
  else etat = 'sansTemps';
  const [puce, mot, phrase] = TEXTES_RYTHME.etats[etat];

  let appareil = '';
  if (e && typeof e.appareil === 'string' && e.appareil !== '') {
    appareil = micro ? TEXTES_RYTHME.appareilMicro(e.appareil) : TEXTES_RYTHME.appareilSortie(e.appareil);
  }
  const autre = autreEntree(etat, vue);
  vue.autre = autre;
  let alerteAutre = '';
  if (autre === 'micro') {
    const pris = microPris(vue.micros, choix.micro);
    if (pris && pris.sansFil === true) alerteAutre = TEXTES_RYTHME.microQuiEcouterait(pris.nom);
  }
  const acte = objetRythme(a) && objetRythme(a.spectacle) && a.spectacle.joue === true && source !== 'pc';
  return {
    etat, puce, mot,
    phrase: etat === 'entend' ? TEXTES_RYTHME.entend(temps) : phrase,
    jauge: Math.round(borner(niveau, 0, 1) * 100),
    bat,
    appareil,
    autre,
    texteAutre: autre === 'micro' ? TEXTES_RYTHME.autreMicro : autre === 'sortie' ? TEXTES_RYTHME.autreSortie : '',
    alerteAutre,
    acte: acte ? TEXTES_RYTHME.acte : '',
    boutons: boutonsRythme(vue),
  };
}

// The window's two working buttons for the view state: "Arrêter le rythme" shown while a
// source holds the rhythm or a start is on its way; the main one hidden while this PC
// listens, its words following the start.
function boutonsRythme(vue) {
  let principal = TEXTES_RYTHME.demarrer;
  if (vue.attente) principal = vue.annule ? TEXTES_RYTHME.arret : TEXTES_RYTHME.demarrage;
  else if (vue.source === 'telephone') principal = TEXTES_RYTHME.ecouterAvecCePc;
  return { arreterVisible: !!vue.source || vue.attente, principalVisible: vue.source !== 'pc', principal };
}

// The other input offered in one click when this PC hears nothing, if it exists.
function autreEntree(etat, vue) {
  if (etat === 'muetSortie' && Array.isArray(vue.micros) && vue.micros.length > 0) return 'micro';
  if (etat === 'muetMicro' && vue.sortie) return 'sortie';
  return null;
}

// The device zone of the window for the choice: its help, its alert, and for a microphone
// the list offered ([value, words]) with the lines under it. `micros` is null when unknown.
function zoneAppareilsRythme(choix, micros, sortie) {
  const T = TEXTES_RYTHME;
  const connue = Array.isArray(micros);
  if (choix.entree !== 'micro') {
    return { aide: T.aideSortie, alerte: connue && !sortie ? T.sansSortie : '', options: null, remplace: '', bluetooth: '' };
  }
  if (connue && micros.length === 0) return { aide: T.aideMicro, alerte: T.sansMicro, options: null, remplace: '', bluetooth: '' };
  const liste = connue ? micros.filter(objetRythme) : [];
  const options = [['', T.microHabituel]].concat(liste.map((m) => [m.nom, m.sansFil === true ? T.microBluetooth(m.nom) : m.nom]));
  const absent = choix.micro !== '' && !liste.some((m) => m.nom === choix.micro);
  if (absent) options.push([choix.micro, connue ? T.debranche(choix.micro) : choix.micro]);
  const pris = microPris(micros, choix.micro);
  let bluetooth = '';
  if (pris && pris.sansFil === true) {
    bluetooth = choix.micro !== '' && pris.nom === choix.micro ? ALERTE_BLUETOOTH : T.habituelEnCeMoment(pris.nom);
  }
  return { aide: T.aideMicro, alerte: '', options, remplace: absent && connue ? T.remplace : '', bluetooth };
}

// The delay slider's words: "aucun", else seconds with two decimals and a decimal comma.
function texteRetard(ms) {
  return ms === 0 ? 'aucun' : (ms / 1000).toFixed(2).replace('.', ',') + ' s';
}

function texteSensibilite(n) {
  return n === 5 ? '5 (normale)' : String(n);
}

// The input choice put back after a refused adjustment: the last one the shell accepted,
// or, when none is known (page reloaded while listening), the input the shell reports
// with the microphone asked for.
function choixRepris(voulu, accepte, a) {
  if (accepte) return { entree: accepte.entree, micro: accepte.micro };
  const e = ecouteDe(rythmeDe(a));
  const entree = e && (e.entree === 'sortie' || e.entree === 'micro') ? e.entree : voulu.entree;
  return { entree, micro: voulu.micro };
}

// Runs `tour` (answers a promise) one at a time: a request while one runs asks for one
// more round after it, however many requests came meanwhile, so the last choices win.
function creerReglageUnique(tour) {
  let enVol = false;
  let aRefaire = false;
  return async function demander() {
    if (enVol) {
      aRefaire = true;
      return;
    }
    enVol = true;
    try {
      do {
        aRefaire = false;
        try {
          await tour();
        } catch (e) {
          /* the round shows its own failure */
        }
      } while (aRefaire);
    } finally {
      enVol = false;
    }
  };
}
