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

// The graphics context: no antialiasing, no alpha, no stencil, and a refusal of a software or
// otherwise crippled renderer, so that such a computer keeps the plan.
const ATTRIBUTS = Object.freeze({
  antialias: false, alpha: false, stencil: false, powerPreference: 'default', failIfMajorPerformanceCaveat: true,
});

function perdreContexte(gl) {
  try {
    const perte = gl.getExtension('WEBGL_lose_context');
    if (perte) perte.loseContext();
  } catch (e) {
    // the context goes with its canvas anyway
  }
}

// The room on `toile`, its lamps' names in `calque`. The promise resolves once the shaders are
// compiled and the first image is drawn; its `arreter` stops a room still preparing, which then
// rejects with "Salle arrêtée pendant sa préparation.".
export function creerSalle(toile, calque, options = {}) {
  const controle = { arreter: () => {} };
  const promesse = preparer(toile, calque, options || {}, controle);
  promesse.arreter = () => controle.arreter();
  return promesse;
}

async function preparer(toile, calque, options, controle) {
  const gl = toile.getContext('webgl2', ATTRIBUTS);
  if (!gl) throw new Error('contexte WebGL 2 impossible');
  let salle;
  try {
    salle = monterSalle(toile, calque, options, gl);
  } catch (e) {
    perdreContexte(gl);
    throw e;
  }
  controle.arreter = salle.objet.arreter;
  try {
    await salle.compiler();
    if (salle.arretee()) throw new Error('Salle arrêtée pendant sa préparation.');
    salle.premiereImage();
  } catch (e) {
    salle.objet.arreter();
    throw e;
  }
  return salle.objet;
}

// Everything of one room but its compilation and first image; a failure releases what was made.
function monterSalle(toile, calque, options, gl) {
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
  // The controls drawn over the image, as rectangles of the canvas: names keep out from under them.
  const commandes = () => {
    try {
      const c = options.commandes ? options.commandes() : [];
      return Array.isArray(c) ? c.filter((x) => Array.isArray(x) && x.length === 4 && x.every(Number.isFinite)) : [];
    } catch (e) {
      return [];
    }
  };

  // Everything that `arreter` releases, declared before anything is made.
  let renderer = null;
  let A = null;
  let L = null;
  let observateur = null;
  let minuteurArret = 0;
  let copies = []; // drawn copies: { copie, body, lampe, complet }
  const etats = new Map(); // lamp id → its entry (C.nouvelEtatLampe)
  const noms = new Map(); // copy key → name element
  const ecoutes = [];
  const scene = new THREE.Scene();
  const etat = {
    prete: false, enMarche: true, arrete: false, perdu: false, enPanne: false, sauter: true, demande: 0, dernier: 0,
    images: 0, msImage: 0, largeur: 0, hauteur: 0, rapport: 1, faisceaux: 0, taches: 0, halos: 0, eclairs: 0,
    anneaux: 0, qualite: C.nouvelleVeille(),
  };

  function arreter() {
    if (etat.arrete) return;
    etat.arrete = true;
    if (etat.demande) cancelAnimationFrame(etat.demande);
    etat.demande = 0;
    clearTimeout(minuteurArret);
    for (const f of ecoutes.splice(0)) f();
    if (observateur) observateur.disconnect();
    try {
      scene.traverse((o) => {
        if (o.geometry) o.geometry.dispose();
        if (o.material) o.material.dispose();
      });
      if (L) L.dispose();
      if (A) A.dispose();
      if (renderer) renderer.dispose();
    } catch (e) {
      // released anyway
    }
    if (renderer) renderer.forceContextLoss();
    else perdreContexte(gl);
    if (calque) calque.replaceChildren();
    noms.clear();
    etats.clear();
    copies = [];
  }

  try {
    renderer = new THREE.WebGLRenderer({ canvas: toile, context: gl, ...ATTRIBUTS });
    A = creerAtelier();
    const salle = fabriquerSalle(A);
    renderer.outputColorSpace = THREE.LinearSRGBColorSpace;
    renderer.setClearColor(FOND, 1);
    const r = lireReglages(options.reglages);
    const camera = new THREE.PerspectiveCamera(C.CHAMP, 16 / 9, 0.1, 80);
    scene.add(salle.groupe);
    L = fabriquerLumiere();
    scene.add(...L.objets);
    L.regler(r);

    // The rest of the room, once its pieces exist.
    const animer = () => {
      const humeur = C.humeurSalle([0, 0, 0], 0, 0);
      const somme = [0, 0, 0];
      const centre = new THREE.Vector3(...C.CENTRE);
      const lum = C.nouvelleLumiere();
      let vueCam = { ...(calme() ? C.VUES.ensemble : C.VUES.face) };
      let anim = null;
      let d0 = C.cadrer(16 / 9);
      let choisi = null;
      let nomsAPlacer = true;

      // The rings around the chosen lamp's copies (16 at most): amber, unlit, drawn over
      // everything; one shape and one material for all.
      const formeAnneau = new THREE.TorusGeometry(1, 0.028, 6, 48);
      const matiereAnneau = new THREE.MeshBasicMaterial({
        color: new THREE.Color().setRGB(1, 0.7, 0.14), depthTest: false, depthWrite: false,
      });
      const anneaux = [];
      function anneau(i) {
        if (!anneaux[i]) {
          const a = new THREE.Mesh(formeAnneau, matiereAnneau);
          a.renderOrder = 10;
          a.visible = false;
          scene.add(a);
          anneaux[i] = a;
        }
        return anneaux[i];
      }
      const taille = new THREE.Vector3();
      function placerAnneaux() {
        let n = 0;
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

      // The canvas's size: the renderer, the camera's aspect and framing follow it. A canvas
      // placed a moment ago with no size yet is taken as 640 × 360 until its size is observed.
      function mesurer(premiere = false) {
        let w = toile.clientWidth;
        let h = toile.clientHeight;
        if (!w || !h) {
          if (!premiere) return;
          w = 640;
          h = 360;
        } else {
          etat.largeur = w;
          etat.hauteur = h;
        }
        etat.rapport = C.rapportPixels(w, h, window.devicePixelRatio, r.palier);
        renderer.setPixelRatio(etat.rapport);
        renderer.setSize(w, h, false);
        camera.aspect = w / h;
        camera.updateProjectionMatrix();
        d0 = C.cadrer(w / h);
        placerCamera();
        nomsAPlacer = true;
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
        const anciennes = new Map(etats);
        etats.clear();
        copies = [];
        noms.clear();
        tailles.clear();
        const places = placerTout(elements);
        const simple = elements.length > 16;
        const etiquettes = [];
        elements.forEach((copie, i) => {
          const body = fabriquerLampe(A, copie, places[i], simple);
          scene.add(body.objet);
          let lampe = etats.get(copie.id);
          if (!lampe) {
            const ancienne = anciennes.get(copie.id);
            const traits = C.traitsDeLampe(copie, body.sil);
            lampe = C.memesTraits(ancienne, traits) ? ancienne : C.nouvelEtatLampe(copie.id, copie.nom, traits);
            lampe.nom = String(copie.nom ?? '');
            etats.set(copie.id, lampe);
          }
          copies.push({ copie, body, lampe, complet: i < 32 });
          // One name per copy: each copy hangs somewhere else in the room.
          if (calque) {
            const n = document.createElement('span');
            n.className = 'vue3d-nom';
            n.textContent = String(copie.nom || '');
            etiquettes.push(n);
            noms.set(body.cle, n);
          }
        });
        if (calque) calque.replaceChildren(...etiquettes);
        survol = null;
        // The new bodies show the last overview at once, not black until the next one.
        if (lum.dernier) C.lireApercu(lum, etats, lum.dernier, { general: lum.general, indices: lum.indices });
        voirNoms();
        demander();
      }

      function apercu(a, opts) {
        if (C.lireApercu(lum, etats, a, opts)) demander();
      }

      // ---- One image.
      function avancer(dt, t) {
        let bouge = C.avancerLampes(lum, etats, dt, calme(), etat.sauter);
        etat.eclairs = lum.etatStrobe.eclairs;
        if (anim) {
          if (C.glisser(anim, t, vueCam)) {
            anim = null;
            cameraArretee();
          } else {
            bouge = true;
          }
          placerCamera();
        }
        suivreLesLampes();
        ecrireLumiere();
        etat.sauter = false;
        return bouge;
      }

      // The room's light follows the lamps: the point light takes the mean colour of every drawn
      // copy (two lyres light more than one), and when everything is dark the sky and the
      // floor's service light rise.
      function suivreLesLampes() {
        let fort = 0;
        somme.fill(0);
        for (const c of copies) {
          const m = c.lampe.m;
          somme[0] += m.r;
          somme[1] += m.v;
          somme[2] += m.b;
          fort = Math.max(fort, m.r, m.v, m.b);
        }
        C.humeurSalle(somme, copies.length, fort, humeur);
        salle.lueur.color.fromArray(humeur.lueur);
        salle.ciel.intensity = humeur.ciel;
        salle.service.value = humeur.service;
        salle.humeur.value.fromArray(humeur.teinte);
      }

      // Every copy's light for this image through the light writer: lenses, cones (full
      // rendering, while the haze shows them), spots and glows, a bar's cells, glows and sheets.
      let barre = null;
      const rgbZone = [0, 0, 0];
      const couleurDeZone = (i) => {
        const m = barre.lampe.m;
        const z = 3 * i + 2 < m.zones.length;
        rgbZone[0] = z ? m.zones[3 * i] : m.r;
        rgbZone[1] = z ? m.zones[3 * i + 1] : m.v;
        rgbZone[2] = z ? m.zones[3 * i + 2] : m.b;
        return rgbZone;
      };
      function ecrireLumiere() {
        camera.updateMatrixWorld();
        L.debut(camera);
        for (const c of copies) {
          const m = c.lampe.m;
          if (c.body.sil === 'barre') {
            barre = c;
            ecrireBarre(c.body, couleurDeZone, L, c.complet);
            continue;
          }
          const genre = C.FAISCEAU_DE[c.body.sil] || 'projecteur';
          c.body.orienter(m);
          for (const s of c.body.sorties) L.faisceau(s.origine, s.direction, m.r, m.v, m.b, genre, c.complet);
        }
        const n = L.fin();
        etat.faisceaux = n.faisceaux;
        etat.taches = n.taches;
        etat.halos = n.halos;
      }

      // The names, one per copy: the chosen lamp's copies first, then from the nearest to the
      // farthest; each hangs above its lamp (under a lamp on the floor, out of the beams' way)
      // and out from under the controls on the image. A name that would overlap one already
      // placed, or whose lamp is out of the image, is hidden (the hovered copy's always shows).
      const tailles = new Map(); // name element → [width, height], measured once
      const pris = [];
      const p = new THREE.Vector3();
      function placerNoms() {
        nomsAPlacer = false;
        if (!calque) return;
        calque.classList.toggle('sans', !r.noms);
        const w = etat.largeur;
        const h = etat.hauteur;
        if (!w || !copies.length) return;
        const ordre = copies.map((c) => ({ c, d: c.body.ancre.distanceToSquared(camera.position) }))
          .sort((x, y) => (y.c.copie.id === choisi) - (x.c.copie.id === choisi) || x.d - y.d);
        const obstacles = commandes();
        pris.length = 0;
        for (const { c } of ordre) {
          const n = noms.get(c.body.cle);
          if (!n) continue;
          let t = tailles.get(n);
          if (!t || !t[0]) tailles.set(n, (t = [n.offsetWidth, n.offsetHeight]));
          p.copy(c.body.ancre).project(camera);
          const [x, y0] = C.placeDuNom((p.x + 1) / 2 * w, (1 - p.y) / 2 * h, t[0], t[1], w, c.body.dessus);
          const y = C.topHorsCommandes(x, y0, t[0], t[1], obstacles, h);
          const dedans = p.z < 1 && Math.abs(p.x) <= 1.05 && Math.abs(p.y) <= 1.05 && y !== null;
          const haut = y === null ? y0 : y;
          n.style.transform = `translate(${x}px, ${haut}px)`;
          const boite = [x - 3, haut - 1, x + t[0] + 3, haut + t[1] + 1];
          const survolee = survol === c;
          const couvre = pris.some((q) => boite[0] < q[2] && q[0] < boite[2] && boite[1] < q[3] && q[1] < boite[3]);
          const cache = !dedans || couvre;
          n.classList.toggle('cache', cache && !survolee);
          if (!cache || survolee) pris.push(boite);
          n.classList.toggle('choisie', c.copie.id === choisi);
          n.classList.toggle('survol', survolee);
        }
      }
      // The names are placed now when the camera stands still, else when it stops.
      function voirNoms() {
        nomsAPlacer = true;
        if (!anim && !minuteurArret) placerNoms();
      }

      function image(t) {
        etat.demande = 0;
        // A context lost a moment ago has not said so yet: its event follows, then its return.
        if (etat.arrete || etat.enPanne || etat.perdu || gl.isContextLost()) return;
        try {
          if (etat.dernier && t - etat.dernier < 30) {
            demander();
            return;
          }
          const dt = etat.sauter || !etat.dernier ? 0 : Math.min(0.1, (t - etat.dernier) / 1000);
          const ecart = etat.dernier ? t - etat.dernier : 0;
          etat.dernier = t;
          const debut = performance.now();
          const bouge = avancer(dt, t);
          etat.anneaux = placerAnneaux();
          renderer.render(scene, camera);
          etat.images += 1;
          const duree = performance.now() - debut;
          etat.msImage = etat.images === 1 ? duree : 0.9 * etat.msImage + 0.1 * duree;
          surveiller(ecart, bouge);
          if (nomsAPlacer && !anim && !minuteurArret) placerNoms();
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
        if (!etat.prete || etat.demande || !etat.enMarche || etat.arrete || etat.enPanne || etat.perdu || document.hidden) return;
        if (!toile.clientWidth) return;
        etat.demande = requestAnimationFrame(image);
      }

      // What fails on a lost context (no new shader can be made) is the loss, not a fault:
      // its event stops the drawing and its return draws again.
      function panne(e) {
        if (etat.enPanne || etat.arrete || gl.isContextLost()) return;
        etat.enPanne = true;
        if (etat.demande) cancelAnimationFrame(etat.demande);
        etat.demande = 0;
        dire('panne', e);
      }

      // ---- Camera controls.
      const pointeurs = new Map();
      let glisse = null;
      let pince = null;
      let survol = null; // the copy under a pointer that is not pressed
      let dernierSurvol = -Infinity;

      // The camera moves: the names hide, and 160 ms after the last move it counts as stopped.
      function cameraBouge() {
        if (calque) calque.classList.add('bouge');
        clearTimeout(minuteurArret);
        minuteurArret = setTimeout(() => {
          minuteurArret = 0;
          if (etat.arrete || etat.enPanne) return;
          if (!anim) cameraArretee();
        }, 160);
      }
      function cameraArretee() {
        if (calque) calque.classList.remove('bouge');
        nomsAPlacer = true;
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
        anim = C.nouveauGlissement(vueCam, C.VUES[nom], duree * 1000);
        if (calque) calque.classList.add('bouge');
        demander();
      }
      const ecouter = (cible, type, f, o) => {
        const g = (e) => {
          if (etat.arrete || etat.enPanne) return;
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
      const point = new THREE.Vector3();
      function choisirSous(x, y) {
        if (!etat.largeur || !etat.hauteur) return null;
        raycaster.setFromCamera(new THREE.Vector2((x / etat.largeur) * 2 - 1, -(y / etat.hauteur) * 2 + 1), camera);
        let mieux = null;
        let d = Infinity;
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
        voirNoms();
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
        bornerEt({ ...vueCam, distance: C.borner(vueCam.distance * (e.deltaY > 0 ? 1.1 : 0.9), 0.55, 1.7) });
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
        dire('perdue');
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
      observateur = new ResizeObserver(() => {
        if (etat.arrete || etat.enPanne) return;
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

      const objet = {
        changerLampes: garde(changerLampes),
        apercu: garde(apercu),
        choisir: garde((id) => {
          const nouveau = typeof id === 'string' && etats.has(id) ? id : null;
          if (nouveau === choisi) return;
          choisi = nouveau;
          voirNoms();
          demander();
        }),
        regler: garde((v) => {
          if (v && BRUMES.includes(v.brume) && v.brume !== r.brume) {
            r.brume = v.brume;
            L.regler(r);
          }
          if (v && typeof v.noms === 'boolean') r.noms = v.noms;
          voirNoms();
          demander();
        }),
        vue: garde((nom) => allerA(nom, 0.5)),
        marche: garde((oui) => {
          if (oui && !etat.enMarche) {
            etat.enMarche = true;
            etat.sauter = true;
            // A glide cut by the pause goes on from where the camera stands.
            if (anim) anim = C.reprendreGlissement(anim, vueCam);
            demander();
          } else if (!oui) {
            etat.enMarche = false;
            if (etat.demande) cancelAnimationFrame(etat.demande);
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
          lampes: etats.size,
          exemplaires: copies.length,
          faisceaux: etat.faisceaux,
          taches: etat.taches,
          halos: etat.halos,
          zones: copies.reduce((n, c) => n + (c.body.sil === 'barre' ? c.body.sorties.length : 0), 0),
          survol: survol ? survol.copie.cle || survol.copie.id : null,
          eclairs: etat.eclairs,
          perdu: etat.perdu,
          panne: etat.enPanne,
          brume: r.brume,
          noms: r.noms,
          vue: { ...vueCam },
          choisi,
          anneaux: etat.anneaux,
          silhouettes: copies.map((c) => c.body.sil),
        }),
        arreter,
      };

      // Every shader compiled before the first image without holding the page: the lamp shells'
      // (a witness body) and the rings' (the first ring shown meanwhile) included. A failure
      // of this compilation is left to the first image.
      function compiler() {
        mesurer(true);
        placerCamera();
        const temoin = new THREE.Mesh(A.g.corps, A.coque);
        scene.add(temoin);
        anneau(0).visible = true;
        let attente;
        try {
          attente = renderer.compileAsync(scene, camera);
        } catch (e) {
          attente = Promise.reject(e);
        }
        return attente.catch(() => {}).finally(() => {
          scene.remove(temoin);
          anneau(0).visible = false;
        });
      }

      // An empty light pass and the first image; then, unless motion is reduced, the camera
      // glides from the front, as the plan shows the room, to the whole view.
      function premiereImage() {
        camera.updateMatrixWorld();
        L.debut(camera);
        L.fin();
        renderer.render(scene, camera);
        etat.images = 1;
        etat.prete = true;
        if (!calme()) allerA('ensemble', 0.9);
      }

      return { objet, compiler, premiereImage, arretee: () => etat.arrete };
    };
    return animer();
  } catch (e) {
    arreter();
    throw e;
  }
}
