// The rehearsal window's pure rules: the remembered volume, times, the act's length, where a
// click on the timeline goes, the act groups, the big button's word and the notes' order.
import test from 'node:test';
import assert from 'node:assert/strict';
import { charger } from './charger.mjs';

const R = charger('repetition-calcul.js')('RepetitionCalcul');

test('the remembered volume', () => {
  for (const [texte, volume] of [[null, 50], ['{"volume":150}', 50], ['pas du JSON', 50], ['{"volume":42.6}', 43],
    ['{"volume":0}', 0], ['{"volume":"80"}', 50], ['[80]', 50], ['{"volume":100}', 100]]) {
    assert.equal(R.volumeGarde(texte), volume, String(texte));
  }
});

test('chrono, longueur, part and positionDuClic', () => {
  assert.equal(R.chrono(59.9), '0:59');
  assert.equal(R.chrono(61), '1:01');
  assert.equal(R.chrono(-1), '0:00');
  assert.equal(R.chrono(NaN), '0:00');
  assert.equal(R.chrono(3600), '60:00');
  assert.equal(R.longueur({ fin: 0, duree: 200 }), 200);
  assert.equal(R.longueur({ fin: 60, duree: 200 }), 60);
  assert.equal(R.longueur({}), 0);
  assert.equal(R.longueur(null), 0);
  assert.equal(R.positionDuClic(50, 100, 60), 30);
  assert.equal(R.positionDuClic(130, 100, 60), 60);
  assert.equal(R.positionDuClic(-5, 100, 60), 0);
  assert.equal(R.positionDuClic(50, 100, 0), 0);
  assert.equal(R.positionDuClic(50, 0, 60), 0);
  assert.equal(R.part(70, 60), 1);
  assert.equal(R.part(15, 60), 0.25);
  assert.equal(R.part(15, 0), 0);
});

test('groupes sorts acts by kind and keeps their order', () => {
  const g = R.groupes([{ id: 'morceau-1', aLaMain: true }, { id: 'perso-2', aLaMain: true }, { id: 'a' },
    { id: 'b', aLaMain: false }, { id: 3 }, 'x', null, { id: 'perso-1', aLaMain: true }]);
  assert.deepEqual(g.morceaux.map((a) => a.id), ['morceau-1']);
  assert.deepEqual(g.siens.map((a) => a.id), ['perso-2', 'perso-1']);
  assert.deepEqual(g.prepares.map((a) => a.id), ['a', 'b']);
  assert.deepEqual(R.groupes(undefined), { prepares: [], siens: [], morceaux: [] });
  // Only an act whose aLaMain is false or absent is a prepared one; any other value is the user's.
  for (const [aLaMain, groupe] of [[false, 'prepares'], [undefined, 'prepares'], [true, 'siens'], [1, 'siens'],
    ['oui', 'siens'], [null, 'siens']]) {
    const h = R.groupes([{ id: 'x', aLaMain }]);
    assert.deepEqual(h[groupe].map((a) => a.id), ['x'], String(aLaMain));
  }
});

test('the big button says what a click will do', () => {
  assert.equal(R.libelleLecture({ spectacle: { joue: true, finie: true } }), 'Pause');
  assert.equal(R.libelleLecture({ spectacle: { joue: false, finie: true } }), 'Rejouer');
  assert.equal(R.libelleLecture({ spectacle: { joue: false } }), 'Lecture');
  assert.equal(R.libelleLecture(null), 'Lecture');
});

test('notes come in their order of importance', () => {
  const tout = { coupee: true, muette: true, spectacle: { finie: true } };
  for (const [vue, erreur, attendu] of [
    [tout, 'refusé', 'refusé'],
    [{}, 'refusé', 'refusé'],
    [tout, '', 'coupee'],
    [tout, null, 'coupee'],
    [tout, undefined, 'coupee'],
    [{ muette: true, spectacle: { finie: true } }, null, 'muette'],
    [{ spectacle: { finie: true } }, null, 'finie'],
    [{ coupee: 1, muette: 'oui', spectacle: { finie: 1 } }, null, null],
  ]) {
    assert.equal(R.note(vue, erreur), attendu, JSON.stringify([vue, erreur]));
  }
  assert.equal(R.note({ spectacle: {} }), null);
  assert.equal(R.note(undefined), null);
});

test('visible only on the Plan screen in 3-D, shown and not minimised', () => {
  assert.equal(R.visible({ vue: 'plan', vue3d: '1' }, false, false), true);
  assert.equal(R.visible({ vue: 'plan' }, false, false), false);
  assert.equal(R.visible({ vue: 'lampes', vue3d: '1' }, false, false), false);
  assert.equal(R.visible({ vue: 'plan', vue3d: '1' }, true, false), false);
  assert.equal(R.visible({ vue: 'plan', vue3d: '1' }, false, true), false);
});
