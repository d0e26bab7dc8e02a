// The show page: the list of acts, their creation, the chosen act with its play panel, the
// one queue of changes with undo and redo, the keys that lay cue marks live, the phone's
// reopening of an act, the act found open by a page that starts, and the act banner of the
// lamps page. The track editor (Frise) takes
// the right side while a hand-made act is composed.

let actes = [];
let actesEnAttente = new Set();
let causesActes = new Map();  // why a disk that is there refuses the change an act waits for, by id
let acteChoisi = null;
let etatSpectacle = null;
let composition = false;
let historique = [];
let retabli = [];
let passage = 0.5;
let retouche = null;
let soireeVue = null;
const vuesSpectacle = { points: new Map() };
const fileActe = creerFile();

const soireeEnCours = () => soireeVue && !soireeVue.finie;
const estALaMain = (a) => !!a && a.aLaMain !== false;
const composeALaMain = () => composition && estALaMain(acteChoisi);
const friseLa = () => typeof Frise !== 'undefined';
const synchroDisponible = () => typeof Synchro !== 'undefined'
  && (typeof Synchro.disponible === 'function' ? !!Synchro.disponible() : !!Synchro.disponible);
const spectacleMontre = () => vueCourante() === 'spectacle';

// Failures in the page's own words when the shell lacks the command.
function texteRefus(e) {
  return estCommandeAbsente(e) ? 'Cette version de Orvanel ne sait pas encore le faire.' : texteEchec(e);
}
// A refusal, with the way out when a waiting change holds the chosen act (or the evening of the
// piece retouched).
function signaler(e) {
  const t = texteRefus(e);
  message(t, 'erreur', suiteAbandon(t, idsDuChoisi()));
  suivreRefusAttente(t);
}

// The act chosen and, for a piece, the evening shown with it on the evening page.
function idsDuChoisi() {
  if (!acteChoisi) return {};
  const soiree = typeof Soiree !== 'undefined' && typeof Soiree.soireeDe === 'function' ? Soiree.soireeDe(acteChoisi.id) : null;
  return { actes: [acteChoisi.id], soiree };
}

// The notice of an act just opened, with the way out when a waiting change holds it.
function montrerAvis(ouvert) {
  if (ouvert.avis) message(ouvert.avis, 'info', suiteAbandon(ouvert.avis, { actes: [ouvert.id] }));
}

// The colour of a scene: its first lit lamp, in the document's order.
function couleurScene(scene) {
  const s = scene && typeof scene === 'object' ? scene : {};
  for (const l of lampesDeclarees()) {
    const r = s[l.id];
    if (r && r.allumee === true) return EFFETS_COULEUR.includes(r.effet) ? 'multi' : vue(r.couleur || DEFAUT_REGLAGE.couleur);
  }
  return null;
}
function teinter(element, couleur) {
  element.classList.toggle('multi', couleur === 'multi');
  element.classList.toggle('noire', couleur === null);
  element.style.background = couleur && couleur !== 'multi' ? couleur : '';
  return element;
}

// ---- The list.

const listeActes = (r) => (Array.isArray(r) ? r.filter((a) => a && typeof a.id === 'string') : []);

// The list, and the acts that wait for a disk read first: a change that ends between the two
// leaves the page's marks older than its list, never newer, and the watch then reads it again.
async function chargerActes() {
  const attentes = await lireAttentes();
  try {
    actes = listeActes(await invoke('actes'));
  } catch (e) {
    signaler(e);
  }
  actesEnAttente = idsEnAttente(attentes, 'actes');
  causesActes = causesEnAttente(attentes, 'actes');
  rendreActes();
  if (!acteChoisi) rendreLecture();
}

// The waiting changes changed (one carried through once its disk came back, or given up): the
// list and its marks again, and the chosen act as its files now are when a waiting change held
// it, in the queue of changes and without opening it again (its play goes on). Undo and redo
// are emptied when the act is no longer the one they were taken from.
async function suivreAttentes() {
  const avant = actesEnAttente;
  await chargerActes();
  const id = acteChoisi && estALaMain(acteChoisi) ? acteChoisi.id : null;
  if (!id || !avant.has(id) || actesEnAttente.has(id)) return;
  await fileActe.enFile(async () => {
    if (!memeActe(id)) return;
    let ouvert;
    try {
      ouvert = await invoke('modifier_acte', { acte: { id } });
    } catch (e) {
      return;  // gone with the change (to the trash): the page shows it as it was until another act is chosen
    }
    if (!memeActe(id)) return;
    if (JSON.stringify(instantane(ouvert)) !== JSON.stringify(instantane(acteChoisi))) viderHistoire();
    acteChoisi = ouvert;
    apresChangement();
  });
}
rafraichirSurAttente.spectacle = suivreAttentes;

function boutonActe(a) {
  const d = longueurDansLaListe(a, acteChoisi, etatSpectacle);
  return el('button', {
    type: 'button', classe: 'acte' + (acteChoisi && acteChoisi.id === a.id ? ' choisi' : ''), onclick: () => choisirActe(a),
  }, el('span', { classe: 'acte-nom', texte: a.nom }), actesEnAttente.has(a.id) ? marqueEnAttente(causesActes.get(a.id)) : null,
  d ? el('span', { classe: 'acte-duree', texte: minutes(d) }) : null);
}

// The chosen act's length as its button shows it, to redraw the list when the play state
// tells another one.
let longueurListee = 0;
function longueurChoisie() {
  const a = acteChoisi && actes.find((x) => x.id === acteChoisi.id);
  return a ? longueurDansLaListe(a, acteChoisi, etatSpectacle) : 0;
}

function rendreActes() {
  longueurListee = longueurChoisie();
  const liste = document.getElementById('liste-actes');
  const visibles = actes.filter((a) => !estUnMorceau(a.id));
  const prepares = visibles.filter((a) => a.aLaMain === false);
  const aLaMain = visibles.filter((a) => a.aLaMain !== false);
  remplacer(liste,
    soireeEnCours() ? el('div', { classe: 'soiree-carte-spectacle' },
      el('p', { texte: 'La soirée « ' + soireeVue.nom + ' » est en cours.' }),
      bouton('Aller à la soirée', { classe: 'bouton petit', onclick: () => montrerVue('soiree') })) : null,
    prepares.length ? [el('h2', { texte: 'Actes préparés' }), prepares.map(boutonActe)] : null,
    el('h2', { texte: 'Vos actes' }),
    aLaMain.length ? aLaMain.map(boutonActe) : el('p', { classe: 'aide', texte: 'Un acte, c’est une musique et vos feltanes dessus.' }),
    bouton('+ Créer un acte', { classe: 'bouton creer-acte', onclick: () => creerActe() }));
}

async function choisirActe(a) {
  if (reprise) await reprise;
  if (acteChoisi && acteChoisi.id === a.id && !(etatSpectacle && etatSpectacle.finie)) return;
  if (soireeEnCours()) {
    fenetre('Arrêter la soirée et ouvrir « ' + a.nom + ' » ?',
      el('p', { texte: 'La soirée « ' + soireeVue.nom + ' » s’arrête : sa musique et ses feltanes aussi.' }),
      [{ texte: 'Annuler' }, { texte: 'Arrêter et ouvrir', principal: true, action: () => preparer(a.id) }]);
  } else if (acteChoisi && etatSpectacle && etatSpectacle.joue) {
    fenetre('Changer d’acte ?', el('p', { texte: '« ' + acteChoisi.nom + ' » est en cours : sa musique et ses feltanes vont s’arrêter.' }),
      [{ texte: 'Annuler' }, { texte: 'Arrêter et changer', principal: true, action: () => preparer(a.id) }]);
  } else {
    preparer(a.id);
  }
}

function viderHistoire() {
  historique = [];
  retabli = [];
}

async function fermerFrise() {
  if (friseLa() && typeof Frise.fermer === 'function') await Frise.fermer();
}

async function preparer(id) {
  await fermerFrise();
  retouche = null;
  const lecture = document.getElementById('lecture');
  lecture.classList.add('attente');
  try {
    const ouvert = await invoke('ouvrir_acte', { id });
    acteChoisi = ouvert;
    etatSpectacle = null;
    viderHistoire();
    composition = estALaMain(ouvert) && !(ouvert.reperes || []).length
      && !(ouvert.voies || []).some((v) => (v.blocs || []).length);
    montrerAvis(ouvert);
  } catch (e) {
    signaler(e);
  }
  lecture.classList.remove('attente');
  rendreActes();
  rendreLecture();
}

// ---- Creating an act.

function titreDeMusique(nom) {
  return typeof SynchroCalcul !== 'undefined' ? SynchroCalcul.libelleMusique(nom) : String(nom).replace(/\.[^.]*$/, '');
}

async function creerActe(depot) {
  let musiques = [];
  try {
    const r = await invoke('musiques');
    musiques = Array.isArray(r) ? r.filter((m) => typeof m === 'string') : [];
  } catch (e) {
    signaler(e);
  }
  const nom = el('input', { type: 'text', classe: 'champ', maxlength: 60, placeholder: 'Par exemple : Ouverture du bal', 'aria-label': 'Nom de l’acte' });
  if (depot && depot.titre) nom.value = depot.titre;
  const choixMusique = el('select', { classe: 'champ', 'aria-label': 'Musique' });
  const etat = el('p', { classe: 'statut-creation', role: 'status' });
  let choisieALaMain = false;
  const remplir = (choisie) => {
    musiques.sort((a, b) => a.localeCompare(b, 'fr'));
    if (!musiques.length) {
      remplacer(choixMusique, el('option', { value: '', texte: 'Aucune musique pour l’instant : cherchez-la sur le PC' }));
      return;
    }
    remplacer(choixMusique, musiques.map((m) => el('option', { value: m, texteBrut: titreDeMusique(m) })));
    choixMusique.value = choisie || '';
    if (choisie === undefined) choixMusique.selectedIndex = 0;
  };
  remplir();
  const chercher = bouton('Chercher une musique sur le PC…', { classe: 'bouton', icone: 'musique' });
  chercher.addEventListener('click', async () => {
    chercher.disabled = true;
    poserTexte(etat, 'Choisissez la musique dans la fenêtre qui s’ouvre. La copier peut prendre quelques secondes.');
    try {
      const m = await invoke('choisir_musique');
      if (typeof m === 'string' && m) {
        choisieALaMain = true;
        if (!musiques.includes(m)) musiques.push(m);
        remplir(m);
        choixMusique.disabled = false;
        poserTexte(etat, 'La musique est prête.');
      } else {
        poserTexte(etat, '');
      }
    } catch (e) {
      poserTexte(etat, texteRefus(e));
    }
    chercher.disabled = false;
  });
  let copie = null;
  if (depot && depot.fichier) {
    remplacer(choixMusique, el('option', { value: '', texteBrut: titreDeMusique(depot.fichier) }));
    choixMusique.disabled = true;
    poserTexte(etat, 'Orvanel copie la musique…');
    copie = Promise.resolve(depot.copie).then((c) => {
      if (choisieALaMain) return;
      choixMusique.disabled = false;
      const r = c && c.r;
      const copiees = r && Array.isArray(r.musiques) ? r.musiques : [];
      if (copiees.length) {
        if (!musiques.includes(copiees[0])) musiques.push(copiees[0]);
        remplir(copiees[0]);
        poserTexte(etat, '');
      } else {
        remplir('');
        const refus = r && Array.isArray(r.refusees) && typeof SynchroCalcul !== 'undefined' ? SynchroCalcul.texteRefusees(r.refusees) : '';
        poserTexte(etat, (c && c.erreur) || refus || 'Orvanel n’a pas pu copier cette musique.');
      }
    }, () => {});
  }
  let synchro = null;
  if (synchroDisponible() && typeof Synchro.formulaire === 'function') {
    const caseSynchro = el('input', { type: 'checkbox', checked: true });
    const formulaire = Synchro.formulaire(Synchro.choixGardes());
    const pli = el('details', { classe: 'pli-synchro synchro-creer' }, el('summary', { texte: 'Choisir le style…' }), formulaire.element);
    caseSynchro.addEventListener('change', () => { pli.hidden = !caseSynchro.checked; });
    synchro = { caseSynchro, formulaire, element: [el('label', { classe: 'case' }, caseSynchro, el('span', { texte: 'Poser des feltanes calées sur la musique (Synchro)' })), pli] };
  }
  let enCreation = false;
  const creer = async () => {
    if (enCreation) return false;
    const nomActe = nom.value;
    if (!nomActe.trim()) {
      nom.focus();
      return false;
    }
    enCreation = true;
    try {
      if (copie) await copie;
      const musique = choixMusique.disabled ? '' : choixMusique.value;
      if (!musique) {
        if (!etat.textContent) poserTexte(etat, 'Choisissez d’abord une musique.');
        return false;
      }
      let choixSynchro = null;
      if (synchro && synchro.caseSynchro.checked) {
        choixSynchro = synchro.formulaire.lire();
        if (!choixSynchro) return false;
      }
      let cree;
      try {
        cree = await invoke('creer_acte', { nom: nomActe, musique });
      } catch (e) {
        poserTexte(etat, texteRefus(e));
        return false;
      }
      fermerFenetre();
      await chargerActes();
      await preparer(cree.id);
      if (choixSynchro) Synchro.poser(cree.id, choixSynchro);
      else message('« ' + cree.nom + ' » est créé. Glissez vos ambiances et vos couleurs sur les pistes, à l’endroit de la musique où vous les voulez.');
      return true;
    } finally {
      enCreation = false;
    }
  };
  fenetre('Créer un acte', [
    el('p', { texte: 'Un acte, c’est une musique et vos feltanes dessus. Donnez-lui un nom et choisissez sa musique ; ensuite, vous placerez vos ambiances en l’écoutant.' }),
    el('label', { classe: 'champ-titre' }, el('span', { texte: 'Nom de l’acte' }), nom),
    el('label', { classe: 'champ-titre' }, el('span', { texte: 'Musique' }), choixMusique),
    chercher, etat, synchro ? synchro.element : null,
  ], [{ texte: 'Annuler' }, { texte: 'Créer l’acte', principal: true, attente: 'Création…', action: creer }]);
  nom.focus();
  if (depot && Array.isArray(depot.refusees) && depot.refusees.length && typeof SynchroCalcul !== 'undefined') {
    message(SynchroCalcul.texteRefusees(depot.refusees));
  }
}

// ---- The queue of changes, undo and redo.

function memeActe(id) {
  return !!acteChoisi && acteChoisi.id === id;
}

function accepter(ouvert, avant, pile = historique) {
  acteChoisi = ouvert;
  empiler(pile, avant);
}

// Applies `edition` to a copy of the act as the shell last answered it, at its turn.
// Answers true (kept), false (not kept) or "rien" (nothing to send).
function changerActe(edition) {
  const id = acteChoisi ? acteChoisi.id : null;
  return fileActe.enFile(async () => {
    if (!id || !memeActe(id)) return false;
    const avant = acteChoisi;
    const copie = cloner(avant);
    const instant = instantane(avant);
    edition(copie);
    const modif = modificationDe(avant, copie);
    if (!modif) return 'rien';
    let garde = false;
    try {
      const ouvert = await invoke('modifier_acte', { acte: modif });
      if (memeActe(id)) {
        accepter(ouvert, instant);
        retabli = [];
        garde = true;
      }
    } catch (e) {
      signaler(e);
    }
    apresChangement();
    return garde;
  });
}

function ajouterMoment(nom, scene) {
  if (!composeALaMain()) return Promise.resolve(false);
  const id = acteChoisi.id;
  const position = etatSpectacle ? etatSpectacle.position : 0;
  return fileActe.enFile(async () => {
    if (!memeActe(id)) return false;
    const instant = instantane(acteChoisi);
    let garde = false;
    try {
      const ouvert = await invoke('ajouter_repere', { id, nom, scene: cloner(scene || {}), fondu: passage });
      if (memeActe(id)) {
        accepter(ouvert, instant);
        retabli = [];
        garde = true;
        if (composition) message('« ' + nom + ' » posée à ' + minutes(position) + ' sur Toute la salle.');
      }
    } catch (e) {
      signaler(e);
    }
    apresChangement();
    return garde;
  });
}

function revenir(depuis, vers) {
  return fileActe.enFile(async () => {
    const pile = depuis();
    if (!acteChoisi || !pile.length) return false;
    const id = acteChoisi.id;
    const instant = pile.pop();
    const avant = instantane(acteChoisi);
    const modif = { id, nom: instant.nom, reperes: instant.reperes };
    if (voiesModifiables(acteChoisi)) modif.voies = instant.voies;
    let garde = false;
    try {
      const ouvert = await invoke('modifier_acte', { acte: modif });
      if (memeActe(id)) {
        accepter(ouvert, avant, vers());
        garde = true;
      }
    } catch (e) {
      pile.push(instant);
      signaler(e);
    }
    apresChangement();
    return garde;
  });
}

function annuler() {
  return revenir(() => historique, () => retabli);
}
function retablir() {
  return revenir(() => retabli, () => historique);
}

function apresChangement() {
  if (!acteChoisi) return;
  const i = actes.findIndex((a) => a.id === acteChoisi.id);
  if (i >= 0) actes[i] = acteChoisi;
  rendreActes();
  if (vuesSpectacle.titre) poserTexte(vuesSpectacle.titre, acteChoisi.nom);
  if (composeALaMain() && friseLa()) Frise.rafraichir();
  else if (estALaMain(acteChoisi)) rendreMoments();
  rafraichirLecture();
}

function renommer() {
  if (!acteChoisi) return;
  const morceau = !!retouche;
  demanderNom(morceau ? 'Renommer le morceau' : 'Renommer l’acte',
    morceau ? 'Le nouveau titre du morceau, dans la soirée :' : 'Le nouveau nom de l’acte :',
    acteChoisi.nom, (nom) => changerActe((a) => { a.nom = nom; }),
    morceau ? 'Par exemple : Dancing Queen' : 'Par exemple : Ouverture du bal', morceau ? 'Renommer' : 'Garder');
}

function corbeille() {
  if (!acteChoisi || retouche) return;
  const { id, nom } = acteChoisi;
  fenetre('Mettre cet acte à la corbeille ?',
    el('p', { texte: '« ' + nom + ' » ne sera plus dans la liste. Rien n’est effacé : il reste dans le dossier « corbeille » des actes.' }),
    [{ texte: 'Annuler' }, {
      texte: 'Mettre à la corbeille',
      danger: true,
      action: async () => {
        await fermerFrise();
        try {
          await invoke('acte_a_la_corbeille', { id });
        } catch (e) {
          signaler(e);
          rendreLecture();
          return true;
        }
        acteChoisi = null;
        etatSpectacle = null;
        composition = false;
        viderHistoire();
        await chargerActes();
        rendreLecture();
        message('« ' + nom + ' » est dans la corbeille.', 'ok');
        return true;
      },
    }]);
}

async function basculerComposition() {
  if (composition) await fermerFrise();
  if (retouche) {
    const retour = retouche;
    await fileActe.vide();
    oublierActe();
    retour();
    return;
  }
  composition = !composition && estALaMain(acteChoisi);
  rendreLecture();
}

function oublierActe() {
  acteChoisi = null;
  etatSpectacle = null;
  composition = false;
  retouche = null;
  viderHistoire();
  if (typeof Synchro !== 'undefined' && typeof Synchro.partirDe === 'function') Synchro.partirDe();
  rendreActes();
  rendreLecture();
}

async function ouvrirPourRetouche(id, choix, retour) {
  await preparer(id);
  if (!memeActe(id)) return false;
  retouche = retour;
  composition = true;
  if (typeof Synchro !== 'undefined' && typeof Synchro.partirDe === 'function') Synchro.partirDe(id, choix);
  montrerVue('spectacle');
  rendreLecture();
  return true;
}

async function lacherActePourSoiree() {
  if (!acteChoisi && !retouche) return;
  await fermerFrise();
  await fileActe.vide();
  oublierActe();
}

// ---- Play, jump, stop.

async function rouvrirSiFini() {
  if (!acteChoisi || !(etatSpectacle && etatSpectacle.finie)) return;
  acteChoisi = await invoke('ouvrir_acte', { id: acteChoisi.id });
  etatSpectacle = null;
}

async function basculerLecture() {
  try {
    const fini = !!(etatSpectacle && etatSpectacle.finie);
    await rouvrirSiFini();
    await invoke('lecture', { joue: fini || !(etatSpectacle && etatSpectacle.joue) });
  } catch (e) {
    signaler(e);
  }
}

async function allerA(position) {
  try {
    await rouvrirSiFini();
    await invoke('aller_a', { position });
  } catch (e) {
    signaler(e);
  }
}

function arreter() {
  return invoke('arret').catch(signaler);
}

// ---- The right side.

function rendreLecture() {
  const page = document.querySelector('.spectacle');
  const lecture = document.getElementById('lecture');
  page.classList.toggle('retouche-morceau', !!retouche);
  vuesSpectacle.points = new Map();
  const friseOuverte = composeALaMain() && friseLa();
  page.classList.toggle('frise-ouverte', friseOuverte);
  lecture.classList.toggle('frise-mode', friseOuverte);
  if (friseOuverte) {
    Frise.rendre(lecture);
    return;
  }
  if (!acteChoisi) {
    const vide = !actes.some((a) => !estUnMorceau(a.id));
    remplacer(lecture, el('div', { classe: 'lecture-vide' },
      el('h2', { texte: vide ? 'Créez votre premier acte.' : 'Choisissez un acte à gauche.' }),
      el('p', { classe: 'aide', texte: vide ? 'Une musique, et vos ambiances posées dessus aux bons moments : un seul bouton lancera les deux.'
        : 'La musique et les feltanes partiront ensemble quand vous appuierez sur Lecture.' })));
    return;
  }
  remplacer(lecture, panneauLecture());
  if (estALaMain(acteChoisi)) rendreMoments();
  rafraichirLecture();
}

function panneauLecture() {
  const v = vuesSpectacle;
  const a = acteChoisi;
  v.titre = el('h2', { classe: 'lecture-titre', texte: a.nom });
  v.ligne = el('p', { classe: 'ligne-en-cours' });
  v.temps = el('span', { classe: 'horloge-temps' });
  v.total = el('span', { classe: 'horloge-total' });
  v.remplissage = el('div', { classe: 'barre-remplie' });
  v.marques = el('div', { classe: 'barre-marques' });
  v.barre = el('div', { classe: 'barre-temps', title: 'Cliquez pour aller à cet endroit', onpointerdown: sauterParBarre }, v.remplissage, v.marques);
  v.lecture = bouton('Lecture', { classe: 'bouton principal bouton-lecture', icone: 'lecture', onclick: basculerLecture });
  v.arret = bouton('Arrêter', { classe: 'bouton', icone: 'stop', onclick: arreter });
  v.debut = bouton('Début', { classe: 'bouton', title: 'Revenir au début', onclick: () => allerA(0) });
  const volume = curseurVolume();
  v.lignes = [];
  let gauche;
  if (estALaMain(a)) {
    v.liste = el('div', { classe: 'liste-moments' });
    v.blocs = el('p', { classe: 'aide' });
    gauche = el('div', { classe: 'colonne' }, el('h3', { texte: 'Les moments de l’acte' }), v.liste, v.blocs);
  } else {
    v.liste = null;
    v.lignes = (a.chansons || []).map((c) => el('button', {
      type: 'button', classe: 'ligne-chanson', title: 'Aller à cette chanson', onclick: () => allerA(c.debut),
    }, el('span', { classe: 'temps', texte: minutes(c.debut) }), el('span', { texte: c.nom })));
    for (const c of a.chansons || []) {
      v.marques.appendChild(el('span', { classe: 'marque', title: c.nom, 'data-t': c.debut }));
    }
    gauche = el('div', { classe: 'colonne' }, el('h3', { texte: 'Chansons' }), v.lignes);
  }
  const points = lampesDeclarees().map((l) => {
    const point = el('span', { classe: 'point-lampe' });
    v.points.set(l.id, point);
    return el('div', { classe: 'lampe-vivante', title: l.nom }, point, el('span', { texte: l.nom }));
  });
  return el('div', { classe: 'panneau-lecture' },
    el('div', { classe: 'lecture-tete' }, el('div', {}, v.titre, v.ligne),
      estALaMain(a) ? bouton('Composer cet acte', { classe: 'bouton', icone: 'crayon', onclick: basculerComposition }) : null),
    el('div', { classe: 'horloge' }, v.temps, v.total),
    v.barre,
    el('div', { classe: 'commandes-lecture' }, v.debut, v.lecture, v.arret, volume),
    el('div', { classe: 'deux-colonnes' }, gauche,
      el('div', { classe: 'colonne' }, el('h3', { texte: 'Ce que font les lampes' }), el('div', { classe: 'lampes-vivantes' }, points))));
}

// The volume slider, shared by the play panel and the track editor.
function curseurVolume() {
  const depart = typeof D.volume === 'number' ? D.volume : 100;
  const bloc = curseur({
    etiquette: 'Volume', min: 0, max: 100, pas: 1, valeur: depart, format: (x) => x + ' %',
    surChange: (valeur) => {
      D.volume = valeur;
      invoke('volume', { valeur }).catch(signaler);
      enregistrerBientot();
    },
  });
  bloc.classList.add('volume');
  vuesSpectacle.volume = bloc.entree;
  vuesSpectacle.volumeTexte = bloc.valeurTexte;
  return bloc;
}

function sauterParBarre(e) {
  const d = longueurActe(acteChoisi, etatSpectacle);
  if (!d) return;
  const r = e.currentTarget.getBoundingClientRect();
  allerA(borner((e.clientX - r.left) / (r.width || 1)) * d);
}

function rendreMoments() {
  const v = vuesSpectacle;
  if (!v.liste || !acteChoisi) return;
  const reperes = acteChoisi.reperes || [];
  remplacer(v.marques, reperes.map((r) => teinter(el('span', {
    classe: 'marque', title: minutesFines(r.t) + ' : ' + (r.nom || 'Ambiance'), 'data-t': r.t,
  }), couleurScene(r.scene))));
  v.lignes = reperes.map((r) => el('div', { classe: 'ligne-moment' },
    el('button', { type: 'button', classe: 'bouton petit temps', title: 'Écouter depuis un peu avant', onclick: () => allerA(Math.max(0, r.t - 2)), texte: minutesFines(r.t) }),
    teinter(el('span', { classe: 'pastille-moment' }), couleurScene(r.scene)),
    el('span', { texte: r.nom || 'Ambiance' })));
  remplacer(v.liste, reperes.length ? v.lignes : el('p', { classe: 'aide', texte: 'Aucun moment pour l’instant. Cliquez « Composer cet acte ».' }));
  if (v.blocs) poserTexte(v.blocs, texteBlocs(acteChoisi.voies));
}

function rafraichirLecture() {
  const v = vuesSpectacle;
  if (!acteChoisi || !v.lecture || !v.lecture.isConnected) return;
  const t = etatSpectacle ? etatSpectacle.position || 0 : 0;
  const d = longueurActe(acteChoisi, etatSpectacle);
  const joue = !!(etatSpectacle && etatSpectacle.joue);
  const fini = !!(etatSpectacle && etatSpectacle.finie);
  libellerBouton(v.lecture, joue ? 'Pause' : fini ? 'Rejouer' : 'Lecture', joue ? 'pause' : 'lecture');
  v.lecture.classList.toggle('en-pause', !joue);
  poserTexte(v.temps, composeALaMain() ? minutesFines(t) : minutes(t));
  poserTexte(v.total, d ? ' / ' + minutes(d) : '');
  v.remplissage.style.width = (d ? borner(t / d) * 100 : 0) + '%';
  for (const m of v.marques.children) m.style.left = (d ? borner(Number(m.getAttribute('data-t')) / d) * 100 : 0) + '%';
  let ligne = '';
  let courant = -1;
  if (estALaMain(acteChoisi)) {
    const reperes = acteChoisi.reperes || [];
    courant = momentA(reperes, t);
    if (courant >= 0) ligne = 'En ce moment : ' + (reperes[courant].nom || 'ambiance');
    else if (reperes.length && etatSpectacle && etatSpectacle.feltanes) ligne = 'Avant le premier moment : lampes éteintes.';
  } else {
    courant = chansonA(acteChoisi, t);
    if (courant >= 0) ligne = 'En ce moment : ' + acteChoisi.chansons[courant].nom;
    else if (courant === -2) ligne = 'Fin de l’acte : la musique continue, plus bas.';
  }
  poserTexte(v.ligne, ligne);
  (v.lignes || []).forEach((l, i) => l.classList.toggle('en-cours', i === courant));
  v.arret.disabled = !(etatSpectacle && (etatSpectacle.feltanes || etatSpectacle.joue));
}

// ---- Keys.

document.addEventListener('keydown', (e) => {
  if (!spectacleMontre() || !acteChoisi || fenetreOuverte()) return;
  const cible = e.target;
  if (cible instanceof HTMLElement && (cible.matches('input:not([type=range]):not([type=checkbox]), textarea, select') || cible.isContentEditable)) return;
  if (e.key === ' ') {
    e.preventDefault();
    if (document.activeElement instanceof HTMLButtonElement) document.activeElement.blur();
    if (!e.repeat) basculerLecture();
    return;
  }
  if (!composeALaMain()) return;
  if (friseLa() && Frise.touche(e)) return;
  if (e.altKey || e.ctrlKey || e.metaKey || e.repeat || !/^[0-9]$/.test(e.key)) return;
  if (e.key === '0') {
    ajouterMoment('Noir', {});
    return;
  }
  const a = (Array.isArray(D.ambiances) ? D.ambiances : [])[Number(e.key) - 1];
  if (a) ajouterMoment(a.nom, a.scene || {});
});

// ---- A page that starts while an act is open.

// The page was loaded again (its process ended) while the shell holds an act open: the page
// takes that act as its chosen one, as the shell holds it, playing or paused where its music
// is, without opening it again, which would stop its music and its lamps and take it back to
// its start. A hand-made act comes back through a change that carries only its id (the shell
// writes nothing and answers the act as it holds it); an act prepared channel by channel is
// its entry of the list. An evening's piece stays with the evening. Only the page's first
// snapshot counts; a choice made meanwhile waits for it (`reprise`).
let premierApercuVu = false;
let reprise = null;

function reprendreActeOuvert(etat) {
  if (premierApercuVu) return;
  premierApercuVu = true;
  if (!etat || typeof etat.id !== 'string' || acteChoisi || estUnMorceau(etat.id)) return;
  reprise = (async () => {
    try {
      actes = listeActes(await invoke('actes'));
      const resume = actes.find((x) => x.id === etat.id);
      if (!resume) return;
      const ouvert = resume.aLaMain === false ? acteOuvertPrepare(resume, etat.duree)
        : await invoke('modifier_acte', { acte: { id: etat.id } });
      if (acteChoisi || !ouvert || ouvert.id !== etat.id) return;
      acteChoisi = ouvert;
      etatSpectacle = null;
      composition = false;
      viderHistoire();
    } catch (e) {
      console.error(e);
    } finally {
      reprise = null;
    }
    rendreActes();
    rendreLecture();
  })();
}

// ---- The phone and the status snapshot.

// A phone's volume the frame took (written into the document and saved): the slider shows it.
function montrerVolumeTelephone(valeur) {
  if (vuesSpectacle.volume) poserCurseur(vuesSpectacle.volume, valeur);
  if (vuesSpectacle.volumeTexte) poserTexte(vuesSpectacle.volumeTexte, valeur + ' %');
}

async function surTelecommandeActe(p) {
  if (!p || typeof p !== 'object') return;
  if (p.quoi !== 'acte' || !p.acte || typeof p.acte !== 'object') return;
  await fermerFrise();
  await fileActe.vide();
  retouche = null;
  if (acteChoisi && acteChoisi.id === p.acte.id) {
    acteChoisi = { ...acteChoisi, duree: p.acte.duree };
  } else {
    acteChoisi = p.acte;
    viderHistoire();
  }
  montrerAvis(p.acte);
  etatSpectacle = null;
  composition = false;
  rendreActes();
  rendreLecture();
}
listen('telecommande', surTelecommandeActe);

function spectacleApercu(a) {
  const etat = a && a.spectacle && typeof a.spectacle === 'object' ? a.spectacle : null;
  reprendreActeOuvert(etat);
  etatSpectacle = etat && acteChoisi && etat.id === acteChoisi.id ? etat : null;
  if (longueurChoisie() !== longueurListee) rendreActes();
  try {
    rafraichirLecture();
  } catch (e) {
    console.error(e);
  }
  if (composeALaMain() && friseLa()) {
    try {
      Frise.apercu(a);
    } catch (e) {
      console.error(e);
    }
  }
  suivreSoiree(a);
  peindreBandeau(etat);
  if (spectacleMontre()) peindrePoints(a);
}

function suivreSoiree(a) {
  if (typeof SoireeCalcul !== 'undefined' && typeof SoireeCalcul.enCours === 'function') {
    const s = SoireeCalcul.enCours(a) || null;
    const cle = (x) => (x ? [x.id, x.nom, x.finie].join('\u0000') : '');
    const change = cle(s) !== cle(soireeVue);
    soireeVue = s;
    if (change) rendreActes();
  }
  if (typeof soireeApercu === 'function') {
    try {
      soireeApercu(a);
    } catch (e) {
      console.error(e);
    }
  }
}

function peindreBandeau(etat) {
  const bandeau = document.getElementById('bandeau-acte');
  const acte = etat && actes.find((x) => x.id === etat.id);
  const t = texteBandeau(etat, soireeVue, acte ? acte.nom : null);
  bandeau.hidden = !t;
  if (!t) return;
  poserTexte(document.getElementById('bandeau-texte'), t.texte);
  poserTexte(document.getElementById('bandeau-arreter'), t.bouton);
}

function peindrePoints(a) {
  for (const l of Array.isArray(a && a.lampes) ? a.lampes : []) {
    const point = vuesSpectacle.points.get(l.id);
    if (!point) continue;
    const force = borner(typeof l.force === 'number' ? l.force : 0);
    const couleur = rgb(l.couleur);
    point.style.background = couleur;
    point.style.opacity = String(0.15 + 0.85 * force);
    point.style.boxShadow = force > 0.05 ? '0 0 ' + (6 + 18 * force) + 'px ' + couleur : 'none';
  }
}

// Before the program ends: the track editor's change in hand, then every act change queued.
quandFin.push(() => {
  if (friseLa() && typeof Frise.garder === 'function') Frise.garder();
  return fileActe.vide();
});

quandVue.push((nom) => {
  if (nom !== 'spectacle') return;
  suivreAttentes();
  if (composeALaMain() && friseLa()) Frise.surVue();
});
document.getElementById('bandeau-arreter').addEventListener('click', arreter);
