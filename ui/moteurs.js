// The "Moteurs" section of a lamp's panel: each motor, figure and button of the lamp
// starts and stops with one press, at its own speed, kept in the lamp's gait. Toggles go
// through one guard per lamp and rotation, so that a slider never floods the shell and a
// late poll never flips a toggle back.

// Per lamp and rotation (key: lamp id, line break, rotation id).
const moteursEnVol = new Map(); // the latest wish of a call in flight
const moteursRefus = new Map(); // the time of the last refusal
// Per lamp: Map rotation id → { marche, jusqua }: what the shell just answered.
const moteursCroyances = new Map();

const CROYANCE_MS = 600;
const SILENCE_REFUS_MS = 3000;

function cleMoteur(lampe, rotation) {
  return lampe + '\n' + rotation;
}

function allureDe(id) {
  return possede(D.allures, id) ? D.allures[id] : undefined;
}

function tourneMaintenant(lampe, rotation) {
  return tournentPour(lampe).includes(rotation);
}

// Changes the lamp's gait and sends it; answers whether the shell took it.
async function changerAllure(lampe, changement) {
  const allure = MoteursCalcul.nouvelleAllure(allureDe(lampe), changement);
  if (!D.allures || typeof D.allures !== 'object' || Array.isArray(D.allures)) D.allures = {};
  poser(D.allures, lampe, allure);
  enregistrerBientot();
  try {
    await invoke('allure', { lampe, allure });
    return true;
  } catch (e) {
    message(e, 'erreur');
    return false;
  }
}

// Brings a rotation to the wanted state; `auto` marks a slider's request.
async function tournerVers(lampe, rotation, voulu, options = {}) {
  const cle = cleMoteur(lampe, rotation);
  if (moteursEnVol.has(cle)) {
    moteursEnVol.get(cle).voeu = voulu;
    return;
  }
  if (tourneMaintenant(lampe, rotation) === voulu) return;
  if (options.auto && moteursRefus.has(cle) && Date.now() - moteursRefus.get(cle) < SILENCE_REFUS_MS) return;
  const vol = { voeu: voulu };
  moteursEnVol.set(cle, vol);
  try {
    const reponse = await invoke('rotation', { lampe, rotation });
    croireBascule(lampe, rotation, typeof reponse === 'boolean' ? reponse : voulu);
  } catch (e) {
    moteursRefus.set(cle, Date.now());
    message(e, 'erreur');
  } finally {
    moteursEnVol.delete(cle);
  }
  marquerRotations();
  apercu();
  if (vol.voeu !== voulu) tournerVers(lampe, rotation, vol.voeu, options);
}

// Shows at once what the shell did, and believes it for a moment against older polls.
function croireBascule(lampe, rotation, marche) {
  const avant = tournentPour(lampe);
  const apres = MoteursCalcul.apresBascule(avant, rotation, marche);
  const copie = {};
  for (const [id, liste] of Object.entries(rotationsEnCours || {})) poser(copie, id, liste);
  poser(copie, lampe, apres);
  rotationsEnCours = copie;
  if (!moteursCroyances.has(lampe)) moteursCroyances.set(lampe, new Map());
  const croyances = moteursCroyances.get(lampe);
  const jusqua = Date.now() + CROYANCE_MS;
  for (const id of new Set(avant.concat(apres))) {
    if (avant.includes(id) !== apres.includes(id)) croyances.set(id, { marche: apres.includes(id), jusqua });
  }
}

// The poll's running rotations with the unexpired beliefs laid over them.
function avecRotationsSures(rotations) {
  const resultat = {};
  for (const [id, liste] of Object.entries(rotations || {})) poser(resultat, id, Array.isArray(liste) ? liste.slice() : []);
  const maintenant = Date.now();
  for (const [lampe, croyances] of moteursCroyances) {
    for (const [id, c] of croyances) {
      if (c.jusqua <= maintenant) {
        croyances.delete(id);
        continue;
      }
      const liste = (possede(resultat, lampe) ? resultat[lampe] : []).filter((x) => x !== id);
      if (c.marche) liste.push(id);
      poser(resultat, lampe, liste);
    }
    if (!croyances.size) moteursCroyances.delete(lampe);
  }
  return resultat;
}

// Every toggle of the page pressed exactly when its rotation runs; the chosen lamp's
// panel redrawn when its running list changed since it was drawn.
function marquerRotations() {
  for (const b of document.querySelectorAll('.bascule-moteur')) {
    b.setAttribute('aria-pressed', String(tourneMaintenant(b.getAttribute('data-lampe'), b.getAttribute('data-rotation'))));
  }
  suivreRotationsPanneau();
}

// A toggle: stops a running rotation; starts a stopped one, at speed 3 when its kept
// speed would move nothing.
async function boutonMoteur(l, ligne, sorte) {
  if (tourneMaintenant(l.id, ligne.id)) {
    tournerVers(l.id, ligne.id, false);
    return;
  }
  let vitessePosee = false;
  if (sorte !== 'bouton') {
    const v = MoteursCalcul.vitesseDe(allureDe(l.id), ligne, reglage(l.id));
    const depart = MoteursCalcul.vitesseAuLancement(v);
    if (depart !== null) {
      if (!(await changerAllure(l.id, { quoi: 'vitesse', id: ligne.id, valeur: depart }))) return;
      vitessePosee = true;
    }
  }
  await tournerVers(l.id, ligne.id, true);
  if (vitessePosee) rendrePanneau();
}

function basculeMoteur(l, ligne, sorte) {
  return el('button', {
    type: 'button', classe: 'bascule-moteur', 'data-lampe': l.id, 'data-rotation': ligne.id,
    'data-garde': 'rotation:' + ligne.id, 'aria-pressed': tourneMaintenant(l.id, ligne.id),
    onclick: () => boutonMoteur(l, ligne, sorte),
  }, ligne.nom);
}

// A motor's or figure's speed slider: it starts a stopped one and stops one pushed to 0.
function curseurVitesseMoteur(l, ligne, etiquette) {
  return curseur({
    etiquette, min: 0, max: 10, pas: 0.5, garde: 'vitesse:' + ligne.id,
    valeur: MoteursCalcul.vitesseDe(allureDe(l.id), ligne, reglage(l.id)),
    format: (v) => vitesseTexte(v),
    surChange: async (v) => {
      const ordre = MoteursCalcul.ordreDuCurseur(v, tourneMaintenant(l.id, ligne.id));
      const pris = await changerAllure(l.id, { quoi: 'vitesse', id: ligne.id, valeur: v });
      if (pris && ordre) tournerVers(l.id, ligne.id, ordre === 'lancer', { auto: true });
    },
  });
}

function curseurCran(l, ligne) {
  return curseur({
    etiquette: 'Vitesse', min: 0, max: ligne.noms.length, pas: 1, garde: 'cran:' + ligne.id,
    valeur: MoteursCalcul.cranDe(allureDe(l.id), ligne, tourneMaintenant(l.id, ligne.id)),
    format: (k) => (k > 0 ? ligne.noms[Math.round(k) - 1] : 'arrêtées'),
    surChange: async (k) => {
      const { ordre, rang } = MoteursCalcul.ordreDuCran(k);
      if (ordre === 'arreter') {
        tournerVers(l.id, ligne.id, false, { auto: true });
        return;
      }
      if (await changerAllure(l.id, { quoi: 'rang', id: ligne.id, valeur: rang })) tournerVers(l.id, ligne.id, true, { auto: true });
    },
  });
}

function lignesMoteurs(l) {
  const fiche = ficheDe(l);
  const entree = ROTATIONS.find((x) => x && x.id === l.id);
  return MoteursCalcul.lignes(capacites(l), entree ? entree.possibles : undefined, fiche ? fiche.boutons : undefined);
}

function sectionMoteurs(l) {
  const lignes = lignesMoteurs(l);
  if (!lignes.moteurs.length && !lignes.figures.length && !lignes.boutons.length) return null;
  const caps = capacites(l);
  const allure = allureDe(l.id);
  const r = reglage(l.id);
  const morceaux = [el('p', { classe: 'aide', texte: 'Chaque moteur se lance et s’arrête d’un appui, à sa propre vitesse. Ils continuent quand vous changez d’ambiance.' })];
  for (const ligne of lignes.moteurs) {
    morceaux.push(el('div', { classe: 'ligne-moteur' }, basculeMoteur(l, ligne, 'moteur'), curseurVitesseMoteur(l, ligne, 'Vitesse')));
  }
  if (lignes.figures.length) {
    const enMarche = lignes.figures.filter((f) => tourneMaintenant(l.id, f.id));
    morceaux.push(el('div', { classe: 'sous-section' },
      el('h4', { texte: 'Figures' }),
      el('p', { classe: 'aide', texte: 'Une figure fait travailler plusieurs moteurs ensemble : elle arrête ceux qu’elle utilise.' }),
      el('div', { classe: 'rangee-moteurs' }, lignes.figures.map((f) => basculeMoteur(l, f, 'figure'))),
      enMarche.map((f) => curseurVitesseMoteur(l, f, enMarche.length > 1 ? 'Vitesse : ' + f.nom : 'Vitesse de la figure'))));
  }
  for (const ligne of lignes.boutons) {
    morceaux.push(el('div', { classe: 'ligne-moteur' }, basculeMoteur(l, ligne, 'bouton'),
      ligne.noms.length ? curseurCran(l, ligne) : null,
      ligne.aide ? el('p', { classe: 'aide', texte: ligne.aide }) : null));
  }
  if (lignes.moteurs.length || lignes.figures.length) {
    const ampleur = allure && Number.isFinite(allure.ampleur) ? allure.ampleur : r.ampleur;
    morceaux.push(curseur({
      etiquette: 'Taille des mouvements', min: 0.05, max: 1, pas: 0.05, garde: 'taille', valeur: ampleur,
      format: (v) => Math.round(v * 100) + ' %',
      surChange: (v) => changerAllure(l.id, { quoi: 'ampleur', valeur: v }),
    }));
    if (caps.sens) {
      morceaux.push(el('div', { classe: 'sous-section' }, el('h4', { texte: 'Sens' }),
        choix([[false, 'Normal'], [true, 'Inversé']], !!(allure && allure.sensInverse === true), async (v) => {
          await changerAllure(l.id, { quoi: 'sensInverse', valeur: v });
          rendrePanneau();
        }, { garde: 'sens' })));
    }
  }
  return section('Moteurs', morceaux);
}
