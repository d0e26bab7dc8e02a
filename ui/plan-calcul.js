// Pure rules of the room plan: where a lamp hangs without a kept place, where its copies
// go, how a place is kept inside the board, the board's size and the truss drawing.
// The 3-D view reads the same places, so everything here depends only on the document.

const PLAN_BORNES = Object.freeze({ xMin: 0.03, xMax: 0.97, yMin: 0.05, yMax: 0.95 });
const PLAN_RAPPORT = 9 / 16;

// The plan key of copy k: the lamp id for the first, then id "~" k.
function cleExemplaire(id, k = 1) {
  return k <= 1 ? id : id + '~' + k;
}

// A kept place: x and y both finite numbers.
function placeGardee(p) {
  return !!p && typeof p === 'object' && typeof p.x === 'number' && Number.isFinite(p.x)
    && typeof p.y === 'number' && Number.isFinite(p.y);
}

function bornerPlace(x, y) {
  return {
    x: borner(x, PLAN_BORNES.xMin, PLAN_BORNES.xMax),
    y: borner(y, PLAN_BORNES.yMin, PLAN_BORNES.yMax),
  };
}

// The default place of a lamp: bars along the edge of the stage, the others on the truss,
// each group in the lamps' order. `estBarre(l)` tells a bar.
function placeParDefaut(lampes, id, estBarre) {
  const barres = lampes.filter((l) => estBarre(l));
  const autres = lampes.filter((l) => !estBarre(l));
  let r = barres.findIndex((l) => l.id === id);
  if (r >= 0) return { x: 0.12 + (0.76 * (r + 1)) / (barres.length + 1), y: 0.84 };
  r = autres.findIndex((l) => l.id === id);
  if (r < 0) r = 0;
  return { x: 0.1 + (0.8 * (r + 1)) / (autres.length + 1), y: 0.27 };
}

// Distance on the board, a height counting 9/16 of a width.
function distancePlan(a, b) {
  return Math.hypot(a.x - b.x, (a.y - b.y) * PLAN_RAPPORT);
}

function estDegage(p, places) {
  return places.every((q) => distancePlan(p, q) > 0.06);
}

// The spots tried around copy 1, in order, kept inside the usable board.
function spotsAutour(p) {
  const spots = [];
  const ligne = (dy, avecCentre) => {
    if (avecCentre) spots.push({ x: p.x, y: p.y + dy });
    for (let i = 1; i <= 13; i++) {
      spots.push({ x: p.x + 0.07 * i, y: p.y + dy });
      spots.push({ x: p.x - 0.07 * i, y: p.y + dy });
    }
  };
  ligne(0, false);
  for (const dy of [0.12, -0.12, 0.24]) ligne(dy, true);
  return spots.filter((s) => s.x >= 0.03 && s.x <= 0.97 && s.y >= 0.05 && s.y <= 0.95);
}

// The places of every copy of a lamp, in order. `plan` is the document's map;
// `copies(l)` the copy count; `defaut(l)` the default place.
function placesDeLampe(l, lampes, plan, copies, defaut) {
  const carte = plan && typeof plan === 'object' ? plan : {};
  const n = copies(l);
  const places = [];
  for (let k = 1; k <= n; k++) {
    const p = carte[cleExemplaire(l.id, k)];
    places.push(placeGardee(p) ? { x: p.x, y: p.y } : null);
  }
  if (!places[0]) places[0] = defaut(l);
  if (n === 1 || places.every(Boolean)) return places;
  const premiere = places[0];
  const autresLampes = lampes.filter((m) => m.id !== l.id).map((m) => {
    const p = carte[cleExemplaire(m.id, 1)];
    return placeGardee(p) ? { x: p.x, y: p.y } : defaut(m);
  });
  const spots = spotsAutour(premiere);
  for (let k = 1; k < n; k++) {
    if (places[k]) continue;
    const siennes = places.filter(Boolean);
    const spot = spots.find((s) => estDegage(s, siennes) && estDegage(s, autresLampes))
      || spots.find((s) => estDegage(s, siennes));
    places[k] = spot ? { x: spot.x, y: spot.y } : { x: premiere.x, y: premiere.y };
  }
  return places;
}

// The board inside its frame: 16 wide for 9 high, scale of the lamps, narrow mark.
function tailleTableau(largeurCadre, hauteurCadre) {
  const largeur = Math.max(0, Math.min(largeurCadre, (hauteurCadre * 16) / 9));
  return {
    largeur,
    hauteur: largeur * PLAN_RAPPORT,
    echelle: borner(largeur / 1100, 0.7, 1.5),
    etroit: largeur < 700,
  };
}

// One truss piece on the 1600 × 900 drawing: from (x, y), `longueur` long, `epaisseur`
// thick, across (`horizontale`) or downwards. Answers segments [x1, y1, x2, y2] of its
// two tubes, its zigzag and its cross bars.
function treillis(x, y, longueur, epaisseur, horizontale) {
  const point = (le_long, travers) => (horizontale ? [x + le_long, y + travers] : [x + travers, y + le_long]);
  const segment = (a, b) => [...point(a[0], a[1]), ...point(b[0], b[1])];
  const tubes = [segment([0, 0], [longueur, 0]), segment([0, epaisseur], [longueur, epaisseur])];
  const zigzag = [];
  let cote = 0;
  for (let s = 0; s + epaisseur <= longueur; s += epaisseur) {
    zigzag.push(segment([s, cote], [s + epaisseur, epaisseur - cote]));
    cote = epaisseur - cote;
  }
  const barres = [];
  for (let s = 0; s <= longueur; s += 4 * epaisseur) barres.push(segment([s, 0], [s, epaisseur]));
  return { tubes, zigzag, barres };
}

// The title and accessible label of one copy on the plan.
function titreCopie(nom, k, n, adresse) {
  const rang = n > 1 ? ' (' + k + ' sur ' + n + ')' : '';
  return nom + rang + ' — DMX ' + trois(adresse) + ' : glissez-la à sa place, cliquez pour la régler';
}
function etiquetteCopie(nom, k, n, adresse) {
  const rang = n > 1 ? ' (' + k + ' sur ' + n + ')' : '';
  return nom + rang + ', adresse ' + trois(adresse);
}

// The step of an arrow key on a focused copy; null for another key.
function pasTouche(touche, majuscule) {
  const d = majuscule ? 0.05 : 0.01;
  return { ArrowLeft: [-d, 0], ArrowRight: [d, 0], ArrowUp: [0, -d], ArrowDown: [0, d] }[touche] || null;
}
