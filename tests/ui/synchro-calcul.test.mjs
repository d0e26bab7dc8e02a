// The synchro's screen-side computations: the tolerant reading of the choices (with the table
// shared with the shell's reader), the title of a music file, the sentences about refused files
// and a finished synchro, the merging of proposed lanes with an act's lanes; and the failure
// that says the shell lacks the command.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { UI, charger } from './charger.mjs';

const nom = charger('app-calcul.js', 'lampes-calcul.js', 'synchro-calcul.js', 'synchro.js');
const S = nom('SynchroCalcul');
const Synchro = nom('Synchro');
const DEFAUT = { style: 'chaleureux', couleurs: [], intensite: 'normale', mouvements: true, sans: [], variante: 0 };

test('the module exposes exactly its names, and the same object as a Node module', () => {
  assert.deepEqual(Object.keys(S).sort(), ['DEFAUT', 'INTENSITES', 'STYLES', 'aDesFeltanes', 'fusionnerVoies', 'libelleMusique',
    'memeCouleur', 'rangerChoix', 'texteFait', 'texteRefusees', 'titreDe'].sort());
  assert.deepEqual(S.DEFAUT, DEFAUT);
  assert.deepEqual([...S.STYLES], ['chaleureux', 'fete', 'elegant', 'perso']);
  assert.deepEqual([...S.INTENSITES], ['douce', 'normale', 'forte']);
  const module = createRequire(import.meta.url)(path.join(UI, 'synchro-calcul.js'));
  assert.deepEqual(Object.keys(module).sort(), Object.keys(S).sort());
});

test('rangerChoix reads the table of choices shared with the shell as the table says for the screen', () => {
  const table = JSON.parse(fs.readFileSync(new URL('../fixtures/choix_synchro.json', import.meta.url), 'utf8'));
  assert.ok(table.cas.length >= 20);
  for (const c of table.cas) {
    const entree = 'texte' in c ? JSON.parse(c.texte) : c.entree;
    const r = S.rangerChoix(entree);
    assert.deepEqual(r, 'ecran' in c ? c.ecran : c.attendu, c.nom);
    assert.deepEqual(Object.keys(r), Object.keys(DEFAUT), c.nom + ': field order');
    assert.deepEqual(S.rangerChoix(r), r, c.nom + ': a second reading changes nothing');
  }
});

test('rangerChoix: absent, a function, copies taken, colours kept whatever the style', () => {
  assert.deepEqual(S.rangerChoix(), DEFAUT);
  assert.deepEqual(S.rangerChoix(() => 1), DEFAUT);
  assert.notEqual(S.rangerChoix(null).couleurs, S.DEFAUT.couleurs, 'a new list each time');
  const rouge = [255, 0, 0, 0];
  const r = S.rangerChoix({ style: 'elegant', couleurs: [rouge, [0, 0, 255, 0]], variante: '12' });
  assert.deepEqual(r, { ...DEFAUT, style: 'elegant', couleurs: [rouge, [0, 0, 255, 0]], variante: 12 });
  r.couleurs[0][0] = 1;
  assert.equal(rouge[0], 255, 'colours are copies');
  for (const v of [-1, 1.5, 4294967296, '', ' ', 'trois', true, [3], NaN, Infinity]) {
    assert.equal(S.rangerChoix({ variante: v }).variante, 0, String(v));
  }
  assert.equal(S.rangerChoix({ variante: 4294967295 }).variante, 4294967295);
});

test('titreDe: paths, extensions, track numbers, underscores and the 60 code points', () => {
  const cas = [
    ['03.mp3', '03'],
    ['C:\\Musiques\\12-Valse_lente.wav', 'Valse lente'],
    ['07 - Le_grand_bal.flac', 'Le grand bal'],
    ['/home/a/musiques/1. Intro.m4a', 'Intro'],
    ['  Slow   du_soir  .mp3', 'Slow du soir'],
    ['1234 - Pas un numéro.mp3', '1234 - Pas un numéro'],
    ['Sans.extension.tropLongue', 'Sans.extension.tropLongue'],
    [undefined, ''],
    [null, ''],
    [42, '42'],
  ];
  for (const [entree, titre] of cas) assert.equal(S.titreDe(entree), titre, String(entree));
  const long = '05-' + 'é'.repeat(58) + ' x' + 'y'.repeat(20) + '.flac';
  const titre = S.titreDe(long);
  assert.equal(titre, 'é'.repeat(58) + ' x');
  // 60 code points, emoji counted once each; a cut before a space is trimmed.
  assert.equal(S.titreDe('🎵'.repeat(70) + '.mp3'), '🎵'.repeat(60));
  assert.equal(S.titreDe('a'.repeat(59) + ' b.mp3'), 'a'.repeat(59));
});

test('libelleMusique drops only a music extension, in any case', () => {
  assert.equal(S.libelleMusique('Valse.WAV'), 'Valse');
  assert.equal(S.libelleMusique('Bal.flac'), 'Bal');
  assert.equal(S.libelleMusique('Vieux.wma'), 'Vieux.wma');
  assert.equal(S.libelleMusique('a.mp3.txt'), 'a.mp3.txt');
});

test('texteRefusees: one name, seven names, the WMA advice, nothing', () => {
  const fin = '. Il lit les musiques MP3, WAV, M4A et FLAC.';
  assert.equal(S.texteRefusees(['notes.txt']), 'Orvanel ne lit pas ce fichier : notes.txt' + fin);
  const sept = ['a.txt', 'b.txt', 'c.txt', 'd.txt', 'e.txt', 'f.txt', 'g.txt'];
  assert.equal(S.texteRefusees(sept), 'Orvanel ne lit pas ces fichiers : a.txt, b.txt, c.txt, d.txt, e.txt et 2 autres' + fin);
  assert.equal(S.texteRefusees(sept.slice(0, 6)), 'Orvanel ne lit pas ces fichiers : a.txt, b.txt, c.txt, d.txt, e.txt et 1 autre' + fin);
  assert.equal(S.texteRefusees(['Achat.M4P', '', 'x.doc']),
    'Orvanel ne lit pas ces fichiers : Achat.M4P, x.doc' + fin + ' Convertissez d’abord vos musiques WMA en MP3.');
  assert.ok(S.texteRefusees(['Vieux.wma']).endsWith(fin + ' Convertissez d’abord vos musiques WMA en MP3.'));
  for (const rien of [[], [''], 'a.txt', null, undefined]) assert.equal(S.texteRefusees(rien), '');
});

test('texteFait: no clear beat, the character words, the count of passages', () => {
  const sansRythme = 'Synchro faite : cette musique n’a pas de rythme bien marqué. Les feltanes suivent ses passages calmes et forts, sans battre la mesure.';
  assert.equal(S.texteFait({ battue: false, caractere: 'rapide', passages: [1, 2, 3] }), sansRythme);
  const fait = (mot, n) => 'Synchro faite : musique ' + mot + ', ' + n + '. Retouchez ce que vous voulez ; « Annuler » enlève tout.';
  assert.equal(S.texteFait(), fait('modérée', '0 passage repéré'));
  assert.equal(S.texteFait(null), fait('modérée', '0 passage repéré'));
  assert.equal(S.texteFait({ battue: true, caractere: 'dansante', passages: [{}] }), fait('dansante', '1 passage repéré'));
  assert.equal(S.texteFait({ battue: 0, caractere: 'lente', passages: [{}, {}, {}, {}] }), fait('lente', '4 passages repérés'));
  assert.equal(S.texteFait({ caractere: 'constructor', passages: 'deux' }), fait('modérée', '0 passage repéré'));
  assert.equal(S.texteFait({ caractere: 'moderee', passages: [1, 2] }), fait('modérée', '2 passages repérés'));
});

test('fusionnerVoies: replaced lanes, kept lanes after the proposed ones, unique ids', () => {
  const bloc = (id) => ({ id, nom: '', debut: 0, duree: 1 });
  const anciennes = [
    { id: 'v-a', nom: 'A', lampes: ['a'], muette: false, blocs: [bloc('b1')] },
    { id: 'v-b', nom: 'B muette', lampes: ['b'], muette: true, blocs: [bloc('b1-2'), bloc('x')] },
    null,
    { id: 'v-ab', nom: 'A et B', lampes: ['a', 'b'], muette: false, blocs: [bloc('y')] },
    { id: 'v-z', nom: 'Partie', lampes: ['z'], muette: false, blocs: [bloc('b1')] },
  ];
  const proposees = [
    { id: 'v-b', nom: 'B', lampes: ['b'], muette: false, blocs: [bloc('b1'), bloc('b1'), bloc('x')], autre: 1 },
    { id: 'v-ab', nom: 'A', lampes: ['a'], muette: false, blocs: [] },
    { id: 'v-ab', nom: 'A bis', lampes: ['a'], muette: false, blocs: [bloc('z')] },
  ];
  const r = S.fusionnerVoies(anciennes, proposees, ['a', 'b']);
  assert.deepEqual(r.map((v) => v.id), ['v-b-2', 'v-ab-2', 'v-ab-3', 'v-b', 'v-ab', 'v-z']);
  assert.deepEqual(r.map((v) => v.nom), ['B', 'A', 'A bis', 'B muette', 'A et B', 'Partie']);
  // b1 is taken by the lane of the removed lamp z, b1-2 by the muted lane.
  assert.deepEqual(r[0].blocs.map((b) => b.id), ['b1-3', 'b1-4', 'x-2']);
  assert.deepEqual(Object.keys(r[0]), ['id', 'nom', 'lampes', 'muette', 'blocs', 'autre'], 'fields kept, in order');
  assert.deepEqual(r[2].blocs.map((b) => b.id), ['z']);
  assert.equal(proposees[0].blocs[0].id, 'b1', 'the proposal is not changed');
  assert.deepEqual(S.fusionnerVoies(undefined, null, null), []);
  assert.deepEqual(S.fusionnerVoies([], proposees.slice(0, 1), []).map((v) => v.blocs.map((b) => b.id)), [['b1', 'b1-2', 'x']]);
});

test('aDesFeltanes and memeCouleur', () => {
  assert.equal(S.aDesFeltanes({ reperes: [], voies: [{ blocs: [] }] }), false);
  assert.equal(S.aDesFeltanes({ reperes: [{ t: 0 }], voies: [] }), true);
  assert.equal(S.aDesFeltanes({ reperes: [], voies: [null, { blocs: [{}] }] }), true);
  assert.equal(S.aDesFeltanes(null), false);
  assert.equal(S.memeCouleur([1, 2, 3, 4], [1, 2, 3, 4]), true);
  assert.equal(S.memeCouleur([1, 2, 3, 4], [1, 2, 3]), false);
  assert.equal(S.memeCouleur([1, 2, 3, 4], [1, 2, 4, 3]), false);
  assert.equal(S.memeCouleur(null, null), false);
});

test('estInconnue knows the failure of a command the shell lacks, and nothing else', () => {
  for (const oui of ['Command proposer_synchro not found', 'COMMAND x   NOT FOUND', 'erreur : command\tfoo not found.', 'Unknown command: proposer_synchro']) {
    assert.equal(Synchro.estInconnue(oui), true, oui);
  }
  for (const non of ['Cet acte est introuvable.', 'command not found', 'Command a b not found', 'File not found', '']) {
    assert.equal(Synchro.estInconnue(non), false, non);
  }
  assert.equal(Synchro.estInconnue(new Error('Command proposer_synchro not found')), true);
});

test('the wait text, and the texts of the window as they stand', () => {
  assert.equal(Synchro.texteAttente(), 'Orvanel écoute la musique…');
  assert.equal(Synchro.TEXTES.poser, 'Poser les feltanes');
  assert.equal(Synchro.TEXTES.deja, 'Les feltanes déjà posées sur cet acte seront remplacées. « Annuler » vous les rendra.');
  assert.equal(Object.keys(Synchro.TEXTES).length, 14);
});
