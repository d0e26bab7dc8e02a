// The ruler and the view: the scale (zoom, show all), the ruler with the music's relief and
// beats, the play head following the music, the loop that moves it while the music plays, and
// the view scrolled near its edges during a drag.
// Owns the scale and the scrolling kept between openings; reads the act and its analysis.
// Shared state it reads or changes: etat.boucle, etat.defilement, etat.echelle, etat.geste,
// etat.largeurNoms, etat.longueurVue, etat.lu, etat.ouvert, etat.tuile.

(() => {
  const F = FriseCommun;
  const { C, ECHELLE_MAX, e, analyseDe, longueur, etat } = F;

  // ---- The view: scale, scroll, ruler tile, playhead.

  const largeurVisible = () => Math.max(1, (e.pistes ? e.pistes.clientWidth : 0) - etat.largeurNoms);
  const toutVoirEchelle = () => Math.min(ECHELLE_MAX, largeurVisible() / Math.max(1, longueur()));

  function installerVue() {
    if (!etat.ouvert || !e.pistes.clientWidth) return;
    etat.largeurNoms = window.innerWidth <= 1180 ? 140 : 168;
    const mini = toutVoirEchelle();
    if (!etat.echelle) {
      etat.echelle = borner(largeurVisible() / 60, mini, ECHELLE_MAX);
      poserEchelle(etat.echelle);
      e.pistes.scrollLeft = Math.max(0, etat.lu.position * etat.echelle - largeurVisible() / 3);
    } else {
      poserEchelle(Math.max(etat.echelle, mini));
      e.pistes.scrollLeft = etat.defilement;
    }
    dessinerRegle(true);
    suivreVue();
  }

  // The scale, and what is placed by it: the tracks' background, the blocks and the playhead.
  function poserEchelle(x) {
    etat.echelle = Math.min(ECHELLE_MAX, x);
    F.replacer();
    if (teteMarquee.element === e.tete) {
      if (defilement) faireDefiler(position());
      else marquerTete(teteMarquee.t);
    }
  }

  function zoomer(facteur, ancreX = null) {
    if (!etat.ouvert) return;
    const vis = largeurVisible();
    const x = ancreX === null ? vis / 2 : ancreX;
    const t = (e.pistes.scrollLeft + x) / etat.echelle;
    poserEchelle(borner(etat.echelle * facteur, toutVoirEchelle(), ECHELLE_MAX));
    e.pistes.scrollLeft = Math.max(0, t * etat.echelle - x);
    etat.defilement = e.pistes.scrollLeft;
    dessinerRegle(true);
    suivreVue();
  }

  function toutVoir() {
    poserEchelle(toutVoirEchelle());
    e.pistes.scrollLeft = 0;
    etat.defilement = 0;
    dessinerRegle(true);
    suivreVue();
  }

  function suivreVue() {
    if (!etat.ouvert) return;
    const L = longueur();
    const gauche = e.pistes.scrollLeft / etat.echelle;
    e.cadreVu.style.left = borner(gauche / L) * 100 + '%';
    e.cadreVu.style.width = borner(largeurVisible() / etat.echelle / L) * 100 + '%';
    dessinerRegle(false);
    F.dessinerBlocsProches();
  }

  // The relief drawn in a tile of at most three visible widths and 8192 physical pixels,
  // placed where the view is, drawn again only near its edges.
  function dessinerRegle(force) {
    if (!etat.ouvert || !etat.echelle) return;
    const vis = largeurVisible();
    const x = e.pistes.scrollLeft;
    const dpr = window.devicePixelRatio || 1;
    const dedans = x >= etat.tuile.x0 + vis / 4 - 1 && x + vis <= etat.tuile.x0 + etat.tuile.largeur - vis / 4 + 1;
    if (!force && etat.tuile.echelle === etat.echelle && (dedans || etat.tuile.largeur >= longueur() * etat.echelle - 1)) return;
    const total = longueur() * etat.echelle;
    const largeur = Math.min(3 * vis, Math.floor(8192 / dpr), Math.ceil(total));
    const x0 = borner(x - vis, 0, Math.max(0, total - largeur));
    etat.tuile = { x0, largeur, echelle: etat.echelle };
    const c = e.canevas;
    c.width = Math.max(1, Math.round(largeur * dpr));
    c.height = Math.round(58 * dpr);
    c.style.width = largeur + 'px';
    c.style.left = etat.largeurNoms + x0 + 'px';
    const g = c.getContext('2d');
    g.setTransform(dpr, 0, 0, dpr, 0, 0);
    g.clearRect(0, 0, largeur, 58);
    const an = analyseDe(acteChoisi);
    if (an && an.cretes.length) {
      g.fillStyle = 'rgba(255, 255, 255, 0.35)';
      const pas = an.pas > 0 ? an.pas : 0.02;
      for (let px = 0; px < c.width; px += 1) {
        const t0 = (x0 + px / dpr) / etat.echelle;
        const t1 = (x0 + (px + 1) / dpr) / etat.echelle;
        let m = 0;
        for (let i = Math.floor(t0 / pas); i <= Math.min(an.cretes.length - 1, Math.floor(t1 / pas)); i += 1) m = Math.max(m, an.cretes[i] || 0);
        const h = Math.max(1, 17 * (m / 255));
        g.fillRect(px / dpr, 37 - h, 1 / dpr, 2 * h);
      }
      if (etat.echelle >= 8) {
        g.fillStyle = '#ffb224';
        an.temps.forEach((t, i) => {
          const px = t * etat.echelle - x0;
          if (px < 0 || px > largeur) return;
          const f = typeof an.forces[i] === 'number' ? an.forces[i] : 172;
          const h = 6 + 4 * borner((f - 89) / 166);
          g.fillRect(px, 58 - h, 1, h);
        });
      }
    }
    const pasRegle = C.pasDeRegle(etat.echelle);
    g.fillStyle = 'rgba(255, 255, 255, 0.6)';
    g.font = '10.5px sans-serif';
    for (let t = Math.ceil(x0 / etat.echelle / pasRegle) * pasRegle; t * etat.echelle <= x0 + largeur; t += pasRegle) {
      const px = t * etat.echelle - x0;
      g.fillRect(px, 0, 1, 16);
      g.fillText(typo(pasRegle < 1 ? minutesFines(t) : minutes(t)), px + 3, 11);
    }
  }

  // ---- Playhead and the frame loop.

  function position() {
    if (!etat.lu.joue) return etat.lu.position;
    return borner(etat.lu.position + (performance.now() - etat.lu.quand) / 1000, 0, longueur());
  }

  function apercu(a) {
    if (!etat.ouvert) return;
    const s = a && a.spectacle && acteChoisi && a.spectacle.id === acteChoisi.id ? a.spectacle : null;
    etat.lu = { position: s ? s.position || 0 : 0, quand: performance.now(), joue: !!(s && s.joue && !s.finie) };
    if (!etat.geste && Math.abs(longueur() - etat.longueurVue) > 0.01) {
      F.dessinerPistes();
      F.dessinerPanneau();
      dessinerRegle(true);
    }
    if (!(etat.geste && etat.geste.sorte === 'regle' && etat.geste.moved)) poserTete(position());
    relancerBoucle();
  }

  // The playhead's two elements, the line and the ruler mark. Standing (paused, at the pointer
  // of a seek), they are placed in pixels. While the music plays, an animation that the web
  // view runs by itself carries them across the act at the scale's speed, set again to the
  // music's position when a reading finds it off by more than a frame's worth of music (25 ms)
  // and a pixel: a frame loop for the whole play, and an animation set again at every reading,
  // made the web view keep memory without end; a variable set on the tracks' background would
  // make the style of every block be computed again.
  const ECART_TETE = 0.025;
  let teteMarquee = { element: null, t: 0 };
  let defilement = null; // the running animations and what they were made for

  function marquerTete(t) {
    arreterDefilement();
    teteMarquee = { element: e.tete, t };
    const x = etat.largeurNoms + t * etat.echelle + 'px';
    e.tete.style.left = x;
    e.marqueTete.style.left = x;
  }

  function faireDefiler(t) {
    const L = longueur();
    const pour = { element: e.tete, echelle: etat.echelle, longueur: L, noms: etat.largeurNoms };
    if (!defilement || Object.keys(pour).some((k) => defilement.pour[k] !== pour[k])) {
      arreterDefilement();
      const depart = etat.largeurNoms + 'px';
      const images = [{ transform: 'translateX(0px)' }, { transform: 'translateX(' + L * etat.echelle + 'px)' }];
      const duree = { duration: Math.max(1, L * 1000), easing: 'linear', fill: 'both' };
      defilement = { pour, animations: [e.tete, e.marqueTete].map((x) => {
        x.style.left = depart;
        return x.animate(images, duree);
      }) };
    }
    teteMarquee = { element: e.tete, t };
    // The line stands at t now when its animation started t seconds ago on the page's clock (an
    // animation's own current time is only brought up to date at the page's next frame).
    const debut = performance.now() - t * 1000;
    for (const a of defilement.animations) {
      const ecart = a.startTime === null ? Infinity : Math.abs(a.startTime - debut) / 1000;
      if (ecart > ECART_TETE && ecart * etat.echelle > 1) a.startTime = debut;
    }
  }

  function arreterDefilement() {
    if (defilement) for (const a of defilement.animations) a.cancel();
    defilement = null;
  }

  // The editor closes or is built again: nothing of the playhead keeps running.
  function lacherTete() {
    arreterDefilement();
    clearTimeout(sortieAttendue);
    sortieAttendue = 0;
  }

  // While playing, a line that leaves the view to the right brings the view along; a view
  // the user scrolled elsewhere (the line already out of it) is left where it is. The line
  // moving by itself between two readings, the moment it leaves the view is awaited.
  let teteEnVue = true;
  let sortieAttendue = 0;
  function poserTete(t) {
    if (!etat.ouvert) return;
    clearTimeout(sortieAttendue);
    sortieAttendue = 0;
    if (etat.lu.joue) faireDefiler(t);
    else marquerTete(t);
    const x = t * etat.echelle;
    const vis = largeurVisible();
    const g = e.pistes.scrollLeft;
    const enVue = x >= g && x <= g + vis;
    if (etat.lu.joue && !etat.geste && !enVue && teteEnVue && x > g + vis) {
      e.pistes.scrollLeft = Math.max(0, x - 24);
      teteEnVue = true;
      return;
    }
    teteEnVue = enVue;
    if (etat.lu.joue && enVue && vueCourante() === 'spectacle') {
      sortieAttendue = setTimeout(() => poserTete(position()), ((g + vis - x) / etat.echelle) * 1000 + 1);
    }
  }

  // The frame loop runs during a gesture only.
  function doitTourner() {
    return etat.ouvert && composition && vueCourante() === 'spectacle' && !!etat.geste;
  }

  function relancerBoucle() {
    if (etat.boucle || !doitTourner()) return;
    etat.boucle = requestAnimationFrame(tour);
  }
  function arreterBoucle() {
    if (etat.boucle) cancelAnimationFrame(etat.boucle);
    etat.boucle = 0;
  }
  function tour() {
    etat.boucle = 0;
    if (!doitTourner()) return;
    if (etat.geste.moved) {
      defilerAuBord();
      F.calculerGeste();
    }
    etat.boucle = requestAnimationFrame(tour);
  }

  // Near an edge of the tracks area the view scrolls by itself, both ways; the tracks' edges are
  // those left visible by the name column and the ruler, which stay in place.
  function defilerAuBord() {
    if (etat.geste.sorte === 'tuile' && !e.pistes.contains(document.elementFromPoint(etat.geste.x, etat.geste.y))) return;
    const { gauche, droite, haut, bas } = etat.geste.bords;
    e.pistes.scrollLeft += C.defilementAuBord(etat.geste.x - gauche, droite - etat.geste.x);
    e.pistes.scrollTop += C.defilementAuBord(etat.geste.y - haut, bas - etat.geste.y);
  }

  // The visible part of the tracks, measured once at the start of a gesture.
  function bordsDesPistes() {
    const r = e.pistes.getBoundingClientRect();
    return {
      gauche: r.left + etat.largeurNoms, droite: r.left + e.pistes.clientWidth, haut: r.top + e.regle.offsetHeight, bas: r.top + e.pistes.clientHeight,
    };
  }

  Object.assign(F, { largeurVisible, installerVue, zoomer, toutVoir, suivreVue, dessinerRegle, position, apercu, marquerTete, poserTete, lacherTete, relancerBoucle, arreterBoucle, bordsDesPistes });
})();
