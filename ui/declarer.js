// Declaring lamps: adding one in three steps (its lamp type, its name and address, a
// blink to confirm), changing, removing and putting back a lamp, and the channel test.
// The address checks, switches and universe band are shared with the settings page.

// ---- Address checks, switches and band.

function soucisAdresses(lampes = lampesDeclarees()) {
  return soucisDesAdresses(lampes, D.lampesRetirees, canauxDe);
}

// The nine DIP switches; `poser(adresse)` raises those of an address.
function interrupteurs(adresse) {
  const leviers = Array.from({ length: 9 }, (_, k) => el('span', { classe: 'levier' }, el('span', { classe: 'levier-numero', texte: String(k + 1) })));
  const bloc = el('div', { classe: 'interrupteurs-dip', role: 'img', title: 'Les interrupteurs à lever sur la lampe pour cette adresse' }, leviers);
  bloc.poser = (a) => {
    const leves = interrupteursLeves(a);
    leviers.forEach((v, k) => v.classList.toggle('leve', leves[k]));
    bloc.setAttribute('aria-label', typo('Interrupteurs levés : ' + (leves.some(Boolean) ? leves.flatMap((x, k) => (x ? [k + 1] : [])).join(', ') : 'aucun')));
  };
  bloc.poser(adresse);
  return bloc;
}

// The band of the 512 channels: removed lamps, the lamps given, and the trial range.
function bandeUnivers(lampes = lampesDeclarees(), essai = null) {
  const retirees = Array.isArray(D.lampesRetirees) ? D.lampesRetirees : [];
  const rangs = rangsBande(lampes, retirees, canauxDe, soucisDesAdresses(lampes, retirees, canauxDe), essai);
  const bande = el('div', { classe: 'bande-univers' }, rangs.map((r) => {
    const s = el('span', { classe: 'rang-bande ' + r.sorte, title: r.titre });
    s.style.left = r.debut * 100 + '%';
    s.style.width = r.largeur * 100 + '%';
    return s;
  }));
  return el('div', { classe: 'univers' }, bande,
    el('div', { classe: 'echelle-univers', 'aria-hidden': 'true' }, ['001', '128', '256', '384', '512'].map((t) => el('span', { texte: t }))));
}

// ---- Lamp types as cards, and the chooser.

function carteFiche(f, options = {}) {
  const contenu = [el('span', { classe: 'carte-fiche-icone' }, icone(possede(ICONES, f.forme) ? f.forme : 'autre')),
    el('span', { classe: 'carte-fiche-texte' },
      el('span', { classe: 'carte-fiche-nom', texte: nomCourt(f) }),
      f.note ? el('span', { classe: 'carte-fiche-note', texte: f.note }) : null,
      el('span', { classe: 'carte-fiche-puces' },
        el('span', { classe: 'puce', texte: nbCanaux(Array.isArray(f.canaux) ? f.canaux.length : 0) }),
        f.integree ? null : el('span', { classe: 'puce accent', texte: 'Ma fiche' })))];
  if (!options.surChoix) return el('div', { classe: 'carte-fiche' }, contenu);
  return el('button', {
    type: 'button', classe: 'carte-fiche', 'aria-pressed': !!options.choisie, title: f.nom, 'data-fiche': f.id,
    onclick: options.surChoix, ondblclick: options.surDouble,
  }, contenu);
}

// The open window's "next" button: by its role, else by its word.
function boutonSuivant(texte) {
  const boite = etatFenetre.boite;
  if (!boite) return null;
  const boutons = [...boite.querySelectorAll('.boite-boutons button')];
  return boutons.find((b) => b.getAttribute('data-role') === 'suivant')
    || (texte ? boutons.find((b) => b.textContent === typo(texte)) : null) || null;
}

// options: filtre, avant (content above), creer (a callback: the "create" card),
// retour (the back button's word and action), choisie (a type id), tenace.
function choisirFiche(titre, suite, options = {}) {
  let choisie = options.choisie && possede(FICHES, options.choisie) ? options.choisie : null;
  const recherche = el('input', { type: 'search', classe: 'champ', placeholder: 'Chercher : PAR, lyre, barre, 7 canaux…', 'aria-label': 'Chercher une fiche' });
  const grille = el('div', { classe: 'grille-fiches' });
  const continuer = () => {
    if (!choisie || !possede(FICHES, choisie)) {
      message('Choisissez d’abord un modèle dans la liste.', 'erreur');
      return false;
    }
    suite(FICHES[choisie]);
    return true;
  };
  const dessiner = () => {
    const fiches = filtrerFiches(Object.values(FICHES), recherche.value, options.filtre);
    remplacer(grille, fiches.map((f) => carteFiche(f, {
      choisie: f.id === choisie,
      surChoix: () => {
        choisie = f.id;
        for (const c of grille.querySelectorAll('.carte-fiche[data-fiche]')) c.setAttribute('aria-pressed', String(c.getAttribute('data-fiche') === choisie));
        const b = boutonSuivant();
        if (b) b.disabled = false;
      },
      surDouble: () => {
        choisie = f.id;
        continuer();
      },
    })), options.creer ? el('button', { type: 'button', classe: 'carte-fiche carte-creer', onclick: options.creer },
      el('span', { classe: 'carte-fiche-icone' }, icone('plus')),
      el('span', { classe: 'carte-fiche-texte' }, el('span', { classe: 'carte-fiche-nom', texte: 'Ma lampe n’est pas dans la liste' }),
        el('span', { classe: 'carte-fiche-note', texte: 'Créez sa fiche avec sa notice : un rôle par canal, et vous l’essayez en direct.' }))) : null);
  };
  recherche.addEventListener('input', dessiner);
  dessiner();
  const retour = options.retour || { texte: 'Annuler' };
  fenetre(titre, [options.avant || null, recherche, grille], [
    retour,
    { texte: 'Continuer', principal: true, role: 'suivant', action: continuer },
  ], { large: true, tenace: !!options.tenace, taille: 'large choix-fiche' });
  boutonSuivant().disabled = !choisie;
  const marquee = grille.querySelector('.carte-fiche[aria-pressed="true"]');
  if (marquee) marquee.scrollIntoView({ block: 'nearest' });
}

// ---- The fields of a lamp, shared by adding and changing.

function champsLampe({ fiche, autres, nom, adresse, exemplaires }) {
  const n = Array.isArray(fiche.canaux) ? fiche.canaux.length : 0;
  const retirees = Array.isArray(D.lampesRetirees) ? D.lampesRetirees : [];
  const idNom = idCurseur();
  const idAdresse = idCurseur();
  const champNom = el('input', { type: 'text', id: idNom, classe: 'champ', maxlength: 30 });
  champNom.value = nom || '';
  const champAdresse = el('input', { type: 'number', id: idAdresse, classe: 'champ champ-adresse', min: 1, max: 513 - n, step: 1 });
  champAdresse.value = Number.isFinite(adresse) ? String(adresse) : '';
  let copies = borner(Number.isInteger(exemplaires) ? exemplaires : 1, 1, 16);
  const compte = el('span', { classe: 'compte-copies', 'aria-live': 'polite' });
  const moins = el('button', { type: 'button', classe: 'bouton carre', title: 'Une lampe de moins', 'aria-label': 'Une lampe identique de moins', onclick: () => changerCopies(-1) }, icone('moins'));
  const plus = el('button', { type: 'button', classe: 'bouton carre', title: 'Une lampe de plus', 'aria-label': 'Une lampe identique de plus', onclick: () => changerCopies(1) }, icone('plus'));
  const changerCopies = (d) => {
    copies = borner(copies + d, 1, 16);
    compte.textContent = String(copies);
    moins.disabled = copies <= 1;
    plus.disabled = copies >= 16;
  };
  changerCopies(0);
  const ligne = el('p', { classe: 'ligne-adresse' });
  const alerte = el('p', { classe: 'alerte-texte', role: 'alert' });
  const avertissement = el('p', { classe: 'avertissement' });
  const dip = interrupteurs(NaN);
  const place = el('div');
  const lireAdresse = () => (champAdresse.value.trim() === '' ? NaN : Number(champAdresse.value));
  const verifier = () => {
    const a = lireAdresse();
    const v = verifierAdresse(a, n);
    ligne.textContent = v.valide ? typo(v.ligne) : '';
    alerte.textContent = v.valide ? '' : typo(v.alerte);
    avertissement.textContent = v.valide ? typo(avertissementAdresse(autres, retirees, canauxDe, fiche.id, a) || '') : '';
    if (v.valide) champAdresse.removeAttribute('aria-invalid');
    else champAdresse.setAttribute('aria-invalid', 'true');
    dip.poser(v.valide ? a : NaN);
    remplacer(place, bandeUnivers(autres, v.valide ? { adresse: a, canaux: n } : null));
    const suivant = boutonSuivant();
    if (suivant) suivant.disabled = !v.valide;
    return v.valide;
  };
  champAdresse.addEventListener('input', verifier);
  const element = el('div', { classe: 'champs-lampe' },
    el('div', { classe: 'rangee-champs' },
      el('div', { classe: 'champ-etiquete' }, el('label', { for: idNom, texte: 'Son nom, comme vous l’appelez' }), champNom),
      el('div', { classe: 'champ-etiquete' }, el('label', { for: idAdresse, texte: 'Adresse DMX' }), champAdresse)),
    ligne, alerte, avertissement,
    el('div', { classe: 'copies' }, el('p', { texte: 'Combien de lampes identiques sont réglées sur cette adresse ?' }),
      el('div', { classe: 'rangee' }, moins, compte, plus),
      el('p', { classe: 'aide', texte: 'Elles reçoivent exactement les mêmes ordres et s’allument ensemble. Le plan les montre toutes.' })),
    el('p', { texte: 'Si la lampe se règle par de petits interrupteurs, levez ceux-ci :' }), dip,
    el('p', { texte: 'Votre univers DMX (512 canaux)' }), place);
  return {
    element, champNom, verifier,
    lire: () => ({ nom: couper(champNom.value, 30), adresse: lireAdresse(), exemplaires: copies }),
  };
}

// A header of steps: done steps show a tick, the current one is marked.
function enteteEtapes(mots, courante) {
  return el('ol', { classe: 'etapes-fenetre' }, mots.map((mot, i) => el('li', {
    classe: i + 1 < courante ? 'faite' : i + 1 === courante ? 'courante' : '', 'aria-current': i + 1 === courante ? 'step' : null,
  }, el('span', { classe: 'etape-numero', texte: i + 1 < courante ? '✓' : String(i + 1) }), el('span', { texte: mot }))));
}

function etapesAjout(courante) {
  return enteteEtapes(['Son modèle', 'Son nom et son adresse', 'L’essai'], courante);
}

// After a change of the lamps: the lamp types reloaded and every page redrawn.
async function apresChangementLampes() {
  try {
    await chargerFiches();
  } catch (e) {
    message(e, 'erreur');
  }
  rendreTout();
  if (typeof rendreReglages === 'function') rendreReglages();
}

// ---- Adding a lamp. `saisie` carries what was typed: ficheId, nom, adresse, exemplaires.

function ajouterLampe(saisie = {}) {
  choisirFiche('Ajouter une lampe', (f) => etapeAdresse(Object.assign({}, saisie, { ficheId: f.id })), {
    choisie: saisie.ficheId,
    avant: [etapesAjout(1), el('p', { texte: 'Choisissez le modèle qui a les mêmes canaux, dans le même ordre, que votre lampe (c’est écrit dans sa notice, à la page « DMX »). Le nombre de canaux doit être celui du mode réglé sur la lampe.' })],
    creer: () => editerFiche(null, (id) => ajouterLampe(Object.assign({}, saisie, { ficheId: id }))),
  });
}

async function etapeAdresse(saisie) {
  const fiche = possede(FICHES, saisie.ficheId) ? FICHES[saisie.ficheId] : null;
  if (!fiche) {
    ajouterLampe(Object.assign({}, saisie, { ficheId: undefined }));
    return;
  }
  const n = fiche.canaux.length;
  let adresse = saisie.adresse;
  if (adresse === undefined) {
    try {
      const libre = await invoke('adresse_libre', { canaux: n, sauf: null });
      adresse = Number.isInteger(libre) ? libre : 1;
    } catch (e) {
      adresse = 1;
    }
  }
  const champs = champsLampe({
    fiche, autres: lampesDeclarees(), adresse, exemplaires: saisie.exemplaires,
    nom: saisie.nom !== undefined ? saisie.nom : nomPropose(fiche, lampesDeclarees()),
  });
  const lu = () => Object.assign({}, saisie, champs.lire());
  fenetre('Ajouter une lampe', [etapesAjout(2), el('p', { classe: 'modele-choisi' }, 'Modèle : ', el('strong', { texte: fiche.nom })), champs.element], [
    { texte: 'Retour', action: () => { ajouterLampe(lu()); } },
    {
      texte: 'Ajouter la lampe', principal: true, role: 'suivant', attente: 'Ajout en cours…',
      action: async () => {
        const { nom, adresse: a, exemplaires } = champs.lire();
        if (!nom) {
          champs.champNom.focus();
          return false;
        }
        if (!champs.verifier()) return false;
        const lampe = { id: idLampe(), nom, profil: fiche.id, adresse: a };
        if (exemplaires > 1) lampe.exemplaires = exemplaires;
        if (!Array.isArray(D.lampes)) D.lampes = [];
        D.lampes.push(lampe);
        if (!(await enregistrer())) {
          D.lampes = D.lampes.filter((x) => x !== lampe);
          return false;
        }
        await apresChangementLampes();
        etapeEssaiAjout(lampe, fiche);
        return true;
      },
    },
  ], { large: true, tenace: true });
  champs.verifier();
  champs.champNom.focus();
  champs.champNom.select();
}

function faireClignoter(id) {
  return invoke('reperer', { id }).then(() => true, (e) => {
    message(e, 'erreur');
    return false;
  });
}

function etapeEssaiAjout(lampe, fiche) {
  const n = exemplairesDe(lampe);
  const canaux = fiche.canaux.length;
  fenetre(lampe.nom + ' est ajoutée', [
    etapesAjout(3),
    el('p', {}, el('strong', { texte: n > 1 ? 'Les ' + n + ' clignotent en blanc pendant quelques secondes.' : 'Elle clignote en blanc pendant quelques secondes.' }),
      ' ', n > 1 ? 'Si ce sont bien elles, tout est bon.' : 'Si c’est bien elle, tout est bon.'),
    el('p', { classe: 'aide', texte: 'Rien ne se passe ? Regardez, dans l’ordre : le boîtier est-il branché (son voyant, en haut de l’écran) ; la lampe est-elle réglée sur l’adresse '
      + lampe.adresse + ' (afficheur : ' + trois(lampe.adresse) + '), en mode ' + nbCanaux(canaux) + ' ; le câble DMX arrive-t-il jusqu’à elle.' }),
    el('p', { classe: 'aide', texte: 'Une autre lampe clignote à sa place ? Les deux ont la même adresse : changez celle de l’une des deux.' }),
  ], [
    { texte: 'Rien ne se passe', action: () => { depannerBoitier(lampe); } },
    { texte: 'Refaire clignoter', action: async () => { await faireClignoter(lampe.id); return false; } },
    { texte: 'Ajouter une autre lampe', action: () => { ajouterLampe(); } },
    { texte: 'Terminer', principal: true, action: () => { choisir(lampe.id); } },
  ], { large: true, quandFermee: () => { invoke('reperer', { id: null }).catch(() => {}); } });
  faireClignoter(lampe.id);
}

// ---- Changing, removing and putting back a lamp.

function modifierLampe(l, saisie = {}) {
  const premiere = Object.values(FICHES)[0];
  const fiche = (saisie.ficheId && possede(FICHES, saisie.ficheId) ? FICHES[saisie.ficheId] : null) || ficheDe(l) || premiere;
  if (!fiche) {
    message('Aucune fiche n’est disponible.', 'erreur');
    return;
  }
  const autres = lampesDeclarees().filter((x) => x.id !== l.id);
  const champs = champsLampe({
    fiche, autres,
    nom: saisie.nom !== undefined ? saisie.nom : l.nom,
    adresse: saisie.adresse !== undefined ? saisie.adresse : l.adresse,
    exemplaires: saisie.exemplaires !== undefined ? saisie.exemplaires : exemplairesDe(l),
  });
  const lu = () => Object.assign(champs.lire(), { ficheId: fiche.id });
  const changerModele = () => choisirFiche('Le modèle de ' + (champs.lire().nom || l.nom), (f) => modifierLampe(l, Object.assign(lu(), { ficheId: f.id })), {
    choisie: fiche.id, tenace: true,
    avant: el('p', { texte: 'Choisissez le modèle qui a les mêmes canaux, dans le même ordre, que la lampe (c’est écrit dans sa notice, à la page « DMX »).' }),
    retour: { texte: 'Retour', action: () => { modifierLampe(l, lu()); } },
  });
  fenetre('Modifier ' + l.nom, [
    section('Son modèle (sa fiche)', carteFiche(fiche), bouton('Changer de modèle…', { classe: 'bouton petit', onclick: changerModele })),
    champs.element,
    el('p', { classe: 'aide', texte: 'Ses réglages dans vos ambiances la suivent : seuls son nom, son adresse ou son modèle changent.' }),
  ], [
    { texte: 'Annuler' },
    {
      texte: 'Enregistrer', principal: true, role: 'suivant', attente: 'Enregistrement…',
      action: async () => {
        const { nom, adresse, exemplaires } = champs.lire();
        if (!nom) {
          champs.champNom.focus();
          return false;
        }
        if (!champs.verifier()) return false;
        const avant = cloner(l);
        const planAvant = cloner(D.plan);
        Object.assign(l, { nom, adresse, profil: fiche.id });
        if (exemplaires > 1) l.exemplaires = exemplaires;
        else delete l.exemplaires;
        const autresIds = lampesDeclarees().concat(D.lampesRetirees || []).map((x) => x.id);
        if (D.plan && typeof D.plan === 'object') for (const cle of clesCopiesEnTrop(D.plan, l.id, exemplaires, autresIds)) delete D.plan[cle];
        if (!(await enregistrer())) {
          for (const cle of Object.keys(l)) delete l[cle];
          Object.assign(l, avant);
          D.plan = planAvant;
          return false;
        }
        await apresChangementLampes();
        message(nom + ' est enregistrée.', 'ok');
        return true;
      },
    },
  ], { large: true, tenace: true });
  champs.verifier();
}

// Moves a lamp between the room and the removed lamps, saving at once; both lists are put
// back when the save fails.
async function deplacerLampe(l, versRetirees) {
  const lampes = lampesDeclarees().slice();
  const retirees = Array.isArray(D.lampesRetirees) ? D.lampesRetirees.slice() : [];
  const sans = (liste) => liste.filter((x) => x.id !== l.id);
  if (versRetirees) {
    D.lampes = sans(lampes);
    D.lampesRetirees = sans(retirees).concat([l]);
  } else {
    D.lampesRetirees = sans(retirees);
    D.lampes = sans(lampes).concat([l]);
  }
  if (await enregistrer()) return true;
  D.lampes = lampes;
  D.lampesRetirees = retirees;
  return false;
}

function retirerLampe(l) {
  fenetre('Retirer ' + l.nom + ' ?', el('p', { texte: 'Elle quitte l’installation : plus rien ne part vers elle. Rien n’est effacé : ses réglages dans vos ambiances restent, et vous pouvez la remettre depuis « Lampes retirées ».' }), [
    { texte: 'Annuler' },
    {
      texte: 'Retirer', danger: true,
      action: async () => {
        if (!(await deplacerLampe(l, true))) return false;
        await apresChangementLampes();
        message(l.nom + ' est retirée.', 'ok');
        return true;
      },
    },
  ]);
}

async function remettreLampe(l) {
  if (!(await deplacerLampe(l, false))) return;
  await apresChangementLampes();
  message(l.nom + (soucisAdresses().has(l.id) ? ' est de retour : vérifiez son adresse.' : ' est de retour.'), 'ok');
}

// ---- The channel test of a declared lamp.

function essayerLampe(l) {
  const fiche = ficheDe(l);
  if (!fiche) {
    message('Cette lampe n’a plus de fiche : redonnez-lui en une d’abord.');
    return;
  }
  const bloques = Array.isArray(fiche.bloques) ? fiche.bloques : [];
  const valeurs = fiche.canaux.map(() => 0);
  const envoyerEssai = () => invoke('essai', { id: l.id, valeurs: valeurs.slice() }).catch((e) => message(e, 'erreur'));
  const lignes = fiche.canaux.map((c, i) => {
    const etiquette = trois(l.adresse + i) + ' · ' + c.nom;
    if (bloques[i]) return el('div', { classe: 'ligne-essai' }, el('span', { texte: etiquette }), el('span', { classe: 'puce alerte', texte: 'bloqué' }));
    return curseur({
      etiquette, min: 0, max: 255, pas: 1, valeur: 0, garde: 'essai:' + i,
      surChange: (v) => {
        valeurs[i] = v;
        envoyerEssai();
      },
    });
  });
  const boite = fenetre('Essayer ' + l.nom, [
    el('p', { texte: 'Pour vérifier une lampe devant elle : pendant l’essai, elle obéit seulement à ces curseurs, de 0 à 255. Les lasers et les remises à zéro restent bloqués. L’essai s’arrête quand vous fermez cette fenêtre.' }),
    el('div', { classe: 'lignes-essai' }, lignes),
  ], [{ texte: 'Arrêter l’essai', principal: true }], {
    large: true,
    quandFermee: () => {
      quandEssaiArrete = null;
      invoke('essai', { id: null, valeurs: [] }).catch(() => {});
    },
  });
  quandEssaiArrete = () => {
    if (etatFenetre.boite === boite) fermerFenetre();
  };
  envoyerEssai();
}
