// The screen's icons: line drawings on a 24-unit grid, stroked in the colour of the text
// that carries them. An item is a path text, ['c', cx, cy, r] for a circle or
// ['r', x, y, largeur, hauteur, rayon] for a rectangle. Pages may add their own drawings.

const ICONES = {
  lampe: ['M9 18h6', 'M10 21h4', 'M12 3a6 6 0 0 0-3.6 10.8c.7.6 1.1 1.3 1.1 2.1V16h5v-.1c0-.8.4-1.5 1.1-2.1A6 6 0 0 0 12 3z'],
  plan: [['r', 4, 4, 16, 16, 2.5], 'M4 13h16', 'M13 4v9'],
  spectacle: ['M9 18V6l11-2v12', ['c', 6, 18, 3], ['c', 17, 16, 3], 'M9 9.5l11-2'],
  reglages: ['M4 6h3', 'M11 6h9', ['c', 9, 6, 2], 'M4 12h9', 'M17 12h3', ['c', 15, 12, 2], 'M4 18h1', 'M9 18h11', ['c', 7, 18, 2]],
  eclair: ['M13 2L4 14h7l-1 8 9-12h-7l1-8z'],
  extinction: ['M12 3v8', 'M6.6 6.6a8 8 0 1 0 10.8 0'],
  onde: ['M4 10v4', 'M8 7v10', 'M12 4v16', 'M16 8v8', 'M20 11v2'],
  plus: ['M12 5v14', 'M5 12h14'],
  moins: ['M5 12h14'],
  crayon: ['M4 20l1.2-4.2L16 5l3 3L8.2 18.8 4 20z', 'M14 7l3 3'],
  corbeille: ['M4 7h16', 'M6 7l1 13h10l1-13', 'M9 7V4h6v3', 'M10 11v6', 'M14 11v6'],
  telephone: [['r', 6, 2, 12, 20, 2.5], 'M11 18h2'],
  prise: ['M9 2v5', 'M15 2v5', 'M6 7h12v4a6 6 0 0 1-12 0V7z', 'M12 17v5'],
  coche: ['M5 12.5l4.5 4.5L19 7'],
  alerte: ['M12 3.5L2.5 20h19L12 3.5z', 'M12 10v4.5', 'M12 17.3v.2'],
  recherche: [['c', 10.5, 10.5, 6.5], 'M15.5 15.5L21 21'],
  cible: [['c', 12, 12, 7.5], ['c', 12, 12, 3], 'M12 2v4', 'M12 18v4', 'M2 12h4', 'M18 12h4'],
  copie: [['r', 8, 8, 12, 12, 1.5], 'M5 16H4.5A1.5 1.5 0 0 1 3 14.5v-10A1.5 1.5 0 0 1 4.5 3h10A1.5 1.5 0 0 1 16 4.5V5'],
  retour: ['M9 14L4 9l5-5', 'M4 9h11a5 5 0 0 1 0 10h-3'],
  horloge: [['c', 12, 12, 9], 'M12 7v5l3.5 2'],
  info: [['c', 12, 12, 9], 'M12 11v6', 'M12 7.4v.2'],
  fermer: ['M6 6l12 12', 'M18 6L6 18'],
  fleche: ['M4 12h15', 'M13 6l6 6-6 6'],
  palette: [
    'M12 3a9 9 0 1 0 0 18c1.1 0 2-.9 2-2 0-.5-.2-1-.5-1.3-.3-.4-.5-.8-.5-1.2 0-1.1.9-2 2-2h2.3A4.7 4.7 0 0 0 22 9.8C22 5.9 17.5 3 12 3z',
    ['c', 7.5, 11, 1.2], ['c', 9.5, 7, 1.2], ['c', 14.5, 7, 1.2], ['c', 17.5, 10.5, 1.2],
  ],
  livre: ['M5 4.5A1.5 1.5 0 0 1 6.5 3H19v15H6.5A1.5 1.5 0 0 0 5 19.5v-15z', 'M5 19.5A1.5 1.5 0 0 0 6.5 21H19v-3', 'M9 7h6'],
  pleinEcran: ['M4 9V4h5', 'M15 4h5v5', 'M20 15v5h-5', 'M9 20H4v-5'],
  quitterPleinEcran: ['M9 4v5H4', 'M20 9h-5V4', 'M15 20v-5h5', 'M4 15h5v5'],
  projecteur: [['c', 12, 12, 9], ['c', 12, 12, 4.5]],
  lyre: ['M6 4v7a6 6 0 0 0 12 0V4', ['c', 12, 10.5, 3.5], 'M12 17v3', 'M7 21h10'],
  barre: [['r', 2, 9, 20, 6, 1], 'M7 9v6', 'M12 9v6', 'M17 9v6'],
  multiBras: [
    ['c', 12, 12, 2.5], 'M10.2 10.2L6.3 6.3', 'M13.8 10.2l3.9-3.9', 'M10.2 13.8l-3.9 3.9', 'M13.8 13.8l3.9 3.9',
    ['c', 5, 5, 1.8], ['c', 19, 5, 1.8], ['c', 5, 19, 1.8], ['c', 19, 19, 1.8],
  ],
  doubleTete: [['c', 7.5, 10, 4], ['c', 16.5, 10, 4], 'M7.5 14v4', 'M16.5 14v4', 'M3 19h18'],
  lecture: ['M8 5v14l11-7z'],
  pause: ['M8 5v14', 'M16 5v14'],
  stop: [['r', 6, 6, 12, 12, 1.5]],
  debut: ['M6 5v14', 'M18 5v14l-10-7z'],
  autre: [['r', 4, 4, 16, 16, 3], 'M9 12h6'],
};

const SVG_NS = 'http://www.w3.org/2000/svg';

// The drawing named `nom` (`autre` when unknown) as an SVG element hidden from screen
// readers; its size and colour come from the text that carries it.
function icone(nom) {
  const dessin = Object.prototype.hasOwnProperty.call(ICONES, nom) ? ICONES[nom] : ICONES.autre;
  const svg = document.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('viewBox', '0 0 24 24');
  svg.setAttribute('class', 'icone');
  svg.setAttribute('data-nom', nom);
  svg.setAttribute('aria-hidden', 'true');
  svg.setAttribute('focusable', 'false');
  for (const morceau of dessin) svg.appendChild(traitIcone(morceau));
  return svg;
}

function traitIcone(morceau) {
  if (typeof morceau === 'string') {
    const p = document.createElementNS(SVG_NS, 'path');
    p.setAttribute('d', morceau);
    return p;
  }
  if (morceau[0] === 'c') {
    const c = document.createElementNS(SVG_NS, 'circle');
    c.setAttribute('cx', morceau[1]);
    c.setAttribute('cy', morceau[2]);
    c.setAttribute('r', morceau[3]);
    return c;
  }
  const r = document.createElementNS(SVG_NS, 'rect');
  r.setAttribute('x', morceau[1]);
  r.setAttribute('y', morceau[2]);
  r.setAttribute('width', morceau[3]);
  r.setAttribute('height', morceau[4]);
  r.setAttribute('rx', morceau[5] || 0);
  return r;
}

// Draws its icon into every element below `racine` that names one (`data-icone`).
function dessinerIcones(racine = document) {
  for (const e of racine.querySelectorAll('[data-icone]')) {
    e.replaceChildren(icone(e.getAttribute('data-icone')));
  }
}
