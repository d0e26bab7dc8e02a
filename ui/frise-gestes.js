// Pointer gestures on the tracks and the palette: pressing, dragging a tile or blocks,
// stretching a block, the selection frame, snapping to beats and blocks, and clicks. Owns the
// gesture in progress (`etat.geste`); hands the result to the editing operations.
// Shared state it reads or changes: etat.aimant, etat.defilement, etat.dernierClic, etat.echelle,
// etat.geste, etat.index, etat.largeurNoms, etat.ouvert, etat.panneauOuvert, etat.pistes,
// etat.redessinAttendu, etat.selection.

(() => {
  const F = FriseCommun;
  const { C, SEUIL_GESTE, e, analyseDe, longueur, pisteDe, etat } = F;

  // ---- Pointer gestures.

  // During a gesture the tracks' box is measured once: a frame reads no layout.
  const boitePistes = () => (etat.geste && etat.geste.boite) || e.pistes.getBoundingClientRect();

  function tempsA(clientX) {
    const r = boitePistes();
    return (clientX - r.left - etat.largeurNoms + e.pistes.scrollLeft) / etat.echelle;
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
      if (etat.geste && etat.geste.pointeur === ev.pointerId && !etat.geste.fini) abandonnerGeste();
    });
    e.pistes.addEventListener('scroll', () => {
      etat.defilement = e.pistes.scrollLeft;
      F.suivreVue();
    });
    e.pistes.addEventListener('wheel', (ev) => {
      if (!ev.ctrlKey) return;
      ev.preventDefault();
      const r = e.pistes.getBoundingClientRect();
      F.zoomer(borner(Math.exp(-ev.deltaY * 0.004), 1 / 1.5, 1.5), ev.clientX - r.left - etat.largeurNoms);
    }, { passive: false });
  }

  function commencer(ev, g) {
    etat.geste = { ...g, pointeur: ev.pointerId, x0: ev.clientX, y0: ev.clientY, x: ev.clientX, y: ev.clientY, moved: false, alt: ev.altKey, ctrl: ev.ctrlKey || ev.metaKey, boite: e.pistes.getBoundingClientRect(), bords: F.bordsDesPistes() };
    e.pistes.setPointerCapture(ev.pointerId);
  }

  function presserPistes(ev) {
    if (ev.button !== 0 || etat.geste || !etat.echelle || !etat.pistes.length) return;
    const cible = ev.target;
    if (cible.closest('.piste-nom') || cible.closest('.frise-coin')) return;
    const r = e.pistes.getBoundingClientRect();
    if (ev.clientX > r.left + e.pistes.clientWidth || ev.clientY > r.top + e.pistes.clientHeight) return;
    F.garderTravail();
    if (cible.closest('.frise-regle')) {
      F.brancher();
      commencer(ev, { sorte: 'regle', t: borner(tempsA(ev.clientX), 0, longueur()) });
      ev.preventDefault();
      return;
    }
    const elBloc = cible.closest('.bloc');
    if (elBloc) {
      const entree = etat.index.get(elBloc.getAttribute('data-cle'));
      if (!entree) return;
      if (!entree.piste.modifiable) {
        message(entree.piste.texte);
        return;
      }
      const br = elBloc.getBoundingClientRect();
      const z = C.zone(ev.clientX - br.left, br.width);
      F.brancher();
      commencer(ev, { sorte: 'bloc', cle: entree.bloc.cle, mode: z === 'corps' ? 'deplacer' : 'etirer', bord: z });
      ev.preventDefault();
      return;
    }
    if (cible.closest('.piste-couloir')) {
      F.brancher();
      commencer(ev, { sorte: 'cadre', avant: new Set(etat.selection) });
      ev.preventDefault();
    }
  }

  function presserTuile(ev, t) {
    if (ev.button !== 0 || etat.geste) return;
    ev.preventDefault();
    F.garderTravail();
    etat.geste = { sorte: 'tuile', tuile: F.tuileVive(t), pointeur: ev.pointerId, x0: ev.clientX, y0: ev.clientY, x: ev.clientX, y: ev.clientY, moved: false, alt: ev.altKey, ctrl: ev.ctrlKey, bords: F.bordsDesPistes() };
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
    if (!etat.geste || ev.pointerId !== etat.geste.pointeur) return;
    etat.geste.x = ev.clientX;
    etat.geste.y = ev.clientY;
    etat.geste.alt = ev.altKey;
    if (!etat.geste.moved && Math.hypot(ev.clientX - etat.geste.x0, ev.clientY - etat.geste.y0) >= SEUIL_GESTE) {
      etat.geste.moved = true;
      preparerGlisse();
    }
    F.relancerBoucle();
  }

  function tolerance() {
    return etat.aimant && !etat.geste.alt ? 8 / etat.echelle : 0;
  }

  function candidatsSans(cles) {
    const an = analyseDe(acteChoisi);
    return C.candidats(etat.pistes.map((p) => p.blocs), cles, an ? an.temps : [], F.position(), longueur());
  }

  function preparerGlisse() {
    const g = etat.geste;
    if (g.sorte === 'tuile') {
      F.brancher();
      g.instants = candidatsSans([]);
      e.fantome.textContent = typo(g.tuile.nom);
      e.fantome.hidden = false;
    } else if (g.sorte === 'bloc') {
      const { piste, bloc } = etat.index.get(g.cle);
      if (g.mode === 'deplacer') {
        if (!etat.selection.has(g.cle)) {
          if (!g.ctrl) etat.selection.clear();
          etat.selection.add(g.cle);
        }
        const tenus = [];
        etat.pistes.forEach((p, ip) => {
          if (!p.modifiable) return;
          for (const b of p.blocs) if (etat.selection.has(b.cle)) tenus.push({ cle: b.cle, piste: p, ip, debut: b.debut, duree: b.duree, element: etat.index.get(b.cle).element });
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
        g.tenus = [{ cle: g.cle, piste, debut: bloc.debut, duree: bloc.duree, element: etat.index.get(g.cle).element, autres }];
        g.bornes = C.bornesEtirement(autres, bloc, g.bord, longueur());
        g.instants = candidatsSans([g.cle]);
      }
      for (const x of g.tenus) if (x.element) x.element.classList.add('tenu');
      e.infobulle.hidden = false;
    }
    F.relancerBoucle();
  }

  function bulle(debut, duree) {
    e.infobulle.textContent = typo(minutesFines(debut) + '→' + minutesFines(debut + duree) + ' · ' + C.texteDuree(duree));
    e.infobulle.style.left = etat.geste.x + 14 + 'px';
    e.infobulle.style.top = etat.geste.y - 34 + 'px';
  }

  function guide(instant) {
    e.guide.hidden = instant === null || instant === undefined;
    if (!e.guide.hidden) e.guide.style.left = etat.largeurNoms + instant * etat.echelle + 'px';
  }

  function calculerGeste() {
    const g = etat.geste;
    const L = longueur();
    if (g.sorte === 'regle') {
      g.t = borner(tempsA(g.x), 0, L);
      F.marquerTete(g.t);
    } else if (g.sorte === 'cadre') {
      calculerCadre();
    } else if (g.sorte === 'tuile') {
      e.fantome.style.left = g.x + 12 + 'px';
      e.fantome.style.top = g.y + 10 + 'px';
      const r = e.pistes.getBoundingClientRect();
      const dansPistes = g.x >= r.left + etat.largeurNoms && g.x <= r.right && g.y >= r.top && g.y <= r.bottom;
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
      g.evaluation = F.evaluerPose(p, g.tuile, a.t, acteChoisi);
      guide(a.colle);
      const plan = g.evaluation.plan;
      e.ombre.hidden = false;
      e.ombre.classList.toggle('refusee', !!g.evaluation.refus);
      const ligne = e.rangees.querySelector('[data-piste="' + CSS.escape(p.cle) + '"]');
      e.ombre.style.top = ligne.offsetTop + 'px';
      e.ombre.style.height = ligne.offsetHeight + 'px';
      e.ombre.style.left = etat.largeurNoms + (plan ? plan.debut : a.t) * etat.echelle + 'px';
      e.ombre.style.width = (plan ? plan.duree : 0.5) * etat.echelle + 'px';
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
        F.montrerDecale(x, places.get(x.cle));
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
      F.poserTenu(x, g.debut, g.duree);
      bulle(g.debut, g.duree);
    }
  }

  function aimanter(t, instants) {
    return C.aimanter(t, instants, tolerance());
  }

  function calculerCadre() {
    const g = etat.geste;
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
    etat.selection = choisis;
    marquerChoix();
  }

  function marquerChoix() {
    for (const [cle, { element }] of etat.index) if (element) element.classList.toggle('choisi', etat.selection.has(cle));
  }

  function lacherPointeur(ev) {
    if (!etat.geste || ev.pointerId !== etat.geste.pointeur) return;
    const g = etat.geste;
    g.fini = true;
    if (g.moved) {
      calculerGeste();
      finirGlisse(g);
    } else {
      cliquer(g, ev);
    }
    nettoyerGeste();
    if (etat.redessinAttendu) {
      etat.redessinAttendu = false;
      F.dessinerPistes();
    }
  }

  function nettoyerGeste() {
    const g = etat.geste;
    etat.geste = null;
    if (g && e.pistes && e.pistes.hasPointerCapture && e.pistes.hasPointerCapture(g.pointeur)) e.pistes.releasePointerCapture(g.pointeur);
    if (!etat.ouvert) return;
    e.fantome.hidden = true;
    e.infobulle.hidden = true;
    e.ombre.hidden = true;
    e.cadre.hidden = true;
    guide(null);
    for (const ligne of e.rangees.children) ligne.classList.remove('survolee');
    for (const [, { element }] of etat.index) if (element) element.classList.remove('tenu', 'refuse');
  }

  function abandonnerGeste() {
    if (!etat.geste) return false;
    const g = etat.geste;
    if (g.tenus) for (const x of g.tenus) F.poserTenu(x, x.debut, x.duree);
    if (g.sorte === 'cadre') {
      etat.selection = g.avant;
      marquerChoix();
    }
    if (g.sorte === 'regle') F.poserTete(F.position());
    nettoyerGeste();
    if (etat.redessinAttendu) {
      etat.redessinAttendu = false;
      F.dessinerPistes();
    }
    return true;
  }

  function finirGlisse(g) {
    if (g.sorte === 'regle') allerA(g.t);
    else if (g.sorte === 'cadre') {
      etat.panneauOuvert = etat.selection.size > 0;
      F.dessinerPanneau();
    } else if (g.sorte === 'tuile') {
      if (g.piste) F.poser(g.piste, g.tuile, g.t);
    } else if (g.mode === 'deplacer') {
      if (g.refuse) {
        for (const x of g.tenus) F.poserTenu(x, x.debut, x.duree);
        message('Il y a déjà un bloc à cet endroit de la piste.');
        return;
      }
      for (const x of g.tenus) F.poserTenu(x, g.places.get(x.cle), x.duree);
      const changes = g.tenus.filter((x) => Math.abs(g.places.get(x.cle) - x.debut) > 1e-6)
        .map((x) => ({ cle: x.cle, piste: x.piste.cle, debut: g.places.get(x.cle), duree: x.duree }));
      if (changes.length) F.nouveauxInstants(changes);
    } else {
      const x = g.tenus[0];
      if (Math.abs(g.debut - x.debut) > 1e-6 || Math.abs(g.duree - x.duree) > 1e-6) {
        F.nouveauxInstants([{ cle: x.cle, piste: x.piste.cle, debut: g.debut, duree: g.duree }]);
      }
    }
  }

  function cliquer(g, ev) {
    if (g.sorte === 'regle') allerA(g.t);
    else if (g.sorte === 'cadre') {
      if (!g.ctrl) {
        etat.selection.clear();
        etat.panneauOuvert = false;
        marquerChoix();
        F.dessinerPanneau();
      }
    } else if (g.sorte === 'tuile') F.cliquerTuile(g.tuile);
    else {
      const entree = etat.index.get(g.cle);
      const maintenant = performance.now();
      if (!g.ctrl && etat.dernierClic.cle === g.cle && maintenant - etat.dernierClic.quand < 350) {
        etat.dernierClic = { cle: null, quand: 0 };
        allerA(entree.bloc.debut);
        return;
      }
      etat.dernierClic = { cle: g.cle, quand: maintenant };
      if (g.ctrl) {
        if (etat.selection.has(g.cle)) etat.selection.delete(g.cle);
        else etat.selection.add(g.cle);
      } else etat.selection = new Set([g.cle]);
      etat.panneauOuvert = etat.selection.size > 0;
      marquerChoix();
      F.dessinerPanneau();
      if (entree && entree.element) entree.element.focus({ preventScroll: true });
    }
    void ev;
  }

  Object.assign(F, { brancherPointeur, presserTuile, calculerGeste, marquerChoix, abandonnerGeste });
})();
