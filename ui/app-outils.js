// The pieces every page draws with: the element builder, the small controls, the timed
// messages and the one modal window with its busy and unsaved-input guards and its guard
// against input given before it opened. Every text goes into the page as text (textContent),
// never as markup.

function el(balise, proprietes, ...enfants) {
  const e = document.createElement(balise);
  for (const [nom, valeur] of Object.entries(proprietes || {})) {
    if (nom.startsWith('aria-')) {
      if (valeur !== undefined && valeur !== null) e.setAttribute(nom, nom === 'aria-label' ? typo(valeur) : String(valeur));
      continue;
    }
    if (valeur === undefined || valeur === null || valeur === false) continue;
    if (nom === 'classe') e.className = valeur;
    else if (nom === 'texte') e.textContent = typo(valeur);
    else if (nom === 'texteBrut') e.textContent = String(valeur);
    else if (nom.startsWith('on')) {
      if (typeof valeur === 'function') e.addEventListener(nom.slice(2), valeur);
    } else if (valeur === true) e.setAttribute(nom, '');
    else e.setAttribute(nom, nom === 'title' || nom === 'placeholder' ? typo(valeur) : String(valeur));
  }
  ajouterEnfants(e, enfants);
  return e;
}

function ajouterEnfants(parent, enfants) {
  for (const enfant of enfants) {
    if (enfant === undefined || enfant === null || enfant === false) continue;
    if (Array.isArray(enfant)) ajouterEnfants(parent, enfant);
    else if (enfant instanceof Node) parent.appendChild(enfant);
    else parent.appendChild(document.createTextNode(typo(enfant)));
  }
}

// Replaces the children of an element; absent children are skipped.
function remplacer(parent, ...enfants) {
  parent.replaceChildren();
  ajouterEnfants(parent, enfants);
  return parent;
}

// A button: its icon, then its word in a span (always the last child).
function bouton(mot, options = {}) {
  const { icone: nomIcone, classe, ...reste } = options;
  return el('button', { type: 'button', classe: classe || 'bouton', ...reste },
    nomIcone ? icone(nomIcone) : null, el('span', { classe: 'libelle', texte: mot }));
}

// A button's label and icon; the icon is drawn again only when it changes.
function libellerBouton(b, mot, nomIcone) {
  poserTexte(b.querySelector('.libelle'), mot);
  const dessin = b.querySelector('svg.icone');
  if (dessin && dessin.getAttribute('data-nom') !== nomIcone) dessin.replaceWith(icone(nomIcone));
}

function section(titre, ...contenu) {
  return el('div', { classe: 'section' }, el('h3', { texte: titre }), contenu);
}

// A row of pills, one per [value, word]; the pressed one is strictly the current value.
function choix(options, courant, rappel, extra = {}) {
  return el('div', { classe: 'choix', role: 'group', 'aria-label': extra.etiquette },
    options.map(([valeur, mot]) => el('button', {
      type: 'button',
      'aria-pressed': valeur === courant,
      disabled: !!extra.desactive,
      'data-garde': extra.garde ? extra.garde + ':' + valeur : null,
      onclick: () => rappel(valeur),
    }, mot)));
}

// A labelled slider with its value text; `surChange` gets each new value as a number.
function curseur({ etiquette, min, max, pas, valeur, format = String, surChange, teinte, garde }) {
  const id = idCurseur();
  const valeurTexte = el('span', { classe: 'curseur-valeur', texte: format(valeur) });
  const entree = el('input', { type: 'range', id, min, max, step: pas, 'data-garde': garde });
  entree.value = String(valeur);
  if (teinte) entree.style.color = teinte;
  remplirCurseur(entree);
  entree.addEventListener('input', () => {
    const v = Number(entree.value);
    valeurTexte.textContent = typo(format(v));
    if (surChange) surChange(v);
  });
  const bloc = el('div', { classe: 'curseur' },
    el('label', { for: id }, el('span', { texte: etiquette }), valeurTexte), entree);
  bloc.entree = entree;
  bloc.valeurTexte = valeurTexte;
  return bloc;
}

// The filled part of a slider's track, up to its value (see the style sheet). Written as a plain
// property: a custom property written on each new slider made the web view keep memory for every
// panel drawn anew.
function remplirCurseur(s) {
  const borne = (v) => (v === '' || v === null ? NaN : Number(v));
  s.style.backgroundPosition = 100 - remplissage(Number(s.value), borne(s.getAttribute('min')), borne(s.getAttribute('max'))) + '% 0';
}

function poserCurseur(s, valeur) {
  s.value = String(valeur);
  remplirCurseur(s);
}

// Every movement of any slider of the page refills its track, whoever drew it.
document.addEventListener('input', (e) => {
  if (e.target instanceof HTMLInputElement && e.target.type === 'range') remplirCurseur(e.target);
});

// Messages: `ok`, `info` (4.5 s) or `erreur` (10 s). Inside an open window, what is not a
// success goes to that window's message zone. `suite`, when given ({ texte, action }), is a
// button after the words that offers what to do about them; such a message stays 10 s.
let minuterieMessage = null;

function message(texte, sorte = 'info', suite = null) {
  const t = typo(texte);
  const nomIcone = sorte === 'ok' ? 'coche' : sorte === 'erreur' ? 'alerte' : null;
  const role = sorte === 'erreur' ? 'alert' : 'status';
  const zone = sorte !== 'ok' ? zoneFenetre() : null;
  if (zone) {
    zone.className = 'boite-message' + (sorte === 'erreur' ? ' erreur' : '');
    zone.setAttribute('role', role);
    zone.suite = suite;
    remplacer(zone, nomIcone ? icone(nomIcone) : null, el('span', { classe: 'texte-message', texteBrut: t }), boutonSuite(suite));
    return;
  }
  const bande = document.getElementById('message');
  bande.className = 'message' + (sorte === 'ok' || sorte === 'erreur' ? ' ' + sorte : '');
  bande.setAttribute('role', role);
  remplacer(bande, nomIcone ? icone(nomIcone) : null, el('span', { classe: 'texte-message', texteBrut: t }), boutonSuite(suite),
    el('button', { type: 'button', classe: 'fermer-message', 'aria-label': 'Fermer ce message', onclick: cacherMessage }, icone('fermer')));
  bande.hidden = false;
  clearTimeout(minuterieMessage);
  minuterieMessage = setTimeout(cacherMessage, sorte === 'erreur' || suite ? 10000 : 4500);
}

// The button that follows a message's words: the message goes, then its action runs.
function boutonSuite(suite) {
  if (!suite) return null;
  return bouton(suite.texte, {
    classe: 'bouton petit suite-message',
    onclick: () => {
      const zone = zoneFenetre();
      if (zone) viderZone(zone);
      else cacherMessage();
      suite.action();
    },
  });
}

function cacherMessage() {
  clearTimeout(minuterieMessage);
  const bande = document.getElementById('message');
  bande.hidden = true;
  bande.replaceChildren();
}

// The one modal window. `etatFenetre.boite` is the open window, or null; `ouverte`, when it
// opened, and `voile`, since when a window has stood over the page (one that replaces another
// keeps it), both on the page's clock; `pressePerimee`, whether the last press on the window's
// layer was given before the window opened.
const SANS_FENETRE = Object.freeze({
  boite: null, quandFermee: null, tenace: false, origine: null, ouverte: 0, voile: 0, pressePerimee: false,
});
let etatFenetre = SANS_FENETRE;

function fenetreOuverte() {
  return etatFenetre.boite !== null;
}
function fenetreTenace() {
  return etatFenetre.boite !== null && etatFenetre.tenace;
}
function zoneFenetre() {
  return etatFenetre.boite ? etatFenetre.boite.querySelector(':scope > .boite-message') : null;
}

function fenetre(titre, contenu, boutons = [], options = {}) {
  const ouverte = performance.now();
  const origine = fenetreOuverte() ? etatFenetre.origine : document.activeElement;
  const voile = fenetreOuverte() ? etatFenetre.voile : ouverte;
  if (fenetreOuverte()) fermerFenetre(false);
  const taille = options.taille || (options.large ? 'large' : '');
  const idTitre = 'titre-' + idCurseur();
  const boite = el('div', {
    classe: 'boite' + (taille ? ' ' + taille : ''), role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': idTitre, tabindex: -1,
  }, el('h2', { id: idTitre, texte: titre }), el('div', { classe: 'boite-contenu' }, contenu),
  el('div', { classe: 'boite-message', role: 'status' }), el('div', { classe: 'boite-boutons' }));
  boite.occupee = false;
  for (const desc of boutons) boite.lastChild.appendChild(boutonFenetre(desc, boite));
  etatFenetre = {
    ...SANS_FENETRE, boite, quandFermee: options.quandFermee || null, tenace: !!options.tenace, origine, ouverte, voile,
  };
  const couche = document.getElementById('fenetre');
  couche.replaceChildren(boite);
  couche.hidden = false;
  const champ = boite.querySelector('input:not([type=range]):not(:disabled), select:not(:disabled), textarea:not(:disabled)');
  const principal = boite.querySelector('.boite-boutons .principal');
  (champ || principal || boite).focus();
  return boite;
}

function boutonFenetre(desc, boite) {
  const classe = 'bouton' + (desc.principal ? ' principal' : desc.danger ? ' danger' : '');
  const b = el('button', { type: 'button', classe, 'data-role': desc.role }, el('span', { classe: 'libelle', texte: desc.texte }));
  b.addEventListener('click', () => cliquerBoutonFenetre(b, desc, boite));
  return b;
}

async function cliquerBoutonFenetre(b, desc, boite) {
  if (etatFenetre.boite !== boite) return;
  const zone = zoneFenetre();
  if (zone && zone.classList.contains('erreur')) viderZone(zone);
  if (!desc.action) {
    fermerFenetre();
    return;
  }
  if (desc.libre) {
    try {
      if ((await desc.action()) !== false && etatFenetre.boite === boite) fermerFenetre();
    } catch (e) { /* a failed action leaves the window open */ }
    return;
  }
  if (boite.occupee) return;
  boite.occupee = true;
  let attenteMontree = false;
  const minuteur = setTimeout(() => {
    attenteMontree = true;
    b.disabled = true;
    b.lastChild.textContent = typo(desc.attente || 'Un instant…');
  }, 150);
  try {
    if ((await desc.action()) !== false && etatFenetre.boite === boite) fermerFenetre();
  } catch (e) {
    /* a failed action leaves the window open */
  } finally {
    clearTimeout(minuteur);
    boite.occupee = false;
    if (attenteMontree && b.isConnected) {
      b.disabled = false;
      b.lastChild.textContent = typo(desc.texte);
    }
  }
}

function viderZone(zone) {
  zone.suite = null;
  zone.className = 'boite-message';
  zone.setAttribute('role', 'status');
  zone.replaceChildren();
}

function fermerFenetre(rendreFocus = true) {
  const { boite, quandFermee, origine } = etatFenetre;
  if (!boite) return;
  const zone = zoneFenetre();
  const erreur = zone && zone.classList.contains('erreur') ? texteZone(zone) : null;
  const suite = erreur ? zone.suite : null;
  const couche = document.getElementById('fenetre');
  couche.hidden = true;
  couche.replaceChildren();
  etatFenetre = SANS_FENETRE;
  if (quandFermee) {
    try { quandFermee(); } catch (e) { console.error(e); }
  }
  if (rendreFocus && origine && origine.isConnected && !fenetreOuverte()) origine.focus();
  if (erreur && !fenetreOuverte()) message(erreur, 'erreur', suite);
}

// The words of a window's message zone, without those of the button that may follow them.
function texteZone(zone) {
  const mots = zone.querySelector(':scope > .texte-message');
  return mots ? mots.textContent : zone.textContent;
}

// A tenacious window asks before closing on Escape.
function demanderFermeture() {
  const zone = zoneFenetre();
  if (!zone) return;
  zone.suite = null;
  zone.className = 'boite-message';
  zone.setAttribute('role', 'status');
  const continuer = bouton('Continuer', { classe: 'bouton petit', onclick: () => viderZone(zone) });
  zone.replaceChildren(el('span', { classe: 'texte-message', texte: 'Fermer sans enregistrer ?' }), continuer,
    bouton('Fermer sans enregistrer', { classe: 'bouton petit danger', onclick: () => fermerFenetre() }));
  continuer.focus();
}

function demanderNom(titre, explication, depart, rappel, exemple, motBouton) {
  const champ = el('input', {
    type: 'text', maxlength: 40, classe: 'champ', placeholder: exemple || 'Par exemple : Entrée des invités',
  });
  champ.value = depart || '';
  fenetre(titre, [el('p', { texte: explication }), champ], [
    { texte: 'Annuler' },
    {
      texte: motBouton || 'Garder',
      principal: true,
      action: async () => {
        const nom = champ.value.trim();
        if (!nom) {
          champ.focus();
          return false;
        }
        await rappel(nom);
        return true;
      },
    },
  ]);
  champ.select();
}

const FOCALISABLES = 'button, input, select, textarea, summary, a[href], [tabindex]:not([tabindex="-1"])';

function toucheFenetre(e) {
  const boite = etatFenetre.boite;
  if (!boite) return;
  if (e.key === 'Escape') {
    e.preventDefault();
    if (etatFenetre.tenace) demanderFermeture();
    else fermerFenetre();
  } else if (e.key === 'Tab') {
    const liste = [...boite.querySelectorAll(FOCALISABLES)].filter((x) => !x.disabled && x.getClientRects().length > 0);
    if (!liste.length) return;
    const premier = liste[0];
    const dernier = liste[liste.length - 1];
    if (e.shiftKey && (document.activeElement === premier || !boite.contains(document.activeElement))) {
      e.preventDefault();
      dernier.focus();
    } else if (!e.shiftKey && (document.activeElement === dernier || !boite.contains(document.activeElement))) {
      e.preventDefault();
      premier.focus();
    }
  } else if (e.key === 'Enter' && e.target instanceof HTMLInputElement && boite.contains(e.target)
      && (e.target.type === 'text' || e.target.type === 'number')) {
    const principal = boite.querySelector('.boite-boutons .principal');
    e.preventDefault();
    if (principal && !principal.disabled) principal.click();
  }
}

document.addEventListener('keydown', toucheFenetre);
document.addEventListener('pointerdown', (e) => {
  const couche = document.getElementById('fenetre');
  if (fenetreOuverte() && e.target === couche && !etatFenetre.tenace) fermerFenetre();
});

// Input the user gave before the open window appeared was meant for what was shown then: a
// press, a click, Escape, Enter or Space whose event was made before the window opened (a
// busy page takes held input late) never acts on it. A press given before any window stood
// over the page goes where it was aimed, as if it had come first: to the element under the
// window's layer, while the window counts as closed (a window it opens gives way to this one,
// which would have replaced it); a slider there takes the value at that point, anything else
// its click. A press aimed at a window this one replaced is dropped.
function rejouerPresse(e) {
  const avant = etatFenetre;
  const couche = document.getElementById('fenetre');
  const cible = document.elementsFromPoint(e.clientX, e.clientY).find((x) => !couche.contains(x));
  if (!cible || cible.disabled) return;
  const focus = document.activeElement;
  etatFenetre = SANS_FENETRE;
  try {
    if (cible instanceof HTMLInputElement && cible.type === 'range') {
      const cadre = cible.getBoundingClientRect();
      const borne = (nom) => (cible.hasAttribute(nom) ? Number(cible.getAttribute(nom)) : NaN);
      const valeur = String(valeurAuPoint(e.clientX, {
        gauche: cadre.left, largeur: cadre.width, pouce: parseFloat(getComputedStyle(cible).getPropertyValue('--pouce')) || 0,
        min: borne('min'), max: borne('max'), pas: borne('step'), valeur: Number(cible.value),
      }));
      if (valeur === cible.value) return;
      cible.value = valeur;
      for (const type of ['input', 'change']) cible.dispatchEvent(new Event(type, { bubbles: true }));
    } else {
      cible.click();
    }
  } finally {
    if (fenetreOuverte()) fermerFenetre(false);
    etatFenetre = avant;
    if (avant.boite.parentNode !== couche) couche.replaceChildren(avant.boite);
    couche.hidden = false;
    if (avant.boite.contains(focus) && document.activeElement !== focus) focus.focus();
  }
}

function saisiePerimee(e) {
  return fenetreOuverte() && saisieAnterieure(e.timeStamp, etatFenetre.ouverte, performance.now());
}

function ecarterSaisie(e) {
  e.preventDefault();
  e.stopImmediatePropagation();
}

// On the window itself, first of all the page's listeners. A click from a press held across
// the window's opening is the press's: it counts as given before.
for (const type of ['pointerdown', 'mousedown', 'pointerup', 'mouseup', 'click', 'dblclick', 'auxclick', 'contextmenu']) {
  window.addEventListener(type, (e) => {
    if (!fenetreOuverte() || !document.getElementById('fenetre').contains(e.target)) return;
    const perimee = saisiePerimee(e) || (type === 'click' && e.detail > 0 && etatFenetre.pressePerimee);
    if (type === 'pointerdown') etatFenetre.pressePerimee = perimee;
    if (!perimee) return;
    ecarterSaisie(e);
    if (type === 'pointerdown' && e.button === 0
        && saisieAnterieure(e.timeStamp, etatFenetre.voile, performance.now())) rejouerPresse(e);
  }, true);
}
for (const type of ['keydown', 'keypress', 'keyup']) {
  window.addEventListener(type, (e) => {
    if ((e.key === 'Escape' || e.key === 'Enter' || e.key === ' ') && saisiePerimee(e)) ecarterSaisie(e);
  }, true);
}
