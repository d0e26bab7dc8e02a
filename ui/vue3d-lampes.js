// The lamps' bodies in the 3-D room: a body per drawn copy after its silhouette (spotlight,
// moving head, bar, lamp with arms, two heads, box), hung on its support, with a beam cone per
// light output; the places of all copies, bars on one line shortened so that they never
// overlap. three.js objects only; every number comes from vue3d-calcul.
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

// One body: its group (placed in the room), its light outputs (each a lens and a cone) and
// its click box. `simple` draws fewer facets.
export function corps(copie, place, simple) {
  const sil = place.sil;
  const g = new THREE.Group();
  g.position.fromArray(place.place.position);
  const sorties = [];
  const ajouterSortie = (x, y, z, rayon) => {
    const lentille = new THREE.Mesh(new THREE.CircleGeometry(rayon, simple ? 10 : 20),
      new THREE.MeshBasicMaterial({ color: 0x000000 }));
    lentille.position.set(x, y, z);
    // The cone lives in the room itself, its apex at the lens (along -Y before it is aimed).
    const cone = faisceau(simple);
    cone.position.set(place.place.position[0] + x, place.place.position[1] + y, place.place.position[2] + z);
    g.add(lentille);
    sorties.push({ lentille, cone });
  };
  const boite = (l, h, p, m = GRIS) => new THREE.Mesh(new THREE.BoxGeometry(l, h, p), m);
  if (sil === 'barre') {
    const longueur = place.longueur || 1;
    g.add(boite(longueur, 0.12, 0.14));
    const n = Math.max(1, Math.floor(copie.zones) || 1);
    for (let z = 0; z < n; z++) ajouterSortie(-longueur / 2 + (longueur * (z + 0.5)) / n, 0.07, 0, 0.04);
  } else if (sil === 'araignee') {
    g.add(boite(0.36, 0.16, 0.36, SOMBRE));
    const n = C.nombreDeBras(copie);
    for (let i = 0; i < n; i++) ajouterSortie(0.15 * Math.cos((i * 2 * Math.PI) / n), -0.1, 0.15 * Math.sin((i * 2 * Math.PI) / n), 0.05);
  } else if (sil === 'deuxTetes') {
    g.add(boite(0.5, 0.12, 0.2));
    ajouterSortie(-0.18, -0.12, 0.06, 0.07);
    ajouterSortie(0.18, -0.12, 0.06, 0.07);
  } else if (sil === 'lyre') {
    g.add(boite(0.3, 0.12, 0.3, SOMBRE));
    const tete = new THREE.Mesh(new THREE.CylinderGeometry(0.13, 0.11, 0.3, simple ? 10 : 20), GRIS);
    tete.position.y = -0.25;
    g.add(tete);
    ajouterSortie(0, -0.25, 0.16, 0.1);
  } else if (sil === 'boite') {
    g.add(boite(0.34, 0.26, 0.3));
    ajouterSortie(0, 0, 0.16, 0.09);
  } else {
    const fut = new THREE.Mesh(new THREE.CylinderGeometry(0.12, 0.15, 0.34, simple ? 10 : 20), GRIS);
    fut.rotation.x = Math.PI / 2;
    g.add(fut);
    ajouterSortie(0, 0, 0.18, 0.1);
  }
  const cadre = new THREE.Box3().setFromObject(g);
  cadre.expandByScalar(0.08);
  return { groupe: g, sorties, cadre, sil };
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
