// Rules of the ambiances and of the settings page: the tints of a disc, the starting
// ambiances added or made again, digit keys, backup days and the channels taken.
import test from 'node:test';
import assert from 'node:assert/strict';
import { charger } from './charger.mjs';

const nom = charger('app-calcul.js', 'lampes-calcul.js', 'ambiances-calcul.js', 'reglages-calcul.js');

test('tints: lamps that are on with force, colour effects give red, cyan and violet, four at most', () => {
  const t = nom('teintesAmbiance');
  assert.deepEqual(t({ a: { allumee: false, couleur: [255, 0, 0, 0] }, b: { allumee: true, force: 0 } }), []);
  assert.deepEqual(t({ a: { allumee: true, effet: 'multicolore' }, b: { allumee: true, effet: 'arcEnCiel', force: 50 } }),
    ['rgb(255, 0, 0)', 'rgb(0, 200, 255)', 'rgb(150, 0, 255)']);
  assert.deepEqual(t({ a: { allumee: true } }), ['rgb(255, 0, 0)'], 'no colour reads as red, no force as the default');
  const cinq = {};
  [[1, 0, 0, 0], [2, 0, 0, 0], [1, 0, 0, 0], [3, 0, 0, 0], [4, 0, 0, 0], [5, 0, 0, 0]].forEach((c, i) => { cinq['l' + i] = { allumee: true, couleur: c, force: 10 }; });
  assert.deepEqual(t(cinq), ['rgb(1, 0, 0)', 'rgb(2, 0, 0)', 'rgb(3, 0, 0)', 'rgb(4, 0, 0)']);
});

test('starting ambiances: added once; made again, a retouched one goes to the trash', () => {
  const depart = [{ id: 'depart-a', nom: 'A', scene: { l1: { force: 1 } } }, { id: 'depart-b', nom: 'B', scene: { l1: { force: 2 } } }, { id: 'depart-c', nom: 'C', scene: {} }];
  const premier = nom('ajoutDepart')([{ id: 'a1', nom: 'Moi', scene: {} }], depart);
  assert.deepEqual(premier.ambiances.map((a) => a.id), ['a1', 'depart-a', 'depart-b']);
  assert.equal(nom('ajoutDepart')(premier.ambiances, depart).ajoutees, 0);
  assert.equal(nom('texteAjoutDepart')(0), 'Les ambiances de départ sont déjà là.');
  assert.equal(nom('texteAjoutDepart')(2), '2 ambiances de départ : cliquez-en une pour la voir.');
  const miennes = [{ id: 'depart-a', nom: 'Mon A', scene: { l1: { force: 1 } } }, { id: 'depart-b', nom: 'Mon B', scene: { l1: { force: 9 } } }];
  const r = nom('refaireDepart')(miennes, [], depart.concat([{ id: 'depart-d', nom: 'D', scene: { l2: {} } }]), 36);
  assert.deepEqual(r.ambiances.map((a) => [a.id, a.nom]), [['depart-a', 'Mon A'], ['depart-b', 'Mon B'], ['depart-d', 'D']]);
  assert.deepEqual(r.ambiances[1].scene, { l1: { force: 2 } });
  assert.deepEqual(r.corbeille, [{ id: 'depart-b-10', nom: 'Mon B', scene: { l1: { force: 9 } } }]);
  assert.deepEqual(['1', '9', '0', 'a', '10'].map(nom('rangDeTouche')), [0, 8, -1, -1, -1]);
});

test('backup days: read from the name, in French, today and yesterday across a clock change', () => {
  const jour = nom('jourDeSauvegarde')('donnees-2026-03-29.json');
  assert.equal(nom('majuscule')(nom('jourEnClair')(jour)), 'Dimanche 29 mars 2026');
  assert.equal(nom('jourDeSauvegarde')('donnees-2026-13-01.json'), null);
  assert.equal(nom('jourDeSauvegarde')('autre.json'), null);
  const marque = nom('marqueJour');
  assert.equal(marque(new Date(2026, 2, 29), new Date(2026, 2, 29, 23, 59)), 'Aujourd’hui');
  assert.equal(marque(new Date(2026, 2, 29), new Date(2026, 2, 30, 0, 30)), 'Hier');
  assert.equal(marque(new Date(2026, 9, 25), new Date(2026, 9, 26, 23)), 'Hier');
  assert.equal(marque(new Date(2026, 2, 27), new Date(2026, 2, 29)), null);
});

test('channels taken, the problems line and the fade in words', () => {
  const canaux = (l) => ({ huit: 8 })[l.profil] || 0;
  const lampes = [{ id: 'a', nom: 'A', profil: 'huit', exemplaires: 3 }, { id: 'b', nom: 'B', profil: 'huit' }, { id: 'c', nom: 'C', profil: 'x' }];
  assert.equal(nom('texteCanauxPris')(lampes, canaux), '16 canaux pris sur 512');
  assert.equal(nom('texteCanauxPris')([], canaux), 'aucun canal pris sur 512');
  const soucis = new Map([['b', 'Chevauche A'], ['c', 'Fiche introuvable']]);
  assert.equal(nom('ligneSoucis')(lampes, soucis), 'B : chevauche A · C : fiche introuvable.');
  assert.equal(nom('ligneSoucis')(lampes, new Map()), '');
  assert.deepEqual([0, 0.5, 2].map(nom('fonduTexte')), ['d’un coup', '0,5 s', '2 s']);
});

test('phone section: the code in two groups, the signature without the countdown, the day a phone was added', () => {
  assert.equal(nom('codeEnClair')('000042'), '000 042');
  assert.equal(nom('codeEnClair')(null), '');
  const s = nom('signatureTelephone');
  const e = { marche: 'Prête', adresse: '192.168.1.20', port: 47800, telephones: [{ id: 'a', nom: 'Un', ajoute: 1 }], code: '123456', reste: 300 };
  assert.equal(s(e), s({ ...e, reste: 299 }), 'the countdown alone does not rebuild the zone');
  assert.notEqual(s(e), s({ ...e, code: null }));
  assert.notEqual(s(e), s({ ...e, telephones: [{ id: 'a', nom: 'Deux', ajoute: 1 }] }));
  assert.notEqual(s(e), s({ ...e, marche: 'Démarrage…' }));
  process.env.TZ = 'UTC';
  assert.equal(nom('jourAjoutTelephone')(1797206400), '14/12/2026');
  assert.equal(nom('jourAjoutTelephone')(undefined), '01/01/1970');
});
