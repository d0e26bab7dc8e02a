// The evening page: the list of evenings, the shown evening with its pieces, the lights
// panel and the player. The page computes nothing about lights: every change goes to the
// shell as a command through one queue, and every answer that carries the evening replaces
// what the page shows. It follows the evening in play through the status snapshot that the
// show page hands on (`soireeApercu`) and the shell's "soiree" events. The drop routing of
// the frame calls `Soiree.survol`, `finSurvol`, `recevoirDepot` and `preparerAvecDepot`.
// This file is the page's core: the shared state (`etat`, the elements `v`, the command
// queue), reading evenings and the list, and the shell's events. Each concern has its own file,
// loaded after this one: soiree-liste.js, soiree-morceaux.js, soiree-ordre.js,
// soiree-preparation.js, soiree-depot.js, soiree-lecteur.js, and soiree-squelette.js, which
// builds the page once all are loaded.

if (!Object.prototype.hasOwnProperty.call(ICONES, 'musique')) {
  ICONES.musique = ['M4 6h10M4 11h10M4 16h6', 'M17 17.5V6.5l4-1.2', ['c', 14.6, 17.5, 2.4]];
  for (const e of document.querySelectorAll('[data-icone="musique"]')) e.replaceChildren(icone('musique'));
}

TITRES.soiree = { titre: 'Soirée', sousTitre: () => 'Vos musiques, l’une après l’autre' };

const SoireeCommun = {};

const Soiree = (() => {
  const F = SoireeCommun;
  const C = SoireeCalcul;
  const BORD = 40;
  const SEUIL = 6;
  const PAS_GLISSE = 10;
  const PAS_SURVOL = 16;
  const DELAI_RELIRE = 400;
  const ECART = 2;
  const NOM_MAX = 60;

  const TEXTES = Object.freeze({
    inconnue: 'Cette version de Orvanel ne connaît pas encore les soirées.',
    plusRecente: 'Cette soirée vient d’une version plus récente de Orvanel : elle se joue, mais ne se modifie pas ici.',
    accueil: 'Une soirée, c’est la liste de vos musiques : elles passent l’une après l’autre, et les feltanes suivent chacune d’elles toutes seules.',
    glissez: 'Glissez ici vos musiques depuis le gestionnaire de fichiers (des fichiers ou un dossier entier).',
    glissezPied: 'ou glissez-les ici depuis le gestionnaire de fichiers',
    voileVide: 'Lâchez vos musiques ici : Orvanel en fera une soirée.',
    copieDeja: 'Orvanel copie déjà des musiques : attendez la fin de la copie.',
    uneAjoutee: 'Une musique ajoutée à la soirée : Orvanel prépare ses feltanes.',
    ajoutees: ' musiques ajoutées à la soirée : Orvanel prépare leurs feltanes.',
    finie: 'La soirée est finie.',
    refaitTout: 'Orvanel prépare à nouveau la soirée : les morceaux passent l’un après l’autre.',
    injouable: 'Ce morceau ne se joue pas : sa musique est illisible ou introuvable.',
    rienAJouer: 'Aucun morceau de cette soirée ne se joue pour l’instant.',
    poignee: 'Tirez pour changer l’ordre (au clavier : Alt + flèche haut ou bas)',
    double: 'Double-clic : jouer ce morceau',
    retoucherAide: 'Ouvrir ce morceau dans l’éditeur de Spectacle, pour changer ses feltanes',
    retoucherNon: 'Sa musique ne s’ouvre pas : il ne se retouche pas.',
    barre: 'Cliquez pour aller à cet endroit du morceau',
    precedent: 'Le morceau d’avant (dans les 3 premières secondes d’un morceau), sinon le début de celui-ci',
    suivant: 'Le morceau suivant, tout de suite',
    arreter: 'Les feltanes s’éteignent en une seconde, le morceau revient à son début',
  });

  const AIDES_ETATS = {
    attente: 'En attendant sa Synchro, il joue avec une lumière douce.',
    preparation: 'Orvanel écoute la musique pour poser ses feltanes.',
    pret: 'Ses feltanes sont calées sur la musique.',
    retouche: 'Vous avez changé ses feltanes à la main.',
    introuvable: 'Sa musique n’est plus dans le dossier des musiques : il sera sauté. Retirez-le, puis ajoutez de nouveau la musique.',
    illisible: 'Cette musique ne se lit pas : elle sera sautée.',
    sansSynchro: 'Pas de Synchro pour cette musique : elle garde sa lumière douce.',
  };
  const ERREUR_EN_AIDE = ['illisible', 'sansSynchro'];

  const etat = {
    connue: null,
    liste: [],
    enAttente: new Set(),  // ids of the evenings that wait for a disk (a change cut by a crash)
    causesEnAttente: new Map(),  // of those, why a disk that is there refuses the change, by id
    actesEnAttente: new Set(),  // and of the acts
    musiques: new Map(),  // the music of each piece act seen readable, by act id
    ouverte: null,
    choisie: null,
    defilements: new Map(),
    aRestaurer: false,
    enCours: null,
    salle: null,
    ordreVoulu: null,
    copie: null,
    geste: null,
    aRedessiner: false,
    barreTenue: null,
    enVol: { precedent: false, suivant: false, lecture: false },
    panneauCle: '',
    noteCle: null,
  };
  const file = creerFile();
  const relireTempo = creerDifferee(DELAI_RELIRE, () => enFile(relire));
  const v = { lignes: new Map() };
  let lecturesListe = 0;  // the readings of the list started so far

  const enFile = (tache) => file.enFile(tache);
  const montree = (id) => !!etat.ouverte && etat.ouverte.id === id;
  const modifiable = () => !!etat.ouverte && etat.ouverte.modifiable;
  const surLaPage = () => vueCourante() === 'soiree';
  // How the page names a shown piece (its title, else its music, else its place).
  const titreDe = (m) => C.nomMorceau(m, etat.ouverte ? etat.ouverte.morceaux.findIndex((x) => x.acte === m.acte) : -1);

  // The bridge's error for a command the shell does not have.
  function inconnue(e) {
    const t = texteEchec(e);
    return /command\s+\S+\s+not found/i.test(t) || /unknown command/i.test(t);
  }

  // ---- Answers, re-reads and the list.

  // An evening's answer. While the page says the shell knows no evenings, none is shown: an
  // answer asked for before the list said so (a re-read under way, a delayed one) is dropped.
  function prendre(reponse) {
    if (etat.connue === false) return;
    const s = C.soiree(reponse);
    if (!s.id) return;
    C.retenirMusiques(s.morceaux, etat.musiques);
    etat.ouverte = s;
    etat.choisie = s.id;
    const entree = { id: s.id, nom: s.nom, morceaux: s.morceaux.length, duree: C.dureeTotale(s.morceaux) };
    const i = etat.liste.findIndex((x) => x.id === s.id);
    if (i >= 0) etat.liste[i] = entree;
    else etat.liste.push(entree);
    rendreTout();
  }

  function prendreSiMontree(id, reponse) {
    if (montree(id)) prendre(reponse);
  }

  async function relire() {
    const id = etat.choisie || (etat.ouverte && etat.ouverte.id);
    if (!id) return;
    try {
      prendre(await invoke('lire_soiree', { id }));
    } catch (e) {
      message(texteEchec(e), 'erreur');
      if (etat.choisie === id) etat.choisie = null;
      if (montree(id)) etat.ouverte = null;
      chargerListe();
    }
  }

  // A refusal of the shell about the evening `id` or its pieces, with the way out when a waiting
  // change holds that evening or the act the refusal names: `actes`, the pieces the command was
  // about (by default those of the evening, when shown, that wait).
  function refuser(e, id, actes) {
    const t = texteEchec(e);
    message(t, 'erreur', suiteAbandon(t, idsAttente(id, actes)));
    suivreRefusAttente(t);
  }

  // The items of the evening `id` that a waiting change may hold, for the way out.
  function idsAttente(id, actes) {
    const pieces = montree(id) ? etat.ouverte.morceaux.map((m) => m.acte).filter((a) => etat.actesEnAttente.has(a)) : [];
    return { soiree: id, actes: actes || pieces };
  }

  function relireBientot() {
    relireTempo.demander();
  }

  // The list, with the evenings and acts that wait for a disk read first (see `chargerActes`).
  // Readings may overlap (the page shown again, the watch of waiting changes, a phone): only the
  // last one started is taken, whatever the order their answers come in.
  async function chargerListe() {
    const lecture = ++lecturesListe;
    const derniere = () => lecture === lecturesListe;
    const attentes = await lireAttentes();
    if (!derniere()) return;
    let reponse;
    try {
      reponse = await invoke('soirees');
      if (!derniere()) return;
      etat.connue = true;
    } catch (e) {
      if (!derniere()) return;
      if (inconnue(e)) etat.connue = false;
      else message(texteEchec(e), 'erreur');
      etat.liste = [];
      etat.ouverte = null;
      rendreTout();
      return;
    }
    etat.liste = (Array.isArray(reponse) ? reponse : [])
      .filter((x) => x && typeof x === 'object' && typeof x.id === 'string')
      .map((x) => ({ id: x.id, nom: typeof x.nom === 'string' ? x.nom : '', morceaux: x.morceaux, duree: x.duree }));
    etat.enAttente = idsEnAttente(attentes, 'soirees');
    etat.causesEnAttente = causesEnAttente(attentes, 'soirees');
    etat.actesEnAttente = idsEnAttente(attentes, 'actes');
    const ids = etat.liste.map((x) => x.id);
    const candidats = [etat.choisie, etat.enCours && etat.enCours.id, ids[ids.length - 1]];
    const id = candidats.find((x) => x && ids.includes(x));
    if (!id) {
      etat.ouverte = null;
      etat.choisie = null;
      rendreTout();
      return;
    }
    etat.choisie = id;
    await enFile(relire);
  }

  function entrer() {
    etat.aRestaurer = true;
    if (documentPret() && v.volume) {
      const valeur = typeof D.volume === 'number' ? D.volume : 100;
      poserCurseur(v.volume, valeur);
      poserTexte(v.volumeTexte, valeur + ' %');
    }
    chargerListe();
  }

  // ---- Drawing. Each part keeps what it drew and touches the page only where it changed:
  // an answer that brings the same evening back costs almost nothing.

  function cacher(e, oui) {
    if (e.hidden !== oui) e.hidden = oui;
  }

  function rendreTout() {
    F.rendreListe();
    F.rendreCentre();
    F.rendrePanneau();
    F.rafraichirLecteur();
  }

  // ---- Following the shell.

  function apercu(a) {
    const avant = C.cleEnCours(etat.enCours);
    etat.enCours = C.enCours(a);
    const salle = a && typeof a === 'object' ? a.spectacle : null;
    etat.salle = salle && typeof salle === 'object' && !Array.isArray(salle) ? salle : null;
    if (C.cleEnCours(etat.enCours) !== avant) F.marquerEnCours();
    if (surLaPage()) F.rafraichirLecteur();
  }

  function surSoiree(p) {
    if (!p || typeof p !== 'object' || Array.isArray(p)) return;
    if (p.quoi === 'copie') F.suivreCopie(p);
    else if (p.quoi === 'preparation') {
      if (!etat.ouverte || p.soiree !== etat.ouverte.id) return;
      F.majMorceau(p);
      if (p.etat !== 'preparation' && p.etat !== 'attente') relireBientot();
    } else if (p.quoi === 'morceau') {
      const e = etat.enCours;
      if (!e || p.soiree !== e.id || !p.acte || typeof p.acte !== 'object' || typeof p.acte.id !== 'string') return;
      e.rang = Number(p.rang) || 0;
      e.acte = p.acte.id;
      if (typeof p.acte.nom === 'string') e.titre = p.acte.nom;
      F.marquerEnCours();
      if (surLaPage()) F.rafraichirLecteur();
    } else if (p.quoi === 'finie') {
      message(TEXTES.finie, 'ok');
    } else if (p.quoi === 'avis' && typeof p.texte === 'string') {
      message(p.texte);
    }
  }

  async function surTelecommande(p) {
    if (!p || typeof p !== 'object' || p.quoi !== 'soiree' || typeof p.soiree !== 'string') return;
    if (typeof lacherActePourSoiree === 'function') await lacherActePourSoiree();
    etat.choisie = p.soiree;
    if (surLaPage()) chargerListe();
  }

  rafraichirSurAttente.soiree = chargerListe;

  Object.assign(F, { C, BORD, SEUIL, PAS_GLISSE, PAS_SURVOL, ECART, NOM_MAX, TEXTES, AIDES_ETATS, ERREUR_EN_AIDE, etat, file, v, enFile, montree, modifiable, surLaPage, titreDe, inconnue, prendre, prendreSiMontree, relire, chargerListe, entrer, cacher, rendreTout, surSoiree, surTelecommande, refuser, idsAttente });

  return {
    TEXTES,
    apercu,
    survol: (...a) => F.survol(...a),
    finSurvol: (...a) => F.finSurvol(...a),
    recevoirDepot: (...a) => F.recevoirDepot(...a),
    preparerAvecDepot: (...a) => F.preparerAvecDepot(...a),
    disponible: () => etat.connue !== false,
    estUnMorceau: C.estUnMorceau,
    rendreTout,
    // The shown evening's id when `acte` is one of its pieces (a piece retouched on the show page).
    soireeDe: (acte) => (etat.ouverte && etat.ouverte.morceaux.some((m) => m.acte === acte) ? etat.ouverte.id : null),
  };
})();

function soireeApercu(a) {
  Soiree.apercu(a);
}
