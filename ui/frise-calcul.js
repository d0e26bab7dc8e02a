// Pure calculations of the track editor: where a block may go, where it snaps, how far an
// edge may be pulled, what a dropped tile lays on a track, the whole-room cue marks shown as
// blocks and turned back, and the label of a lamp block. No page element and no bridge:
// everything comes in as arguments and comes back as new values.

const FriseCalcul = (() => {
  const COLLE = 0.02;
  const EPS = 1e-6;
  const PAS = [0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600];
  const BORD = 40; // pixels from an edge of the tracks area where a drag scrolls the view
  const COULEUR_CHOISIE = ['multicolore', 'arcEnCiel'];
  const SALLE_MIN = 0.05;
  const NEUF_MIN = 0.2;
  const RESTE_MIN = 0.1;
  const ZONE_REMPLACE = 0.15;
  const MOTS = {
    eteinte: 'Éteinte',
    allumee: 'Allumée',
    couleur: 'Couleur',
    separateur: ' · ',
    effets: {
      respire: 'Respire', clignote: 'Clignote', coeur: 'Cœur', bougie: 'Bougie', orage: 'Orage',
      arcEnCiel: 'Arc-en-ciel', multicolore: 'Multicolore',
    },
    mouvements: {
      gaucheDroite: 'Gauche-droite', hautBas: 'Haut-bas', cercle: 'Cercle', huit: 'En huit', hasard: 'Au hasard',
    },
  };

  // Halves go up (towards +infinity), as the screen has always placed times.
  const arrondir = (t) => Math.round(t * 100) / 100 + 0;
  const auMillieme = (t) => Math.round(t * 1000) / 1000 + 0;
  const copie = (v) => (v === undefined ? undefined : JSON.parse(JSON.stringify(v)));
  const fin = (b) => b.debut + b.duree;
  const trier = (liste, cle) => liste.map((x, i) => [x, i])
    .sort((a, b) => cle(a[0]) - cle(b[0]) || a[1] - b[1]).map(([x]) => x);
  const objet = (v) => (v && typeof v === 'object' && !Array.isArray(v) ? v : {});
  const memesCouleurs = (a, b) => Array.isArray(a) && Array.isArray(b) && a.length === b.length
    && a.every((x, i) => x === b[i]);

  function estNoire(scene) {
    return !Object.values(objet(scene)).some((r) => r && r.allumee === true);
  }

  function blocsDeSalle(reperes, L) {
    const tries = trier(Array.isArray(reperes) ? reperes : [], (r) => r.t);
    const n = tries.length;
    let k = tries.findIndex((r) => r.t > L || arrondir(L - r.t) < SALLE_MIN);
    if (k < 0) k = n;
    if (k < n && k > 0 && estNoire(tries[k].scene) && !estNoire(tries[k - 1].scene)) k += 1;
    const blocs = [];
    for (let i = 0; i < k; i += 1) {
      const r = tries[i];
      if (estNoire(r.scene)) continue;
      const suivant = i + 1 < n ? tries[i + 1] : null;
      const debut = arrondir(r.t);
      const duree = arrondir(arrondir(suivant ? suivant.t : L) - debut);
      if (duree < SALLE_MIN) continue;
      const noirApres = !!suivant && estNoire(suivant.scene);
      blocs.push({
        cle: 's' + Math.round(debut * 1000),
        debut,
        duree,
        nom: typeof r.nom === 'string' ? r.nom : '',
        scene: copie(objet(r.scene)),
        arrivee: typeof r.fondu === 'number' ? r.fondu : 0,
        depart: noirApres && typeof suivant.fondu === 'number' ? suivant.fondu : 0,
        noirApres,
        ouvert: !suivant,
      });
    }
    if (k < n) blocs.push({ cle: 'bout', debut: tries[k].t, duree: 0, cache: true, moments: copie(tries.slice(k)) });
    return blocs;
  }

  function blocsMontres(blocs) {
    return blocs.filter((b) => !b.cache);
  }

  function momentsDeSalle(blocs, L) {
    const tries = trier(blocs, (b) => b.debut);
    const moments = [];
    tries.forEach((b, i) => {
      if (b.cache) {
        moments.push(...copie(b.moments || []));
        return;
      }
      moments.push({ t: arrondir(b.debut), nom: b.nom, scene: copie(b.scene), fondu: b.arrivee });
      const suivant = tries[i + 1];
      const bout = fin(b);
      let noir;
      if (suivant && !suivant.cache) noir = suivant.debut - bout > COLLE + EPS;
      else if (b.noirApres) noir = !suivant || suivant.debut - bout > EPS;
      else noir = (suivant ? suivant.debut : L) - bout > COLLE + EPS;
      if (noir) moments.push({ t: arrondir(bout), nom: 'Noir', scene: {}, fondu: b.depart || 0 });
    });
    return moments;
  }

  function candidats(pistes, exclues, temps, position, L) {
    const hors = new Set(exclues || []);
    const liste = [0];
    if (L > 0) liste.push(L);
    if (typeof position === 'number') liste.push(position);
    for (const t of temps || []) liste.push(t);
    for (const piste of pistes || []) {
      for (const b of piste) {
        if (b.cache || hors.has(b.cle)) continue;
        liste.push(b.debut, fin(b));
      }
    }
    return liste.filter((t) => typeof t === 'number' && Number.isFinite(t)).sort((a, b) => a - b);
  }

  function aimanter(t, liste, tolerance) {
    if (!liste || !liste.length || !(tolerance > 0)) return { t: arrondir(t), colle: null };
    let bas = 0;
    let haut = liste.length;
    while (bas < haut) {
      const m = (bas + haut) >> 1;
      if (liste[m] < t) bas = m + 1;
      else haut = m;
    }
    const avant = bas > 0 ? liste[bas - 1] : null;
    const apres = bas < liste.length ? liste[bas] : null;
    let proche = avant;
    if (proche === null || (apres !== null && apres - t < t - avant)) proche = apres;
    if (Math.abs(proche - t) <= tolerance) return { t: arrondir(proche), colle: proche };
    return { t: arrondir(t), colle: null };
  }

  function aimanterBloc(debut, duree, liste, tolerance) {
    const a = aimanter(debut, liste, tolerance);
    const b = aimanter(debut + duree, liste, tolerance);
    if (a.colle === null && b.colle === null) return { debut: arrondir(debut), colle: null };
    const da = a.colle === null ? Infinity : Math.abs(a.colle - debut);
    const db = b.colle === null ? Infinity : Math.abs(b.colle - (debut + duree));
    if (da <= db) return { debut: a.t, colle: a.colle };
    return { debut: arrondir(b.colle - duree), colle: b.colle };
  }

  function placeLibre(autres, voulu, duree, L) {
    if (!(duree > 0) || duree > L + EPS) return null;
    const max = Math.max(0, L - duree);
    const libre = (d) => d >= -EPS && d <= max + EPS
      && autres.every((x) => d + duree <= x.debut + EPS || d >= fin(x) - EPS);
    const essais = [Math.min(max, Math.max(0, voulu)), 0, max];
    for (const x of autres) essais.push(x.debut - duree, fin(x));
    let choisi = null;
    for (const d of essais) {
      if (!libre(d)) continue;
      if (choisi === null || Math.abs(d - voulu) < Math.abs(choisi - voulu) - EPS) choisi = d;
    }
    if (choisi === null) return null;
    for (const r of [arrondir(choisi), Math.floor(choisi * 100) / 100, Math.ceil(choisi * 100) / 100]) {
      if (r >= 0 && libre(r)) return r;
    }
    return choisi;
  }

  function bornesEtirement(autres, bloc, bord, L) {
    const bout = fin(bloc);
    if (bord === 'debut') {
      const min = autres.filter((x) => fin(x) <= bloc.debut + EPS).reduce((m, x) => Math.max(m, fin(x)), 0);
      return [min, Math.max(min, bout - RESTE_MIN)];
    }
    const limite = Math.max(L, bout);
    const max = autres.filter((x) => x.debut >= bout - EPS && x.debut < limite)
      .reduce((m, x) => Math.min(m, x.debut), limite);
    return [Math.min(max, bloc.debut + RESTE_MIN), max];
  }

  function dureeParDefaut(t, temps) {
    const apres = (temps || []).filter((b) => b >= t + 0.001);
    if (apres.length < 8) return 4;
    return arrondir(Math.min(8, Math.max(2, apres[7] - t)));
  }

  function planDePose(blocs, t, { longueur, seuil = ZONE_REMPLACE, duree = null } = {}) {
    const zone = Math.max(seuil, ZONE_REMPLACE);
    const x = blocs.find((b) => !b.cache && t >= b.debut - EPS && t < fin(b));
    if (x) {
      if (t - x.debut <= zone + EPS) return { sorte: 'remplace', sur: x.cle, debut: x.debut, duree: x.duree };
      if (fin(x) - t < RESTE_MIN - EPS) return null;
      const debut = arrondir(t);
      return { sorte: 'coupe', sur: x.cle, debut, duree: auMillieme(fin(x) - debut) };
    }
    const debut = arrondir(t);
    const suivant = blocs.filter((b) => b.debut > t).reduce((m, b) => Math.min(m, b.debut), Infinity);
    const place = (suivant === Infinity ? longueur : suivant) - debut;
    const longueurVoulue = duree === null || duree === undefined ? place : Math.min(duree, place);
    if (!(longueurVoulue >= NEUF_MIN - EPS)) return null;
    return { sorte: 'neuf', sur: null, debut, duree: auMillieme(longueurVoulue) };
  }

  function appliquerPose(blocs, plan, contenu) {
    const liste = blocs.map((b) => copie(b));
    const i = liste.findIndex((b) => b.cle === plan.sur);
    if (plan.sorte === 'remplace' && i >= 0) {
      const vieux = liste[i];
      const neuf = { ...vieux, ...copie(contenu) };
      // Its place and passages stay the block's own, absent ones included.
      for (const cle of ['cle', 'debut', 'duree', 'arrivee', 'depart']) {
        if (cle in vieux) neuf[cle] = vieux[cle];
        else delete neuf[cle];
      }
      for (const cle of ['id', 'boutons', 'ouvert']) if (cle in vieux) neuf[cle] = vieux[cle];
      liste[i] = neuf;
    } else {
      const neuf = { ...copie(contenu), debut: plan.debut, duree: plan.duree };
      if (plan.sorte === 'coupe' && i >= 0) {
        const coupe = liste[i];
        neuf.depart = coupe.depart;
        coupe.duree = auMillieme(plan.debut - coupe.debut);
        if ('noirApres' in coupe) {
          neuf.noirApres = coupe.noirApres;
          coupe.noirApres = false;
        }
      }
      liste.push(neuf);
    }
    return trier(liste, (b) => b.debut);
  }

  const seuleLampe = (v, id) => v && Array.isArray(v.lampes) && v.lampes.length === 1 && v.lampes[0] === id;

  function reglageDessous(acte, id, t, neuf) {
    const voie = (acte.voies || []).find((v) => seuleLampe(v, id));
    const bloc = voie && (voie.blocs || []).find((b) => t >= b.debut - EPS && t < fin(b));
    if (bloc) return { ...copie(neuf), ...copie(objet(bloc.reglage)) };
    let dernier = null;
    for (const r of trier(acte.reperes || [], (x) => x.t)) if (r.t <= t + EPS) dernier = r;
    const r = dernier && objet(dernier.scene)[id];
    return { ...copie(neuf), ...copie(objet(r)) };
  }

  // A lit lamp keeps its settings; an unlit one starts again from the defaults, lit at 100.
  function allumer(r, neuf) {
    if (r && r.allumee === true) return copie(r);
    return { ...copie(neuf), allumee: true, force: 100 };
  }

  const uneSeuleCouleur = (caps) => !!caps && caps.couleur === 'aucune';
  const peutPointer = (caps) => !caps || caps.pointe !== false;

  function colorer(r, couleur) {
    r.couleur = couleur.slice();
    if (COULEUR_CHOISIE.includes(r.effet)) r.effet = 'fixe';
    return r;
  }

  function contenuDeTuile(tuile, base, caps, neuf, id) {
    const allumee = () => allumer(objet(base), neuf);
    switch (tuile.sorte) {
      case 'ambiance':
      case 'scene': {
        const r = objet(tuile.scene)[id];
        if (!r || r.allumee !== true) return { refus: 'nAllumePas' };
        return { reglage: { ...copie(neuf), ...copie(r) } };
      }
      case 'couleur': {
        const r = allumee();
        return { reglage: uneSeuleCouleur(caps) ? r : colorer(r, tuile.couleur) };
      }
      case 'multicolore':
        if (uneSeuleCouleur(caps)) return { refus: 'uneCouleur' };
        return { reglage: { ...allumee(), effet: 'multicolore' } };
      case 'noir':
        return { reglage: { ...copie(neuf), ...copie(objet(base)), allumee: false } };
      case 'effet':
        if (tuile.effet === 'arcEnCiel' && uneSeuleCouleur(caps)) return { refus: 'uneCouleur' };
        return { reglage: { ...allumee(), effet: tuile.effet } };
      case 'mouvement':
        if (caps && caps.pointe === false) return { refus: 'neBougePas' };
        return { reglage: { ...allumee(), mouvement: tuile.mouvement } };
      default:
        return { refus: 'inconnue' };
    }
  }

  function sceneDeTuile(tuile, sceneBase, lampes, neuf, nomBase) {
    const scene = copie(objet(sceneBase));
    const nomTuile = typeof tuile.nom === 'string' ? tuile.nom : '';
    const nomme = nomBase ? nomBase + ', ' + nomTuile.toLowerCase() : nomTuile;
    const allumeDans = (id) => allumer(scene[id], neuf);
    switch (tuile.sorte) {
      case 'ambiance':
      case 'scene':
        return { nom: nomTuile, scene: copie(objet(tuile.scene)) };
      case 'noir':
        return { noir: true };
      case 'couleur':
      case 'multicolore':
        for (const { id, caps } of lampes) {
          const r = allumeDans(id);
          if (!uneSeuleCouleur(caps)) {
            if (tuile.sorte === 'multicolore') r.effet = 'multicolore';
            else colorer(r, tuile.couleur);
          }
          scene[id] = r;
        }
        return { nom: nomTuile, scene };
      case 'effet': {
        const allumees = lampes.filter(({ id }) => scene[id] && scene[id].allumee === true);
        for (const { id, caps } of allumees.length ? allumees : lampes) {
          const r = allumeDans(id);
          if (!(tuile.effet === 'arcEnCiel' && uneSeuleCouleur(caps))) r.effet = tuile.effet;
          scene[id] = r;
        }
        return { nom: nomme, scene };
      }
      case 'mouvement':
        for (const { id, caps } of lampes) {
          if (caps && caps.pointe === false) continue;
          scene[id] = { ...allumeDans(id), mouvement: tuile.mouvement };
        }
        return { nom: nomme, scene };
      default:
        return { nom: nomTuile, scene };
    }
  }

  function etiquette(r, caps, couleurs) {
    if (!r || r.allumee !== true) return MOTS.eteinte;
    const mots = [];
    const choisit = COULEUR_CHOISIE.includes(r.effet);
    if (uneSeuleCouleur(caps)) mots.push(MOTS.allumee);
    else if (choisit) mots.push(MOTS.effets[r.effet]);
    else {
      const nommee = (couleurs || []).find((c) => memesCouleurs(c.couleur, r.couleur));
      const roue = ((caps && caps.roue) || []).find((c) => memesCouleurs(c.couleur, r.couleur));
      mots.push(nommee ? nommee.nom : roue ? roue.nom : MOTS.couleur);
    }
    if (!choisit && MOTS.effets[r.effet]) mots.push(MOTS.effets[r.effet]);
    if (MOTS.mouvements[r.mouvement] && peutPointer(caps)) mots.push(MOTS.mouvements[r.mouvement]);
    return mots.join(MOTS.separateur);
  }

  function zone(x, largeur) {
    if (largeur < 24) return x >= largeur - 8 ? 'fin' : 'corps';
    if (x < 8) return 'debut';
    if (x >= largeur - 8) return 'fin';
    return 'corps';
  }

  function pasDeRegle(pixelsParSeconde) {
    return PAS.find((p) => p * pixelsParSeconde >= 64) || 600;
  }

  // The view's own scroll, in pixels, for one displayed frame of a drag whose pointer lies
  // `avant` pixels from the start edge (left or top) of the tracks area and `apres` from its end
  // edge: within 40 px of an edge, towards it by half the depth into that band (24 px at most),
  // nothing farther.
  function defilementAuBord(avant, apres) {
    const pas = (d) => Math.min(24, Math.ceil((BORD - d) / 2));
    if (avant < BORD) return -pas(avant);
    if (apres < BORD) return pas(apres);
    return 0;
  }

  // A block as a lanes file stores it: without the editor's own key.
  function sansCle(b) {
    const { cle, ...reste } = b;
    void cle;
    return reste;
  }

  // Whether a lane is the own lane of one lamp (it names that lamp alone).
  const voieDeLaLampe = (v, id) => Array.isArray(v.lampes) && v.lampes.length === 1 && v.lampes[0] === id;

  // A length as the block's tooltip and panel give it: tenths of a second below a minute
  // ("4,5 s"), else whole minutes and seconds ("2 min 5 s").
  const texteDuree = (d) => (d < 60 ? (Math.round(d * 10) / 10).toFixed(1).replace('.', ',') + ' s'
    : Math.floor(d / 60) + ' min ' + Math.floor(d % 60) + ' s');

  return {
    COLLE, EPS, PAS, EFFETS_COULEUR: COULEUR_CHOISIE, MOTS,
    arrondir, auMillieme, estNoire, blocsDeSalle, blocsMontres, momentsDeSalle, candidats, aimanter, aimanterBloc,
    placeLibre, bornesEtirement, dureeParDefaut, planDePose, appliquerPose, reglageDessous, contenuDeTuile,
    sceneDeTuile, etiquette, zone, pasDeRegle, defilementAuBord, allumer, sansCle, voieDeLaLampe, texteDuree,
  };
})();
