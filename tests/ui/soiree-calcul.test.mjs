// The evening page's pure rules: clock, length and count texts, state words and chips, the
// piece line, insertion places and new orders, where dropped music goes, the proposed name,
// the copy line, and the tolerant readings of an evening and of the evening in play.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { charger } from './charger.mjs';

const S = charger('soiree-calcul.js')('SoireeCalcul');

test('clock texts', () => {
  const cas = [[65.9, '1:05'], [3725, '62:05'], [-3, '0:00'], [0, '0:00'], [59.999, '0:59'],
    ['12', '0:00'], [NaN, '0:00'], [Infinity, '0:00'], [null, '0:00']];
  for (const [s, t] of cas) assert.equal(S.chrono(s), t, String(s));
});

test('an evening length in words: a short known length is never empty, hours from 60 minutes', () => {
  const cas = [[29, '1 min'], [89, '1 min'], [90, '2 min'], [2820, '47 min'], [3569, '59 min'], [3570, '1 h 00'],
    [3599, '1 h 00'], [4320, '1 h 12'], [0, ''], [-10, ''], ['600', ''], [NaN, ''], [undefined, '']];
  for (const [s, t] of cas) assert.equal(S.dureeTexte(s), t, String(s));
});

test('the count and length line', () => {
  const cas = [[[12, 2820], '12 morceaux · 47 min'], [[1, 0], '1 morceau'], [[0, 0], 'Aucun morceau'],
    [[2.7, 120], '2 morceaux · 2 min'], [[3, 0], '3 morceaux'], [[-2, 60], 'Aucun morceau · 1 min'], [['4', 0], 'Aucun morceau']];
  for (const [[n, s], t] of cas) assert.equal(S.piedTexte(n, s), t, JSON.stringify([n, s]));
});

test('state words and chip kinds; an unknown state reads waiting', () => {
  const cas = [
    ['attente', undefined, 'En attente', ''],
    ['preparation', undefined, 'Orvanel écoute…', 'accent'],
    ['preparation', 0.426, 'Orvanel écoute… 43 %', 'accent'],
    ['preparation', 1.7, 'Orvanel écoute… 100 %', 'accent'],
    ['preparation', -1, 'Orvanel écoute… 0 %', 'accent'],
    ['preparation', '0.5', 'Orvanel écoute…', 'accent'],
    ['pret', 0.5, 'Feltanes prêtes', 'ok'],
    ['retouche', null, 'Feltanes retouchées', 'accent'],
    ['introuvable', null, 'Musique introuvable', 'alerte'],
    ['illisible', null, 'Musique illisible', 'alerte'],
    ['sansSynchro', null, 'Sans Synchro', 'alerte'],
    ['prêt', null, 'En attente', ''],
    [undefined, 0.3, 'En attente', ''],
    ['toString', null, 'En attente', ''],
  ];
  for (const [etat, av, mot, puce] of cas) {
    assert.equal(S.texteEtat(etat, av), mot, String(etat));
    assert.equal(S.puceEtat(etat), puce, String(etat));
  }
  assert.deepEqual(S.ETATS, ['attente', 'preparation', 'pret', 'retouche', 'introuvable', 'illisible', 'sansSynchro']);
});

test('playable pieces: first and next, skipping missing and unreadable music', () => {
  const m = (etat) => ({ etat });
  const liste = [m('introuvable'), m('pret'), m('illisible'), m('sansSynchro'), m('illisible')];
  assert.equal(S.premierJouable(liste), 1);
  assert.equal(S.suivantJouable(liste, 1), 3);
  assert.equal(S.suivantJouable(liste, 3), -1);
  assert.equal(S.premierJouable([m('illisible')]), -1);
  assert.equal(S.premierJouable('rien'), -1);
  assert.equal(S.jouable(undefined), true);
  assert.equal(S.jouable(m('attente')), true);
});

test('the piece line', () => {
  const cas = [[[2, 12, 'Valse'], '3 / 12 · Valse'], [[0, 0, ''], '1 / 1'], [[-1, 4, 'A'], '1 / 4 · A'],
    [[2.9, 5.5, undefined], '3 / 5'], [['2', 5, 'B'], '1 / 5 · B'], [[6, 0, ''], '7 / 7']];
  for (const [[r, t, titre], attendu] of cas) assert.equal(S.texteRang(r, t, titre), attendu);
});

test('insertion place under a position: counts the middles strictly above it', () => {
  const milieux = [10, 30, 50];
  const cas = [[5, 0], [10, 0], [11, 1], [30, 1], [31, 2], [60, 3], [NaN, 3], ['40', 3]];
  for (const [y, k] of cas) assert.equal(S.rangSous(y, milieux), k, String(y));
  for (const y of [-100, 0, 500, NaN]) assert.equal(S.rangSous(y, []), 0);
});

test('the new order of a move; a place just before or after itself moves nothing', () => {
  const o = ['a', 'b', 'c', 'd'];
  const cas = [[0, 2, 'bacd'], [1, 0, 'bacd'], [3, 0, 'dabc'], [0, 4, 'bcda'], [1, 1, 'abcd'], [1, 2, 'abcd'],
    [0, 9, 'bcda'], [4, 0, 'abcd'], [-1, 0, 'abcd'], [2, -5, 'cabd'], [1.5, 0, 'abcd'], [1, 2.5, 'abcd'], [1, '0', 'abcd']];
  for (const [de, vers, attendu] of cas) {
    assert.equal(S.deplacer(o, de, vers).join(''), attendu, JSON.stringify([de, vers]));
  }
  assert.deepEqual(o, ['a', 'b', 'c', 'd'], 'the given order is never changed');
  assert.deepEqual(S.deplacer('x', 0, 1), []);
  assert.equal(S.memeOrdre(['a', 'b'], ['a', 'b']), true);
  assert.equal(S.memeOrdre(['a', 'b'], ['b', 'a']), false);
  assert.equal(S.memeOrdre(['a'], ['a', 'b']), false);
  assert.equal(S.memeOrdre(null, null), false);
});

test('where dropped music goes', () => {
  const cas = [[[0, 5], -1], [[3, 5], 2], [[5, 5], null], [[2.5, 5], 1], [[-4, 5], -1], [[1, 5], 0], [[9, 5], null],
    [[0, 0], null], [[3, 0], null], [[NaN, 5], null], [['2', 5], null], [[2, undefined], null]];
  for (const [[rang, n], a] of cas) assert.equal(S.apresDe(rang, n), a, JSON.stringify([rang, n]));
});

test('the proposed name of a new evening, on the local day', () => {
  assert.equal(S.nomDuJour(new Date(2026, 10, 21, 23, 30)), 'Soirée du 21/11');
  assert.equal(S.nomDuJour(new Date(2027, 0, 3, 0, 5)), 'Soirée du 03/01');
  assert.match(S.nomDuJour(new Date('nimporte')), /^Soirée du \d\d\/\d\d$/);
  assert.match(S.nomDuJour(), /^Soirée du \d\d\/\d\d$/);
});

test('retouched pieces and the title of the question', () => {
  assert.equal(S.retouches([{ etat: 'retouche' }, { etat: 'pret' }, { etat: 'retouche' }, null]), 2);
  assert.equal(S.retouches('x'), 0);
  assert.equal(S.texteRetouches(2), '2 morceaux ont été retouchés à la main.');
  assert.equal(S.texteRetouches(1), '1 morceau a été retouché à la main.');
});

test('the copy line', () => {
  const cas = [[[3, 12], 'Orvanel copie vos musiques… 3 sur 12'], [[15, 12], 'Orvanel copie vos musiques… 12 sur 12'],
    [[2.7, 12.9], 'Orvanel copie vos musiques… 2 sur 12'], [[0, 0], 'Orvanel copie vos musiques…'],
    [['1', 3], 'Orvanel copie vos musiques…'], [[1, -3], 'Orvanel copie vos musiques…']];
  for (const [[f, t], attendu] of cas) assert.equal(S.texteCopie(f, t), attendu);
});

test('a piece read with tolerance', () => {
  assert.deepEqual(S.morceau({ acte: 'morceau-1', titre: 'Valse', musique: 'valse.mp3', duree: 180, etat: 'preparation', avancement: 1.4, erreur: 'x' }),
    { acte: 'morceau-1', titre: 'Valse', musique: 'valse.mp3', duree: 180, etat: 'preparation', avancement: 1, erreur: 'x' });
  const vide = { acte: '', titre: '', musique: '', duree: 0, etat: 'attente', avancement: null, erreur: null };
  for (const v of [null, 12, 'texte', [], {}]) assert.deepEqual(S.morceau(v), vide, JSON.stringify(v));
  for (const d of [-5, '180', NaN, Infinity, null]) assert.equal(S.morceau({ duree: d }).duree, 0, String(d));
  assert.equal(S.morceau({ etat: 'Pret' }).etat, 'attente');
  assert.equal(S.morceau({ erreur: '' }).erreur, null);
  assert.equal(S.morceau({ avancement: '0.5' }).avancement, null);
});

test('an evening read with tolerance: pieces without act dropped, end, modifiable, notice', () => {
  const s = S.soiree({
    id: 'soiree-1', nom: 'Bal', choix: { style: 'fete' }, fin: 'noir',
    morceaux: [{ acte: 'morceau-1', etat: 'pret' }, { titre: 'sans acte' }, 'x', { acte: 'morceau-2', etat: 'pręt' }],
    modifiable: false, avis: 'Attention',
  });
  assert.deepEqual(s.morceaux.map((m) => [m.acte, m.etat]), [['morceau-1', 'pret'], ['morceau-2', 'attente']]);
  assert.deepEqual([s.id, s.nom, s.fin, s.modifiable, s.avis], ['soiree-1', 'Bal', 'noir', false, 'Attention']);
  assert.deepEqual(s.choix, { style: 'fete' });
  const cas = [
    [{ fin: 'Noir' }, 'fin', 'lampes'], [{}, 'modifiable', true], [{ modifiable: null }, 'modifiable', true],
    [{ modifiable: 0 }, 'modifiable', true], [{ avis: '' }, 'avis', null], [{ choix: [] }, 'choix', null],
    [{ choix: null }, 'choix', null], [{ id: 5 }, 'id', ''], [{ morceaux: {} }, 'morceaux', []],
  ];
  for (const [v, cle, attendu] of cas) assert.deepEqual(S.soiree(v)[cle], attendu, JSON.stringify(v));
  assert.deepEqual(S.soiree('rien'), { id: '', nom: '', choix: null, fin: 'lampes', morceaux: [], modifiable: true, avis: null });
});

test('the evening in play read from the snapshot', () => {
  for (const s of [undefined, null, [], 'x', { id: '' }, { id: 3 }, { nom: 'sans id' }]) {
    assert.equal(S.enCours({ soiree: s }), null, JSON.stringify(s));
  }
  assert.equal(S.enCours(null), null);
  assert.equal(S.enCours({}), null);
  assert.deepEqual(S.enCours({ soiree: { id: 's', nom: 'Bal', rang: 2.9, total: 5, acte: 'morceau-3', titre: 'T', suivant: 'U', finie: true } }),
    { id: 's', nom: 'Bal', rang: 2, total: 5, acte: 'morceau-3', titre: 'T', suivant: 'U', finie: true });
  assert.deepEqual(S.enCours({ soiree: { id: 's', rang: -1, total: '5', suivant: '', finie: 'true' } }),
    { id: 's', nom: '', rang: 0, total: 0, acte: '', titre: '', suivant: null, finie: false });
});

test('known length of the pieces, and evening pieces by their id', () => {
  assert.equal(S.dureeTotale([{ duree: 60 }, { duree: -5 }, { duree: '30' }, null, { duree: 30.5 }]), 90.5);
  assert.equal(S.dureeTotale('x'), 0);
  assert.deepEqual(['morceau-1', 'perso-1', 'Morceau-1', 5, null].map(S.estUnMorceau), [true, false, false, false, false]);
  assert.equal(S.MORCEAU, 'morceau-');
});

test('loaded as a module, the calculations offer exactly their names and work without a page', () => {
  const require = createRequire(import.meta.url);
  const M = require('../../ui/soiree-calcul.js');
  assert.deepEqual(Object.keys(M).sort(), Object.keys(S).sort());
  for (const nom of ['MORCEAU', 'ETATS', 'estUnMorceau', 'chrono', 'dureeTexte', 'piedTexte', 'texteEtat', 'puceEtat', 'jouable',
    'premierJouable', 'suivantJouable', 'texteRang', 'rangSous', 'deplacer', 'memeOrdre', 'apresDe', 'nomDuJour', 'retouches',
    'texteRetouches', 'texteCopie', 'enCours', 'morceau', 'soiree', 'dureeTotale']) assert.ok(nom in M, nom);
  assert.equal(M.piedTexte(12, 2820), '12 morceaux · 47 min');
});

test('names kept from a list, and the key that tells the evening in play has moved', () => {
  assert.deepEqual(S.nonVides(['a.mp3', '', 3, null, 'b c.flac', ['x']]), ['a.mp3', 'b c.flac']);
  for (const x of [undefined, null, 'a.mp3', { 0: 'a' }]) assert.deepEqual(S.nonVides(x), []);
  const e = { id: 's1', acte: 'morceau-1', finie: false };
  assert.equal(S.cleEnCours(null), '');
  assert.equal(S.cleEnCours(e), S.cleEnCours({ ...e, rang: 4, titre: 'autre' }));
  // Each of the three changes the key: another evening, another piece, the end.
  for (const autre of [{ id: 's2' }, { acte: 'morceau-2' }, { finie: true }]) assert.notEqual(S.cleEnCours({ ...e, ...autre }), S.cleEnCours(e));
  // An id holding what would be a separator elsewhere cannot pass for another pair.
  assert.notEqual(S.cleEnCours({ id: 'a-b', acte: 'c', finie: false }), S.cleEnCours({ id: 'a', acte: 'b-c', finie: false }));
});

test('a piece named by its title, else its music, else its place when its act cannot be read', () => {
  const cas = [
    [{ titre: 'Valse', musique: 'valse.mp3' }, 0, 'Valse'],
    // Its act gives no title: the music as the row shows it.
    [{ titre: '', musique: '03 - Valse.mp3' }, 2, '03 - Valse.mp3'],
    // Its act cannot be read (its folder on a disk that is absent): neither is known.
    [{ acte: 'morceau-1', titre: '', musique: '' }, 1, 'Morceau 2'],
    [S.morceau({ acte: 'morceau-1', etat: 'introuvable' }), 0, 'Morceau 1'],
    [{ titre: 7, musique: null }, 3.9, 'Morceau 4'],
    [null, -1, 'Morceau 1'],
    [undefined, undefined, 'Morceau 1'],
  ];
  for (const [m, rang, nom] of cas) assert.equal(S.nomMorceau(m, rang), nom, JSON.stringify([m, rang]));
});

test('a piece whose act could be read earlier keeps being named by its music once it cannot', () => {
  const connues = new Map();
  const lus = [S.morceau({ acte: 'm1', titre: '', musique: 'valse.mp3' }), S.morceau({ acte: 'm2', titre: 'Tango', musique: 'tango.flac' })];
  S.retenirMusiques(lus, connues);
  assert.deepEqual([...connues], [['m1', 'valse.mp3'], ['m2', 'tango.flac']]);
  // The acts' disk is gone: the evening read again gives neither title nor music.
  const perdus = ['m2', 'm1', 'm3'].map((acte) => S.morceau({ acte, etat: 'introuvable' }));
  S.retenirMusiques(perdus, connues);
  assert.deepEqual(perdus.map((m, i) => S.nomMorceau(m, i)), ['tango.flac', 'valse.mp3', 'Morceau 3']);
  // Back: what the act says again wins.
  const revenus = [S.morceau({ acte: 'm1', titre: 'Valse', musique: 'valse-2.mp3' })];
  S.retenirMusiques(revenus, connues);
  assert.equal(S.nomMorceau(revenus[0], 0), 'Valse');
  assert.equal(connues.get('m1'), 'valse-2.mp3');
});
