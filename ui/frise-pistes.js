// Drawing the tracks: one row a track, the blocks of the part of the tracks in view (drawn
// as the view scrolls), their labels and tints, and a block shown moved or stretched during a
// gesture. Reads of the shared state: the tracks, the scale, the selection, what is drawn.
// Blocks and rows are placed in plain pixels, and a redraw keeps the rows and blocks whose
// drawing did not change: the web view keeps memory for every element given its own custom
// properties anew, which a redraw after each change made grow without end.
// Shared state it reads or changes: etat.dessines, etat.echelle, etat.geste, etat.index,
// etat.largeurNoms, etat.longueurVue, etat.ouvert, etat.pistes, etat.redessinAttendu,
// etat.selection.

(() => {
  const F = FriseCommun;
  const { C, e, acte, doc, longueur, construirePistes, pisteDe, etat } = F;
  // What each drawn row and block shows, to keep those a redraw leaves as they were, and each
  // block's place in seconds, to place it again when the scale changes.
  const dessins = new WeakMap();
  const places = new WeakMap();

  // ---- Tracks.

  function dessinerPistes() {
    if (!etat.ouvert) return;
    if (etat.geste && etat.geste.moved) {
      etat.redessinAttendu = true;
      return;
    }
    const a = acte();
    const avant = etat.index;
    etat.pistes = construirePistes(a);
    etat.index = new Map();
    etat.longueurVue = longueur(a);
    poserLargeurs();
    for (const cle of [...etat.selection]) {
      const p = pisteDeCle(cle);
      if (!p || !p.modifiable) etat.selection.delete(cle);
    }
    const vide = etat.pistes.every((p) => !p.blocs.length);
    const lignes = new Map([...e.rangees.children].map((l) => [l.getAttribute('data-piste'), l]));
    const gardes = new Set();
    const rangees = etat.pistes.map((p) => rangee(p, vide, lignes.get(p.cle), avant, gardes));
    // A block drawn before and not kept leaves the page; the focused block loses the focus, as
    // it did when every row was built anew.
    for (const { element } of avant.values()) if (element && !gardes.has(element)) element.remove();
    if (e.rangees.contains(document.activeElement)) document.activeElement.blur();
    if (rangees.some((l, i) => e.rangees.children[i] !== l) || e.rangees.children.length !== rangees.length) remplacer(e.rangees, rangees);
    const salle = etat.pistes[0];
    remplacer(vuesSpectacle.marques, salle.blocs.map((b) => teinter(el('span', { classe: 'marque', 'data-t': b.debut, title: b.nom || 'Ambiance' }), couleurScene(b.scene))));
    dessinerBlocsProches(true);
    rafraichirLecture();
  }

  function pisteDeCle(cle) {
    for (const p of etat.pistes) if (p.blocs.some((b) => b.cle === cle)) return p;
    return null;
  }

  // The width of the name column and of the tracks' background.
  function poserLargeurs() {
    const noms = etat.largeurNoms + 'px';
    if (e.fond.style.getPropertyValue('--noms') !== noms) e.fond.style.setProperty('--noms', noms);
    e.fond.style.width = etat.echelle ? etat.largeurNoms + etat.longueurVue * etat.echelle + 'px' : '';
  }

  // A track's row: the one drawn before when it shows the same, with the blocks that did not
  // change, else a new one.
  function rangee(p, vide, ancienne, avant, gardes) {
    const invitation = vide && p.modifiable && p.sorte !== 'autre';
    const fiche = p.sorte === 'lampe' ? ficheDe(p.lampe) : null;
    const dessin = JSON.stringify([p.sorte, p.nom, p.texte || null, p.muette, p.modifiable, invitation, fiche ? fiche.forme || 'autre' : null]);
    const ligne = ancienne && dessins.get(ancienne) === dessin ? ancienne : nouvelleRangee(p, invitation, fiche);
    dessins.set(ligne, dessin);
    p.couloir = ligne.lastElementChild;
    if (p.sorte === 'lampe') vuesSpectacle.points.set(p.lampe.id, ligne.querySelector('.point-lampe'));
    for (const b of p.blocs) {
      const ancien = avant.get(b.cle);
      let element = null;
      if (ancien && ancien.element && ancien.element.parentNode === p.couloir && dessins.get(ancien.element) === dessinBloc(p, b)) {
        element = ancien.element;
        gardes.add(element);
        element.classList.toggle('choisi', etat.selection.has(b.cle));
        element.setAttribute('aria-label', nomBloc(p, b));
        placer(element, b.debut, b.duree);
      }
      etat.index.set(b.cle, { piste: p, bloc: b, element });
    }
    return ligne;
  }

  function nouvelleRangee(p, invitation, fiche) {
    const nom = el('div', { classe: 'piste-nom', title: p.texte || null });
    const textes = (sous) => el('span', { classe: 'piste-textes' }, el('strong', { texte: p.nom }), sous ? el('small', { texte: sous }) : null);
    if (p.sorte === 'salle') ajouterEnfants(nom, [textes('vos ambiances')]);
    else if (p.sorte === 'lampe') {
      const point = el('span', { classe: 'point-lampe' });
      vuesSpectacle.points.set(p.lampe.id, point);
      ajouterEnfants(nom, [icone((fiche || {}).forme || 'autre'), textes(!fiche ? 'Fiche introuvable' : p.muette ? 'Coupée' : null), point]);
    } else ajouterEnfants(nom, [textes(p.muette ? 'Coupée' : null)]);
    const couloir = el('div', { classe: 'piste-couloir' },
      invitation ? el('span', { classe: 'invitation', texte: p.sorte === 'salle' ? 'Glissez ici une ambiance.' : 'Glissez ici une couleur.' }) : null);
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

  // The tint under a block's label: a class of the style sheet or a background.
  function teinteBloc(p, b) {
    if (p.sorte === 'salle') {
      const teintes = teintesAmbiance(b.scene);
      if (teintes.length) return { fond: 'linear-gradient(to bottom, ' + teintes.map((t, i) => t + ' ' + (i * 100) / teintes.length + '% ' + ((i + 1) * 100) / teintes.length + '%').join(', ') + ')' };
      return { classe: 'noire' };
    }
    const r = b.reglage || {};
    const caps = p.lampe ? capacites(p.lampe) : {};
    if (r.allumee !== true) return { classe: 'hachures' };
    if (EFFETS_COULEUR.includes(r.effet)) return { classe: 'multi' };
    if (caps.couleur === 'aucune') return { fond: '#e8d9b8' };
    return { fond: Array.isArray(r.couleur) ? vue(r.couleur) : 'red' };
  }

  // What a block's element shows apart from its place, its selection and its accessible name.
  const dessinBloc = (p, b) => JSON.stringify([etiquetteBloc(p, b), teinteBloc(p, b)]);
  const nomBloc = (p, b) => 'Bloc ' + etiquetteBloc(p, b) + ', piste ' + p.nom + ', de ' + minutesFines(b.debut) + ' à ' + minutesFines(b.debut + b.duree);

  function elementBloc(p, b) {
    const libelle = etiquetteBloc(p, b);
    const { classe, fond } = teinteBloc(p, b);
    const teinte = el('span', { classe: 'bloc-teinte' + (classe ? ' ' + classe : '') });
    if (fond) teinte.style.background = fond;
    const element = el('div', {
      classe: 'bloc' + (etat.selection.has(b.cle) ? ' choisi' : ''), 'data-cle': b.cle, role: 'button', 'aria-label': nomBloc(p, b),
    }, teinte, el('span', { classe: 'bloc-nom', texte: libelle }), el('span', { classe: 'bord bord-debut' }), el('span', { classe: 'bord bord-fin' }));
    dessins.set(element, dessinBloc(p, b));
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

  // A block at its start, as wide as its length (at least 6 px), at the current scale.
  function placer(element, debut, duree) {
    places.set(element, { debut, duree });
    element.style.left = debut * etat.echelle + 'px';
    element.style.width = Math.max(6, duree * etat.echelle) + 'px';
  }

  // The scale changed: the background, and every block drawn, at their places in seconds.
  function replacer() {
    if (!etat.ouvert) return;
    poserLargeurs();
    for (const { element } of etat.index.values()) {
      const place = element && places.get(element);
      if (place) placer(element, place.debut, place.duree);
    }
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

  Object.assign(F, { dessinerPistes, etiquetteBloc, dessinerBlocsProches, montrerDecale, poserTenu, poserLargeurs, replacer });
})();
