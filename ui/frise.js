// The track editor of a hand-made act: the music's relief and beats on a ruler, the
// whole-room track and one track per lamp, a palette of tiles dragged onto the tracks, blocks
// moved and stretched with the pointer, keys, a block panel, and bursts tried live on the
// lamps. The act is the one the show page holds (`acteChoisi`); the editor keeps only block
// keys and sends every change through the show page's queue.
// This file is the editor's core: opening, closing, the act's tracks, and what every part
// shares (`FriseCommun`, with the state object `etat`). Each concern has its own file:
// frise-palette.js, frise-pistes.js, frise-regle.js, frise-gestes.js, frise-edition.js,
// frise-essai.js, frise-panneau.js, frise-touches.js (loaded after this one).

const FriseCommun = {};

const Frise = (() => {
  const F = FriseCommun;
  const C = FriseCalcul;
  const ECHELLE_MAX = 200;
  const SEUIL_GESTE = 6;
  const NON_MODIFIABLE = {
    coupee: 'Cette piste est coupée : ses blocs sont gardés mais ne jouent pas, et elle ne se modifie pas ici.',
    retiree: 'Cette lampe n’est plus dans vos lampes : ses blocs sont gardés, ils reviendront avec elle.',
    autre: 'Cette piste ne se modifie pas ici : ses blocs sont gardés et joués.',
    figees: 'Les pistes des lampes de cet acte viennent d’une version plus récente de Orvanel : elles ne se modifient pas ici.',
  };
  const SANS_FICHE = 'Cette lampe n’a plus de fiche : rien ne part vers elle.';
  const PAS_DE_PLACE = 'Il n’y a pas la place de poser un bloc ici.';
  const REGLE_SUIVI = 'Une lampe suit sa piste. Quand sa piste est vide, elle suit « Toute la salle ». Sans rien, elle reste éteinte.';

  const e = {}; // the editor's elements; empty while closed
  // What several parts read and change, in one object.
  const etat = {
    ouvert: false,
    echelle: 0,
    defilement: 0,
    largeurNoms: 168,
    aimant: true,
    onglet: 'ambiances',
    selection: new Set(),
    panneauOuvert: false,
    pistes: [],
    index: new Map(),
    avancement: null,
    geste: null,
    pressePapier: [],
    travail: null,
    lu: { position: 0, quand: 0, joue: false },
    boucle: 0,
    dernierBranchement: 0,
    compteur: 0,
    tuile: { x0: 0, largeur: 0, echelle: 0 },
    dernierClic: { cle: null, quand: 0 },
    redessinAttendu: false,
    longueurVue: 0,
    dessines: { t1: 0, t2: -1, y1: 0, y2: -1 },
  };
  let acteVu = null;
  const analyses = new Map(); // music → data
  const enAnalyse = new Set();
  const echecs = new Set();
  let observateur = null;

  // ---- The act and its tracks.

  const acte = () => (etat.travail && etat.travail.copie) || acteChoisi;
  const doc = () => (documentPret() ? D : {});
  const lampesDoc = () => lampesDeclarees();
  const analyseDe = (a) => (a ? analyses.get(a.musique) : null);

  function longueur(a = acte()) {
    if (!a) return 60;
    if (a.fin > 0) return a.fin;
    const an = analyseDe(a);
    if (an && an.duree > 0) return an.duree;
    if (etatSpectacle && etatSpectacle.duree > 0) return etatSpectacle.duree;
    if (a.duree > 0) return a.duree;
    let fin = 0;
    for (const r of a.reperes || []) fin = Math.max(fin, r.t);
    for (const v of a.voies || []) for (const b of v.blocs || []) fin = Math.max(fin, b.debut + b.duree);
    return fin + 60;
  }

  const voiesModif = (a) => a.voiesModifiables !== false;

  function construirePistes(a) {
    const L = longueur(a);
    const liste = [{
      cle: 'salle', sorte: 'salle', nom: 'Toute la salle', modifiable: true, blocs: C.blocsMontres(C.blocsDeSalle(a.reperes || [], L)),
    }];
    const voies = a.voies || [];
    const prises = new Set();
    for (const l of lampesDoc()) {
      const i = voies.findIndex((v) => C.voieDeLaLampe(v, l.id));
      const voie = i >= 0 ? voies[i] : null;
      if (voie) prises.add(i);
      const muette = !!(voie && voie.muette);
      let texte = null;
      if (muette) texte = NON_MODIFIABLE.coupee;
      else if (!voiesModif(a)) texte = a.voiesFigees || NON_MODIFIABLE.figees;
      liste.push({
        cle: l.id, sorte: 'lampe', nom: l.nom, lampe: l, muette, modifiable: !texte, texte,
        blocs: (voie ? voie.blocs || [] : []).map((b) => ({ ...b, cle: b.id })).sort((x, y) => x.debut - y.debut),
      });
    }
    voies.forEach((v, i) => {
      if (prises.has(i)) return;
      const ids = v.lampes || [];
      const retiree = ids.length === 1 && !lampesDoc().some((l) => l.id === ids[0]);
      const nom = v.nom || ids[0] || v.id;
      liste.push({
        cle: 'autre-' + i, sorte: 'autre', nom: retiree ? nom + ' (lampe retirée)' : nom, muette: !!v.muette, modifiable: false,
        texte: v.muette ? NON_MODIFIABLE.coupee : retiree ? NON_MODIFIABLE.retiree : NON_MODIFIABLE.autre,
        blocs: (v.blocs || []).map((b, k) => ({ ...b, cle: 'autre-' + i + '-' + k })),
      });
    });
    return liste;
  }

  const pisteDe = (cle) => etat.pistes.find((p) => p.cle === cle);
  const lampeSansFiche = (p) => p.sorte === 'lampe' && !ficheDe(p.lampe);

  // ---- Building.

  function rendre(racine) {
    F.abandonnerGeste();
    F.arreterBoucle();
    F.lacherTete();
    F.garderTravail();
    const a = acteChoisi;
    if (!a) return;
    if (!acteVu || acteVu !== a.id) {
      acteVu = a.id;
      etat.echelle = 0;
      etat.defilement = 0;
      etat.selection = new Set();
      etat.panneauOuvert = false;
      etat.lu = { position: etatSpectacle ? etatSpectacle.position || 0 : 0, quand: performance.now(), joue: !!(etatSpectacle && etatSpectacle.joue && !etatSpectacle.finie) };
    } else if (e.pistes) {
      etat.defilement = e.pistes.scrollLeft;
    }
    etat.ouvert = true;
    const v = vuesSpectacle;
    v.titre = el('h2', { classe: 'frise-nom', texte: a.nom });
    v.ligne = el('p', { classe: 'ligne-en-cours' });
    v.temps = el('span', { classe: 'horloge-temps' });
    v.total = el('span', { classe: 'horloge-total' });
    v.remplissage = el('div', { classe: 'barre-remplie' });
    v.marques = el('div', { classe: 'barre-marques' });
    e.cadreVu = el('div', { classe: 'apercu-cadre' });
    v.barre = el('div', { classe: 'barre-temps frise-apercu', onpointerdown: F.cliquerApercu }, v.remplissage, v.marques, e.cadreVu);
    v.lecture = bouton('Lecture', { classe: 'bouton principal bouton-lecture', icone: 'lecture', onclick: () => F.gardant(basculerLecture) });
    v.arret = bouton('Arrêter', { classe: 'bouton', icone: 'stop', onclick: () => F.gardant(arreter) });
    v.debut = bouton('Début', { classe: 'bouton', icone: 'debut', title: 'Revenir au début', onclick: () => F.gardant(() => allerA(0)) });
    v.liste = null;
    v.lignes = [];
    v.points = new Map();
    const volume = curseurVolume();
    e.annuler = bouton('Annuler', { classe: 'bouton', icone: 'retour', title: 'Défaire le dernier changement (Ctrl+Z)', onclick: () => F.gardant(annuler) });
    e.retablir = bouton('Rétablir', { classe: 'bouton', title: 'Refaire ce qui vient d’être annulé (Ctrl+Y)', onclick: () => F.gardant(retablir) });
    e.aimant = bouton('Aimant', {
      classe: 'bouton', icone: 'cible', 'aria-pressed': etat.aimant,
      title: 'Les blocs se collent aux temps forts de la musique et aux autres blocs. Tenez Alt pour vous en passer un instant.',
      onclick: () => { etat.aimant = !etat.aimant; e.aimant.setAttribute('aria-pressed', String(etat.aimant)); },
    });
    e.synchro = bouton('Synchro', {
      classe: 'bouton frise-synchro', icone: 'eclair', title: 'Orvanel écoute la musique et pose des feltanes calées dessus. Vous retouchez ensuite.',
      onclick: () => F.gardant(() => Synchro.ouvrir()),
    });
    e.statut = el('span', { classe: 'frise-statut' });
    e.canevas = el('canvas', { classe: 'frise-relief' });
    e.marqueTete = el('div', { classe: 'tete-regle' });
    e.regle = el('div', { classe: 'frise-regle' }, el('div', { classe: 'frise-coin' }, el('span', { texte: 'Musique' }), e.statut), e.canevas, e.marqueTete);
    e.tete = el('div', { classe: 'tete-lecture' });
    e.guide = el('div', { classe: 'guide', hidden: true });
    e.ombre = el('div', { classe: 'ombre-pose', hidden: true });
    e.cadre = el('div', { classe: 'cadre-choix', hidden: true });
    e.rangees = el('div', { classe: 'frise-rangees' });
    e.fond = el('div', { classe: 'frise-fond' }, e.regle, e.rangees, e.tete, e.guide, e.ombre, e.cadre);
    e.pistes = el('div', { classe: 'frise-pistes', tabindex: -1 }, e.fond);
    e.panneau = el('aside', { classe: 'frise-panneau', 'aria-label': 'Le bloc choisi' });
    e.tuiles = el('div', { classe: 'tuiles' });
    e.onglets = el('div', { classe: 'onglets', role: 'tablist' });
    e.infobulle = el('div', { classe: 'frise-bulle', hidden: true });
    e.fantome = el('div', { classe: 'frise-fantome', hidden: true });
    e.racine = el('div', { classe: 'frise' },
      el('div', { classe: 'frise-titre' }, el('div', { classe: 'frise-titre-texte' }, v.titre, v.ligne),
        bouton('Aide', { classe: 'bouton', icone: 'info', onclick: () => F.gardant(F.aide) }),
        bouton('Renommer', { classe: 'bouton', icone: 'crayon', onclick: () => F.gardant(renommer) }),
        bouton('Corbeille', { classe: 'bouton danger bouton-corbeille', icone: 'corbeille', onclick: () => F.gardant(corbeille) }),
        e.fini = bouton(retouche ? 'Revenir à la soirée' : 'J’ai fini de composer', { classe: 'bouton principal', onclick: () => F.gardant(basculerComposition) })),
      el('div', { classe: 'frise-outils' }, v.debut, v.lecture, v.arret, el('span', { classe: 'horloge' }, v.temps, v.total),
        el('span', { classe: 'separateur' }), e.annuler, e.retablir, e.aimant, e.synchro, el('span', { classe: 'separateur' }),
        bouton('−', { classe: 'bouton', title: 'Voir de plus loin', onclick: () => F.zoomer(1 / 1.5) }),
        bouton('+', { classe: 'bouton', title: 'Voir de plus près', onclick: () => F.zoomer(1.5) }),
        bouton('Tout voir', { classe: 'bouton', title: 'Toute la musique d’un coup d’œil', onclick: F.toutVoir }), volume),
      el('div', { classe: 'frise-palette' }, el('span', { classe: 'palette-titre', texte: 'À glisser sur une piste' }), e.onglets, e.tuiles,
        el('label', { classe: 'passage', title: 'Comment arrivent et repartent les blocs que vous posez' }, el('span', { texte: 'Passage' }),
          e.passage = el('select', { classe: 'champ', onchange: () => { passage = Number(e.passage.value); } },
            PASSAGES.map(([s, mot]) => el('option', { value: s, texte: mot }))))),
      v.barre,
      el('div', { classe: 'frise-corps' }, e.pistes, e.panneau),
      el('footer', { classe: 'frise-pied', texte: REGLE_SUIVI }),
      e.infobulle, e.fantome);
    e.passage.value = String(passage);
    e.tuiles.addEventListener('wheel', (ev) => {
      if (ev.deltaY) {
        e.tuiles.scrollLeft += ev.deltaY;
        ev.preventDefault();
      }
    }, { passive: false });
    F.brancherPointeur();
    remplacer(racine, e.racine);
    etat.largeurNoms = window.innerWidth <= 1180 ? 140 : 168;
    F.dessinerPalette();
    F.dessinerPistes();
    F.dessinerPanneau();
    F.outils();
    if (observateur) observateur.disconnect();
    observateur = new ResizeObserver(() => F.installerVue());
    observateur.observe(e.pistes);
    chargerAnalyse();
    rafraichirLecture();
    F.installerVue();
    F.relancerBoucle();
  }

  // ---- Analysis of the music.

  async function chargerAnalyse() {
    const a = acteChoisi;
    if (!a || !a.musique) return;
    const m = a.musique;
    if (analyses.has(m) || enAnalyse.has(m) || echecs.has(m)) return;
    enAnalyse.add(m);
    etat.avancement = null;
    F.statut();
    try {
      const r = await invoke('analyser_musique', { musique: m });
      const nombres = (l) => (Array.isArray(l) ? l.map((x) => (typeof x === 'number' && Number.isFinite(x) ? x : 0)) : []);
      const n = (x, d = 0) => (typeof x === 'number' && Number.isFinite(x) ? x : d);
      analyses.set(m, { duree: n(r && r.duree), pas: n(r && r.pas, 0.02) || 0.02, cretes: nombres(r && r.cretes), temps: nombres(r && r.temps), forces: nombres(r && r.forces) });
    } catch (err) {
      echecs.add(m);
    }
    enAnalyse.delete(m);
    if (etat.ouvert && acteChoisi && acteChoisi.musique === m) {
      F.statut();
      F.dessinerPistes();
      F.dessinerRegle(true);
      F.suivreVue();
    }
  }
  listen('analyse', (p) => {
    if (!p || !enAnalyse.has(p.musique)) return;
    etat.avancement = typeof p.avancement === 'number' ? p.avancement : null;
    if (etat.ouvert) F.statut();
  });

  // ---- Entry points.

  function rafraichir() {
    if (!etat.ouvert) return;
    poserTexte(vuesSpectacle.titre, acteChoisi ? acteChoisi.nom : '');
    F.dessinerPistes();
    F.dessinerPanneau();
    F.outils();
  }

  function fermer() {
    F.abandonnerGeste();
    F.arreterBoucle();
    F.lacherTete();
    if (etat.ouvert && e.pistes) etat.defilement = e.pistes.scrollLeft;
    const promesse = F.garderTravail();
    etat.ouvert = false;
    if (observateur) observateur.disconnect();
    observateur = null;
    if (typeof Synchro !== 'undefined' && typeof Synchro.oublier === 'function') Synchro.oublier();
    return promesse;
  }

  function surVue() {
    if (!etat.ouvert) return;
    F.dessinerPalette();
    F.installerVue();
    F.relancerBoucle();
  }

  function surCouleurs() {
    if (!etat.ouvert) return;
    if (etat.onglet === 'couleurs') F.dessinerPalette();
    F.dessinerPistes();
    F.dessinerPanneau();
  }

  function majSynchro() {
    F.outils();
  }

  Object.assign(F, { C, ECHELLE_MAX, SEUIL_GESTE, SANS_FICHE, PAS_DE_PLACE, REGLE_SUIVI, e, enAnalyse, echecs, acte, doc, lampesDoc, analyseDe, longueur, voiesModif, construirePistes, pisteDe, lampeSansFiche, etat });

  return {
    rendre, rafraichir, apercu: (...a) => F.apercu(...a), touche: (...a) => F.touche(...a), fermer, surVue, surCouleurs, majSynchro,
    // Sends the change in hand (a burst of arrows, a held slider of the panel) through the show
    // page's queue, the editor staying open.
    garder: () => F.garderTravail(),
    // For the tests in the real window: the tracks as drawn and the scale.
    etat: () => ({ echelle: etat.echelle, noms: etat.largeurNoms, position: F.position(), selection: [...etat.selection], pistes: etat.pistes.map((p) => ({ cle: p.cle, modifiable: p.modifiable, blocs: p.blocs.map((b) => ({ cle: b.cle, debut: b.debut, duree: b.duree })) })) }),
  };
})();

// The lamps page tells of a named colour kept or removed.
function surCouleurs() {
  Frise.surCouleurs();
}
