// Music dropped on the window: the lists read from the shell's payload and where a hover or a
// drop goes on each screen.
import test from 'node:test';
import assert from 'node:assert/strict';
import { charger } from './charger.mjs';

const nom = charger('depot-calcul.js');

test('a payload’s lists keep only non-empty texts, in order', () => {
  const listeDeposee = nom('listeDeposee');
  const cas = [
    [['a.mp3', '', 3, null, 'b.flac', { x: 1 }, ['c']], ['a.mp3', 'b.flac']],
    ['a.mp3', []],
    [{ 0: 'a.mp3', length: 1 }, []],
    [undefined, []],
    [null, []],
    [[], []],
  ];
  for (const [valeur, voulu] of cas) assert.deepEqual(listeDeposee(valeur), voulu, JSON.stringify(valeur));
});

test('a drag shows the veil only on Spectacle without a window holding work, the line only on Soirée', () => {
  const survolDepot = nom('survolDepot');
  const cas = [
    // screen, busy window, evenings available → veil, evening line
    ['spectacle', false, true, true, false],
    ['spectacle', true, true, false, false],
    ['lampes', false, true, false, false],
    ['plan', false, true, false, false],
    ['reglages', false, true, false, false],
    ['soiree', false, true, false, true],
    ['soiree', true, true, false, false],
    ['soiree', false, false, false, false],
  ];
  for (const [ecran, occupee, soirees, voile, ligneSoiree] of cas) {
    assert.deepEqual({ ...survolDepot(ecran, occupee, soirees) }, { voile, ligneSoiree }, [ecran, occupee, soirees].join(' '));
  }
});

test('a drop is routed by screen, busy window, evenings and the number of musics', () => {
  const routageDepot = nom('routageDepot');
  const une = { depot: 4, musiques: ['Valse.mp3'], refusees: [] };
  const deux = { depot: 5, musiques: ['a.mp3', 'b.wav'], refusees: ['notes.txt'] };
  const document = { depot: 6, musiques: [], refusees: ['lettre.pdf'] };
  const vide = { depot: 7, musiques: ['', 1], refusees: [null] };
  const cas = [
    // payload, screen, busy window, evenings → action
    ['texte', 'spectacle', false, true, 'ignorer'],
    [null, 'spectacle', false, true, 'ignorer'],
    [[une], 'spectacle', false, true, 'ignorer'],
    [vide, 'spectacle', false, true, 'ignorer'],
    [vide, 'soiree', false, true, 'ignorer'],
    [une, 'soiree', false, true, 'soiree'],
    [document, 'soiree', false, true, 'soiree'],
    [deux, 'soiree', true, true, 'tenace'],
    [une, 'soiree', false, false, 'ailleurs'],
    [une, 'reglages', false, true, 'ailleurs'],
    [une, 'lampes', true, true, 'ailleurs'],
    [document, 'spectacle', false, true, 'refusees'],
    [document, 'spectacle', true, true, 'refusees'],
    [une, 'spectacle', true, true, 'tenace'],
    [deux, 'spectacle', true, false, 'tenace'],
    [deux, 'spectacle', false, false, 'plusieursSansSoiree'],
    [deux, 'spectacle', false, true, 'plusieurs'],
    [une, 'spectacle', false, true, 'une'],
    [une, 'spectacle', false, false, 'une'],
  ];
  for (const [charge, ecran, occupee, soirees, action] of cas) {
    assert.equal(routageDepot(charge, ecran, occupee, soirees).action, action, JSON.stringify([charge, ecran, occupee, soirees]));
  }
  const r = routageDepot({ depot: 1, musiques: ['a.mp3', '', 'b.ogg'], refusees: ['x.wma', 2] }, 'spectacle', false, true);
  assert.deepEqual([...r.musiques], ['a.mp3', 'b.ogg']);
  assert.deepEqual([...r.refusees], ['x.wma']);
});


test('the drop texts are offered under the name TEXTES, each word for word', () => {
  const TEXTES = nom('TEXTES');
  const cas = [
    ['voile', 'Lâchez la musique ici : Orvanel en fera un acte.'],
    ['plusieursTitre', 'Plusieurs musiques'],
    ['preparer', 'Préparer une soirée'],
    ['annuler', 'Annuler'],
    ['plusieursSansSoiree', 'Créez un acte par musique, ou attendez l’écran Soirée.'],
    ['ailleurs', 'Déposez vos musiques sur l’écran Spectacle ou sur l’écran Soirée.'],
    ['tenace', 'Enregistrez ou annulez d’abord la fenêtre ouverte : ce que vous y avez saisi serait perdu.'],
  ];
  for (const [cle, texte] of cas) assert.equal(TEXTES[cle], texte, cle);
  assert.equal(TEXTES.plusieurs(2),
    'Vous avez déposé 2 musiques. Pour les passer l’une après l’autre, chacune avec ses feltanes, préparez une soirée.');
});
