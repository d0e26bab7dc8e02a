// The update banner's pure rules: the answer kept, the banner of each state, the sentences
// of the "Mises à jour" block and the check's timing.
import test from 'node:test';
import assert from 'node:assert/strict';
import { charger } from './charger.mjs';

const nom = charger('maj-calcul.js');
const publicationMaj = nom('publicationMaj');
const bandeauMaj = nom('bandeauMaj');

test('the answer of maj_verifier as it is kept', () => {
  assert.deepEqual(publicationMaj({ version: '0.15.0', notes: ' du neuf ' }), { version: '0.15.0', notes: ' du neuf ' });
  assert.deepEqual(publicationMaj({ version: '0.15.0', notes: null }), { version: '0.15.0', notes: null });
  for (const rien of [null, undefined, 'null', {}, { version: 15 }, []]) assert.equal(publicationMaj(rien), null, JSON.stringify(rien));
});

test('the banner: none, offered, put off, installing', () => {
  const dispo = { version: '0.15.0', notes: null };
  assert.equal(bandeauMaj(null, null, false), null);
  assert.equal(bandeauMaj(null, null, true), null);
  assert.deepEqual(bandeauMaj(dispo, null, false), { texte: 'Orvanel 0.15.0 est disponible.', boutons: true });
  assert.equal(bandeauMaj(dispo, '0.15.0', false), null, 'put off');
  assert.deepEqual(bandeauMaj(dispo, '0.14.9', false), { texte: 'Orvanel 0.15.0 est disponible.', boutons: true },
    'another version than the one put off shows');
  assert.deepEqual(bandeauMaj(dispo, null, true), {
    texte: 'Téléchargement de Orvanel 0.15.0… Le logiciel va se fermer, puis se rouvrir tout seul.', boutons: false,
  });
  assert.equal(bandeauMaj(dispo, '0.15.0', true), null, 'installing from the settings while put off');
});

test('the sentences of the block and the timing', () => {
  assert.equal(nom('etatMajDisponible')({ version: '0.15.0' }), 'Orvanel 0.15.0 est disponible.');
  assert.equal(nom('etatMajDisponible')(null), '');
  assert.equal(nom('etatMajAJour')('0.14.5'), 'Orvanel 0.14.5 est à jour.');
  assert.equal(nom('MAJ_PREMIERE_VERIFICATION'), 20000);
  assert.equal(nom('MAJ_PERIODE'), 6 * 3600 * 1000);
});
