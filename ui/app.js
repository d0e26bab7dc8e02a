// The frame of the screen: the one wrapping of the bridge to the shell, the working
// document and the operations that send and save it, the status poll, the navigation,
// the top bar's whole-room controls and the start. Pages join through the hooks below.

// Hooks of other page files, each called only when its file defined it: boitierApercu,
// clicBoitier, accueilBoitier (box); spectacleApercu, rendreLecture with acteChoisi
// (show); reglagesApercu, ouvrirReglages (settings); rythmeApercu (rhythm); vue3dApercu,
// choixVue3d (3-D view); rendreAmbiances (ambiances); ajouterLampe (declaring lamps);
// sectionMoteurs, avecRotationsSures, marquerRotations (motors); surCouleurs (track
// editor); montrerVolumeTelephone (show: a phone's volume the frame took). A page adds its
// title row to TITRES as { titre, sousTitre: () => texte }, its page-change hook to quandVue,
// and what it must send before the program ends to quandFin.

// ---- The bridge: every page calls the shell through these two functions only.

// The page's commands out of the kinds phones change too (see `creerCommandesEnVol`).
const commandesEnVol = creerCommandesEnVol();

// Calls a command; the promise fails with the shell's one sentence (a text).
function invoke(nom, args) {
  const c = window.coquille;
  if (!c || typeof c.invoke !== 'function') return Promise.reject('Le lien avec Orvanel manque.');
  try {
    const appel = Promise.resolve(c.invoke(nom, args || {}));
    // Followed on the shell's own promise, ahead of any other reaction of the page's.
    commandesEnVol.suivre(nom, appel);
    return appel.catch((e) => {
      throw texteEchec(e);
    });
  } catch (e) {
    return Promise.reject(texteEchec(e));
  }
}

// The shell's window (full screen on or off, whether it is in full screen or minimised, its
// resizes), or null outside the shell.
function fenetreCoquille() {
  const c = window.coquille;
  return c && c.fenetre ? c.fenetre : null;
}

// Subscribes to an event of the shell; the handler gets the payload, then the event name.
function listen(evenement, gestionnaire) {
  const c = window.coquille;
  if (!c || typeof c.listen !== 'function') return Promise.resolve();
  return Promise.resolve(c.listen(evenement, (ev) => {
    try {
      gestionnaire(ev ? ev.payload : undefined, evenement);
    } catch (e) {
      console.error(e);
    }
  }));
}

// ---- The working document and the state kept beside it.

let D = {};
let FICHES = Object.create(null);
let ROTATIONS = [];
let selection = 'toutes';
let enCours = null;
let dernierApercu = null;
let rotationsEnCours = {};
let quandEssaiArrete = null;

function lampesDeclarees() {
  return Array.isArray(D.lampes) ? D.lampes : [];
}

function possede(objet, cle) {
  return !!objet && Object.prototype.hasOwnProperty.call(objet, cle);
}

// Writes a key of a map from the document, whatever the key's text.
function poser(objet, cle, valeur) {
  Object.defineProperty(objet, cle, { value: valeur, enumerable: true, writable: true, configurable: true });
}

// A lamp's setting in the scene, created or completed with the defaults.
function reglage(id) {
  if (!D.scene || typeof D.scene !== 'object' || Array.isArray(D.scene)) D.scene = {};
  const present = possede(D.scene, id) ? D.scene[id] : undefined;
  const r = completerReglage(present);
  if (r !== present) poser(D.scene, id, r);
  return r;
}

// What phones change in the document (master level, volume, ambiance), told by the event
// "telecommande": written into `D`, or, told before the document has come, laid over it once it
// has (see `creerSuiviTelephone`), so that the page's saves never put an older value back; the
// user's master slider moved before the document has come is laid over it in its place too.
const telephone = creerSuiviTelephone(() => D);

// Nothing is saved before a successful start (see `creerSauvegarde`).
const sauvegarde = creerSauvegarde(() => D, (donnees) => invoke('enregistrer', { donnees, telephone: telephone.vus() }),
  (e) => message(e, 'erreur'));

// What the pages still hold to send before the program ends: each function added here sends it
// and answers a promise settled once the shell has answered it (the show page's act changes and
// track editor, the evening page's changes). The document's own save is the frame's.
const quandFin = [];

// Sends every change not yet sent (the document's delayed save, the pages' pending changes) and
// answers once all is answered, those that came meanwhile included (a phone's change told while
// it waits). The close button calls it before `quitter`; the shell calls it before any other end
// (its menu, the session's end), waiting a bounded time.
async function viderEcritures() {
  do {
    await Promise.all([sauvegarde.vider(), ...quandFin.map((f) => Promise.resolve().then(f).catch((e) => console.error(e)))]);
  } while (sauvegarde.enAttente());
}

function documentPret() {
  return sauvegarde.ouverte();
}

function enregistrerBientot() {
  sauvegarde.bientot();
}

// Saves now; answers whether the shell kept the document.
function enregistrer() {
  return sauvegarde.maintenant();
}

// Sends the scene; the shell forgets its current ambiance.
function envoyer(fondu) {
  invoke('appliquer', { scene: D.scene, fondu }).catch((e) => message(e, 'erreur'));
  boutonNoir(false);
  enregistrerBientot();
}

// Changes the settings of some lamps: each is switched on, then takes the change.
function modifier(ids, changement, options = {}) {
  for (const id of Array.isArray(ids) ? ids : [ids]) {
    const r = reglage(id);
    r.allumee = true;
    appliquerChangement(r, changement);
  }
  enCours = null;
  envoyer(options.fondu === undefined ? 0.3 : options.fondu);
  rafraichirCartes();
  if (typeof rendreAmbiances === 'function') rendreAmbiances();
  if (options.panneau !== false) rendrePanneau();
}

// Launches an ambiance; refused, with the shell's sentence, while a playing act or evening
// holds the lamps: the room would not change, so neither does the screen.
function lancer(a) {
  const garde = gardeLampes(dernierApercu);
  if (garde) {
    message(garde, 'erreur');
    return;
  }
  D.scene = cloner(a.scene) || {};
  enCours = a.id;
  invoke('appliquer', { scene: D.scene, fondu: D.fondu, ambiance: a.id }).catch((e) => message(e, 'erreur'));
  boutonNoir(false);
  enregistrerBientot();
  rendreCartes();
  rendrePanneau();
  if (typeof rendreAmbiances === 'function') rendreAmbiances();
}

// ---- The status poll: one call out at a time, every 100 ms.

const apercu = creerSondage(() => invoke('apercu'), traiterApercu);

function traiterApercu(a) {
  dernierApercu = a;
  peindreBoitier(a);
  boutonNoir(!!a.eteint);
  peindreLampes(a);
  peindreStrobe(a);
  const rotations = a.rotations && typeof a.rotations === 'object' ? a.rotations : {};
  rotationsEnCours = typeof avecRotationsSures === 'function' ? avecRotationsSures(rotations) : rotations;
  if (typeof marquerRotations === 'function') marquerRotations();
  suivreRotationsPanneau();
  if (typeof spectacleApercu === 'function') spectacleApercu(a);
  planApercu(a);
  if (typeof reglagesApercu === 'function') reglagesApercu(a);
  if (typeof rythmeApercu === 'function') rythmeApercu(a);
}

// The box indicator: short text and tint from the box page; until it is there, the
// shell's own sentence and a green light while the box is plugged in.
function peindreBoitier(a) {
  const b = document.getElementById('boitier');
  if (typeof boitierApercu === 'function') {
    boitierApercu(a);
  } else {
    poserTexte(document.getElementById('boitier-texte'), typo(a.boitier));
    b.classList.toggle('ok', !!a.branche);
  }
  b.title = typo(a.boitier);
}

function peindreStrobe(a) {
  const actif = a.strobe !== null && a.strobe !== undefined;
  if (actif !== strobeActif) boutonStrobe(actif);
  const s = document.getElementById('strobe-vitesse');
  if (actif && !vitesseStrobeTenue() && Number(s.value) !== Math.round(a.strobe)) {
    poserCurseur(s, Math.round(a.strobe));
    document.getElementById('strobe-valeur').textContent = typo(Math.round(a.strobe) + ' / s');
  }
}

// ---- Pages and titles.

const TITRES = {
  lampes: { titre: 'Lampes', sousTitre: () => sousTitreLampes(lampesDeclarees().length) },
  plan: { titre: 'Plan de la salle', sousTitre: () => 'Chaque lampe à sa vraie place' },
  spectacle: { titre: 'Spectacle', sousTitre: () => 'Musique et feltanes ensemble' },
  reglages: { titre: 'Réglages', sousTitre: () => '' },
};
const quandVue = [];

function vueCourante() {
  return document.body.getAttribute('data-vue') || 'lampes';
}

function montrerVue(nom) {
  document.body.setAttribute('data-vue', nom);
  for (const b of document.querySelectorAll('.rail-lien')) {
    b.setAttribute('aria-pressed', String(b.getAttribute('data-vue') === nom));
  }
  titrer();
  for (const f of quandVue) {
    try {
      f(nom);
    } catch (e) {
      console.error(e);
    }
  }
}

function titrer() {
  const ligne = possede(TITRES, vueCourante()) ? TITRES[vueCourante()] : TITRES.lampes;
  document.getElementById('titre-vue').textContent = typo(ligne.titre);
  document.getElementById('sous-titre-vue').textContent = typo(ligne.sousTitre ? ligne.sousTitre() : '');
}

// Redraws everything that depends on the lamps.
function rendreTout() {
  if (selection !== 'toutes' && !lampesDeclarees().some((l) => l.id === selection)) selection = 'toutes';
  rendreCartes();
  rendrePanneau();
  if (typeof rendreAmbiances === 'function') rendreAmbiances();
  if (typeof acteChoisi !== 'undefined' && acteChoisi && typeof rendreLecture === 'function') rendreLecture();
}

async function chargerFiches() {
  const [fiches, rotations] = await Promise.all([invoke('bibliotheque'), invoke('rotations_possibles')]);
  const table = Object.create(null);
  for (const f of Array.isArray(fiches) ? fiches : []) {
    if (f && typeof f.id === 'string') table[f.id] = f;
  }
  FICHES = table;
  ROTATIONS = Array.isArray(rotations) ? rotations : [];
}

// ---- Top bar.

let noirEteint = true;
let strobeActif = false;
let strobeTenuJusqua = 0;
let strobeTenu = false;

function boutonNoir(eteint) {
  noirEteint = eteint;
  const b = document.getElementById('noir');
  b.classList.toggle('rallumer', eteint);
  b.dataset.eteint = String(eteint);
  poserTexte(document.getElementById('noir-nom'), eteint ? 'Rallumer' : 'Tout éteindre');
  b.title = typo(eteint ? 'La salle se rallume comme elle était' : 'Toute la salle dans le noir, sans rien dérégler');
}

function boutonStrobe(actif) {
  strobeActif = actif;
  const b = document.getElementById('strobe');
  b.setAttribute('aria-pressed', String(actif));
  document.getElementById('strobe-nom').textContent = actif ? 'Arrêter' : 'Strobe';
  b.title = typo(actif ? 'Arrêter le strobe'
    : 'Les lampes allumées en blanc, qui flashent ensemble (une lampe éteinte reste dans le noir)');
  b.parentElement.classList.toggle('actif', actif);
}

// The strobe speed slider counts as held from a press until 600 ms after it was let go.
function vitesseStrobeTenue() {
  return strobeTenu || Date.now() < strobeTenuJusqua;
}
function lacherVitesseStrobe() {
  strobeTenu = false;
  strobeTenuJusqua = Date.now() + 600;
}

function brancherBarre() {
  const general = document.getElementById('general');
  remplirCurseur(general);
  general.addEventListener('input', () => {
    const v = Number(general.value);
    // Into the document, or, before it has come, laid over it once it comes (the program takes the
    // level at once, into the document it answers too).
    telephone.changementDeLaPage({ quoi: 'general', valeur: v });
    document.getElementById('general-valeur').textContent = typo(v + ' %');
    invoke('general', { valeur: v }).catch(() => {});
    enregistrerBientot();
  });

  document.getElementById('noir').addEventListener('click', () => {
    const voulu = !noirEteint;
    boutonNoir(voulu);
    invoke('eteindre', { eteint: voulu }).catch(() => {});
  });

  const vitesse = document.getElementById('strobe-vitesse');
  document.getElementById('strobe').addEventListener('click', () => {
    const allumer = !strobeActif;
    invoke('strobe', { vitesse: allumer ? Number(vitesse.value) : null })
      .then(() => boutonStrobe(allumer), (e) => message(e, 'erreur'));
  });
  vitesse.addEventListener('pointerdown', () => {
    strobeTenu = true;
  });
  for (const ev of ['pointerup', 'pointercancel', 'change', 'blur']) vitesse.addEventListener(ev, lacherVitesseStrobe);
  vitesse.addEventListener('input', () => {
    if (!strobeTenu) strobeTenuJusqua = Date.now() + 600;
    document.getElementById('strobe-valeur').textContent = typo(vitesse.value + ' / s');
    if (strobeActif) invoke('strobe', { vitesse: Number(vitesse.value) }).catch((e) => message(e, 'erreur'));
  });

  document.getElementById('rythme-arreter').addEventListener('click', () => {
    invoke('rythme_arret').catch((e) => message(e, 'erreur')).then(() => apercu());
  });
  document.getElementById('boitier').addEventListener('click', () => {
    if (typeof clicBoitier === 'function') clicBoitier();
  });
  const ambiances = document.getElementById('ambiances');
  ambiances.addEventListener('wheel', (e) => {
    if (ambiances.scrollWidth <= ambiances.clientWidth || e.deltaY === 0) return;
    ambiances.scrollLeft += e.deltaY;
    e.preventDefault();
  }, { passive: false });
  for (const b of document.querySelectorAll('.rail-lien')) {
    b.addEventListener('click', () => montrerVue(b.getAttribute('data-vue')));
  }
}

// Controls of pages not yet in the program stay hidden: never a button that does nothing.
function cacherPagesAbsentes() {
  const present = {
    spectacle: typeof spectacleApercu === 'function',
    soiree: possede(TITRES, 'soiree'),
    reglages: typeof reglagesApercu === 'function',
  };
  for (const b of document.querySelectorAll('.rail-lien')) {
    const nom = b.getAttribute('data-vue');
    if (possede(present, nom)) b.hidden = !present[nom];
  }
  document.getElementById('rythme').hidden = typeof rythmeApercu !== 'function';
  document.querySelector('.dock').hidden = typeof rendreAmbiances !== 'function';
}

// ---- Events of the shell handled by the frame.

function surTelecommande(charge) {
  const p = charge && typeof charge === 'object' ? charge : {};
  if (p.quoi === 'essai-arrete') {
    if (typeof quandEssaiArrete === 'function') quandEssaiArrete();
    message('L’essai de la lampe est arrêté : le téléphone a repris les feltanes.');
  } else if (p.quoi === 'appaire') {
    message(texteAppaire(p.nom, p.adresse), 'ok');
  } else {
    // A change of a kind the page's own command crossed is dropped (see `creerCommandesEnVol`).
    commandesEnVol.juger(p, (pris) => {
      if (telephone.recevoir(pris)) montrerTelephone(pris);
    });
  }
}

// A phone's change now in `D`: shown and saved. Before the page has started, the start draws
// it and its first save writes it (the shell writes it meanwhile, no page saving yet). The show
// page moves its own volume slider.
let telephoneAEnregistrer = false;
function montrerTelephone(p) {
  if (p.quoi === 'ambiance') enCours = p.id;
  if (!documentPret()) {
    telephoneAEnregistrer = true;
    return;
  }
  if (p.quoi === 'ambiance') {
    boutonNoir(false);
    rendreCartes();
    rendrePanneau();
    // The bar's buttons stay in place: a press on one while the event comes keeps its click.
    if (typeof marquerAmbianceEnCours === 'function') marquerAmbianceEnCours();
  } else if (p.quoi === 'general') {
    poserCurseur(document.getElementById('general'), p.valeur);
    document.getElementById('general-valeur').textContent = typo(p.valeur + ' %');
  } else if (p.quoi === 'volume' && typeof montrerVolumeTelephone === 'function') {
    montrerVolumeTelephone(p.valeur);
  }
  enregistrerBientot();
}

// How long the close waits for the changes not yet sent.
const ATTENTE_ECRITURES_MAX = 3000;

function surFermetureDemandee() {
  if (fenetreTenace()) {
    message('Enregistrez ou annulez d’abord la fenêtre ouverte : ce que vous y avez saisi serait perdu.');
    return;
  }
  fenetre('Fermer Orvanel ?', el('p', { texte: 'Les lampes vont s’éteindre.' }), [
    { texte: 'Annuler' },
    {
      texte: 'Fermer et éteindre',
      principal: true,
      // What is not yet sent goes first; a write that never answers does not hold the close.
      action: async () => {
        await attendreAuPlus(viderEcritures(), ATTENTE_ECRITURES_MAX);
        return invoke('quitter').then(() => true, (e) => {
          message(e, 'erreur');
          return false;
        });
      },
    },
  ]);
}

listen('telecommande', surTelecommande);
listen('fermeture-demandee', surFermetureDemandee);

// ---- The start.

async function demarrer() {
  try {
    const donnees = await invoke('donnees');
    if (!donnees || typeof donnees !== 'object' || Array.isArray(donnees)) throw 'le document reçu n’est pas lisible.';
    D = donnees;
    for (const p of telephone.documentArrive()) montrerTelephone(p);
    await chargerFiches();
  } catch (e) {
    telephone.oublier();
    D = {};
    message('Démarrage impossible : ' + texteEchec(e), 'erreur');
    return;
  }
  sauvegarde.ouvrir();
  invoke('essai', { id: null, valeurs: [] }).catch(() => {});
  invoke('essai_brut', { adresse: null, valeurs: [] }).catch(() => {});
  invoke('reperer', { id: null }).catch(() => {});
  poserCurseur(document.getElementById('general'), D.general);
  document.getElementById('general-valeur').textContent = typo(D.general + ' %');
  remplirCurseur(document.getElementById('strobe-vitesse'));
  boutonNoir(true);
  rendreTout();
  if (telephoneAEnregistrer) enregistrerBientot();
  setInterval(apercu, 100);
  apercu();
}

document.addEventListener('DOMContentLoaded', () => {
  dessinerIcones();
  brancherBarre();
  cacherPagesAbsentes();
  demarrer();
});
