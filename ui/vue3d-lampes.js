// The lamps' bodies in the 3-D room: a body per drawn copy after its silhouette (spotlight,
// moving head, bar, lamp with arms, two heads, box), hung on its support; the places of all
// copies, bars on one line shortened so that they never overlap; and the light writer, which
// draws every cone, spot, glow, lens and bar cell of an image in five instanced objects.
// three.js objects only; every number comes from vue3d-calcul.
import * as THREE from './vendor/three.module.min.js';
import * as C from './vue3d-calcul.js';

const GRIS = new THREE.MeshStandardMaterial({ color: 0x2a2d36, roughness: 0.6, metalness: 0.3 });
const SOMBRE = new THREE.MeshStandardMaterial({ color: 0x15171d, roughness: 0.8, metalness: 0.2 });

// The places of every copy: band and position from the plan, bars' lengths from their
// nearest neighbour on the same line.
export function placerTout(liste) {
  const places = liste.map((l) => {
    const sil = C.silhouette(l);
    return { sil, place: C.placer(l.x, l.y, sil === 'barre') };
  });
  places.forEach((p, i) => {
    if (p.sil !== 'barre') return;
    let ecart = Infinity;
    places.forEach((q, j) => {
      if (i === j || q.sil !== 'barre' || q.place.bande !== p.place.bande) return;
      if (Math.abs(q.place.position[1] - p.place.position[1]) > 0.3) return;
      ecart = Math.min(ecart, Math.abs(q.place.position[0] - p.place.position[0]));
    });
    p.longueur = C.longueurBarre(liste[i].zones, ecart);
  });
  return places;
}

// One body: its group (placed in the room), its light outputs (where each beam leaves, in room
// coordinates; their lenses, cones, spots and glows are written by the light writer), a bar's
// zones, and its click box. `simple` draws fewer facets.
export function corps(copie, place, simple) {
  const sil = place.sil;
  const g = new THREE.Group();
  g.position.fromArray(place.place.position);
  const sorties = [];
  const ajouterSortie = (x, y, z) => sorties.push({ local: [x, y, z], origine: [0, 0, 0] });
  let zones = null;
  const boite = (l, h, p, m = GRIS) => new THREE.Mesh(new THREE.BoxGeometry(l, h, p), m);
  if (sil === 'barre') {
    const longueur = place.longueur || 1;
    g.add(boite(longueur, 0.12, 0.14));
    poserBarre(g, place.place);
    zones = zonesDeBarre(g, longueur, copie.zones);
  } else if (sil === 'araignee') {
    g.add(boite(0.36, 0.16, 0.36, SOMBRE));
    const n = C.nombreDeBras(copie);
    for (let i = 0; i < n; i++) ajouterSortie(0.15 * Math.cos((i * 2 * Math.PI) / n), -0.1, 0.15 * Math.sin((i * 2 * Math.PI) / n));
  } else if (sil === 'deuxTetes') {
    g.add(boite(0.5, 0.12, 0.2));
    ajouterSortie(-0.18, -0.12, 0.06);
    ajouterSortie(0.18, -0.12, 0.06);
  } else if (sil === 'lyre') {
    g.add(boite(0.3, 0.12, 0.3, SOMBRE));
    const tete = new THREE.Mesh(new THREE.CylinderGeometry(0.13, 0.11, 0.3, simple ? 10 : 20), GRIS);
    tete.position.y = -0.25;
    g.add(tete);
    ajouterSortie(0, -0.25, 0.16);
  } else if (sil === 'boite') {
    g.add(boite(0.34, 0.26, 0.3));
    ajouterSortie(0, 0, 0.16);
  } else {
    const fut = new THREE.Mesh(new THREE.CylinderGeometry(0.12, 0.15, 0.34, simple ? 10 : 20), GRIS);
    fut.rotation.x = Math.PI / 2;
    g.add(fut);
    ajouterSortie(0, 0, 0.18);
  }
  g.updateMatrixWorld(true);
  for (const s of sorties) TMP.fromArray(s.local).applyMatrix4(g.matrixWorld).toArray(s.origine);
  const cadre = new THREE.Box3().setFromObject(g);
  cadre.expandByScalar(0.08);
  return { groupe: g, sorties, zones, cadre, sil };
}

// ---- Bars: their frame in the room and their zones.

const TMP = new THREE.Vector3();
// Distance from the middle of a bar's housing up to where it hangs.
const ACCROCHE_BARRE = 0.065;
// A bar stands upright on a tower or a stand: its length vertical, its light toward the
// audience (its -Y becomes +Z, its Z becomes -X).
const DEBOUT = new THREE.Quaternion().setFromRotationMatrix(new THREE.Matrix4().makeBasis(
  new THREE.Vector3(0, 1, 0), new THREE.Vector3(0, 0, -1), new THREE.Vector3(-1, 0, 0)));

function poserBarre(g, place) {
  if (place.bande === 'sol') {
    // Laid on the floor upside down, its light going up the curtain.
    g.rotation.x = Math.PI;
    g.position.y = ACCROCHE_BARRE;
  } else if (place.bande === 'tour' || place.bande === 'pied') {
    g.quaternion.copy(DEBOUT);
  }
}

// Each zone of a bar, in room coordinates, computed once: its cell (a thin lit box under the
// housing), its glow point and where its light leaves, and the step between two zones.
function zonesDeBarre(g, longueur, nZones) {
  g.updateMatrixWorld(true);
  const n = Math.max(1, Math.floor(nZones) || 1);
  const z = { milieu: 0, pas: 0 };
  const liste = [];
  const local = new THREE.Matrix4();
  for (let i = 0; i < n; i++) {
    C.zoneDeBarre(longueur, n, i, z);
    local.compose(TMP.set(z.milieu, -0.075, 0), new THREE.Quaternion(), new THREE.Vector3(z.pas * 0.84, 0.02, 0.1));
    liste.push({
      cellule: new THREE.Matrix4().multiplyMatrices(g.matrixWorld, local),
      lueur: TMP.set(z.milieu, -0.13, 0).applyMatrix4(g.matrixWorld).toArray(),
      origine: TMP.set(z.milieu, -0.08, 0).applyMatrix4(g.matrixWorld).toArray(),
      pas: z.pas,
    });
  }
  return liste;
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
const TACHE_PIXELS = `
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
    float plis = 0.5 + 0.5 * sin(6.5 * vMonde.x + 0.6 * sin(0.7 * vMonde.y));
    lumiere *= 1.0 - 0.55 * plis;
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
// with a small beam (no lens, no glow of its own); upright on a tower or a stand its cells face
// the room and only glow. `couleur`(i, sortie) gives zone i's shown colour.
export function ecrireBarre(corpsBarre, bande, couleur, L, plein) {
  const { rgb, dir, vers, pose } = ECRIRE_BARRE;
  for (let i = 0; i < corpsBarre.zones.length; i++) {
    const z = corpsBarre.zones[i];
    couleur(i, rgb);
    const [r, g, b] = rgb;
    L.cellule(z.cellule, r, g, b);
    const fort = Math.max(r, g, b);
    if (fort < 0.0015) continue;
    L.halo(z.lueur[0], z.lueur[1], z.lueur[2], 0.5 * (1 + Math.sqrt(fort)), r, g, b);
    if (!plein) continue;
    if (bande === 'sol') {
      L.nappe(z.lueur[0], z.pas, r, g, b);
    } else if (bande === 'pont') {
      pose.position = z.origine;
      C.viser(null, pose, 0.5, 0.5, vers);
      C.sens(z.origine, vers, dir);
      L.faisceau(z.origine, dir, r, g, b, 'zone', plein, false, false);
    }
  }
}
const ECRIRE_BARRE = { rgb: [0, 0, 0], dir: [0, 0, 0], vers: [0, 0, 0], pose: { bande: 'pont', position: null } };
