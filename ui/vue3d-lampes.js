// The lamps' bodies in the 3-D room: a body per drawn copy after its silhouette (spotlight
// under its yoke, moving head with its yoke, bar with its cells, lamp with arms, two heads,
// box), hung on its support (rod, tower arm, stand), with a beam cone per light output; the
// places of all copies, bars on one line shortened so that they never overlap. three.js
// objects only; every number comes from vue3d-calcul.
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
    // A lens: a disc of radius 1 facing down, scaled to each lens.
    lentille: garder(new THREE.CircleGeometry(1, 20).rotateX(Math.PI / 2)),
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

function faisceau(simple) {
  const geometrie = new THREE.ConeGeometry(1, 1, simple ? 12 : 24, 1, true);
  geometrie.translate(0, -0.5, 0);
  const matiere = new THREE.MeshBasicMaterial({
    color: 0xffffff, transparent: true, opacity: 0.25, blending: THREE.AdditiveBlending, depthWrite: false,
    side: THREE.DoubleSide,
  });
  const cone = new THREE.Mesh(geometrie, matiere);
  cone.visible = false;
  cone.renderOrder = 2;
  return cone;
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

// A light output of a body: its lens (or a bar's cell), its cone in the room, and where its
// light leaves and goes at this image, in room coordinates.
function sortie(simple, lentille) {
  return { lentille, cone: faisceau(simple), origine: [0, 0, 0], direction: [0, -1, 0] };
}

// A lens of radius r facing down in `tete`, at height y of the head's frame.
function lentille(A, tete, r, y) {
  const m = piece(tete, A.g.lentille, new THREE.MeshBasicMaterial({ color: 0x050506 }), 0, y, 0);
  m.scale.setScalar(r);
  return m;
}

// One body, after its silhouette, with its support: `objet` goes to the scene, `groupe` is the
// body alone (turned upside down on the floor, upright for a bar on a tower or a stand),
// `cadre` its click box, `ancre` where its name hangs (above it, under a lamp on the floor).
// `orienter` turns its heads from the lamp's shown state and sets where each output's light
// leaves and goes; `liberer` gives back what belongs to this body alone.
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
  const P = C.FAISCEAUX[C.FAISCEAU_DE[sil]] || C.FAISCEAUX.projecteur;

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
    const orienter = (m, balance = 0) => {
      point.copy(local);
      groupe.localToWorld(point);
      dl.copy(viserDepuis(m.x + decalage * balance, m.y, decalage * 0.35));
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
    const pas = longueur / n;
    for (let i = 0; i < n; i++) {
      const lx = -longueur / 2 + pas * (i + 0.5);
      const cellule = piece(groupe, A.g.unite, new THREE.MeshBasicMaterial({ color: 0x050505 }), lx, -0.075, 0);
      cellule.scale.set(pas * 0.84, 0.02, 0.1);
      const s = sortie(simple, cellule);
      sorties.push(s);
      point.set(lx, -0.08, 0);
      groupe.localToWorld(point).toArray(s.origine);
      // Each zone keeps the fixed convention of its place, from its own origin.
      C.viser({}, { bande: place.bande, position: s.origine }, 0.5, 0.5, cible);
      C.sens(s.origine, cible, s.direction);
    }
  } else if (sil === 'araignee') {
    piece(groupe, A.g.corpsAraignee, A.coque, 0, 0.08, 0);
    const n = C.nombreDeBras(l);
    for (let i = 0; i < n; i++) {
      const bras = simple ? new THREE.Group() : piece(groupe, A.g.tubeBras, A.coque);
      if (simple) groupe.add(bras);
      const bout = tete(groupe, 0, 0, 0);
      const s = sortie(simple, lentille(A, bout, P.lentille, 0));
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
        bout.position.copy(centre).addScaledVector(dl, 0.1);
        bout.quaternion.copy(bras.quaternion);
        poser(s, centre, dl, 0.1);
      });
    }
  } else if (sil === 'deuxTetes') {
    if (!simple) piece(groupe, A.g.traverse, A.coque, 0, 0.17, 0);
    for (const cote of [-1, 1]) {
      const t = tete(groupe, cote * 0.2, 0, 0);
      piece(t, A.g.teteDouble, A.coque, 0, 0.02, 0);
      const s = sortie(simple, lentille(A, t, P.lentille, -0.105));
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
    const s = sortie(simple, lentille(A, t, P.lentille, -0.2));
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
    const s = sortie(simple, lentille(A, t, P.lentille, 0.005));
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
    liberer() {
      for (const s of sorties) {
        s.lentille.material.dispose();
        s.cone.geometry.dispose();
        s.cone.material.dispose();
      }
    },
  };
}

// ---- The light on the floor, the curtain and around the lenses.

const PLAFOND_TACHES = 192;
const PLAFOND_HALOS = 192;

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

// The glow of a lens, and a spot's disc (a wide even part with a brighter core).
const ARRETS_HALO = [[0, 1], [0.18, 0.62], [0.45, 0.16], [1, 0]];
const ARRETS_TACHE = Array.from({ length: 11 }, (_, i) => {
  const d = i / 10;
  const bord = d <= 0.5 ? 1 : d >= 1 ? 0 : 1 - ((d - 0.5) / 0.5) ** 2 * (3 - 2 * ((d - 0.5) / 0.5));
  return [d, Math.min(1, bord * 0.62 + 0.5 * Math.exp(-5 * d * d))];
});

function instances(carte, plafond, ordre) {
  const matiere = new THREE.MeshBasicMaterial({
    map: carte, transparent: true, blending: THREE.AdditiveBlending, depthWrite: false, side: THREE.DoubleSide,
  });
  const objet = new THREE.InstancedMesh(new THREE.PlaneGeometry(1, 1), matiere, plafond);
  // The colour data exist from the start: a first colour written later recompiles nothing.
  objet.setColorAt(0, new THREE.Color(0, 0, 0));
  objet.count = 0;
  objet.frustumCulled = false;
  objet.renderOrder = ordre;
  return objet;
}

// The light writer: spots and glows written anew at every image into two instanced objects,
// whatever the number of lamps. Nothing is allocated per image.
export function fabriquerLumiere() {
  const taches = instances(texture(64, ARRETS_TACHE), PLAFOND_TACHES, 1);
  const halos = instances(texture(96, ARRETS_HALO), PLAFOND_HALOS, 3);
  const reglage = { densite: 0.6, gainTaches: 1 };
  const camera = new THREE.Vector3();
  const m = new THREE.Matrix4();
  const q = new THREE.Quaternion();
  const p = new THREE.Vector3();
  const s = new THREE.Vector3();
  const u = new THREE.Vector3();
  const v = new THREE.Vector3();
  const n = new THREE.Vector3();
  const c = new THREE.Color();
  const coupe = { longueur: 0, touche: null };
  const mesure = { gain: 0, long: 0, large: 0 };
  let nt = 0;
  let nh = 0;

  function halo(x, y, z, taille, r, g, b) {
    if (nh >= PLAFOND_HALOS || r + g + b < 0.004) return;
    p.set(x, y, z);
    s.set(taille, taille, taille);
    halos.setMatrixAt(nh, m.compose(p, q, s));
    halos.setColorAt(nh, c.setRGB(r, g, b));
    nh += 1;
  }

  function ecrireTache(x, y, z, surface, direction, long, large, r, g, b) {
    if (nt >= PLAFOND_TACHES || r + g + b < 0.004) return;
    if (surface === 'sol') {
      n.set(0, 1, 0);
      u.set(direction[0], 0, direction[2]);
    } else {
      n.set(0, 0, 1);
      u.set(direction[0], direction[1], 0);
    }
    if (u.lengthSq() < 1e-6) u.set(1, 0, 0);
    u.normalize();
    v.crossVectors(n, u);
    m.makeBasis(u.multiplyScalar(long), v.multiplyScalar(large), n);
    m.setPosition(x + n.x * 0.01, y + n.y * 0.01, z + n.z * 0.01);
    taches.setMatrixAt(nt, m);
    taches.setColorAt(nt, c.setRGB(r, g, b));
    nt += 1;
  }

  return {
    objets: [taches, halos],
    // Before an image: nothing written yet; the halos will face this camera.
    debut(cam) {
      nt = 0;
      nh = 0;
      camera.copy(cam.position);
      q.copy(cam.quaternion);
    },
    regler({ brume, palier }) {
      Object.assign(reglage, C.reglageLumiere(brume, palier));
    },
    densite: () => reglage.densite,
    // One beam's light beside its cone: the spot where it lands (full rendering only) and the
    // glow at its lens. Returns the cut (length and what it hits) for the cone.
    faisceau(origine, direction, r, g, b, genre, plein) {
      C.couper(origine, direction, coupe);
      if (r + g + b <= 0.004) return coupe;
      const f = C.FAISCEAUX[genre] || C.FAISCEAUX.projecteur;
      const longueur = Math.max(0.05, coupe.longueur);
      const finRayon = f.lentille + longueur * Math.tan(f.demi);
      if (plein && coupe.touche) {
        const cosinus = coupe.touche === 'sol' ? direction[1] : direction[2];
        C.tache(f, finRayon, longueur, cosinus, coupe.touche, reglage.gainTaches, mesure);
        ecrireTache(origine[0] + direction[0] * longueur, origine[1] + direction[1] * longueur,
          origine[2] + direction[2] * longueur, coupe.touche, direction, mesure.long, mesure.large,
          r * mesure.gain, g * mesure.gain, b * mesure.gain);
      }
      const x = origine[0] + direction[0] * 0.04;
      const y = origine[1] + direction[1] * 0.04;
      const z = origine[2] + direction[2] * 0.04;
      p.set(camera.x - x, camera.y - y, camera.z - z).normalize();
      const face = direction[0] * p.x + direction[1] * p.y + direction[2] * p.z;
      halo(x, y, z, C.tailleHalo(f, Math.max(r, g, b), face), r, g, b);
      return coupe;
    },
    halo,
    // After an image: the counts, and only the filled part of the data goes to the card.
    fin() {
      for (const [objet, compte] of [[taches, nt], [halos, nh]]) {
        objet.count = compte;
        if (!compte) continue;
        objet.instanceMatrix.clearUpdateRanges();
        objet.instanceMatrix.addUpdateRange(0, compte * 16);
        objet.instanceMatrix.needsUpdate = true;
        objet.instanceColor.clearUpdateRanges();
        objet.instanceColor.addUpdateRange(0, compte * 3);
        objet.instanceColor.needsUpdate = true;
      }
      return { taches: nt, halos: nh };
    },
    dispose() {
      for (const o of [taches, halos]) {
        o.geometry.dispose();
        o.material.map.dispose();
        o.material.dispose();
        o.dispose();
      }
    },
  };
}
