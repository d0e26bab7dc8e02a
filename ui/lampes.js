// The Lampes page: the welcome without lamps, one live card per declared lamp in the
// user's order, the choice of a lamp, and the order of the cards changed by dragging a
// card or with Alt + arrows.

// The cards the poll paints, by lamp id: card, disc, zone spans, pointing dot, switch.
let elementsCartes = new Map();
let generationCartes = 0;
// The card being dragged, at most one.
let glisse = null;
// Cards whose next click ends a drag and must not choose the lamp.
const clicsIgnores = new WeakSet();

function ficheDe(l) {
  return l && possede(FICHES, l.profil) ? FICHES[l.profil] : null;
}
function capacites(l) {
  return capacitesDeFiche(ficheDe(l));
}
function canauxDe(l) {
  const f = ficheDe(l);
  return f && Array.isArray(f.canaux) ? f.canaux.length : 0;
}
function plage(l) {
  return plageCanaux(l.adresse, canauxDe(l));
}

function choisir(id) {
  selection = id;
  rafraichirCartes();
  rafraichirPlan();
  rendrePanneau();
}

function rendreCartes() {
  titrer();
  const boite = document.getElementById('lampes');
  const lampes = lampesDeclarees();
  generationCartes++;
  elementsCartes = new Map();
  document.body.classList.toggle('sans-lampe', lampes.length === 0);
  boite.classList.toggle('vide', lampes.length === 0);
  if (lampes.length === 0) {
    boite.replaceChildren(accueil());
    rendrePlan();
    return;
  }
  remplacer(boite, carteToutes(), lampes.map(carteLampe),
    typeof ajouterLampe === 'function'
      ? bouton('Ajouter une lampe', { classe: 'carte carte-ajouter', icone: 'plus', onclick: () => ajouterLampe() })
      : null);
  rafraichirCartes();
  rendrePlan();
}

function accueil() {
  const etape = (n, titre, ...contenu) => el('li', { classe: 'etape' },
    el('span', { classe: 'etape-numero', 'aria-hidden': 'true' }, String(n)),
    el('div', {}, el('h3', { texte: titre }), contenu));
  return el('div', { classe: 'accueil' },
    el('div', { classe: 'logo grand', 'aria-hidden': 'true' }),
    el('h2', { texte: 'Bienvenue dans Orvanel' }),
    el('p', { classe: 'accueil-texte', texte: 'Vos lampes par leur nom, des couleurs à cliquer, des ambiances que vous gardez. Trois étapes, et la salle est à vous.' }),
    el('ol', { classe: 'etapes' },
      etape(1, 'Branchez le boîtier', typeof accueilBoitier === 'function' ? accueilBoitier() : null),
      etape(2, 'Déclarez vos lampes', el('p', { texte: 'Pour chacune : son modèle, un nom, et l’adresse réglée sur la lampe. Elle clignote pour confirmer.' })),
      etape(3, 'Lancez une ambiance', el('p', { texte: 'Orvanel vous en prépare pour vos lampes. Changez-les, gardez les vôtres.' }))),
    typeof ajouterLampe === 'function'
      ? bouton('Ajouter ma première lampe', { classe: 'bouton principal', icone: 'plus', onclick: () => ajouterLampe() })
      : null);
}

function carteToutes() {
  return el('div', {
    classe: 'carte carte-toutes', role: 'button', tabindex: 0, 'data-id': '',
    onclick: () => choisir('toutes'),
    onkeydown: (e) => {
      if (e.key === 'Enter' || e.key === ' ') {
        e.preventDefault();
        choisir('toutes');
      }
    },
  }, el('div', { classe: 'visuel' }, el('span', { classe: 'disque disque-toutes' })),
  el('div', { classe: 'carte-nom', texte: 'Toutes les lampes' }),
  el('div', { classe: 'carte-bas', texte: 'Tout changer d’un coup' }));
}

function carteLampe(l) {
  const fiche = ficheDe(l);
  const caps = capacites(l);
  const n = exemplairesDe(l);
  const disque = el('span', { classe: 'disque' });
  const zones = [];
  if (caps.zones > 1) {
    disque.classList.add('disque-zones');
    for (let i = 0; i < caps.zones; i++) zones.push(disque.appendChild(el('span', { classe: 'zone' })));
  }
  const point = caps.pointe ? el('span', { classe: 'point' }) : null;
  const interrupteur = el('button', {
    type: 'button', classe: 'interrupteur', 'aria-label': l.nom + ' allumée',
    onclick: (e) => {
      e.stopPropagation();
      modifier([l.id], { allumee: !reglage(l.id).allumee }, { fondu: 0.6 });
    },
  });
  const carte = el('div', {
    classe: 'carte carte-lampe', role: 'button', tabindex: 0, 'data-id': l.id,
    title: 'Cliquez pour la régler. Pour changer sa place : glissez la carte, ou Alt + flèches au clavier.',
    'aria-keyshortcuts': 'Alt+ArrowLeft Alt+ArrowRight Alt+ArrowUp Alt+ArrowDown',
  }, el('div', { classe: 'visuel' }, disque, point ? el('span', { classe: 'mini-pad', title: 'Où elle pointe' }, point) : null),
  interrupteur,
  el('div', { classe: 'carte-nom', texte: l.nom }),
  el('div', { classe: 'carte-bas' },
    fiche ? el('span', { classe: 'puce', texte: 'DMX ' + trois(l.adresse) }) : el('span', { classe: 'puce alerte', texte: 'Sans fiche' }),
    n > 1 ? el('span', { classe: 'puce', title: n + ' lampes identiques sur cette adresse : elles s\'allument ensemble', texte: '×' + n }) : null,
    el('span', { classe: 'carte-type', texte: nomCourt(fiche) })));
  carte.addEventListener('click', () => {
    if (clicsIgnores.has(carte)) {
      clicsIgnores.delete(carte);
      return;
    }
    choisir(l.id);
  });
  carte.addEventListener('keydown', (e) => toucheCarte(e, carte, l));
  carte.addEventListener('pointerdown', (e) => presserCarte(e, carte, l.id));
  elementsCartes.set(l.id, { carte, disque, zones, point, interrupteur });
  return carte;
}

// Updates the chosen mark and the switches only.
function rafraichirCartes() {
  const toutes = document.querySelector('#lampes .carte-toutes');
  if (toutes) {
    toutes.classList.toggle('choisie', selection === 'toutes');
    toutes.setAttribute('aria-pressed', String(selection === 'toutes'));
  }
  for (const [id, c] of elementsCartes) {
    const allumee = !!reglage(id).allumee;
    c.carte.classList.toggle('choisie', selection === id);
    c.carte.setAttribute('aria-pressed', String(selection === id));
    c.interrupteur.setAttribute('aria-pressed', String(allumee));
    c.interrupteur.title = typo(allumee ? 'Éteindre cette lampe' : 'Allumer cette lampe');
  }
}

// What the poll says each lamp really receives.
function peindreLampes(a) {
  for (const e of Array.isArray(a.lampes) ? a.lampes : []) {
    if (!e) continue;
    const c = elementsCartes.get(e.id);
    if (c) peindreCarte(c, e);
    peindrePointPanneau(e);
  }
}

function peindreCarte(c, e) {
  if (c.zones.length) {
    const zones = Array.isArray(e.zones) ? e.zones : [];
    c.zones.forEach((z, i) => {
      if (i < zones.length) z.style.background = rgb(zones[i]);
    });
  } else {
    const f = borner(Number.isFinite(e.force) ? e.force : 0, 0, 1);
    const couleur = rgb(e.couleur);
    c.disque.style.background = couleur;
    c.disque.style.opacity = String(0.15 + 0.85 * f);
    c.disque.style.boxShadow = f > 0.05 ? '0 0 ' + (8 + 30 * f) + 'px ' + couleur : 'none';
  }
  if (c.point && typeof e.x === 'number') {
    c.point.style.left = e.x * 100 + '%';
    c.point.style.top = (typeof e.y === 'number' ? e.y : 0.5) * 100 + '%';
  }
}

// ---- Order of the cards.

function cartesLampes() {
  return [...document.querySelectorAll('#lampes > .carte-lampe')];
}

function colonnesGrille() {
  const colonnes = getComputedStyle(document.getElementById('lampes')).gridTemplateColumns;
  return Math.max(1, colonnes.split(' ').filter(Boolean).length);
}

// Each card that changes place is drawn at its old position and slides to the new one.
function glisserCartes(cartes, changer) {
  const avant = new Map(cartes.map((c) => [c, c.getBoundingClientRect()]));
  changer();
  const bougees = [];
  for (const c of cartes) {
    const a = avant.get(c);
    const b = c.getBoundingClientRect();
    if (a.left !== b.left || a.top !== b.top) {
      c.style.transition = 'none';
      c.style.transform = 'translate(' + (a.left - b.left) + 'px, ' + (a.top - b.top) + 'px)';
      bougees.push(c);
    }
  }
  if (!bougees.length) return;
  void document.body.offsetWidth;
  for (const c of bougees) {
    c.style.transition = '';
    c.style.transform = '';
  }
}

// Puts the lamp cards in the given order, before the "add" card.
function rangerCartes(cartes) {
  const boite = document.getElementById('lampes');
  const fin = boite.querySelector('.carte-ajouter');
  for (const c of cartes) boite.insertBefore(c, fin);
}

// Takes a new order of lamp ids when it holds exactly the lamps and differs.
function appliquerOrdre(ids) {
  const lampes = lampesDeclarees();
  if (!ordreAcceptable(lampes.map((l) => l.id), ids)) return false;
  const parId = new Map(lampes.map((l) => [l.id, l]));
  D.lampes = ids.map((id) => parId.get(id));
  enregistrerBientot();
  rendrePlan();
  if (typeof acteChoisi !== 'undefined' && acteChoisi && typeof rendreLecture === 'function') rendreLecture();
  return true;
}

function toucheCarte(e, carte, l) {
  if (e.altKey && ['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown'].includes(e.key)) {
    e.preventDefault();
    if (glisse) return;
    const cartes = cartesLampes();
    const rang = cartes.indexOf(carte);
    const nouveau = rangApresTouche(rang, cartes.length, colonnesGrille(), e.key);
    if (rang < 0 || nouveau === rang) return;
    const ordre = deplacer(cartes, rang, nouveau);
    glisserCartes(cartes, () => rangerCartes(ordre));
    carte.focus();
    if (appliquerOrdre(ordre.map((c) => c.getAttribute('data-id')))) {
      message(l.nom + ' : ' + rangTexte(nouveau + 1) + ' place sur ' + cartes.length + '.');
    }
  } else if (!e.altKey && (e.key === 'Enter' || e.key === ' ') && e.target === carte) {
    e.preventDefault();
    choisir(l.id);
  }
}

// The drag: a press captures the pointer; past 6 pixels the card floats under it and a
// placeholder shows where it will land.
function presserCarte(e, carte, id) {
  if (e.button !== 0 || glisse || e.target.closest('.interrupteur')) return;
  try {
    carte.setPointerCapture(e.pointerId);
  } catch (erreur) {
    return;
  }
  glisse = { carte, id, pointeur: e.pointerId, x0: e.clientX, y0: e.clientY, x: e.clientX, y: e.clientY, parti: false, generation: generationCartes };
  carte.addEventListener('pointermove', bougerGlisse);
  carte.addEventListener('pointerup', lacherGlisse);
  carte.addEventListener('pointercancel', annulerGlisse);
  window.addEventListener('keydown', echapGlisse, true);
}

function bougerGlisse(e) {
  if (!glisse || e.pointerId !== glisse.pointeur) return;
  glisse.x = e.clientX;
  glisse.y = e.clientY;
  if (!glisse.parti) {
    if (Math.hypot(e.clientX - glisse.x0, e.clientY - glisse.y0) < 6) return;
    commencerGlisse();
  }
  suivrePointeur();
}

function commencerGlisse() {
  const g = glisse;
  const boite = document.getElementById('lampes');
  const cadre = boite.getBoundingClientRect();
  const rect = g.carte.getBoundingClientRect();
  g.parti = true;
  g.boite = boite;
  g.ordreInitial = cartesLampes();
  g.centres = g.ordreInitial.map((c) => {
    const r = c.getBoundingClientRect();
    return { x: r.left - cadre.left + boite.scrollLeft + r.width / 2, y: r.top - cadre.top + boite.scrollTop + r.height / 2 };
  });
  g.decalage = { x: g.x0 - rect.left, y: g.y0 - rect.top };
  g.place = el('div', { classe: 'carte place-vide', 'aria-hidden': 'true' });
  g.place.style.height = rect.height + 'px';
  boite.insertBefore(g.place, g.carte);
  g.carte.classList.add('tiree');
  g.carte.style.width = rect.width + 'px';
  g.carte.style.height = rect.height + 'px';
  clicsIgnores.add(g.carte);
  g.image = requestAnimationFrame(defilerGlisse);
}

// The card follows the pointer and the placeholder moves to the nearest measured slot.
function suivrePointeur() {
  const g = glisse;
  g.carte.style.left = g.x - g.decalage.x + 'px';
  g.carte.style.top = g.y - g.decalage.y + 'px';
  const cadre = g.boite.getBoundingClientRect();
  const i = emplacementLePlusProche(g.centres, g.x - cadre.left + g.boite.scrollLeft, g.y - cadre.top + g.boite.scrollTop);
  const autres = cartesLampes().filter((c) => c !== g.carte);
  const avecPlace = [...g.boite.children].filter((c) => c === g.place || autres.includes(c));
  if (i < 0 || avecPlace.indexOf(g.place) === i) return;
  glisserCartes(autres, () => {
    const reste = autres.slice();
    reste.splice(i, 0, g.place);
    rangerCartes(reste);
  });
}

// Near the top or bottom of the grid, the grid scrolls 10 pixels each display frame.
function defilerGlisse() {
  const g = glisse;
  if (!g || !g.parti) return;
  if (g.generation !== generationCartes) {
    finirGlisse(false);
    return;
  }
  const cadre = g.boite.getBoundingClientRect();
  const avant = g.boite.scrollTop;
  if (g.y - cadre.top < 40) g.boite.scrollTop -= 10;
  else if (cadre.bottom - g.y < 40) g.boite.scrollTop += 10;
  if (g.boite.scrollTop !== avant) suivrePointeur();
  g.image = requestAnimationFrame(defilerGlisse);
}

function lacherGlisse(e) {
  if (!glisse || e.pointerId !== glisse.pointeur) return;
  finirGlisse(glisse.parti);
}
function annulerGlisse(e) {
  if (!glisse || e.pointerId !== glisse.pointeur) return;
  finirGlisse(false);
}
function echapGlisse(e) {
  if (!glisse || e.key !== 'Escape') return;
  e.preventDefault();
  e.stopImmediatePropagation();
  finirGlisse(false);
}

// Ends the gesture: a drop takes the placeholder's slot; a cancel puts every card back.
function finirGlisse(garder) {
  const g = glisse;
  glisse = null;
  g.carte.removeEventListener('pointermove', bougerGlisse);
  g.carte.removeEventListener('pointerup', lacherGlisse);
  g.carte.removeEventListener('pointercancel', annulerGlisse);
  window.removeEventListener('keydown', echapGlisse, true);
  if (!g.parti) return;
  cancelAnimationFrame(g.image);
  const redessinees = g.generation !== generationCartes;
  if (g.carte.isConnected && g.place.isConnected) {
    if (garder && !redessinees) g.boite.replaceChild(g.carte, g.place);
    else g.place.remove();
  }
  g.carte.classList.remove('tiree');
  for (const p of ['left', 'top', 'width', 'height']) g.carte.style.removeProperty(p);
  if (redessinees) return;
  if (!garder) {
    glisserCartes(cartesLampes(), () => rangerCartes(g.ordreInitial));
    return;
  }
  appliquerOrdre(cartesLampes().map((c) => c.getAttribute('data-id')));
}
