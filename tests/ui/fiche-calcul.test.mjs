// Rules of the lamp-type editor: names following roles, the channel count, duplicate
// marks, blocked test values, the summary and the additions to wheels and motifs.
import test from 'node:test';
import assert from 'node:assert/strict';
import { charger } from './charger.mjs';

const nom = charger('app-calcul.js', 'lampes-calcul.js', 'declarer-calcul.js', 'fiche-calcul.js');
const canal = (role, zone = 0, n = 'Canal 1') => ({ nom: n, role, zone, repos: 0 });

test('a channel’s name follows its role until written by hand; zones only for colours and tilt', () => {
  const avec = nom('avecRole');
  assert.deepEqual(avec({ nom: 'Canal 3', role: 'fixe', zone: 0, repos: 0 }, 'rouge'), { nom: 'Rouge', role: 'rouge', zone: 0, repos: 0 });
  assert.equal(avec({ nom: 'Rouge', role: 'rouge', zone: 2, repos: 0 }, 'pan').nom, 'Pan');
  assert.equal(avec({ nom: 'Rouge', role: 'rouge', zone: 2, repos: 0 }, 'pan').zone, 0);
  assert.equal(avec({ nom: 'Rouge', role: 'rouge', zone: 2, repos: 0 }, 'tilt').zone, 2);
  assert.equal(avec({ nom: 'Mon rouge', role: 'fixe', zone: 0, repos: 0 }, 'rouge').nom, 'Mon rouge');
  assert.equal(avec({ nom: 'Canal 12', role: 'fixe', zone: 0, repos: 0 }, 'fixe').nom, 'Autre');
  assert.equal(avec({ nom: 'Autre', role: 'fixe', zone: 0, repos: 0 }, 'laser').nom, 'Laser');
  assert.equal(avec({ nom: 'Canal', role: 'fixe', zone: 0, repos: 0 }, 'uv').nom, 'Canal');
  const propres = ['intensite', 'pan', 'remiseAZero', 'motifs', 'roueCouleurs', 'fixe', 'interdit'].map(nom('nomDuRole'));
  assert.deepEqual(propres, ['Intensité', 'Pan', 'Remise à zéro', 'Motifs', 'Roue de couleurs', 'Autre', 'Canal interdit']);
});

test('channel count, zone and rest values are rounded and clamped', () => {
  const n = nom('nombreCanauxLu');
  assert.deepEqual(['8', '0', '99', 'x', '', '2.6', -4].map(n), [8, 1, 64, 1, 1, 3, 1]);
  assert.deepEqual(['3.4', '40', 'a', '-1'].map(nom('zoneLue')), [3, 32, 0, 0]);
  assert.deepEqual(['300', '12.5', ''].map(nom('reposLu')), [255, 13, 0]);
  const avecNombre = nom('avecNombreCanaux');
  const huit = avecNombre([], 8);
  const six = avecNombre(huit.map((c, i) => (i === 2 ? Object.assign({}, c, { role: 'rouge', nom: 'Rouge' }) : c)), 6);
  const retour = avecNombre(six, 8);
  assert.deepEqual(retour.slice(6), [{ nom: 'Canal 7', role: 'fixe', zone: 0, repos: 0 }, { nom: 'Canal 8', role: 'fixe', zone: 0, repos: 0 }]);
  assert.equal(retour[2].role, 'rouge');
});

test('duplicates: roles once on zone 0, four colours once per zone', () => {
  const doubles = (canaux) => [...nom('canauxEnDouble')(canaux)].sort();
  assert.deepEqual(doubles([canal('pan'), canal('pan'), canal('tilt')]), [0, 1]);
  assert.deepEqual(doubles([canal('pan', 0), canal('pan', 2)]), []);
  assert.deepEqual(doubles([canal('ambre', 1), canal('ambre', 1)]), [], 'amber is for the shell to judge');
  assert.deepEqual(doubles([canal('rouge', 1), canal('rouge', 2), canal('rouge', 1), canal('fixe'), canal('fixe')]), [0, 2]);
});

test('a blocked channel is tested at 0 whatever its slider said', () => {
  const v = nom('valeursEssaiFiche')([canal('rouge'), canal('laser'), canal('fixe')], [10, 200, undefined]);
  assert.deepEqual(v, [10, 0, 0]);
});

test('the summary', () => {
  const resume = nom('resumeCapacites');
  assert.equal(resume({ couleur: 'aucune' }, 2, [canal('fixe'), canal('laser')]),
    '2 canaux. Aucun canal n’est encore piloté : donnez à chacun son rôle d’après la notice.');
  assert.equal(resume({ couleur: 'libre', zones: 4, pointe: false, bras: 0, motifs: [], rotations: [] }, 13, [canal('rouge')]),
    '13 canaux. Orvanel saura régler : couleurs à mélanger · 4 zones.');
  assert.equal(resume({ couleur: 'roue', roue: [{}, {}, {}], pointe: true, bras: 4, motifs: ['Sans', 'Étoile'], rotations: [{}, {}] }, 11, [canal('pan')]),
    '11 canaux. Orvanel saura régler : 3 couleurs de roue · elle se pointe · 4 bras · 1 motif · 2 rotations.');
  assert.equal(resume(null, 1, [canal('intensite')]), '1 canal. Orvanel saura régler : une seule teinte (force seulement).');
});

test('wheel and motif additions, slot colours and the new or copied type', () => {
  const cran = nom('cranAjoute');
  assert.deepEqual(cran([], 40), { nom: 'Rouge', couleur: [255, 0, 0, 0], valeur: 40 });
  assert.equal(cran([{ nom: 'Rouge' }, { nom: 'Orange' }], 0).nom, 'Ambre');
  const tous = nom('COULEURS').map((c) => ({ nom: c.nom }));
  assert.equal(cran(tous, 9).nom, 'Rouge', 'all used: the first colour');
  assert.deepEqual([0, 1, 2].map((n) => nom('motifAjoute')(Array(n).fill({}), 5).nom), ['Sans motif', 'Motif 1', 'Motif 2']);
  const colore = nom('cranColore');
  assert.equal(colore({ nom: '', couleur: [0, 0, 0, 0] }, 'Vert').nom, 'Vert');
  assert.equal(colore({ nom: 'Rouge', couleur: [255, 0, 0, 0] }, 'Vert').nom, 'Vert');
  assert.equal(colore({ nom: 'Lagon', couleur: [0, 0, 0, 0] }, 'Cyan').nom, 'Lagon');
  assert.deepEqual(colore({ nom: 'Lagon' }, 'Cyan').couleur, [0, 200, 255, 0]);
  assert.equal(nom('couleurDuCran')({ couleur: [1, 2, 3, 4] }), 'Rouge');
  const vide = nom('ficheVide')(36);
  assert.equal(vide.id, 'perso-10');
  assert.deepEqual(vide.canaux.map((c) => c.nom), ['Canal 1', 'Canal 2', 'Canal 3', 'Canal 4']);
  const source = { id: 'lyre', nom: 'Lyre spot à roue de couleurs — 11 canaux', note: 'n', integree: true, bloques: [], capacites: {}, canaux: [canal('pan')] };
  const copie = nom('copieFiche')(source, true, 37);
  assert.equal(copie.nom, 'Lyre spot à roue de couleurs (ma copie)');
  assert.equal(copie.id, 'perso-11');
  assert.deepEqual([copie.note, 'integree' in copie, 'capacites' in copie, copie.roue], ['', false, false, []]);
  copie.canaux[0].role = 'tilt';
  assert.equal(source.canaux[0].role, 'pan', 'a deep copy');
  assert.equal(nom('copieFiche')(source, false).id, 'lyre');
});

test('sentences about the lamps that use a type', () => {
  assert.equal(nom('texteUtilisateurs')(['A']), 'Cette fiche sert à A : elle suivra vos changements.');
  assert.equal(nom('texteUtilisateurs')(['A', 'B']), 'Cette fiche sert à A, B : elles suivront vos changements.');
  assert.equal(nom('texteFicheUtilisee')(['Vieille']), 'Elle est la fiche de Vieille. Donnez d’abord une autre fiche à cette lampe, ou retirez-la.');
  assert.equal(nom('texteFicheUtilisee')(['A', 'B']), 'Elle est la fiche de A, B. Donnez d’abord une autre fiche à ces lampes, ou retirez-les.');
  assert.equal(nom('texteBoutonFiche')({ canaux: [{ canal: 3, valeur: 255 }, { canal: 4, valeur: 0 }] }), 'canal 3 à 255, canal 4 à 0');
});
