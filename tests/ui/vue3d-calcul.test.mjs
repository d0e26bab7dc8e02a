// The 3-D view's calculations on the values where their rules change: lamp places by band,
// bar lengths, silhouettes and arm counts, beam cuts, shown brightness, smoothing, the
// replayed strobe, the camera's framing, bounds and orbit, and the pixel ratio of each step.
import test from 'node:test';
import assert from 'node:assert/strict';
import * as C from '../../ui/vue3d-calcul.js';

const pres = (a, b, eps = 5e-4) => {
  if (Array.isArray(b)) {
    assert.equal(a.length, b.length);
    b.forEach((v, i) => pres(a[i], v, eps));
  } else {
    assert.ok(Math.abs(a - b) <= eps, `${a} ≉ ${b}`);
  }
};

test('placer puts each band of the plan on its support', () => {
  const cas = [
    // x, y, barre, band, position
    [NaN, undefined, false, 'pont', [0, 4.542, -1.5]],
    [0.5, 0.84, true, 'sol', [0, 0, -5.7]],
    [0.5, 0.84, false, 'sol', [0, 0, -4.2]],
    [0.03, 0.5, false, 'pied', [-6.9, 2.969, -0.6]],
    [0.03, 0.84, false, 'sol', [-5.8, 0, -4.2]],
    [0.09, 0.5, false, 'tour', [-5.7, 2.969, -1.5]],
    [0.5, 0.6, false, 'pied', [0, 2.285, -0.9]],
  ];
  for (const [x, y, barre, bande, position] of cas) {
    const p = C.placer(x, y, barre);
    assert.equal(p.bande, bande, `${x}, ${y}`);
    pres(p.position, position);
  }
  assert.equal(C.placer(0.5, 0.3).cote, 1);
  assert.equal(C.placer(0.49, 0.3).cote, -1);
  // The output record is filled in place.
  const sortie = { bande: '', position: [9, 9, 9], cote: 0 };
  assert.equal(C.placer(0.5, 0.3, false, sortie), sortie);
  assert.equal(sortie.bande, 'pont');
});

test('bar lengths, silhouettes and arm counts', () => {
  for (const [zones, ecart, l] of [[0, undefined, 1.0], [2, undefined, 1.0], [8, undefined, 2.3],
    [12, undefined, 2.4], [8, 1.5, 1.35], [8, 0, 2.3]]) {
    pres(C.longueurBarre(zones, ecart), l);
  }
  assert.equal(C.silhouette({ zones: 3, forme: 'lyre' }), 'barre');
  assert.equal(C.silhouette({ forme: 'projecteur', pointe: true }), 'lyre');
  assert.equal(C.silhouette({ bras: 4 }), 'araignee');
  assert.equal(C.silhouette({ forme: 'doubleTete' }), 'deuxTetes');
  assert.equal(C.silhouette({ forme: 'autre' }), 'boite');
  assert.equal(C.silhouette(undefined), 'projecteur');
  assert.equal(C.nombreDeBras({ bras: 12 }), 8);
  assert.equal(C.nombreDeBras({}), 4);
  assert.equal(C.nombreDeBras({ bras: 2.6 }), 3);
});

test('beams stop on the floor or the curtain, else run 12 m', () => {
  let c = C.couper([0, 5, 0], [0, -1, 0]);
  pres(c.longueur, 5);
  assert.equal(c.touche, 'sol');
  const d = C.sens([0, 0, 0], [0, -0.01, 1]);
  c = C.couper([0, 5, 0], d);
  assert.equal(c.longueur, 12);
  assert.equal(c.touche, null);
  c = C.couper([0, 3, -1.5], [0, 0, -1]);
  pres(c.longueur, 5.1);
  assert.equal(c.touche, 'mur');
  assert.deepEqual(C.sens([1, 1, 1], [1, 1, 1]), [0, -1, 0]);
});

test('eclat keeps the hue and shows the strongest channel on its curve', () => {
  pres(C.eclat([255, 0, 0], 0.2), [0.351, 0, 0]);
  pres(C.eclat([128, 64, 0], 1), [0.639, 0.319, 0]);
  pres(C.eclat([128, 0, 0], 1), C.eclat([255, 0, 0], 128 / 255), 1e-9);
  assert.deepEqual(C.eclat([0, 0, 0], 1), [0, 0, 0]);
  assert.deepEqual(C.eclat([255, 255, 255], 0), [0, 0, 0]);
  assert.deepEqual(C.eclat([255, 255, 255], NaN), [0, 0, 0]);
  pres(C.eclat([300, -4, 'x'], 2), [1, 0, 0]);
});

test('lisser follows its target with the rising or falling time', () => {
  assert.equal(C.lisser(0.2, 1, 0, 0.03), 0.2);
  assert.equal(C.lisser(0.2, 1, 0.01, 0), 1);
  pres(C.lisser(0, 1, 0.03, 0.03, 0.08), 1 - Math.exp(-1), 1e-9);
  pres(C.lisser(1, 0, 0.08, 0.03, 0.08), Math.exp(-1), 1e-9);
});

test('the strobe is replayed at most 3 times a second, calmly when asked', () => {
  const compter = (vitesse, calme = false) => {
    const s = C.nouveauStrobe();
    const niveaux = [];
    for (let k = 0; k < 310; k++) niveaux.push(C.strobe(s, 1 / 100, vitesse, calme));
    return { s, niveaux };
  };
  // A little over three seconds of images: 9 flashes at a rate of 10, 3 at a rate of 1.
  assert.equal(compter(10).s.eclairs, 9);
  assert.equal(compter(1).s.eclairs, 3);
  assert.ok(compter(10).niveaux.includes(1));
  assert.deepEqual(new Set(compter(0).niveaux), new Set([0]));
  assert.deepEqual(new Set(compter(0, true).niveaux), new Set([0.45]));
  assert.ok(Math.min(...compter(3, true).niveaux) >= 0.45);
  // A flash longer than the image still shows on one whole image.
  const s = C.nouveauStrobe();
  assert.equal(C.strobe(s, 0.2, 8), 0);
  assert.equal(C.strobe(s, 0.2, 8), 1);
});

test('dances, movement periods and arm directions', () => {
  pres(C.danse('vague', 0, Math.PI / 2, 1, 0.5), 0.931);
  pres(C.danse('ciseaux', 1, Math.PI / 2, 1, 0.5), 0.069);
  pres(C.danse('autre', 0, 1, 1, undefined), 0.502);
  pres(C.periodeMouvement(1), 16);
  pres(C.periodeMouvement(10), 2);
  pres(C.periodeMouvement(NaN), 12.889);
  const d = C.sensDuBras(0, 0, 4, 0);
  pres(Math.hypot(...d), 1, 1e-9);
  assert.ok(d[1] < -0.99);
});

test('the base of a lamp with arms turns with the pan on its own, slower time', () => {
  for (const [x, tour] of [[0, -2.3], [0.5, 0], [1, 2.3], [1.4, 2.3], [NaN, 0], [undefined, 0]]) {
    pres(C.tourDuPied(x), tour, 1e-9);
  }
  // A fifth of a second closes all but e^-1 of the gap; a skip takes the target at once; a
  // value within 1e-5 of its target snaps to it.
  pres(C.suivre(0, 2.3, 0.2, C.LISSAGE.pied), 2.3 * (1 - Math.exp(-1)), 1e-9);
  pres(C.suivre(0, 2.3, 0.2, C.LISSAGE.pointage), 2.3 * (1 - Math.exp(-1.4)), 1e-9);
  assert.equal(C.suivre(0, 2.3, 0.01, C.LISSAGE.pied, true), 2.3);
  assert.equal(C.suivre(1 - 2e-5, 1, 0.2, C.LISSAGE.pied), 1);
  assert.ok(C.suivre(1 - 2e-5, 1, 0.05, C.LISSAGE.pied) < 1);
  assert.equal(C.suivre(0.4, 1, 0, C.LISSAGE.pied), 0.4);
  // A dance's period: the one given above half a second, else 10 s.
  for (const [donnee, periode] of [[4, 4], [0.6, 0.6], [0.5, 10], [0.2, 10], [0, 10], [-3, 10], [NaN, 10], [Infinity, 10], [undefined, 10], ['4', 10]]) {
    assert.equal(C.periodeDeDanse(donnee), periode, String(donnee));
  }
});

test('two heads moving on their own swing once every 4 s; a dance or a swing keeps the images coming', () => {
  // 10 images of 0.1 s: a quarter turn, the heads a quarter of the plan apart each way.
  let theta = 0;
  for (let k = 0; k < 10; k++) theta = C.avancerPhase(theta, 0.1, C.PERIODE_BALANCE);
  pres(theta, Math.PI / 2, 1e-9);
  pres(C.balance(theta), 0.25, 1e-9);
  pres(C.balance(C.avancerPhase(theta, 2, C.PERIODE_BALANCE)), -0.25, 1e-9);
  pres(C.avancerPhase(Math.PI, 4, C.PERIODE_BALANCE), Math.PI, 1e-9);
  for (const [theta0, dt, periode] of [[1, 0, 4], [1, 0.1, 0], [1, -0.1, 4]]) {
    assert.equal(C.avancerPhase(theta0, dt, periode), theta0);
  }
  assert.equal(C.avancerPhase(undefined, 0, 4), 0);
  assert.equal(C.balance(NaN), 0);
  const cas = [
    ['deuxTetes', { auto: true }, true],
    ['deuxTetes', { auto: false, danse: 'vague' }, false],
    ['deuxTetes', undefined, false],
    ['araignee', { danse: 'ciseaux' }, true],
    ['araignee', { danse: null, auto: true }, false],
    ['lyre', { auto: true, danse: 'vague' }, false],
  ];
  for (const [sil, ind, seule] of cas) assert.equal(C.bougeSeule(sil, ind), seule, `${sil} ${JSON.stringify(ind)}`);
});

test('a lamp keeps its shown state through a list change only with the same silhouette, zones and arms', () => {
  const traits = (l) => C.traitsDeLampe(l);
  assert.deepEqual(traits({ forme: 'barre', zones: 6.7 }), { sil: 'barre', nz: 6, nb: 0 });
  assert.deepEqual(traits({ forme: 'barre' }), { sil: 'barre', nz: 1, nb: 0 });
  assert.deepEqual(traits({ forme: 'multiBras' }), { sil: 'araignee', nz: 0, nb: 4 });
  assert.deepEqual(traits({ bras: 6, zones: 1 }), { sil: 'araignee', nz: 0, nb: 6 });
  assert.deepEqual(traits({ forme: 'lyre', zones: 1, bras: 0 }), { sil: 'lyre', nz: 0, nb: 0 });
  const cas = [
    // before, after, kept
    [{ forme: 'barre', zones: 4 }, { forme: 'barre', zones: 4 }, true],
    [{ forme: 'barre', zones: 4 }, { forme: 'barre', zones: 8 }, false],
    [{ forme: 'multiBras', bras: 4 }, { forme: 'multiBras' }, true],
    [{ forme: 'multiBras', bras: 4 }, { forme: 'multiBras', bras: 6 }, false],
    [{ forme: 'lyre', zones: 1 }, { forme: 'lyre', zones: 0 }, true],
    [{ forme: 'lyre' }, { forme: 'projecteur', pointe: true }, true],
    [{ forme: 'lyre' }, { forme: 'projecteur' }, false],
  ];
  for (const [avant, apres, garde] of cas) {
    assert.equal(C.memesTraits(traits(avant), traits(apres)), garde, `${JSON.stringify(avant)} → ${JSON.stringify(apres)}`);
  }
  assert.equal(C.memesTraits(undefined, traits({})), false);
  // The body's silhouette decides when it is given.
  assert.deepEqual(C.traitsDeLampe({ zones: 3 }, 'projecteur'), { sil: 'projecteur', nz: 0, nb: 0 });
});

test('the camera frames the portal and keeps within its bounds', () => {
  pres(C.cadrer(16 / 9), 11.60, 0.01);
  pres(C.cadrer(4 / 3), 15.46, 0.01);
  pres(C.cadrer(2.5), 10.16, 0.01);
  assert.equal(C.cadrer(0), C.cadrer(16 / 9));
  assert.deepEqual(C.bornerVue({ azimut: 100, elevation: 0, distance: 3 }), { azimut: 80, elevation: 4, distance: 1.7 });
  pres(C.orbite(0, 0, 7), [0, 2.3, 5.5], 1e-9);
  pres(C.orbite(90, 0, 2), [2, 2.3, -1.5], 1e-9);
  assert.equal(C.douceur(-1), 0);
  assert.equal(C.douceur(2), 1);
  assert.equal(C.douceur(0.5), 0.5);
  pres(C.plis(0, 0), 0.5, 1e-12);
});

test('the pixel ratio keeps one million pixels, then the step and the floor', () => {
  pres(C.rapportPixels(1920, 1080, 1, 0), 0.694);
  pres(C.rapportPixels(1920, 1080, 1, 3), 0.6);
  for (let palier = 0; palier < 4; palier++) pres(C.rapportPixels(2560, 1440, 1, palier), 0.521);
  pres(C.rapportPixels(800, 600, 2, 0), 1.443);
  pres(C.rapportPixels(400, 300, 2, 0), 1.5);
  pres(C.rapportPixels(800, 600, undefined, 1), 1);
});

test('the haze and the last step take the cones away, never the spots', () => {
  const cas = [
    ['aucune', 0, 0, 1.15], ['legere', 0, 0.6, 1], ['forte', 0, 1, 1], ['legere', 2, 0.6, 1], ['forte', 3, 0, 1], ['aucune', 3, 0, 1.15],
  ];
  for (const [brume, palier, densite, gain] of cas) {
    assert.deepEqual(C.reglageLumiere(brume, palier), { densite, gainTaches: gain }, `${brume} ${palier}`);
  }
});

test('a spot stretches at a slant and fades far away; a glow grows toward the camera', () => {
  const p = C.FAISCEAUX.lyre;
  const droit = C.tache(p, 0.5, 5, -1, 'sol', 1);
  pres(droit.gain, (3.4 * 0.3) / (1 + 0.035 * 25));
  assert.equal(droit.long, droit.large);
  const rasant = C.tache(p, 0.5, 5, 0.01, 'sol', 1);
  pres(rasant.long, 6);
  pres(rasant.gain, droit.gain / 6);
  pres(C.tache(p, 0.5, 5, -1, 'mur', 1.15).gain, (3.4 * 1.15 * 0.36) / (1 + 0.035 * 25));
  const loin = C.tailleHalo(p, 1, 0);
  pres(loin, 1.25 * 1.3);
  pres(C.tailleHalo(p, 1, 1) / loin, 1.6);
  pres(C.tailleHalo(p, 0, -1), 1.25 * 0.55);
  assert.equal(C.FAISCEAU_DE.araignee, 'bras');
});

test('the quality watch: 10 images skipped, then 45 averaged; pauses and still images start again', () => {
  // Feeds `n` moving images with the given gap and returns every answer that is not null.
  const nourrir = (v, n, ecart, palier, bouge = true) => {
    const avis = [];
    for (let i = 0; i < n; i++) {
      const a = C.veiller(v, ecart, bouge, palier);
      if (a) avis.push([i, a]);
    }
    return avis;
  };
  const cas = [
    // [gap ms, step, images, answers]
    [50, 0, 1 + 10 + 45, [[55, 'palier']]],
    [50, 0, 1 + 10 + 44, []],
    [45, 0, 200, []],
    [50, 3, 200, []],
    [81, 3, 1 + 10 + 45, [[55, 'lente']]],
    [81, 3, 1 + 10 + 90, [[55, 'lente'], [100, 'lente']]],
    [600, 0, 200, []],
  ];
  for (const [ecart, palier, n, attendu] of cas) {
    assert.deepEqual(nourrir(C.nouvelleVeille(), n, ecart, palier), attendu, `${ecart} ms at step ${palier}`);
  }
  // After a step down the run starts again: 10 more images skipped before the next average.
  const v = C.nouvelleVeille();
  assert.deepEqual(nourrir(v, 56, 60, 0), [[55, 'palier']]);
  assert.deepEqual(nourrir(v, 55, 60, 1), [[54, 'palier']]);
  // A still image or a pause in the middle starts the count again.
  const w = C.nouvelleVeille();
  nourrir(w, 40, 60, 0);
  assert.equal(C.veiller(w, 60, false, 0), null);
  assert.deepEqual(nourrir(w, 56, 60, 0), [[55, 'palier']]);
  const x = C.nouvelleVeille();
  nourrir(x, 40, 60, 0);
  assert.equal(C.veiller(x, 700, true, 0), null);
  assert.deepEqual(nourrir(x, 55, 60, 0), [[54, 'palier']]);
});

test('the truss: chords over the whole span, zigzags and towers that stay inside it, two foot plates', () => {
  const tubes = C.tubesDuPont();
  const plaques = tubes.filter((t) => t.rayon === 0.5);
  assert.deepEqual(plaques.map((t) => t.a), [[-6.2, 0, -1.5], [6.2, 0, -1.5]]);
  for (const t of plaques) assert.equal(t.b[1], 0.05);
  // Two chords per face, four uprights per tower.
  const principaux = tubes.filter((t) => t.rayon === 0.035);
  assert.equal(principaux.length, 4 + 8);
  for (const t of principaux.slice(0, 4)) {
    assert.deepEqual([t.a[0], t.b[0]], [-6.2, 6.2]);
  }
  for (const t of tubes) {
    for (const p of [t.a, t.b]) {
      assert.ok(Math.abs(p[0]) <= 6.4 + 1e-9 && p[1] >= 0 && p[1] <= 5.47 + 1e-9, JSON.stringify(t));
      assert.ok(Math.abs(p[2] + 1.5) <= 0.2 + 1e-9, JSON.stringify(t));
    }
    assert.ok(Math.hypot(t.b[0] - t.a[0], t.b[1] - t.a[1], t.b[2] - t.a[2]) > 0, 'a tube of no length');
  }
  // The truss's zigzag ends on its last tower, the towers' zigzags under the truss.
  const zigzags = tubes.filter((t) => t.rayon === 0.018 && t.a[2] === t.b[2]);
  assert.ok(zigzags.some((t) => t.b[0] === 6.2 && t.a[1] !== t.b[1]));
  assert.ok(zigzags.every((t) => Math.max(t.a[1], t.b[1]) <= 5.47));
  assert.ok(zigzags.filter((t) => t.a[0] !== t.b[0] && Math.abs(t.b[0] - t.a[0]) === 0.4)
    .every((t) => t.b[1] <= 5.05 + 1e-9));
});

test('bars on one line: upright ones meet in height, lying ones in width', () => {
  const p = (bande, x, y) => ({ bande, position: [x, y, -1.5] });
  const cas = [
    [p('pont', -1, 4.5), p('pont', 0.5, 4.4), 1.5],
    [p('pont', -1, 4.5), p('pont', 0.5, 3.9), Infinity],
    [p('tour', 5.7, 1), p('tour', 5.7, 2.2), 1.2],
    [p('tour', -5.7, 1), p('tour', 5.7, 1), Infinity],
    [p('pied', 2, 1.5), p('pied', 2.3, 3), 1.5],
    [p('sol', 0, 0), p('pont', 0, 0), Infinity],
  ];
  for (const [a, b, ecart] of cas) {
    if (ecart === Infinity) assert.equal(C.ecartDeBarres(a, b), Infinity);
    else pres(C.ecartDeBarres(a, b), ecart);
  }
  assert.equal(C.barreDebout('tour') && C.barreDebout('pied'), true);
  assert.equal(C.barreDebout('sol') || C.barreDebout('pont'), false);
});

test('a further copy of a pointed lamp aims parallel to the first; a fixed one by its own place', () => {
  const premiere = C.placer(0.3, 0.3);
  const seconde = C.placer(0.6, 0.3);
  const pointe = { pointe: true };
  const a = C.sens(premiere.position, C.viser(pointe, premiere, 0.2, 0.8));
  const b = C.sens(seconde.position, C.viserCopie(pointe, seconde, premiere, 0.2, 0.8));
  pres(b, a, 1e-9);
  // On another band, or fixed, each copy keeps the convention of its own place.
  const surSol = C.placer(0.6, 0.9);
  pres(C.viserCopie(pointe, surSol, premiere, 0.2, 0.8), C.viser(pointe, surSol, 0.2, 0.8), 1e-9);
  pres(C.viserCopie({}, seconde, premiere, 0.2, 0.8), C.viser({}, seconde, 0.2, 0.8), 1e-9);
});

test('a moving head turns its yoke and tilts its head to send its light along the direction', () => {
  for (const d of [[0, -1, 0], [0.6, -0.8, 0], [0, -0.6, 0.8], [-0.48, -0.6, -0.64], [0, 1, 0]]) {
    const [lacet, bascule] = C.anglesLyre(d);
    // The head's -Y, tilted about X and then turned about the vertical.
    const v = [-Math.sin(bascule) * Math.sin(lacet), -Math.cos(bascule), -Math.sin(bascule) * Math.cos(lacet)];
    pres(v, d, 1e-9);
  }
});

test('a name sits above a hanging lamp, under one on the floor, and inside the canvas', () => {
  const cas = [
    // px, py, width, height, canvas width, above, result
    [400, 300, 80, 16, 800, true, [360, 280]],
    [400, 300, 80, 16, 800, false, [360, 304]],
    [10, 300, 80, 16, 800, true, [2, 280]],
    [795, 300, 80, 16, 800, true, [718, 280]],
    [40, 300, 200, 16, 100, true, [2, 280]],
    [400.4, 300.6, 81, 16, 800, true, [360, 281]],
  ];
  for (const [px, py, l, h, w, dessus, attendu] of cas) {
    assert.deepEqual(C.placeDuNom(px, py, l, h, w, dessus), attendu, `${px}, ${py}, ${l}, ${w}, ${dessus}`);
  }
});

test('a cone widens from its lens to where its beam stops; a bar is cut into equal zones', () => {
  const p = C.FAISCEAUX.projecteur;
  pres(C.formeCone(p, 5), [0.19, 0.19 + 5 * Math.tan(0.27), 5], 1e-9);
  // A beam cut at the lens still shows a 5 cm cone; a missing cut runs the whole reach.
  pres(C.formeCone(p, 0), [0.19, 0.19 + 0.05 * Math.tan(0.27), 0.05], 1e-9);
  pres(C.formeCone(C.FAISCEAUX.lyre, NaN)[2], 12);
  const sortie = [9, 9, 9];
  assert.equal(C.formeCone(p, 3, sortie), sortie);
  const milieux = [0, 7].map((i) => C.zoneDeBarre(2.3, 8, i));
  pres(milieux[0].pas, 0.2875);
  pres(milieux[0].milieu, -1.00625);
  pres(milieux[1].milieu, 1.00625);
  pres(C.zoneDeBarre(1, 1, 0).milieu, 0);
});

test('the room light takes the lamps\u2019 mean colour and rises when everything is dark', () => {
  // Two lyres in full red among four drawn copies: the point light takes their mean, halved.
  const deux = C.humeurSalle([2, 0, 0], 4, 1);
  pres(deux.lueur, [2 / 4 / 2.2, 0, 0]);
  pres(deux.teinte, [0.025, 0, 0]);
  assert.equal(deux.sombre, 0);
  pres([deux.ciel, deux.service], [0.5, 1]);
  const noir = C.humeurSalle([0, 0, 0], 0, 0);
  pres(noir.lueur, [0, 0, 0]);
  pres([noir.sombre, noir.ciel, noir.service], [1, 0.8, 1.4]);
  // A faint lamp (strongest shown channel 0.2) leaves the room partly dark.
  pres(C.humeurSalle([0.2, 0.1, 0], 1, 0.2).sombre, 0.4);
  pres(C.humeurSalle([NaN, -1, 0.5], NaN, NaN).lueur, [0, 0, 0.5 / 2.2]);
});

test('the haze grain is the same soft, seamless noise at every opening', () => {
  const t = C.GRAIN.taille;
  const g = C.grainBrume();
  assert.equal(g.length, t * t);
  assert.deepEqual(C.grainBrume(new Uint8Array(t * t)), g);
  // The corner pixel, from the generator written with exact integers: its 5 × 5 neighbours
  // wrap around both edges.
  const brut = [];
  let graine = BigInt(C.GRAIN.graine);
  for (let i = 0; i < t * t; i++) {
    graine = (graine * 1664525n + 1013904223n) % 4294967296n;
    brut.push(Number(graine) / 4294967296);
  }
  let somme = 0;
  for (let dy = -2; dy <= 2; dy++) for (let dx = -2; dx <= 2; dx++) somme += brut[((dy + t) % t) * t + ((dx + t) % t)];
  assert.equal(g[0], Math.round(Math.min(1, Math.max(0, (somme / 25 - 0.5) * 3.2 + 0.5)) * 255));
  // Spread over the whole range, around the middle grey.
  const moyenne = g.reduce((a, v) => a + v, 0) / g.length;
  assert.ok(Math.min(...g) < 40 && Math.max(...g) > 215 && Math.abs(moyenne - 127.5) < 15, `${moyenne}`);
  // Soft: neighbours differ little, and no more across the tile's edge than inside it.
  const ecart = (a, b) => Math.abs(g[a] - g[b]);
  let dedans = 0;
  let bord = 0;
  for (let y = 0; y < t; y++) {
    dedans += ecart(y * t + 30, y * t + 31);
    bord += ecart(y * t + t - 1, y * t);
  }
  assert.ok(dedans / t < 40 && bord / t < 40, `${dedans / t} ${bord / t}`);
});
