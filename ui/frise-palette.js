// The track editor's toolbar and palette: the buttons above the tracks, the status line,
// and the tiles (ambiances, colours, effects, movements) that are dragged onto the tracks.
// Reads of the shared state: the open act, the tab shown, the selection and the magnet.
// Shared state it reads or changes: etat.avancement, etat.onglet, etat.ouvert.

(() => {
  const F = FriseCommun;
  const { e, enAnalyse, echecs, doc, etat } = F;

  function outils() {
    if (!etat.ouvert) return;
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
      texte = 'Orvanel écoute la musique pour la dessiner…' + (typeof etat.avancement === 'number' ? ' ' + Math.round(etat.avancement * 100) + ' %' : '');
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
    if (!etat.ouvert) return;
    const noms = [['ambiances', 'Ambiances'], ['couleurs', 'Couleurs'], ['effets', 'Effets'], ['mouvements', 'Mouvements']];
    remplacer(e.onglets, noms.map(([id, mot]) => el('button', {
      type: 'button', classe: 'onglet', role: 'tab', 'aria-selected': etat.onglet === id, tabindex: -1,
      onclick: () => { etat.onglet = id; dessinerPalette(); }, onmousedown: (ev) => ev.preventDefault(),
    }, mot)));
    const liste = tuilesDe(etat.onglet);
    const ambiances = Array.isArray(doc().ambiances) ? doc().ambiances : [];
    remplacer(e.tuiles,
      etat.onglet === 'ambiances' && !ambiances.length ? el('p', { classe: 'aide', texte: 'Aucune ambiance pour l’instant : gardez-en une sur l’écran Lampes.' }) : null,
      liste.map((t) => {
        const b = el('div', { classe: 'tuile', title: t.title, 'data-sorte': t.sorte, 'aria-label': t.nom },
          signe(t), el('span', { classe: 'tuile-nom', texte: t.nom }), t.touche ? el('kbd', { texteBrut: t.touche }) : null);
        b.addEventListener('pointerdown', (ev) => F.presserTuile(ev, t));
        return b;
      }));
  }

  Object.assign(F, { outils, statut, tuileVive, dessinerPalette });
})();
