// Pure rules of the lamp-type editor: shapes and roles offered, a new or copied type, a
// channel following its role, the channel count, the duplicate marks, the test values,
// the summary of what the program will set, and the additions to the wheel and motifs.
// No page element and no bridge here, so the tests can run them apart.

const FORMES = [
  ['projecteur', 'Projecteur (PAR, face, lampe simple)'], ['lyre', 'Lyre (une tête qui se pointe)'],
  ['barre', 'Barre à plusieurs zones'], ['multiBras', 'Araignée, plusieurs bras'], ['doubleTete', 'Deux têtes'], ['autre', 'Autre'],
];

const ROLES = [
  ['Lumière', [['intensite', 'Intensité (gradateur)'], ['rouge', 'Rouge'], ['vert', 'Vert'], ['bleu', 'Bleu'], ['blanc', 'Blanc'],
    ['ambre', 'Ambre'], ['uv', 'UV'], ['strobe', 'Stroboscope']]],
  ['Mouvement', [['pan', 'Pan (gauche-droite)'], ['panFin', 'Pan fin'], ['tilt', 'Tilt (haut-bas)'], ['tiltFin', 'Tilt fin'],
    ['vitesseMoteurs', 'Vitesse des moteurs']]],
  ['Roues', [['roueCouleurs', 'Roue de couleurs'], ['motifs', 'Motifs (gobos)']]],
  ['Autres', [['fixe', 'Autre : valeur fixe']]],
  ['Jamais écrits par Orvanel', [['laser', 'Laser (bloqué)'], ['remiseAZero', 'Remise à zéro (bloquée)'], ['interdit', 'Canal interdit (bloqué)']]],
];

const ROLES_COULEUR = ['rouge', 'vert', 'bleu', 'blanc', 'ambre', 'uv'];
const ROLES_BLOQUES = ['laser', 'remiseAZero', 'interdit'];
const ROLES_AVEC_REPOS = ['fixe', 'strobe', 'vitesseMoteurs'];
const ROLES_UNIQUES_ZONE0 = ['pan', 'panFin', 'tilt', 'tiltFin', 'intensite', 'roueCouleurs', 'motifs'];
const ROLES_UNIQUES_PAR_ZONE = ['rouge', 'vert', 'bleu', 'blanc'];

// A role's own name for a channel: its word without a final part in parentheses and
// without the ending " : valeur fixe".
function nomDuRole(role) {
  for (const [, roles] of ROLES) {
    const trouve = roles.find(([v]) => v === role);
    if (trouve) return trouve[1].replace(/ : valeur fixe$/, '').replace(/ \([^()]*\)$/, '');
  }
  return role;
}

const NOMS_DES_ROLES = ROLES.flatMap(([, roles]) => roles.map(([v]) => nomDuRole(v)));

function avecZone(role) {
  return ROLES_COULEUR.includes(role) || role === 'tilt';
}

// A name the user did not write: "Canal" and digits, or a role's own name.
function nomAutomatique(nom) {
  return /^Canal \d+$/.test(nom) || NOMS_DES_ROLES.includes(nom);
}

// The channel after choosing a role: its zone kept only for colours and tilt, its name
// following the role while it was not written by hand.
function avecRole(canal, role) {
  return Object.assign({}, canal, {
    role,
    zone: avecZone(role) ? canal.zone : 0,
    nom: nomAutomatique(canal.nom) ? nomDuRole(role) : canal.nom,
  });
}

function entierBorne(v, a, b, sinon) {
  const n = typeof v === 'number' ? v : Number(v);
  return Number.isFinite(n) && !(typeof v === 'string' && v.trim() === '') ? borner(Math.round(n), a, b) : sinon;
}
const zoneLue = (v) => entierBorne(v, 0, 32, 0);
const reposLu = (v) => entierBorne(v, 0, 255, 0);
const nombreCanauxLu = (v) => entierBorne(v, 1, 64, 1);

function canalNeuf(numero) {
  return { nom: 'Canal ' + numero, role: 'fixe', zone: 0, repos: 0 };
}

// The channels for a new count: new ones added at the end, the last ones cut.
function avecNombreCanaux(canaux, n) {
  const liste = canaux.slice(0, n);
  while (liste.length < n) liste.push(canalNeuf(liste.length + 1));
  return liste;
}

function ficheVide(ms = Date.now()) {
  return {
    id: 'perso-' + ms.toString(36), marque: '', nom: '', note: '', forme: 'projecteur',
    canaux: [1, 2, 3, 4].map(canalNeuf), roue: [], motifs: [], boutons: [],
  };
}

// A working copy of a library type without the keys the shell adds for the screen; a new
// copy gets its own id, a name of its own and no note.
function copieFiche(f, nouvelle, ms = Date.now()) {
  const copie = cloner(f);
  delete copie.integree;
  delete copie.bloques;
  delete copie.capacites;
  for (const cle of ['canaux', 'roue', 'motifs', 'boutons']) if (!Array.isArray(copie[cle])) copie[cle] = [];
  if (nouvelle) {
    copie.id = 'perso-' + ms.toString(36);
    copie.nom = couper(nomCourt(f) + ' (ma copie)', 60);
    copie.note = '';
  }
  return copie;
}

// The rows holding a key that another channel holds too.
function canauxEnDouble(canaux) {
  const cle = (c) => {
    if (ROLES_UNIQUES_ZONE0.includes(c.role) && c.zone === 0) return c.role + ':0';
    if (ROLES_UNIQUES_PAR_ZONE.includes(c.role)) return c.role + ':' + c.zone;
    return null;
  };
  const comptes = new Map();
  const cles = canaux.map(cle);
  for (const k of cles) if (k !== null) comptes.set(k, (comptes.get(k) || 0) + 1);
  return new Set(cles.flatMap((k, i) => (k !== null && comptes.get(k) > 1 ? [i] : [])));
}

// The values of the live test: 0 for every blocked channel.
function valeursEssaiFiche(canaux, valeurs) {
  return canaux.map((c, i) => (ROLES_BLOQUES.includes(c.role) ? 0 : valeurs[i] || 0));
}

// What the program will be able to set on the type, in one sentence.
function resumeCapacites(caps, n, canaux) {
  const c = caps && typeof caps === 'object' ? caps : {};
  if ((canaux || []).every((x) => x.role === 'fixe' || ROLES_BLOQUES.includes(x.role))) {
    return nbCanaux(n) + '. Aucun canal n’est encore piloté : donnez à chacun son rôle d’après la notice.';
  }
  const morceaux = [];
  if (c.couleur === 'libre') morceaux.push('couleurs à mélanger');
  else if (c.couleur === 'roue') morceaux.push(pluriel(Array.isArray(c.roue) ? c.roue.length : 0, 'couleur') + ' de roue');
  else morceaux.push('une seule teinte (force seulement)');
  if (c.zones > 1) morceaux.push(c.zones + ' zones');
  if (c.pointe) morceaux.push('elle se pointe');
  if (c.bras >= 2) morceaux.push(c.bras + ' bras');
  const motifs = Array.isArray(c.motifs) ? c.motifs.length : 0;
  if (motifs > 1) morceaux.push(pluriel(motifs - 1, 'motif'));
  const rotations = Array.isArray(c.rotations) ? c.rotations.length : 0;
  if (rotations > 0) morceaux.push(pluriel(rotations, 'rotation'));
  return nbCanaux(n) + '. Orvanel saura régler : ' + morceaux.join(' · ') + '.';
}

// The wheel slot that "Ajouter" appends: the first starting colour no slot is named
// after (the first colour when all are), at the wheel channel's test value.
function cranAjoute(roue, valeur) {
  const noms = new Set((roue || []).map((c) => c.nom));
  const couleur = COULEURS.find((c) => !noms.has(c.nom)) || COULEURS[0];
  return { nom: couleur.nom, couleur: couleur.couleur.slice(), valeur };
}

function motifAjoute(motifs, valeur) {
  const n = (motifs || []).length;
  return { nom: n === 0 ? 'Sans motif' : 'Motif ' + n, valeur };
}

// A slot after choosing a starting colour: its bytes, and its name while it was empty or
// one of the starting colours' names.
function cranColore(cran, nomCouleur) {
  const couleur = COULEURS.find((c) => c.nom === nomCouleur) || COULEURS[0];
  const garderNom = cran.nom && !COULEURS.some((c) => c.nom === cran.nom);
  return Object.assign({}, cran, { couleur: couleur.couleur.slice(), nom: garderNom ? cran.nom : couleur.nom });
}

// The starting colour shown for a slot: the one of the same four bytes, else the first.
function couleurDuCran(cran) {
  return (COULEURS.find((c) => egal(c.couleur, cran.couleur)) || COULEURS[0]).nom;
}

function texteBoutonFiche(b) {
  return (Array.isArray(b.canaux) ? b.canaux : []).map((p) => 'canal ' + p.canal + ' à ' + p.valeur).join(', ');
}

// "Cette fiche sert à A, B : elles suivront vos changements."
function texteUtilisateurs(noms) {
  if (!noms.length) return '';
  return 'Cette fiche sert à ' + noms.join(', ') + ' : ' + (noms.length > 1 ? 'elles suivront' : 'elle suivra') + ' vos changements.';
}

// Why a type still used by lamps cannot be deleted.
function texteFicheUtilisee(noms) {
  const plusieurs = noms.length > 1;
  return 'Elle est la fiche de ' + noms.join(', ') + '. Donnez d’abord une autre fiche à ' + (plusieurs ? 'ces lampes' : 'cette lampe')
    + ', ou retirez-' + (plusieurs ? 'les' : 'la') + '.';
}
