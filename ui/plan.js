// The Plan page: the room seen from the audience, every copy of every lamp at its place,
// dragged or moved with the arrows, chosen with a click, and painted live with what the
// lamps really receive.

// Per lamp id, the copies drawn: [{ bouton, lentilles, zones }].
let copiesPlan = new Map();
let tableauPlan = null;
let boutonToutesPlan = null;
let observateurPlan = null;

function formeDe(l) {
  const f = ficheDe(l);
  return f && typeof f.forme === 'string' && f.forme ? f.forme : 'projecteur';
}

function placesDe(l) {
  const lampes = lampesDeclarees();
  return placesDeLampe(l, lampes, D.plan, exemplairesDe,
    (m) => placeParDefaut(lampes, m.id, (x) => formeDe(x) === 'barre'));
}

function placeDe(l, k = 1) {
  const n = exemplairesDe(l);
  const rang = borner(Math.floor(Number.isFinite(k) ? k : 1), 1, n);
  return placesDe(l)[rang - 1];
}

function planDocument() {
  if (!D.plan || typeof D.plan !== 'object' || Array.isArray(D.plan)) D.plan = {};
  return D.plan;
}

// Writes every copy's computed place, so that the others do not jump when one moves.
function figerPlaces(l) {
  placesDe(l).forEach((p, i) => poser(planDocument(), cleExemplaire(l.id, i + 1), { x: p.x, y: p.y }));
}

function rendrePlan() {
  if (!documentPret()) return;
  const racine = document.getElementById('plan');
  const lampes = lampesDeclarees();
  if (observateurPlan) observateurPlan.disconnect();
  copiesPlan = new Map();
  boutonToutesPlan = bouton('Toutes les lampes', { classe: 'bouton petit', onclick: () => choisir('toutes') });
  const haut = el('div', { classe: 'plan-haut' },
    typeof choixVue3d === 'function' ? choixVue3d() : null,
    el('p', {
      classe: 'aide',
      texte: lampes.length
        ? 'Glissez chaque lampe à sa vraie place. Poussée tout au bord, au-delà d’une tour, elle passe hors du portique, sur un pied dans l’angle. Cliquez sur une lampe pour la régler, à droite.'
        : 'Vos lampes se poseront ici, sur le pont : déclarez-les d’abord sur l’écran Lampes.',
    }),
    boutonToutesPlan);
  tableauPlan = el('div', { classe: 'plan-tableau' }, decorPlan());
  for (const l of lampes) {
    const places = placesDe(l);
    places.forEach((p, i) => tableauPlan.appendChild(lampePlan(l, i + 1, places.length, p)));
  }
  const cadre = el('div', { classe: 'plan-cadre' }, tableauPlan);
  racine.replaceChildren(haut, cadre);
  const tableau = tableauPlan;
  observateurPlan = new ResizeObserver(() => dimensionnerPlan(cadre, tableau));
  observateurPlan.observe(cadre);
  rafraichirPlan();
}

function dimensionnerPlan(cadre, tableau) {
  const t = tailleTableau(cadre.clientWidth, cadre.clientHeight);
  tableau.style.width = t.largeur + 'px';
  tableau.style.height = t.hauteur + 'px';
  tableau.style.setProperty('--echelle', String(t.echelle));
  tableau.classList.toggle('etroit', t.etroit);
}

function rafraichirPlan() {
  for (const [id, copies] of copiesPlan) {
    for (const c of copies) c.bouton.classList.toggle('choisie', selection === id);
  }
  if (boutonToutesPlan) boutonToutesPlan.classList.toggle('principal', selection === 'toutes');
}

// ---- The decor: stage, towers and truss on a 1600 × 900 drawing.

function svg(balise, attributs, ...enfants) {
  const e = document.createElementNS(SVG_NS, balise);
  for (const [nom, valeur] of Object.entries(attributs)) e.setAttribute(nom, String(valeur));
  for (const enfant of enfants) e.appendChild(enfant);
  return e;
}

function decorPlan() {
  const dessin = svg('svg', { viewBox: '0 0 1600 900', class: 'plan-decor', 'aria-hidden': 'true', preserveAspectRatio: 'none' });
  const voile = svg('radialGradient', { id: 'plan-voile', cx: '50%', cy: '45%', r: '75%' },
    svg('stop', { offset: '0%', 'stop-color': '#080b12', 'stop-opacity': 0 }),
    svg('stop', { offset: '100%', 'stop-color': '#080b12', 'stop-opacity': 0.85 }));
  dessin.appendChild(svg('defs', {}, voile));
  const cote = 900 / 16;
  const grille = svg('g', { class: 'plan-grille' });
  for (let y = cote; y < 900; y += cote) grille.appendChild(svg('line', { x1: 0, y1: y, x2: 1600, y2: y }));
  for (let x = cote; x < 1600; x += cote) grille.appendChild(svg('line', { x1: x, y1: 0, x2: x, y2: 900 }));
  dessin.appendChild(grille);
  dessin.appendChild(svg('rect', { x: 0, y: 0, width: 1600, height: 900, fill: 'url(#plan-voile)' }));
  dessin.appendChild(svg('rect', { x: 40, y: 800, width: 1520, height: 60, rx: 6, class: 'plan-scene' }));
  dessin.appendChild(texteDecor('SCÈNE', 800, 838));
  for (const piece of [treillis(70, 120, 690, 44, false), treillis(1486, 120, 690, 44, false), treillis(70, 92, 1460, 44, true)]) {
    const g = svg('g', { class: 'plan-treillis' });
    for (const [x1, y1, x2, y2] of piece.zigzag.concat(piece.barres)) g.appendChild(svg('line', { x1, y1, x2, y2, class: 'barreau' }));
    for (const [x1, y1, x2, y2] of piece.tubes) g.appendChild(svg('line', { x1, y1, x2, y2, class: 'tube' }));
    dessin.appendChild(g);
  }
  dessin.appendChild(texteDecor('LE PONT', 800, 78));
  return dessin;
}

function texteDecor(mot, x, y) {
  const t = svg('text', { x, y, 'text-anchor': 'middle', class: 'plan-etiquette' });
  t.textContent = mot;
  return t;
}

// ---- One copy on the plan.

function lampePlan(l, k, n, place) {
  const caps = capacites(l);
  const forme = formeDe(l);
  const lentilles = [];
  const zones = [];
  const lentille = () => {
    const e = el('span', { classe: 'lentille' });
    lentilles.push(e);
    return e;
  };
  let corps;
  if (caps.zones > 1) {
    corps = el('span', { classe: 'corps corps-zones' });
    for (let i = 0; i < caps.zones; i++) zones.push(corps.appendChild(el('span', { classe: 'zone' })));
  } else if (forme === 'doubleTete') {
    corps = el('span', { classe: 'corps corps-double' }, lentille(), lentille());
  } else if (forme === 'multiBras') {
    corps = el('span', { classe: 'corps corps-bras' }, lentille(), lentille(), lentille(), lentille());
  } else if (forme === 'lyre') {
    corps = el('span', { classe: 'corps corps-lyre' }, el('span', { classe: 'tete' }, lentille()), el('span', { classe: 'socle' }));
  } else {
    corps = el('span', { classe: 'corps corps-boite' }, lentille());
  }
  const cle = cleExemplaire(l.id, k);
  const b = el('button', {
    type: 'button', classe: 'plan-lampe', 'data-exemplaire': cle,
    title: titreCopie(l.nom, k, n, l.adresse), 'aria-label': etiquetteCopie(l.nom, k, n, l.adresse),
    onclick: () => choisir(l.id),
  }, corps, el('span', { classe: 'plan-nom', texte: l.nom }), el('span', { classe: 'plan-adresse', texte: trois(l.adresse) }));
  placerCopie(b, place);
  brancherCopie(b, l, k, n);
  if (!copiesPlan.has(l.id)) copiesPlan.set(l.id, []);
  copiesPlan.get(l.id).push({ bouton: b, lentilles, zones });
  return b;
}

function placerCopie(b, p) {
  b.style.left = p.x * 100 + '%';
  b.style.top = p.y * 100 + '%';
}

function deplacerCopie(b, l, k, p) {
  poser(planDocument(), cleExemplaire(l.id, k), p);
  placerCopie(b, p);
}

function brancherCopie(b, l, k, n) {
  let geste = null;
  b.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    geste = { x0: e.clientX, y0: e.clientY, cadre: tableauPlan.getBoundingClientRect(), parti: false, bouge: false, pointeur: e.pointerId };
    try {
      b.setPointerCapture(e.pointerId);
    } catch (erreur) { /* the drag works as far as the pointer stays on the copy */ }
  });
  b.addEventListener('pointermove', (e) => {
    if (!geste || e.pointerId !== geste.pointeur) return;
    if (!geste.parti) {
      if (Math.hypot(e.clientX - geste.x0, e.clientY - geste.y0) < 6) return;
      if (n > 1) figerPlaces(l);
      b.classList.add('glisse');
      geste.parti = true;
    }
    const c = geste.cadre;
    deplacerCopie(b, l, k, bornerPlace((e.clientX - c.left) / c.width, (e.clientY - c.top) / c.height));
    geste.bouge = true;
  });
  const finir = (e) => {
    if (!geste || e.pointerId !== geste.pointeur) return;
    b.classList.remove('glisse');
    if (geste.bouge) enregistrerBientot();
    geste = null;
  };
  b.addEventListener('pointerup', finir);
  b.addEventListener('pointercancel', finir);
  b.addEventListener('keydown', (e) => {
    const pas = pasTouche(e.key, e.shiftKey);
    if (!pas || e.altKey || e.ctrlKey || e.metaKey) return;
    e.preventDefault();
    if (n > 1) figerPlaces(l);
    const p = placeDe(l, k);
    deplacerCopie(b, l, k, bornerPlace(p.x + pas[0], p.y + pas[1]));
    enregistrerBientot();
  });
}

// ---- Live light, only while the Plan page is shown; then the 3-D view.

function planApercu(a) {
  if (vueCourante() === 'plan') {
    for (const e of Array.isArray(a.lampes) ? a.lampes : []) {
      const copies = e ? copiesPlan.get(e.id) : null;
      if (copies) for (const c of copies) peindreCopie(c, e);
    }
  }
  if (typeof vue3dApercu === 'function') {
    try {
      vue3dApercu(a);
    } catch (erreur) {
      console.error(erreur);
    }
  }
}

function peindreCopie(c, e) {
  if (c.zones.length) {
    const zones = Array.isArray(e.zones) ? e.zones : [];
    c.zones.forEach((z, i) => {
      if (i < zones.length) z.style.background = rgb(zones[i]);
    });
    return;
  }
  const f = borner(Number.isFinite(e.force) ? e.force : 0, 0, 1);
  const couleur = rgb(e.couleur);
  for (const lentille of c.lentilles) {
    lentille.style.background = f > 0.02 ? couleur : '';
    lentille.style.boxShadow = f > 0.05 ? '0 0 ' + (6 + 26 * f) + 'px ' + couleur : '';
    lentille.style.opacity = String(0.35 + 0.65 * f);
  }
}
