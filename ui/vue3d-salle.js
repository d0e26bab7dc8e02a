// The 3-D room: the renderer on the view's canvas, the stage (floor, curtain, portal and truss),
// the lamps' bodies and beams following the overviews, the camera around the portal (drag,
// wheel, keys, ready-made views), the lamps' names, and an image loop that draws only while
// something moves and lowers its quality when the computer is too slow.
import * as THREE from './vendor/three.module.min.js';
import * as C from './vue3d-calcul.js';
import { creerAtelier, ecrireBarre, fabriquerLampe, fabriquerLumiere, PLIS_GLSL, placerTout } from './vue3d-lampes.js';

const BRUMES = ['aucune', 'legere', 'forte'];
const FOND = 0x04050a;

// The floor and the curtain share one small shader without a loop: its cost per pixel does not
// depend on the number of lamps. `service` (the service light) and `humeur` (the room's tint)
// are the two values they share, changed as the lamps light the room.
const SOMMETS_DECOR = `
varying vec3 vMonde;
void main() {
  vec4 monde = modelMatrix * vec4(position, 1.0);
  vMonde = monde.xyz;
  gl_Position = projectionMatrix * viewMatrix * monde;
}`;
const PIXELS_DECOR = `${PLIS_GLSL}
uniform float service;
uniform vec3 humeur;
varying vec3 vMonde;
void main() {
#ifdef RIDEAU
  float f = plis(vMonde.xy);
  float s = 1.0 - smoothstep(0.0, 7.0, vMonde.y);
  vec3 base = vec3(0.085, 0.08, 0.095) * (0.5 + 0.5 * f) * (0.4 + 0.6 * s);
#else
  // One-metre squares, softened by how fast the coordinates change on screen: sharp near the
  // camera, fading far away instead of shimmering.
  vec2 c = vMonde.xz;
  vec2 w = max(fwidth(c), vec2(0.0001));
  vec2 l = 1.0 - min(abs(fract(c - 0.5) - 0.5) / w, 1.0);
  float ligne = max(l.x, l.y) * (1.0 - smoothstep(0.12, 0.45, max(w.x, w.y)));
  float plateau = abs(c.x) <= 7.0 && c.y >= -6.6 && c.y <= 3.2 ? 1.0 : 0.0;
  vec3 base = vec3(0.026, 0.029, 0.038) * (1.0 + 0.75 * plateau) + vec3(0.03, 0.034, 0.045) * ligne;
#endif
  float loin = 1.0 - smoothstep(6.0, 19.0, length(vMonde.xz - vec2(0.0, 1.0)));
  gl_FragColor = vec4((base * service + humeur) * loin, 1.0);
}`;

// The room: floor, back curtain, the truss on its two towers (every tube one instance of a
// single cylinder, drawn in one call) and the room's three lights, which only light the metal
// and the lamp bodies. Their number never changes (a light added or removed recompiles the
// shaders): only their colour and intensity do.
function fabriquerSalle(A) {
  const groupe = new THREE.Group();
  const partages = { service: { value: 1 }, humeur: { value: new THREE.Color(0, 0, 0) } };
  const decor = (largeur, hauteur, rideau) => new THREE.Mesh(A.garder(new THREE.PlaneGeometry(largeur, hauteur)),
    A.garder(new THREE.ShaderMaterial({
      uniforms: partages, vertexShader: SOMMETS_DECOR, fragmentShader: PIXELS_DECOR, defines: rideau ? { RIDEAU: 1 } : {},
    })));
  const sol = decor(60, 44, false);
  sol.rotation.x = -Math.PI / 2;
  sol.position.set(0, 0, 2);
  const rideau = decor(60, 12, true);
  rideau.position.set(0, 6, C.MUR_Z);
  groupe.add(sol, rideau, pont(A));
  const ciel = new THREE.HemisphereLight(0x8a96b8, 0x0c0a08, 0.5);
  const lune = new THREE.DirectionalLight(0xaab4d0, 0.5);
  lune.position.set(2, 6, 9);
  const lueur = new THREE.PointLight(0xffffff, 22, 30, 1.6);
  lueur.color.setRGB(0, 0, 0);
  lueur.position.set(0, 3.2, 0.5);
  groupe.add(ciel, lune, lueur);
  return { groupe, ciel, lueur, service: partages.service, humeur: partages.humeur };
}

// The truss and its towers: each tube placed by its middle, turned from the vertical to its
// axis and scaled to (radius, length, radius).
function pont(A) {
  const tubes = C.tubesDuPont();
  const objet = A.garder(new THREE.InstancedMesh(A.garder(new THREE.CylinderGeometry(1, 1, 1, 7)), A.metal, tubes.length));
  const a = new THREE.Vector3();
  const b = new THREE.Vector3();
  const q = new THREE.Quaternion();
  const s = new THREE.Vector3();
  const m = new THREE.Matrix4();
  const haut = new THREE.Vector3(0, 1, 0);
  tubes.forEach((t, i) => {
    a.fromArray(t.a);
    b.fromArray(t.b).sub(a);
    const longueur = b.length();
    q.setFromUnitVectors(haut, b.normalize());
    s.set(t.rayon, longueur, t.rayon);
    a.addScaledVector(b, longueur / 2);
    objet.setMatrixAt(i, m.compose(a, q, s));
  });
  objet.frustumCulled = false;
  return objet;
}

function lireReglages(r) {
  const v = r || {};
  return {
    brume: BRUMES.includes(v.brume) ? v.brume : 'legere',
    noms: v.noms !== false,
    palier: Number.isFinite(v.palier) ? Math.min(3, Math.max(0, Math.round(v.palier))) : 0,
  };
}

export async function creerSalle(toile, calque, options = {}) {
  const r = lireReglages(options.reglages);
  const calme = () => {
    try {
      return !!(options.calme && options.calme());
    } catch (e) {
      return false;
    }
  };
  const dire = (nom, detail) => {
    try {
      if (options.surEtat) options.surEtat(nom, detail);
    } catch (e) {
      console.error('Vue 3D :', e);
    }
  };
  const gl = toile.getContext('webgl2', { antialias: true, alpha: false });
  if (!gl) throw new Error('contexte WebGL 2 impossible');
  let renderer;
  try {
    renderer = new THREE.WebGLRenderer({ canvas: toile, context: gl, antialias: true });
  } catch (e) {
    const perte = gl.getExtension('WEBGL_lose_context');
    if (perte) perte.loseContext();
    throw e;
  }
  renderer.outputColorSpace = THREE.LinearSRGBColorSpace;
  renderer.setClearColor(FOND, 1);
  const scene = new THREE.Scene();
  const camera = new THREE.PerspectiveCamera(C.CHAMP, 16 / 9, 0.1, 80);
  const A = creerAtelier();
  const salle = fabriquerSalle(A);
  scene.add(salle.groupe);
  const humeur = C.humeurSalle([0, 0, 0], 0, 0);
  const somme = [0, 0, 0];
  const L = fabriquerLumiere();
  scene.add(...L.objets);
  L.regler(r);

  const centre = new THREE.Vector3(...C.CENTRE);
  const etat = {
    enMarche: true, arrete: false, perdu: false, enPanne: false, sauter: true, demande: 0, dernier: 0,
    images: 0, msImage: 0, largeur: 0, hauteur: 0, rapport: 1, faisceaux: 0, taches: 0, halos: 0, eclairs: 0,
    qualite: C.nouvelleVeille(),
  };
  let vueCam = { ...C.VUES.ensemble };
  let anim = null;
  let d0 = C.cadrer(16 / 9);
  let lampes = new Map(); // lamp id → state
  let copies = []; // drawn copies: { copie, body, lampe }
  let choisi = null;
  let eteint = false;
  let strobe = null;
  const etatStrobe = C.nouveauStrobe();
  let general = 1;
  let indices = {};
  const noms = new Map();
  const eclatTmp = [0, 0, 0];
  // The rings around the chosen lamp's copies (16 at most), made on first need: amber, unlit,
  // drawn over everything.
  const anneaux = [];
  function anneau(i) {
    if (!anneaux[i]) {
      const a = new THREE.Mesh(new THREE.TorusGeometry(1, 0.028, 6, 48),
        new THREE.MeshBasicMaterial({ color: new THREE.Color().setRGB(1, 0.7, 0.14), depthTest: false, depthWrite: false }));
      a.renderOrder = 10;
      a.visible = false;
      scene.add(a);
      anneaux[i] = a;
    }
    return anneaux[i];
  }
  function placerAnneaux() {
    let n = 0;
    const taille = new THREE.Vector3();
    for (const c of copies) {
      if (c.copie.id !== choisi || n >= 16) continue;
      const a = anneau(n++);
      c.body.cadre.getCenter(a.position);
      c.body.cadre.getSize(taille);
      a.scale.setScalar(0.62 * Math.max(taille.x, taille.y, taille.z));
      a.quaternion.copy(camera.quaternion);
      a.visible = true;
    }
    for (let i = n; i < anneaux.length; i++) anneaux[i].visible = false;
    return n;
  }

  function placerCamera() {
    const p = C.orbite(vueCam.azimut, vueCam.elevation, vueCam.distance * d0);
    camera.position.set(p[0], p[1], p[2]);
    camera.lookAt(centre);
  }

  function mesurer() {
    const w = toile.clientWidth;
    const h = toile.clientHeight;
    if (!w || !h) return;
    etat.largeur = w;
    etat.hauteur = h;
    etat.rapport = C.rapportPixels(w, h, window.devicePixelRatio, r.palier);
    renderer.setPixelRatio(etat.rapport);
    renderer.setSize(w, h, false);
    camera.aspect = w / h;
    camera.updateProjectionMatrix();
    d0 = C.cadrer(w / h);
    placerCamera();
    demander();
  }

  // ---- The lamps.
  function changerLampes(liste) {
    if (!Array.isArray(liste)) return;
    const vues = new Set();
    const elements = liste.filter((l) => {
      if (!l || typeof l !== 'object' || typeof l.id !== 'string') return false;
      const cle = typeof l.cle === 'string' ? l.cle : l.id;
      if (vues.has(cle)) return false;
      vues.add(cle);
      return true;
    });
    for (const c of copies) scene.remove(c.body.objet);
    const anciennes = lampes;
    lampes = new Map();
    copies = [];
    for (const n of noms.values()) n.remove();
    noms.clear();
    tailles.clear();
    const places = placerTout(elements);
    const simple = elements.length > 16;
    elements.forEach((copie, i) => {
      const body = fabriquerLampe(A, copie, places[i], simple);
      scene.add(body.objet);
      let lampe = lampes.get(copie.id);
      if (!lampe) {
        const ancienne = anciennes.get(copie.id);
        const traits = C.traitsDeLampe(copie, body.sil);
        lampe = C.memesTraits(ancienne, traits) ? ancienne : { id: copie.id, nom: copie.nom, ...traits,
          m: { r: 0, v: 0, b: 0 }, c: { r: 0, v: 0, b: 0 }, x: 0.5, y: 0.5, cx: 0.5, cy: 0.5,
          tour: 0, balance: 0, cz: [], mz: [], pointe: !!copie.pointe };
        lampe.nom = copie.nom;
        lampes.set(copie.id, lampe);
      }
      copies.push({ copie, body, lampe, place: places[i], complet: i < 32 });
      // One name per copy: each copy hangs somewhere else in the room.
      if (calque) {
        const n = document.createElement('span');
        n.className = 'vue3d-nom';
        n.textContent = String(copie.nom || '');
        calque.appendChild(n);
        noms.set(body.cle, n);
      }
    });
    survol = null;
    etat.sauter = true;
    placerNoms();
    demander();
  }

  // Takes the overview's targets; an image is asked only when one of them changed.
  function apercu(a, opts = {}) {
    if (!a || typeof a !== 'object') return;
    let change = false;
    const poser = (objet, cle, valeur) => {
      if (objet[cle] !== valeur) {
        objet[cle] = valeur;
        change = true;
      }
    };
    const e = a.eteint === true;
    if (e !== eteint) change = true;
    eteint = e;
    const s = Number.isFinite(a.strobe) && a.strobe > 0 ? a.strobe : null;
    if (s !== strobe) change = true;
    strobe = s;
    general = Number.isFinite(opts.general) ? Math.min(1, Math.max(0, opts.general)) : 1;
    indices = opts.indices && typeof opts.indices === 'object' ? opts.indices : {};
    for (const l of Array.isArray(a.lampes) ? a.lampes : []) {
      const lampe = l && lampes.get(l.id);
      if (!lampe) continue;
      C.eclat(l.couleur, Number.isFinite(l.force) ? l.force : 1, eclatTmp);
      poser(lampe.c, 'r', eclatTmp[0]);
      poser(lampe.c, 'v', eclatTmp[1]);
      poser(lampe.c, 'b', eclatTmp[2]);
      if (Number.isFinite(l.x)) poser(lampe, 'cx', l.x);
      if (Number.isFinite(l.y)) poser(lampe, 'cy', l.y);
      const zones = Array.isArray(l.zones) ? l.zones : [];
      for (let z = 0; z < zones.length; z++) {
        if (!lampe.cz[z]) lampe.cz[z] = [0, 0, 0];
        if (!lampe.mz[z]) lampe.mz[z] = [0, 0, 0];
        C.eclat(zones[z], Number.isFinite(l.force) ? l.force : 1, eclatTmp);
        for (let k = 0; k < 3; k++) {
          if (lampe.cz[z][k] !== eclatTmp[k]) {
            lampe.cz[z][k] = eclatTmp[k];
            change = true;
          }
        }
      }
      lampe.cz.length = zones.length;
      lampe.mz.length = zones.length;
    }
    const seules = [...lampes.values()].some((l) => C.bougeSeule(l.sil, indices[l.id]));
    if (change || strobe || seules) demander();
  }

  // ---- One image.
  function avancer(dt) {
    let bouge = false;
    const flash = strobe ? C.strobe(etatStrobe, dt, strobe, calme()) : 1;
    if (strobe) bouge = true;
    etat.eclairs = etatStrobe.eclairs;
    for (const lampe of lampes.values()) {
      for (const k of ['r', 'v', 'b']) {
        const avant = lampe.m[k];
        lampe.m[k] = etat.sauter ? lampe.c[k] : C.lisser(avant, lampe.c[k], dt, C.LISSAGE.monte, C.LISSAGE.descend);
        if (Math.abs(lampe.m[k] - lampe.c[k]) > 0.002) bouge = true;
        else lampe.m[k] = lampe.c[k];
      }
      for (const [m, c] of [['x', 'cx'], ['y', 'cy']]) {
        lampe[m] = etat.sauter ? lampe[c] : C.lisser(lampe[m], lampe[c], dt, C.LISSAGE.pointage);
        if (Math.abs(lampe[m] - lampe[c]) > 0.001) bouge = true;
        else lampe[m] = lampe[c];
      }
      lampe.mz.forEach((mz, z) => {
        for (let k = 0; k < 3; k++) {
          mz[k] = etat.sauter ? lampe.cz[z][k] : C.lisser(mz[k], lampe.cz[z][k], dt, C.LISSAGE.monte, C.LISSAGE.descend);
          if (Math.abs(mz[k] - lampe.cz[z][k]) > 0.002) bouge = true;
          else mz[k] = lampe.cz[z][k];
        }
      });
    }
    for (const lampe of lampes.values()) {
      if (lampe.sil === 'araignee' && avancerBras(lampe, indices[lampe.id], dt)) bouge = true;
      if (lampe.sil === 'deuxTetes' && avancerDeuxTetes(lampe, indices[lampe.id], dt)) bouge = true;
    }
    glisserCamera();
    suivreLesLampes(flash);
    ecrireLumiere(flash);
    if (anim) bouge = true;
    etat.sauter = false;
    return bouge;
  }

  // The base of a lamp with arms follows its pan's target on its own, slower time; its arms'
  // dance is replayed from its kind, period and amplitude (the overview gives only the arms'
  // average), one phase per lamp; without a dance each arm follows the shown tilt. True while
  // it moves.
  function avancerBras(lampe, ind, dt) {
    const cible = C.tourDuPied(lampe.cx);
    lampe.tour = C.suivre(lampe.tour, cible, dt, C.LISSAGE.pied, etat.sauter);
    let bouge = Math.abs(lampe.tour - cible) > C.ECART_BOUGE;
    if (!lampe.bras) lampe.bras = Array(lampe.nb).fill(0.5);
    if (C.bougeSeule(lampe.sil, ind)) {
      if (!calme()) lampe.theta = C.avancerPhase(lampe.theta, dt, C.periodeDeDanse(ind.periode));
      for (let i = 0; i < lampe.nb; i++) lampe.bras[i] = C.danse(ind.danse, i, lampe.theta || 0, ind.ampleur, lampe.y);
      return true;
    }
    for (let i = 0; i < lampe.nb; i++) {
      lampe.bras[i] = C.suivre(lampe.bras[i], lampe.y, dt, C.LISSAGE.pointage, etat.sauter);
      if (Math.abs(lampe.bras[i] - lampe.y) > C.ECART_BOUGE) bouge = true;
    }
    return bouge;
  }

  // Two heads moving on their own swing in opposite directions; otherwise they come back
  // together. True while they move.
  function avancerDeuxTetes(lampe, ind, dt) {
    if (C.bougeSeule(lampe.sil, ind)) {
      lampe.theta = C.avancerPhase(lampe.theta, dt, C.PERIODE_BALANCE);
      lampe.balance = C.balance(lampe.theta);
      return true;
    }
    lampe.balance = C.suivre(lampe.balance, 0, dt, C.LISSAGE.pointage, etat.sauter);
    return Math.abs(lampe.balance) > C.ECART_BOUGE;
  }

  // A glide of the camera: eased from its first image; at its end the camera counts as
  // stopped and the names come back.
  function glisserCamera() {
    if (!anim) return;
    const maintenant = performance.now();
    if (!anim.debut) anim.debut = maintenant;
    const k = anim.duree > 0 ? (maintenant - anim.debut) / anim.duree : 1;
    const d = C.douceur(k);
    vueCam = {
      azimut: anim.de.azimut + (anim.vers.azimut - anim.de.azimut) * d,
      elevation: anim.de.elevation + (anim.vers.elevation - anim.de.elevation) * d,
      distance: anim.de.distance + (anim.vers.distance - anim.de.distance) * d,
    };
    placerCamera();
    if (k >= 1) {
      anim = null;
      cameraArretee();
    }
  }

  // The room's light follows the lamps: the point light takes the mean colour of every drawn
  // copy (two lyres light more than one), and when everything is dark the sky and the floor's
  // service light rise.
  function suivreLesLampes(k) {
    let fort = 0;
    somme.fill(0);
    for (const c of copies) {
      const m = c.lampe.m;
      somme[0] += m.r * k;
      somme[1] += m.v * k;
      somme[2] += m.b * k;
      fort = Math.max(fort, m.r * k, m.v * k, m.b * k);
    }
    C.humeurSalle(somme, copies.length, fort, humeur);
    salle.lueur.color.fromArray(humeur.lueur);
    salle.ciel.intensity = humeur.ciel;
    salle.service.value = humeur.service;
    salle.humeur.value.fromArray(humeur.teinte);
  }

  // Every copy's light for this image through the light writer: lenses, cones (full rendering,
  // while the haze shows them), spots and glows, a bar's cells, glows and sheets.
  // A bar's zone shows its own colour when the overview gives zones, else the lamp's.
  let barre = null;
  let flashBarre = 1;
  const rgbZone = [0, 0, 0];
  const couleurDeZone = (i) => {
    const z = barre.lampe.mz[i] || null;
    rgbZone[0] = (z ? z[0] : barre.lampe.m.r) * flashBarre;
    rgbZone[1] = (z ? z[1] : barre.lampe.m.v) * flashBarre;
    rgbZone[2] = (z ? z[2] : barre.lampe.m.b) * flashBarre;
    return rgbZone;
  };
  function ecrireLumiere(k) {
    camera.updateMatrixWorld();
    L.debut(camera);
    for (const c of copies) {
      const l = c.lampe;
      if (c.body.sil === 'barre') {
        barre = c;
        flashBarre = k;
        ecrireBarre(c.body, couleurDeZone, L, c.complet);
        continue;
      }
      const genre = C.FAISCEAU_DE[c.body.sil] || 'projecteur';
      c.body.orienter(l);
      for (const s of c.body.sorties) L.faisceau(s.origine, s.direction, l.m.r * k, l.m.v * k, l.m.b * k, genre, c.complet);
    }
    const n = L.fin();
    etat.faisceaux = n.faisceaux;
    etat.taches = n.taches;
    etat.halos = n.halos;
  }

  // The names, one per copy: the chosen lamp's copies first, then from the nearest to the
  // farthest; each hangs above its lamp (under a lamp on the floor, out of the beams' way). A
  // name that would overlap one already placed, or whose lamp is out of the image, is hidden
  // (the hovered copy's always shows).
  const tailles = new Map(); // name element → [width, height], measured once
  const pris = [];
  const p = new THREE.Vector3();
  function placerNoms() {
    if (!calque) return;
    calque.classList.toggle('sans', !r.noms);
    const w = etat.largeur;
    const h = etat.hauteur;
    if (!w || !copies.length) return;
    const ordre = copies.map((c) => ({ c, d: c.body.ancre.distanceToSquared(camera.position) }))
      .sort((x, y) => (y.c.copie.id === choisi) - (x.c.copie.id === choisi) || x.d - y.d);
    pris.length = 0;
    for (const { c } of ordre) {
      const n = noms.get(c.body.cle);
      if (!n) continue;
      let t = tailles.get(n);
      if (!t || !t[0]) tailles.set(n, (t = [n.offsetWidth, n.offsetHeight]));
      p.copy(c.body.ancre).project(camera);
      const dedans = p.z < 1 && Math.abs(p.x) <= 1.05 && Math.abs(p.y) <= 1.05;
      const [x, y] = C.placeDuNom((p.x + 1) / 2 * w, (1 - p.y) / 2 * h, t[0], t[1], w, c.body.dessus);
      n.style.transform = `translate(${x}px, ${y}px)`;
      const boite = [x - 3, y - 1, x + t[0] + 3, y + t[1] + 1];
      const survolee = survol === c;
      const couvre = pris.some((q) => boite[0] < q[2] && q[0] < boite[2] && boite[1] < q[3] && q[1] < boite[3]);
      const cache = !dedans || couvre;
      n.classList.toggle('cache', cache && !survolee);
      if (!cache || survolee) pris.push(boite);
      n.classList.toggle('choisie', c.copie.id === choisi);
      n.classList.toggle('survol', survolee);
    }
  }

  function image(t) {
    etat.demande = 0;
    if (etat.arrete || etat.enPanne || etat.perdu) return;
    try {
      if (etat.dernier && t - etat.dernier < 30) {
        demander();
        return;
      }
      const dt = etat.sauter || !etat.dernier ? 0 : Math.min(0.1, (t - etat.dernier) / 1000);
      const ecart = etat.dernier ? t - etat.dernier : 0;
      etat.dernier = t;
      const debut = performance.now();
      const bouge = avancer(dt);
      etat.anneaux = placerAnneaux();
      renderer.render(scene, camera);
      etat.images += 1;
      const duree = performance.now() - debut;
      etat.msImage = etat.images === 1 ? duree : 0.9 * etat.msImage + 0.1 * duree;
      surveiller(ecart, bouge);
      if (!anim) placerNoms();
      if (bouge) demander();
    } catch (e) {
      panne(e);
    }
  }

  // The quality watch lowers the step (pixel ratio, cones) when images come too slowly.
  function surveiller(ecart, bouge) {
    const avis = C.veiller(etat.qualite, ecart, bouge, r.palier);
    if (avis === 'palier') {
      r.palier += 1;
      L.regler(r);
      mesurer();
      dire('palier', r.palier);
    } else if (avis === 'lente') {
      dire('lente');
    }
  }

  function demander() {
    if (etat.demande || !etat.enMarche || etat.arrete || etat.enPanne || etat.perdu || document.hidden) return;
    if (!toile.clientWidth) return;
    etat.demande = requestAnimationFrame(image);
  }

  function panne(e) {
    if (etat.enPanne) return;
    etat.enPanne = true;
    dire('panne', e);
  }

  // ---- Camera controls.
  const pointeurs = new Map();
  let glisse = null;
  let pince = null;
  let survol = null; // the copy under a pointer that is not pressed
  let dernierSurvol = -Infinity;
  let minuteurArret = 0;

  // The camera moves: the names hide, and 160 ms after the last move it counts as stopped.
  function cameraBouge() {
    if (calque) calque.classList.add('bouge');
    clearTimeout(minuteurArret);
    minuteurArret = setTimeout(() => {
      if (etat.arrete || etat.enPanne) return;
      minuteurArret = 0;
      if (!anim) cameraArretee();
    }, 160);
  }
  function cameraArretee() {
    if (calque) calque.classList.remove('bouge');
    placerNoms();
    demander();
  }
  const bornerEt = (v) => {
    vueCam = C.bornerVue(v);
    anim = null;
    placerCamera();
    cameraBouge();
    demander();
  };
  function allerA(nom, duree) {
    if (!Object.prototype.hasOwnProperty.call(C.VUES, nom)) return;
    if (calme() || !duree) {
      vueCam = C.bornerVue(C.VUES[nom]);
      anim = null;
      placerCamera();
      cameraArretee();
      return;
    }
    anim = { de: { ...vueCam }, vers: { ...C.VUES[nom] }, debut: 0, duree: duree * 1000 };
    if (calque) calque.classList.add('bouge');
    demander();
  }
  const ecoutes = [];
  const ecouter = (cible, type, f, o) => {
    const g = (e) => {
      try {
        f(e);
      } catch (err) {
        panne(err);
      }
    };
    cible.addEventListener(type, g, o);
    ecoutes.push(() => cible.removeEventListener(type, g, o));
  };
  const raycaster = new THREE.Raycaster();
  function choisirSous(x, y) {
    if (!etat.largeur) return null;
    raycaster.setFromCamera(new THREE.Vector2((x / etat.largeur) * 2 - 1, -(y / etat.hauteur) * 2 + 1), camera);
    let mieux = null;
    let d = Infinity;
    const point = new THREE.Vector3();
    for (const c of copies) {
      if (raycaster.ray.intersectBox(c.body.cadre, point)) {
        const l = point.distanceTo(camera.position);
        if (l < d) {
          d = l;
          mieux = c;
        }
      }
    }
    return mieux;
  }
  const ecart = () => {
    const [p1, p2] = [...pointeurs.values()];
    return Math.hypot(p1.x - p2.x, p1.y - p2.y);
  };
  function copieSous(e) {
    const rect = toile.getBoundingClientRect();
    return choisirSous(e.clientX - rect.left, e.clientY - rect.top);
  }
  function curseurDeSurvol() {
    toile.style.cursor = survol ? 'pointer' : '';
  }
  function survoler(c) {
    if (c === survol) return;
    survol = c;
    curseurDeSurvol();
    placerNoms();
  }
  ecouter(toile, 'pointerdown', (e) => {
    if (e.pointerType === 'mouse' && e.button !== 0) return;
    try {
      toile.setPointerCapture(e.pointerId);
    } catch (err) {
      // ignored
    }
    pointeurs.set(e.pointerId, { x: e.clientX, y: e.clientY });
    if (pointeurs.size === 1) {
      glisse = { x: e.clientX, y: e.clientY, az: vueCam.azimut, el: vueCam.elevation, bouge: false };
      toile.style.cursor = 'grabbing';
    } else if (pointeurs.size === 2) {
      glisse = null;
      pince = { ecart: ecart(), distance: vueCam.distance };
    }
  });
  ecouter(toile, 'pointermove', (e) => {
    if (!pointeurs.has(e.pointerId)) {
      // Hover: at most one pick every 50 ms.
      if (pointeurs.size || e.timeStamp - dernierSurvol < 50) return;
      dernierSurvol = e.timeStamp;
      survoler(copieSous(e));
      return;
    }
    pointeurs.set(e.pointerId, { x: e.clientX, y: e.clientY });
    if (pince && pointeurs.size >= 2) {
      const g = ecart();
      if (g > 10) bornerEt({ ...vueCam, distance: C.borner(pince.distance * pince.ecart / g, 0.55, 1.7) });
      return;
    }
    if (!glisse) return;
    const dx = e.clientX - glisse.x;
    const dy = e.clientY - glisse.y;
    if (!glisse.bouge && Math.hypot(dx, dy) < 5) return;
    glisse.bouge = true;
    bornerEt({ azimut: glisse.az - dx * 0.35, elevation: glisse.el + dy * 0.35, distance: vueCam.distance });
  });
  const lacher = (e) => {
    if (!pointeurs.delete(e.pointerId)) return;
    if (pointeurs.size < 2) pince = null;
    if (pointeurs.size > 0) return;
    const clic = glisse && !glisse.bouge && e.type === 'pointerup';
    glisse = null;
    curseurDeSurvol();
    if (clic) {
      const c = copieSous(e);
      if (c && options.surChoix) options.surChoix(c.copie.id);
    }
  };
  ecouter(toile, 'pointerup', lacher);
  ecouter(toile, 'pointercancel', lacher);
  ecouter(toile, 'pointerleave', () => {
    if (pointeurs.size) return;
    survoler(null);
  });
  ecouter(toile, 'wheel', (e) => {
    e.preventDefault();
    if (!e.deltaY) return;
    bornerEt({ ...vueCam, distance: vueCam.distance * (e.deltaY > 0 ? 1.1 : 0.9) });
  }, { passive: false });
  ecouter(toile, 'dblclick', () => allerA('ensemble', 0.5));
  ecouter(toile, 'keydown', (e) => {
    const pas = { ArrowLeft: [-5, 0, 1], ArrowRight: [5, 0, 1], ArrowUp: [0, 5, 1], ArrowDown: [0, -5, 1],
      '+': [0, 0, 0.9], '=': [0, 0, 0.9], '-': [0, 0, 1.1], _: [0, 0, 1.1] }[e.key];
    if (pas) {
      e.preventDefault();
      bornerEt({ azimut: vueCam.azimut + pas[0], elevation: vueCam.elevation + pas[1], distance: vueCam.distance * pas[2] });
    } else if (e.key === 'Home') {
      e.preventDefault();
      allerA('ensemble', 0.5);
    }
  });
  ecouter(toile, 'webglcontextlost', (e) => {
    e.preventDefault();
    etat.perdu = true;
    if (etat.demande) cancelAnimationFrame(etat.demande);
    etat.demande = 0;
    if (!etat.arrete) dire('perdue');
  });
  ecouter(toile, 'webglcontextrestored', () => {
    etat.perdu = false;
    etat.sauter = true;
    dire('revenue');
    demander();
  });
  ecouter(document, 'visibilitychange', () => {
    if (!document.hidden) {
      etat.sauter = true;
      demander();
    }
  });
  const observateur = new ResizeObserver(() => {
    try {
      mesurer();
    } catch (e) {
      panne(e);
    }
  });
  observateur.observe(toile);

  const garde = (f) => (...args) => {
    if (etat.arrete || etat.enPanne) return undefined;
    try {
      f(...args);
    } catch (e) {
      panne(e);
    }
    return undefined;
  };

  // First image, shaders compiled.
  mesurer();
  placerCamera();
  // A witness body compiles the lamp shells' shader now, not at the first lamp.
  const temoin = new THREE.Mesh(A.g.corps, A.coque);
  scene.add(temoin);
  renderer.compile(scene, camera);
  scene.remove(temoin);
  renderer.render(scene, camera);
  etat.images = 1;

  return {
    changerLampes: garde(changerLampes),
    apercu: garde(apercu),
    choisir: garde((id) => {
      const nouveau = typeof id === 'string' && lampes.has(id) ? id : null;
      if (nouveau === choisi) return;
      choisi = nouveau;
      placerNoms();
      demander();
    }),
    regler: garde((v) => {
      if (v && BRUMES.includes(v.brume) && v.brume !== r.brume) {
        r.brume = v.brume;
        L.regler(r);
      }
      if (v && typeof v.noms === 'boolean') r.noms = v.noms;
      placerNoms();
      demander();
    }),
    vue: garde((nom) => allerA(nom, 0.5)),
    marche: garde((oui) => {
      etat.enMarche = !!oui;
      if (oui) {
        etat.sauter = true;
        demander();
      } else if (etat.demande) {
        cancelAnimationFrame(etat.demande);
        etat.demande = 0;
      }
    }),
    etat: () => ({
      marche: etat.enMarche && !etat.arrete,
      images: etat.images,
      msImage: Math.round(etat.msImage * 100) / 100,
      palier: r.palier,
      rapport: Math.round(etat.rapport * 1000) / 1000,
      pixels: Math.round(etat.largeur * etat.hauteur * etat.rapport * etat.rapport),
      largeur: etat.largeur,
      hauteur: etat.hauteur,
      appels: renderer.info.render.calls,
      triangles: renderer.info.render.triangles,
      programmes: renderer.info.programs ? renderer.info.programs.length : 0,
      lampes: lampes.size,
      exemplaires: copies.length,
      faisceaux: etat.faisceaux,
      taches: etat.taches,
      halos: etat.halos,
      survol: survol ? survol.copie.cle || survol.copie.id : null,
      eclairs: etat.eclairs,
      perdu: etat.perdu,
      panne: etat.enPanne,
      brume: r.brume,
      noms: r.noms,
      vue: { ...vueCam },
      choisi,
      anneaux: etat.anneaux || 0,
      silhouettes: copies.map((c) => c.body.sil),
    }),
    // Stops and releases everything; the context is forcibly lost so that repeated openings
    // leave no WebGL context behind.
    arreter: () => {
      if (etat.arrete) return;
      etat.arrete = true;
      if (etat.demande) cancelAnimationFrame(etat.demande);
      clearTimeout(minuteurArret);
      observateur.disconnect();
      for (const f of ecoutes) f();
      for (const n of noms.values()) n.remove();
      scene.traverse((o) => {
        if (o.geometry) o.geometry.dispose();
        if (o.material) o.material.dispose();
      });
      try {
        L.dispose();
        A.dispose();
      } catch (e) {
        // released anyway
      }
      renderer.dispose();
      renderer.forceContextLoss();
    },
  };
}
