// Pure rules of the lamp page and of its setting panel: the lists offered, the force
// kept from 0 to 100 and shown from 0 to 255, what a lamp type lets the panel offer, the
// common values of several lamps, the nearest wheel slot and the order of the cards.

// What a lamp without a lamp type can do: nothing.
const SANS_CAPACITE = Object.freeze({
  couleur: 'aucune', roue: [], motifs: [], zones: 0, pointe: false, bras: 0,
  rotations: [], sens: false, moteurs: [], allures: [],
});

const COULEURS = [
  ['Rouge', [255, 0, 0, 0]], ['Orange', [255, 70, 0, 0]], ['Ambre', [255, 120, 0, 0]],
  ['Jaune', [255, 200, 0, 0]], ['Vert', [0, 255, 0, 0]], ['Cyan', [0, 200, 255, 0]],
  ['Bleu', [0, 0, 255, 0]], ['Bleu nuit', [0, 10, 120, 0]], ['Violet', [150, 0, 255, 0]],
  ['UV', [70, 0, 255, 0]], ['Rose', [255, 30, 120, 20]], ['Blanc chaud', [180, 95, 0, 230]],
  ['Blanc', [60, 60, 60, 255]],
].map(([nom, couleur]) => ({ nom, couleur }));

const EFFETS = [
  ['fixe', 'Fixe'], ['respire', 'Respire'], ['clignote', 'Clignote'], ['coeur', 'Cœur'],
  ['bougie', 'Bougie'], ['arcEnCiel', 'Arc-en-ciel'], ['orage', 'Orage'], ['multicolore', 'Multicolore'],
];
const EFFETS_COULEUR = ['multicolore', 'arcEnCiel'];
const MOUVEMENTS = [
  ['immobile', 'Immobile'], ['gaucheDroite', 'Gauche-droite'], ['hautBas', 'Haut-bas'],
  ['cercle', 'Cercle'], ['huit', 'En huit'], ['hasard', 'Au hasard'],
];
const BRAS = [['immobiles', 'Immobiles'], ['vague', 'En vague'], ['ciseaux', 'En ciseaux']];
const DESSINS = [
  ['uni', 'Toute pareille'], ['vague', 'Vague'], ['chenille', 'Chenille'],
  ['arcEnCiel', 'Arc-en-ciel'], ['gouttes', 'Gouttes'],
];

// Rotations that take over the movement choice, and those that take over the arms.
const ROTATIONS_MOUVEMENT = ['gaucheDroite', 'hautBas', 'cercle', 'huit', 'hasard', 'pied'];
const ROTATIONS_BRAS = ['brasVague', 'brasCiseaux'];

// Force: kept from 0 to 100, shown from 0 to 255 like a DMX channel.
function forceAffichee(force) {
  const f = typeof force === 'number' && Number.isFinite(force) ? force : 0;
  return Math.round((borner(f, 0, 100) * 255) / 100);
}
function forceGardee(affichee) {
  return (affichee * 100) / 255;
}

// The capabilities of a lamp type as the shell prepared them; a type missing, or missing
// its capabilities, offers nothing.
function capacitesDeFiche(fiche) {
  if (!fiche || typeof fiche.capacites !== 'object' || fiche.capacites === null) return SANS_CAPACITE;
  return Object.assign({}, SANS_CAPACITE, fiche.capacites);
}

// The short name of a lamp type: its name up to the first " — ".
function nomCourt(fiche) {
  if (!fiche) return 'Fiche introuvable';
  const nom = String(fiche.nom === undefined || fiche.nom === null ? '' : fiche.nom);
  const i = nom.indexOf(' — ');
  return i >= 0 ? nom.slice(0, i) : nom;
}

// The copy count of a lamp: floored and clamped to 1..16, 1 when unusable.
function exemplairesDe(l) {
  const n = l ? l.exemplaires : undefined;
  if (typeof n !== 'number' || !Number.isFinite(n)) return 1;
  return borner(Math.floor(n), 1, 16);
}

// The channels of a lamp: "001 à 008", or "001" for a lamp of one channel.
function plageCanaux(adresse, canaux) {
  if (canaux > 1) return trois(adresse) + ' à ' + trois(adresse + canaux - 1);
  return trois(adresse);
}

// The effects offered: a lamp of one tint has no colour effects.
function effetsPour(caps) {
  return caps.couleur === 'aucune' ? EFFETS.filter(([v]) => !EFFETS_COULEUR.includes(v)) : EFFETS;
}

function estEffetCouleur(effet) {
  return EFFETS_COULEUR.includes(effet);
}

// A lamp that moves: it points, or it has at least two arms.
function bouge(caps) {
  return !!caps.pointe || caps.bras >= 2;
}

function estAnime(r, caps) {
  return r.effet !== 'fixe' || (caps.zones > 1 && r.dessin !== 'uni');
}

function mouvementTourne(tournent) {
  return (tournent || []).some((id) => ROTATIONS_MOUVEMENT.includes(id));
}
function brasTournent(tournent) {
  return (tournent || []).some((id) => ROTATIONS_BRAS.includes(id));
}

// The arms dance when their motion is not still and no arm rotation runs.
function brasDansent(r, caps, tournent) {
  return caps.bras >= 2 && r.bras !== 'immobiles' && !brasTournent(tournent);
}

// Something moves: a rotation of the head or of the arms, a movement, or dancing arms.
function quelqueChoseBouge(r, caps, tournent) {
  return mouvementTourne(tournent) || brasTournent(tournent)
    || (caps.pointe && r.mouvement !== 'immobile') || brasDansent(r, caps, tournent);
}

// The sense can be chosen when no movement rotation runs and the lamp loops.
function sensChoisissable(r, caps, tournent) {
  if (!caps.sens || mouvementTourne(tournent)) return false;
  const boucle = caps.pointe && r.mouvement !== 'immobile' && r.mouvement !== 'hasard';
  return boucle || brasDansent(r, caps, tournent);
}

// The wheel slot shown for a colour: UV shows as the Violet slot when there is one, else
// the slot of least squared difference, the earlier winning a tie; -1 for an empty wheel.
function procheRoue(roue, couleur) {
  if (!Array.isArray(roue) || roue.length === 0) return -1;
  const c = Array.isArray(couleur) ? couleur : [];
  if (egal(c, [70, 0, 255, 0])) {
    const violet = roue.findIndex((cran) => egal(cran.couleur, [150, 0, 255, 0]));
    if (violet >= 0) return violet;
  }
  let meilleur = 0;
  let ecart = Infinity;
  roue.forEach((cran, i) => {
    const d = [0, 1, 2, 3].reduce((s, k) => {
      const a = Number.isFinite(c[k]) ? c[k] : 0;
      const b = Array.isArray(cran.couleur) && Number.isFinite(cran.couleur[k]) ? cran.couleur[k] : 0;
      return s + (a - b) * (a - b);
    }, 0);
    if (d < ecart) {
      ecart = d;
      meilleur = i;
    }
  });
  return meilleur;
}

// The targets of the all-lamps panel: the lamps that are on, or all when none is.
function ciblesDe(ids, reglageDe) {
  const allumees = ids.filter((id) => reglageDe(id).allumee);
  return allumees.length > 0 ? allumees : ids.slice();
}

function moyenne(valeurs) {
  const nombres = valeurs.filter((v) => typeof v === 'number' && Number.isFinite(v));
  return nombres.length ? nombres.reduce((s, v) => s + v, 0) / nombres.length : 0;
}

function auDemi(v) {
  return Math.round(v * 2) / 2;
}

// The value all share, or none.
function commun(valeurs) {
  return valeurs.length > 0 && valeurs.every((v) => v === valeurs[0]) ? valeurs[0] : undefined;
}

// The effect speed of several lamps: the common one, else the mean to the nearest half;
// 4 when that gives 0.
function vitesseCommune(valeurs) {
  const c = commun(valeurs);
  const v = c !== undefined && Number.isFinite(c) ? c : auDemi(moyenne(valeurs));
  return v === 0 ? 4 : v;
}

// A new order of lamp ids is taken only when it holds exactly the current lamps and
// differs from the current order.
function ordreAcceptable(actuel, nouveau) {
  if (!Array.isArray(nouveau) || nouveau.length !== actuel.length) return false;
  const vus = new Set();
  for (const id of nouveau) {
    if (vus.has(id) || !actuel.includes(id)) return false;
    vus.add(id);
  }
  return !egal(actuel, nouveau);
}

// Moves the element at `de` to `vers` in a copy of the list.
function deplacer(liste, de, vers) {
  const copie = liste.slice();
  const [x] = copie.splice(de, 1);
  copie.splice(vers, 0, x);
  return copie;
}

// Where Alt + an arrow takes the card at `rang` among `total`, with `colonnes` per row.
function rangApresTouche(rang, total, colonnes, touche) {
  const pas = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -colonnes, ArrowDown: colonnes }[touche];
  if (pas === undefined || total === 0) return rang;
  return borner(rang + pas, 0, total - 1);
}

// "1re" for the first place, then "2e", "3e"…
function rangTexte(n) {
  return n === 1 ? '1re' : n + 'e';
}

// The slot whose measured centre is nearest the point; the first of equal distances.
function emplacementLePlusProche(centres, x, y) {
  let meilleur = -1;
  let distance = Infinity;
  centres.forEach((c, i) => {
    const d = Math.hypot(c.x - x, c.y - y);
    if (d < distance) {
      distance = d;
      meilleur = i;
    }
  });
  return meilleur;
}
