// Drawing the tracks: one row a track, the blocks of the part of the tracks in view (drawn
// as the view scrolls), their labels and tints, and a block shown moved or stretched during a
// gesture. Reads of the shared state: the tracks, the scale, the selection, what is drawn.
// Shared state it reads or changes: etat.dessines, etat.echelle, etat.geste, etat.index,
// etat.largeurNoms, etat.longueurVue, etat.ouvert, etat.pistes, etat.redessinAttendu,
// etat.selection.

(() => {
  const F = FriseCommun;
  const { C, e, acte, doc, longueur, construirePistes, pisteDe, etat } = F;

  // ---- Tracks.

  function dessinerPistes() {
    if (!etat.ouvert) return;
    if (etat.geste && etat.geste.moved) {
      etat.redessinAttendu = true;
      return;
    }
    const a = acte();
    etat.pistes = construirePistes(a);
    etat.index = new Map();
    const L = longueur(a);
    etat.longueurVue = L;
    e.fond.style.setProperty('--longueur', L);
    e.fond.style.setProperty('--noms', etat.largeurNoms + 'px');
    for (const cle of [...etat.selection]) {
      const p = pisteDeCle(cle);
      if (!p || !p.modifiable) etat.selection.delete(cle);
    }
    const vide = etat.pistes.every((p) => !p.blocs.length);
    remplacer(e.rangees, etat.pistes.map((p) => rangee(p, vide)));
    const salle = etat.pistes[0];
    remplacer(vuesSpectacle.marques, salle.blocs.map((b) => teinter(el('span', { classe: 'marque', 'data-t': b.debut, title: b.nom || 'Ambiance' }), couleurScene(b.scene))));
    dessinerBlocsProches(true);
    rafraichirLecture();
  }

  function pisteDeCle(cle) {
    for (const p of etat.pistes) if (p.blocs.some((b) => b.cle === cle)) return p;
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
    for (const b of p.blocs) etat.index.set(b.cle, { piste: p, bloc: b, element: null });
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
      classe: 'bloc' + (etat.selection.has(b.cle) ? ' choisi' : ''), 'data-cle': b.cle, role: 'button',
      'aria-label': 'Bloc ' + libelle + ', piste ' + p.nom + ', de ' + minutesFines(b.debut) + ' à ' + minutesFines(b.debut + b.duree),
    }, teinte, el('span', { classe: 'bloc-nom', texte: libelle }), el('span', { classe: 'bord bord-debut' }), el('span', { classe: 'bord bord-fin' }));
    placer(element, b.debut, b.duree);
    return element;
  }

  // Only the blocks near the visible part of the tracks are in the page: half a visible width
  // and half a visible height on each side, drawn again when the view comes within a quarter of
  // that edge. Held blocks and the focused one stay whatever the view.
  function vueDesPistes() {
    const large = F.largeurVisible() / etat.echelle;
    const haut = e.pistes.clientHeight || 600;
    return { gauche: e.pistes.scrollLeft / etat.echelle, large, haut, dessus: e.pistes.scrollTop };
  }

  function zoneVoulue() {
    const v = vueDesPistes();
    return { t1: v.gauche - v.large / 2, t2: v.gauche + 1.5 * v.large, y1: v.dessus - v.haut / 2, y2: v.dessus + 1.5 * v.haut };
  }

  function zoneCouverte() {
    const v = vueDesPistes();
    return v.gauche - v.large / 4 >= etat.dessines.t1 && v.gauche + 1.25 * v.large <= etat.dessines.t2
      && v.dessus - v.haut / 4 >= etat.dessines.y1 && v.dessus + 1.25 * v.haut <= etat.dessines.y2;
  }

  function gardeDansLaPage(cle, element) {
    return element === document.activeElement || (etat.geste && etat.geste.tenus && etat.geste.tenus.some((x) => x.cle === cle));
  }

  const cleFocale = () => [...etat.selection][0] || (etat.pistes.find((p) => p.blocs.length) || { blocs: [{}] }).blocs[0].cle;

  function dessinerBlocsProches(force = false) {
    // Rows built anew hold no block yet. Before the view knows its scale (a hidden page) none is
    // drawn: the first measure draws them.
    if (force) etat.dessines = { t1: 0, t2: -1, y1: 0, y2: -1 };
    if (!etat.ouvert || !e.rangees || !etat.echelle || (!force && zoneCouverte())) return;
    const z = zoneVoulue();
    etat.dessines = z;
    const focal = cleFocale();
    for (const ligne of e.rangees.children) {
      const p = pisteDe(ligne.getAttribute('data-piste'));
      if (!p) continue;
      const ligneVue = ligne.offsetTop + ligne.offsetHeight >= z.y1 && ligne.offsetTop <= z.y2;
      for (const b of p.blocs) {
        const entree = etat.index.get(b.cle);
        if (!entree) continue;
        const voulu = (ligneVue && b.debut + b.duree >= z.t1 && b.debut <= z.t2) || b.cle === focal;
        if (voulu && !entree.element) {
          entree.element = elementBloc(p, b);
          entree.element.tabIndex = -1;
          p.couloir.appendChild(entree.element);
          const tenu = etat.geste && etat.geste.tenus && etat.geste.tenus.find((x) => x.cle === b.cle);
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
    for (const [cle, { element }] of etat.index) if (element) element.tabIndex = cle === focal ? 0 : -1;
  }

  function placer(element, debut, duree) {
    element.style.setProperty('--debut', debut);
    element.style.setProperty('--duree', duree);
  }

  // A held block follows the pointer by a transform of its drawn place: no layout per frame.
  function montrerDecale(x, debut) {
    if (!x.element) return;
    x.element.style.transform = debut === x.debut ? '' : 'translateX(' + (debut - x.debut) * etat.echelle + 'px)';
  }

  function poserTenu(x, debut, duree) {
    if (!x.element) return;
    x.element.style.transform = '';
    placer(x.element, debut, duree);
  }

  Object.assign(F, { dessinerPistes, etiquetteBloc, dessinerBlocsProches, montrerDecale, poserTenu });
})();
