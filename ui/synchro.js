// The synchro on the screen: the choices form (style, intensity, movements, lamps left
// alone), the window "Synchro", one synchro at a time through a queue that never rejects,
// the wait shown from the "analyse" event, and the shell's proposal applied to the open act
// as ONE change of the show page's queue, so that one "Annuler" removes it whole. The
// choices are kept in the document for the next time.
//
// It needs of the show page its open act (`acteChoisi`), its change queue (`changerActe`)
// and the editor's refresh (`Frise.majSynchro`); of the frame `invoke`, `listen`, `D`,
// `enregistrerBientot`, `fenetre`, `message`, `typo`, `el`, `icone`, `COULEURS`, `vue` and
// `capacites`. Every name given by the user or the shell goes in as text, never as markup;
// the colour dots take their colour through the element's style object.

const Synchro = (() => {
  const C = SynchroCalcul;

  const TEXTES = Object.freeze({
    titre: 'Synchro',
    intro: 'Orvanel écoute la musique et pose des blocs sur vos pistes : les passages calmes, les montées, les passages forts, les temps forts. Ensuite, vous retouchez ce que vous voulez.',
    style: 'Style',
    intensite: 'Intensité',
    mouvements: 'Les lyres et les têtes mobiles bougent',
    lampes: 'Lampes à laisser comme sur l’écran Lampes',
    aideLampes: 'Par exemple la lumière d’un chanteur ou d’un buffet : elle reste comme vous l’avez réglée.',
    deja: 'Les feltanes déjà posées sur cet acte seront remplacées. « Annuler » vous les rendra.',
    annuler: 'Annuler',
    poser: 'Poser les feltanes',
    autres: 'Essayer d’autres couleurs',
    ecoute: 'Orvanel écoute la musique…',
    deuxAQuatre: 'Choisissez de 2 à 4 couleurs.',
    sansLampes: 'Déclarez d’abord vos lampes : la Synchro pose des feltanes sur elles.',
  });

  const CARTES_STYLE = [
    { valeur: 'chaleureux', titre: 'Chaleureux', texte: 'Ambre, orange, blanc chaud : un repas, un bar.', teintes: ['Ambre', 'Orange', 'Blanc chaud', 'Rose', 'Rouge'] },
    { valeur: 'fete', titre: 'Fête', texte: 'Des couleurs vives : on danse.', teintes: ['Bleu', 'Rose', 'Violet', 'Cyan', 'Rouge', 'Vert'] },
    { valeur: 'elegant', titre: 'Élégant', texte: 'Blanc chaud, violet, bleu nuit : un mariage, une réception.', teintes: ['Blanc chaud', 'Violet', 'Bleu nuit', 'Ambre', 'Rose'] },
    { valeur: 'perso', titre: 'Mes couleurs', texte: 'Les couleurs que vous choisissez, de 2 à 4.', teintes: [] },
  ];
  const CARTES_INTENSITE = [
    { valeur: 'douce', titre: 'Douce', texte: 'Pas de clignotement, des changements lents.' },
    { valeur: 'normale', titre: 'Normale', texte: 'Ça vit avec la musique, sans clignoter.' },
    { valeur: 'forte', titre: 'Forte', texte: 'Les lampes clignotent sur les temps forts dans les passages forts, trois éclairs par seconde au plus.' },
  ];
  const MAX_COULEURS = 4;

  const etat = {
    connue: null,
    sondage: null,
    file: Promise.resolve(),
    enVol: null,
    avancement: null,
    boutonsAttente: [],
    derniere: null,
    ecoute: false,
    depart: null,
  };

  // ---- What the page around offers, looked up when used (the show page loads before).

  const acteOuvert = () => (typeof acteChoisi !== 'undefined' ? acteChoisi : null);
  const lampesDuDocument = () => (D && Array.isArray(D.lampes) ? D.lampes.filter((l) => l && typeof l === 'object') : []);
  const aDesLampes = () => lampesDuDocument().length > 0;

  function majEditeur() {
    if (typeof Frise === 'undefined' || typeof Frise.majSynchro !== 'function') return;
    try {
      Frise.majSynchro();
    } catch (e) {
      console.error(e);
    }
  }

  // "Command proposer_synchro not found" from the bridge, or an "unknown command".
  function estInconnue(e) {
    const t = texteEchec(e);
    return /\bcommand\s+\S+\s+not found/i.test(t) || /unknown command/i.test(t);
  }

  // ---- Availability.

  function disponible() {
    if (etat.connue !== null) return etat.connue;
    if (D && Object.prototype.hasOwnProperty.call(D, 'synchro')) {
      etat.connue = true;
      return true;
    }
    if (!etat.sondage) {
      // An act id that does not exist: the shell can write nothing for it.
      etat.sondage = invoke('proposer_synchro', { id: '', choix: C.rangerChoix(null) })
        .then(() => true, (e) => !estInconnue(e))
        .then((connue) => {
          if (etat.connue === null) etat.connue = connue;
          majEditeur();
        });
    }
    return false;
  }

  function choixGardes() {
    return C.rangerChoix(D ? D.synchro : null);
  }

  // ---- The form.

  function rond(couleur, classe = 'synchro-rond') {
    const r = el('span', { classe, 'aria-hidden': 'true' });
    r.style.background = vue(couleur);
    return r;
  }

  function teintesDe(noms) {
    const ronds = [];
    for (const nom of noms) {
      const c = COULEURS.find((x) => x.nom === nom);
      if (c) ronds.push(rond(c.couleur));
    }
    return ronds.length ? el('span', { classe: 'synchro-teintes' }, ronds) : null;
  }

  function carte(desc, teintes) {
    const b = el('button', { type: 'button', classe: 'synchro-carte', 'aria-pressed': 'false' },
      el('span', { classe: 'synchro-carte-tete' }, el('span', { classe: 'synchro-carte-titre', texte: desc.titre }), teintes),
      el('span', { classe: 'synchro-carte-texte', texte: desc.texte }));
    b.dataset.valeur = desc.valeur;
    return b;
  }

  function marquerCartes(cartes, valeur) {
    for (const c of cartes) c.setAttribute('aria-pressed', String(c.dataset.valeur === valeur));
  }

  // The colours of "Mes couleurs": the named colours, then the user's kept ones; a colour
  // appears once, under its first name.
  function palette() {
    const entrees = [];
    const gardees = D && Array.isArray(D.couleurs) ? D.couleurs : [];
    for (const e of [...COULEURS, ...gardees]) {
      if (!e || !Array.isArray(e.couleur)) continue;
      if (entrees.some((p) => C.memeCouleur(p.couleur, e.couleur))) continue;
      entrees.push({ nom: e.nom === undefined || e.nom === null ? '' : String(e.nom), couleur: e.couleur.slice() });
    }
    return entrees;
  }

  function formulaire(choix, options = {}) {
    const lampes = Array.isArray(options.lampes) ? options.lampes.filter((l) => l && typeof l === 'object') : lampesDuDocument();
    const quandChange = typeof options.quandChange === 'function' ? options.quandChange : null;
    const travail = cloner(C.rangerChoix(choix));
    const ids = new Set(lampes.map((l) => l.id));
    travail.sans = travail.sans.filter((id) => ids.has(id));
    const couleursOffertes = palette();
    travail.couleurs = travail.couleurs.filter((c) => couleursOffertes.some((p) => C.memeCouleur(p.couleur, c)));

    const cartesStyle = CARTES_STYLE.map((d) => carte(d, teintesDe(d.teintes)));
    const cartesIntensite = CARTES_INTENSITE.map((d) => carte(d, null));
    const boutonsCouleur = couleursOffertes.map((p) => {
      const b = el('button', { type: 'button', 'aria-pressed': 'false' }, rond(p.couleur), el('span', { texteBrut: p.nom }));
      b.couleur = p.couleur;
      return b;
    });
    const couleurs = el('div', { classe: 'choix multiple synchro-couleurs synchro-perso', role: 'group', 'aria-label': 'Mes couleurs' }, boutonsCouleur);
    const marquerCouleurs = () => {
      for (const b of boutonsCouleur) b.setAttribute('aria-pressed', String(travail.couleurs.some((c) => C.memeCouleur(c, b.couleur))));
    };
    const montrerCouleurs = () => { couleurs.hidden = travail.style !== 'perso'; };

    for (const c of cartesStyle) {
      c.addEventListener('click', () => {
        travail.style = c.dataset.valeur;
        marquerCartes(cartesStyle, travail.style);
        montrerCouleurs();
      });
    }
    for (const c of cartesIntensite) {
      c.addEventListener('click', () => {
        travail.intensite = c.dataset.valeur;
        marquerCartes(cartesIntensite, travail.intensite);
      });
    }
    for (const b of boutonsCouleur) {
      b.addEventListener('click', () => {
        const i = travail.couleurs.findIndex((c) => C.memeCouleur(c, b.couleur));
        if (i >= 0) travail.couleurs.splice(i, 1);
        else if (travail.couleurs.length >= MAX_COULEURS) message(TEXTES.deuxAQuatre);
        else travail.couleurs.push(b.couleur.slice());
        marquerCouleurs();
      });
    }

    let caseMouvements = null;
    if (lampes.some((l) => capacites(l).pointe)) {
      caseMouvements = el('input', { type: 'checkbox' });
      caseMouvements.checked = travail.mouvements;
      caseMouvements.addEventListener('change', () => { travail.mouvements = caseMouvements.checked; });
    }

    let pli = null;
    if (lampes.length) {
      const boutonsLampe = lampes.map((l) => {
        const b = el('button', { type: 'button', 'aria-pressed': String(travail.sans.includes(l.id)) },
          icone('coche'), el('span', { texteBrut: l.nom === undefined || l.nom === null ? '' : String(l.nom) }));
        b.addEventListener('click', () => {
          const i = travail.sans.indexOf(l.id);
          if (i >= 0) travail.sans.splice(i, 1);
          else travail.sans.push(l.id);
          b.setAttribute('aria-pressed', String(i < 0));
        });
        return b;
      });
      pli = el('details', { classe: 'synchro-plis' },
        el('summary', { texte: TEXTES.lampes }),
        el('p', { classe: 'aide', texte: TEXTES.aideLampes }),
        el('div', { classe: 'choix multiple', role: 'group', 'aria-label': TEXTES.lampes }, boutonsLampe));
      pli.open = travail.sans.length > 0;
    }

    const racine = el('div', { classe: 'synchro-choix' },
      el('div', { classe: 'synchro-partie' }, el('h3', { texte: TEXTES.style }),
        el('div', { classe: 'synchro-cartes synchro-styles' }, cartesStyle), couleurs),
      el('div', { classe: 'synchro-partie' }, el('h3', { texte: TEXTES.intensite }),
        el('div', { classe: 'synchro-cartes synchro-intensites' }, cartesIntensite)),
      caseMouvements ? el('label', { classe: 'synchro-case' }, caseMouvements, el('span', { texte: TEXTES.mouvements })) : null,
      pli);
    marquerCartes(cartesStyle, travail.style);
    marquerCartes(cartesIntensite, travail.intensite);
    marquerCouleurs();
    montrerCouleurs();

    // The choices ready to send, or null while "Mes couleurs" holds fewer than 2 colours.
    const complets = () => {
      if (travail.style === 'perso' && travail.couleurs.length < 2) return null;
      const c = cloner(travail);
      if (c.style !== 'perso') c.couleurs = [];
      c.variante = 0;
      return c;
    };

    function lire() {
      const c = complets();
      if (c) return c;
      couleurs.hidden = false;
      const enveloppe = racine.parentElement ? racine.parentElement.closest('details') : null;
      if (enveloppe) enveloppe.open = true;
      message(TEXTES.deuxAQuatre, 'erreur');
      return null;
    }

    if (quandChange) {
      const debut = complets();
      let dernier = debut ? JSON.stringify(debut) : null;
      const verifier = () => {
        const c = complets();
        if (!c) return;
        const texte = JSON.stringify(c);
        if (texte === dernier) return;
        dernier = texte;
        quandChange(c);
      };
      racine.addEventListener('click', verifier);
      racine.addEventListener('change', verifier);
    }

    return { element: racine, lire };
  }

  // ---- The window.

  function ouvrirChoixSynchro(options = {}) {
    const { choix, lampes, avecDejaPose, autreVariante, quandValide } = options || {};
    const form = formulaire(choix, { lampes });
    let fermee = false;
    const abandonnee = () => fermee;
    const valider = (variante) => async () => {
      const c = form.lire();
      if (!c) return false;
      c.variante = variante;
      const fait = typeof quandValide === 'function' ? await quandValide(c, abandonnee) : true;
      return fait === true;
    };
    const boutons = [{ texte: TEXTES.annuler, libre: true }];
    if (autreVariante !== undefined && autreVariante !== null) {
      boutons.push({ texte: TEXTES.autres, attente: TEXTES.ecoute, action: valider(autreVariante) });
    }
    boutons.push({ texte: TEXTES.poser, principal: true, attente: TEXTES.ecoute, action: valider(0) });
    const boite = fenetre(TEXTES.titre, [
      el('p', { texte: TEXTES.intro }),
      form.element,
      avecDejaPose ? el('p', { classe: 'avertissement', texte: TEXTES.deja }) : null,
    ], boutons, {
      large: true,
      quandFermee: () => {
        fermee = true;
        etat.boutonsAttente = [];
      },
    });
    etat.boutonsAttente = [...boite.querySelectorAll('.boite-boutons > button')].slice(1);
    const principal = boite.querySelector('.boite-boutons .principal');
    if (principal) principal.focus();
    return boite;
  }

  // The editor's "Synchro" button.
  function ouvrir() {
    const a = acteOuvert();
    if (!a || a.aLaMain === false) return;
    if (!aDesLampes()) {
      message(TEXTES.sansLampes);
      return;
    }
    const depart = etat.depart && etat.depart.id === a.id ? etat.depart.choix : null;
    const id = a.id;
    ouvrirChoixSynchro({
      choix: depart || choixGardes(),
      avecDejaPose: C.aDesFeltanes(a),
      autreVariante: etat.derniere && etat.derniere.id === id ? etat.derniere.variante + 1 : null,
      quandValide: (c, abandonnee) => poser(id, c, { abandonnee }),
    });
  }

  // ---- Asking and applying, one synchro after the other.

  function poser(id, choix, options = {}) {
    const abandonnee = typeof options === 'function' ? options
      : options && typeof options.abandonnee === 'function' ? options.abandonnee : () => false;
    const travail = etat.file.then(() => poserMaintenant(id, choix, abandonnee)).catch((e) => {
      console.error(e);
      return false;
    });
    etat.file = travail.then(() => undefined);
    return travail;
  }

  const toujoursOuvert = (id) => {
    const a = acteOuvert();
    return !!a && a.id === id;
  };

  async function poserMaintenant(id, choix, abandonnee) {
    const a = acteOuvert();
    if (!a || a.id !== id || abandonnee()) return false;
    etat.enVol = { id, musique: a.musique };
    etat.avancement = null;
    ecouterAnalyse();
    majEditeur();
    try {
      let proposition;
      try {
        proposition = await invoke('proposer_synchro', { id, choix });
      } catch (e) {
        if (estInconnue(e)) etat.connue = false;
        if (!abandonnee()) message(texteEchec(e), 'erreur');
        return false;
      }
      if (abandonnee() || !toujoursOuvert(id)) return false;
      const p = proposition && typeof proposition === 'object' ? proposition : {};
      const lampes = lampesDuDocument().map((l) => l.id);
      const fait = await changerActe((acte) => {
        acte.reperes = Array.isArray(p.reperes) ? p.reperes : [];
        acte.voies = C.fusionnerVoies(acte.voies, Array.isArray(p.voies) ? p.voies : [], lampes);
      });
      if (fait === false) return false;
      etat.derniere = { id, variante: choix && Number.isInteger(choix.variante) ? choix.variante : 0 };
      D.synchro = cloner(choix);
      enregistrerBientot();
      message(C.texteFait(p.resume), 'ok');
      return true;
    } finally {
      etat.enVol = null;
      etat.avancement = null;
      majEditeur();
    }
  }

  // ---- The wait.

  function texteAttente() {
    return typeof etat.avancement === 'number' ? TEXTES.ecoute + ' ' + Math.round(etat.avancement * 100) + ' %' : TEXTES.ecoute;
  }

  function surAnalyse(p) {
    if (!etat.enVol || !p || typeof p !== 'object' || p.musique !== etat.enVol.musique) return;
    etat.avancement = typeof p.avancement === 'number' && Number.isFinite(p.avancement) ? p.avancement : null;
    for (const b of etat.boutonsAttente) {
      if (b.isConnected && b.disabled && b.lastChild) b.lastChild.textContent = typo(texteAttente());
    }
    majEditeur();
  }

  function ecouterAnalyse() {
    if (etat.ecoute) return;
    etat.ecoute = true;
    try {
      Promise.resolve(listen('analyse', surAnalyse)).catch((e) => console.error(e));
    } catch (e) {
      console.error(e);
    }
  }

  function occupee(id) {
    if (!etat.enVol) return false;
    return id === undefined ? true : etat.enVol.id === id;
  }

  function oublier() {
    etat.derniere = null;
  }

  function partirDe(acte, choix) {
    etat.depart = acte !== undefined && acte !== null && choix !== undefined && choix !== null
      ? { id: acte && typeof acte === 'object' ? acte.id : acte, choix: C.rangerChoix(choix) } : null;
  }

  return {
    TEXTES, disponible, choixGardes, formulaire, ouvrirChoixSynchro, poser, ouvrir, oublier, occupee, texteAttente, partirDe, estInconnue,
  };
})();

// The window is also opened by the evening page by this name.
const ouvrirChoixSynchro = Synchro.ouvrirChoixSynchro;

// The show page asks whether the shell has the synchro as soon as it is shown, so that the
// act-creation window already knows when it opens.
if (typeof quandVue !== 'undefined') {
  quandVue.push((nom) => {
    if (nom === 'spectacle' && typeof documentPret === 'function' && documentPret()) Synchro.disponible();
  });
}
