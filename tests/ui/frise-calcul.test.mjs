// The track editor's calculations: cue marks shown as whole-room blocks and turned back,
// snapping, free places, stretching bounds, drop plans, what tiles lay on tracks, labels,
// zones and ruler steps.
import test from 'node:test';
import assert from 'node:assert/strict';
import { charger } from './charger.mjs';

const nom = charger('app-calcul.js', 'lampes-calcul.js', 'frise-calcul.js');
const F = nom('FriseCalcul');
const NEUF = nom('DEFAUT_REGLAGE');

const allume = (couleur = [255, 0, 0, 0], autre = {}) => ({ allumee: true, couleur, force: 100, ...autre });
const bloc = (cle, debut, duree, autre = {}) => ({ cle, debut, duree, ...autre });

test('cue marks to blocks and back: black ends, the hidden end element, touching blocks', () => {
  const reperes = [
    { t: 10, nom: 'Fête', scene: { a: allume() }, fondu: 0.5 },
    { t: 20, nom: 'Noir', scene: {}, fondu: 2 },
  ];
  const blocs = F.blocsDeSalle(reperes, 60);
  assert.deepEqual(blocs, [{
    cle: 's10000', debut: 10, duree: 10, nom: 'Fête', scene: { a: allume() }, arrivee: 0.5, depart: 2, noirApres: true, ouvert: false,
  }]);
  assert.deepEqual(F.momentsDeSalle(blocs, 60), reperes);

  // Near the end of the music: hidden and given back unchanged; a little earlier: shown.
  const auBout = [{ t: 59.97, nom: 'Fin', scene: { a: allume() }, fondu: 1 }];
  const caches = F.blocsDeSalle(auBout, 60);
  assert.deepEqual(F.blocsMontres(caches), []);
  assert.equal(caches[0].cle, 'bout');
  assert.deepEqual(F.momentsDeSalle(caches, 60), auBout);
  const montre = F.blocsDeSalle([{ t: 59.9, nom: 'Fin', scene: { a: allume() }, fondu: 0 }], 60);
  assert.equal(montre.length, 1);
  assert.equal(montre[0].duree, 0.1);
  assert.equal(montre[0].ouvert, true);

  // A black mark right at the end stays with the last shown block.
  const finNoire = F.blocsDeSalle([{ t: 50, nom: 'A', scene: { a: allume() }, fondu: 0 }, { t: 59.99, nom: 'Noir', scene: {}, fondu: 3 }], 60);
  assert.deepEqual(finNoire.map((b) => [b.debut, b.duree, b.depart, !!b.cache]), [[50, 9.99, 3, false]]);

  // Two lit marks at one instant: the later one in the list is shown.
  const doubles = F.blocsDeSalle([{ t: 5, nom: 'Un', scene: { a: allume() } }, { t: 5, nom: 'Deux', scene: { a: allume() } }], 60);
  assert.deepEqual(doubles.map((b) => b.nom), ['Deux']);
});

test('blocks back to cue marks: where a "Noir" cue mark is needed', () => {
  const s = { a: allume() };
  const cas = [
    // [blocks, music length, times of the cue marks given back (N = Noir)]
    [[bloc('x', 0, 10, { scene: s }), bloc('y', 10.02, 5, { scene: s })], 60, ['0', '10.02', 'N15.02']],
    [[bloc('x', 0, 10, { scene: s }), bloc('y', 10.03, 5, { scene: s })], 60, ['0', 'N10', '10.03', 'N15.03']],
    [[bloc('x', 0, 55, { scene: s })], 60, ['0', 'N55']],
    [[bloc('x', 0, 59.99, { scene: s })], 60, ['0']],
    [[bloc('x', 0, 59.99, { scene: s, noirApres: true, depart: 1 })], 60, ['0', 'N59.99']],
  ];
  for (const [blocs, L, voulu] of cas) {
    const moments = F.momentsDeSalle(blocs.map((b) => ({ nom: '', arrivee: 0, depart: 0, ...b })), L);
    assert.deepEqual(moments.map((m) => (m.nom === 'Noir' ? 'N' : '') + m.t), voulu, JSON.stringify(blocs));
    for (const m of moments) assert.deepEqual(Object.keys(m), ['t', 'nom', 'scene', 'fondu']);
  }
});

test('snapping: the nearer instant wins, the earlier on a tie, the start on a tie of edges', () => {
  const liste = F.candidats([[bloc('a', 2, 1), bloc('b', 5, 1)]], ['b'], [1.5, 'x'], 4.2, 10);
  assert.deepEqual(liste, [0, 1.5, 2, 3, 4.2, 10]);
  const cas = [
    [2.1, 0.2, { t: 2, colle: 2 }],
    [2.5, 0.5, { t: 2, colle: 2 }], // tie between 2 and 3
    [2.5, 0.4, { t: 2.5, colle: null }],
    [2.504, 0, { t: 2.5, colle: null }],
    [11, 2, { t: 10, colle: 10 }],
  ];
  for (const [t, tol, voulu] of cas) assert.deepEqual(F.aimanter(t, liste, tol), voulu, `${t} ± ${tol}`);
  assert.deepEqual(F.aimanter(2.345, [], 1), { t: 2.35, colle: null });
  // Start 1.9 snaps to 2 (0.1 away); end 2.95 snaps to 3 (0.05 away): the end wins.
  assert.deepEqual(F.aimanterBloc(1.9, 1.05, liste, 0.2), { debut: 1.95, colle: 3 });
  assert.deepEqual(F.aimanterBloc(1.75, 1.5, [0, 2, 3, 10], 0.3), { debut: 2, colle: 2 }); // tie: the start
  assert.deepEqual(F.aimanterBloc(6.123, 1, liste, 0.05), { debut: 6.12, colle: null });
});

test('free place: nearest edge to edge, rounded without biting into a neighbour', () => {
  const autres = [bloc('a', 2, 1.005), bloc('b', 6, 2)];
  const cas = [
    [0.5, 1, 30, 0.5],
    [2.5, 1, 30, 3.01], // 3.005 rounds up to 3.01: free
    [1.6, 1, 30, 1], // ends on the neighbour's start
    [5.5, 1, 30, 5],
    [20, 1.5, 10, 8.5], // kept inside the music
    [4, 4, 10, null], // no gap of 4 s anywhere
    [1, 0, 10, null],
    [1, 11, 10, null],
  ];
  for (const [voulu, duree, L, attendu] of cas) assert.equal(F.placeLibre(autres, voulu, duree, L), attendu, `${voulu}/${duree}`);
  // The rounded start would overlap: rounded down or up instead, else the exact one.
  assert.equal(F.placeLibre([bloc('a', 0, 1.004), bloc('b', 2.004, 1)], 1.5, 1, 10), 1.004);
});

test('stretching bounds keep 0.1 s and never cross a neighbour or the start', () => {
  const autres = [bloc('a', 0, 2), bloc('c', 8, 1)];
  const b = bloc('b', 4, 2);
  assert.deepEqual(F.bornesEtirement(autres, b, 'debut', 20), [2, 5.9]);
  assert.deepEqual(F.bornesEtirement(autres, b, 'fin', 20), [4.1, 8]);
  assert.deepEqual(F.bornesEtirement([], b, 'fin', 5), [4.1, 6]); // already past the music's end
  assert.deepEqual(F.bornesEtirement([], b, 'debut', 20), [0, 5.9]);
});

test('length of a new lamp block from the beats', () => {
  const battements = (pas, n, depuis = 0) => Array.from({ length: n }, (_, i) => depuis + i * pas);
  assert.equal(F.dureeParDefaut(0, battements(0.5, 40)), 4);
  assert.equal(F.dureeParDefaut(0, battements(0.2, 40)), 2);
  assert.equal(F.dureeParDefaut(0, battements(2, 40)), 8);
  assert.equal(F.dureeParDefaut(0, battements(0.5, 6)), 4); // only five beats after t
  assert.equal(F.dureeParDefaut(3, []), 4);
});

test('drop plans: replace near the start, cut further in, nothing near the end or in a narrow gap', () => {
  const blocs = [bloc('a', 10, 5), bloc('b', 15.15, 3)];
  const cas = [
    [10.1, {}, { sorte: 'remplace', sur: 'a', debut: 10, duree: 5 }],
    [10.2, {}, { sorte: 'coupe', sur: 'a', debut: 10.2, duree: 4.8 }],
    [10.2, { seuil: 0.3 }, { sorte: 'remplace', sur: 'a', debut: 10, duree: 5 }],
    [14.95, {}, null],
    [15.0, {}, null], // the gap of 0.15 s
    [2.004, {}, { sorte: 'neuf', sur: null, debut: 2, duree: 8 }],
    [2, { duree: 4 }, { sorte: 'neuf', sur: null, debut: 2, duree: 4 }],
    [19, {}, { sorte: 'neuf', sur: null, debut: 19, duree: 1 }],
    [19.9, {}, null],
  ];
  for (const [t, options, voulu] of cas) {
    assert.deepEqual(F.planDePose(blocs, t, { longueur: 20, ...options }), voulu, `t=${t} ${JSON.stringify(options)}`);
  }
});

test('applying a plan keeps what a replaced block owns and hands the cut block its end', () => {
  const lampe = [bloc('b1', 0, 4, { id: 'b1', nom: 'Mien', boutons: [1], arrivee: 0.5, depart: 1.5, reglage: { allumee: false } })];
  const remplace = F.appliquerPose(lampe, { sorte: 'remplace', sur: 'b1', debut: 0, duree: 4 },
    { reglage: allume() });
  assert.deepEqual(remplace, [{ ...lampe[0], reglage: allume() }]);
  const coupe = F.appliquerPose(lampe, { sorte: 'coupe', sur: 'b1', debut: 1.5, duree: 2.5 },
    { cle: 'b9', id: 'b9', nom: '', reglage: allume(), arrivee: 0.5, depart: 0, boutons: [1] });
  assert.deepEqual(coupe.map((b) => [b.cle, b.debut, b.duree, b.depart]), [['b1', 0, 1.5, 1.5], ['b9', 1.5, 2.5, 1.5]]);
  assert.equal(lampe[0].duree, 4, 'the given list is left alone');

  const salle = [bloc('s0', 0, 10, { nom: 'A', scene: {}, arrivee: 0, depart: 2, noirApres: true, ouvert: false })];
  const [avant, apres] = F.appliquerPose(salle, { sorte: 'coupe', sur: 's0', debut: 4, duree: 6 }, { cle: 's4000', nom: 'B', scene: {}, arrivee: 0.5 });
  assert.equal(avant.noirApres, false);
  assert.equal(apres.noirApres, true);
  assert.equal(apres.depart, 2);
});

test('settings under a point: the lamp\'s block, else the last cue mark, over the defaults', () => {
  const acte = {
    reperes: [{ t: 0, scene: { a: allume([0, 0, 255, 0]) } }, { t: 5, scene: { a: allume([0, 255, 0, 0]) } }, { t: 5, scene: {} }],
    voies: [{ lampes: ['a', 'b'], blocs: [bloc('x', 0, 100, { reglage: allume([1, 1, 1, 1]) })] },
      { lampes: ['a'], blocs: [bloc('y', 2, 1, { reglage: allume([9, 9, 9, 9]) })] }],
  };
  assert.deepEqual(F.reglageDessous(acte, 'a', 2.5, NEUF).couleur, [9, 9, 9, 9]);
  assert.deepEqual(F.reglageDessous(acte, 'a', 1, NEUF).couleur, [0, 0, 255, 0]);
  assert.equal(F.reglageDessous(acte, 'a', 6, NEUF).allumee, false, 'the last of the marks at 5 s is black');
  assert.deepEqual(F.reglageDessous({}, 'a', 1, NEUF), { ...NEUF });
});

test('what a tile lays on a lamp track, and its refusals', () => {
  const couleur = { couleur: 'rvb', roue: [], pointe: true };
  const uneCouleur = { couleur: 'aucune', pointe: false };
  // The editor lays a block's settings over the defaults before asking.
  const arc = { ...NEUF, ...allume([1, 2, 3, 4], { effet: 'arcEnCiel' }) };
  const bleu = { sorte: 'couleur', nom: 'Bleu', couleur: [0, 0, 255, 0] };
  const cas = [
    [bleu, arc, couleur, { reglage: { ...NEUF, ...arc, couleur: [0, 0, 255, 0], effet: 'fixe' } }],
    [bleu, {}, uneCouleur, { reglage: { ...NEUF, allumee: true, force: 100 } }],
    [{ sorte: 'multicolore', nom: 'Multicolore' }, {}, uneCouleur, { refus: 'uneCouleur' }],
    [{ sorte: 'effet', nom: 'Arc-en-ciel', effet: 'arcEnCiel' }, {}, uneCouleur, { refus: 'uneCouleur' }],
    [{ sorte: 'effet', nom: 'Clignote', effet: 'clignote' }, arc, couleur, { reglage: { ...NEUF, ...arc, effet: 'clignote' } }],
    [{ sorte: 'mouvement', nom: 'Cercle', mouvement: 'cercle' }, {}, uneCouleur, { refus: 'neBougePas' }],
    [{ sorte: 'noir', nom: 'Noir' }, arc, couleur, { reglage: { ...NEUF, ...arc, allumee: false } }],
    [{ sorte: 'ambiance', nom: 'Calme', scene: { b: allume() } }, {}, couleur, { refus: 'nAllumePas' }],
    [{ sorte: 'ambiance', nom: 'Calme', scene: { a: allume([5, 5, 5, 5]) } }, {}, couleur, { reglage: { ...NEUF, ...allume([5, 5, 5, 5]) } }],
    [{ sorte: 'autre' }, {}, couleur, { refus: 'inconnue' }],
  ];
  for (const [tuile, base, caps, voulu] of cas) {
    assert.deepEqual(F.contenuDeTuile(tuile, base, caps, NEUF, 'a'), voulu, JSON.stringify(tuile));
  }
});

test('a lit lamp keeps exactly its own settings under a tile; an unlit one starts from the defaults', () => {
  // Settings given as they are (not laid over the defaults): only what the tile changes is added.
  const couleur = { couleur: 'rvb', pointe: true };
  const lit = { allumee: true, couleur: [1, 2, 3, 4], effet: 'arcEnCiel' };
  const eteinte = { allumee: false, couleur: [9, 9, 9, 9], force: 20 };
  const cas = [
    [{ sorte: 'couleur', nom: 'Bleu', couleur: [0, 0, 255, 0] }, lit, { allumee: true, couleur: [0, 0, 255, 0], effet: 'fixe' }],
    [{ sorte: 'multicolore', nom: 'Multicolore' }, lit, { ...lit, effet: 'multicolore' }],
    [{ sorte: 'effet', nom: 'Orage', effet: 'orage' }, lit, { ...lit, effet: 'orage' }],
    [{ sorte: 'mouvement', nom: 'Cercle', mouvement: 'cercle' }, lit, { ...lit, mouvement: 'cercle' }],
    [{ sorte: 'effet', nom: 'Orage', effet: 'orage' }, eteinte, { ...NEUF, allumee: true, force: 100, effet: 'orage' }],
    [{ sorte: 'noir', nom: 'Noir' }, lit, { ...NEUF, ...lit, allumee: false }],
  ];
  for (const [tuile, base, voulu] of cas) {
    assert.deepStrictEqual(F.contenuDeTuile(tuile, base, couleur, NEUF, 'a'), { reglage: voulu }, tuile.nom);
  }
  const lampes = [{ id: 'a', caps: couleur }, { id: 'b', caps: couleur }];
  const r = F.sceneDeTuile({ sorte: 'effet', nom: 'Orage', effet: 'orage' }, { a: lit }, lampes, NEUF, 'Fête');
  assert.deepStrictEqual(r, { nom: 'Fête, orage', scene: { a: { ...lit, effet: 'orage' } } });
  const rouge = F.sceneDeTuile({ sorte: 'couleur', nom: 'Rouge', couleur: [255, 0, 0, 0] }, { a: lit }, lampes, NEUF, '');
  assert.deepStrictEqual(rouge.scene, {
    a: { allumee: true, couleur: [255, 0, 0, 0], effet: 'fixe' },
    b: { ...NEUF, allumee: true, force: 100, couleur: [255, 0, 0, 0] },
  });
});

test('a replaced block keeps its own place and passages, absent ones included', () => {
  const sans = [{ cle: 'b1', id: 'b1', debut: 2, duree: 3, reglage: { allumee: false } }];
  const contenu = { cle: 'b9', id: 'b9', debut: 0, duree: 1, reglage: allume(), arrivee: 0.5, depart: 4 };
  assert.deepStrictEqual(F.appliquerPose(sans, { sorte: 'remplace', sur: 'b1', debut: 2, duree: 3 }, contenu),
    [{ cle: 'b1', id: 'b1', debut: 2, duree: 3, reglage: allume() }]);
});

test('what a tile lays on the whole room', () => {
  const lampes = ['a', 'b', 'c', 'd', 'e'].map((id) => ({ id, caps: { couleur: id === 'e' ? 'aucune' : 'rvb', pointe: id === 'a' } }));
  const fete = { a: allume([255, 0, 0, 0]), b: allume([0, 255, 0, 0]) };
  const clignote = F.sceneDeTuile({ sorte: 'effet', nom: 'Clignote', effet: 'clignote' }, fete, lampes, NEUF, 'Fête');
  assert.equal(clignote.nom, 'Fête, clignote');
  assert.deepEqual(Object.keys(clignote.scene), ['a', 'b']);
  assert.ok(Object.values(clignote.scene).every((r) => r.effet === 'clignote'));
  assert.equal(F.sceneDeTuile({ sorte: 'effet', nom: 'Clignote', effet: 'clignote' }, {}, lampes, NEUF, '').nom, 'Clignote');

  const rouge = F.sceneDeTuile({ sorte: 'couleur', nom: 'Rouge', couleur: [255, 0, 0, 0] }, {}, lampes, NEUF, 'Fête');
  assert.equal(rouge.nom, 'Rouge');
  assert.equal(Object.keys(rouge.scene).length, 5);
  assert.deepEqual(rouge.scene.e, { ...NEUF, allumee: true, force: 100 });
  const cercle = F.sceneDeTuile({ sorte: 'mouvement', nom: 'Cercle', mouvement: 'cercle' }, fete, lampes, NEUF, '');
  assert.deepEqual(Object.keys(cercle.scene), ['a', 'b']);
  assert.equal(cercle.scene.a.mouvement, 'cercle');
  assert.equal(cercle.scene.b.mouvement, undefined);
  assert.deepEqual(F.sceneDeTuile({ sorte: 'noir', nom: 'Noir' }, fete, lampes, NEUF, 'Fête'), { noir: true });
  const amb = { sorte: 'ambiance', nom: 'Calme', scene: { c: allume() } };
  assert.deepEqual(F.sceneDeTuile(amb, fete, lampes, NEUF, 'Fête'), { nom: 'Calme', scene: { c: allume() } });
  assert.ok(F.estNoire({ a: { allumee: false } }) && F.estNoire({}) && !F.estNoire(fete));
});

test('labels, zones and ruler steps', () => {
  const couleurs = nom('COULEURS');
  const roue = { couleur: 'roue', roue: [{ nom: 'Lavande', couleur: [1, 2, 3, 0] }], pointe: true };
  const cas = [
    [allume([0, 0, 255, 0], { effet: 'clignote' }), { couleur: 'rvb' }, 'Bleu · Clignote'],
    [allume([0, 0, 255, 0], { effet: 'multicolore', mouvement: 'cercle' }), { couleur: 'rvb' }, 'Multicolore · Cercle'],
    [allume([0, 0, 255, 0], { mouvement: 'cercle' }), { couleur: 'rvb', pointe: false }, 'Bleu'],
    [allume([1, 2, 3, 0]), roue, 'Lavande'],
    [allume([1, 2, 3, 9], { effet: 'fixe', mouvement: 'immobile' }), roue, 'Couleur'],
    [allume([0, 0, 255, 0], { effet: 'respire' }), { couleur: 'aucune' }, 'Allumée · Respire'],
    [{ allumee: false }, {}, 'Éteinte'],
  ];
  for (const [r, caps, voulu] of cas) assert.equal(F.etiquette(r, caps, couleurs), voulu);
  assert.deepEqual([[12, 20], [11, 20], [7, 100], [92, 100], [50, 100]].map(([x, w]) => F.zone(x, w)),
    ['fin', 'corps', 'debut', 'fin', 'corps']);
  assert.deepEqual([10, 200, 0.05, 1000].map(F.pasDeRegle), [10, 0.5, 600, 0.1]);
  assert.deepEqual([1.005, 2.675, -0.005, 0.125].map(F.arrondir), [1, 2.68, 0, 0.13]);
});

test('a drag near an edge of the tracks scrolls towards it, the same on both axes', () => {
  // [pixels from the start edge, pixels from the end edge, scroll]
  const cas = [[200, 200, 0], [40, 500, 0], [39, 500, -1], [30, 500, -5], [0, 500, -20], [-30, 500, -24],
    [500, 40, 0], [500, 38, 1], [500, 10, 15], [500, -100, 24], [10, 10, -15]];
  for (const [avant, apres, voulu] of cas) assert.equal(F.defilementAuBord(avant, apres), voulu, `${avant}, ${apres}`);
});

test('a block as stored, a lamp\'s own lane and the length shown in the tooltip', () => {
  const b = { cle: 'k1', id: 'b-1', debut: 2, duree: 3, reglage: { allumee: true } };
  assert.deepEqual(F.sansCle(b), { id: 'b-1', debut: 2, duree: 3, reglage: { allumee: true } });
  assert.equal(b.cle, 'k1', 'the block shown keeps its key');
  // [lane, lamp, its own lane]
  const voies = [
    [{ lampes: ['a'] }, 'a', true],
    [{ lampes: ['a', 'b'] }, 'a', false],
    [{ lampes: ['b'] }, 'a', false],
    [{ lampes: [] }, 'a', false],
    [{}, 'a', false],
    [{ lampes: 'a' }, 'a', false],
  ];
  for (const [v, id, voulu] of voies) assert.equal(F.voieDeLaLampe(v, id), voulu, JSON.stringify(v));
  // [seconds, text]
  const durees = [[0, '0,0 s'], [4.46, '4,5 s'], [59.94, '59,9 s'], [60, '1 min 0 s'], [125.9, '2 min 5 s'], [3600, '60 min 0 s']];
  for (const [d, voulu] of durees) assert.equal(F.texteDuree(d), voulu, String(d));
});
