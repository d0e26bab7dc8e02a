// The right panel of the Lampes and Plan pages: the chosen lamp's setting, or all lamps
// at once. The setting sections are drawn by `sectionsReglage`, which the track editor
// also uses for a block's setting with its own writer.

// A slider of the panel held with the primary button: the panel waits for its release.
let curseurPanneauTenu = false;
let redessinPanneauAttendu = false;
// The live pointing dot of the panel's pad: { id, point }.
let padVivant = null;
// The chosen lamp's running rotations when the panel was drawn, as text.
let rotationsDessinees = null;
// What the panel shows: a lamp's id, or null for all lamps. A redraw for the same keeps the
// scroll; another lamp is shown from its head.
let panneauDe = null;

function rendrePanneau() {
  if (curseurPanneauTenu) {
    redessinPanneauAttendu = true;
    return;
  }
  const panneau = document.getElementById('panneau');
  const defilement = panneau.scrollTop;
  const actif = document.activeElement;
  const garde = actif && panneau.contains(actif) ? actif.getAttribute('data-garde') : null;
  padVivant = null;
  rotationsDessinees = null;
  const lampes = lampesDeclarees();
  const l = lampes.find((x) => x.id === selection);
  const montre = l ? l.id : null;
  let contenu;
  if (!lampes.length) {
    contenu = [el('h2', { texte: 'Aucune lampe' }),
      el('p', { classe: 'aide', texte: 'Quand vos lampes seront déclarées, leur réglage s’affichera ici : couleur, force, effets, mouvements.' })];
  } else if (l) {
    contenu = panneauLampe(l);
  } else {
    contenu = panneauToutes(lampes);
  }
  remplacer(panneau, contenu);
  panneau.scrollTop = montre === panneauDe ? defilement : 0;
  panneauDe = montre;
  if (garde) {
    const e = [...panneau.querySelectorAll('[data-garde]')].find((x) => x.getAttribute('data-garde') === garde);
    if (e) e.focus();
  }
}

function tournentPour(id) {
  return rotationsEnCours && possede(rotationsEnCours, id) && Array.isArray(rotationsEnCours[id]) ? rotationsEnCours[id] : [];
}

// Redraws the panel when the chosen lamp's running rotations changed since it was drawn.
function suivreRotationsPanneau() {
  if (rotationsDessinees === null) return;
  if (JSON.stringify(tournentPour(selection)) !== rotationsDessinees) rendrePanneau();
}

function panneauLampe(l) {
  const fiche = ficheDe(l);
  const r = reglage(l.id);
  const n = exemplairesDe(l);
  const tete = el('div', { classe: 'panneau-tete' },
    el('h2', { texte: l.nom }),
    el('p', { classe: 'panneau-sous-titre' }, fiche
      ? [nomCourt(fiche), ' · ', el('span', { classe: 'insecable', texte: 'DMX ' + plage(l) }), n > 1 ? ' · ×' + n : null]
      : 'Fiche introuvable'),
    fiche ? el('button', {
      type: 'button', classe: 'grand-interrupteur', 'aria-pressed': !!r.allumee,
      onclick: () => modifier([l.id], { allumee: !reglage(l.id).allumee }, { fondu: 0.6 }),
    }, el('span', { classe: 'libelle', texte: r.allumee ? 'Allumée' : 'Éteinte' })) : null);
  if (!fiche) {
    return [tete, el('p', { texte: 'La fiche de cette lampe n’existe plus : rien ne part vers elle.' }),
      typeof ouvrirReglages === 'function'
        ? bouton('Lui redonner une fiche', { icone: 'reglages', onclick: () => ouvrirReglages('lampes') }) : null];
  }
  const tournent = tournentPour(l.id);
  rotationsDessinees = JSON.stringify(tournent);
  return [tete,
    r.allumee ? null : el('p', { classe: 'aide', texte: 'Elle est éteinte. Touchez une couleur, un effet ou la force : elle se rallume.' }),
    typeof sectionMoteurs === 'function' ? sectionMoteurs(l) : null,
    sectionsReglage(l, r, (changement, options) => modifier([l.id], changement, options), { tournent })];
}

// ---- All lamps at once: the lamps that are on, or all when none is.

function panneauToutes(lampes) {
  const ids = lampes.map((l) => l.id);
  const cibles = () => ciblesDe(ids, reglage);
  const regs = cibles().map(reglage);
  const capsDe = (id) => capacites(lampes.find((l) => l.id === id));
  const colorer = (couleur, options) => {
    const c = cibles();
    for (const id of c) if (estEffetCouleur(reglage(id).effet)) reglage(id).effet = 'fixe';
    modifier(c, { couleur: couleur.slice() }, options);
  };
  const effets = regs.map((r) => r.effet);
  const effetCommun = commun(effets);
  const tousMulticolore = effetCommun === 'multicolore';
  const couleurCommune = regs.every((r) => egal(r.couleur, regs[0].couleur)) && !tousMulticolore ? regs[0].couleur : null;
  const mobiles = () => cibles().filter((id) => bouge(capsDe(id)));
  const morceaux = [
    el('h2', { texte: 'Toutes les lampes' }),
    el('p', { classe: 'aide', texte: 'Ce que vous choisissez ici change d’un coup toutes les lampes allumées. Pour en régler une seule, cliquez sur elle.' }),
    el('div', { classe: 'rangee' },
      bouton('Les allumer toutes', { onclick: () => modifier(ids, {}, { fondu: D.fondu }) }),
      bouton('Les éteindre toutes', {
        title: 'Chaque lampe est éteinte une à une (« Tout éteindre », en haut, coupe la salle sans rien dérégler)',
        onclick: () => modifier(ids, { allumee: false }, { fondu: 1 }),
      })),
    section('Couleur', nuancier(couleursLibres(), couleurCommune ? indexCouleur(couleursLibres(), couleurCommune) : -1, {
      surCouleur: (c) => colorer(c),
      multicolore: tousMulticolore,
      surMulticolore: () => modifier(cibles(), { effet: 'multicolore' }),
    })),
    section('Mélanger les couleurs', melangeur(regs[0].couleur, (c) => colorer(c, { fondu: 0.1, panneau: false }))),
    section('Force', curseur({
      etiquette: 'Force de toutes les lampes allumées', min: 0, max: 255, pas: 1, garde: 'force',
      valeur: forceAffichee(moyenne(regs.map((r) => r.force))),
      surChange: (v) => modifier(cibles(), { force: forceGardee(v) }, { panneau: false }),
    })),
    section('Effet',
      choix(EFFETS, effetCommun, (v) => modifier(cibles(), { effet: v })),
      curseur({
        etiquette: 'Vitesse de l’effet', min: 1, max: 10, pas: 0.5, garde: 'vitesse', format: (v) => vitesseTexte(v),
        valeur: vitesseCommune(regs.map((r) => r.vitesse)),
        surChange: (v) => modifier(cibles(), { vitesse: v }, { panneau: false }),
      }),
      tousMulticolore ? reglagePassage(moyenne(regs.map((r) => (typeof r.passage === 'number' ? r.passage : 0))),
        regs.every((r) => r.passageSansNoir === true),
        { melange: cibles().some((id) => capsDe(id).couleur === 'libre'), roue: false },
        (changement, options) => modifier(cibles(), changement, options)) : null),
  ];
  const bougent = mobiles();
  if (bougent.length) {
    morceaux.push(section('Mouvements',
      el('p', { classe: 'aide', texte: 'Pour les lampes qui bougent. Les moteurs gardent leur propre vitesse.' }),
      curseur({
        etiquette: 'Vitesse des mouvements', min: 0, max: 10, pas: 0.5, garde: 'vitesseMouvement',
        valeur: auDemi(moyenne(bougent.map((id) => reglage(id).vitesseMouvement))),
        format: (v) => vitesseTexte(v),
        surChange: (v) => modifier(mobiles(), { vitesseMouvement: v }, { panneau: false }),
      })));
  }
  return morceaux;
}

// ---- The setting sections of one lamp (the panel, or a block of the track editor).

function sectionsReglage(l, r, ecrire, options = {}) {
  const caps = capacites(l);
  const tournent = options.tournent || [];
  const surBloc = !!options.surBloc;
  const morceaux = [];
  const colorer = (couleur, opts) => ecrire(estEffetCouleur(r.effet) ? { couleur, effet: 'fixe' } : { couleur }, opts);
  if (caps.couleur === 'roue') {
    const roue = (caps.roue || []).map((cran) => ({ nom: cran.nom, couleur: cran.couleur }));
    const effetCouleur = estEffetCouleur(r.effet);
    morceaux.push(section('Couleur',
      el('p', { classe: 'aide', texte: 'Sa roue a ' + pluriel(roue.length, 'couleur') + ' : elle ne mélange pas.' }),
      nuancier(roue, effetCouleur ? -1 : procheRoue(roue, r.couleur), {
        surCouleur: (c) => colorer(c.slice()),
        multicolore: r.effet === 'multicolore',
        surMulticolore: () => ecrire({ effet: 'multicolore' }),
      })));
  } else if (caps.couleur === 'libre') {
    const liste = couleursLibres();
    morceaux.push(section('Couleur', nuancier(liste, estEffetCouleur(r.effet) ? -1 : indexCouleur(liste, r.couleur), {
      surCouleur: (c) => colorer(c.slice()),
      multicolore: r.effet === 'multicolore',
      surMulticolore: () => ecrire({ effet: 'multicolore' }),
    })));
    morceaux.push(section('Mélanger les couleurs',
      estEffetCouleur(r.effet) ? el('p', { classe: 'avertissement', texte: 'L’effet choisit les couleurs : touchez une couleur ou un curseur pour l’arrêter.' }) : null,
      melangeur(r.couleur, (c) => {
        const arret = estEffetCouleur(r.effet);
        colorer(c, { fondu: 0.1, panneau: arret });
      })));
  }
  morceaux.push(section('Force', curseur({
    etiquette: 'Force de la lumière', min: 0, max: 255, pas: 1, garde: 'force', valeur: forceAffichee(r.force),
    surChange: (v) => ecrire({ force: forceGardee(v) }, { panneau: false }),
  })));
  if (caps.zones > 1) morceaux.push(section('Dessin de la barre', choix(DESSINS, r.dessin, (v) => ecrire({ dessin: v }))));
  morceaux.push(section('Effet',
    choix(effetsPour(caps), r.effet, (v) => ecrire({ effet: v })),
    estAnime(r, caps) ? curseur({
      etiquette: 'Vitesse de l’effet', min: 1, max: 10, pas: 0.5, garde: 'vitesse', valeur: r.vitesse,
      format: (v) => vitesseTexte(v), surChange: (v) => ecrire({ vitesse: v }, { panneau: false }),
    }) : null,
    r.effet === 'multicolore' ? reglagePassage(typeof r.passage === 'number' ? r.passage : 0, r.passageSansNoir === true,
      { melange: caps.couleur === 'libre', roue: caps.couleur === 'roue' }, ecrire) : null));
  const motifs = Array.isArray(caps.motifs) ? caps.motifs : [];
  if (motifs.length > 1) {
    const courant = Math.min(Number.isInteger(r.motif) ? r.motif : 0, motifs.length - 1);
    morceaux.push(section('Motif', choix(motifs.map((m, i) => [i, m]), courant, (v) => ecrire({ motif: v }))));
  }
  if (bouge(caps)) morceaux.push(...sectionsMouvement(l, r, caps, tournent, ecrire, surBloc));
  return morceaux;
}

function sectionsMouvement(l, r, caps, tournent, ecrire, surBloc) {
  const morceaux = [];
  const noteMoteur = () => el('p', { classe: 'avertissement', texte: 'Un moteur tourne (en haut) : arrêtez-le pour choisir ici.' });
  if (caps.pointe) {
    morceaux.push(section('Où elle pointe',
      el('p', { classe: 'aide', texte: surBloc ? 'Faites glisser le grand rond.' : 'Faites glisser le grand rond. Le petit point blanc montre où elle est vraiment.' }),
      pad(l, r, ecrire, surBloc)));
  }
  if (caps.bras >= 2) {
    const bloques = brasTournent(tournent);
    const dansent = brasDansent(r, caps, tournent);
    const comme = bouton('Comme le mouvement', {
      classe: 'bouton petit', title: 'Les bras reprennent la vitesse du mouvement',
      hidden: typeof r.vitesseBras !== 'number', onclick: () => ecrire({ vitesseBras: undefined }),
    });
    morceaux.push(section('Les ' + caps.bras + ' bras',
      bloques ? noteMoteur() : null,
      choix(BRAS, r.bras, (v) => ecrire({ bras: v }), { desactive: bloques }),
      dansent ? [curseur({
        etiquette: 'Vitesse des bras', min: 0, max: 10, pas: 0.5, garde: 'vitesseBras',
        valeur: typeof r.vitesseBras === 'number' ? r.vitesseBras : r.vitesseMouvement,
        format: (v) => vitesseTexte(v, 'arrêtés'),
        surChange: (v) => {
          comme.hidden = false;
          ecrire({ vitesseBras: v }, { panneau: false });
        },
      }), el('p', { classe: 'aide', texte: 'Par défaut, les bras vont à la vitesse du mouvement.' }), comme] : null));
  }
  const contenu = [];
  if (caps.pointe) {
    const bloque = mouvementTourne(tournent);
    if (bloque) contenu.push(noteMoteur());
    contenu.push(choix(MOUVEMENTS, r.mouvement, (v) => ecrire({ mouvement: v }), { desactive: bloque }));
  }
  if (quelqueChoseBouge(r, caps, tournent)) {
    contenu.push(curseur({
      etiquette: 'Taille du mouvement', min: 0.05, max: 1, pas: 0.05, garde: 'ampleur', valeur: r.ampleur,
      format: (v) => Math.round(v * 100) + ' %', surChange: (v) => ecrire({ ampleur: v }, { panneau: false }),
    }), curseur({
      etiquette: 'Vitesse du mouvement', min: 0, max: 10, pas: 0.5, garde: 'vitesseMouvement', valeur: r.vitesseMouvement,
      format: (v) => vitesseTexte(v), surChange: (v) => ecrire({ vitesseMouvement: v }, { panneau: false }),
    }));
  }
  if (sensChoisissable(r, caps, tournent)) {
    contenu.push(el('div', { classe: 'sous-section' }, el('h4', { texte: 'Sens du mouvement' }),
      choix([[false, 'Normal'], [true, 'Inversé']], r.sensInverse === true, (v) => ecrire({ sensInverse: v ? true : undefined }))));
  }
  if (contenu.length) morceaux.push(section(surBloc ? 'Mouvement' : 'Mouvement de l’ambiance', contenu));
  return morceaux;
}

// ---- Palette, mixer, passage and pointing pad.

// The starting colours, then the kept ones (with their rank in `D.couleurs`).
function couleursLibres() {
  const gardees = Array.isArray(D.couleurs) ? D.couleurs : [];
  return COULEURS.concat(gardees.filter((c) => c && Array.isArray(c.couleur))
    .map((c) => ({ nom: c.nom, couleur: c.couleur, gardee: c })));
}

function indexCouleur(liste, couleur) {
  return liste.findIndex((c) => egal(c.couleur, couleur));
}

function nuancier(liste, choisie, { surCouleur, multicolore, surMulticolore }) {
  return el('div', { classe: 'nuancier' },
    liste.map((c, i) => el('button', {
      type: 'button', classe: 'teinte', 'aria-pressed': i === choisie,
      title: c.gardee ? 'Votre couleur. Clic droit pour la retirer.' : null,
      onclick: () => surCouleur(c.couleur),
      oncontextmenu: c.gardee ? (e) => {
        e.preventDefault();
        retirerCouleur(c.gardee);
      } : null,
    }, pastille(vue(c.couleur)), el('span', { classe: 'teinte-nom', texte: c.nom }))),
    el('button', {
      type: 'button', classe: 'teinte multicolore', 'aria-pressed': !!multicolore,
      title: 'Des couleurs au hasard, qui changent toutes seules', onclick: surMulticolore,
    }, el('span', { classe: 'pastille pastille-multicolore' }), el('span', { classe: 'teinte-nom', texte: 'Multicolore' })));
}

function pastille(fond) {
  const p = el('span', { classe: 'pastille' });
  p.style.background = fond;
  return p;
}

function melangeur(depart, surMelange) {
  const couleur = [0, 1, 2, 3].map((i) => (Array.isArray(depart) && Number.isFinite(depart[i]) ? depart[i] : 0));
  const temoin = pastille(vue(couleur));
  temoin.classList.add('temoin');
  const canal = (i, etiquette, teinte) => curseur({
    etiquette, min: 0, max: 255, pas: 1, valeur: couleur[i], teinte, garde: 'melange:' + i,
    surChange: (v) => {
      couleur[i] = v;
      temoin.style.background = vue(couleur);
      surMelange(couleur.slice());
    },
  });
  return el('div', { classe: 'melangeur' },
    canal(0, 'Rouge', '#ff4d4d'), canal(1, 'Vert', '#42d77d'), canal(2, 'Bleu', '#5b8dff'), canal(3, 'Blanc', '#f2f2f2'),
    el('div', { classe: 'rangee' }, temoin,
      bouton('Garder cette couleur', { classe: 'bouton petit', icone: 'plus', onclick: () => garderCouleur(couleur.slice()) })));
}

function garderCouleur(couleur) {
  demanderNom('Garder cette couleur', 'Donnez-lui un nom : elle rejoindra les autres couleurs, pour toutes les lampes.', '',
    async (nom) => {
      if (!Array.isArray(D.couleurs)) D.couleurs = [];
      D.couleurs.push({ nom, couleur });
      const garde = await enregistrer();
      rendrePanneau();
      if (typeof surCouleurs === 'function') surCouleurs();
      if (garde) message('« ' + nom + ' » est dans vos couleurs. Clic droit dessus pour la retirer.', 'ok');
    }, 'Par exemple : Rose bonbon');
}

function retirerCouleur(gardee) {
  fenetre(gardee.nom, el('p', { texte: 'Retirer cette couleur de la palette ? Les ambiances qui s’en servent la gardent.' }), [
    { texte: 'Annuler' },
    {
      texte: 'Retirer',
      danger: true,
      action: async () => {
        const i = Array.isArray(D.couleurs) ? D.couleurs.indexOf(gardee) : -1;
        if (i >= 0) D.couleurs.splice(i, 1);
        await enregistrer();
        rendrePanneau();
        if (typeof surCouleurs === 'function') surCouleurs();
      },
    },
  ]);
}

// The passage of the Multicolore effect, with its follow-up shown while it is above 0.
function reglagePassage(passage, sansNoir, { melange, roue }, ecrire) {
  const suite = el('div', { classe: 'suite-passage' });
  const dessinerSuite = (p) => {
    suite.replaceChildren();
    if (!(p > 0)) return;
    if (melange) {
      ajouterEnfants(suite, [el('h4', { texte: 'Le fondu passe' }),
        choix([[false, 'Par le noir'], [true, 'D’une couleur à l’autre']], sansNoir,
          (v) => ecrire({ passageSansNoir: v ? true : undefined }))]);
    } else if (roue) {
      suite.appendChild(el('p', { classe: 'aide', texte: 'Sur une roue de couleurs, le fondu passe toujours par le noir.' }));
    }
  };
  const bloc = curseur({
    etiquette: 'Passage d’une couleur à l’autre', min: 0, max: 100, pas: 5, garde: 'passage',
    valeur: Math.round((passage * 100) / 5) * 5, format: (v) => passageTexte(v / 100),
    surChange: (v) => {
      ecrire({ passage: v / 100 }, { panneau: false });
      dessinerSuite(v / 100);
    },
  });
  dessinerSuite(passage);
  return [bloc, suite];
}

function pad(l, r, ecrire, surBloc) {
  const cercle = el('span', { classe: 'pad-cercle' });
  const point = surBloc ? null : el('span', { classe: 'pad-point', hidden: true });
  const zone = el('div', { classe: 'pad', role: 'slider', tabindex: 0, 'aria-label': 'Où pointe la lampe' }, cercle, point);
  const placer = (x, y) => {
    cercle.style.left = x * 100 + '%';
    cercle.style.top = y * 100 + '%';
    zone.setAttribute('aria-valuetext', Math.round(x * 100) + ' %, ' + Math.round(y * 100) + ' %');
  };
  const viser = (e) => {
    const rect = zone.getBoundingClientRect();
    const x = borner((e.clientX - rect.left) / rect.width);
    const y = borner((e.clientY - rect.top) / rect.height);
    ecrire({ x, y }, { fondu: 0.15, panneau: false });
    placer(x, y);
  };
  zone.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    try {
      zone.setPointerCapture(e.pointerId);
    } catch (erreur) {
      return;
    }
    viser(e);
  });
  zone.addEventListener('pointermove', (e) => {
    if (zone.hasPointerCapture(e.pointerId)) viser(e);
  });
  placer(borner(Number.isFinite(r.x) ? r.x : 0.5), borner(Number.isFinite(r.y) ? r.y : 0.5));
  if (!surBloc) padVivant = { id: l.id, point };
  return zone;
}

function peindrePointPanneau(e) {
  if (!padVivant || padVivant.id !== e.id || !padVivant.point.isConnected || typeof e.x !== 'number') return;
  padVivant.point.hidden = false;
  padVivant.point.style.left = e.x * 100 + '%';
  padVivant.point.style.top = (typeof e.y === 'number' ? e.y : 0.5) * 100 + '%';
}

// A slider of the panel held with the primary button keeps the panel from being redrawn.
document.addEventListener('pointerdown', (e) => {
  const panneau = document.getElementById('panneau');
  if (e.button === 0 && e.target instanceof HTMLInputElement && e.target.type === 'range' && panneau && panneau.contains(e.target)) {
    curseurPanneauTenu = true;
  }
}, true);
for (const evenement of ['pointerup', 'pointercancel']) {
  window.addEventListener(evenement, () => {
    if (!curseurPanneauTenu) return;
    curseurPanneauTenu = false;
    if (redessinPanneauAttendu) {
      redessinPanneauAttendu = false;
      rendrePanneau();
    }
  }, true);
}
