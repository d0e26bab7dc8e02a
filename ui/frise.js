// The track editor of a hand-made act: the music's relief and beats on a ruler, the
// whole-room track and one track per lamp, a palette of tiles dragged onto the tracks, blocks
// moved and stretched with the pointer, keys, a block panel, and bursts tried live on the
// lamps. The act is the one the show page holds (`acteChoisi`); the editor keeps only block
// keys and sends every change through the show page's queue.

const Frise = (() => {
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
  let ouvert = false;
  let acteVu = null;
  let echelle = 0;
  let defilement = 0;
  let largeurNoms = 168;
  let aimant = true;
  let onglet = 'ambiances';
  let selection = new Set();
  let panneauOuvert = false;
  let pistes = [];
  let index = new Map();
  const analyses = new Map(); // music → data
  const enAnalyse = new Set();
  const echecs = new Set();
  let avancement = null;
  let geste = null;
  let pressePapier = [];
  let travail = null;
  let lu = { position: 0, quand: 0, joue: false };
  let boucle = 0;
  let dernierBranchement = 0;
  let compteur = 0;
  let tuile = { x0: 0, largeur: 0, echelle: 0 };
  let dernierClic = { cle: null, quand: 0 };
  let redessinAttendu = false;
  let observateur = null;
  let longueurVue = 0;
  let dessines = { t1: 0, t2: -1, y1: 0, y2: -1 }; // the part of the tracks whose blocks are in the page

  // ---- The act and its tracks.

  const acte = () => (travail && travail.copie) || acteChoisi;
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
  const seule = (v, id) => Array.isArray(v.lampes) && v.lampes.length === 1 && v.lampes[0] === id;

  function construirePistes(a) {
    const L = longueur(a);
    const liste = [{
      cle: 'salle', sorte: 'salle', nom: 'Toute la salle', modifiable: true, blocs: C.blocsMontres(C.blocsDeSalle(a.reperes || [], L)),
    }];
    const voies = a.voies || [];
    const prises = new Set();
    for (const l of lampesDoc()) {
      const i = voies.findIndex((v) => seule(v, l.id));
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

  const pisteDe = (cle) => pistes.find((p) => p.cle === cle);
  const lampeSansFiche = (p) => p.sorte === 'lampe' && !ficheDe(p.lampe);

  // ---- Building.

  function rendre(racine) {
    abandonnerGeste();
    arreterBoucle();
    garderTravail();
    const a = acteChoisi;
    if (!a) return;
    if (!acteVu || acteVu !== a.id) {
      acteVu = a.id;
      echelle = 0;
      defilement = 0;
      selection = new Set();
      panneauOuvert = false;
      lu = { position: etatSpectacle ? etatSpectacle.position || 0 : 0, quand: performance.now(), joue: !!(etatSpectacle && etatSpectacle.joue && !etatSpectacle.finie) };
    } else if (e.pistes) {
      defilement = e.pistes.scrollLeft;
    }
    ouvert = true;
    const v = vuesSpectacle;
    v.titre = el('h2', { classe: 'frise-nom', texte: a.nom });
    v.ligne = el('p', { classe: 'ligne-en-cours' });
    v.temps = el('span', { classe: 'horloge-temps' });
    v.total = el('span', { classe: 'horloge-total' });
    v.remplissage = el('div', { classe: 'barre-remplie' });
    v.marques = el('div', { classe: 'barre-marques' });
    e.cadreVu = el('div', { classe: 'apercu-cadre' });
    v.barre = el('div', { classe: 'barre-temps frise-apercu', onpointerdown: cliquerApercu }, v.remplissage, v.marques, e.cadreVu);
    v.lecture = bouton('Lecture', { classe: 'bouton principal bouton-lecture', icone: 'lecture', onclick: () => gardant(basculerLecture) });
    v.arret = bouton('Arrêter', { classe: 'bouton', icone: 'stop', onclick: () => gardant(arreter) });
    v.debut = bouton('Début', { classe: 'bouton', icone: 'debut', title: 'Revenir au début', onclick: () => gardant(() => allerA(0)) });
    v.liste = null;
    v.lignes = [];
    v.points = new Map();
    const volume = curseurVolume();
    e.annuler = bouton('Annuler', { classe: 'bouton', icone: 'retour', title: 'Défaire le dernier changement (Ctrl+Z)', onclick: () => gardant(annuler) });
    e.retablir = bouton('Rétablir', { classe: 'bouton', title: 'Refaire ce qui vient d’être annulé (Ctrl+Y)', onclick: () => gardant(retablir) });
    e.aimant = bouton('Aimant', {
      classe: 'bouton', icone: 'cible', 'aria-pressed': aimant,
      title: 'Les blocs se collent aux temps forts de la musique et aux autres blocs. Tenez Alt pour vous en passer un instant.',
      onclick: () => { aimant = !aimant; e.aimant.setAttribute('aria-pressed', String(aimant)); },
    });
    e.synchro = bouton('Synchro', {
      classe: 'bouton frise-synchro', icone: 'eclair', title: 'Orvanel écoute la musique et pose des feltanes calées dessus. Vous retouchez ensuite.',
      onclick: () => gardant(() => Synchro.ouvrir()),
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
        bouton('Aide', { classe: 'bouton', icone: 'info', onclick: () => gardant(aide) }),
        bouton('Renommer', { classe: 'bouton', icone: 'crayon', onclick: () => gardant(renommer) }),
        bouton('Corbeille', { classe: 'bouton danger bouton-corbeille', icone: 'corbeille', onclick: () => gardant(corbeille) }),
        e.fini = bouton(retouche ? 'Revenir à la soirée' : 'J’ai fini de composer', { classe: 'bouton principal', onclick: () => gardant(basculerComposition) })),
      el('div', { classe: 'frise-outils' }, v.debut, v.lecture, v.arret, el('span', { classe: 'horloge' }, v.temps, v.total),
        el('span', { classe: 'separateur' }), e.annuler, e.retablir, e.aimant, e.synchro, el('span', { classe: 'separateur' }),
        bouton('−', { classe: 'bouton', title: 'Voir de plus loin', onclick: () => zoomer(1 / 1.5) }),
        bouton('+', { classe: 'bouton', title: 'Voir de plus près', onclick: () => zoomer(1.5) }),
        bouton('Tout voir', { classe: 'bouton', title: 'Toute la musique d’un coup d’œil', onclick: toutVoir }), volume),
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
    brancherPointeur();
    remplacer(racine, e.racine);
    largeurNoms = window.innerWidth <= 1180 ? 140 : 168;
    dessinerPalette();
    dessinerPistes();
    dessinerPanneau();
    outils();
    if (observateur) observateur.disconnect();
    observateur = new ResizeObserver(() => installerVue());
    observateur.observe(e.pistes);
    chargerAnalyse();
    rafraichirLecture();
    installerVue();
    relancerBoucle();
  }

  function outils() {
    if (!ouvert) return;
    e.annuler.disabled = !historique.length;
    e.retablir.disabled = !retabli.length;
    const dispo = synchroDisponible();
    e.synchro.hidden = !dispo;
    e.synchro.disabled = dispo && typeof Synchro.occupee === 'function' && Synchro.occupee();
    statut();
  }

  function statut() {
    const a = acteChoisi;
    let texte = '';
    if (a && enAnalyse.has(a.musique)) {
      texte = 'Orvanel écoute la musique pour la dessiner…' + (typeof avancement === 'number' ? ' ' + Math.round(avancement * 100) + ' %' : '');
    } else if (a && synchroDisponible() && typeof Synchro.occupee === 'function' && Synchro.occupee(a.id)) {
      texte = Synchro.texteAttente ? (typeof Synchro.texteAttente === 'function' ? Synchro.texteAttente() : Synchro.texteAttente) : '';
    } else if (a && echecs.has(a.musique)) {
      texte = 'La musique n’a pas pu être dessinée. Tout le reste marche, sans l’aimant sur les temps forts.';
    }
    poserTexte(e.statut, texte);
    e.statut.hidden = !texte;
  }

  // ---- Palette.

  function tuilesDe(nomOnglet) {
    const d = doc();
    const noir = { sorte: 'noir', nom: 'Noir', touche: '0', title: 'Sur Toute la salle : tout s’éteint à partir de là. Sur la piste d’une lampe : elle reste éteinte pendant ce bloc.' };
    if (nomOnglet === 'ambiances') {
      const amb = (Array.isArray(d.ambiances) ? d.ambiances : []).map((a, i) => ({
        sorte: 'ambiance', nom: a.nom, scene: a.scene || {}, touche: i < 9 ? String(i + 1) : null,
      }));
      return amb.concat([noir, { sorte: 'scene', nom: 'Réglage de l’écran Lampes', title: 'Les lampes comme vous les avez réglées sur l’écran Lampes', lampes: true }]);
    }
    if (nomOnglet === 'couleurs') {
      const propres = Array.isArray(d.couleurs) ? d.couleurs : [];
      return COULEURS.concat(propres).map((c) => ({ sorte: 'couleur', nom: c.nom, couleur: c.couleur }))
        .concat([{ sorte: 'multicolore', nom: 'Multicolore', title: 'Des couleurs au hasard, qui changent toutes seules' }, { ...noir, touche: null }]);
    }
    if (nomOnglet === 'effets') return EFFETS.filter(([id]) => id !== 'multicolore').map(([effet, nom]) => ({ sorte: 'effet', nom, effet }));
    return MOUVEMENTS.map(([mouvement, nom]) => ({ sorte: 'mouvement', nom, mouvement }));
  }

  // The scene of the lamps page is read at the moment of the gesture.
  const tuileVive = (t) => (t.lampes ? { ...t, scene: cloner(doc().scene || {}) } : t);

  function signe(t) {
    if (t.sorte === 'ambiance' || t.sorte === 'scene') return pastilleAmbiance(t.lampes ? doc().scene : t.scene);
    if (t.sorte === 'noir') return el('span', { classe: 'signe noire' });
    if (t.sorte === 'multicolore') return el('span', { classe: 'signe multi' });
    if (t.sorte === 'couleur') {
      const s = el('span', { classe: 'signe' });
      s.style.background = vue(t.couleur);
      return s;
    }
    return icone(t.sorte === 'effet' ? 'eclair' : 'fleche');
  }

  function dessinerPalette() {
    if (!ouvert) return;
    const noms = [['ambiances', 'Ambiances'], ['couleurs', 'Couleurs'], ['effets', 'Effets'], ['mouvements', 'Mouvements']];
    remplacer(e.onglets, noms.map(([id, mot]) => el('button', {
      type: 'button', classe: 'onglet', role: 'tab', 'aria-selected': onglet === id, tabindex: -1,
      onclick: () => { onglet = id; dessinerPalette(); }, onmousedown: (ev) => ev.preventDefault(),
    }, mot)));
    const liste = tuilesDe(onglet);
    const ambiances = Array.isArray(doc().ambiances) ? doc().ambiances : [];
    remplacer(e.tuiles,
      onglet === 'ambiances' && !ambiances.length ? el('p', { classe: 'aide', texte: 'Aucune ambiance pour l’instant : gardez-en une sur l’écran Lampes.' }) : null,
      liste.map((t) => {
        const b = el('div', { classe: 'tuile', title: t.title, 'data-sorte': t.sorte, 'aria-label': t.nom },
          signe(t), el('span', { classe: 'tuile-nom', texte: t.nom }), t.touche ? el('kbd', { texteBrut: t.touche }) : null);
        b.addEventListener('pointerdown', (ev) => presserTuile(ev, t));
        return b;
      }));
  }

  // ---- Tracks.

  function dessinerPistes() {
    if (!ouvert) return;
    if (geste && geste.moved) {
      redessinAttendu = true;
      return;
    }
    const a = acte();
    pistes = construirePistes(a);
    index = new Map();
    const L = longueur(a);
    longueurVue = L;
    e.fond.style.setProperty('--longueur', L);
    e.fond.style.setProperty('--noms', largeurNoms + 'px');
    for (const cle of [...selection]) {
      const p = pisteDeCle(cle);
      if (!p || !p.modifiable) selection.delete(cle);
    }
    const vide = pistes.every((p) => !p.blocs.length);
    remplacer(e.rangees, pistes.map((p) => rangee(p, vide)));
    const salle = pistes[0];
    remplacer(vuesSpectacle.marques, salle.blocs.map((b) => teinter(el('span', { classe: 'marque', 'data-t': b.debut, title: b.nom || 'Ambiance' }), couleurScene(b.scene))));
    dessinerBlocsProches(true);
    rafraichirLecture();
  }

  function pisteDeCle(cle) {
    for (const p of pistes) if (p.blocs.some((b) => b.cle === cle)) return p;
    return null;
  }

  function rangee(p, vide) {
    const nom = el('div', { classe: 'piste-nom', title: p.texte || null });
    const textes = (sous) => el('span', { classe: 'piste-textes' }, el('strong', { texte: p.nom }), sous ? el('small', { texte: sous }) : null);
    if (p.sorte === 'salle') ajouterEnfants(nom, [textes('vos ambiances')]);
    else if (p.sorte === 'lampe') {
      const point = el('span', { classe: 'point-lampe' });
      vuesSpectacle.points.set(p.lampe.id, point);
      ajouterEnfants(nom, [icone((ficheDe(p.lampe) || {}).forme || 'autre'),
        textes(!ficheDe(p.lampe) ? 'Fiche introuvable' : p.muette ? 'Coupée' : null), point]);
    } else ajouterEnfants(nom, [textes(p.muette ? 'Coupée' : null)]);
    const couloir = el('div', { classe: 'piste-couloir' },
      vide && p.modifiable && p.sorte !== 'autre'
        ? el('span', { classe: 'invitation', texte: p.sorte === 'salle' ? 'Glissez ici une ambiance.' : 'Glissez ici une couleur.' }) : null);
    p.couloir = couloir;
    for (const b of p.blocs) index.set(b.cle, { piste: p, bloc: b, element: null });
    return el('div', {
      classe: 'piste piste-' + p.sorte + (p.muette ? ' muette' : '') + (p.modifiable ? '' : ' figee'), 'data-piste': p.cle, title: p.texte || null,
    }, nom, couloir);
  }

  function etiquetteBloc(p, b) {
    if (p.sorte === 'salle') return b.nom || 'Ambiance';
    if (b.nom) return b.nom;
    const caps = p.lampe ? capacites(p.lampe) : {};
    return C.etiquette(b.reglage, caps, COULEURS.concat(Array.isArray(doc().couleurs) ? doc().couleurs : []));
  }

  function teinteBloc(p, b, teinte) {
    if (p.sorte === 'salle') {
      const teintes = teintesAmbiance(b.scene);
      if (teintes.length) teinte.style.background = 'linear-gradient(to bottom, ' + teintes.map((t, i) => t + ' ' + (i * 100) / teintes.length + '% ' + ((i + 1) * 100) / teintes.length + '%').join(', ') + ')';
      else teinte.classList.add('noire');
      return;
    }
    const r = b.reglage || {};
    const caps = p.lampe ? capacites(p.lampe) : {};
    if (r.allumee !== true) teinte.classList.add('hachures');
    else if (EFFETS_COULEUR.includes(r.effet)) teinte.classList.add('multi');
    else if (caps.couleur === 'aucune') teinte.style.background = '#e8d9b8';
    else teinte.style.background = Array.isArray(r.couleur) ? vue(r.couleur) : 'red';
  }

  function elementBloc(p, b) {
    const libelle = etiquetteBloc(p, b);
    const teinte = el('span', { classe: 'bloc-teinte' });
    teinteBloc(p, b, teinte);
    const element = el('div', {
      classe: 'bloc' + (selection.has(b.cle) ? ' choisi' : ''), 'data-cle': b.cle, role: 'button',
      'aria-label': 'Bloc ' + libelle + ', piste ' + p.nom + ', de ' + minutesFines(b.debut) + ' à ' + minutesFines(b.debut + b.duree),
    }, teinte, el('span', { classe: 'bloc-nom', texte: libelle }), el('span', { classe: 'bord bord-debut' }), el('span', { classe: 'bord bord-fin' }));
    placer(element, b.debut, b.duree);
    return element;
  }

  // Only the blocks near the visible part of the tracks are in the page: half a visible width
  // and half a visible height on each side, drawn again when the view comes within a quarter of
  // that edge. Held blocks and the focused one stay whatever the view.
  function vueDesPistes() {
    const large = largeurVisible() / echelle;
    const haut = e.pistes.clientHeight || 600;
    return { gauche: e.pistes.scrollLeft / echelle, large, haut, dessus: e.pistes.scrollTop };
  }

  function zoneVoulue() {
    const v = vueDesPistes();
    return { t1: v.gauche - v.large / 2, t2: v.gauche + 1.5 * v.large, y1: v.dessus - v.haut / 2, y2: v.dessus + 1.5 * v.haut };
  }

  function zoneCouverte() {
    const v = vueDesPistes();
    return v.gauche - v.large / 4 >= dessines.t1 && v.gauche + 1.25 * v.large <= dessines.t2
      && v.dessus - v.haut / 4 >= dessines.y1 && v.dessus + 1.25 * v.haut <= dessines.y2;
  }

  function gardeDansLaPage(cle, element) {
    return element === document.activeElement || (geste && geste.tenus && geste.tenus.some((x) => x.cle === cle));
  }

  const cleFocale = () => [...selection][0] || (pistes.find((p) => p.blocs.length) || { blocs: [{}] }).blocs[0].cle;

  function dessinerBlocsProches(force = false) {
    // Rows built anew hold no block yet. Before the view knows its scale (a hidden page) none is
    // drawn: the first measure draws them.
    if (force) dessines = { t1: 0, t2: -1, y1: 0, y2: -1 };
    if (!ouvert || !e.rangees || !echelle || (!force && zoneCouverte())) return;
    const z = zoneVoulue();
    dessines = z;
    const focal = cleFocale();
    for (const ligne of e.rangees.children) {
      const p = pisteDe(ligne.getAttribute('data-piste'));
      if (!p) continue;
      const ligneVue = ligne.offsetTop + ligne.offsetHeight >= z.y1 && ligne.offsetTop <= z.y2;
      for (const b of p.blocs) {
        const entree = index.get(b.cle);
        if (!entree) continue;
        const voulu = (ligneVue && b.debut + b.duree >= z.t1 && b.debut <= z.t2) || b.cle === focal;
        if (voulu && !entree.element) {
          entree.element = elementBloc(p, b);
          entree.element.tabIndex = -1;
          p.couloir.appendChild(entree.element);
          const tenu = geste && geste.tenus && geste.tenus.find((x) => x.cle === b.cle);
          if (tenu) {
            tenu.element = entree.element;
            tenu.element.classList.add('tenu');
          }
        } else if (!voulu && entree.element && !gardeDansLaPage(b.cle, entree.element)) {
          entree.element.remove();
          entree.element = null;
        }
      }
    }
    // One block of the tracks takes the Tab key: the first chosen one, else the first block.
    for (const [cle, { element }] of index) if (element) element.tabIndex = cle === focal ? 0 : -1;
  }

  function placer(element, debut, duree) {
    element.style.setProperty('--debut', debut);
    element.style.setProperty('--duree', duree);
  }

  // A held block follows the pointer by a transform of its drawn place: no layout per frame.
  function montrerDecale(x, debut) {
    if (!x.element) return;
    x.element.style.transform = debut === x.debut ? '' : 'translateX(' + (debut - x.debut) * echelle + 'px)';
  }

  function poserTenu(x, debut, duree) {
    if (!x.element) return;
    x.element.style.transform = '';
    placer(x.element, debut, duree);
  }

  // ---- The view: scale, scroll, ruler tile, playhead.

  const largeurVisible = () => Math.max(1, (e.pistes ? e.pistes.clientWidth : 0) - largeurNoms);
  const toutVoirEchelle = () => Math.min(ECHELLE_MAX, largeurVisible() / Math.max(1, longueur()));

  function installerVue() {
    if (!ouvert || !e.pistes.clientWidth) return;
    largeurNoms = window.innerWidth <= 1180 ? 140 : 168;
    e.fond.style.setProperty('--noms', largeurNoms + 'px');
    const mini = toutVoirEchelle();
    if (!echelle) {
      echelle = borner(largeurVisible() / 60, mini, ECHELLE_MAX);
      poserEchelle(echelle);
      e.pistes.scrollLeft = Math.max(0, lu.position * echelle - largeurVisible() / 3);
    } else {
      poserEchelle(Math.max(echelle, mini));
      e.pistes.scrollLeft = defilement;
    }
    dessinerRegle(true);
    suivreVue();
  }

  function poserEchelle(x) {
    echelle = Math.min(ECHELLE_MAX, x);
    e.fond.style.setProperty('--echelle', echelle);
  }

  function zoomer(facteur, ancreX = null) {
    if (!ouvert) return;
    const vis = largeurVisible();
    const x = ancreX === null ? vis / 2 : ancreX;
    const t = (e.pistes.scrollLeft + x) / echelle;
    poserEchelle(borner(echelle * facteur, toutVoirEchelle(), ECHELLE_MAX));
    e.pistes.scrollLeft = Math.max(0, t * echelle - x);
    defilement = e.pistes.scrollLeft;
    dessinerRegle(true);
    suivreVue();
  }

  function toutVoir() {
    poserEchelle(toutVoirEchelle());
    e.pistes.scrollLeft = 0;
    defilement = 0;
    dessinerRegle(true);
    suivreVue();
  }

  function suivreVue() {
    if (!ouvert) return;
    const L = longueur();
    const gauche = e.pistes.scrollLeft / echelle;
    e.cadreVu.style.left = borner(gauche / L) * 100 + '%';
    e.cadreVu.style.width = borner(largeurVisible() / echelle / L) * 100 + '%';
    dessinerRegle(false);
    dessinerBlocsProches();
  }

  // The relief drawn in a tile of at most three visible widths and 8192 physical pixels,
  // placed where the view is, drawn again only near its edges.
  function dessinerRegle(force) {
    if (!ouvert || !echelle) return;
    const vis = largeurVisible();
    const x = e.pistes.scrollLeft;
    const dpr = window.devicePixelRatio || 1;
    const dedans = x >= tuile.x0 + vis / 4 - 1 && x + vis <= tuile.x0 + tuile.largeur - vis / 4 + 1;
    if (!force && tuile.echelle === echelle && (dedans || tuile.largeur >= longueur() * echelle - 1)) return;
    const total = longueur() * echelle;
    const largeur = Math.min(3 * vis, Math.floor(8192 / dpr), Math.ceil(total));
    const x0 = borner(x - vis, 0, Math.max(0, total - largeur));
    tuile = { x0, largeur, echelle };
    const c = e.canevas;
    c.width = Math.max(1, Math.round(largeur * dpr));
    c.height = Math.round(58 * dpr);
    c.style.width = largeur + 'px';
    c.style.left = largeurNoms + x0 + 'px';
    const g = c.getContext('2d');
    g.setTransform(dpr, 0, 0, dpr, 0, 0);
    g.clearRect(0, 0, largeur, 58);
    const an = analyseDe(acteChoisi);
    if (an && an.cretes.length) {
      g.fillStyle = 'rgba(255, 255, 255, 0.35)';
      const pas = an.pas > 0 ? an.pas : 0.02;
      for (let px = 0; px < c.width; px += 1) {
        const t0 = (x0 + px / dpr) / echelle;
        const t1 = (x0 + (px + 1) / dpr) / echelle;
        let m = 0;
        for (let i = Math.floor(t0 / pas); i <= Math.min(an.cretes.length - 1, Math.floor(t1 / pas)); i += 1) m = Math.max(m, an.cretes[i] || 0);
        const h = Math.max(1, 17 * (m / 255));
        g.fillRect(px / dpr, 37 - h, 1 / dpr, 2 * h);
      }
      if (echelle >= 8) {
        g.fillStyle = '#ffb224';
        an.temps.forEach((t, i) => {
          const px = t * echelle - x0;
          if (px < 0 || px > largeur) return;
          const f = typeof an.forces[i] === 'number' ? an.forces[i] : 172;
          const h = 6 + 4 * borner((f - 89) / 166);
          g.fillRect(px, 58 - h, 1, h);
        });
      }
    }
    const pasRegle = C.pasDeRegle(echelle);
    g.fillStyle = 'rgba(255, 255, 255, 0.6)';
    g.font = '10.5px sans-serif';
    for (let t = Math.ceil(x0 / echelle / pasRegle) * pasRegle; t * echelle <= x0 + largeur; t += pasRegle) {
      const px = t * echelle - x0;
      g.fillRect(px, 0, 1, 16);
      g.fillText(typo(pasRegle < 1 ? minutesFines(t) : minutes(t)), px + 3, 11);
    }
  }

  // ---- Analysis of the music.

  async function chargerAnalyse() {
    const a = acteChoisi;
    if (!a || !a.musique) return;
    const m = a.musique;
    if (analyses.has(m) || enAnalyse.has(m) || echecs.has(m)) return;
    enAnalyse.add(m);
    avancement = null;
    statut();
    try {
      const r = await invoke('analyser_musique', { musique: m });
      const nombres = (l) => (Array.isArray(l) ? l.map((x) => (typeof x === 'number' && Number.isFinite(x) ? x : 0)) : []);
      const n = (x, d = 0) => (typeof x === 'number' && Number.isFinite(x) ? x : d);
      analyses.set(m, { duree: n(r && r.duree), pas: n(r && r.pas, 0.02) || 0.02, cretes: nombres(r && r.cretes), temps: nombres(r && r.temps), forces: nombres(r && r.forces) });
    } catch (err) {
      echecs.add(m);
    }
    enAnalyse.delete(m);
    if (ouvert && acteChoisi && acteChoisi.musique === m) {
      statut();
      dessinerPistes();
      dessinerRegle(true);
      suivreVue();
    }
  }
  listen('analyse', (p) => {
    if (!p || !enAnalyse.has(p.musique)) return;
    avancement = typeof p.avancement === 'number' ? p.avancement : null;
    if (ouvert) statut();
  });

  // ---- Playhead and the frame loop.

  function position() {
    if (!lu.joue) return lu.position;
    return borner(lu.position + (performance.now() - lu.quand) / 1000, 0, longueur());
  }

  function apercu(a) {
    if (!ouvert) return;
    const s = a && a.spectacle && acteChoisi && a.spectacle.id === acteChoisi.id ? a.spectacle : null;
    lu = { position: s ? s.position || 0 : 0, quand: performance.now(), joue: !!(s && s.joue && !s.finie) };
    if (!geste && Math.abs(longueur() - longueurVue) > 0.01) {
      dessinerPistes();
      dessinerPanneau();
      dessinerRegle(true);
    }
    poserTete(position());
    relancerBoucle();
  }

  // The playhead's time is set on its two elements only: a variable set on the tracks'
  // background would make the style of every block be computed again at each frame.
  function marquerTete(t) {
    e.tete.style.setProperty('--tete', t);
    e.marqueTete.style.setProperty('--tete', t);
  }

  // While playing, a line that leaves the view to the right brings the view along; a view
  // the user scrolled elsewhere (the line already out of it) is left where it is.
  let teteEnVue = true;
  function poserTete(t) {
    if (!ouvert) return;
    marquerTete(t);
    const x = t * echelle;
    const vis = largeurVisible();
    const g = e.pistes.scrollLeft;
    const enVue = x >= g && x <= g + vis;
    if (lu.joue && !geste && !enVue && teteEnVue && x > g + vis) {
      e.pistes.scrollLeft = Math.max(0, x - 24);
      teteEnVue = true;
      return;
    }
    teteEnVue = enVue;
  }

  function doitTourner() {
    return ouvert && composition && vueCourante() === 'spectacle' && (lu.joue || !!geste);
  }

  function relancerBoucle() {
    if (boucle || !doitTourner()) return;
    boucle = requestAnimationFrame(tour);
  }
  function arreterBoucle() {
    if (boucle) cancelAnimationFrame(boucle);
    boucle = 0;
  }
  function tour() {
    boucle = 0;
    if (!doitTourner()) return;
    if (geste && geste.moved) {
      defilerAuBord();
      calculerGeste();
    } else if (!geste || geste.sorte !== 'regle') {
      poserTete(position());
    }
    boucle = requestAnimationFrame(tour);
  }

  // Near an edge of the tracks area the view scrolls by itself, both ways; the tracks' edges are
  // those left visible by the name column and the ruler, which stay in place.
  function defilerAuBord() {
    if (geste.sorte === 'tuile' && !e.pistes.contains(document.elementFromPoint(geste.x, geste.y))) return;
    const { gauche, droite, haut, bas } = geste.bords;
    e.pistes.scrollLeft += C.defilementAuBord(geste.x - gauche, droite - geste.x);
    e.pistes.scrollTop += C.defilementAuBord(geste.y - haut, bas - geste.y);
  }

  // The visible part of the tracks, measured once at the start of a gesture.
  function bordsDesPistes() {
    const r = e.pistes.getBoundingClientRect();
    return {
      gauche: r.left + largeurNoms, droite: r.left + e.pistes.clientWidth, haut: r.top + e.regle.offsetHeight, bas: r.top + e.pistes.clientHeight,
    };
  }

  // ---- Lighting the act.

  function brancher() {
    if (!acteChoisi || (etatSpectacle && etatSpectacle.feltanes)) return;
    const maintenant = performance.now();
    if (maintenant - dernierBranchement < 1500) return;
    dernierBranchement = maintenant;
    invoke('suivre_acte', { id: acteChoisi.id }).catch((err) => console.error(err));
  }

  // A composing gesture: the lamps follow the act first, then the change goes out.
  function brancherPuis(changement, ...args) {
    brancher();
    return changement(...args);
  }

  // ---- Pointer gestures.

  // During a gesture the tracks' box is measured once: a frame reads no layout.
  const boitePistes = () => (geste && geste.boite) || e.pistes.getBoundingClientRect();

  function tempsA(clientX) {
    const r = boitePistes();
    return (clientX - r.left - largeurNoms + e.pistes.scrollLeft) / echelle;
  }

  function pisteSous(clientY) {
    for (const ligne of e.rangees.children) {
      const r = ligne.getBoundingClientRect();
      if (clientY >= r.top && clientY < r.bottom) return pisteDe(ligne.getAttribute('data-piste'));
    }
    return null;
  }

  function brancherPointeur() {
    e.pistes.addEventListener('pointerdown', presserPistes);
    e.pistes.addEventListener('pointermove', bougerPointeur);
    e.pistes.addEventListener('pointerup', lacherPointeur);
    e.pistes.addEventListener('pointercancel', () => abandonnerGeste());
    e.pistes.addEventListener('lostpointercapture', (ev) => {
      if (geste && geste.pointeur === ev.pointerId && !geste.fini) abandonnerGeste();
    });
    e.pistes.addEventListener('scroll', () => {
      defilement = e.pistes.scrollLeft;
      suivreVue();
    });
    e.pistes.addEventListener('wheel', (ev) => {
      if (!ev.ctrlKey) return;
      ev.preventDefault();
      const r = e.pistes.getBoundingClientRect();
      zoomer(borner(Math.exp(-ev.deltaY * 0.004), 1 / 1.5, 1.5), ev.clientX - r.left - largeurNoms);
    }, { passive: false });
  }

  function commencer(ev, g) {
    geste = { ...g, pointeur: ev.pointerId, x0: ev.clientX, y0: ev.clientY, x: ev.clientX, y: ev.clientY, moved: false, alt: ev.altKey, ctrl: ev.ctrlKey || ev.metaKey, boite: e.pistes.getBoundingClientRect(), bords: bordsDesPistes() };
    e.pistes.setPointerCapture(ev.pointerId);
  }

  function presserPistes(ev) {
    if (ev.button !== 0 || geste || !echelle || !pistes.length) return;
    const cible = ev.target;
    if (cible.closest('.piste-nom') || cible.closest('.frise-coin')) return;
    const r = e.pistes.getBoundingClientRect();
    if (ev.clientX > r.left + e.pistes.clientWidth || ev.clientY > r.top + e.pistes.clientHeight) return;
    garderTravail();
    if (cible.closest('.frise-regle')) {
      brancher();
      commencer(ev, { sorte: 'regle', t: borner(tempsA(ev.clientX), 0, longueur()) });
      ev.preventDefault();
      return;
    }
    const elBloc = cible.closest('.bloc');
    if (elBloc) {
      const entree = index.get(elBloc.getAttribute('data-cle'));
      if (!entree) return;
      if (!entree.piste.modifiable) {
        message(entree.piste.texte);
        return;
      }
      const br = elBloc.getBoundingClientRect();
      const z = C.zone(ev.clientX - br.left, br.width);
      brancher();
      commencer(ev, { sorte: 'bloc', cle: entree.bloc.cle, mode: z === 'corps' ? 'deplacer' : 'etirer', bord: z });
      ev.preventDefault();
      return;
    }
    if (cible.closest('.piste-couloir')) {
      brancher();
      commencer(ev, { sorte: 'cadre', avant: new Set(selection) });
      ev.preventDefault();
    }
  }

  function presserTuile(ev, t) {
    if (ev.button !== 0 || geste) return;
    ev.preventDefault();
    garderTravail();
    geste = { sorte: 'tuile', tuile: tuileVive(t), pointeur: ev.pointerId, x0: ev.clientX, y0: ev.clientY, x: ev.clientX, y: ev.clientY, moved: false, alt: ev.altKey, ctrl: ev.ctrlKey, bords: bordsDesPistes() };
    ev.currentTarget.setPointerCapture(ev.pointerId);
    const source = ev.currentTarget;
    source.addEventListener('pointermove', bougerPointeur);
    source.addEventListener('pointerup', (u) => {
      source.removeEventListener('pointermove', bougerPointeur);
      lacherPointeur(u);
    }, { once: true });
    source.addEventListener('pointercancel', () => abandonnerGeste(), { once: true });
  }

  function bougerPointeur(ev) {
    if (!geste || ev.pointerId !== geste.pointeur) return;
    geste.x = ev.clientX;
    geste.y = ev.clientY;
    geste.alt = ev.altKey;
    if (!geste.moved && Math.hypot(ev.clientX - geste.x0, ev.clientY - geste.y0) >= SEUIL_GESTE) {
      geste.moved = true;
      preparerGlisse();
    }
    relancerBoucle();
  }

  function tolerance() {
    return aimant && !geste.alt ? 8 / echelle : 0;
  }

  function candidatsSans(cles) {
    const an = analyseDe(acteChoisi);
    return C.candidats(pistes.map((p) => p.blocs), cles, an ? an.temps : [], position(), longueur());
  }

  function preparerGlisse() {
    const g = geste;
    if (g.sorte === 'tuile') {
      brancher();
      g.instants = candidatsSans([]);
      e.fantome.textContent = typo(g.tuile.nom);
      e.fantome.hidden = false;
    } else if (g.sorte === 'bloc') {
      const { piste, bloc } = index.get(g.cle);
      if (g.mode === 'deplacer') {
        if (!selection.has(g.cle)) {
          if (!g.ctrl) selection.clear();
          selection.add(g.cle);
        }
        const tenus = [];
        pistes.forEach((p, ip) => {
          if (!p.modifiable) return;
          for (const b of p.blocs) if (selection.has(b.cle)) tenus.push({ cle: b.cle, piste: p, ip, debut: b.debut, duree: b.duree, element: index.get(b.cle).element });
        });
        tenus.sort((x, y) => x.ip - y.ip || x.debut - y.debut);
        g.tenus = tenus;
        const cles = new Set(tenus.map((x) => x.cle));
        for (const x of tenus) x.autres = x.piste.blocs.filter((b) => !cles.has(b.cle));
        g.instants = candidatsSans([...cles]);
        g.prise = tempsA(g.x0) - bloc.debut;
        g.ref = bloc.debut;
        marquerChoix();
      } else {
        const autres = piste.blocs.filter((b) => b.cle !== g.cle);
        g.tenus = [{ cle: g.cle, piste, debut: bloc.debut, duree: bloc.duree, element: index.get(g.cle).element, autres }];
        g.bornes = C.bornesEtirement(autres, bloc, g.bord, longueur());
        g.instants = candidatsSans([g.cle]);
      }
      for (const x of g.tenus) if (x.element) x.element.classList.add('tenu');
      e.infobulle.hidden = false;
    }
    relancerBoucle();
  }

  const texteDuree = (d) => (d < 60 ? (Math.round(d * 10) / 10).toFixed(1).replace('.', ',') + ' s'
    : Math.floor(d / 60) + ' min ' + Math.floor(d % 60) + ' s');

  function bulle(debut, duree) {
    e.infobulle.textContent = typo(minutesFines(debut) + '→' + minutesFines(debut + duree) + ' · ' + texteDuree(duree));
    e.infobulle.style.left = geste.x + 14 + 'px';
    e.infobulle.style.top = geste.y - 34 + 'px';
  }

  function guide(instant) {
    e.guide.hidden = instant === null || instant === undefined;
    if (!e.guide.hidden) e.guide.style.setProperty('--t', instant);
  }

  function calculerGeste() {
    const g = geste;
    const L = longueur();
    if (g.sorte === 'regle') {
      g.t = borner(tempsA(g.x), 0, L);
      marquerTete(g.t);
    } else if (g.sorte === 'cadre') {
      calculerCadre();
    } else if (g.sorte === 'tuile') {
      e.fantome.style.left = g.x + 12 + 'px';
      e.fantome.style.top = g.y + 10 + 'px';
      const r = e.pistes.getBoundingClientRect();
      const dansPistes = g.x >= r.left + largeurNoms && g.x <= r.right && g.y >= r.top && g.y <= r.bottom;
      const p = dansPistes ? pisteSous(g.y) : null;
      for (const ligne of e.rangees.children) ligne.classList.toggle('survolee', !!p && ligne.getAttribute('data-piste') === p.cle);
      g.piste = p;
      if (!p) {
        e.ombre.hidden = true;
        guide(null);
        g.evaluation = null;
        return;
      }
      const a = aimanter(borner(tempsA(g.x), 0, L), g.instants);
      g.t = a.t;
      g.evaluation = evaluerPose(p, g.tuile, a.t, acteChoisi);
      guide(a.colle);
      const plan = g.evaluation.plan;
      e.ombre.hidden = false;
      e.ombre.classList.toggle('refusee', !!g.evaluation.refus);
      const ligne = e.rangees.querySelector('[data-piste="' + CSS.escape(p.cle) + '"]');
      e.ombre.style.top = ligne.offsetTop + 'px';
      e.ombre.style.height = ligne.offsetHeight + 'px';
      e.ombre.style.setProperty('--debut', plan ? plan.debut : a.t);
      e.ombre.style.setProperty('--duree', plan ? plan.duree : 0.5);
    } else if (g.mode === 'deplacer') {
      const tenu = g.tenus.find((x) => x.cle === g.cle);
      const brut = tempsA(g.x) - g.prise;
      const a = C.aimanterBloc(brut, tenu.duree, g.instants, tolerance());
      const decalage = a.debut - g.ref;
      const places = new Map();
      let refuse = false;
      for (const x of g.tenus) {
        const memes = g.tenus.filter((y) => y.piste === x.piste && places.has(y.cle)).map((y) => ({ debut: places.get(y.cle), duree: y.duree }));
        const d = C.placeLibre(x.autres.concat(memes), x.debut + decalage, x.duree, L);
        if (d === null) {
          refuse = true;
          places.set(x.cle, x.debut + decalage);
        } else places.set(x.cle, d);
      }
      g.places = places;
      g.refuse = refuse;
      for (const x of g.tenus) {
        montrerDecale(x, places.get(x.cle));
        if (x.element) x.element.classList.toggle('refuse', refuse);
      }
      guide(a.colle);
      bulle(places.get(g.cle), tenu.duree);
    } else {
      const x = g.tenus[0];
      const a = aimanter(tempsA(g.x), g.instants);
      const t = borner(a.t, g.bornes[0], g.bornes[1]);
      guide(a.colle !== null && Math.abs(a.colle - t) <= 0.006 ? a.colle : null);
      if (g.bord === 'debut') {
        g.debut = t;
        g.duree = C.auMillieme(x.debut + x.duree - t);
      } else {
        g.debut = x.debut;
        g.duree = C.auMillieme(t - x.debut);
      }
      poserTenu(x, g.debut, g.duree);
      bulle(g.debut, g.duree);
    }
  }

  function aimanter(t, instants) {
    return C.aimanter(t, instants, tolerance());
  }

  function calculerCadre() {
    const g = geste;
    const fr = e.fond.getBoundingClientRect();
    const x1 = Math.min(g.x0, g.x);
    const x2 = Math.max(g.x0, g.x);
    const y1 = Math.min(g.y0, g.y);
    const y2 = Math.max(g.y0, g.y);
    Object.assign(e.cadre.style, { left: x1 - fr.left + 'px', top: y1 - fr.top + 'px', width: x2 - x1 + 'px', height: y2 - y1 + 'px' });
    e.cadre.hidden = false;
    const t1 = tempsA(x1);
    const t2 = tempsA(x2);
    const choisis = g.ctrl ? new Set(g.avant) : new Set();
    for (const ligne of e.rangees.children) {
      const p = pisteDe(ligne.getAttribute('data-piste'));
      const r = ligne.getBoundingClientRect();
      if (!p.modifiable || r.bottom < y1 || r.top > y2) continue;
      for (const b of p.blocs) if (b.debut + b.duree > t1 && b.debut < t2) choisis.add(b.cle);
    }
    selection = choisis;
    marquerChoix();
  }

  function marquerChoix() {
    for (const [cle, { element }] of index) if (element) element.classList.toggle('choisi', selection.has(cle));
  }

  function lacherPointeur(ev) {
    if (!geste || ev.pointerId !== geste.pointeur) return;
    const g = geste;
    g.fini = true;
    if (g.moved) {
      calculerGeste();
      finirGlisse(g);
    } else {
      cliquer(g, ev);
    }
    nettoyerGeste();
    if (redessinAttendu) {
      redessinAttendu = false;
      dessinerPistes();
    }
  }

  function nettoyerGeste() {
    const g = geste;
    geste = null;
    if (g && e.pistes && e.pistes.hasPointerCapture && e.pistes.hasPointerCapture(g.pointeur)) e.pistes.releasePointerCapture(g.pointeur);
    if (!ouvert) return;
    e.fantome.hidden = true;
    e.infobulle.hidden = true;
    e.ombre.hidden = true;
    e.cadre.hidden = true;
    guide(null);
    for (const ligne of e.rangees.children) ligne.classList.remove('survolee');
    for (const [, { element }] of index) if (element) element.classList.remove('tenu', 'refuse');
  }

  function abandonnerGeste() {
    if (!geste) return false;
    const g = geste;
    if (g.tenus) for (const x of g.tenus) poserTenu(x, x.debut, x.duree);
    if (g.sorte === 'cadre') {
      selection = g.avant;
      marquerChoix();
    }
    if (g.sorte === 'regle') poserTete(position());
    nettoyerGeste();
    if (redessinAttendu) {
      redessinAttendu = false;
      dessinerPistes();
    }
    return true;
  }

  function finirGlisse(g) {
    if (g.sorte === 'regle') allerA(g.t);
    else if (g.sorte === 'cadre') {
      panneauOuvert = selection.size > 0;
      dessinerPanneau();
    } else if (g.sorte === 'tuile') {
      if (g.piste) poser(g.piste, g.tuile, g.t);
    } else if (g.mode === 'deplacer') {
      if (g.refuse) {
        for (const x of g.tenus) poserTenu(x, x.debut, x.duree);
        message('Il y a déjà un bloc à cet endroit de la piste.');
        return;
      }
      for (const x of g.tenus) poserTenu(x, g.places.get(x.cle), x.duree);
      const changes = g.tenus.filter((x) => Math.abs(g.places.get(x.cle) - x.debut) > 1e-6)
        .map((x) => ({ cle: x.cle, piste: x.piste.cle, debut: g.places.get(x.cle), duree: x.duree }));
      if (changes.length) nouveauxInstants(changes);
    } else {
      const x = g.tenus[0];
      if (Math.abs(g.debut - x.debut) > 1e-6 || Math.abs(g.duree - x.duree) > 1e-6) {
        nouveauxInstants([{ cle: x.cle, piste: x.piste.cle, debut: g.debut, duree: g.duree }]);
      }
    }
  }

  function cliquer(g, ev) {
    if (g.sorte === 'regle') allerA(g.t);
    else if (g.sorte === 'cadre') {
      if (!g.ctrl) {
        selection.clear();
        panneauOuvert = false;
        marquerChoix();
        dessinerPanneau();
      }
    } else if (g.sorte === 'tuile') cliquerTuile(g.tuile);
    else {
      const entree = index.get(g.cle);
      const maintenant = performance.now();
      if (!g.ctrl && dernierClic.cle === g.cle && maintenant - dernierClic.quand < 350) {
        dernierClic = { cle: null, quand: 0 };
        allerA(entree.bloc.debut);
        return;
      }
      dernierClic = { cle: g.cle, quand: maintenant };
      if (g.ctrl) {
        if (selection.has(g.cle)) selection.delete(g.cle);
        else selection.add(g.cle);
      } else selection = new Set([g.cle]);
      panneauOuvert = selection.size > 0;
      marquerChoix();
      dessinerPanneau();
      if (entree && entree.element) entree.element.focus({ preventScroll: true });
    }
    void ev;
  }

  // ---- Changes.

  const sansCle = (b) => {
    const { cle, ...reste } = b;
    void cle;
    return reste;
  };

  function voieDe(a, id, creer) {
    a.voies = a.voies || [];
    let v = a.voies.find((x) => seule(x, id));
    if (!v && creer) {
      const l = lampesDoc().find((x) => x.id === id);
      v = { id: 'v-' + id, nom: l ? l.nom : id, lampes: [id], muette: false, blocs: [] };
      a.voies.push(v);
    }
    return v;
  }

  // Lamp blocks take their new instants in their lane; whole-room blocks go through the
  // cue marks. Keys that move are followed by the selection.
  function appliquerInstants(a, changes) {
    const L = longueur(a);
    const salle = changes.filter((c) => c.piste === 'salle');
    if (salle.length) {
      const blocs = C.blocsDeSalle(a.reperes || [], L);
      for (const c of salle) {
        const b = blocs.find((x) => x.cle === c.cle);
        if (b) Object.assign(b, { debut: c.debut, duree: c.duree });
      }
      a.reperes = C.momentsDeSalle(blocs, L);
    }
    for (const v of a.voies || []) {
      for (const b of v.blocs || []) {
        const c = changes.find((x) => x.piste !== 'salle' && x.cle === b.id && seule(v, x.piste));
        if (c) Object.assign(b, { debut: c.debut, duree: c.duree });
      }
      if (v.blocs) v.blocs.sort((x, y) => x.debut - y.debut);
    }
    return a;
  }

  function nouveauxInstants(changes) {
    for (const c of changes) {
      if (c.piste === 'salle' && selection.has(c.cle)) {
        selection.delete(c.cle);
        selection.add('s' + Math.round(C.arrondir(c.debut) * 1000));
      }
    }
    return changerActe((a) => appliquerInstants(a, changes));
  }

  const nouvelId = () => 'b-' + Date.now().toString(36) + '-' + (compteur += 1);
  const TEXTES_REFUS = {
    uneCouleur: 'Cette lampe n’a qu’une couleur.',
    neBougePas: 'Cette lampe ne bouge pas.',
  };

  function lampesAvecCapacites() {
    return lampesDoc().map((l) => ({ id: l.id, caps: capacites(l) }));
  }

  // Evaluates a drop of `tuile` at `t` on track `p` of act `a`: a refusal, or the way to
  // apply it to a copy of the act.
  function evaluerPose(p, tuileP, t, a, idNeuf = null) {
    if (!p.modifiable) return { refus: p.texte };
    if (lampeSansFiche(p)) return { refus: SANS_FICHE };
    const L = longueur(a);
    const seuil = 8 / echelle;
    if (p.sorte === 'salle') {
      const tous = C.blocsDeSalle(a.reperes || [], L);
      const montres = C.blocsMontres(tous);
      const plan = C.planDePose(tous, t, { longueur: L, seuil, duree: null });
      if (!plan) return { refus: PAS_DE_PLACE };
      const sur = plan.sur ? montres.find((b) => b.cle === plan.sur) : null;
      const r = C.sceneDeTuile(tuileP, sur && plan.sorte !== 'neuf' ? sur.scene : {}, lampesAvecCapacites(), DEFAUT_REGLAGE, sur ? sur.nom : '');
      if (r.noir) {
        if (!sur) return { refus: 'Ici, la salle est déjà éteinte.' };
        if (plan.sorte === 'remplace') {
          return { plan, cle: null, appliquer: (x) => { x.reperes = C.momentsDeSalle(tous.filter((b) => b.cle !== sur.cle), L); } };
        }
        return {
          plan,
          cle: sur.cle,
          appliquer: (x) => {
            const blocs = tous.map((b) => (b.cle === sur.cle ? { ...b, duree: C.auMillieme(plan.debut - b.debut), noirApres: true, depart: passage } : b));
            x.reperes = C.momentsDeSalle(blocs, L);
          },
        };
      }
      const cle = plan.sorte === 'remplace' ? sur.cle : 's' + Math.round(plan.debut * 1000);
      const contenu = plan.sorte === 'remplace' ? { nom: r.nom, scene: r.scene }
        : { cle, nom: r.nom, scene: r.scene, arrivee: passage, depart: passage, noirApres: false, ouvert: false };
      return { plan, cle, appliquer: (x) => { x.reperes = C.momentsDeSalle(C.appliquerPose(tous, plan, contenu), L); } };
    }
    const voie = (a.voies || []).find((v) => seule(v, p.cle));
    const blocs = (voie ? voie.blocs || [] : []).map((b) => ({ ...b, cle: b.id }));
    const an = analyseDe(a);
    const plan = C.planDePose(blocs, t, { longueur: L, seuil, duree: C.dureeParDefaut(t, an ? an.temps : []) });
    if (!plan) return { refus: PAS_DE_PLACE };
    const sur = plan.sur ? blocs.find((b) => b.cle === plan.sur) : null;
    const base = sur ? { ...DEFAUT_REGLAGE, ...sur.reglage } : C.reglageDessous(a, p.cle, plan.debut, DEFAUT_REGLAGE);
    const r = C.contenuDeTuile(tuileP, base, capacites(p.lampe), DEFAUT_REGLAGE, p.cle);
    if (r.refus) {
      if (r.refus === 'nAllumePas') return { refus: '« ' + tuileP.nom + ' » n’allume pas cette lampe. Pour l’éteindre, glissez « Noir ».' };
      return { refus: TEXTES_REFUS[r.refus] || PAS_DE_PLACE };
    }
    if (plan.sorte === 'remplace') {
      return { plan, cle: sur.cle, appliquer: (x) => { voieDe(x, p.cle, true).blocs = C.appliquerPose(blocs, plan, { reglage: r.reglage }).map(sansCle); } };
    }
    const id = idNeuf || nouvelId();
    const contenu = { id, cle: id, debut: plan.debut, duree: plan.duree, nom: '', reglage: r.reglage, arrivee: passage, depart: passage, boutons: sur ? cloner(sur.boutons || []) : [] };
    return { plan, cle: id, appliquer: (x) => { voieDe(x, p.cle, true).blocs = C.appliquerPose(blocs, plan, contenu).map(sansCle); } };
  }

  function poser(p, tuileP, t) {
    const ev = evaluerPose(p, tuileP, t, acteChoisi);
    if (ev.refus) {
      message(ev.refus);
      return Promise.resolve(false);
    }
    if (ev.cle) selection = new Set([ev.cle]);
    panneauOuvert = selection.size > 0;
    const idNeuf = p.sorte === 'lampe' && ev.plan.sorte !== 'remplace' ? ev.cle : null;
    return changerActe((a) => {
      const encore = evaluerPose(p, tuileP, t, a, idNeuf);
      if (!encore.refus) encore.appliquer(a);
    });
  }

  function cliquerTuile(t) {
    if (['ambiance', 'noir', 'scene'].includes(t.sorte)) {
      ajouterMoment(t.nom, t.sorte === 'noir' ? {} : t.scene);
      return;
    }
    const seul = selection.size === 1 ? index.get([...selection][0]) : null;
    if (!seul || seul.piste.sorte !== 'lampe') {
      message('Glissez cette tuile sur une piste, à l’endroit de la musique où vous la voulez.');
      return;
    }
    if (lampeSansFiche(seul.piste)) {
      message(SANS_FICHE);
      return;
    }
    const r = C.contenuDeTuile(t, { ...DEFAUT_REGLAGE, ...seul.bloc.reglage }, capacites(seul.piste.lampe), DEFAUT_REGLAGE, seul.piste.cle);
    if (r.refus) {
      message(TEXTES_REFUS[r.refus] || PAS_DE_PLACE);
      return;
    }
    brancher();
    reglerBloc(seul.piste.cle, seul.bloc.cle, () => r.reglage);
  }

  function reglerBloc(idLampe, cle, calcul) {
    return changerActe((a) => {
      const v = voieDe(a, idLampe, false);
      const b = v && (v.blocs || []).find((x) => x.id === cle);
      if (b) b.reglage = calcul(b.reglage);
    });
  }

  function retirer() {
    const cles = [...selection].filter((c) => index.has(c) && index.get(c).piste.modifiable);
    if (!cles.length) return;
    brancher();
    selection = new Set();
    panneauOuvert = false;
    const ids = new Set(cles);
    changerActe((a) => {
      const L = longueur(a);
      if (cles.some((c) => index.get(c) && index.get(c).piste.sorte === 'salle')) {
        a.reperes = C.momentsDeSalle(C.blocsDeSalle(a.reperes || [], L).filter((b) => !ids.has(b.cle)), L);
      }
      for (const v of a.voies || []) {
        if (Array.isArray(v.blocs) && Array.isArray(v.lampes) && v.lampes.length === 1) v.blocs = v.blocs.filter((b) => !ids.has(b.id));
      }
    });
    dessinerPanneau();
  }

  function copier() {
    pressePapier = [];
    for (const cle of selection) {
      const x = index.get(cle);
      if (x && x.piste.modifiable) pressePapier.push({ piste: x.piste.cle, bloc: cloner(x.bloc) });
    }
    pressePapier.sort((a, b) => a.bloc.debut - b.bloc.debut);
  }

  // Places copies from `ancre`, all or nothing.
  function placerCopies(copies, ancre, refus) {
    if (!copies.length) return;
    const L = longueur();
    const premier = copies[0].bloc.debut;
    const placees = [];
    for (const c of copies) {
      const p = pisteDe(c.piste);
      const voulu = C.arrondir(ancre + c.bloc.debut - premier);
      if (!p || !p.modifiable || p.sorte === 'autre' || lampeSansFiche(p)) return message(refus);
      const autres = p.blocs.concat(placees.filter((x) => x.piste === c.piste).map((x) => x.bloc));
      const d = C.placeLibre(autres, voulu, c.bloc.duree, L);
      if (d === null || Math.abs(d - voulu) > 0.011) return message(refus);
      const id = p.sorte === 'salle' ? 's' + Math.round(d * 1000) : nouvelId();
      placees.push({ piste: c.piste, bloc: { ...cloner(c.bloc), debut: d, cle: id, id: p.sorte === 'salle' ? undefined : id } });
    }
    selection = new Set(placees.map((x) => x.bloc.cle));
    panneauOuvert = true;
    return changerActe((a) => {
      const salle = placees.filter((x) => x.piste === 'salle').map((x) => {
        const { id, ...b } = x.bloc;
        void id;
        return b;
      });
      if (salle.length) {
        const Lx = longueur(a);
        a.reperes = C.momentsDeSalle(C.blocsDeSalle(a.reperes || [], Lx).concat(salle), Lx);
      }
      for (const x of placees.filter((y) => y.piste !== 'salle')) {
        const v = voieDe(a, x.piste, true);
        v.blocs = (v.blocs || []).concat([sansCle(x.bloc)]).sort((m, n) => m.debut - n.debut);
      }
    });
  }

  function coller() {
    if (!pressePapier.length) {
      message('Rien à coller : copiez d’abord un bloc (Ctrl+C).');
      return;
    }
    brancher();
    placerCopies(pressePapier, C.arrondir(position()), 'La place est prise : rien n’a été collé.');
  }

  function dupliquer() {
    const choisis = [...selection].map((c) => index.get(c)).filter((x) => x && x.piste.modifiable)
      .map((x) => ({ piste: x.piste.cle, bloc: cloner(x.bloc) })).sort((a, b) => a.bloc.debut - b.bloc.debut);
    if (!choisis.length) return;
    const finMax = Math.max(...choisis.map((x) => x.bloc.debut + x.bloc.duree));
    brancher();
    placerCopies(choisis, finMax, 'Il n’y a pas la place de le dupliquer juste après.');
  }

  // ---- Bursts: arrows and held sliders, tried live and kept as one change.

  const essai = { minuterie: null, enVol: false, dernier: 0, attend: false, corps: null };

  // Every trial on the lamps goes out here: at most one every 100 ms and one at a time; a body
  // given while one waits replaces it, so the latest state wins.
  function envoyerEssai(corps) {
    essai.corps = corps;
    const maintenant = performance.now();
    if (essai.enVol || maintenant - essai.dernier < 100) {
      essai.attend = true;
      if (!essai.minuterie && !essai.enVol) {
        essai.minuterie = setTimeout(() => {
          essai.minuterie = null;
          relancerEssai();
        }, 100 - (maintenant - essai.dernier));
      }
      return;
    }
    essai.attend = false;
    essai.dernier = maintenant;
    essai.enVol = true;
    essai.corps = null;
    invoke('essayer_acte', { acte: corps }).catch((err) => console.error(err)).finally(() => {
      essai.enVol = false;
      if (essai.attend) relancerEssai();
    });
  }

  function relancerEssai() {
    if (essai.corps) envoyerEssai(essai.corps);
    else essai.attend = false;
  }

  // The burst's state tried on the lamps.
  function essayer() {
    if (!travail) return;
    travail.essaye = true;
    const a = travail.copie;
    const corps = { id: a.id };
    if (travail.salle) corps.reperes = a.reperes;
    if (travail.lampes && voiesModif(acteChoisi)) corps.voies = a.voies;
    envoyerEssai(corps);
  }

  // After a burst that was not kept: the act's own cue marks and lanes back on the lamps.
  function remettreLampes() {
    const a = acteChoisi;
    if (!a) return;
    const corps = { id: a.id, reperes: a.reperes || [] };
    if (voiesModif(a)) corps.voies = a.voies || [];
    envoyerEssai(corps);
  }

  function garderTravail() {
    if (!travail) return Promise.resolve();
    const t = travail;
    travail = null;
    clearTimeout(t.minuterie);
    clearTimeout(essai.minuterie);
    essai.minuterie = null;
    essai.attend = false;
    essai.corps = null;
    const r = changerActe((a) => t.appliquer(a)).then((garde) => {
      if (garde !== true && t.essaye) remettreLampes();
    });
    return r;
  }

  function gardant(action) {
    garderTravail();
    return action();
  }

  function decaler(pas) {
    const L = longueur(acteChoisi);
    if (!travail || travail.sorte !== 'decalage') {
      garderTravail();
      const cles = [...selection].filter((c) => index.has(c) && index.get(c).piste.modifiable);
      if (!cles.length) return;
      const tenus = cles.map((c) => ({ cle: c, piste: index.get(c).piste.cle, debut: index.get(c).bloc.debut, duree: index.get(c).bloc.duree }));
      const autres = new Map(pistes.map((p) => [p.cle, p.blocs.filter((b) => !cles.includes(b.cle))]));
      travail = {
        sorte: 'decalage', decalage: 0, tenus, autres, L,
        salle: tenus.some((x) => x.piste === 'salle'), lampes: tenus.some((x) => x.piste !== 'salle'),
        appliquer: null, copie: null, essaye: false, minuterie: null,
      };
    }
    const t = travail;
    const d = C.arrondir(t.decalage + pas);
    const refuse = t.tenus.some((x) => {
      const debut = x.debut + d;
      return debut < -1e-6 || debut + x.duree > L + 1e-6
        || t.autres.get(x.piste).some((b) => debut < b.debut + b.duree - 1e-6 && debut + x.duree > b.debut + 1e-6);
    });
    if (refuse) {
      // A refused step changes nothing, but the burst still ends 400 ms after the last arrow;
      // a burst whose every step was refused has nothing to keep.
      if (!t.appliquer) travail = null;
      else garderApres(t);
      return;
    }
    brancher();
    t.decalage = d;
    const changes = t.tenus.map((x) => ({ cle: x.cle, piste: x.piste, debut: C.arrondir(x.debut + d), duree: x.duree }));
    t.appliquer = (a) => appliquerInstants(a, changes);
    t.copie = t.appliquer(cloner(acteChoisi));
    selection = new Set(t.tenus.map((x) => (x.piste === 'salle' ? 's' + Math.round(C.arrondir(x.debut + d) * 1000) : x.cle)));
    dessinerPistes();
    essayer();
    garderApres(t);
  }

  function garderApres(t) {
    clearTimeout(t.minuterie);
    t.minuterie = setTimeout(() => {
      if (travail === t) garderTravail();
    }, 400);
  }

  // A held slider of the panel: tried live, kept at release.
  function panneauVivant(idLampe, cle, changement) {
    if (!travail || travail.sorte !== 'panneau' || travail.cle !== cle) {
      garderTravail();
      travail = { sorte: 'panneau', cle, salle: false, lampes: true, changements: {}, copie: null, essaye: false, minuterie: null };
    }
    const t = travail;
    Object.assign(t.changements, changement, { allumee: true });
    t.appliquer = (a) => {
      const v = voieDe(a, idLampe, false);
      const b = v && (v.blocs || []).find((x) => x.id === cle);
      if (b) b.reglage = appliquerChangement({ ...DEFAUT_REGLAGE, ...cloner(b.reglage) }, t.changements);
      return a;
    };
    t.copie = t.appliquer(cloner(acteChoisi));
    brancher();
    essayer();
  }

  // ---- The block panel.

  function dessinerPanneau() {
    if (!ouvert) return;
    if (travail && travail.sorte === 'panneau') return;
    const choisis = [...selection].map((c) => index.get(c)).filter(Boolean);
    e.racine.classList.toggle('panneau-ouvert', panneauOuvert && choisis.length > 0);
    const fermer = bouton('Fermer', { classe: 'bouton petit fermer-panneau', onclick: () => { panneauOuvert = false; dessinerPanneau(); } });
    if (!choisis.length) {
      remplacer(e.panneau, el('h3', { texte: 'Aucun bloc choisi' }), el('p', { classe: 'aide', texte: 'Cliquez un bloc pour le régler.' }),
        el('p', { classe: 'aide', texte: REGLE_SUIVI }));
      return;
    }
    const actions = el('div', { classe: 'panneau-actions' },
      choisis.length === 1 ? bouton('Écouter depuis un peu avant', { classe: 'bouton', onclick: () => allerA(Math.max(0, choisis[0].bloc.debut - 2)) }) : null,
      bouton('Dupliquer', { classe: 'bouton', icone: 'copie', onclick: dupliquer }),
      bouton(choisis.length > 1 ? 'Retirer ces blocs' : 'Retirer ce bloc', { classe: 'bouton danger', icone: 'corbeille', onclick: retirer }));
    if (choisis.length > 1) {
      remplacer(e.panneau, fermer, el('h3', { texte: choisis.length + ' blocs choisis' }), passages(choisis), actions);
      return;
    }
    const { piste: p, bloc: b } = choisis[0];
    const plage = 'de ' + minutesFines(b.debut) + ' à ' + minutesFines(b.debut + b.duree) + ' · ' + texteDuree(b.duree);
    if (p.sorte === 'salle') {
      const ambiances = Array.isArray(doc().ambiances) ? doc().ambiances : [];
      const remplace = (nom, scene) => brancherPuis(changerActe, (a) => {
        const L = longueur(a);
        const blocs = C.blocsDeSalle(a.reperes || [], L).map((x) => (x.cle === b.cle ? { ...x, nom, scene: cloner(scene || {}) } : x));
        a.reperes = C.momentsDeSalle(blocs, L);
      });
      remplacer(e.panneau, fermer, el('h3', { texte: b.nom || 'Ambiance' }), el('p', { classe: 'aide', texte: plage }), pastilleAmbiance(b.scene),
        passages(choisis),
        el('h4', { texte: 'Remplacer par' }),
        el('div', { classe: 'remplacer-par' }, ambiances.map((a) => bouton(a.nom, { classe: 'bouton petit', 'aria-pressed': a.nom === b.nom, onclick: () => remplace(a.nom, a.scene) })),
          bouton('Réglage de l’écran Lampes', { classe: 'bouton petit', 'aria-pressed': b.nom === 'Réglage de l’écran Lampes', onclick: () => remplace('Réglage de l’écran Lampes', doc().scene) })),
        actions);
      return;
    }
    const l = p.lampe;
    const r = { ...DEFAUT_REGLAGE, ...(b.reglage || {}) };
    const ecrire = (changement, opts) => {
      if (opts && opts.panneau === false) {
        panneauVivant(l.id, b.cle, changement);
        return;
      }
      garderTravail();
      brancher();
      reglerBloc(l.id, b.cle, (ancien) => appliquerChangement({ ...DEFAUT_REGLAGE, ...cloner(ancien || {}) }, { ...changement, allumee: true }));
    };
    const allumer = (allumee) => brancherPuis(reglerBloc, l.id, b.cle, (x) => ({ ...DEFAUT_REGLAGE, ...x, allumee }));
    const fiche = ficheDe(l);
    remplacer(e.panneau, fermer, el('h3', { texte: l.nom }), el('p', { texte: etiquetteBloc(p, b) }), el('p', { classe: 'aide', texte: plage }),
      fiche ? el('div', { classe: 'choix bascule-bloc' },
        el('button', { type: 'button', 'aria-pressed': r.allumee === true, onclick: () => allumer(true) }, 'Allumée'),
        el('button', { type: 'button', 'aria-pressed': r.allumee !== true, onclick: () => allumer(false) }, 'Éteinte')) : null,
      fiche ? sectionsReglage(l, r, ecrire, { surBloc: true }) : el('p', { classe: 'avertissement', texte: SANS_FICHE }),
      passages(choisis), actions);
    for (const s of e.panneau.querySelectorAll('input[type=range]')) {
      s.addEventListener('pointerup', () => garderTravail());
      s.addEventListener('change', () => garderTravail());
    }
  }

  function passages(choisis) {
    const arrivees = new Set(choisis.map((x) => x.bloc.arrivee || 0));
    const departs = new Set(choisis.map((x) => x.bloc.depart || 0));
    const options = (valeurs) => {
      const liste = PASSAGES.slice();
      if (valeurs.size === 1) {
        const v = [...valeurs][0];
        if (!liste.some(([s]) => s === v)) liste.push([v, String(v).replace('.', ',') + ' s']);
      }
      return liste;
    };
    const touche = (x, avant) => {
      const blocs = x.piste.blocs;
      const i = blocs.findIndex((b) => b.cle === x.bloc.cle);
      const autre = avant ? blocs[i - 1] : blocs[i + 1];
      if (!autre) return false;
      return avant ? Math.abs(x.bloc.debut - (autre.debut + autre.duree)) <= 0.02 : Math.abs(autre.debut - (x.bloc.debut + x.bloc.duree)) <= 0.02;
    };
    const poserPassage = (cleP, valeur) => brancherPuis(changerActe, (a) => {
      const L = longueur(a);
      const salle = choisis.filter((x) => x.piste.sorte === 'salle').map((x) => x.bloc.cle);
      if (salle.length) {
        const blocs = C.blocsDeSalle(a.reperes || [], L).map((b) => (salle.includes(b.cle) ? { ...b, [cleP]: valeur } : b));
        a.reperes = C.momentsDeSalle(blocs, L);
      }
      for (const x of choisis.filter((y) => y.piste.sorte === 'lampe')) {
        const v = voieDe(a, x.piste.cle, false);
        const b = v && (v.blocs || []).find((y) => y.id === x.bloc.cle);
        if (b) b[cleP] = valeur;
      }
    });
    const un = choisis.length === 1 ? choisis[0] : null;
    const noteSuivant = 'Le bloc suivant est collé à celui-ci : c’est son arrivée qui fait le passage.';
    let depart;
    if (un && un.piste.sorte === 'salle' && touche(un, false)) depart = el('p', { classe: 'aide', texte: noteSuivant });
    else if (un && un.piste.sorte === 'salle' && un.bloc.ouvert) depart = null;
    else {
      depart = [choix(options(departs), departs.size === 1 ? [...departs][0] : null, (v) => poserPassage('depart', v), { etiquette: 'Départ' }),
        un && touche(un, false) ? el('p', { classe: 'aide', texte: noteSuivant }) : null];
    }
    return el('div', { classe: 'passages' },
      el('h4', { texte: 'Arrivée' }),
      choix(options(arrivees), arrivees.size === 1 ? [...arrivees][0] : null, (v) => poserPassage('arrivee', v), { etiquette: 'Arrivée' }),
      un && touche(un, true) ? el('p', { classe: 'aide', texte: 'Ce bloc touche le précédent : il arrive depuis lui.' }) : null,
      depart ? [el('h4', { texte: 'Départ' }), depart] : null);
  }

  function cliquerApercu(ev) {
    garderTravail();
    const r = ev.currentTarget.getBoundingClientRect();
    const t = borner((ev.clientX - r.left) / (r.width || 1)) * longueurActe(acteChoisi, etatSpectacle);
    allerA(t);
    if (ouvert) e.pistes.scrollLeft = Math.max(0, t * echelle - largeurVisible() / 3);
  }

  function aide() {
    fenetre('Composer un acte', [
      'La musique est dessinée en haut ; le trait montre où elle en est. Cliquez dans la musique pour y aller.',
      'Glissez une ambiance, une couleur, un effet ou un mouvement sur une piste : un bloc se pose. Ce que vous lâchez commence là où vous le lâchez.',
      'Tirez un bloc pour le déplacer, ses bords pour l’allonger ou le raccourcir. Cliquez-le pour le régler, à droite.',
      REGLE_SUIVI,
      'Pour éteindre la salle à un endroit, glissez « Noir » dessus.',
    ].map((t) => el('p', { texte: t })), [{ texte: 'Fermer', principal: true }]);
  }

  // ---- Keys.

  function touche(ev) {
    if (!ouvert) return false;
    const fleche = ev.key === 'ArrowLeft' || ev.key === 'ArrowRight';
    if (!fleche) garderTravail();
    const traite = () => {
      ev.preventDefault();
      return true;
    };
    if (ev.key === 'Escape') {
      if (abandonnerGeste()) return traite();
      if (selection.size) {
        selection.clear();
        marquerChoix();
        dessinerPanneau();
        return traite();
      }
      if (panneauOuvert && window.innerWidth < 1280) {
        panneauOuvert = false;
        dessinerPanneau();
        return traite();
      }
      return false;
    }
    if (geste) return true;
    if (ev.repeat && !fleche) return false;
    const ctrl = (ev.ctrlKey || ev.metaKey) && !ev.altKey;
    const k = ev.key.toLowerCase();
    if (ctrl) {
      if (k === 'z' && !ev.shiftKey) annuler();
      else if (k === 'y' || (k === 'z' && ev.shiftKey)) retablir();
      else if (k === 'c') copier();
      else if (k === 'v') coller();
      else if (k === 'd') dupliquer();
      else if (k === 'a') {
        selection = new Set(pistes.filter((p) => p.modifiable).flatMap((p) => p.blocs.map((b) => b.cle)));
        panneauOuvert = selection.size > 0;
        marquerChoix();
        dessinerPanneau();
      } else return false;
      return traite();
    }
    if (ev.ctrlKey || ev.altKey || ev.metaKey) return false;
    if (ev.key === 'Delete' || ev.key === 'Backspace') retirer();
    else if (fleche) decaler((ev.key === 'ArrowLeft' ? -1 : 1) * (ev.shiftKey ? 1 : 0.1));
    else if (ev.key === 'Home') allerA(0);
    else if (ev.key === '+') zoomer(1.5);
    else if (ev.key === '-' || ev.key === '−') zoomer(1 / 1.5);
    else return false;
    return traite();
  }

  // ---- Entry points.

  function rafraichir() {
    if (!ouvert) return;
    poserTexte(vuesSpectacle.titre, acteChoisi ? acteChoisi.nom : '');
    dessinerPistes();
    dessinerPanneau();
    outils();
  }

  function fermer() {
    abandonnerGeste();
    arreterBoucle();
    if (ouvert && e.pistes) defilement = e.pistes.scrollLeft;
    const promesse = garderTravail();
    ouvert = false;
    if (observateur) observateur.disconnect();
    observateur = null;
    if (typeof Synchro !== 'undefined' && typeof Synchro.oublier === 'function') Synchro.oublier();
    return promesse;
  }

  function surVue() {
    if (!ouvert) return;
    dessinerPalette();
    installerVue();
    relancerBoucle();
  }

  function surCouleurs() {
    if (!ouvert) return;
    if (onglet === 'couleurs') dessinerPalette();
    dessinerPistes();
    dessinerPanneau();
  }

  function majSynchro() {
    outils();
  }

  return {
    rendre, rafraichir, apercu, touche, fermer, surVue, surCouleurs, majSynchro,
    // For the tests in the real window: the tracks as drawn and the scale.
    etat: () => ({ echelle, noms: largeurNoms, position: position(), selection: [...selection], pistes: pistes.map((p) => ({ cle: p.cle, modifiable: p.modifiable, blocs: p.blocs.map((b) => ({ cle: b.cle, debut: b.debut, duree: b.duree })) })) }),
  };
})();

// The lamps page tells of a named colour kept or removed.
function surCouleurs() {
  Frise.surCouleurs();
}
