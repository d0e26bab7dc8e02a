// The light writer of the 3-D room, without a graphics card: what each beam, bar zone and
// haze setting writes into the five instanced objects (cones, spots, glows, lenses, cells),
// read back from their per-instance data. three.js is the copy the build puts in ui/vendor.
import test from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { UI } from './charger.mjs';

const VENDU = path.join(UI, 'vendor', 'three.module.min.js');
const sans = !existsSync(VENDU) && 'three.js is copied to ui/vendor by the build';

// The glow texture is drawn on a 2-D canvas: a canvas that draws nothing stands in for it.
globalThis.document ??= {
  createElement: () => ({
    width: 0,
    height: 0,
    getContext: () => ({ createRadialGradient: () => ({ addColorStop() {} }), fillRect() {} }),
  }),
};

const charger = async () => ({
  THREE: await import(VENDU),
  C: await import('../../ui/vue3d-calcul.js'),
  V: await import('../../ui/vue3d-lampes.js'),
});

const pres = (a, b, eps = 1e-4) => assert.ok(Math.abs(a - b) <= eps, `${a} ≉ ${b}`);

// A writer with a camera at the audience's eye height, looking at the stage.
async function ecrivain(reglage = {}) {
  const { THREE, C, V } = await charger();
  const L = V.fabriquerLumiere();
  L.regler({ brume: 'legere', palier: 0, ...reglage });
  const camera = new THREE.PerspectiveCamera(38, 16 / 9, 0.1, 80);
  camera.position.set(0, 2.3, 10);
  camera.lookAt(0, 2.3, -1.5);
  camera.updateMatrixWorld();
  L.debut(camera);
  const [cones, taches, halos, lentilles, cellules] = L.objets;
  return { THREE, C, V, L, camera, cones, taches, halos, lentilles, cellules };
}

const couleurDe = (objet, i) => [...objet.instanceColor.array.slice(i * 3, i * 3 + 3)];
const attribut = (objet, nom, i) => {
  const a = objet.geometry.getAttribute(nom);
  return [...a.array.slice(i * a.itemSize, (i + 1) * a.itemSize)];
};
const echelle = (THREE, objet, i) => {
  const m = new THREE.Matrix4();
  objet.getMatrixAt(i, m);
  return new THREE.Vector3().setFromMatrixScale(m);
};

test('a dark lamp keeps a dark lens and writes no cone, spot or glow', { skip: sans }, async () => {
  const { L, lentilles } = await ecrivain();
  L.faisceau([0, 5, 0], [0, -1, 0], 0, 0, 0, 'lyre', true);
  assert.deepEqual(L.fin(), { faisceaux: 0, taches: 0, halos: 0 });
  assert.equal(lentilles.count, 1);
  couleurDe(lentilles, 0).forEach((v, i) => pres(v, [0.02, 0.02, 0.025][i]));
});

test('a beam writes its cone, its spot where it lands and its glow; 64 cones at most', { skip: sans }, async () => {
  const { L, C, cones, taches } = await ecrivain();
  for (let i = 0; i < 65; i++) L.faisceau([i * 0.01, 5, 0], [0, -1, 0], 1, 0, 0, 'lyre', true);
  assert.deepEqual(L.fin(), { faisceaux: 64, taches: 65, halos: 65 });
  // The cone: the kind's lens, the radius where the floor stops it, 5 m; its colour weighed
  // by the kind and the light haze.
  const forme = attribut(cones, 'forme', 0);
  C.formeCone(C.FAISCEAUX.lyre, 5).forEach((v, i) => pres(forme[i], v));
  pres(attribut(cones, 'couleur', 0)[0], 1.0 * 0.6);
  pres(attribut(taches, 'genre', 0)[0], 0);
  // Only the filled part of the data goes to the card.
  assert.deepEqual(cones.geometry.getAttribute('forme').updateRanges, [{ start: 0, count: 64 * 3 }]);
});

test('a beam that hits nothing runs 12 m with no spot; one aimed at the camera glows larger', { skip: sans }, async () => {
  const { THREE, L, cones, halos } = await ecrivain();
  L.faisceau([0, 3, 0], [0, 0, 1], 0, 0, 1, 'lyre', true);
  L.faisceau([0, 3, 0], [1, 0, 0], 0, 0, 1, 'lyre', true);
  assert.deepEqual(L.fin(), { faisceaux: 2, taches: 0, halos: 2 });
  pres(attribut(cones, 'forme', 0)[2], 12);
  const face = echelle(THREE, halos, 0).x;
  const cote = echelle(THREE, halos, 1).x;
  assert.ok(face / cote > 1.5 && face / cote <= 1.6, `${face} / ${cote}`);
});

test('without haze or at the last step no cone; without haze the spots are 15 % stronger', { skip: sans }, async () => {
  const tache = async (reglage) => {
    const { L, taches } = await ecrivain(reglage);
    L.faisceau([0, 5, 0], [0, -1, 0], 1, 1, 1, 'projecteur', true);
    return { n: L.fin(), rouge: attribut(taches, 'couleur', 0)[0] };
  };
  const legere = await tache({});
  const aucune = await tache({ brume: 'aucune' });
  const derniere = await tache({ brume: 'forte', palier: 3 });
  assert.deepEqual(aucune.n, { faisceaux: 0, taches: 1, halos: 1 });
  assert.deepEqual(derniere.n, { faisceaux: 0, taches: 1, halos: 1 });
  pres(aucune.rouge / legere.rouge, 1.15);
  // A copy without full rendering keeps only its lens and glow.
  const { L, lentilles } = await ecrivain();
  L.faisceau([0, 5, 0], [0, -1, 0], 1, 1, 1, 'projecteur', false);
  assert.deepEqual(L.fin(), { faisceaux: 0, taches: 0, halos: 1 });
  assert.equal(lentilles.count, 1);
});

test('the thick haze shows its grain at the best step only; lighter cones below it', { skip: sans }, async () => {
  const { L, cones } = await ecrivain({ brume: 'forte' });
  assert.ok('GRAIN' in cones.material.defines);
  const grain = cones.material.uniforms.grain.value;
  assert.equal(grain.image.width, 64);
  const facettes = cones.geometry.getAttribute('position').count;
  L.regler({ palier: 1 });
  assert.ok(!('GRAIN' in cones.material.defines));
  assert.ok(cones.geometry.getAttribute('position').count < facettes);
  // Both cone shapes read the same instance data.
  assert.equal(cones.geometry.getAttribute('forme'), L.objets[0].geometry.getAttribute('forme'));
  L.regler({ palier: 0 });
  assert.equal(cones.material.uniforms.grain.value, grain, 'the grain is made once');
});

test('a bar on the floor sheets the curtain, under the truss it lights the floor, upright it only glows', { skip: sans }, async () => {
  const { L, V, taches, cellules } = await ecrivain();
  const liste = [
    { id: 'sol', forme: 'barre', zones: 4, x: 0.5, y: 0.86 },
    { id: 'pont', forme: 'barre', zones: 4, x: 0.35, y: 0.3 },
    { id: 'tour', forme: 'barre', zones: 4, x: 0.07, y: 0.5 },
  ];
  const places = V.placerTout(liste);
  assert.deepEqual(places.map((p) => p.place.bande), ['sol', 'pont', 'tour']);
  const corps = liste.map((l, i) => V.corps(l, places[i], false));
  const ecrire = (i, couleur) => V.ecrireBarre(corps[i], places[i].place.bande, (z, rgb) => rgb.splice(0, 3, ...couleur), L, true);
  const compter = (i, couleur) => {
    L.debut({ position: { x: 0, y: 2.3, z: 10 }, quaternion: { x: 0, y: 0, z: 0, w: 1 } });
    ecrire(i, couleur);
    return { ...L.fin(), cellules: cellules.count };
  };
  assert.deepEqual(compter(0, [0, 1, 0]), { faisceaux: 0, taches: 4, halos: 4, cellules: 4 });
  // Sheets on the curtain, bright at the bottom: 2.6 m high from the floor.
  for (let i = 0; i < 4; i++) {
    assert.equal(attribut(taches, 'genre', i)[0], 1);
    const m = taches.instanceMatrix.array.slice(i * 16, i * 16 + 16);
    pres(m[14], -6.59);
    pres(m[13], 1.3);
    pres(m[5], 2.6);
  }
  assert.deepEqual(compter(1, [1, 0, 1]), { faisceaux: 4, taches: 4, halos: 4, cellules: 4 });
  assert.equal(attribut(taches, 'genre', 0)[0], 0);
  assert.deepEqual(compter(2, [1, 0.5, 0]), { faisceaux: 0, taches: 0, halos: 4, cellules: 4 });
  // Dark zones keep their dark cells and write nothing else.
  assert.deepEqual(compter(2, [0, 0, 0]), { faisceaux: 0, taches: 0, halos: 0, cellules: 4 });
  couleurDe(cellules, 0).forEach((v) => pres(v, 0.02));
  // An upright bar stands along the tower: its cells one above the other.
  const hauteurs = [0, 1].map((i) => cellules.instanceMatrix.array[i * 16 + 13]);
  assert.ok(Math.abs(hauteurs[1] - hauteurs[0]) > 0.2, `${hauteurs}`);
});
