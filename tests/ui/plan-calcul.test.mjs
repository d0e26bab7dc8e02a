// Rules of the room plan: default places, places of the copies, the board's size and the
// truss drawing.
import test from 'node:test';
import assert from 'node:assert/strict';
import { charger } from './charger.mjs';

const nom = charger('app-calcul.js', 'lampes-calcul.js', 'plan-calcul.js');
const proche = (a, b) => Math.abs(a - b) < 1e-9;

// The places of every copy of `l` in a room, with bars named by their id.
function places(lampes, plan, id, barres = []) {
  const estBarre = (l) => barres.includes(l.id);
  const defaut = (m) => nom('placeParDefaut')(lampes, m.id, estBarre);
  return nom('placesDeLampe')(lampes.find((l) => l.id === id), lampes, plan, nom('exemplairesDe'), defaut);
}

test('lamps without a place hang on the truss, bars at the edge of the stage', () => {
  const lampes = [{ id: 'a' }, { id: 'b' }, { id: 'c' }];
  const defaut = nom('placeParDefaut');
  const xs = lampes.map((l) => defaut(lampes, l.id, () => false));
  assert.deepEqual(xs.map((p) => Math.round(p.x * 100) / 100), [0.3, 0.5, 0.7]);
  assert.ok(xs.every((p) => p.y === 0.27));
  const barre = defaut([{ id: 'b' }], 'b', () => true);
  assert.ok(proche(barre.x, 0.5) && barre.y === 0.84);
  const melange = [{ id: 'p' }, { id: 'b1' }, { id: 'q' }];
  const estBarre = (l) => l.id === 'b1';
  assert.ok(proche(defaut(melange, 'q', estBarre).x, 0.1 + 0.8 * 2 / 3), 'ranks counted within each group');
});

test('copy 2 goes 0.07 to the right of copy 1 when that spot is clear', () => {
  const lampes = [{ id: 'a', exemplaires: 2 }];
  const p = places(lampes, {}, 'a');
  assert.ok(proche(p[0].x, 0.5) && proche(p[1].x, 0.57) && p[1].y === 0.27);
});

test('spots beyond the board are dropped: a lamp at x 0.95 puts copy 2 to its left', () => {
  const lampes = [{ id: 'a', exemplaires: 2 }];
  const p = places(lampes, { a: { x: 0.95, y: 0.5 } }, 'a');
  assert.ok(proche(p[1].x, 0.88) && p[1].y === 0.5);
});

test('a spot taken by another lamp is skipped; kept copies stay', () => {
  const lampes = [{ id: 'a', exemplaires: 3 }, { id: 'b' }];
  const plan = { a: { x: 0.5, y: 0.5 }, b: { x: 0.57, y: 0.5 }, 'a~3': { x: 0.2, y: 0.2 } };
  const p = places(lampes, plan, 'a');
  assert.ok(proche(p[1].x, 0.43), 'right side taken by b: the left one');
  assert.deepEqual(p[2], { x: 0.2, y: 0.2 });
});

test('a plan entry that is not a pair of finite numbers counts as no place', () => {
  const lampes = [{ id: 'a' }];
  for (const entree of [{ x: null, y: 0.5 }, { x: 'a', y: 1 }, null, { y: 0.5 }]) {
    const p = places(lampes, { a: entree }, 'a');
    assert.ok(proche(p[0].x, 0.5) && p[0].y === 0.27, JSON.stringify(entree));
  }
  assert.equal(nom('placeGardee')({ x: 0, y: 0 }), true);
  assert.equal(nom('placeGardee')({ x: Infinity, y: 0 }), false);
});

test('with no clear spot at all, a copy takes the first spot clear of its own copies', () => {
  const autres = [];
  for (let i = 0; i < 60; i++) autres.push({ id: 'x' + i });
  const plan = {};
  autres.forEach((l, i) => { plan[l.id] = { x: 0.03 + (i % 15) * 0.0666, y: 0.05 + Math.floor(i / 15) * 0.3 }; });
  const lampes = [{ id: 'a', exemplaires: 2 }, ...autres];
  plan.a = { x: 0.5, y: 0.5 };
  const p = places(lampes, plan, 'a');
  assert.ok(nom('distancePlan')(p[0], p[1]) > 0.06);
});

test('copies keys and places kept inside the board', () => {
  assert.equal(nom('cleExemplaire')('p7', 1), 'p7');
  assert.equal(nom('cleExemplaire')('p7', 3), 'p7~3');
  assert.deepEqual(nom('bornerPlace')(1.4, -0.2), { x: 0.97, y: 0.05 });
  assert.deepEqual(nom('bornerPlace')(0.5, 0.99), { x: 0.5, y: 0.95 });
  assert.deepEqual(nom('pasTouche')('ArrowUp', true), [0, -0.05]);
  assert.deepEqual(nom('pasTouche')('ArrowRight', false), [0.01, 0]);
  assert.equal(nom('pasTouche')('a', false), null);
});

test('the board keeps 16 by 9 inside its frame', () => {
  const t = nom('tailleTableau')(1920, 600);
  assert.ok(Math.abs(t.largeur - 1066.67) < 0.01 && t.hauteur === 600);
  assert.ok(Math.abs(t.echelle - 0.97) < 0.01);
  assert.equal(t.etroit, false);
  assert.equal(nom('tailleTableau')(600, 900).etroit, true);
  assert.equal(nom('tailleTableau')(4000, 4000).echelle, 1.5);
  assert.equal(nom('tailleTableau')(-10, 300).largeur, 0);
});

test('a truss piece: two tubes, a zigzag within its length, a cross bar every 4 thicknesses', () => {
  const t = nom('treillis')(70, 120, 690, 44, false);
  assert.deepEqual(t.tubes, [[70, 120, 70, 810], [114, 120, 114, 810]]);
  assert.equal(t.zigzag.length, 15);
  assert.deepEqual(t.zigzag[0], [70, 120, 114, 164]);
  assert.deepEqual(t.zigzag[1], [114, 164, 70, 208]);
  assert.ok(t.zigzag.every((s) => s[3] <= 810));
  assert.deepEqual(t.barres.map((s) => s[1]), [120, 296, 472, 648]);
  const h = nom('treillis')(70, 92, 1460, 44, true);
  assert.deepEqual(h.tubes[1], [70, 136, 1530, 136]);
});

test('the title and label of a copy', () => {
  assert.equal(nom('titreCopie')('Lyre', 2, 3, 5), 'Lyre (2 sur 3) — DMX 005 : glissez-la à sa place, cliquez pour la régler');
  assert.equal(nom('etiquetteCopie')('Lyre', 1, 1, 12), 'Lyre, adresse 012');
});
