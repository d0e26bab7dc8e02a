// The icon table: every icon the pages name is drawn, and every drawing stays on the
// 24-unit grid (paths walked command by command, circles and rectangles by their bounds).
import test from 'node:test';
import assert from 'node:assert/strict';
import { charger } from './charger.mjs';

const ICONES = charger('icones.js')('ICONES');

const NOMS = ['lampe', 'plan', 'spectacle', 'reglages', 'eclair', 'extinction', 'onde', 'plus', 'moins', 'crayon',
  'corbeille', 'telephone', 'prise', 'coche', 'alerte', 'recherche', 'cible', 'copie', 'retour', 'horloge', 'info',
  'fermer', 'fleche', 'palette', 'livre', 'pleinEcran', 'quitterPleinEcran', 'projecteur', 'lyre', 'barre',
  'multiBras', 'doubleTete', 'lecture', 'pause', 'stop', 'debut', 'autre'];

const ARGUMENTS = { M: 2, L: 2, H: 1, V: 1, C: 6, S: 4, Q: 4, T: 2, A: 7, Z: 0 };

// Every point a path reaches, its end points and control points, in absolute units.
function pointsDuChemin(d) {
  const jetons = d.match(/[a-zA-Z]|-?(?:\d*\.\d+|\d+\.?)(?:e-?\d+)?/g);
  assert.equal(jetons.join('').length, d.replace(/[\s,]/g, '').length, 'only commands and numbers: ' + d);
  assert.match(jetons[0], /^[Mm]$/, 'starts with a move: ' + d);
  const points = [];
  let x = 0;
  let y = 0;
  let debut = [0, 0];
  let i = 0;
  let commande = null;
  while (i < jetons.length) {
    if (/[a-zA-Z]/.test(jetons[i])) commande = jetons[i++];
    const C = commande.toUpperCase();
    assert.ok(C in ARGUMENTS, 'known command ' + commande);
    const relatif = commande !== C;
    if (C === 'Z') {
      [x, y] = debut;
      continue;
    }
    const n = jetons.slice(i, i + ARGUMENTS[C]).map(Number);
    assert.equal(n.length, ARGUMENTS[C], 'enough numbers after ' + commande + ' in ' + d);
    assert.ok(n.every(Number.isFinite), 'numbers in ' + d);
    i += ARGUMENTS[C];
    const ax = (v) => (relatif ? x + v : v);
    const ay = (v) => (relatif ? y + v : v);
    if (C === 'H') x = ax(n[0]);
    else if (C === 'V') y = ay(n[0]);
    else if (C === 'A') [x, y] = [ax(n[5]), ay(n[6])];
    else {
      for (let k = 0; k + 1 < n.length - 2; k += 2) points.push([ax(n[k]), ay(n[k + 1])]);
      [x, y] = [ax(n[n.length - 2]), ay(n[n.length - 1])];
    }
    points.push([x, y]);
    if (C === 'M') {
      debut = [x, y];
      if (commande === 'm') commande = 'l';
      else commande = 'L';
    }
  }
  return points;
}

test('every icon the pages use is in the table', () => {
  for (const n of NOMS) assert.ok(Array.isArray(ICONES[n]) && ICONES[n].length > 0, n);
});

test('every drawing stays on the 24-unit grid', () => {
  const dedans = (v) => v >= 0 && v <= 24;
  for (const [n, dessin] of Object.entries(ICONES)) {
    for (const morceau of dessin) {
      if (typeof morceau === 'string') {
        for (const [x, y] of pointsDuChemin(morceau)) assert.ok(dedans(x) && dedans(y), n + ': ' + morceau + ' reaches ' + x + ',' + y);
      } else if (morceau[0] === 'c') {
        const [, cx, cy, r] = morceau;
        assert.ok(r > 0 && dedans(cx - r) && dedans(cx + r) && dedans(cy - r) && dedans(cy + r), n + ': circle');
      } else {
        assert.equal(morceau[0], 'r', n + ': unknown item');
        const [, x, y, l, h] = morceau;
        assert.ok(l > 0 && h > 0 && dedans(x) && dedans(y) && dedans(x + l) && dedans(y + h), n + ': rectangle');
      }
    }
  }
});
