// Rules of declaring lamps: address problems, switches, the universe band, the address
// check and its warning, proposed names, the chooser's search and stale copy places.
import test from 'node:test';
import assert from 'node:assert/strict';
import { charger } from './charger.mjs';

const nom = charger('app-calcul.js', 'lampes-calcul.js', 'declarer-calcul.js');
const CANAUX = { par: 8, gros: 16, un: 1 };
const canaux = (l) => CANAUX[l.profil] || 0;
const soucis = (lampes, retirees = []) => Object.fromEntries(nom('soucisDesAdresses')(lampes, retirees, canaux));

test('address problems: missing type, outside the universe, overlaps, removed lamps', () => {
  const lampes = [
    { id: 'a', nom: 'A', profil: 'par', adresse: 1 },
    { id: 'b', nom: 'B', profil: 'par', adresse: 5 },
    { id: 'c', nom: 'C', profil: 'perdu', adresse: 30 },
    { id: 'd', nom: 'D', profil: 'par', adresse: 506 },
    { id: 'e', nom: 'E', profil: 'par', adresse: 505 },
    { id: 'f', nom: 'F', profil: 'par', adresse: 0 },
    { id: 'g', nom: 'G', profil: 'par', adresse: 1.5 },
    { id: 'h', nom: 'H', profil: 'gros', adresse: 12, exemplaires: 3 },
  ];
  assert.deepEqual(soucis(lampes), {
    b: 'Chevauche A', c: 'Fiche introuvable', d: 'Hors de l’univers : au plus 505', f: 'Hors de l’univers : au plus 505',
    g: 'Hors de l’univers : au plus 505', h: 'Chevauche B',
  });
  const retiree = [{ id: 'r', nom: 'Vieille', profil: 'par', adresse: 100 }];
  assert.deepEqual(soucis([{ id: 'n', nom: 'N', profil: 'un', adresse: 107 }], retiree),
    { n: 'Chevauche Vieille (retirée, peut-être encore branchée)' });
  assert.deepEqual(soucis([{ id: 'n', nom: 'N', profil: 'un', adresse: 108 }], retiree), {});
  assert.deepEqual(soucis([{ id: 'x', nom: 'X', profil: 'par', adresse: 3 }, { id: 'y', nom: 'Y', profil: 'par', adresse: 10 }]),
    { y: 'Chevauche X' }, 'an overlapping lamp still takes the channels that are free');
});

test('address switches: 257 raises 1 and 9; 512 and bad addresses show all down', () => {
  const leves = (a) => nom('interrupteursLeves')(a).flatMap((v, i) => (v ? [i + 1] : []));
  assert.deepEqual(leves(257), [1, 9]);
  assert.deepEqual(leves(511), [1, 2, 3, 4, 5, 6, 7, 8, 9]);
  assert.deepEqual(leves(1), [1]);
  for (const a of [512, 0, -3, 12.5, '5', NaN]) assert.deepEqual(leves(a), [], String(a));
  assert.equal(nom('interrupteursLeves')(4).length, 9);
});

test('the universe band: removed first, conflicts marked, ranges cut at 512, bad ones left out', () => {
  const lampes = [
    { id: 'a', nom: 'A', profil: 'par', adresse: 1, exemplaires: 2 },
    { id: 'b', nom: 'B', profil: 'par', adresse: 5 },
    { id: 'c', nom: 'C', profil: 'par', adresse: 509 },
    { id: 'd', nom: 'D', profil: 'perdu', adresse: 40 },
    { id: 'e', nom: 'E', profil: 'par', adresse: 600 },
  ];
  const retirees = [{ id: 'r', nom: 'R', profil: 'un', adresse: 200 }];
  const s = nom('soucisDesAdresses')(lampes, retirees, canaux);
  const rangs = nom('rangsBande')(lampes, retirees, canaux, s, { adresse: 300, canaux: 8 });
  assert.deepEqual(rangs.map((r) => [r.sorte, r.titre]), [
    ['retiree', 'R : retirée, sa place reste gardée'], ['lampe', 'A (×2) : 001 à 008'], ['conflit', 'B : 005 à 012'],
    ['lampe', 'C : 509 à 516'], ['essai', 'La lampe que vous posez'],
  ]);
  assert.equal(rangs[3].largeur, 4 / 512);
  assert.equal(rangs[4].debut, 299 / 512);
  assert.equal(nom('rangsBande')([], [], canaux, new Map(), { adresse: 0, canaux: 8 }).length, 0);
});

test('the address check: 505 is the last place of an 8-channel lamp', () => {
  const v = nom('verifierAdresse');
  assert.deepEqual(v(505, 8), { valide: true, ligne: 'Elle prend 8 canaux, de 505 à 512. Sur l’afficheur de la lampe : 505.' });
  assert.deepEqual(v(506, 8), { valide: false, alerte: 'L’adresse va de 1 à 505 (la lampe prend 8 canaux).' });
  assert.deepEqual(v(7, 1), { valide: true, ligne: 'Elle prend un canal : le 7. Sur l’afficheur de la lampe : 007.' });
  assert.equal(v(512, 1).valide, true);
  for (const a of [0, -1, 2.5, NaN, '3']) assert.equal(v(a, 1).valide, false, String(a));
});

test('the warning: overlaps never block, a twin of the same type suggests copies', () => {
  const autres = [{ id: 'a', nom: 'A', profil: 'par', adresse: 10 }];
  const avert = (profil, adresse, retirees = []) => nom('avertissementAdresse')(autres, retirees, canaux, profil, adresse);
  assert.equal(avert('par', 10), 'Chevauche A : deux lampes sur les mêmes canaux feront la même chose. Si elles sont identiques, gardez-en une seule et réglez plus bas combien sont sur cette adresse.');
  assert.equal(avert('gros', 10), 'Chevauche A : deux lampes sur les mêmes canaux feront la même chose.');
  assert.equal(avert('par', 12), 'Chevauche A : deux lampes sur les mêmes canaux feront la même chose.');
  assert.equal(avert('par', 18), null);
  assert.equal(avert('un', 40, [{ id: 'r', nom: 'R', profil: 'par', adresse: 35 }]),
    'Chevauche R (retirée, peut-être encore branchée) : deux lampes sur les mêmes canaux feront la même chose.');
});

test('the proposed name counts the lamps of the type and keeps 30 characters', () => {
  const fiche = { id: 'par', nom: 'PAR LED RGB — 7 canaux' };
  assert.equal(nom('nomPropose')(fiche, []), 'PAR LED RGB');
  assert.equal(nom('nomPropose')(fiche, [{ profil: 'par' }, { profil: 'x' }, { profil: 'par' }]), 'PAR LED RGB 3');
  const long = { id: 'l', nom: 'Une lyre au nom vraiment beaucoup trop long' };
  assert.equal(nom('nomPropose')(long, [{ profil: 'l' }]), 'Une lyre au nom vraiment beauc');
  assert.equal(nom('couper')('  ééé  ', 2), 'éé');
});

test('the chooser’s search ignores accents and case; every word must be found; own types first', () => {
  const fiches = [
    { id: 'a', nom: 'Lyre spot', marque: 'Éclat', note: '', integree: true },
    { id: 'b', nom: 'PAR 7 canaux', marque: '', note: 'Pour la scène', integree: true },
    { id: 'c', nom: 'Ma lyre ÉTOILE', marque: 'Maison', note: null, integree: false },
  ];
  const ids = (r, f) => nom('filtrerFiches')(fiches, r, f).map((x) => x.id);
  assert.deepEqual(ids(''), ['c', 'a', 'b']);
  assert.deepEqual(ids('LYRE'), ['c', 'a']);
  assert.deepEqual(ids('eclat lyre'), ['a']);
  assert.deepEqual(ids('étoile'), ['c']);
  assert.deepEqual(ids('scene 7'), ['b']);
  assert.deepEqual(ids('lyre', (f) => f.integree), ['a']);
  assert.deepEqual(ids('lyre absente'), []);
});

test('lowering the copies drops the places of the copies that are gone, nothing else', () => {
  const plan = { l1: {}, 'l1~2': {}, 'l1~3': {}, 'l1~x': {}, 'l1~02': {}, l2: {}, 'l2~2': {}, 'l1~9': {} };
  assert.deepEqual(nom('clesCopiesEnTrop')(plan, 'l1', 1, []), ['l1~2', 'l1~3', 'l1~x', 'l1~02', 'l1~9']);
  assert.deepEqual(nom('clesCopiesEnTrop')(plan, 'l1', 3, ['l1~9']), ['l1~x']);
  assert.equal(nom('idLampe')(36 * 36), 'l100');
});
