// Rules of the motors section: rows from the capabilities, speeds and notches shown, what
// a slider asks, gait changes, the exclusions shown at once and the words of speeds.
import test from 'node:test';
import assert from 'node:assert/strict';
import { charger } from './charger.mjs';

const nom = charger('moteurs-calcul.js');
const M = nom('MoteursCalcul');

test('sorteDe: the given sort, else the sort of the id', () => {
  const cas = [
    [{ id: 'x', sorte: 'figure' }, 'figure'], [{ id: 'gaucheDroite' }, 'moteur'], [{ id: 'pied' }, 'moteur'],
    [{ id: 'bras12' }, 'moteur'], [{ id: 'bras' }, 'bouton'], [{ id: 'huit' }, 'figure'], [{ id: 'brasCiseaux' }, 'figure'],
    [{ id: 'strobe-lent' }, 'bouton'], [{ id: 'cercle', sorte: 'autre' }, 'figure'], [null, 'bouton'],
  ];
  for (const [m, attendu] of cas) assert.equal(M.sorteDe(m), attendu, JSON.stringify(m));
});

test('lignes: capabilities first, else the lamp’s possibles; ids once; button gaits cut to five', () => {
  const caps = {
    moteurs: [
      { id: 'gaucheDroite', nom: 'Gauche-droite', sorte: 'moteur' }, { id: 'brasVague', nom: 'Bras en vague', sorte: 'figure' },
      { id: 'gaucheDroite', nom: 'double' }, { id: '', nom: 'vide' }, { nom: 'sans id' }, { id: 'show', sorte: 'bouton' },
      { id: 'flash', nom: 7, sorte: 'bouton' },
    ],
    allures: [
      { bouton: 'show', noms: ['a', '', 'b', 'c', 'd', 'e', 'f', 'g'], defaut: 2, aide: '' },
      { bouton: 'flash', noms: ['x', 'y', 'z'], defaut: 9, aide: 'Aide du pas' },
    ],
  };
  const l = M.lignes(caps, [{ id: 'hautBas', nom: 'Haut-bas' }], [{ id: 'show', aide: 'Aide du bouton' }]);
  assert.deepEqual(l.moteurs, [{ id: 'gaucheDroite', nom: 'Gauche-droite' }]);
  assert.deepEqual(l.figures, [{ id: 'brasVague', nom: 'Bras en vague', danse: true }]);
  assert.deepEqual(l.boutons[0], { id: 'show', nom: 'show', noms: ['a', 'b', 'c', 'd', 'e'], defaut: 2, aide: 'Aide du bouton' });
  assert.deepEqual(l.boutons[1], { id: 'flash', nom: '7', noms: ['x', 'y', 'z'], defaut: 0, aide: 'Aide du pas' });
  const ancien = M.lignes({ moteurs: [] }, [{ id: 'cercle', nom: 'Cercle' }, { id: 'pied' }]);
  assert.deepEqual(ancien.figures, [{ id: 'cercle', nom: 'Cercle', danse: false }]);
  assert.deepEqual(ancien.moteurs, [{ id: 'pied', nom: 'pied' }]);
  assert.deepEqual(M.lignes(undefined, 'rien'), { moteurs: [], figures: [], boutons: [] });
});

test('vitesseDe: kept speed, else the arms’ speed for a dance, else the movement speed, else 3', () => {
  const danse = { id: 'brasVague', danse: true };
  const moteur = { id: 'hautBas' };
  assert.equal(M.vitesseDe({ vitesses: { hautBas: 12 } }, moteur, { vitesseMouvement: 5 }), 10);
  assert.equal(M.vitesseDe({ vitesses: { hautBas: -1 } }, moteur, {}), 0);
  assert.equal(M.vitesseDe({ vitesses: { hautBas: 'vite' } }, moteur, { vitesseMouvement: 5 }), 5);
  assert.equal(M.vitesseDe(undefined, danse, { vitesseBras: 7, vitesseMouvement: 5 }), 7);
  assert.equal(M.vitesseDe(undefined, moteur, { vitesseBras: 7, vitesseMouvement: 5 }), 5);
  assert.equal(M.vitesseDe(null, moteur, null), 3);
  assert.equal(M.vitesseDe({ vitesses: { hautBas: NaN } }, moteur, { vitesseMouvement: Infinity }), 3);
});

test('a slider starts a stopped motor and stops a running one pushed to 0', () => {
  assert.equal(M.ordreDuCurseur(5, false), 'lancer');
  assert.equal(M.ordreDuCurseur(5, true), null);
  assert.equal(M.ordreDuCurseur(0, true), 'arreter');
  assert.equal(M.ordreDuCurseur(0, false), null);
  assert.equal(M.ordreDuCurseur(-1, true), 'arreter');
  assert.equal(M.vitesseAuLancement(0), 3, 'pressing a motor kept at 0 starts it at 3');
  assert.equal(M.vitesseAuLancement(0.5), null);
});

test('button notches: 0 when stopped, the kept rank within the names, else the default, plus one', () => {
  const ligne = { id: 'show', noms: ['a', 'b', 'c'], defaut: 1 };
  assert.equal(M.cranDe({ boutons: { show: 2 } }, ligne, false), 0);
  assert.equal(M.cranDe({ boutons: { show: 2 } }, ligne, true), 3);
  assert.equal(M.cranDe({ boutons: { show: 3 } }, ligne, true), 2);
  assert.equal(M.cranDe({ boutons: { show: 1.5 } }, ligne, true), 2);
  assert.equal(M.cranDe({}, { id: 'x', noms: [], defaut: 0 }, true), 0);
  assert.deepEqual(M.ordreDuCran(0), { ordre: 'arreter' });
  assert.deepEqual(M.ordreDuCran(2), { ordre: 'lancer', rang: 1 });
  assert.deepEqual(M.ordreDuCran(2.6), { ordre: 'lancer', rang: 2 });
});

test('nouvelleAllure: a new gait, the old one untouched, unknown keys kept', () => {
  const ancienne = { vitesses: { cercle: 4 }, boutons: { show: 1 }, futur: [1], sensInverse: true };
  const copie = JSON.parse(JSON.stringify(ancienne));
  const cas = [
    [{ quoi: 'vitesse', id: 'cercle', valeur: 14 }, (a) => a.vitesses.cercle === 10],
    [{ quoi: 'vitesse', id: 'huit', valeur: 'x' }, (a) => a.vitesses.huit === 0 && a.vitesses.cercle === 4],
    [{ quoi: 'ampleur', valeur: 0 }, (a) => a.ampleur === 0.05],
    [{ quoi: 'ampleur', valeur: 2 }, (a) => a.ampleur === 1],
    [{ quoi: 'ampleur', valeur: 0.3 }, (a) => a.ampleur === 0.3],
    [{ quoi: 'sensInverse', valeur: false }, (a) => !('sensInverse' in a)],
    [{ quoi: 'sensInverse', valeur: true }, (a) => a.sensInverse === true],
    [{ quoi: 'rang', id: 'show', valeur: -2 }, (a) => a.boutons.show === 0],
    [{ quoi: 'rang', id: 'show', valeur: 2.5 }, (a) => a.boutons.show === 3],
    [{ quoi: 'rang', id: 'show', valeur: NaN }, (a) => a.boutons.show === 0],
  ];
  for (const [changement, ok] of cas) {
    const a = M.nouvelleAllure(ancienne, changement);
    assert.ok(ok(a), JSON.stringify(changement) + ' → ' + JSON.stringify(a));
    assert.deepEqual(a.futur, [1], 'unknown key kept');
    assert.notEqual(a.vitesses, ancienne.vitesses);
  }
  assert.deepEqual(ancienne, copie, 'the old gait is untouched');
  const vide = M.nouvelleAllure(undefined, { quoi: 'vitesse', id: '__proto__', valeur: 2 });
  assert.equal(Object.getOwnPropertyDescriptor(vide.vitesses, '__proto__').value, 2, 'any id is a plain key');
  assert.deepEqual(vide.boutons, {});
});

test('apresBascule shows the shell’s exclusions at once', () => {
  const b = M.apresBascule;
  assert.deepEqual(b(['gaucheDroite', 'pied'], 'cercle', true), ['pied', 'cercle']);
  assert.deepEqual(b(['cercle'], 'hautBas', true), ['hautBas']);
  assert.deepEqual(b(['hautBas'], 'gaucheDroite', true), ['hautBas', 'gaucheDroite']);
  assert.deepEqual(b(['bras1', 'bras2', 'pied'], 'brasVague', true), ['pied', 'brasVague']);
  assert.deepEqual(b(['brasVague'], 'brasCiseaux', true), ['brasCiseaux']);
  assert.deepEqual(b(['brasCiseaux', 'huit'], 'bras1', true), ['huit', 'bras1']);
  assert.deepEqual(b(['cercle', 'bras1', 'show'], 'pied', true), ['cercle', 'bras1', 'show', 'pied'], 'the foot stops nothing');
  assert.deepEqual(b(['cercle', 'pied'], 'cercle', false), ['pied']);
  assert.deepEqual(b(undefined, 'huit', true), ['huit']);
});

test('speeds and passages in words', () => {
  const cas = [[0, 'arrêté'], [-1, 'arrêté'], [2.4, 'très lent'], [2.5, 'lent'], [4.5, 'moyen'], [6.5, 'rapide'], [8.5, 'très rapide'], [10, 'très rapide']];
  for (const [v, mot] of cas) assert.equal(M.vitesseTexte(v), mot, String(v));
  assert.equal(M.vitesseTexte(0, 'arrêtés'), 'arrêtés');
  assert.equal(M.vitesseTexte(NaN), 'arrêté');
  const passages = [[0, 'd’un coup'], [0.2, 'fondu court'], [0.35, 'fondu moyen'], [0.7, 'fondu lent']];
  for (const [p, mot] of passages) assert.equal(M.passageTexte(p), mot, String(p));
});
