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
