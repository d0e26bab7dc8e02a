// The block panel: the settings of the chosen block (or blocks), tried live while a slider is
// held, the passage choices, and the click on the music's overview. Reads the selection and
// the tracks; changes go through the editing operations and the live trial.
// Shared state it reads or changes: etat.echelle, etat.index, etat.ouvert, etat.panneauOuvert,
// etat.selection, etat.travail.

(() => {
  const F = FriseCommun;
  const { C, SANS_FICHE, REGLE_SUIVI, e, doc, longueur, etat } = F;

  // A held slider of the panel: tried live, kept at release.
  function panneauVivant(idLampe, cle, changement) {
    if (!etat.travail || etat.travail.sorte !== 'panneau' || etat.travail.cle !== cle) {
      F.garderTravail();
      etat.travail = { sorte: 'panneau', cle, salle: false, lampes: true, changements: {}, copie: null, essaye: false, minuterie: null };
    }
    const t = etat.travail;
    Object.assign(t.changements, changement, { allumee: true });
    t.appliquer = (a) => {
      const v = F.voieDe(a, idLampe, false);
      const b = v && (v.blocs || []).find((x) => x.id === cle);
      if (b) b.reglage = appliquerChangement({ ...DEFAUT_REGLAGE, ...cloner(b.reglage) }, t.changements);
      return a;
    };
    t.copie = t.appliquer(cloner(acteChoisi));
    F.brancher();
    F.essayer();
  }

  // ---- The block panel.

  // What the panel shows, as text, and the panel element it was drawn in: a redraw that would
  // show the same keeps the panel as it is (a change elsewhere in the act leaves it alone). A
  // panel the user has touched since it was drawn (a slider moved, a button pressed) is drawn
  // again, as it was before.
  let dessine = { panneau: null, texte: null };
  const ecoutes = new WeakSet();

  function dessinDuPanneau(choisis) {
    const voisin = (x, pas) => {
      const i = x.piste.blocs.findIndex((b) => b.cle === x.bloc.cle);
      const v = x.piste.blocs[i + pas];
      return v ? [v.debut, v.duree] : null;
    };
    const salle = choisis.some((x) => x.piste.sorte === 'salle');
    return JSON.stringify({
      choisis: choisis.map((x) => ({
        piste: [x.piste.cle, x.piste.sorte, x.piste.nom], lampe: x.piste.lampe || null, fiche: x.piste.lampe ? ficheDe(x.piste.lampe) : null,
        bloc: x.bloc, avant: voisin(x, -1), apres: voisin(x, 1),
      })),
      ambiances: salle ? doc().ambiances || null : null,
      couleurs: doc().couleurs || null,
    });
  }

  function dessinerPanneau() {
    if (!etat.ouvert) return;
    if (etat.travail && etat.travail.sorte === 'panneau') return;
    const choisis = [...etat.selection].map((c) => etat.index.get(c)).filter(Boolean);
    e.racine.classList.toggle('panneau-ouvert', etat.panneauOuvert && choisis.length > 0);
    const texte = dessinDuPanneau(choisis);
    if (dessine.panneau === e.panneau && dessine.texte === texte) return;
    dessine = { panneau: e.panneau, texte };
    if (!ecoutes.has(e.panneau)) {
      ecoutes.add(e.panneau);
      const oublier = () => { dessine = { panneau: null, texte: null }; };
      for (const evenement of ['input', 'pointerdown', 'keydown']) e.panneau.addEventListener(evenement, oublier, true);
    }
    const fermer = bouton('Fermer', { classe: 'bouton petit fermer-panneau', onclick: () => { etat.panneauOuvert = false; dessinerPanneau(); } });
    if (!choisis.length) {
      remplacer(e.panneau, el('h3', { texte: 'Aucun bloc choisi' }), el('p', { classe: 'aide', texte: 'Cliquez un bloc pour le régler.' }),
        el('p', { classe: 'aide', texte: REGLE_SUIVI }));
      return;
    }
    const actions = el('div', { classe: 'panneau-actions' },
      choisis.length === 1 ? bouton('Écouter depuis un peu avant', { classe: 'bouton', onclick: () => allerA(Math.max(0, choisis[0].bloc.debut - 2)) }) : null,
      bouton('Dupliquer', { classe: 'bouton', icone: 'copie', onclick: F.dupliquer }),
      bouton(choisis.length > 1 ? 'Retirer ces blocs' : 'Retirer ce bloc', { classe: 'bouton danger', icone: 'corbeille', onclick: F.retirer }));
    if (choisis.length > 1) {
      remplacer(e.panneau, fermer, el('h3', { texte: choisis.length + ' blocs choisis' }), passages(choisis), actions);
      return;
    }
    const { piste: p, bloc: b } = choisis[0];
    const plage = 'de ' + minutesFines(b.debut) + ' à ' + minutesFines(b.debut + b.duree) + ' · ' + C.texteDuree(b.duree);
    if (p.sorte === 'salle') {
      const ambiances = Array.isArray(doc().ambiances) ? doc().ambiances : [];
      const remplace = (nom, scene) => F.brancherPuis(changerActe, (a) => {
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
      F.garderTravail();
      F.brancher();
      F.reglerBloc(l.id, b.cle, (ancien) => appliquerChangement({ ...DEFAUT_REGLAGE, ...cloner(ancien || {}) }, { ...changement, allumee: true }));
    };
    const allumer = (allumee) => F.brancherPuis(F.reglerBloc, l.id, b.cle, (x) => ({ ...DEFAUT_REGLAGE, ...x, allumee }));
    const fiche = ficheDe(l);
    remplacer(e.panneau, fermer, el('h3', { texte: l.nom }), el('p', { texte: F.etiquetteBloc(p, b) }), el('p', { classe: 'aide', texte: plage }),
      fiche ? el('div', { classe: 'choix bascule-bloc' },
        el('button', { type: 'button', 'aria-pressed': r.allumee === true, onclick: () => allumer(true) }, 'Allumée'),
        el('button', { type: 'button', 'aria-pressed': r.allumee !== true, onclick: () => allumer(false) }, 'Éteinte')) : null,
      fiche ? sectionsReglage(l, r, ecrire, { surBloc: true }) : el('p', { classe: 'avertissement', texte: SANS_FICHE }),
      passages(choisis), actions);
    for (const s of e.panneau.querySelectorAll('input[type=range]')) {
      s.addEventListener('pointerup', () => F.garderTravail());
      s.addEventListener('change', () => F.garderTravail());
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
    const poserPassage = (cleP, valeur) => F.brancherPuis(changerActe, (a) => {
      const L = longueur(a);
      const salle = choisis.filter((x) => x.piste.sorte === 'salle').map((x) => x.bloc.cle);
      if (salle.length) {
        const blocs = C.blocsDeSalle(a.reperes || [], L).map((b) => (salle.includes(b.cle) ? { ...b, [cleP]: valeur } : b));
        a.reperes = C.momentsDeSalle(blocs, L);
      }
      for (const x of choisis.filter((y) => y.piste.sorte === 'lampe')) {
        const v = F.voieDe(a, x.piste.cle, false);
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
    F.garderTravail();
    const r = ev.currentTarget.getBoundingClientRect();
    const t = borner((ev.clientX - r.left) / (r.width || 1)) * longueurActe(acteChoisi, etatSpectacle);
    allerA(t);
    if (etat.ouvert) e.pistes.scrollLeft = Math.max(0, t * etat.echelle - F.largeurVisible() / 3);
  }

  Object.assign(F, { dessinerPanneau, cliquerApercu });
})();
