// Pure calculations of the 3-D room view: where a lamp of the plan stands in the room, where
// it points, how far its beam goes, how bright a reported colour shows, how shown values follow
// their targets, the strobe and arm dances replayed on screen, and the camera. Numbers, arrays
// and small records only: no page, no drawing library. Functions that give a vector or a
// record fill the optional last argument `sortie` when given (nothing is allocated then).

export const PONT_Y = 5.05;
export const PONT_HAUT = 0.42;
export const PONT_Z = -1.5;
export const PONT_DEMI = 6.2;
export const MUR_Z = -6.6;
export const BARRE_Z = -5.7;
export const SOL_Z = -4.2;
export const PIED_Z = -0.9;
export const ANGLE_X = 6.9;
export const ANGLE_Z = -0.6;
export const ANGLE_HAUT = 4.6;
export const HORS_PORTIQUE = 0.044;
export const PORTEE = 12;
export const CENTRE = Object.freeze([0, 2.3, -1.5]);
export const COURBE = 0.65;
export const STROBE_PLAFOND = 3;
export const STROBE_ECLAIR = 0.045;
export const CHAMP = 38;

export const LISSAGE = Object.freeze({ monte: 0.03, descend: 0.08, pointage: 1 / 7, pied: 1 / 5 });
export const BORNES = Object.freeze({
  azimut: Object.freeze([-80, 80]),
  elevation: Object.freeze([4, 86]),
  distance: Object.freeze([0.55, 1.7]),
});
export const VUES = Object.freeze({
  ensemble: Object.freeze({ azimut: 20, elevation: 13, distance: 1.1 }),
  face: Object.freeze({ azimut: 0, elevation: 6, distance: 1.0 }),
  dessus: Object.freeze({ azimut: 0, elevation: 86, distance: 1.6 }),
});

// How far above the centre of its head each silhouette hangs from its support (metres).
export const ACCROCHE = Object.freeze({
  projecteur: 0.43, lyre: 0.5, araignee: 0.18, deuxTetes: 0.22, barre: 0.065, boite: 0.32,
});

const fini = (v) => typeof v === 'number' && Number.isFinite(v);

export function borner(x, a = 0, b = 1) {
  return Math.min(b, Math.max(a, x));
}

function vecteur(sortie, x, y, z) {
  const v = sortie || [0, 0, 0];
  v[0] = x;
  v[1] = y;
  v[2] = z;
  return v;
}

// The support band and the point where the light leaves a lamp placed at (x, y) on the plan.
export function placer(x, y, barre = false, sortie) {
  const px = fini(x) ? borner(x) : 0.5;
  const py = fini(y) ? borner(y) : 0.27;
  const X = (px - 0.5) * 13.6;
  const yv = py - 0.045;
  const H = (0.889 - yv) * 6.84;
  const cote = px < 0.5 ? -1 : 1;
  const p = sortie || { bande: '', position: [0, 0, 0], cote: 1 };
  p.cote = cote;
  if (!p.position) p.position = [0, 0, 0];
  if (yv >= 0.74) {
    p.bande = 'sol';
    if (barre) vecteur(p.position, borner(X, -5.4, 5.4), 0, BARRE_Z);
    else vecteur(p.position, borner(X, -5.8, 5.8), 0, SOL_Z);
  } else if (px < HORS_PORTIQUE || px > 1 - HORS_PORTIQUE) {
    p.bande = 'pied';
    vecteur(p.position, cote * ANGLE_X, borner(H, 1.2, ANGLE_HAUT), ANGLE_Z);
  } else if (px <= 0.09 || px >= 0.91) {
    p.bande = 'tour';
    vecteur(p.position, cote * 5.7, borner(H, 0.8, 4.4), PONT_Z);
  } else if (yv <= 0.36) {
    p.bande = 'pont';
    vecteur(p.position, borner(X, -5.85, 5.85), borner(H, 3.6, 4.55), PONT_Z);
  } else {
    p.bande = 'pied';
    vecteur(p.position, borner(X, -5.6, 5.6), borner(H, 1.2, 3.6), PIED_Z);
  }
  return p;
}

export function longueurBarre(zones, ecart = Infinity) {
  const n = fini(zones) && zones > 0 ? zones : 1;
  let l = borner(0.25 * n + 0.3, 1.0, 2.4);
  if (fini(ecart) && ecart > 0) l = Math.min(l, 0.9 * ecart);
  return l;
}

export function silhouette(lampe) {
  const l = lampe && typeof lampe === 'object' ? lampe : {};
  const forme = l.forme;
  if ((fini(l.zones) && l.zones > 1) || forme === 'barre') return 'barre';
  if ((fini(l.bras) && l.bras > 0) || forme === 'multiBras') return 'araignee';
  if (forme === 'doubleTete') return 'deuxTetes';
  if (forme === 'lyre' || (forme === 'projecteur' && l.pointe === true)) return 'lyre';
  if (forme === 'autre') return 'boite';
  return 'projecteur';
}

export function nombreDeBras(lampe) {
  const b = lampe && fini(lampe.bras) && lampe.bras > 0 ? Math.round(lampe.bras) : 4;
  return Math.min(8, b);
}

// What a lamp's shown state depends on beyond its id: its silhouette, the zones of a bar and
// the arms of a lamp with arms (0 for any other silhouette).
export function traitsDeLampe(lampe, sil = silhouette(lampe)) {
  const l = lampe && typeof lampe === 'object' ? lampe : {};
  return {
    sil,
    nz: sil === 'barre' ? Math.max(1, Math.floor(fini(l.zones) ? l.zones : 0)) : 0,
    nb: sil === 'araignee' ? nombreDeBras(l) : 0,
  };
}

// A lamp entry is kept through a change of the lamp list only when nothing it shows differs.
export function memesTraits(a, b) {
  return !!a && !!b && a.sil === b.sil && a.nz === b.nz && a.nb === b.nb;
}

// A bar stands upright on a tower or a stand; on the floor and under the truss it lies.
export function barreDebout(bande) {
  return bande === 'tour' || bande === 'pied';
}

// The gap between two bars of the same band when they are on one line, else Infinity.
// Upright bars meet in height (same line within 0.5 m of X), lying ones in width (within
// 0.5 m of height).
export function ecartDeBarres(p, q) {
  if (!p || !q || p.bande !== q.bande) return Infinity;
  const [a, b] = barreDebout(p.bande) ? [0, 1] : [1, 0];
  if (Math.abs(p.position[a] - q.position[a]) >= 0.5) return Infinity;
  return Math.abs(p.position[b] - q.position[b]);
}

// The tubes of the truss and of its two towers, as a real one is made: main tubes, zigzag
// bars between them and cross bars between its two faces; each tube from `a` to `b` with its
// radius. The foot plates are short wide tubes on the floor.
export function tubesDuPont() {
  const e = 0.2;
  const h = 0.42;
  const bas = PONT_Y;
  const haut = PONT_Y + PONT_HAUT;
  const principal = 0.035;
  const fin = 0.018;
  const tubes = [];
  const tube = (a, b, rayon) => tubes.push({ a, b, rayon });
  for (const z of [PONT_Z - e, PONT_Z + e]) {
    tube([-PONT_DEMI, bas, z], [PONT_DEMI, bas, z], principal);
    tube([-PONT_DEMI, haut, z], [PONT_DEMI, haut, z], principal);
    let monte = true;
    for (let x = -PONT_DEMI; x < PONT_DEMI - 0.01; x += h) {
      const x2 = Math.min(PONT_DEMI, x + h);
      tube([x, monte ? bas : haut, z], [x2, monte ? haut : bas, z], fin);
      monte = !monte;
    }
  }
  for (let x = -PONT_DEMI; x <= PONT_DEMI + 0.01; x += 2 * h) {
    tube([x, bas, PONT_Z - e], [x, bas, PONT_Z + e], fin);
    tube([x, haut, PONT_Z - e], [x, haut, PONT_Z + e], fin);
  }
  for (const x0 of [-PONT_DEMI, PONT_DEMI]) {
    for (const dx of [-e, e]) for (const dz of [-e, e]) tube([x0 + dx, 0, PONT_Z + dz], [x0 + dx, haut, PONT_Z + dz], principal);
    for (const z of [PONT_Z - e, PONT_Z + e]) {
      let gauche = true;
      for (let y = 0; y < bas - 0.01; y += h) {
        tube([x0 + (gauche ? -e : e), y, z], [x0 + (gauche ? e : -e), Math.min(bas, y + h), z], fin);
        gauche = !gauche;
      }
    }
    tube([x0, 0, PONT_Z], [x0, 0.05, PONT_Z], 0.5);
  }
  return tubes;
}

// Where a lamp points: the convention of the lamp panel's pad, not the real geometry.
// How far along X the pan of a lamp that can be pointed sweeps its target, end to end (m).
export const ETENDUE_PAN = 9.5;

export function viser(lampe, pose, x, y, sortie) {
  const X0 = pose && pose.position ? pose.position[0] : 0;
  const bande = pose ? pose.bande : '';
  if (lampe && lampe.pointe === true) {
    const px = fini(x) ? x : 0.5;
    const py = fini(y) ? y : 0.5;
    return vecteur(sortie, 0.45 * X0 + (px - 0.5) * ETENDUE_PAN, bande === 'sol' ? 5.5 : 0, 1.2 + (py - 0.5) * 8.5);
  }
  switch (bande) {
    case 'tour': return vecteur(sortie, 0.3 * X0, 0, 1.5);
    case 'pied': return vecteur(sortie, 0.55 * X0, 0, 2.6);
    case 'sol': return vecteur(sortie, X0, 3.2, MUR_Z);
    default: return vecteur(sortie, 0.76 * X0, 0, 2.0 - 0.032 * X0 * X0);
  }
}

// Where a further copy of a lamp aims: a copy that can be pointed, on the same band as the
// lamp's first copy (`reference`), aims at the first copy's target shifted by the gap between
// the two, so their beams stay parallel; otherwise it follows the convention of its own place.
export function viserCopie(lampe, pose, reference, x, y, sortie) {
  if (!(lampe && lampe.pointe === true && reference && pose && reference.bande === pose.bande)) {
    return viser(lampe, pose, x, y, sortie);
  }
  const v = viser(lampe, reference, x, y, sortie);
  for (let k = 0; k < 3; k++) v[k] += pose.position[k] - reference.position[k];
  return v;
}

// The two angles of a moving head that sends its light along `d` (unit, in the lamp's own
// frame, light toward -Y at rest): the yoke's turn about the vertical and the head's tilt.
export function anglesLyre(d, sortie) {
  const v = sortie || [0, 0];
  v[0] = Math.atan2(-d[0], -d[2]);
  v[1] = Math.acos(borner(-d[1], -1, 1));
  return v;
}

export function sens(de, vers, sortie) {
  const dx = vers[0] - de[0];
  const dy = vers[1] - de[1];
  const dz = vers[2] - de[2];
  const l = Math.hypot(dx, dy, dz);
  if (!(l > 1e-6)) return vecteur(sortie, 0, -1, 0);
  return vecteur(sortie, dx / l, dy / l, dz / l);
}

// A beam stops at the floor or the curtain, whichever comes first, else runs PORTEE metres.
export function couper(origine, direction, sortie) {
  const c = sortie || { longueur: 0, touche: null };
  c.longueur = PORTEE;
  c.touche = null;
  if (direction[1] < -0.02) {
    const l = origine[1] / -direction[1];
    if (l < c.longueur) {
      c.longueur = Math.max(0, l);
      c.touche = 'sol';
    }
  }
  if (direction[2] < -0.02) {
    const l = (origine[2] - MUR_Z) / -direction[2];
    if (l < c.longueur) {
      c.longueur = Math.max(0, l);
      c.touche = 'mur';
    }
  }
  return c;
}

// The shown light of a reported colour: same hue, the strongest channel at e^0.65.
export function eclat(couleur, force = 1, sortie) {
  const canal = (v) => (fini(v) ? borner(v, 0, 255) : 0);
  const r = canal(couleur && couleur[0]);
  const g = canal(couleur && couleur[1]);
  const b = canal(couleur && couleur[2]);
  const m = Math.max(r, g, b);
  const f = fini(force) ? borner(force) : 0;
  const e = (m / 255) * f;
  if (m <= 0 || e <= 0) return vecteur(sortie, 0, 0, 0);
  const k = Math.pow(e, COURBE) / m;
  return vecteur(sortie, r * k, g * k, b * k);
}

export function lisser(montre, cible, dt, monte, descend = monte) {
  const tau = cible > montre ? monte : descend;
  if (!(tau > 0) || !(dt > 0)) return dt > 0 ? cible : montre;
  return montre + (cible - montre) * (1 - Math.exp(-dt / tau));
}

export function nouveauStrobe() {
  return { phase: 0, eclairs: 0 };
}

// The strobe replayed at the screen's pace, at most STROBE_PLAFOND flashes a second.
export function strobe(etat, dt, vitesse, calme = false) {
  const v = Math.min(fini(vitesse) && vitesse > 0 ? vitesse : 0, STROBE_PLAFOND);
  if (!(v > 0) || !(dt >= 0)) return calme ? 0.45 : 0;
  const avant = Math.floor(etat.phase);
  etat.phase += dt * v;
  const nouveau = Math.floor(etat.phase) > avant;
  if (nouveau) etat.eclairs += 1;
  const depuis = (etat.phase - Math.floor(etat.phase)) / v;
  if (calme) {
    if (etat.eclairs > 0 && depuis < 0.15) return 0.45 + 0.55 * (0.5 - 0.5 * Math.cos((2 * Math.PI * depuis) / 0.15));
    return 0.45;
  }
  return nouveau || (etat.eclairs > 0 && depuis < STROBE_ECLAIR) ? 1 : 0;
}

export function danse(genre, i, theta, ampleur, centre) {
  const a = 0.431 * (fini(ampleur) ? borner(ampleur) : 0.5);
  const c = fini(centre) ? centre : 0.502;
  if (genre === 'vague') return borner(c + a * Math.sin(theta + (i * Math.PI) / 2));
  if (genre === 'ciseaux') return borner(c + a * Math.sin(theta) * (i % 2 === 0 ? 1 : -1));
  return borner(c);
}

// The phase of a replayed motion after dt seconds, one turn per period, kept within a turn.
export function avancerPhase(theta, dt, periode) {
  const t = fini(theta) ? theta : 0;
  if (!(dt > 0) || !(periode > 0)) return t;
  return (t + (2 * Math.PI * dt) / periode) % (2 * Math.PI);
}

// Two heads moving on their own swing in opposite directions, once every PERIODE_BALANCE s.
export const PERIODE_BALANCE = 4;
export function balance(theta) {
  return 0.25 * Math.sin(fini(theta) ? theta : 0);
}

// A lamp that moves on the screen by itself: a lamp with arms replaying a dance, two heads
// moving on their own (`ind`, the lamp's motion hint).
export function bougeSeule(sil, ind) {
  if (!ind || typeof ind !== 'object') return false;
  return (sil === 'araignee' && !!ind.danse) || (sil === 'deuxTetes' && ind.auto === true);
}

// The period of a replayed dance, in seconds: the one given when it is a real number above
// half a second, else 10 s.
export function periodeDeDanse(periode) {
  return Number.isFinite(periode) && periode > 0.5 ? periode : 10;
}

// The base of a lamp with arms turns with its pan: the whole plan's width is 4.6 radians.
export function tourDuPied(x) {
  return ((fini(x) ? borner(x) : 0.5) - 0.5) * 4.6;
}

// One shown value following its target: taken at once after a skip, else smoothed (`tau`
// rising, `descend` falling), then snapped to the target once within 1e-5 of it.
export function suivre(montre, cible, dt, tau, sauter = false, descend = tau) {
  if (sauter) return cible;
  const v = lisser(montre, cible, dt, tau, descend);
  return Math.abs(v - cible) <= 1e-5 ? cible : v;
}

// A shown value still more than this from its target keeps the images coming.
export const ECART_BOUGE = 0.002;

export function periodeMouvement(vitesse) {
  const v = fini(vitesse) ? vitesse : 3;
  return 16 - 14 * borner((v - 1) / 9);
}

export function sensDuBras(tour, i, n, b, sortie) {
  const az = tour + (i * 2 * Math.PI) / n + Math.PI / n;
  const leve = -0.12 + 1.42 * borner(b);
  return vecteur(sortie, Math.sin(leve) * Math.cos(az), -Math.cos(leve), Math.sin(leve) * Math.sin(az));
}

export function cadrer(aspect) {
  const a = fini(aspect) && aspect > 0 ? aspect : 16 / 9;
  return Math.max(3.5, 7.1 / a) / Math.tan((19 * Math.PI) / 180);
}

export function bornerVue(v) {
  const champ = (nom, defaut) => {
    const x = v && fini(v[nom]) ? v[nom] : defaut;
    return borner(x, BORNES[nom][0], BORNES[nom][1]);
  };
  return {
    azimut: champ('azimut', VUES.ensemble.azimut),
    elevation: champ('elevation', VUES.ensemble.elevation),
    distance: champ('distance', VUES.ensemble.distance),
  };
}

export function orbite(azimut, elevation, distance, sortie) {
  const a = (azimut * Math.PI) / 180;
  const e = (elevation * Math.PI) / 180;
  return vecteur(sortie, CENTRE[0] + distance * Math.sin(a) * Math.cos(e), CENTRE[1] + distance * Math.sin(e),
    CENTRE[2] + distance * Math.cos(a) * Math.cos(e));
}

// Where a lamp's name goes on the canvas (its top-left corner, whole pixels), its anchor being
// projected at (px, py): centred on it but kept inside the canvas, 4 px above a hanging lamp,
// 4 px under a lamp on the floor.
export function placeDuNom(px, py, largeur, hauteur, largeurToile, dessus, sortie) {
  const v = sortie || [0, 0];
  v[0] = Math.round(borner(px - largeur / 2, 2, Math.max(2, largeurToile - largeur - 2)));
  v[1] = Math.round(dessus ? py - hauteur - 4 : py + 4);
  return v;
}

export function douceur(k) {
  if (!(k > 0)) return 0;
  if (k >= 1) return 1;
  return k * k * (3 - 2 * k);
}

export function plis(X, Y) {
  return 0.5 + 0.5 * Math.sin(6.5 * X + 0.6 * Math.sin(0.7 * Y));
}

// The pixel-ratio caps of the quality steps, 0 (best) to 3 (no cones).
export const PALIERS = Object.freeze([1.5, 1.0, 0.75, 0.6]);

// The drawing's pixel ratio for a canvas of `largeur` × `hauteur` CSS pixels: a budget of one
// million drawn pixels first, then a floor of 0.6 under the step's cap and the device's ratio.
export function rapportPixels(largeur, hauteur, ratioAppareil, palier) {
  const appareil = fini(ratioAppareil) && ratioAppareil > 0 ? ratioAppareil : 1;
  const cap = PALIERS[borner(Math.round(fini(palier) ? palier : 0), 0, 3)];
  return Math.min(Math.sqrt(1e6 / (largeur * hauteur)), Math.max(0.6, Math.min(appareil, cap)));
}

// The beam kinds: half-angle (radians), lens radius (m), weight in the haze, strength of the
// spot, size of the glow (m).
export const FAISCEAUX = Object.freeze({
  projecteur: Object.freeze({ demi: 0.27, lentille: 0.19, densite: 0.5, gain: 2.3, halo: 1.5 }),
  lyre: Object.freeze({ demi: 0.085, lentille: 0.12, densite: 1.0, gain: 3.4, halo: 1.25 }),
  bras: Object.freeze({ demi: 0.05, lentille: 0.065, densite: 0.78, gain: 2.1, halo: 0.7 }),
  tete: Object.freeze({ demi: 0.14, lentille: 0.09, densite: 0.8, gain: 2.6, halo: 0.9 }),
  zone: Object.freeze({ demi: 0.22, lentille: 0.05, densite: 0.3, gain: 1.2, halo: 0.5 }),
  boite: Object.freeze({ demi: 0.22, lentille: 0.12, densite: 0.5, gain: 2.0, halo: 1.2 }),
});

// The beam kind of each silhouette.
export const FAISCEAU_DE = Object.freeze({
  projecteur: 'projecteur', lyre: 'lyre', araignee: 'bras', deuxTetes: 'tete', barre: 'zone', boite: 'boite',
});

// What the haze and the quality step make of the light: the cones' weight (none without haze
// or at the last step) and the spots' strength (a little more without haze).
export function reglageLumiere(brume, palier) {
  const p = fini(palier) ? palier : 0;
  let densite = 0.6;
  if (brume === 'aucune' || p >= 3) densite = 0;
  else if (brume === 'forte') densite = 1;
  return { densite, gainTaches: brume === 'aucune' ? 1.15 : 1 };
}

// The spot of a beam on the floor or the curtain: its strength and its two sizes (longer
// along the beam when the light comes at a slant, weaker far away). `cosinus` is |direction · N|.
export function tache(p, finRayon, longueur, cosinus, surface, gainTaches, sortie) {
  const s = sortie || { gain: 0, long: 0, large: 0 };
  const incidence = Math.max(Math.abs(cosinus), 1 / 6);
  const albedo = surface === 'mur' ? 0.36 : 0.3;
  s.gain = (p.gain * gainTaches * albedo * incidence) / (1 + 0.035 * longueur * longueur);
  s.long = (2 * finRayon) / incidence;
  s.large = 2 * finRayon;
  return s;
}

// The glow at a lens: bigger when the lamp is brighter and when it aims at the camera
// (`face` = direction · unit vector toward the camera).
export function tailleHalo(p, plusFort, face) {
  const f = Math.pow(Math.max(0, fini(face) ? face : 0), 4);
  return p.halo * (0.55 + 0.75 * Math.sqrt(Math.max(0, plusFort))) * (1 + 0.6 * f);
}

// The quality watch: it sees the gap (ms) before each drawn image and whether the room moved
// in it and in the one before. A pause (gap above 500 ms) or a still image starts the run
// again; the first 10 images of a run are skipped, then the gaps of every 45 images are
// averaged. Answers 'palier' (one step lower: the run starts again), 'lente' (at the last
// step and still too slow) or null.
export function nouvelleVeille() {
  return { suite: 0, somme: 0, n: 0, bougeait: false };
}

export function veiller(v, ecart, bouge, palier) {
  const suivie = bouge && v.bougeait && ecart <= 500;
  v.bougeait = bouge;
  if (!suivie) {
    Object.assign(v, { suite: 0, somme: 0, n: 0 });
    return null;
  }
  v.suite += 1;
  if (v.suite <= 10) return null;
  v.somme += ecart;
  v.n += 1;
  if (v.n < 45) return null;
  const moyenne = v.somme / v.n;
  v.somme = 0;
  v.n = 0;
  if (moyenne > 45 && palier < 3) {
    v.suite = 0;
    return 'palier';
  }
  return moyenne > 80 && palier >= 3 ? 'lente' : null;
}

// The shape of a beam's cone: lens radius, radius where the beam stops, and its length (never
// under 5 cm), from the beam kind and the length of its cut.
export function formeCone(p, longueurCoupe, sortie) {
  const longueur = Math.max(0.05, fini(longueurCoupe) ? longueurCoupe : PORTEE);
  return vecteur(sortie, p.lentille, p.lentille + longueur * Math.tan(p.demi), longueur);
}

// The zones of a bar along its length: zone i's middle, and the step between two zones.
export function zoneDeBarre(longueur, n, i, sortie) {
  const z = sortie || { milieu: 0, pas: 0 };
  z.pas = longueur / n;
  z.milieu = -longueur / 2 + z.pas * (i + 0.5);
  return z;
}

// The room's mood from the light shown by every drawn copy: `somme` the sums of their r, g, b,
// `n` the number of copies, `plusFort` the strongest channel shown. The point light takes the
// mean colour, the floor and curtain a faint tint of it; when everything is dark the sky and
// service lights rise so the room stays readable.
export function humeurSalle(somme, n, plusFort, sortie) {
  const h = sortie || { lueur: [0, 0, 0], teinte: [0, 0, 0], sombre: 0, ciel: 0, service: 0 };
  const k = 1 / Math.max(1, fini(n) ? n : 0);
  for (let i = 0; i < 3; i++) {
    const s = fini(somme[i]) ? Math.max(0, somme[i]) : 0;
    h.lueur[i] = (s * k) / 2.2;
    h.teinte[i] = s * k * 0.05;
  }
  h.sombre = 1 - borner((fini(plusFort) ? plusFort : 0) * 3);
  h.ciel = 0.5 + 0.3 * h.sombre;
  h.service = 1 + 0.4 * h.sombre;
  return h;
}

// The haze grain: 64 × 64 grey values of soft noise, the same at every opening. A linear
// congruential generator gives one value per pixel in row order; each pixel is the mean of
// its 5 × 5 neighbours (the tile wraps at its edges so it repeats seamlessly), its contrast
// spread around the middle grey.
export const GRAIN = Object.freeze({ taille: 64, graine: 0x2f6b9d });

export function grainBrume(sortie) {
  const t = GRAIN.taille;
  const brut = new Float64Array(t * t);
  let graine = GRAIN.graine;
  for (let i = 0; i < brut.length; i++) {
    graine = (Math.imul(graine, 1664525) + 1013904223) >>> 0;
    brut[i] = graine / 4294967296;
  }
  const g = sortie || new Uint8Array(t * t);
  for (let y = 0; y < t; y++) {
    for (let x = 0; x < t; x++) {
      let somme = 0;
      for (let dy = -2; dy <= 2; dy++) {
        const ligne = ((y + dy + t) % t) * t;
        for (let dx = -2; dx <= 2; dx++) somme += brut[ligne + ((x + dx + t) % t)];
      }
      g[y * t + x] = Math.round(borner((somme / 25 - 0.5) * 3.2 + 0.5) * 255);
    }
  }
  return g;
}

// ---- The lamps as the room shows them. One entry per lamp, shared by its copies: `m` what is
// shown, `c` the target (light r, v, b 0 to 1; pan and tilt x, y; the turn of a base; the
// swing of two heads; 3 reals per zone of a bar; one lift per arm), `flash` the colour of its
// strobe flash once a lit reading is caught, `vu` whether the last overview gave it, `theta`
// the phase of its replayed motion.
function valeursDeLampe(nz, nb) {
  return { r: 0, v: 0, b: 0, x: 0.5, y: 0.5, tour: 0, balance: 0, zones: new Array(3 * nz).fill(0),
    bras: new Array(nb).fill(0.5) };
}

export function nouvelEtatLampe(id, nom, traits) {
  const { sil, nz, nb } = traits;
  return { id, nom: String(nom ?? ''), sil, nz, nb, m: valeursDeLampe(nz, nb), c: valeursDeLampe(nz, nb),
    flash: { ok: false, r: 1, v: 1, b: 1, zones: new Array(3 * nz).fill(1) }, vu: false, theta: 0 };
}

// What the room keeps of the overviews: blackout, strobe rate (none, or flashes per second up
// to 60) and its replay state, the master level, the motion hints and the last overview.
export function nouvelleLumiere() {
  return { eteint: false, strobe: null, etatStrobe: nouveauStrobe(), general: 1, indices: {}, dernier: null };
}

// A change smaller than this in a target asks for no image; a target brighter than this while
// a strobe runs is the lamp's flash colour.
export const ECART_CHANGE = 1e-4;
export const SEUIL_ECLAIR = 0.05;

const couleurEntiere = (c) => Array.isArray(c) && c.length >= 3 && fini(c[0]) && fini(c[1]) && fini(c[2]);

function poser(objet, cle, valeur) {
  const change = !(Math.abs(objet[cle] - valeur) <= ECART_CHANGE);
  objet[cle] = valeur;
  return change;
}

function plusFortDe(v) {
  let fort = Math.max(v.r, v.v, v.b);
  for (const z of v.zones) fort = Math.max(fort, z);
  return fort;
}

const eclatTmp = [0, 0, 0];
// One overview entry becomes its lamp's target: the light of its colour at its force (each zone
// of a bar its own colour when whole, else the lamp's), pan and tilt clamped (0.5 when missing).
// An entry without a finite force or a whole colour changes nothing. While a strobe runs, a lit
// target is kept as the flash's colour. True when the target changed.
export function lireEntree(e, entree, strobeEnCours) {
  if (!fini(entree.force) || !couleurEntiere(entree.couleur)) return false;
  const force = borner(entree.force);
  let change = false;
  eclat(entree.couleur, force, eclatTmp);
  for (let k = 0; k < 3; k++) if (poser(e.c, 'rvb'[k], eclatTmp[k])) change = true;
  const zones = Array.isArray(entree.zones) ? entree.zones : [];
  for (let z = 0; z < e.nz; z++) {
    eclat(couleurEntiere(zones[z]) ? zones[z] : entree.couleur, force, eclatTmp);
    for (let k = 0; k < 3; k++) if (poser(e.c.zones, 3 * z + k, eclatTmp[k])) change = true;
  }
  if (poser(e.c, 'x', fini(entree.x) ? borner(entree.x) : 0.5)) change = true;
  if (poser(e.c, 'y', fini(entree.y) ? borner(entree.y) : 0.5)) change = true;
  if (strobeEnCours && plusFortDe(e.c) > SEUIL_ECLAIR) {
    e.flash.ok = true;
    e.flash.r = e.c.r;
    e.flash.v = e.c.v;
    e.flash.b = e.c.b;
    e.c.zones.forEach((v, i) => { e.flash.zones[i] = v; });
  }
  return change;
}

// A lamp missing from the overview goes dark. True when its target changed.
function eteindreCible(e) {
  let change = false;
  for (const k of 'rvb') if (poser(e.c, k, 0)) change = true;
  for (let i = 0; i < e.c.zones.length; i++) if (poser(e.c.zones, i, 0)) change = true;
  return change;
}

export function indiceDe(lum, id) {
  return Object.prototype.hasOwnProperty.call(lum.indices, id) ? lum.indices[id] : undefined;
}

// An overview (`a`, the shell's lamps overview or a rehearsal state) becomes the lamps' targets;
// `options` gives the master level and the motion hints. It is kept as the last overview. A
// strobe that starts starts afresh and forgets every caught flash colour. True when an image is
// wanted: something changed, a strobe runs, or a lamp moves on its own.
export function lireApercu(lum, etats, a, options) {
  if (!a || typeof a !== 'object' || !Array.isArray(a.lampes)) return false;
  lum.dernier = a;
  let change = false;
  const eteint = a.eteint === true;
  if (eteint !== lum.eteint) change = true;
  lum.eteint = eteint;
  const vitesse = fini(a.strobe) && a.strobe > 0 ? Math.min(a.strobe, 60) : null;
  if ((vitesse === null) !== (lum.strobe === null)) {
    change = true;
    if (vitesse !== null) {
      lum.etatStrobe = nouveauStrobe();
      for (const e of etats.values()) e.flash.ok = false;
    }
  }
  lum.strobe = vitesse;
  const o = options && typeof options === 'object' ? options : {};
  if (fini(o.general)) lum.general = borner(o.general);
  lum.indices = o.indices && typeof o.indices === 'object' ? o.indices : {};
  for (const e of etats.values()) e.vu = false;
  for (const entree of a.lampes) {
    const e = entree && typeof entree === 'object' ? etats.get(entree.id) : undefined;
    if (!e) continue;
    e.vu = true;
    if (lireEntree(e, entree, vitesse !== null)) change = true;
  }
  for (const e of etats.values()) if (!e.vu && eteindreCible(e)) change = true;
  if (change || vitesse !== null) return true;
  for (const e of etats.values()) if (bougeSeule(e.sil, indiceDe(lum, e.id))) return true;
  return false;
}

// One shown value of `m` following the same one of `c`; true while it is still far from it.
function suivreCle(m, c, cle, dt, tau, sauter, descend = tau) {
  m[cle] = suivre(m[cle], c[cle], dt, tau, sauter, descend);
  return Math.abs(m[cle] - c[cle]) > ECART_BOUGE;
}

// A lamp seen in the last overview during a running strobe shows its flash colour (white at
// the master level's brightness before one is caught) times the flash, without smoothing.
function montrerEclair(e, flash, blanc) {
  const f = e.flash;
  e.m.r = (f.ok ? f.r : blanc) * flash;
  e.m.v = (f.ok ? f.v : blanc) * flash;
  e.m.b = (f.ok ? f.b : blanc) * flash;
  for (let i = 0; i < e.m.zones.length; i++) e.m.zones[i] = (f.ok ? f.zones[i] : blanc) * flash;
}

function suivreLumiere(e, dt, sauter) {
  let bouge = false;
  for (const k of 'rvb') if (suivreCle(e.m, e.c, k, dt, LISSAGE.monte, sauter, LISSAGE.descend)) bouge = true;
  for (let i = 0; i < e.m.zones.length; i++) {
    if (suivreCle(e.m.zones, e.c.zones, i, dt, LISSAGE.monte, sauter, LISSAGE.descend)) bouge = true;
  }
  return bouge;
}

// The base of a lamp with arms follows its pan target on its own, slower time; its arms replay
// their dance (the overview gives only their average) or follow the shown tilt.
function avancerBras(e, ind, dt, sauter) {
  e.m.tour = suivre(e.m.tour, tourDuPied(e.c.x), dt, LISSAGE.pied, sauter);
  let bouge = Math.abs(e.m.tour - tourDuPied(e.c.x)) > ECART_BOUGE;
  if (bougeSeule(e.sil, ind)) {
    e.theta = avancerPhase(e.theta, dt, periodeDeDanse(ind.periode));
    for (let i = 0; i < e.nb; i++) e.m.bras[i] = danse(ind.danse, i, e.theta, ind.ampleur, e.m.y);
    return true;
  }
  for (let i = 0; i < e.nb; i++) {
    e.m.bras[i] = suivre(e.m.bras[i], e.m.y, dt, LISSAGE.pointage, sauter);
    if (Math.abs(e.m.bras[i] - e.m.y) > ECART_BOUGE) bouge = true;
  }
  return bouge;
}

// Two heads moving on their own swing in opposite directions; otherwise they come together.
function avancerDeuxTetes(e, ind, dt, sauter) {
  if (bougeSeule(e.sil, ind)) {
    e.theta = avancerPhase(e.theta, dt, PERIODE_BALANCE);
    e.m.balance = balance(e.theta);
    return true;
  }
  e.m.balance = suivre(e.m.balance, 0, dt, LISSAGE.pointage, sauter);
  return Math.abs(e.m.balance) > ECART_BOUGE;
}

// The lamps after dt seconds (`sauter`: the targets at once). True while something moves.
export function avancerLampes(lum, etats, dt, calme, sauter) {
  const enStrobe = lum.strobe !== null && !lum.eteint;
  const flash = enStrobe ? strobe(lum.etatStrobe, dt, lum.strobe, calme) : 1;
  const blanc = Math.pow(lum.general, COURBE);
  let bouge = enStrobe;
  for (const e of etats.values()) {
    if (enStrobe && e.vu) montrerEclair(e, flash, blanc);
    else if (suivreLumiere(e, dt, sauter)) bouge = true;
    if (suivreCle(e.m, e.c, 'x', dt, LISSAGE.pointage, sauter)) bouge = true;
    if (suivreCle(e.m, e.c, 'y', dt, LISSAGE.pointage, sauter)) bouge = true;
    const ind = indiceDe(lum, e.id);
    if (e.sil === 'araignee' && avancerBras(e, ind, dt, sauter)) bouge = true;
    if (e.sil === 'deuxTetes' && avancerDeuxTetes(e, ind, dt, sauter)) bouge = true;
  }
  return bouge;
}

// ---- Camera glides: from view `de` to view `vers` in `duree` ms, eased, timed from the first
// image that shows them.
export function nouveauGlissement(de, vers, duree) {
  return { de: { ...de }, vers: { ...vers }, debut: null, duree };
}

// The view of a glide at time t (ms), written into `vue`; true when the glide is over.
export function glisser(anim, t, vue) {
  if (anim.debut === null) anim.debut = t;
  const k = anim.duree > 0 ? (t - anim.debut) / anim.duree : 1;
  const d = douceur(k);
  for (const cle of ['azimut', 'elevation', 'distance']) vue[cle] = anim.de[cle] + (anim.vers[cle] - anim.de[cle]) * d;
  return k >= 1;
}

// A glide interrupted by a pause goes on from the view shown when it resumes.
export function reprendreGlissement(anim, vue) {
  return nouveauGlissement(vue, anim.vers, anim.duree);
}

// ---- A lamp's name kept out from under the controls drawn over the image (`commandes`, their
// rectangles [left, top, right, bottom] on the canvas): it moves just under a control of the
// upper half, just above one of the lower half. The new top, or null when no place is free.
export function topHorsCommandes(x, y, largeur, hauteur, commandes, hauteurToile) {
  const touche = (haut) => commandes.find((c) => x < c[2] && c[0] < x + largeur && haut < c[3] && c[1] < haut + hauteur);
  let haut = y;
  for (let essai = 0; essai <= commandes.length; essai++) {
    const c = touche(haut);
    if (!c) return haut === y || (haut >= 0 && haut + hauteur <= hauteurToile) ? haut : null;
    haut = (c[1] + c[3]) / 2 < hauteurToile / 2 ? Math.ceil(c[3]) + 2 : Math.floor(c[1]) - hauteur - 2;
  }
  return null;
}
