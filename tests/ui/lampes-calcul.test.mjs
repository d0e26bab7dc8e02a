// Rules of the lamp page and its setting panel: force mapping, what a lamp type lets the
// panel offer, common values, the nearest wheel slot and the card order.
import test from 'node:test';
import assert from 'node:assert/strict';
import { charger } from './charger.mjs';

const nom = charger('app-calcul.js', 'lampes-calcul.js');

test('force kept from 0 to 100, shown from 0 to 255', () => {
  const affichee = nom('forceAffichee');
  const gardee = nom('forceGardee');
  assert.equal(affichee(50), 128);
  assert.equal(affichee(100), 255);
  assert.equal(affichee(140), 255);
  assert.equal(affichee(-5), 0);
  assert.equal(affichee(undefined), 0);
  assert.equal(affichee('80'), 0);
  assert.ok(Math.abs(gardee(128) - 50.196) < 0.001);
  assert.equal(gardee(255), 100);
  assert.equal(gardee(0), 0);
  for (let v = 0; v <= 255; v++) assert.equal(affichee(gardee(v)), v, 'shown value ' + v + ' survives');
});

test('capacities: a missing type offers nothing; a lamp of one tint has six effects', () => {
  const caps = nom('capacitesDeFiche');
  assert.equal(caps(null).couleur, 'aucune');
  assert.equal(caps({ id: 'x' }).zones, 0);
  assert.equal(caps({ capacites: { zones: 4, couleur: 'libre' } }).pointe, false);
  const effets = nom('effetsPour');
  assert.deepEqual(effets({ couleur: 'aucune' }).map(([v]) => v), ['fixe', 'respire', 'clignote', 'coeur', 'bougie', 'orage']);
  assert.equal(effets({ couleur: 'roue' }).length, 8);
});

test('lamp formatters', () => {
  const copies = nom('exemplairesDe');
  const cas = [[undefined, 1], [2.7, 2], [40, 16], [0, 1], [-3, 1], ['3', 1], [NaN, 1], [Infinity, 1]];
  for (const [n, attendu] of cas) assert.equal(copies({ exemplaires: n }), attendu, String(n));
  assert.equal(copies(null), 1);
  assert.equal(nom('plageCanaux')(1, 8), '001 à 008');
  assert.equal(nom('plageCanaux')(505, 1), '505');
  assert.equal(nom('nomCourt')({ nom: 'PAR LED — 7 canaux — mode A' }), 'PAR LED');
  assert.equal(nom('nomCourt')({ nom: 'Barre' }), 'Barre');
  assert.equal(nom('nomCourt')(null), 'Fiche introuvable');
});

test('nearest wheel slot', () => {
  const proche = nom('procheRoue');
  const cran = (couleur) => ({ nom: '', couleur });
  const avecViolet = [cran([255, 0, 0, 0]), cran([0, 0, 255, 0]), cran([150, 0, 255, 0])];
  assert.equal(proche(avecViolet, [70, 0, 255, 0]), 2, 'UV shows the violet slot');
  const sansViolet = [cran([255, 0, 0, 0]), cran([0, 0, 255, 0])];
  assert.equal(proche(sansViolet, [70, 0, 255, 0]), 1, 'else the nearest');
  assert.equal(proche([cran([0, 0, 0, 0]), cran([20, 0, 0, 0])], [10, 0, 0, 0]), 0, 'the earlier wins a tie');
  assert.equal(proche([], [1, 2, 3, 4]), -1);
  assert.equal(proche([cran([1, 1, 1, 1])], undefined), 0);
});

test('all-lamps targets and common values', () => {
  const reglages = { a: { allumee: true }, b: { allumee: false }, c: { allumee: true } };
  const cibles = nom('ciblesDe');
  assert.deepEqual(cibles(['a', 'b', 'c'], (id) => reglages[id]), ['a', 'c']);
  assert.deepEqual(cibles(['b'], (id) => reglages[id]), ['b'], 'none on: all lamps');
  const vitesse = nom('vitesseCommune');
  assert.equal(vitesse([6, 6]), 6);
  assert.equal(vitesse([4, 5, 5.5]), 5, 'mean to the nearest half');
  assert.equal(vitesse([1, 2]), 1.5);
  assert.equal(vitesse([]), 4);
  assert.equal(nom('commun')(['fixe', 'respire']), undefined);
});

test('what moves and what can be chosen', () => {
  const caps = { pointe: true, bras: 0, sens: true, zones: 0 };
  const bras = { pointe: false, bras: 4, sens: true, zones: 0 };
  const r = (x) => Object.assign({ effet: 'fixe', mouvement: 'immobile', bras: 'immobiles', dessin: 'uni' }, x);
  assert.equal(nom('quelqueChoseBouge')(r(), caps, []), false);
  assert.equal(nom('quelqueChoseBouge')(r(), caps, ['pied']), true);
  assert.equal(nom('quelqueChoseBouge')(r({ bras: 'vague' }), bras, []), true);
  assert.equal(nom('brasDansent')(r({ bras: 'vague' }), bras, ['brasCiseaux']), false, 'an arm rotation takes over');
  const sens = nom('sensChoisissable');
  assert.equal(sens(r({ mouvement: 'cercle' }), caps, []), true);
  assert.equal(sens(r({ mouvement: 'hasard' }), caps, []), false, 'a random walk does not loop');
  assert.equal(sens(r({ mouvement: 'cercle' }), caps, ['gaucheDroite']), false, 'a movement rotation runs');
  assert.equal(sens(r({ bras: 'ciseaux' }), bras, []), true);
  assert.equal(nom('estAnime')(r({ dessin: 'vague' }), { zones: 4 }), true);
  assert.equal(nom('estAnime')(r({ dessin: 'vague' }), { zones: 0 }), false);
  assert.equal(nom('bouge')({ pointe: false, bras: 1 }), false);
});

test('a new card order is taken only when it holds exactly the lamps and differs', () => {
  const ok = nom('ordreAcceptable');
  const actuel = ['a', 'b', 'c'];
  const cas = [
    [['b', 'a', 'c'], true],
    [['a', 'b', 'c'], false],
    [['a', 'b'], false],
    [['a', 'a', 'c'], false],
    [['a', 'b', 'x'], false],
    [['a', 'b', 'c', 'd'], false],
    [null, false],
  ];
  for (const [nouveau, attendu] of cas) assert.equal(ok(actuel, nouveau), attendu, JSON.stringify(nouveau));
  assert.deepEqual(nom('deplacer')(actuel, 0, 2), ['b', 'c', 'a']);
});

test('Alt + arrows move by one place or one row, clamped', () => {
  const rang = nom('rangApresTouche');
  assert.equal(rang(1, 6, 4, 'ArrowUp'), 0, 'first row goes to the first place');
  assert.equal(rang(5, 6, 4, 'ArrowRight'), 5, 'the last stays');
  assert.equal(rang(0, 6, 4, 'ArrowLeft'), 0);
  assert.equal(rang(1, 6, 4, 'ArrowDown'), 5);
  assert.equal(rang(2, 6, 4, 'Enter'), 2);
  assert.deepEqual([1, 2, 3].map(nom('rangTexte')), ['1re', '2e', '3e']);
});

test('the placeholder goes to the nearest measured slot, the first of equal distances', () => {
  const plus = nom('emplacementLePlusProche');
  const centres = [{ x: 0, y: 0 }, { x: 100, y: 0 }, { x: 200, y: 0 }];
  assert.equal(plus(centres, 140, 10), 1);
  assert.equal(plus(centres, 50, 0), 0);
  assert.equal(plus([], 0, 0), -1);
});
