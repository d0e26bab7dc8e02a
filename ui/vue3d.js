// The 3-D room view's frame: the "Plan | 3D" choice, the view's panel and its controls and
// settings, opening, pausing and releasing the room, feeding it the lamps and the overviews,
// falling back to the plan whenever the graphics fail, and the full screen with its copy of
// "Tout éteindre". The drawing itself (three.js and the view's modules) loads only at the first
// click on "3D". Only `choixVue3d`, `vue3dApercu` and `vue3dEtat` leave this scope.

(() => {
  const CLE = 'feltanes.vue3d';
  const BRUMES = ['aucune', 'legere', 'forte'];
  const LIBERER_APRES = 5 * 60 * 1000;
  const MOUVEMENTS = ['gaucheDroite', 'hautBas', 'cercle', 'huit', 'hasard', 'pied', 'brasVague', 'brasCiseaux'];
  const CALME_APRES = 3000;
  const T = {
    titrePlan: 'Le plan à plat : vous y glissez vos lampes.',
    titre3d: 'La salle en volume : vos lampes comme en vrai.',
    preparation: 'Préparation de la vue 3D…',
    aide1: 'Glissez pour tourner autour de la salle, molette pour approcher. Cliquez sur une lampe pour la régler, à droite.',
    aide2: 'Couleurs et éclats sont ceux qui partent vers vos lampes ; la direction des faisceaux est indicative.',
    note: 'Couleurs et éclats : ce qui part vraiment vers vos lampes. La place de chaque lampe vient du plan. La direction des faisceaux est indicative. Pour déplacer une lampe, revenez au Plan.',
    brume: 'La brume d’une machine à fumée : c’est elle qui rend les faisceaux visibles. Sans machine dans votre salle, choisissez Aucune.',
    brumeCoupee: 'La brume est coupée pour garder la vue fluide sur cet ordinateur.',
    eteint: 'Tout est éteint.',
    vide: 'Vos lampes apparaîtront ici : déclarez-les d’abord sur l’écran Lampes.',
    toile: 'La salle en trois dimensions. Glissez pour tourner, molette pour approcher.',
    impossible: 'La vue 3D ne peut pas s’afficher sur cet ordinateur. Le plan reste disponible.',
    echec: 'La vue 3D n’a pas pu s’ouvrir. Le plan reste disponible.',
    reprend: 'La vue 3D reprend…',
    arretee: 'La vue 3D s’est arrêtée.',
    lente: 'La vue 3D ralentissait l’écran : le plan a repris sa place. Vos lampes, elles, n’ont pas été gênées.',
    plein: 'Plein écran',
    pleinBulle: 'La salle sur tout l’écran. Échap pour revenir.',
    quitterPlein: 'Quitter le plein écran',
    quitterPleinBulle: 'Revenir à la fenêtre (touche Échap)',
  };
  const NOMS_ECRAN = ['el', 'choix', 'icone', 'message', 'D', 'selection', 'ficheDe', 'capacites', 'formeDe',
    'placeDe', 'choisir', 'quandVue'];

  // The screen's names, read at each use (several are reassigned by the screen); a plain
  // script sees the page's global bindings, `let` and `const` ones included.
  const LECTEURS = {
    el: () => el, choix: () => choix, icone: () => icone, message: () => message, D: () => D,
    selection: () => selection, ficheDe: () => ficheDe, capacites: () => capacites, formeDe: () => formeDe,
    placeDe: () => placeDe, choisir: () => choisir, quandVue: () => quandVue, typo: () => typo,
    dernierApercu: () => dernierApercu,
    fenetreCoquille: () => fenetreCoquille,
  };
  const ecran = (nom) => {
    try {
      return LECTEURS[nom]();
    } catch (e) {
      return undefined;
    }
  };
  const manquants = NOMS_ECRAN.filter((n) => ecran(n) === undefined);
  const ici = document.currentScript ? document.currentScript.src : '';

  const gardee = (f) => (...args) => {
    try {
      return f(...args);
    } catch (e) {
      console.error('Vue 3D :', e);
      return undefined;
    }
  };

  // ---- Settings.
  function lireReglages() {
    const r = { brume: 'legere', noms: true, palier: 0 };
    try {
      const v = JSON.parse(localStorage.getItem(CLE));
      if (v && typeof v === 'object') {
        if (BRUMES.includes(v.brume)) r.brume = v.brume;
        if (typeof v.noms === 'boolean') r.noms = v.noms;
        if (Number.isInteger(v.palier) && v.palier >= 0 && v.palier <= 3) r.palier = v.palier;
      }
    } catch (e) {
      // unreadable storage: the defaults
    }
    return r;
  }
  const reglages = lireReglages();
  function garder() {
    try {
      localStorage.setItem(CLE, JSON.stringify(reglages));
    } catch (e) {
      // refused: the view works without it
    }
  }

  // ---- State.
  let mode = 'plan';
  let salle = null;
  let chargement = null;
  let echecsChargement = 0;
  let refus = null;
  let ouverture = 0;
  let enCharge = false;
  let liberee = false;
  let pertes = 0;
  let reduite = false;
  let signature = null;
  let minuteurLiberer = null;
  let minuteurPerte = null;
  let minuteurRedim = null;
  let ecouteRedim = false;
  let panneau = null;
  let toile = null;
  let enPreparation = null; // the room being made, stopped when its opening is dropped
  const P = {}; // pieces of the panel
  const plein = { etat: null, voulu: false, demande: false, fenetre: false, minuteur: null };

  const surPlan = () => document.body.getAttribute('data-vue') === 'plan';
  const enRepetition = () => document.body.hasAttribute('data-repetition');
  const fenetreShell = () => (ecran('fenetreCoquille') ? ecran('fenetreCoquille')() : null);
  const dansCoquille = () => !!fenetreShell();

  function marquer3d(oui) {
    if (oui) document.body.setAttribute('data-vue3d', '1');
    else document.body.removeAttribute('data-vue3d');
  }

  function notice(texte, boutons) {
    if (!P.avis) return;
    if (!texte) {
      P.avis.hidden = true;
      P.avis.replaceChildren();
      return;
    }
    const el = ecran('el');
    P.avis.replaceChildren(el('p', { texte }));
    if (boutons) P.avis.append(el('div', { classe: 'vue3d-avis-boutons' }, boutons));
    P.avis.hidden = false;
  }

  function cacherAide() {
    if (P.aide) P.aide.hidden = true;
  }

  // ---- The probe: a WebGL 2 context that refuses a major performance caveat.
  function sonder() {
    try {
      const c = document.createElement('canvas');
      c.width = 1;
      c.height = 1;
      const gl = c.getContext('webgl2', { failIfMajorPerformanceCaveat: true });
      if (!gl) return false;
      const perte = gl.getExtension('WEBGL_lose_context');
      if (perte) perte.loseContext();
      return true;
    } catch (e) {
      return false;
    }
  }

  // ---- The choice "Plan | 3D".
  function choixMode(courant) {
    const choix = ecran('choix');
    const c = choix([['plan', 'Plan'], ['3d', '3D']], courant, gardee((v) => (v === '3d' ? ouvrir() : versPlan())),
      { etiquette: 'Vue du plan' });
    c.classList.add('vue3d-choix');
    const boutons = c.querySelectorAll('button');
    if (boutons[0]) boutons[0].title = T.titrePlan;
    if (boutons[1]) boutons[1].title = T.titre3d;
    return c;
  }

  // ---- The panel.
  function construirePanneau() {
    const el = ecran('el');
    const icone = ecran('icone');
    const plan = document.getElementById('plan');
    if (!plan) throw new Error('L’écran Plan est introuvable.');
    P.toutes = el('button', { type: 'button', classe: 'bouton petit', onclick: gardee(() => ecran('choisir')('toutes')) },
      'Toutes les lampes');
    P.noms = el('div', { classe: 'vue3d-noms', 'aria-hidden': 'true' });
    P.vide = el('p', { classe: 'vue3d-vide', texte: T.vide });
    P.vide.hidden = true;
    const vue = (nom, mot) => el('button', { type: 'button', onclick: gardee(() => {
      cacherAide();
      if (salle) salle.vue(nom);
    }) }, mot);
    P.vues = el('div', { classe: 'vue3d-vues', role: 'group', 'aria-label': 'Point de vue' },
      vue('ensemble', 'Ensemble'), vue('face', 'De face'), vue('dessus', 'De dessus'));
    P.boutonNoms = el('button', { type: 'button', 'aria-pressed': reglages.noms,
      title: 'Afficher ou cacher le nom des lampes', onclick: gardee(basculerNoms) }, 'Noms');
    P.plein = el('button', { type: 'button', classe: 'vue3d-plein', onclick: gardee(basculerPlein) });
    P.note = el('p', { classe: 'vue3d-note', id: 'vue3d-note', texte: T.note });
    P.note.hidden = true;
    P.info = el('button', { type: 'button', classe: 'vue3d-info', 'aria-label': 'À savoir sur cette vue',
      'aria-expanded': 'false', 'aria-controls': 'vue3d-note', onclick: gardee(() => {
        P.note.hidden = !P.note.hidden;
        P.info.setAttribute('aria-expanded', String(!P.note.hidden));
      }) }, icone('info'));
    P.plus = el('div', { classe: 'vue3d-plus' }, P.boutonNoms, P.plein, P.info);
    const noirReel = document.getElementById('noir');
    P.noir = noirReel ? el('button', { type: 'button', classe: 'vue3d-noir', onclick: gardee(() => {
      const b = document.getElementById('noir');
      if (b) b.click();
      copierNoir();
    }) }, icone('extinction'), el('span', { classe: 'libelle', texte: 'Tout éteindre' })) : null;
    P.securite = P.noir ? el('div', { classe: 'vue3d-securite' }, P.noir) : null;
    const cran = (v, mot) => el('button', { type: 'button', 'aria-pressed': reglages.brume === v,
      'data-brume': v, onclick: gardee(() => {
        reglages.brume = v;
        garder();
        marquerBrume();
        if (salle) salle.regler({ brume: v });
      }) }, mot);
    P.crans = el('div', { classe: 'vue3d-crans', role: 'group', 'aria-label': 'Brume' },
      cran('aucune', 'Aucune'), cran('legere', 'Légère'), cran('forte', 'Forte'));
    P.brume = el('div', { classe: 'vue3d-brume', title: T.brume }, el('span', { texte: 'Brume' }), P.crans);
    P.mot = el('p', { classe: 'vue3d-mot', role: 'status' });
    P.mot.hidden = true;
    P.aide = el('div', { classe: 'vue3d-aide' }, el('p', { texte: T.aide1 }), el('p', { classe: 'petit', texte: T.aide2 }));
    P.avis = el('div', { classe: 'vue3d-avis', role: 'status' });
    P.avis.hidden = true;
    P.cadre = el('div', { classe: 'vue3d-cadre' }, P.noms, P.vide, P.vues, P.plus, P.securite, P.brume, P.mot,
      P.aide, P.note, P.avis);
    for (const type of ['pointerdown', 'wheel', 'keydown']) P.cadre.addEventListener(type, cacherAide, { passive: true });
    P.choix = choixMode('3d');
    panneau = el('section', { id: 'vue3d', classe: 'vue3d', 'aria-label': 'La salle en 3D' },
      el('div', { classe: 'vue3d-haut' }, P.choix, el('span', { classe: 'vue3d-espace' }), P.toutes), P.cadre);
    plan.after(panneau);
    marquerPlein();
  }

  function marquerBrume() {
    if (!P.crans) return;
    for (const b of P.crans.querySelectorAll('button')) {
      b.setAttribute('aria-pressed', String(b.getAttribute('data-brume') === reglages.brume));
    }
    const estompee = reglages.palier >= 3;
    P.brume.classList.toggle('estompee', estompee);
    P.brume.title = ecran('typo') ? ecran('typo')(estompee ? T.brumeCoupee : T.brume) : (estompee ? T.brumeCoupee : T.brume);
    for (const b of P.crans.querySelectorAll('button')) b.disabled = estompee;
  }

  function basculerNoms() {
    reglages.noms = !reglages.noms;
    garder();
    P.boutonNoms.setAttribute('aria-pressed', String(reglages.noms));
    if (salle) salle.regler({ noms: reglages.noms });
  }

  // The controls drawn over the image, as rectangles of the canvas (left, top, right, bottom):
  // the room keeps the lamps' names out from under them.
  const COMMANDES = '.vue3d-vues, .vue3d-plus, .vue3d-noir, .vue3d-brume, .vue3d-mot, .vue3d-note, .repetition, '
    + '.repetition-lancer';
  function commandesSurImage() {
    if (!P.cadre || !toile) return [];
    const base = toile.getBoundingClientRect();
    const rectangles = [];
    for (const c of P.cadre.querySelectorAll(COMMANDES)) {
      const b = c.getBoundingClientRect();
      if (b.width > 0 && b.height > 0) {
        rectangles.push([b.left - base.left, b.top - base.top, b.right - base.left, b.bottom - base.top]);
      }
    }
    return rectangles;
  }

  // ---- Opening.
  function ouvrir() {
    if (refus) {
      ecran('message')(refus);
      return;
    }
    // A room already made proves the context; probing again at each return from the plan would
    // pile up contexts that the web view only frees later, until it drops the room's own.
    if (!salle && !sonder()) {
      refus = T.impossible;
      ecran('message')(refus);
      return;
    }
    if (!panneau || !document.contains(panneau)) {
      try {
        construirePanneau();
      } catch (e) {
        console.error('Vue 3D :', e);
        versPlanAvec(T.echec, 'erreur');
        return;
      }
    }
    if (!ecouteRedim && dansCoquille()) {
      ecouteRedim = true;
      Promise.resolve(fenetreShell().onResized(gardee(redimensionnee))).catch(() => {});
    }
    mode = '3d';
    marquer3d(true);
    if (P.choix) P.choix.replaceWith(P.choix = choixMode('3d'));
    if (salle) {
      notice(null);
      montrerOuPause();
    } else if (!enCharge) {
      preparer();
    } else {
      notice(T.preparation);
    }
  }

  function adresseModule() {
    const base = ici || location.href;
    const u = new URL('vue3d-salle.js', base);
    if (echecsChargement > 0) u.search = '?essai=' + echecsChargement;
    return u.href;
  }

  function nouvelleToile() {
    const el = ecran('el');
    if (toile) toile.remove();
    toile = el('canvas', { classe: 'vue3d-toile', tabindex: '0', role: 'img', 'aria-label': T.toile });
    P.cadre.prepend(toile);
    return toile;
  }

  function calme() {
    try {
      return window.matchMedia('(prefers-reduced-motion: reduce)').matches;
    } catch (e) {
      return false;
    }
  }

  async function preparer() {
    const moi = ++ouverture;
    enCharge = true;
    liberee = false;
    notice(T.preparation);
    try {
      if (!chargement) chargement = import(adresseModule());
      const module = await chargement;
      if (moi !== ouverture || mode !== '3d') return;
      const t = nouvelleToile();
      reglages.palier = Math.max(0, reglages.palier - 1);
      garder();
      const promesse = module.creerSalle(t, P.noms, {
        reglages: { ...reglages },
        calme,
        commandes: gardee(commandesSurImage),
        surChoix: gardee((id) => {
          if (enRepetition()) return;
          ecran('choisir')(id);
          if (salle) salle.choisir(id);
        }),
        surEtat: gardee((nom, detail) => nouvelle(moi, nom, detail)),
      });
      enPreparation = promesse;
      let s;
      try {
        s = await promesse;
      } finally {
        if (enPreparation === promesse) enPreparation = null;
      }
      if (moi !== ouverture || mode !== '3d') {
        s.arreter();
        return;
      }
      salle = s;
      signature = null;
      marquerBrume();
      comparerLampes();
      const sel = ecran('selection');
      salle.choisir(sel === 'toutes' || enRepetition() ? null : sel);
      if (ecran('dernierApercu')) vue3dApercu(ecran('dernierApercu'));
      notice(null);
      montrerOuPause();
    } catch (e) {
      if (moi === ouverture) {
        chargement = null;
        echecsChargement += 1;
        console.error('Vue 3D :', e);
        versPlanAvec(T.echec, 'erreur');
      }
    } finally {
      if (moi === ouverture) enCharge = false;
    }
  }

  function arreterSalle() {
    if (enPreparation && enPreparation.arreter) enPreparation.arreter();
    enPreparation = null;
    if (salle) {
      try {
        salle.arreter();
      } catch (e) {
        // stopping anyway
      }
    }
    salle = null;
    if (toile) toile.remove();
    toile = null;
  }

  function versPlanAvec(texte, sorte = 'info') {
    quitterPlein();
    ouverture += 1;
    enCharge = false;
    clearTimeout(minuteurPerte);
    clearTimeout(minuteurLiberer);
    minuteurPerte = minuteurLiberer = null;
    arreterSalle();
    liberee = false;
    notice(null);
    mode = 'plan';
    marquer3d(false);
    if (texte) ecran('message')(texte, sorte);
  }

  function versPlan() {
    try {
      if (mode !== '3d') return;
      mode = 'plan';
      marquer3d(false);
      montrerOuPause();
    } catch (e) {
      console.error('Vue 3D :', e);
      versPlanAvec(T.echec, 'erreur');
    }
  }

  // ---- Shown or paused.
  function montre() {
    return mode === '3d' && surPlan() && !reduite && !document.hidden;
  }

  function montrerOuPause() {
    if (plein.etat && (mode !== '3d' || !surPlan())) quitterPlein();
    if (montre()) {
      clearTimeout(minuteurLiberer);
      minuteurLiberer = null;
      if (!salle) {
        if (liberee && !enCharge) preparer();
        return;
      }
      salle.marche(true);
      comparerLampes();
      if (!enRepetition() && ecran('dernierApercu')) vue3dApercu(ecran('dernierApercu'));
    } else if (salle) {
      salle.marche(false);
      if (!minuteurLiberer) minuteurLiberer = setTimeout(gardee(liberer), LIBERER_APRES);
    }
  }

  function liberer() {
    minuteurLiberer = null;
    if (!salle) return;
    ouverture += 1;
    arreterSalle();
    liberee = true;
  }

  function redimensionnee() {
    clearTimeout(minuteurRedim);
    minuteurRedim = setTimeout(gardee(async () => {
      try {
        reduite = !!(await fenetreShell().isMinimized());
      } catch (e) {
        // keeps what was known
      }
      montrerOuPause();
      verifierPleinFenetre();
    }), 200);
  }

  // ---- The lamps.
  function copiesDe(l) {
    const n = Number.isFinite(l.exemplaires) && l.exemplaires >= 1 ? Math.min(16, Math.floor(l.exemplaires)) : 1;
    const placeDe = ecran('placeDe');
    const D = ecran('D');
    const premier = placeDe(l, 1);
    const copies = [premier];
    for (let k = 2; k <= n; k++) {
      const gardee = D && D.plan ? D.plan[l.id + '~' + k] : null;
      if (gardee && Number.isFinite(gardee.x) && Number.isFinite(gardee.y)) {
        copies.push({ x: gardee.x, y: gardee.y });
        continue;
      }
      const p = placeDe(l, k);
      if (p && Number.isFinite(p.x) && Number.isFinite(p.y) && (p.x !== premier.x || p.y !== premier.y)) {
        copies.push(p);
        continue;
      }
      let x = premier.x + 0.07 * (k - 1);
      if (x > 0.97) x = premier.x - 0.07 * (k - 1);
      copies.push({ x: Math.min(0.97, Math.max(0.03, x)), y: premier.y });
    }
    return copies;
  }

  const arrondi = (v) => (Number.isFinite(v) ? Math.round(v * 1000) / 1000 : 0.5);

  function listeLampes() {
    const D = ecran('D');
    const typo = ecran('typo');
    const liste = [];
    for (const l of Array.isArray(D.lampes) ? D.lampes : []) {
      if (!l || typeof l.id !== 'string') continue;
      const cap = ecran('capacites')(l) || {};
      const sansFiche = !ecran('ficheDe')(l);
      copiesDe(l).forEach((p, i) => liste.push({
        id: l.id,
        nom: typo ? typo(String(l.nom || '')) : String(l.nom || ''),
        forme: sansFiche ? 'projecteur' : ecran('formeDe')(l),
        zones: Number.isInteger(cap.zones) ? cap.zones : 0,
        bras: Number.isInteger(cap.bras) ? cap.bras : 0,
        pointe: !!cap.pointe,
        sansFiche,
        cle: i === 0 ? l.id : l.id + '~' + (i + 1),
        exemplaire: i + 1,
        x: arrondi(p.x),
        y: arrondi(p.y),
      }));
    }
    return liste;
  }

  function comparerLampes() {
    if (!salle) return;
    const liste = listeLampes();
    if (P.vide) P.vide.hidden = liste.length > 0;
    const texte = JSON.stringify(liste);
    if (texte === signature) return;
    signature = texte;
    salle.changerLampes(liste);
  }

  // ---- The motion hints of lamps with arms or two heads.
  function indices(a) {
    const D = ecran('D');
    const tenue = !!(a.spectacle && a.spectacle.feltanes === true);
    const periodeMouvement = (v) => 16 - 14 * Math.min(1, Math.max(0, ((Number.isFinite(v) ? v : 3) - 1) / 9));
    const r = {};
    for (const l of Array.isArray(D.lampes) ? D.lampes : []) {
      if (!l || typeof l.id !== 'string') continue;
      const cap = ecran('capacites')(l) || {};
      const forme = ecran('formeDe')(l);
      const aBras = cap.bras > 0 || forme === 'multiBras';
      const deuxTetes = !aBras && forme === 'doubleTete' && !(cap.zones > 1);
      if (!aBras && !deuxTetes) continue;
      const rotations = a.rotations && Array.isArray(a.rotations[l.id]) ? a.rotations[l.id] : [];
      const reglage = D.scene && Object.prototype.hasOwnProperty.call(D.scene, l.id) ? D.scene[l.id] || {} : {};
      let danse = null;
      if (rotations.includes('brasVague')) danse = 'vague';
      else if (rotations.includes('brasCiseaux')) danse = 'ciseaux';
      else if (!tenue && (reglage.bras === 'vague' || reglage.bras === 'ciseaux')) danse = reglage.bras;
      r[l.id] = {
        danse: aBras ? danse : null,
        periode: periodeMouvement(reglage.vitesseMouvement),
        ampleur: Number.isFinite(reglage.ampleur) ? Math.min(1, Math.max(0, reglage.ampleur)) : 0.5,
        auto: deuxTetes && rotations.some((id) => !MOUVEMENTS.includes(id)),
      };
    }
    return r;
  }

  function motEtat(a) {
    let texte = null;
    if (a.eteint === true) texte = T.eteint;
    else if (Number.isFinite(a.strobe) && a.strobe > 0) {
      const n = Math.round(a.strobe);
      texte = 'Strobe : ' + n + ' éclair' + (a.strobe > 1 ? 's' : '') + ' par seconde';
    }
    const typo = ecran('typo');
    if (!texte) {
      P.mot.hidden = true;
      return;
    }
    const t = typo ? typo(texte) : texte;
    if (P.mot.textContent !== t) P.mot.textContent = t;
    P.mot.hidden = false;
  }

  function vue3dApercu(a) {
    if (!salle || mode !== '3d' || !a || typeof a !== 'object') return;
    if (enRepetition() !== (a.repetition === true)) return;
    const sel = ecran('selection');
    salle.choisir(enRepetition() || sel === 'toutes' ? null : sel);
    if (P.toutes) P.toutes.classList.toggle('principal', sel === 'toutes');
    if (plein.etat) copierNoir();
    motEtat(a);
    const D = ecran('D');
    const general = D && Number.isFinite(D.general) ? D.general / 100 : 1;
    salle.apercu(a, { general, indices: indices(a) });
  }

  // ---- The room's news.
  function nouvelle(moi, nom, detail) {
    if (moi !== ouverture) return;
    if (nom === 'palier') {
      if (Number.isInteger(detail)) {
        reglages.palier = detail;
        garder();
      }
      marquerBrume();
    } else if (nom === 'perdue') {
      quitterPlein();
      pertes += 1;
      if (pertes >= 3) {
        versPlanAvec(T.impossible);
        return;
      }
      notice(T.reprend);
      clearTimeout(minuteurPerte);
      minuteurPerte = setTimeout(gardee(() => {
        minuteurPerte = null;
        if (moi !== ouverture) return;
        ouverture += 1;
        arreterSalle();
        const el = ecran('el');
        notice(T.arretee, [
          el('button', { type: 'button', classe: 'bouton principal', onclick: gardee(reessayer) }, 'Réessayer'),
          el('button', { type: 'button', classe: 'bouton', onclick: gardee(() => versPlanAvec(null)) }, 'Revenir au plan'),
        ]);
      }), 5000);
    } else if (nom === 'revenue') {
      clearTimeout(minuteurPerte);
      minuteurPerte = null;
      notice(null);
    } else if (nom === 'lente') {
      versPlanAvec(T.lente);
    } else if (nom === 'panne') {
      console.error('Vue 3D :', detail);
      versPlanAvec(T.echec, 'erreur');
    }
  }

  function reessayer() {
    arreterSalle();
    clearTimeout(minuteurPerte);
    minuteurPerte = null;
    preparer();
  }

  // ---- Full screen.
  function marquerPlein() {
    if (!P.cadre) return;
    const el = ecran('el');
    const icone = ecran('icone');
    P.cadre.classList.toggle('plein', !!plein.etat);
    P.cadre.classList.toggle('repli', plein.etat === 'fenetre');
    P.plein.replaceChildren(icone(plein.etat ? 'quitterPleinEcran' : 'pleinEcran'),
      el('span', { classe: 'libelle', texte: plein.etat ? T.quitterPlein : T.plein }));
    P.plein.title = ecran('typo')(plein.etat ? T.quitterPleinBulle : T.pleinBulle);
    if (plein.etat) copierNoir();
    relancerCalme();
  }

  function copierNoir() {
    const reel = document.getElementById('noir');
    if (!P.noir || !reel) return;
    const eteint = reel.dataset.eteint === 'true' || reel.getAttribute('aria-pressed') === 'true';
    const nom = document.getElementById('noir-nom');
    const texte = nom && nom.textContent ? nom.textContent : eteint ? 'Rallumer' : 'Tout éteindre';
    const libelle = P.noir.querySelector('.libelle');
    if (libelle && libelle.textContent !== texte) libelle.textContent = texte;
    P.noir.classList.toggle('rallumer', texte === 'Rallumer' || eteint);
    if (reel.title) P.noir.title = reel.title;
  }

  function basculerPlein() {
    if (plein.etat) quitterPlein();
    else entrerPlein();
  }

  async function entrerPlein() {
    if (!P.cadre || mode !== '3d' || plein.etat || plein.demande) return;
    cacherAide();
    plein.voulu = true;
    plein.demande = true;
    try {
      if (dansCoquille()) {
        plein.etat = 'fenetre';
        marquerPlein();
        try {
          await fenetreShell().setFullscreen(true);
          if (!plein.voulu || mode !== '3d' || !plein.etat) {
            fenetreShell().setFullscreen(false).catch(() => {});
          } else {
            plein.fenetre = true;
          }
          return;
        } catch (e) {
          console.error('Vue 3D : la fenêtre ne passe pas en plein écran, la vue la remplit.');
        }
      }
      if (P.cadre.requestFullscreen && plein.voulu && mode === '3d') {
        try {
          await Promise.race([P.cadre.requestFullscreen({ navigationUI: 'hide' }),
            new Promise((_, non) => setTimeout(() => non(new Error('délai')), 1500))]);
        } catch (e) {
          console.error('Vue 3D : plein écran refusé, la vue remplit la fenêtre.');
        }
      }
      plein.demande = false;
      if (plein.voulu && mode === '3d') {
        if (document.fullscreenElement && document.fullscreenElement === P.cadre) {
          if (plein.etat !== 'ecran') {
            plein.etat = 'ecran';
            marquerPlein();
          }
        } else if (!plein.etat) {
          plein.etat = 'fenetre';
          marquerPlein();
        }
      }
    } finally {
      plein.demande = false;
    }
  }

  function quitterPlein() {
    plein.voulu = false;
    try {
      if (document.fullscreenElement && P.cadre && document.fullscreenElement === P.cadre) {
        document.exitFullscreen().catch(() => {});
      }
    } catch (e) {
      // ignored
    }
    if (plein.fenetre) {
      plein.fenetre = false;
      Promise.resolve().then(() => fenetreShell().setFullscreen(false)).catch(() => {});
    }
    if (plein.etat) {
      plein.etat = null;
      marquerPlein();
    }
  }

  async function verifierPleinFenetre() {
    if (!plein.fenetre || reduite) return;
    let oui = true;
    try {
      oui = (await fenetreShell().isFullscreen()) !== false;
    } catch (e) {
      oui = true;
    }
    if (!oui) quitterPlein();
  }

  function relancerCalme() {
    if (!P.cadre) return;
    P.cadre.classList.remove('calme');
    clearTimeout(plein.minuteur);
    plein.minuteur = null;
    if (!plein.etat) return;
    plein.minuteur = setTimeout(gardee(function calmer() {
      const choixOuvert = P.cadre.querySelector('.repetition-choix:not([hidden])');
      const actif = document.activeElement;
      const focus = actif && actif !== P.cadre && P.cadre.contains(actif) && actif.matches(':focus-visible');
      const survol = P.cadre.querySelector('.repetition:hover, .repetition-lancer:hover, .vue3d-vues:hover, '
        + '.vue3d-plus:hover, .vue3d-noir:hover, .vue3d-brume:hover');
      if (choixOuvert || focus || survol) {
        plein.minuteur = setTimeout(gardee(calmer), CALME_APRES);
        return;
      }
      P.cadre.classList.add('calme');
    }), CALME_APRES);
  }

  function installer() {
    const quandVue = ecran('quandVue');
    quandVue.push(gardee(() => montrerOuPause()));
    document.addEventListener('visibilitychange', gardee(() => montrerOuPause()));
    document.addEventListener('fullscreenchange', gardee(() => {
      if (P.cadre && document.fullscreenElement === P.cadre) {
        if (plein.voulu && mode === '3d') {
          plein.etat = 'ecran';
          marquerPlein();
        } else {
          document.exitFullscreen().catch(() => {});
        }
      } else if (plein.etat === 'ecran') {
        plein.voulu = false;
        plein.etat = null;
        marquerPlein();
      }
    }));
    window.addEventListener('keydown', gardee((e) => {
      if (e.key !== 'Escape' || !plein.etat) return;
      const f = document.getElementById('fenetre');
      if (f && !f.hidden && f.childElementCount > 0) return;
      e.preventDefault();
      quitterPlein();
    }), true);
    for (const type of ['pointermove', 'pointerdown', 'wheel', 'keydown', 'touchstart']) {
      window.addEventListener(type, () => {
        if (plein.etat) relancerCalme();
      }, { capture: true, passive: true });
    }
  }

  function vue3dEtat() {
    try {
      const e = {
        mode, charge: !!salle, refus, pertes, reduite, liberee, pret: !!salle && !enCharge,
        plein: plein.etat, pleinFenetre: plein.fenetre,
      };
      if (salle) Object.assign(e, salle.etat());
      return e;
    } catch (err) {
      return { mode, erreur: String(err) };
    }
  }

  if (manquants.length) {
    console.log('Vue 3D désactivée : introuvable dans l’écran : ' + manquants.join(', ') + '.');
    return;
  }
  installer();
  window.choixVue3d = gardee(() => {
    if (salle && mode === '3d') comparerLampes();
    return choixMode('plan');
  });
  window.vue3dApercu = gardee(vue3dApercu);
  window.vue3dEtat = vue3dEtat;
})();
