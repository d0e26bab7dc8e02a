// The lamp bodies and the light writer of the 3-D room, built with the real drawing library
// and no graphics card. Bodies: each head sends its light where it faces, a further copy aims
// parallel to the first, a lamp on the floor stands upside down, a bar on a tower stands
// upright, bars on one line share it, simple bodies drop their small pieces, and every piece
// is the workshop's. The writer: what each beam, bar zone and haze setting writes into the
// five instanced objects (cones, spots, glows, lenses, cells), read back from their
// per-instance data.
import test from 'node:test';
import assert from 'node:assert/strict';
import { register } from 'node:module';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { UI } from './charger.mjs';

// The modules import the library from the copy the build makes; here the npm package is used.
const TROIS = pathToFileURL(path.join(UI, '../node_modules/three/build/three.module.min.js')).href;
register('data:text/javascript,' + encodeURIComponent(`export async function resolve(s, c, suite) {
  return suite(s.endsWith('/vendor/three.module.min.js') ? ${JSON.stringify(TROIS)} : s, c);
}`));

// The glow texture is drawn on a 2-D canvas: a canvas that draws nothing stands in for it.
globalThis.document ??= {
  createElement: () => ({
    width: 0,
    height: 0,
    getContext: () => ({ createRadialGradient: () => ({ addColorStop() {} }), fillRect() {} }),
  }),
};

const THREE = await import(TROIS);
const C = await import('../../ui/vue3d-calcul.js');
const V = await import('../../ui/vue3d-lampes.js');

// Equal within eps, numbers or vectors.
const pres = (a, b, eps = 1e-4) => [b].flat().forEach((v, i) => {
  assert.ok(Math.abs([a].flat()[i] - v) <= eps, `${a} ≉ ${b}`);
});

// The drawn copies as the frame makes them, their places and their bodies.
function corps(liste, simple = false) {
  const A = V.creerAtelier();
  const copies = liste.map((l, i) => ({ cle: i && liste[i - 1].id === l.id ? `${l.id}~2` : l.id, ...l }));
  const places = V.placerTout(copies);
  return copies.map((l, i) => V.fabriquerLampe(A, l, places[i], simple));
}

// Where a head faces, in the room: its light leaves along -Y of its own frame; a bar's cell is
// a matrix of the room.
function faceDe(tete) {
  return new THREE.Vector3(0, -1, 0).applyQuaternion(tete.getWorldQuaternion(new THREE.Quaternion())).toArray();
}
const faceDeCellule = (m) => new THREE.Vector3(0, -1, 0).transformDirection(m).toArray();

// A light writer with a camera at the audience's eye height, looking at the stage.
function ecrivain(reglage = {}) {
  const L = V.fabriquerLumiere();
  L.regler({ brume: 'legere', palier: 0, ...reglage });
  const camera = new THREE.PerspectiveCamera(38, 16 / 9, 0.1, 80);
  camera.position.set(0, 2.3, 10);
  camera.lookAt(0, 2.3, -1.5);
  camera.updateMatrixWorld();
  L.debut(camera);
  const [cones, taches, halos, lentilles, cellules] = L.objets;
  return { L, camera, cones, taches, halos, lentilles, cellules };
}

const etat = { x: 0.2, y: 0.8, tour: 0.7, bras: [0.1, 0.9, 0.4, 0.6], balance: 0.2 };

test('every head sends its light where it faces, its lens written there, on the truss, a stand and the floor', async () => {
  const { L, lentilles } = await ecrivain();
  const m = new THREE.Matrix4();
  const position = new THREE.Vector3();
  const rotation = new THREE.Quaternion();
  const formes = [
    { forme: 'projecteur', pointe: true },
    { forme: 'projecteur' },
    { forme: 'lyre', pointe: true },
    { forme: 'lyre' },
    { forme: 'doubleTete', pointe: true },
    { forme: 'multiBras', bras: 4 },
    { forme: 'autre' },
  ];
  for (const [x, y] of [[0.3, 0.3], [0.4, 0.6], [0.6, 0.9], [0.07, 0.5]]) {
    const liste = formes.map((f, i) => ({ id: `l${i}`, x, y, ...f }));
    for (const c of corps(liste)) {
      c.orienter(etat);
      c.objet.updateMatrixWorld(true);
      assert.ok(c.sorties.length >= 1);
      L.debut({ position: { x: 0, y: 2.3, z: 10 }, quaternion: { x: 0, y: 0, z: 0, w: 1 } });
      for (const s of c.sorties) {
        assert.equal(Math.abs(Math.hypot(...s.direction) - 1) < 1e-9, true);
        pres(faceDe(s.tete), s.direction, 1e-6);
        L.faisceau(s.origine, s.direction, 0, 0, 0, C.FAISCEAU_DE[c.sil], true);
      }
      L.fin();
      // The writer puts each lens at its output, facing where the head faces.
      assert.equal(lentilles.count, c.sorties.length);
      c.sorties.forEach((s, i) => {
        lentilles.getMatrixAt(i, m);
        m.decompose(position, rotation, new THREE.Vector3());
        pres(position.toArray(), s.origine, 1e-6);
        pres(new THREE.Vector3(0, -1, 0).applyQuaternion(rotation).toArray(), faceDe(s.tete), 1e-6);
      });
    }
  }
});

test('a lamp on the floor stands upside down, its light up, its name under it', () => {
  const [lyre, barre] = corps([{ id: 'a', forme: 'lyre', x: 0.4, y: 0.9 }, { id: 'b', forme: 'barre', zones: 4, x: 0.5, y: 0.9 }]);
  for (const c of [lyre, barre]) {
    assert.equal(c.dessus, false);
    assert.ok(c.sorties.every((s) => s.direction[1] > 0), c.sil);
    assert.ok(Math.abs(c.cadre.min.y + 0.15) < 0.02, `${c.sil} rests on the floor: ${c.cadre.min.y}`);
    assert.equal(c.ancre.y, c.cadre.min.y);
  }
  // A hanging lamp's name goes above it.
  const [haut] = corps([{ id: 'c', forme: 'lyre', x: 0.4, y: 0.3 }]);
  assert.equal(haut.dessus, true);
  assert.equal(haut.ancre.y, haut.cadre.max.y);
});

test('a bar on a tower stands upright; bars on one line share it', () => {
  const [a, b] = corps([{ id: 'a', forme: 'barre', zones: 4, x: 0.08, y: 0.4 }, { id: 'b', forme: 'barre', zones: 4, x: 0.08, y: 0.6 }]);
  const hauteurs = a.sorties.map((s) => s.origine[1]);
  assert.ok(new Set(a.sorties.map((s) => s.origine[0].toFixed(6))).size === 1, 'the cells are not one above the other');
  assert.ok(hauteurs[3] > hauteurs[0]);
  assert.ok(a.cadre.max.y - a.cadre.min.y > a.cadre.max.x - a.cadre.min.x);
  // Its cells face the audience.
  for (const s of a.sorties) pres(faceDeCellule(s.cellule), [0, 0, 1], 1e-6);
  // 4 zones ask for 1.3 m; the two bars 1.368 m apart on the tower share the line.
  const ecart = Math.abs(a.place.position[1] - b.place.position[1]);
  assert.ok(Math.abs(a.place.longueur - Math.min(1.3, 0.9 * ecart)) < 1e-9 && a.place.longueur < 1.3, `${a.place.longueur}`);
  // Two bars of 8 zones side by side 1.5 m apart under the truss are each 1.35 m long.
  const places = V.placerTout([{ id: 'c', forme: 'barre', zones: 8, x: 0.5, y: 0.3 },
    { id: 'd', forme: 'barre', zones: 8, x: 0.5 + 1.5 / 13.6, y: 0.3 }]);
  assert.deepEqual(places.map((p) => Math.round(p.longueur * 1000) / 1000), [1.35, 1.35]);
});

test('a further copy of a pointed lamp aims parallel to the first, a fixed one by its own place', () => {
  const [a, b] = corps([{ id: 'l', forme: 'lyre', pointe: true, x: 0.3, y: 0.3 }, { id: 'l', forme: 'lyre', pointe: true, x: 0.65, y: 0.32 }]);
  for (const c of [a, b]) c.orienter(etat);
  pres(b.sorties[0].direction, a.sorties[0].direction, 1e-9);
  const [f, g] = corps([{ id: 'p', forme: 'projecteur', x: 0.3, y: 0.3 }, { id: 'p', forme: 'projecteur', x: 0.7, y: 0.3 }]);
  // Each lights the floor in front of its own place, a little toward the centre: mirrored.
  const [df, dg] = [f.sorties[0].direction, g.sorties[0].direction];
  assert.ok(df[0] > 0 && dg[0] < 0, 'fixed copies aim by their own places');
  pres(dg, [-df[0], df[1], df[2]], 1e-9);
  assert.equal(g.cle, 'p~2');
});

test('two heads swing apart in opposite directions, pointed or not; the arms turn with the base', () => {
  // A lamp that moves on its own often cannot be pointed: its swing shows all the same.
  for (const pointe of [true, false]) {
    const [deux] = corps([{ id: 'd', forme: 'doubleTete', pointe, x: 0.5, y: 0.3 }]);
    const vers = (balance) => {
      deux.orienter({ x: 0.5, y: 0.5, balance });
      return deux.sorties.map((s) => s.direction[0]);
    };
    const [gauche, droite] = vers(0);
    for (const [balance, sens] of [[0.25, 1], [-0.25, -1]]) {
      const [g, d] = vers(balance);
      assert.ok(sens * (g - gauche) < -0.05 && sens * (d - droite) > 0.05, `pointe ${pointe}, balance ${balance}: ${g}, ${d}`);
    }
  }
  const [araignee] = corps([{ id: 'a', forme: 'multiBras', bras: 6, x: 0.3, y: 0.3 }]);
  // Hanging under the truss, a turn of the base turns every arm's beam by as much about the vertical.
  assert.equal(araignee.sorties.length, 6);
  const azimuts = (tour) => {
    araignee.orienter({ x: 0.5, y: 0.5, tour, bras: [] });
    return araignee.sorties.map((s) => Math.atan2(s.direction[2], s.direction[0]));
  };
  const avant = azimuts(0);
  azimuts(0.7).forEach((a, i) => pres(Math.cos(a - avant[i]), Math.cos(0.7), 1e-6));
});

test('simple bodies drop their yoke arms, nose, back, collar and arm tubes', () => {
  const liste = ['projecteur', 'lyre', 'doubleTete', 'multiBras', 'barre', 'autre']
    .map((forme, i) => ({ id: `l${i}`, forme, pointe: forme === 'lyre', x: 0.2 + i * 0.1, y: 0.3 }));
  const pieces = (c) => {
    let n = 0;
    c.objet.traverse((o) => {
      if (o.isMesh && o.material.isMeshLambertMaterial) n += 1;
    });
    return n;
  };
  const pleins = corps(liste);
  const simples = corps(liste, true);
  simples.forEach((c, i) => {
    assert.ok(pieces(c) < pieces(pleins[i]), c.sil);
    assert.ok(pieces(c) <= 3, `${c.sil}: ${pieces(c)} pieces`);
  });
});

test('bodies share the workshop’s pieces and own nothing of their own', () => {
  const A = V.creerAtelier();
  const liste = [{ id: 'a', forme: 'lyre', pointe: true, x: 0.3, y: 0.3 }, { id: 'b', forme: 'lyre', x: 0.6, y: 0.3 }];
  const places = V.placerTout(liste);
  const [a, b] = liste.map((l, i) => V.fabriquerLampe(A, l, places[i], false));
  const coques = (c) => {
    const g = new Set();
    c.groupe.traverse((o) => {
      if (o.isMesh && o.material === A.coque) g.add(o.geometry);
    });
    return g;
  };
  assert.deepEqual([...coques(b)], [...coques(a)]);
  // Every piece of every body is the workshop's: removing a body from the scene releases nothing.
  const geometries = new Set(Object.values(A.g));
  const autres = ['projecteur', 'doubleTete', 'multiBras', 'barre', 'autre']
    .map((forme, i) => ({ id: `l${i}`, forme, zones: forme === 'barre' ? 4 : 1, x: 0.2 + i * 0.15, y: 0.3 + (i % 2) * 0.6 }));
  const placesAutres = V.placerTout(autres);
  for (const c of [a, b, ...autres.map((l, i) => V.fabriquerLampe(A, l, placesAutres[i], false))]) {
    c.objet.traverse((o) => {
      if (!o.isMesh) return;
      assert.ok(geometries.has(o.geometry), `${c.sil}: a geometry of its own`);
      assert.ok(o.material === A.coque || o.material === A.metal, `${c.sil}: a material of its own`);
    });
  }
  let rendus = 0;
  for (const x of [A.coque, A.metal, A.g.teteLyre]) x.addEventListener('dispose', () => { rendus += 1; });
  A.dispose();
  assert.equal(rendus, 3);
});

// ---- The light writer.

const couleurDe = (objet, i) => [...objet.instanceColor.array.slice(i * 3, i * 3 + 3)];
const attribut = (objet, nom, i) => {
  const a = objet.geometry.getAttribute(nom);
  return [...a.array.slice(i * a.itemSize, (i + 1) * a.itemSize)];
};
const echelle = (objet, i) => {
  const m = new THREE.Matrix4();
  objet.getMatrixAt(i, m);
  return new THREE.Vector3().setFromMatrixScale(m);
};

test('a dark lamp keeps a dark lens and writes no cone, spot or glow', async () => {
  const { L, lentilles } = await ecrivain();
  L.faisceau([0, 5, 0], [0, -1, 0], 0, 0, 0, 'lyre', true);
  assert.deepEqual(L.fin(), { faisceaux: 0, taches: 0, halos: 0 });
  assert.equal(lentilles.count, 1);
  couleurDe(lentilles, 0).forEach((v, i) => pres(v, [0.02, 0.02, 0.025][i]));
});

test('a beam writes its cone, its spot where it lands and its glow; 64 cones at most', async () => {
  const { L, cones, taches } = await ecrivain();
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

test('a beam that hits nothing runs 12 m with no spot; one aimed at the camera glows larger', async () => {
  const { L, cones, halos } = await ecrivain();
  L.faisceau([0, 3, 0], [0, 0, 1], 0, 0, 1, 'lyre', true);
  L.faisceau([0, 3, 0], [1, 0, 0], 0, 0, 1, 'lyre', true);
  assert.deepEqual(L.fin(), { faisceaux: 2, taches: 0, halos: 2 });
  pres(attribut(cones, 'forme', 0)[2], 12);
  const face = echelle(halos, 0).x;
  const cote = echelle(halos, 1).x;
  assert.ok(face / cote > 1.5 && face / cote <= 1.6, `${face} / ${cote}`);
});

test('without haze or at the last step no cone; without haze the spots are 15 % stronger', async () => {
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

test('the thick haze shows its grain at the best step only; lighter cones below it', async () => {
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

test('a bar on the floor sheets the curtain, under the truss it lights the floor, upright it only glows', async () => {
  const { L, taches, cellules } = await ecrivain();
  const liste = [
    { id: 'sol', forme: 'barre', zones: 4, x: 0.5, y: 0.86 },
    { id: 'pont', forme: 'barre', zones: 4, x: 0.35, y: 0.3 },
    { id: 'tour', forme: 'barre', zones: 4, x: 0.07, y: 0.5 },
  ];
  const places = V.placerTout(liste);
  assert.deepEqual(places.map((p) => p.bande), ['sol', 'pont', 'tour']);
  const A = V.creerAtelier();
  const corps = liste.map((l, i) => V.fabriquerLampe(A, l, places[i], false));
  const ecrire = (i, couleur) => V.ecrireBarre(corps[i], () => couleur, L, true);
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
