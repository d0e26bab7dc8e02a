// The lamps' bodies in the 3-D room: a body per drawn copy after its silhouette (spotlight
// under its yoke, moving head with its yoke, bar, lamp with arms, two heads, box), hung on its
// support (rod, tower arm, stand), each light output telling where its light leaves and goes;
// the places of all copies, bars on one line shortened so that they never overlap; and the
// light writer, which draws every cone, spot, glow, lens and bar cell of an image in five
// instanced objects. three.js objects only; every number comes from vue3d-calcul.
import * as THREE from './vendor/three.module.min.js';
import * as C from './vue3d-calcul.js';

// The workshop of one opening of the view: the bodies' materials and geometries, shared by
// every lamp body (removing a body from the scene releases nothing), and released together.
export function creerAtelier() {
  const gardes = [];
  const garder = (x) => {
    gardes.push(x);
    return x;
  };
  const cyl = (haut, bas, h, n) => garder(new THREE.CylinderGeometry(haut, bas, h, n));
  const boite = (x, y, z) => garder(new THREE.BoxGeometry(x, y, z));
  const g = {
    unite: boite(1, 1, 1),
    corps: cyl(0.2, 0.23, 0.26, 20),
    dos: cyl(0.13, 0.2, 0.1, 20),
    etrier: garder(new THREE.TorusGeometry(0.27, 0.018, 6, 20, Math.PI)),
    socleLyre: boite(0.44, 0.18, 0.44),
    brasLyre: boite(0.06, 0.4, 0.16),
    teteLyre: cyl(0.16, 0.17, 0.44, 20),
    nez: cyl(0.17, 0.15, 0.05, 20),
    corpsAraignee: cyl(0.2, 0.16, 0.2, 16),
    tubeBras: cyl(0.075, 0.085, 0.2, 12),
    traverse: boite(0.7, 0.1, 0.16),
    teteDouble: cyl(0.11, 0.11, 0.24, 14),
    boite: boite(0.34, 0.3, 0.34),
    tige: cyl(0.022, 0.022, 1, 6),
    collier: boite(0.11, 0.07, 0.48),
    socle: cyl(0.35, 0.35, 0.04, 20),
    tube: cyl(0.025, 0.025, 1, 8),
    te: boite(0.6, 0.04, 0.04),
  };
  return {
    garder,
    g,
    coque: garder(new THREE.MeshLambertMaterial({ color: 0x1b1e26 })),
    metal: garder(new THREE.MeshLambertMaterial({ color: 0x5b6474 })),
    dispose() {
      for (const x of gardes.splice(0)) x.dispose();
    },
  };
}

// The places of every copy: band and position from the plan, the place of its lamp's first
// copy (`reference`: copies aim alike), and bars' lengths from their nearest neighbour on
// the same line.
export function placerTout(liste) {
  const premieres = new Map();
  const places = liste.map((l) => {
    const sil = C.silhouette(l);
    const p = { ...C.placer(l.x, l.y, sil === 'barre'), sil };
    if (!premieres.has(l.id)) premieres.set(l.id, p);
    p.reference = premieres.get(l.id);
    return p;
  });
  places.forEach((p, i) => {
    if (p.sil !== 'barre') return;
    let ecart = Infinity;
    places.forEach((q, j) => {
      if (i !== j && q.sil === 'barre') ecart = Math.min(ecart, C.ecartDeBarres(p, q));
    });
    p.longueur = C.longueurBarre(liste[i].zones, ecart);
  });
  return places;
}

const BAS = new THREE.Vector3(0, -1, 0);
// A bar upright on a tower or a stand: its length along the vertical, its light toward the
// audience, its depth along -X.
const DEBOUT = new THREE.Quaternion().setFromRotationMatrix(
  new THREE.Matrix4().makeBasis(new THREE.Vector3(0, 1, 0), new THREE.Vector3(0, 0, -1), new THREE.Vector3(-1, 0, 0)));
const RENVERSE = new THREE.Quaternion().setFromAxisAngle(new THREE.Vector3(1, 0, 0), Math.PI);

// The pose a body aims from: its band and the centre of its head (the hanging point rests on
// the floor for a lamp on the floor).
function poseDe(place, sil) {
  const [X, Y, Z] = place.position;
  return { bande: place.bande, position: [X, place.bande === 'sol' ? C.ACCROCHE[sil] : Y, Z] };
}

// A mesh of a workshop's geometry and material at (x, y, z) in `parent`.
function piece(parent, geometrie, matiere, x = 0, y = 0, z = 0) {
  const m = new THREE.Mesh(geometrie, matiere);
  m.position.set(x, y, z);
  parent.add(m);
  return m;
}

// A tube of the workshop standing on the floor or hanging, from height y1 to y2 at (x, z).
function poteau(parent, geometrie, matiere, x, y1, y2, z) {
  const m = piece(parent, geometrie, matiere, x, (y1 + y2) / 2, z);
  m.scale.set(1, Math.max(0.05, y2 - y1), 1);
  return m;
}

// The support of a lamp, in the room's frame (it does not turn with the lamp): a rod and a
// collar under the truss, an arm from a tower, a stand with its gallows, nothing on the floor.
function support(A, objet, place, sil, simple) {
  const [X, Y, Z] = place.position;
  const a = C.ACCROCHE[sil];
  const accroche = Y + a;
  if (place.bande === 'pont') {
    if (accroche < C.PONT_Y - 0.01) poteau(objet, A.g.tige, A.metal, X, accroche, C.PONT_Y, Z);
    if (!simple) piece(objet, A.g.collier, A.metal, X, C.PONT_Y + 0.02, Z);
  } else if (place.bande === 'tour') {
    const x0 = place.cote * 6.0;
    const bras = piece(objet, A.g.unite, A.metal, (x0 + X) / 2, accroche, Z);
    bras.scale.set(Math.abs(x0 - X) + 0.1, 0.05, 0.05);
  } else if (place.bande === 'pied') {
    const droite = sil === 'barre';
    const z = droite ? Z : Z - 0.32;
    const haut = droite ? Y - (place.longueur || C.longueurBarre(0)) / 2 : accroche;
    poteau(objet, A.g.tube, A.metal, X, 0, haut, z);
    if (!droite) piece(objet, A.g.unite, A.metal, X, accroche, Z - 0.16).scale.set(0.04, 0.04, 0.36);
    if (!simple) {
      piece(objet, A.g.socle, A.metal, X, 0.02, z);
      if (!droite) piece(objet, A.g.te, A.metal, X, haut, z);
    }
  }
}

// A light output of a body: the part it leaves from (`tete`, its light along its -Y), and
// where its light leaves and goes at this image, in room coordinates; the light writer puts
// the lens, cone, spot and glow there.
function sortie(tete) {
  return { tete, origine: [0, 0, 0], direction: [0, -1, 0] };
}

// One body, after its silhouette, with its support: `objet` goes to the scene, `groupe` is the
// body alone (turned upside down on the floor, upright for a bar on a tower or a stand),
// `cadre` its click box, `ancre` where its name hangs (above it, under a lamp on the floor).
// `orienter` turns its heads from the lamp's shown state and sets where each output's light
// leaves and goes. A body owns nothing of its own: every piece is the workshop's. A bar's
// outputs are its zones: each with its cell (a matrix in the room), its glow point, where its
// light leaves and goes (fixed), and the step between two zones.
export function fabriquerLampe(A, l, place, simple) {
  const sil = place.sil || C.silhouette(l);
  const objet = new THREE.Group();
  const groupe = new THREE.Group();
  objet.add(groupe);
  const sol = place.bande === 'sol';
  groupe.position.fromArray(poseDe(place, sil).position);
  if (sol) groupe.quaternion.copy(RENVERSE);
  else if (sil === 'barre' && C.barreDebout(place.bande)) groupe.quaternion.copy(DEBOUT);
  const pose = poseDe(place, sil);
  const reference = place.reference && place.reference !== place ? poseDe(place.reference, sil) : null;
  const lampe = { pointe: l.pointe === true && !l.sansFiche };
  const sorties = [];
  const orienteurs = [];

  const cible = [0, 0, 0];
  const point = new THREE.Vector3();
  const d = new THREE.Vector3();
  const inverse = new THREE.Quaternion();
  const dir = [0, 0, 0];
  const angles = [0, 0];
  // The direction from `point` (room) toward the target of (x, y), in the lamp's own frame.
  const viserDepuis = (x, y, decalage = 0) => {
    if (reference) C.viserCopie(lampe, pose, reference, x, y, cible);
    else C.viser(lampe, pose, x, y, cible);
    cible[0] += decalage;
    point.toArray(dir);
    C.sens(dir, cible, dir);
    d.fromArray(dir).applyQuaternion(inverse.copy(groupe.quaternion).invert());
    return d;
  };
  // Sets an output's light from a point of the lamp's frame along a direction of that frame.
  const poser = (s, local, direction, avance) => {
    point.copy(local).addScaledVector(direction, avance);
    groupe.localToWorld(point).toArray(s.origine);
    d.copy(direction).applyQuaternion(groupe.quaternion).toArray(s.direction);
  };
  const tete = (parent, x, y, z) => {
    const t = new THREE.Group();
    t.position.set(x, y, z);
    parent.add(t);
    return t;
  };
  // A head that turns as a whole toward its target (spotlight, box, each of two heads).
  // `suit`: it follows the shown pan and tilt at each image (else it is aimed once).
  const teteOrientable = (t, s, avance, suit, decalage = 0) => {
    const local = t.position.clone();
    const dl = new THREE.Vector3();
    // A lamp that cannot be pointed keeps its place's fixed target, which ignores the pan: its
    // heads' swing then moves that target sideways by as much as the same pan would.
    const glisse = lampe.pointe === true ? 0 : C.ETENDUE_PAN;
    const orienter = (m, balance = 0) => {
      point.copy(local);
      groupe.localToWorld(point);
      const ecart = decalage * balance;
      dl.copy(viserDepuis(m.x + ecart, m.y, decalage * 0.35 + ecart * glisse));
      t.quaternion.setFromUnitVectors(BAS, dl);
      poser(s, local, dl, avance);
    };
    if (suit) orienteurs.push((m) => orienter(m, m.balance || 0));
    return orienter;
  };

  groupe.updateMatrixWorld(true);
  if (sil === 'barre') {
    const longueur = place.longueur || C.longueurBarre(l.zones);
    piece(groupe, A.g.unite, A.coque).scale.set(longueur, 0.13, 0.16);
    const n = Math.max(1, Math.floor(l.zones) || 1);
    const z = { milieu: 0, pas: 0 };
    for (let i = 0; i < n; i++) {
      C.zoneDeBarre(longueur, n, i, z);
      const cellule = new THREE.Matrix4().compose(new THREE.Vector3(z.milieu, -0.075, 0), new THREE.Quaternion(),
        new THREE.Vector3(z.pas * 0.84, 0.02, 0.1)).premultiply(groupe.matrixWorld);
      const s = { cellule, lueur: groupe.localToWorld(point.set(z.milieu, -0.13, 0)).toArray(),
        origine: groupe.localToWorld(point.set(z.milieu, -0.08, 0)).toArray(), direction: [0, 0, 0], pas: z.pas };
      sorties.push(s);
      // Each zone keeps the fixed convention of its place, from its own origin.
      C.viser({}, { bande: place.bande, position: s.origine }, 0.5, 0.5, cible);
      C.sens(s.origine, cible, s.direction);
    }
  } else if (sil === 'araignee') {
    piece(groupe, A.g.corpsAraignee, A.coque, 0, 0.08, 0);
    const n = C.nombreDeBras(l);
    for (let i = 0; i < n; i++) {
      const bras = simple ? tete(groupe, 0, 0, 0) : piece(groupe, A.g.tubeBras, A.coque);
      const s = sortie(bras);
      sorties.push(s);
      const dl = new THREE.Vector3();
      const centre = new THREE.Vector3();
      orienteurs.push((m) => {
        const tour = Number.isFinite(m.tour) ? m.tour : 0;
        const leve = m.bras && Number.isFinite(m.bras[i]) ? m.bras[i] : 0.5;
        C.sensDuBras(tour, i, n, leve, dir);
        dl.fromArray(dir);
        const az = tour + (i * 2 * Math.PI) / n + Math.PI / n;
        centre.set(0.27 * Math.cos(az), -0.02, 0.27 * Math.sin(az)).addScaledVector(dl, 0.1);
        bras.position.copy(centre);
        bras.quaternion.setFromUnitVectors(BAS, dl);
        poser(s, centre, dl, 0.1);
      });
    }
  } else if (sil === 'deuxTetes') {
    if (!simple) piece(groupe, A.g.traverse, A.coque, 0, 0.17, 0);
    for (const cote of [-1, 1]) {
      const t = tete(groupe, cote * 0.2, 0, 0);
      piece(t, A.g.teteDouble, A.coque, 0, 0.02, 0);
      const s = sortie(t);
      sorties.push(s);
      teteOrientable(t, s, 0.12, true, cote);
    }
  } else if (sil === 'lyre') {
    piece(groupe, A.g.socleLyre, A.coque, 0, 0.41, 0);
    const fourche = tete(groupe, 0, 0.32, 0);
    if (!simple) for (const cote of [-1, 1]) piece(fourche, A.g.brasLyre, A.coque, cote * 0.22, -0.2, 0);
    const t = tete(fourche, 0, -0.32, 0);
    piece(t, A.g.teteLyre, A.coque, 0, 0.06, 0);
    if (!simple) piece(t, A.g.nez, A.metal, 0, -0.17, 0);
    const s = sortie(t);
    sorties.push(s);
    const centre = new THREE.Vector3();
    orienteurs.push((m) => {
      point.set(0, 0, 0);
      groupe.localToWorld(point);
      const dl = viserDepuis(m.x, m.y);
      C.anglesLyre([dl.x, dl.y, dl.z], angles);
      fourche.rotation.set(0, angles[0], 0);
      t.rotation.set(angles[1], 0, 0);
      poser(s, centre, dl, 0.2);
    });
  } else {
    // A spotlight or a box: its head turns under a fixed yoke.
    const boite = sil === 'boite';
    const t = tete(groupe, 0, 0, 0);
    piece(t, boite ? A.g.boite : A.g.corps, A.coque, 0, boite ? 0.16 : 0.14, 0);
    if (!boite && !simple) {
      piece(t, A.g.dos, A.coque, 0, 0.32, 0);
      piece(groupe, A.g.etrier, A.metal, 0, 0.16, 0);
    }
    const s = sortie(t);
    sorties.push(s);
    const orienter = teteOrientable(t, s, 0, lampe.pointe);
    orienter({ x: 0.5, y: 0.5 });
  }
  for (const o of orienteurs) o({ x: 0.5, y: 0.5, bras: [], tour: 0, balance: 0 });
  support(A, objet, place, sil, simple);
  objet.updateMatrixWorld(true);
  const cadre = new THREE.Box3().setFromObject(groupe);
  cadre.expandByScalar(0.15);
  const ancre = cadre.getCenter(new THREE.Vector3());
  ancre.y = sol ? cadre.min.y : cadre.max.y;
  return {
    id: l.id,
    cle: typeof l.cle === 'string' ? l.cle : l.id,
    sil,
    place,
    objet,
    groupe,
    sorties,
    cadre,
    ancre,
    dessus: !sol,
    orienter(m) {
      for (const o of orienteurs) o(m);
    },
  };
}

// ---- The light: cones, spots, glows, lenses and bar cells, written anew at every image into
// five instanced objects, each drawn in one call whatever the number of lamps.

export const PLAFONDS = Object.freeze({ lampes: 32, cones: 64, taches: 192, halos: 192, lentilles: 64, cellules: 128 });

// A beam's cone: an open cylinder whose height h runs from 0 at the lens to 1 where the beam
// stops; each instance gives its lens radius, end radius and length, so one shape serves every
// beam. Brighter in the middle than at its rims (a hollow cone seen through haze), fading
// along its length and softened at both ends. With grain the haze is fixed in the room: a
// moving beam reveals it, nothing drifts.
const CONE_SOMMETS = `
attribute vec3 couleur;
attribute vec3 forme;
varying vec3 vCouleur;
varying vec3 vNormale;
varying vec3 vMonde;
varying float vH;
void main() {
  float h = clamp(-position.y, 0.0, 1.0);
  float rayon = mix(forme.x, forme.y, h);
  vec3 p = vec3(position.x * rayon, -h * forme.z, position.z * rayon);
  vec3 n = normalize(vec3(normal.x, (forme.y - forme.x) / max(forme.z, 0.0001), normal.z));
  mat4 m = modelMatrix * instanceMatrix;
  vec4 monde = m * vec4(p, 1.0);
  vMonde = monde.xyz;
  vNormale = mat3(m) * n;
  vH = h;
  vCouleur = couleur;
  gl_Position = projectionMatrix * viewMatrix * monde;
}`;
const CONE_PIXELS = `
varying vec3 vCouleur;
varying vec3 vNormale;
varying vec3 vMonde;
varying float vH;
#ifdef GRAIN
uniform sampler2D grain;
#endif
void main() {
  vec3 vue = normalize(cameraPosition - vMonde);
  float bord = pow(abs(dot(normalize(vNormale), vue)), 1.7);
  float loin = pow(1.0 - vH, 1.5) * 0.94 + 0.05;
  float pres = smoothstep(0.0, 0.03, vH) * (1.0 - smoothstep(0.86, 1.0, vH));
#ifdef GRAIN
  float g = 0.6 * texture2D(grain, vec2(vMonde.x * 0.23 + vMonde.z * 0.11, vMonde.y * 0.23 + vMonde.z * 0.11)).r
    + 0.4 * texture2D(grain, vMonde.zy * 0.71).r;
  float brume = mix(0.62, 1.0, g);
#else
  float brume = 0.82;
#endif
  gl_FragColor = vec4(vCouleur * bord * loin * pres * brume, 1.0);
}`;

// The folds of the curtain at a point of it, the same in the curtain's own shader and in the
// spots that land on it.
export const PLIS_GLSL = `
float plis(vec2 p) {
  return 0.5 + 0.5 * sin(6.5 * p.x + 0.6 * sin(0.7 * p.y));
}`;

// A spot on the floor or the curtain: a disc with a warmer, whiter core (kind 0), or the sheet
// of light that a bar laid at the foot of the curtain sends up it (kind 1), bright at the
// bottom and dying out upward. On the curtain the folds take the light.
const TACHE_SOMMETS = `
attribute vec3 couleur;
attribute float genre;
varying vec3 vCouleur;
varying vec3 vMonde;
varying vec2 vUv;
varying float vGenre;
void main() {
  vec4 monde = modelMatrix * instanceMatrix * vec4(position, 1.0);
  vMonde = monde.xyz;
  vUv = uv;
  vCouleur = couleur;
  vGenre = genre;
  gl_Position = projectionMatrix * viewMatrix * monde;
}`;
const TACHE_PIXELS = `${PLIS_GLSL}
varying vec3 vCouleur;
varying vec3 vMonde;
varying vec2 vUv;
varying float vGenre;
void main() {
  vec2 p = vUv * 2.0 - 1.0;
  vec3 lumiere;
  if (vGenre < 0.5) {
    float d = length(p);
    float coeur = exp(-5.0 * d * d);
    float fort = max(vCouleur.r, max(vCouleur.g, vCouleur.b));
    lumiere = vCouleur * ((1.0 - smoothstep(0.5, 1.0, d)) * 0.62 + 0.5 * coeur) + vec3(fort * 0.12 * coeur);
  } else {
    float v = vUv.y;
    lumiere = vCouleur * (1.0 - smoothstep(0.55, 1.0, abs(p.x))) * pow(1.0 - v, 1.6) * smoothstep(0.0, 0.05, v);
  }
  if (vMonde.z < -6.40) {
    lumiere *= 1.0 - 0.55 * plis(vMonde.xy);
  }
  gl_FragColor = vec4(lumiere, 1.0);
}`;

// Added light is the same in any order: seen from both sides in one pass.
const ADDITIF = {
  transparent: true, blending: THREE.AdditiveBlending, depthWrite: false, side: THREE.DoubleSide, forceSinglePass: true,
};

// A soft round texture drawn once on a 2-D canvas; only its alpha is read (white throughout).
function texture(taille, arrets) {
  const toile = document.createElement('canvas');
  toile.width = taille;
  toile.height = taille;
  const g = toile.getContext('2d');
  const degrade = g.createRadialGradient(taille / 2, taille / 2, 0, taille / 2, taille / 2, taille / 2);
  for (const [a, o] of arrets) degrade.addColorStop(a, `rgba(255,255,255,${o})`);
  g.fillStyle = degrade;
  g.fillRect(0, 0, taille, taille);
  const t = new THREE.CanvasTexture(toile);
  t.colorSpace = THREE.NoColorSpace;
  return t;
}

// The haze grain as a repeating texture, made the first time the thick haze needs it.
function textureGrain() {
  const gris = C.grainBrume();
  const rgba = new Uint8Array(gris.length * 4);
  gris.forEach((v, i) => {
    rgba.set([v, v, v, 255], i * 4);
  });
  const t = new THREE.DataTexture(rgba, C.GRAIN.taille, C.GRAIN.taille);
  t.wrapS = THREE.RepeatWrapping;
  t.wrapT = THREE.RepeatWrapping;
  t.magFilter = THREE.LinearFilter;
  t.minFilter = THREE.LinearFilter;
  t.colorSpace = THREE.NoColorSpace;
  t.needsUpdate = true;
  return t;
}

// The glow of a lens.
const ARRETS_HALO = [[0, 1], [0.18, 0.62], [0.45, 0.16], [1, 0]];

// An instanced object created at its largest size, drawn whatever the camera sees; its
// per-instance data exist from the start (instance 0 black, count 0), so a first write later
// recompiles nothing.
function instances(geometrie, matiere, plafond, ordre, attributs = {}) {
  for (const [nom, taille] of Object.entries(attributs)) {
    const a = new THREE.InstancedBufferAttribute(new Float32Array(plafond * taille), taille);
    a.setUsage(THREE.DynamicDrawUsage);
    geometrie.setAttribute(nom, a);
  }
  const objet = new THREE.InstancedMesh(geometrie, matiere, plafond);
  objet.instanceMatrix.setUsage(THREE.DynamicDrawUsage);
  if (!attributs.couleur) objet.setColorAt(0, new THREE.Color(0, 0, 0));
  objet.count = 0;
  objet.frustumCulled = false;
  objet.renderOrder = ordre;
  return objet;
}

// Only the filled part of an instanced buffer goes to the graphics card.
function envoyer(attribut, compte) {
  attribut.clearUpdateRanges();
  attribut.addUpdateRange(0, compte * attribut.itemSize);
  attribut.needsUpdate = true;
}

function geometrieCone(segments) {
  const g = new THREE.CylinderGeometry(1, 1, 1, segments, 1, true);
  g.translate(0, -0.5, 0);
  return g;
}

// The light writer: every beam, spot, glow, lens and bar cell of an image, written into the
// five instanced objects. Nothing is allocated per image.
export function fabriquerLumiere() {
  const materielCone = (grain) => new THREE.ShaderMaterial({
    vertexShader: CONE_SOMMETS, fragmentShader: CONE_PIXELS, ...ADDITIF,
    defines: grain ? { GRAIN: '' } : {}, uniforms: grain ? { grain: { value: grain } } : {},
  });
  const geometriesCone = [geometrieCone(24), geometrieCone(16)];
  const cones = instances(geometriesCone[0], materielCone(null), PLAFONDS.cones, 2, { couleur: 3, forme: 3 });
  // The lighter cone shares the instance data of the full one.
  for (const nom of ['couleur', 'forme']) geometriesCone[1].setAttribute(nom, geometriesCone[0].getAttribute(nom));
  const conePlain = cones.material;
  let coneGrain = null;
  let grain = null;

  const taches = instances(new THREE.PlaneGeometry(1, 1), new THREE.ShaderMaterial({
    vertexShader: TACHE_SOMMETS, fragmentShader: TACHE_PIXELS, ...ADDITIF,
  }), PLAFONDS.taches, 1, { couleur: 3, genre: 1 });
  const halos = instances(new THREE.PlaneGeometry(1, 1), new THREE.MeshBasicMaterial({
    map: texture(96, ARRETS_HALO), ...ADDITIF,
  }), PLAFONDS.halos, 3);
  // Lenses and cells share one unlit program; lenses face down (the light's side) and are
  // seen from the front only.
  const disque = new THREE.CircleGeometry(1, 20);
  disque.rotateX(Math.PI / 2);
  const lentilles = instances(disque, new THREE.MeshBasicMaterial(), PLAFONDS.lentilles, 0);
  const cellules = instances(new THREE.BoxGeometry(1, 1, 1), new THREE.MeshBasicMaterial(), PLAFONDS.cellules, 0);

  const reglage = { brume: 'legere', palier: 0, densite: 0.6, gainTaches: 1 };
  const camera = new THREE.Vector3();
  const m = new THREE.Matrix4();
  const q = new THREE.Quaternion();
  const qCam = new THREE.Quaternion();
  const p = new THREE.Vector3();
  const s = new THREE.Vector3();
  const u = new THREE.Vector3();
  const v = new THREE.Vector3();
  const n = new THREE.Vector3();
  const bas = new THREE.Vector3(0, -1, 0);
  const c = new THREE.Color();
  const coupe = { longueur: 0, touche: null };
  const mesure = { gain: 0, long: 0, large: 0 };
  const forme = [0, 0, 0];
  const compte = { cones: 0, taches: 0, halos: 0, lentilles: 0, cellules: 0 };
  const couleursCone = cones.geometry.getAttribute('couleur');
  const formesCone = cones.geometry.getAttribute('forme');
  const couleursTache = taches.geometry.getAttribute('couleur');
  const genresTache = taches.geometry.getAttribute('genre');

  // The haze and the quality step decide the cones' weight, the spots' strength, the cone's
  // facets and whether the haze shows its grain.
  function regler(v2) {
    if (v2 && typeof v2.brume === 'string') reglage.brume = v2.brume;
    if (v2 && Number.isFinite(v2.palier)) reglage.palier = v2.palier;
    Object.assign(reglage, C.reglageLumiere(reglage.brume, reglage.palier));
    cones.geometry = geometriesCone[reglage.palier > 0 ? 1 : 0];
    if (reglage.brume === 'forte' && reglage.palier === 0) {
      if (!coneGrain) {
        grain = textureGrain();
        coneGrain = materielCone(grain);
      }
      cones.material = coneGrain;
    } else {
      cones.material = conePlain;
    }
  }

  function halo(x, y, z, taille, r, g, b) {
    if (compte.halos >= PLAFONDS.halos || r + g + b < 0.004) return;
    p.set(x, y, z);
    s.set(taille, taille, taille);
    halos.setMatrixAt(compte.halos, m.compose(p, qCam, s));
    halos.setColorAt(compte.halos, c.setRGB(r, g, b));
    compte.halos += 1;
  }

  // A spot of kind 0 (disc) or 1 (a bar's sheet) at (x, y, z) on the floor (N = +Y) or the
  // curtain (N = +Z), its long side along `axe` projected on the surface.
  function tache(x, y, z, surface, axe, long, large, r, g, b, genre) {
    if (compte.taches >= PLAFONDS.taches || r + g + b < 0.004) return;
    if (surface === 'sol') {
      n.set(0, 1, 0);
      u.set(axe[0], 0, axe[2]);
    } else {
      n.set(0, 0, 1);
      u.set(axe[0], axe[1], 0);
    }
    if (u.lengthSq() < 1e-6) u.set(1, 0, 0);
    u.normalize();
    v.crossVectors(n, u);
    m.makeBasis(u.multiplyScalar(long), v.multiplyScalar(large), n);
    m.setPosition(x + n.x * 0.01, y + n.y * 0.01, z + n.z * 0.01);
    const i = compte.taches;
    taches.setMatrixAt(i, m);
    couleursTache.setXYZ(i, r, g, b);
    genresTache.setX(i, genre);
    compte.taches += 1;
  }

  function lentille(origine, direction, rayon, r, g, b) {
    if (compte.lentilles >= PLAFONDS.lentilles) return;
    p.fromArray(origine);
    q.setFromUnitVectors(bas, u.fromArray(direction));
    s.set(rayon, rayon, rayon);
    lentilles.setMatrixAt(compte.lentilles, m.compose(p, q, s));
    lentilles.setColorAt(compte.lentilles, c.setRGB(0.02 + 1.5 * r, 0.02 + 1.5 * g, 0.025 + 1.5 * b));
    compte.lentilles += 1;
  }

  function cellule(matrice, r, g, b) {
    if (compte.cellules >= PLAFONDS.cellules) return;
    cellules.setMatrixAt(compte.cellules, matrice);
    cellules.setColorAt(compte.cellules, c.setRGB(0.02 + 1.4 * r, 0.02 + 1.4 * g, 0.02 + 1.4 * b));
    compte.cellules += 1;
  }

  return {
    objets: [cones, taches, halos, lentilles, cellules],
    // Before an image: nothing written yet; the glows will face this camera.
    debut(cam) {
      for (const k of Object.keys(compte)) compte[k] = 0;
      camera.copy(cam.position);
      qCam.copy(cam.quaternion);
    },
    regler,
    // One beam: its lens (even dark), and when lit its cone (full rendering, while the haze
    // shows cones), the spot where it lands (full rendering) and the glow at its lens.
    faisceau(origine, direction, r, g, b, genre, plein, avecLentille = true, avecHalo = true) {
      const f = typeof genre === 'string' ? C.FAISCEAUX[genre] || C.FAISCEAUX.projecteur : genre;
      if (avecLentille) lentille(origine, direction, f.lentille, r, g, b);
      if (r + g + b <= 0.004) return;
      C.couper(origine, direction, coupe);
      C.formeCone(f, coupe.longueur, forme);
      const [, finRayon, longueur] = forme;
      if (plein && reglage.densite > 0 && compte.cones < PLAFONDS.cones) {
        const i = compte.cones;
        p.fromArray(origine);
        q.setFromUnitVectors(bas, u.fromArray(direction));
        cones.setMatrixAt(i, m.compose(p, q, s.set(1, 1, 1)));
        const poids = f.densite * reglage.densite;
        couleursCone.setXYZ(i, r * poids, g * poids, b * poids);
        formesCone.setXYZ(i, forme[0], forme[1], forme[2]);
        compte.cones += 1;
      }
      if (plein && coupe.touche) {
        const cosinus = coupe.touche === 'sol' ? direction[1] : direction[2];
        C.tache(f, finRayon, longueur, cosinus, coupe.touche, reglage.gainTaches, mesure);
        tache(origine[0] + direction[0] * longueur, origine[1] + direction[1] * longueur,
          origine[2] + direction[2] * longueur, coupe.touche, direction, mesure.long, mesure.large,
          r * mesure.gain, g * mesure.gain, b * mesure.gain, 0);
      }
      if (!avecHalo) return;
      const x = origine[0] + direction[0] * 0.04;
      const y = origine[1] + direction[1] * 0.04;
      const z = origine[2] + direction[2] * 0.04;
      p.set(camera.x - x, camera.y - y, camera.z - z).normalize();
      const face = direction[0] * p.x + direction[1] * p.y + direction[2] * p.z;
      halo(x, y, z, C.tailleHalo(f, Math.max(r, g, b), face), r, g, b);
    },
    halo,
    lentille,
    cellule,
    // The light of one zone of a bar laid at the foot of the curtain: a sheet up the curtain,
    // the zone's colour sent back by the curtain at half.
    nappe(x, largeur, r, g, b) {
      const k = 0.75 * reglage.gainTaches;
      tache(x, 1.3, C.MUR_Z, 'mur', [1, 0, 0], largeur * 1.3, 2.6, r * k, g * k, b * k, 1);
    },
    // After an image: the counts, and only the filled part of the data goes to the card.
    fin() {
      const parObjet = [[cones, compte.cones, [couleursCone, formesCone]], [taches, compte.taches, [couleursTache, genresTache]],
        [halos, compte.halos, []], [lentilles, compte.lentilles, []], [cellules, compte.cellules, []]];
      for (const [objet, nombre, donnees] of parObjet) {
        objet.count = nombre;
        if (!nombre) continue;
        envoyer(objet.instanceMatrix, nombre);
        if (objet.instanceColor) envoyer(objet.instanceColor, nombre);
        for (const a of donnees) envoyer(a, nombre);
      }
      return { faisceaux: compte.cones, taches: compte.taches, halos: compte.halos };
    },
    dispose() {
      for (const o of [cones, taches, halos, lentilles, cellules]) {
        if (o !== cones) o.geometry.dispose();
        if (o.material.map) o.material.map.dispose();
        o.material.dispose();
        o.dispose();
      }
      for (const g of geometriesCone) g.dispose();
      conePlain.dispose();
      if (coneGrain) coneGrain.dispose();
      if (grain) grain.dispose();
    },
  };
}

// Writes the light of a bar's zones: each cell lit or dark; a lit zone glows and, with full
// rendering, laid on the floor sends a sheet up the curtain, under the truss lights the floor
// with a small beam along its zone's direction (no lens, no glow of its own); upright on a
// tower or a stand its cells face the room and only glow. `couleur`(i) gives zone i's shown
// colour as [r, g, b] (an array the caller keeps).
export function ecrireBarre(corpsBarre, couleur, L, plein) {
  const bande = corpsBarre.place.bande;
  for (let i = 0; i < corpsBarre.sorties.length; i++) {
    const z = corpsBarre.sorties[i];
    const [r, g, b] = couleur(i);
    L.cellule(z.cellule, r, g, b);
    const fort = Math.max(r, g, b);
    if (fort < 0.0015) continue;
    L.halo(z.lueur[0], z.lueur[1], z.lueur[2], 0.5 * (1 + Math.sqrt(fort)), r, g, b);
    if (!plein) continue;
    if (bande === 'sol') {
      L.nappe(z.lueur[0], z.pas, r, g, b);
    } else if (bande === 'pont') {
      L.faisceau(z.origine, z.direction, r, g, b, 'zone', plein, false, false);
    }
  }
}
