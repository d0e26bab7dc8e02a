// The evening page: the list of evenings, the shown evening with its pieces, the lights
// panel and the player. The page computes nothing about lights: every change goes to the
// shell as a command through one queue, and every answer that carries the evening replaces
// what the page shows. It follows the evening in play through the status snapshot that the
// show page hands on (`soireeApercu`) and the shell's "soiree" events. The drop routing of
// the frame calls `Soiree.survol`, `finSurvol`, `recevoirDepot` and `preparerAvecDepot`.

if (!Object.prototype.hasOwnProperty.call(ICONES, 'musique')) {
  ICONES.musique = ['M4 6h10M4 11h10M4 16h6', 'M17 17.5V6.5l4-1.2', ['c', 14.6, 17.5, 2.4]];
  for (const e of document.querySelectorAll('[data-icone="musique"]')) e.replaceChildren(icone('musique'));
}

TITRES.soiree = { titre: 'Soirée', sousTitre: () => 'Vos musiques, l’une après l’autre' };

const Soiree = (() => {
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

  const enFile = (tache) => file.enFile(tache);
  const montree = (id) => !!etat.ouverte && etat.ouverte.id === id;
  const modifiable = () => !!etat.ouverte && etat.ouverte.modifiable;
  const surLaPage = () => vueCourante() === 'soiree';
  const titreDe = (m) => m.titre || m.musique;
  const nonVides = (x) => (Array.isArray(x) ? x.filter((n) => typeof n === 'string' && n !== '') : []);

  // The bridge's error for a command the shell does not have.
  function inconnue(e) {
    const t = texteEchec(e);
    return /command\s+\S+\s+not found/i.test(t) || /unknown command/i.test(t);
  }

  // ---- Answers, re-reads and the list.

  function prendre(reponse) {
    const s = C.soiree(reponse);
    if (!s.id) return;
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

  function relireBientot() {
    relireTempo.demander();
  }

  async function chargerListe() {
    let reponse;
    try {
      reponse = await invoke('soirees');
      etat.connue = true;
    } catch (e) {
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

  // ---- Creating, opening, renaming, trash.

  async function creerSoiree(nom) {
    try {
      const r = await invoke('creer_soiree', { nom });
      etat.aRestaurer = true;
      prendre(r);
      const s = C.soiree(r);
      return s.id || null;
    } catch (e) {
      if (inconnue(e)) {
        etat.connue = false;
        message(TEXTES.inconnue, 'erreur');
      } else {
        message(texteEchec(e), 'erreur');
      }
      if (etat.connue === false) rendreTout();
      return null;
    }
  }

  function demanderNomSoiree(titre, texte, depart, mot, action) {
    const id = 'nom-soiree-' + idCurseur();
    const champ = el('input', { type: 'text', id, classe: 'champ', maxlength: NOM_MAX, placeholder: 'Par exemple : Repas du samedi' });
    champ.value = depart || '';
    fenetre(titre, [el('p', { texte }), el('label', { classe: 'champ-titre', for: id }, el('span', { texte: 'Nom de la soirée' }), champ)], [
      { texte: 'Annuler' },
      {
        texte: mot,
        principal: true,
        attente: 'Un instant…',
        action: async () => {
          const nom = champ.value.trim();
          if (!nom) {
            champ.focus();
            return false;
          }
          return (await action(nom)) !== false;
        },
      },
    ]);
    champ.select();
  }

  function creer() {
    if (etat.connue === false) {
      message(TEXTES.inconnue);
      return;
    }
    demanderNomSoiree('Créer une soirée', TEXTES.accueil, C.nomDuJour(), 'Créer la soirée', async (nom) => (await creerSoiree(nom)) !== null);
  }

  function ouvrir(id) {
    if (etat.geste) return Promise.resolve();
    if (!montree(id)) etat.aRestaurer = true;
    etat.choisie = id;
    return enFile(relire);
  }

  // Sends one change of the shown evening (name, choices or end); answers whether it was kept.
  function changer(id, champ) {
    return enFile(async () => {
      if (!montree(id)) return false;
      try {
        const r = await invoke('modifier_soiree', { soiree: { id, ...champ } });
        prendreSiMontree(id, r);
        return true;
      } catch (e) {
        message(texteEchec(e), 'erreur');
        etat.panneauCle = '';
        await relire();
        return false;
      }
    });
  }

  function renommer() {
    const s = etat.ouverte;
    if (!s || !s.modifiable) return;
    demanderNomSoiree('Renommer la soirée', 'Le nouveau nom de la soirée :', s.nom, 'Renommer', (nom) => changer(s.id, { nom }));
  }

  function corbeille() {
    const s = etat.ouverte;
    if (!s) return;
    const n = s.morceaux.length;
    let texte = '« ' + s.nom + ' » quitte la liste';
    if (n) texte += ' avec ' + (n > 1 ? 'ses ' + n + ' morceaux' : 'son morceau');
    texte += '. Rien n’est perdu : tout reste dans les dossiers « corbeille ».';
    const enJeu = etat.enCours && etat.enCours.id === s.id && !etat.enCours.finie;
    fenetre('Mettre cette soirée à la corbeille ?', [
      el('p', { texte }),
      enJeu ? el('p', { classe: 'avertissement', texte: 'Elle est en cours : sa musique s’arrête d’abord.' }) : null,
    ], [{ texte: 'Annuler' }, {
      texte: 'Mettre à la corbeille',
      danger: true,
      attente: 'Un instant…',
      action: async () => {
        try {
          const tenu = typeof acteChoisi !== 'undefined' && acteChoisi && s.morceaux.some((m) => m.acte === acteChoisi.id);
          if (tenu && typeof lacherActePourSoiree === 'function') await lacherActePourSoiree();
          await enFile(() => invoke('soiree_a_la_corbeille', { id: s.id }));
        } catch (e) {
          message(texteEchec(e), 'erreur');
          return true;
        }
        if (etat.choisie === s.id) etat.choisie = null;
        etat.ouverte = null;
        message('« ' + s.nom + ' » est dans la corbeille.', 'ok');
        await chargerListe();
        return true;
      },
    }]);
  }

  // ---- Drawing. Each part keeps what it drew and touches the page only where it changed:
  // an answer that brings the same evening back costs almost nothing.

  function cacher(e, oui) {
    if (e.hidden !== oui) e.hidden = oui;
  }

  function rendreTout() {
    rendreListe();
    rendreCentre();
    rendrePanneau();
    rafraichirLecteur();
  }

  function rendreListe() {
    const cle = JSON.stringify([etat.liste.map((x) => [x.id, x.nom, x.morceaux, x.duree]), etat.ouverte && etat.ouverte.id, etat.connue]);
    if (v.listeCle !== cle) {
      v.listeCle = cle;
      remplacer(v.liste,
        el('h2', { texte: 'Vos soirées' }),
        etat.liste.map((x) => el('button', {
          type: 'button',
          classe: 'soiree-entree' + (montree(x.id) ? ' choisie' : ''),
          'data-soiree': x.id,
          onclick: () => ouvrir(x.id),
        }, el('span', { classe: 'soiree-entree-nom', texte: x.nom }), el('span', { classe: 'soiree-entree-pied', texte: C.piedTexte(x.morceaux, x.duree) }))),
        etat.connue === false ? null : bouton('+ Créer une soirée', { classe: 'bouton creer-soiree', onclick: creer }));
    }
    marquerListe();
  }

  function rendreCentre() {
    const s = etat.ouverte;
    for (const e of [v.tete, v.lecteur, v.defile]) cacher(e, !s);
    cacher(v.accueil, !!s);
    if (!s) {
      remplacer(v.accueil, el('span', { classe: 'soiree-dessin' }, icone('musique')),
        etat.connue === false ? el('p', { texte: TEXTES.inconnue })
          : [el('p', { texte: TEXTES.accueil }),
            etat.connue === true ? bouton('Créer une soirée', { classe: 'bouton principal', icone: 'plus', onclick: creer }) : null]);
      return;
    }
    poserTexte(v.nom, s.nom);
    if (v.nom.title !== typo(s.nom)) v.nom.title = typo(s.nom);
    v.renommer.disabled = !s.modifiable;
    rendreMorceaux();
  }

  function rendreStatut() {
    if (!v.statut) return;
    const s = etat.ouverte;
    const copie = etat.copie && etat.copie.total > 0 ? C.texteCopie(etat.copie.fait, etat.copie.total) : null;
    const avis = s && s.avis ? s.avis : null;
    const ancienne = !!s && !s.modifiable;
    const cle = JSON.stringify([copie, avis, ancienne]);
    if (v.statutCle === cle) return;
    v.statutCle = cle;
    const lignes = [];
    if (copie) lignes.push(el('span', { classe: 'soiree-copie' }, icone('copie'), el('span', { texte: copie })));
    if (avis) lignes.push(el('span', { classe: 'avertissement', texte: avis }));
    if (ancienne) lignes.push(el('span', { classe: 'avertissement', texte: TEXTES.plusRecente }));
    remplacer(v.statut, lignes);
    v.statut.hidden = !lignes.length;
  }

  function aideEtat(m) {
    if (m.erreur && ERREUR_EN_AIDE.includes(m.etat)) return m.erreur;
    return AIDES_ETATS[m.etat] || AIDES_ETATS.attente;
  }

  function peindrePuce(puce, m) {
    puce.className = 'puce' + (C.puceEtat(m.etat) ? ' ' + C.puceEtat(m.etat) : '');
    poserTexte(puce, C.texteEtat(m.etat, m.avancement));
    puce.title = typo(aideEtat(m));
  }

  // One row drawn once, then copied for every new piece: a long evening draws quickly. Its
  // buttons, its handle and its double click are handled by the list (`brancherListe`).
  let gabarit = null;
  function gabaritLigne() {
    if (!gabarit) {
      gabarit = el('div', { classe: 'morceau', tabindex: 0, role: 'listitem', title: TEXTES.double, 'aria-keyshortcuts': 'Alt+ArrowUp Alt+ArrowDown Enter' },
        el('span', { classe: 'poignee', 'aria-hidden': 'true', title: TEXTES.poignee }, '⠿'),
        el('span', { classe: 'numero' }), el('span', { classe: 'titre' }), el('span', { classe: 'duree' }), el('span', { classe: 'puce' }),
        bouton('Retoucher', { classe: 'bouton petit retoucher', icone: 'crayon' }),
        el('button', { type: 'button', classe: 'bouton petit carre plus-de-choix' }, '⋯'));
    }
    return gabarit;
  }

  // A row is kept from one drawing to the next for as long as its piece is shown: what it
  // shows depends only on these values, so a row whose values did not change is left alone.
  const peutRetoucher = () => typeof ouvrirPourRetouche === 'function';
  const VALEURS_LIGNE = ['rang', 'titre', 'musique', 'duree', 'etat', 'avancement', 'erreur', 'modifiable', 'retouche'];
  const valeursLigne = (m, i, s) => ({
    rang: i, titre: m.titre, musique: m.musique, duree: m.duree, etat: m.etat, avancement: m.avancement, erreur: m.erreur,
    modifiable: s.modifiable, retouche: peutRetoucher(),
  });
  const memesValeurs = (a, b) => !!a && VALEURS_LIGNE.every((k) => a[k] === b[k]);

  function nouvelleLigne(acte) {
    const ligne = gabaritLigne().cloneNode(true);
    const [poignee, numero, nom, duree, puce, retouche, plus] = ligne.children;
    ligne.setAttribute('data-acte', acte);
    return { ligne, poignee, numero, nom, duree, puce, retouche, plus, vu: null };
  }

  // Paints a row: only the parts whose values changed since its last painting.
  function peindreLigne(l, m, i, s) {
    const vu = valeursLigne(m, i, s);
    const avant = l.vu;
    if (memesValeurs(avant, vu)) return;
    l.vu = vu;
    const change = (...cles) => !avant || cles.some((k) => avant[k] !== vu[k]);
    const jouable = C.jouable(m);
    const titre = titreDe(m);
    if (change('etat')) l.ligne.classList.toggle('injouable', !jouable);
    if (change('rang', 'titre', 'musique', 'duree', 'etat', 'avancement')) {
      let etiquette = (i + 1) + '. ' + titre;
      if (m.duree) etiquette += ', ' + C.chrono(m.duree);
      etiquette += ', ' + C.texteEtat(m.etat, m.avancement);
      l.ligne.setAttribute('aria-label', typo(etiquette));
    }
    if (change('modifiable')) l.poignee.classList.toggle('inerte', !s.modifiable);
    if (change('rang')) poserTexte(l.numero, String(i + 1));
    if (change('titre', 'musique')) poserTexte(l.nom, titre);
    if (change('duree')) poserTexte(l.duree, m.duree ? C.chrono(m.duree) : '');
    if (change('etat', 'avancement', 'erreur')) peindrePuce(l.puce, m);
    if (!vu.retouche) l.retouche.remove();
    else if (change('etat', 'retouche')) {
      l.retouche.title = typo(jouable ? TEXTES.retoucherAide : TEXTES.retoucherNon);
      l.retouche.disabled = !jouable;
      if (l.retouche.parentNode !== l.ligne) l.ligne.insertBefore(l.retouche, l.plus);
    }
    if (change('titre')) {
      const plusDeChoix = typo('Plus de choix pour « ' + m.titre + ' »');
      l.plus.title = plusDeChoix;
      l.plus.setAttribute('aria-label', plusDeChoix);
    }
  }

  // Puts the rows of `v.lignes` in the list in their order: the rows of pieces no longer shown
  // go, a first drawing is built off the page, and later drawings move only the rows that are
  // not in place. The insertion line stays last.
  function placerLignes(anciennes) {
    for (const [acte, l] of anciennes) if (!v.lignes.has(acte)) l.ligne.remove();
    if (v.morceaux.firstChild === v.trait) {
      const bloc = document.createDocumentFragment();
      for (const l of v.lignes.values()) bloc.appendChild(l.ligne);
      v.morceaux.insertBefore(bloc, v.trait);
      return;
    }
    let ici = v.morceaux.firstChild;
    for (const { ligne } of v.lignes.values()) {
      if (ligne === ici) ici = ici.nextSibling;
      else v.morceaux.insertBefore(ligne, ici);
    }
    if (v.morceaux.lastChild !== v.trait) v.morceaux.appendChild(v.trait);
  }

  function brancherListe() {
    const acteDe = (x) => {
      const ligne = x instanceof Element ? x.closest('.morceau') : null;
      return ligne && v.morceaux.contains(ligne) ? ligne : null;
    };
    v.morceaux.addEventListener('click', (e) => {
      const b = e.target instanceof Element ? e.target.closest('button') : null;
      const ligne = acteDe(b);
      if (!ligne) return;
      if (b.classList.contains('retoucher')) retoucher(ligne.getAttribute('data-acte'));
      else if (b.classList.contains('plus-de-choix')) menu(ligne.getAttribute('data-acte'));
    });
    v.morceaux.addEventListener('dblclick', (e) => {
      const ligne = acteDe(e.target);
      if (!ligne || e.target.closest('button, .poignee')) return;
      jouerMorceau(ligne.getAttribute('data-acte'));
    });
    v.morceaux.addEventListener('pointerdown', (e) => {
      const poignee = e.target instanceof Element ? e.target.closest('.poignee') : null;
      const ligne = acteDe(poignee);
      if (ligne) glisserMorceau(e, poignee, ligne, ligne.getAttribute('data-acte'));
    });
    v.morceaux.addEventListener('keydown', toucheListe);
  }

  function rendreMorceaux() {
    const s = etat.ouverte;
    if (!s) return;
    if (etat.geste) {
      etat.aRedessiner = true;
      return;
    }
    etat.aRedessiner = false;
    const actif = document.activeElement;
    const focus = actif instanceof HTMLElement && actif.classList.contains('morceau') && v.morceaux.contains(actif) ? actif.getAttribute('data-acte') : null;
    let defilement = null;
    if (etat.aRestaurer) {
      defilement = etat.defilements.get(s.id) || 0;
      etat.aRestaurer = false;
    }
    rendreStatut();
    const anciennes = v.lignes;
    v.lignes = new Map();
    if (!s.morceaux.length) {
      const cle = 'vide\u0000' + s.modifiable;
      if (v.morceauxCle !== cle) {
        v.morceauxCle = cle;
        remplacer(v.morceaux, el('div', { classe: 'soiree-depot' },
          el('span', { classe: 'soiree-dessin' }, icone('musique')),
          el('p', { texte: TEXTES.glissez }),
          s.modifiable ? bouton('Ajouter des musiques…', { classe: 'bouton principal', icone: 'plus', onclick: choisirMusiques }) : null));
      }
    } else {
      if (v.morceauxCle !== 'lignes') {
        v.morceauxCle = 'lignes';
        v.morceaux.replaceChildren(v.trait);
        anciennes.clear();
      }
      s.morceaux.forEach((m, i) => {
        const l = anciennes.get(m.acte) || nouvelleLigne(m.acte);
        peindreLigne(l, m, i, s);
        v.lignes.set(m.acte, l);
      });
      placerLignes(anciennes);
    }
    rendrePied(s);
    cacher(v.trait, true);
    marquerEnCours();
    if (defilement !== null) v.defile.scrollTop = defilement;
    if (focus && v.lignes.has(focus)) v.lignes.get(focus).ligne.focus({ preventScroll: true });
  }

  function rendrePied(s) {
    const texte = C.piedTexte(s.morceaux.length, C.dureeTotale(s.morceaux));
    const ajouter = s.morceaux.length > 0 && s.modifiable;
    const cle = texte + '\u0000' + ajouter;
    if (v.piedCle === cle) return;
    v.piedCle = cle;
    remplacer(v.pied, el('span', { classe: 'soiree-pied-texte', texte }),
      ajouter ? [
        bouton('Ajouter des musiques…', { classe: 'bouton petit', icone: 'plus', onclick: choisirMusiques }),
        el('span', { classe: 'aide', texte: TEXTES.glissezPied }),
      ] : null);
  }

  const enJeuNonFinie = () => (etat.enCours && !etat.enCours.finie ? etat.enCours : null);

  // Only the row that was marked and the row to mark are touched.
  function marquerEnCours() {
    const e = enJeuNonFinie();
    const l = e && montree(e.id) ? v.lignes.get(e.acte) : null;
    const ligne = l ? l.ligne : null;
    if (v.marquee && v.marquee !== ligne) v.marquee.classList.remove('en-cours');
    if (ligne) ligne.classList.add('en-cours');
    v.marquee = ligne;
    marquerListe();
  }

  function marquerListe() {
    const e = enJeuNonFinie();
    for (const b of v.liste.querySelectorAll('.soiree-entree')) b.classList.toggle('en-cours', !!e && b.getAttribute('data-soiree') === e.id);
  }

  // ---- The lights panel.

  function clePanneau(s) {
    const choix = SynchroCalcul.rangerChoix(s.choix);
    if (choix && typeof choix === 'object') choix.variante = 0;
    return JSON.stringify([s.id, choix, s.fin, s.modifiable, lampesDeclarees().map((l) => l.id)]);
  }

  function choisirDansPanneau(id, champ) {
    if (montree(id)) {
      Object.assign(etat.ouverte, champ);
      etat.panneauCle = clePanneau(etat.ouverte);
    }
    return changer(id, champ);
  }

  function majRefaire() {
    if (v.refaire) v.refaire.disabled = !modifiable() || !etat.ouverte.morceaux.length;
  }

  function rendrePanneau() {
    const s = etat.ouverte;
    if (!s) {
      v.panneau.hidden = true;
      etat.panneauCle = '';
      return;
    }
    v.panneau.hidden = false;
    const cle = clePanneau(s);
    if (cle === etat.panneauCle) {
      majRefaire();
      return;
    }
    etat.panneauCle = cle;
    const id = s.id;
    let formulaire = null;
    if (typeof Synchro !== 'undefined' && typeof Synchro.formulaire === 'function') {
      formulaire = Synchro.formulaire(SynchroCalcul.rangerChoix(s.choix), {
        lampes: lampesDeclarees(),
        quandChange: (choix) => choisirDansPanneau(id, { choix: { ...choix, variante: 0 } }),
      });
    }
    v.refaire = bouton('Refaire la Synchro de toute la soirée', { classe: 'bouton', icone: 'retour', onclick: refaireTout });
    const fin = choix([['lampes', 'Les lampes reviennent à l’écran Lampes'], ['noir', 'Tout s’éteint']], s.fin, (valeur) => {
      for (const b of fin.querySelectorAll('button')) b.setAttribute('aria-pressed', String(b === fin.querySelector('[data-valeur="' + valeur + '"]')));
      choisirDansPanneau(id, { fin: valeur });
    }, { etiquette: 'À la fin de la soirée' });
    [...fin.querySelectorAll('button')].forEach((b, i) => b.setAttribute('data-valeur', i === 0 ? 'lampes' : 'noir'));
    const rythme = bouton('Au rythme de la musique', { classe: 'bouton petit', icone: 'onde', onclick: auRythme });
    remplacer(v.panneau,
      el('h2', { texte: 'Les feltanes de la soirée' }),
      el('p', { classe: 'aide', texte: 'Les musiques ajoutées prennent ces choix. Pour changer les morceaux déjà prêts : « Refaire la Synchro de toute la soirée ».' }),
      formulaire ? el('div', { classe: 'soiree-formulaire' }, formulaire.element) : null,
      el('div', { classe: 'soiree-panneau-bloc' }, v.refaire,
        el('p', { classe: 'aide', texte: 'Une lampe déclarée après la Synchro reste éteinte pendant les morceaux déjà prêts : refaites la Synchro de toute la soirée.' })),
      el('div', { classe: 'soiree-panneau-bloc' }, el('h3', { texte: 'À la fin de la soirée' }), fin),
      el('div', { classe: 'soiree-carte-rythme' },
        el('h3', { texte: 'Votre musique est sur Spotify, YouTube ou la radio ?' }),
        el('p', { classe: 'aide', texte: 'Orvanel ne peut pas préparer ces musiques à l’avance : il les écoute pendant qu’elles passent, et les lampes suivent le rythme.' }),
        rythme));
    if (!s.modifiable) {
      for (const x of v.panneau.querySelectorAll('button, input, select, textarea, fieldset')) if (x !== rythme) x.disabled = true;
    }
    majRefaire();
  }

  function auRythme() {
    if (typeof choixRythme !== 'function' || typeof ouvrirRythme !== 'function' || !documentPret()) return;
    choixRythme(D).entree = 'sortie';
    ouvrirRythme();
  }

  function envoyerSynchro(id, actes, retouches, succes) {
    return enFile(async () => {
      try {
        const r = await invoke('soiree_synchro', { id, actes, retouches });
        prendreSiMontree(id, r);
        message(succes, 'ok');
      } catch (e) {
        message(texteEchec(e), 'erreur');
      }
    });
  }

  async function refaireTout() {
    if (!modifiable()) return;
    await file.vide();
    const s = etat.ouverte;
    if (!s || !s.modifiable) return;
    const n = C.retouches(s.morceaux);
    const envoyer = (retouches) => envoyerSynchro(s.id, null, retouches, TEXTES.refaitTout);
    if (!n) {
      envoyer(false);
      return;
    }
    fenetre(C.texteRetouches(n),
      el('p', { texte: '« Garder mes retouches » refait seulement les autres morceaux ; « Tout refaire » remplace aussi vos retouches.' }),
      [{ texte: 'Annuler' }, { texte: 'Tout refaire', action: () => envoyer(true) },
        { texte: 'Garder mes retouches', principal: true, action: () => envoyer(false) }]);
  }

  function placerPanneau() {
    const etroit = window.innerWidth <= 1279;
    if (etroit && v.panneau.parentElement !== v.defile) {
      v.defile.appendChild(v.panneau);
      v.panneau.classList.add('sous-la-liste');
    } else if (!etroit && v.panneau.parentElement !== v.page) {
      v.page.insertBefore(v.panneau, v.voile);
      v.panneau.classList.remove('sous-la-liste');
    }
  }

  // ---- Reordering.

  function changerOrdre(ordre) {
    const s = etat.ouverte;
    if (!s || !s.modifiable) return false;
    const actuel = s.morceaux.map((m) => m.acte);
    if (ordre.length !== actuel.length || new Set(ordre).size !== ordre.length || !ordre.every((a) => actuel.includes(a))) return false;
    if (C.memeOrdre(ordre, actuel)) return false;
    const parActe = new Map(s.morceaux.map((m) => [m.acte, m]));
    s.morceaux = ordre.map((a) => parActe.get(a));
    etat.ordreVoulu = ordre.slice();
    rendreMorceaux();
    enFile(envoyerOrdre);
    return true;
  }

  async function envoyerOrdre() {
    const ordre = etat.ordreVoulu;
    const id = etat.ouverte && etat.ouverte.id;
    if (!ordre || !id) return;
    etat.ordreVoulu = null;
    try {
      const r = await invoke('modifier_soiree', { soiree: { id, ordre } });
      if (!etat.ordreVoulu && montree(id)) prendre(r);
    } catch (e) {
      message(texteEchec(e), 'erreur');
      if (!etat.ordreVoulu) await relire();
    }
  }

  function focaliser(acte) {
    const l = v.lignes.get(acte);
    if (l) l.ligne.focus({ preventScroll: true });
  }

  function placerTrait(k) {
    const lignes = [...v.lignes.values()].map((x) => x.ligne);
    if (!lignes.length) {
      v.trait.hidden = true;
      return;
    }
    const derniere = lignes[lignes.length - 1];
    const y = k < lignes.length ? lignes[Math.max(0, k)].offsetTop - ECART : derniere.offsetTop + derniere.offsetHeight + ECART;
    v.trait.style.top = (y - 1) + 'px';
    v.trait.hidden = false;
  }

  function glisserMorceau(e, poignee, ligne, acte) {
    if (e.button !== 0 || etat.geste || !modifiable()) return;
    e.preventDefault();
    try {
      poignee.setPointerCapture(e.pointerId);
    } catch (x) {
      return;
    }
    ligne.focus({ preventScroll: true });
    const y0 = e.clientY;
    let y = y0;
    let g = null;
    let boucle = 0;
    const zone = v.defile;
    const placer = () => {
      ligne.style.transform = 'translateY(' + (y - y0 + zone.scrollTop - g.defilement) + 'px)';
      g.place = C.rangSous(y - g.haut + zone.scrollTop, g.milieux);
      placerTrait(g.place);
    };
    const image = () => {
      if (!ligne.isConnected) {
        finir(false);
        return;
      }
      const r = zone.getBoundingClientRect();
      if (y < r.top + BORD) zone.scrollTop -= PAS_GLISSE;
      else if (y > r.bottom - BORD) zone.scrollTop += PAS_GLISSE;
      if (zone.scrollTop !== g.vu) {
        g.vu = zone.scrollTop;
        placer();
      }
      boucle = requestAnimationFrame(image);
    };
    const demarrer = () => {
      const haut = zone.getBoundingClientRect().top;
      const ordre = etat.ouverte.morceaux.map((m) => m.acte);
      g = {
        haut,
        defilement: zone.scrollTop,
        vu: zone.scrollTop,
        ordre,
        index: ordre.indexOf(acte),
        place: ordre.indexOf(acte),
        milieux: [...v.lignes.values()].map(({ ligne: l }) => {
          const b = l.getBoundingClientRect();
          return b.top + b.height / 2 - haut + zone.scrollTop;
        }),
      };
      etat.geste = g;
      ligne.classList.add('glisse');
      v.morceaux.classList.add('en-glisser');
      boucle = requestAnimationFrame(image);
    };
    const bouger = (ev) => {
      if (ev.pointerId !== e.pointerId) return;
      y = ev.clientY;
      if (!g) {
        if (Math.abs(y - y0) < SEUIL) return;
        demarrer();
      }
      placer();
    };
    const lacher = (ev) => {
      if (ev.pointerId === e.pointerId) finir(true);
    };
    const annuler = (ev) => {
      if (ev.pointerId === e.pointerId) finir(false);
    };
    const echap = (ev) => {
      if (ev.key !== 'Escape' || !g) return;
      ev.preventDefault();
      ev.stopImmediatePropagation();
      finir(false);
    };
    function finir(garder) {
      poignee.removeEventListener('pointermove', bouger);
      poignee.removeEventListener('pointerup', lacher);
      poignee.removeEventListener('pointercancel', annuler);
      window.removeEventListener('keydown', echap, true);
      if (!g) return;
      cancelAnimationFrame(boucle);
      etat.geste = null;
      ligne.classList.remove('glisse');
      ligne.style.transform = '';
      v.morceaux.classList.remove('en-glisser');
      v.trait.hidden = true;
      const applique = garder && !!etat.ouverte && changerOrdre(C.deplacer(g.ordre, g.index, g.place));
      if (!applique && etat.aRedessiner) rendreMorceaux();
      if (applique) focaliser(acte);
      g = null;
    }
    poignee.addEventListener('pointermove', bouger);
    poignee.addEventListener('pointerup', lacher);
    poignee.addEventListener('pointercancel', annuler);
    window.addEventListener('keydown', echap, true);
  }

  function toucheListe(e) {
    const ligne = e.target;
    if (!(ligne instanceof HTMLElement) || !ligne.classList.contains('morceau') || etat.geste || !etat.ouverte) return;
    const acte = ligne.getAttribute('data-acte');
    const s = etat.ouverte;
    const k = s.morceaux.findIndex((m) => m.acte === acte);
    if (k < 0) return;
    if (e.key === 'ArrowUp' || e.key === 'ArrowDown') {
      e.preventDefault();
      const haut = e.key === 'ArrowUp';
      if (!e.altKey) {
        const voisin = s.morceaux[haut ? k - 1 : k + 1];
        if (voisin) focaliser(voisin.acte);
        return;
      }
      if (!s.modifiable || (haut && k === 0) || (!haut && k === s.morceaux.length - 1)) return;
      if (changerOrdre(C.deplacer(s.morceaux.map((m) => m.acte), k, haut ? k - 1 : k + 2))) {
        focaliser(acte);
        const place = etat.ouverte.morceaux.findIndex((m) => m.acte === acte) + 1;
        message('« ' + s.morceaux[place - 1].titre + ' » : ' + (place === 1 ? '1re' : place + 'e') + ' place sur ' + s.morceaux.length + '.');
      }
    } else if (e.key === 'Enter' && !e.altKey && !e.ctrlKey) {
      e.preventDefault();
      jouerMorceau(acte);
    }
  }

  // ---- Adding music: copy, then create when needed, then queue the addition.

  async function ajouterMusiques(requete, apres, refuseesAvant) {
    if (etat.copie) {
      message(TEXTES.copieDeja);
      return;
    }
    if (etat.ouverte && !etat.ouverte.modifiable) {
      message(TEXTES.plusRecente);
      return;
    }
    etat.copie = { fait: 0, total: 0, musiques: [] };
    const refusees = refuseesAvant.slice();
    let noms = [];
    let erreur = null;
    try {
      const r = await requete();
      if (Array.isArray(r)) noms = r;
      else if (r && typeof r === 'object') {
        if (Array.isArray(r.musiques)) noms = r.musiques;
        refusees.push(...nonVides(r.refusees));
      }
    } catch (e) {
      if (inconnue(e)) {
        etat.connue = false;
        erreur = TEXTES.inconnue;
      } else {
        erreur = texteEchec(e);
      }
      noms = etat.copie.musiques.slice();
    } finally {
      etat.copie = null;
      rendreStatut();
    }
    noms = nonVides(noms);
    const refus = SynchroCalcul.texteRefusees(refusees);
    if (!noms.length) {
      if (erreur || refus) message(erreur || refus, 'erreur');
      if (etat.connue === false) rendreTout();
      return;
    }
    let id = etat.ouverte ? etat.ouverte.id : null;
    if (!id) id = await creerSoiree(C.nomDuJour());
    if (!id) return;
    const ajoutees = await enFile(async () => {
      try {
        prendreSiMontree(id, await invoke('soiree_ajouter', { id, musiques: noms, apres }));
        return true;
      } catch (e) {
        message(texteEchec(e), 'erreur');
        if (montree(id)) await relire();
        return false;
      }
    });
    if (!ajoutees) return;
    if (erreur) message(erreur, 'erreur');
    else if (refus) message(refus, 'erreur');
    else message(noms.length === 1 ? TEXTES.uneAjoutee : noms.length + TEXTES.ajoutees, 'ok');
  }

  function choisirMusiques() {
    return ajouterMusiques(() => invoke('choisir_musiques'), null, []);
  }

  function suivreCopie(p) {
    if (!etat.copie) return;
    const nombre = (x) => Number(x) || 0;
    etat.copie.fait = nombre(p.fait);
    etat.copie.total = nombre(p.total);
    if (typeof p.musique === 'string' && p.musique !== '') etat.copie.musiques.push(p.musique);
    rendreStatut();
  }

  // ---- Dropped files.

  function rangDepot(x, y, defiler) {
    const s = etat.ouverte;
    const n = s ? s.morceaux.length : 0;
    if (!n) return n;
    const sous = document.elementFromPoint(x, y);
    if (!sous || !v.defile.contains(sous) || v.panneau.contains(sous)) return n;
    if (defiler) {
      const r = v.defile.getBoundingClientRect();
      if (y < r.top + BORD) v.defile.scrollTop -= PAS_SURVOL;
      else if (y > r.bottom - BORD) v.defile.scrollTop += PAS_SURVOL;
    }
    const milieux = [...v.lignes.values()].map(({ ligne }) => {
      const b = ligne.getBoundingClientRect();
      return b.top + b.height / 2;
    });
    return C.rangSous(y, milieux);
  }

  function survol(position) {
    if (!surLaPage() || etat.connue === false) {
      finSurvol();
      return;
    }
    const s = etat.ouverte;
    if (!s) {
      v.voile.hidden = false;
      return;
    }
    if (!s.modifiable) return;
    const pret = position && typeof position.x === 'number' && typeof position.y === 'number';
    const ratio = window.devicePixelRatio || 1;
    const k = pret ? rangDepot(position.x / ratio, position.y / ratio, true) : s.morceaux.length;
    v.morceaux.classList.add('survol');
    if (s.morceaux.length) placerTrait(k);
  }

  function finSurvol() {
    if (!v.voile) return;
    v.voile.hidden = true;
    v.morceaux.classList.remove('survol');
    if (!etat.geste) v.trait.hidden = true;
  }

  function recevoirDepot(p) {
    finSurvol();
    if (etat.connue === false) {
      message(TEXTES.inconnue);
      return Promise.resolve();
    }
    const charge = p && typeof p === 'object' ? p : {};
    const musiques = nonVides(charge.musiques);
    const refusees = nonVides(charge.refusees);
    if (!musiques.length) {
      if (refusees.length) message(SynchroCalcul.texteRefusees(refusees), 'erreur');
      return Promise.resolve();
    }
    if (etat.ouverte && !etat.ouverte.modifiable) {
      message(TEXTES.plusRecente);
      return Promise.resolve();
    }
    let apres = null;
    if (etat.ouverte && typeof charge.x === 'number' && typeof charge.y === 'number') {
      apres = C.apresDe(rangDepot(charge.x, charge.y, false), etat.ouverte.morceaux.length);
    }
    return ajouterMusiques(() => invoke('importer_deposees', { depot: charge.depot }), apres, refusees);
  }

  async function preparerAvecDepot(p) {
    const charge = p && typeof p === 'object' ? p : {};
    const refusees = nonVides(charge.refusees);
    if (!(await creerSoiree(C.nomDuJour()))) return;
    montrerVue('soiree');
    await ajouterMusiques(() => invoke('importer_deposees', { depot: charge.depot }), null, refusees);
  }

  // ---- A piece: its menu, redoing, removing, retouching.

  const morceauDe = (acte) => (etat.ouverte ? etat.ouverte.morceaux.find((m) => m.acte === acte) : null);

  function menu(acte) {
    const m = morceauDe(acte);
    const s = etat.ouverte;
    if (!m) return;
    const fermerPuis = (f) => () => {
      fermerFenetre();
      f(m);
    };
    fenetre(titreDe(m), el('div', { classe: 'soiree-menu' },
      bouton('Jouer ce morceau', { classe: 'bouton', icone: 'fleche', disabled: !C.jouable(m), onclick: fermerPuis((x) => jouerMorceau(x.acte)) }),
      s.modifiable ? [
        bouton('Refaire la Synchro', { classe: 'bouton', icone: 'retour', onclick: fermerPuis(refaireUn) }),
        bouton('Retirer de la soirée', { classe: 'bouton danger', icone: 'corbeille', onclick: fermerPuis(retirer) }),
      ] : null), [{ texte: 'Fermer' }]);
  }

  function refaireUn(m) {
    const s = etat.ouverte;
    if (!s || !s.modifiable) return;
    const envoyer = () => envoyerSynchro(s.id, [m.acte], true, 'Orvanel prépare à nouveau « ' + m.titre + ' ».');
    if (m.etat !== 'retouche') {
      envoyer();
      return;
    }
    fenetre('Refaire la Synchro', el('p', { texte: 'Vous avez retouché les feltanes de « ' + m.titre + ' ». Les remplacer par une nouvelle Synchro ?' }),
      [{ texte: 'Annuler' }, { texte: 'Remplacer', principal: true, action: envoyer }]);
  }

  function retirer(m) {
    const s = etat.ouverte;
    if (!s || !s.modifiable) return;
    fenetre('Retirer « ' + m.titre + ' » de la soirée ?', el('p', { texte: 'Son acte va dans la corbeille des actes : rien n’est perdu.' }), [
      { texte: 'Annuler' },
      {
        texte: 'Retirer',
        danger: true,
        attente: 'Un instant…',
        action: () => enFile(async () => {
          try {
            const tenu = typeof acteChoisi !== 'undefined' && acteChoisi && acteChoisi.id === m.acte;
            if (tenu && typeof lacherActePourSoiree === 'function') await lacherActePourSoiree();
            const r = await invoke('soiree_retirer', { id: s.id, acte: m.acte });
            prendreSiMontree(s.id, r);
            message('« ' + m.titre + ' » n’est plus dans la soirée.', 'ok');
          } catch (e) {
            message(texteEchec(e), 'erreur');
          }
          return true;
        }),
      },
    ]);
  }

  function retoucher(acte) {
    const m = morceauDe(acte);
    const s = etat.ouverte;
    if (!m || !C.jouable(m) || typeof ouvrirPourRetouche !== 'function') return;
    const id = s.id;
    const remettre = () => ouvrirPourRetouche(m.acte, s.choix, () => {
      etat.choisie = id;
      montrerVue('soiree');
    });
    const e = etat.enCours;
    if (e && !e.finie && etat.salle && etat.salle.joue) {
      fenetre('Retoucher « ' + m.titre + ' » ?', el('p', { texte: 'La soirée va s’arrêter : on ne retouche qu’un morceau ouvert.' }),
        [{ texte: 'Annuler' }, { texte: 'Arrêter et retoucher', principal: true, action: remettre }]);
      return;
    }
    remettre();
  }

  // ---- The player.

  function lecteurEtat() {
    const s = etat.ouverte;
    const e = etat.enCours;
    if (e && s && e.id === s.id) {
      const jeu = etat.salle && etat.salle.id === e.acte ? etat.salle : null;
      const m = morceauDe(e.acte);
      return {
        ici: true,
        finie: e.finie,
        joue: !!(jeu && jeu.joue),
        feltanes: !!(jeu && jeu.feltanes),
        rang: e.rang,
        total: e.total || s.morceaux.length,
        titre: e.titre || (m ? m.titre : ''),
        suivant: e.suivant,
        position: jeu && typeof jeu.position === 'number' ? jeu.position : 0,
        duree: (jeu && typeof jeu.duree === 'number' && jeu.duree) || (m ? m.duree : 0) || 0,
        jouable: true,
      };
    }
    const morceaux = s ? s.morceaux : [];
    const k = C.premierJouable(morceaux);
    const apres = k >= 0 ? C.suivantJouable(morceaux, k) : -1;
    return {
      ici: false,
      finie: false,
      joue: false,
      feltanes: false,
      rang: Math.max(0, k),
      total: morceaux.length,
      titre: k >= 0 ? morceaux[k].titre : '',
      suivant: apres >= 0 ? morceaux[apres].titre : null,
      position: 0,
      duree: k >= 0 ? morceaux[k].duree : 0,
      jouable: k >= 0,
    };
  }

  function rafraichirLecteur() {
    if (!etat.ouverte || !v.lecteur || v.lecteur.hidden) return;
    const l = lecteurEtat();
    const position = etat.barreTenue !== null ? etat.barreTenue : l.position;
    poserTexte(v.rang, l.total ? C.texteRang(l.rang, l.total, l.titre) : 'Aucun morceau');
    let ensuite = '';
    if (l.finie) ensuite = TEXTES.finie;
    else if (l.suivant) ensuite = 'Ensuite : ' + l.suivant;
    else if (l.ici && l.total > 0) ensuite = 'C’est le dernier morceau.';
    poserTexte(v.ensuite, ensuite);
    poserTexte(v.temps, C.chrono(position));
    poserTexte(v.total, l.duree ? ' / ' + C.chrono(l.duree) : '');
    const largeur = (l.duree ? borner(position / l.duree) * 100 : 0) + '%';
    if (v.remplie.style.width !== largeur) v.remplie.style.width = largeur;
    v.barre.classList.toggle('inerte', !(l.ici && !l.finie && l.duree > 0));
    libellerBouton(v.jouer, l.joue ? 'Pause' : l.ici && l.finie ? 'Rejouer' : 'Lecture', l.joue ? 'pause' : 'lecture');
    v.jouer.classList.toggle('en-pause', !l.joue);
    v.jouer.disabled = etat.enVol.lecture || (!l.ici && !l.jouable);
    v.precedent.disabled = !l.ici || l.finie || etat.enVol.precedent;
    v.suivant.disabled = !l.ici || l.finie || etat.enVol.suivant || !l.suivant;
    v.arreter.disabled = !l.ici || !(l.joue || l.feltanes);
    rendreNote();
  }

  function rendreNote() {
    const e = etat.enCours;
    const autre = e && !e.finie && !montree(e.id) ? e : null;
    const cle = autre ? autre.id + '\u0000' + autre.nom : '';
    if (cle === etat.noteCle) return;
    etat.noteCle = cle;
    v.note.hidden = !autre;
    if (!autre) {
      v.note.replaceChildren();
      return;
    }
    remplacer(v.note, icone('info'), el('span', { texte: 'La soirée « ' + autre.nom + ' » est en cours.' }),
      bouton('Y aller', { classe: 'bouton petit', onclick: () => ouvrir(autre.id) }));
  }

  function avantDeLancer(lancer) {
    const e = etat.enCours;
    const s = etat.ouverte;
    const joue = !!(etat.salle && etat.salle.joue);
    const boutons = [{ texte: 'Annuler' }, { texte: 'Arrêter et lancer', principal: true, action: lancer }];
    if (e && !e.finie && joue && s && e.id !== s.id) {
      fenetre('Arrêter « ' + e.nom + ' » ?', el('p', {
        texte: 'La soirée « ' + e.nom + ' » joue en ce moment. Elle va s’arrêter, et « ' + s.nom + ' » va commencer.',
      }), boutons);
    } else if (!e && joue) {
      let nom = typeof etat.salle.nom === 'string' && etat.salle.nom ? etat.salle.nom : null;
      if (!nom && typeof actes !== 'undefined' && Array.isArray(actes)) {
        const a = actes.find((x) => x && x.id === etat.salle.id);
        if (a && a.nom) nom = a.nom;
      }
      fenetre('Lancer la soirée ?', el('p', { texte: '« ' + (nom || 'L’acte') + ' » est en cours : sa musique et ses feltanes vont s’arrêter.' }), boutons);
    } else {
      lancer();
    }
  }

  async function jouer(rang) {
    const s = etat.ouverte;
    if (!s) return;
    etat.enVol.lecture = true;
    rafraichirLecteur();
    try {
      if (typeof lacherActePourSoiree === 'function') await lacherActePourSoiree();
      const r = await invoke('soiree_jouer', { id: s.id, rang, lecture: true });
      if (r && typeof r.avis === 'string' && r.avis) message(r.avis);
    } catch (e) {
      message(texteEchec(e), 'erreur');
    } finally {
      etat.enVol.lecture = false;
      rafraichirLecteur();
    }
  }

  function jouerMorceau(acte) {
    const s = etat.ouverte;
    const k = s ? s.morceaux.findIndex((m) => m.acte === acte) : -1;
    if (k < 0) return;
    const m = s.morceaux[k];
    if (!C.jouable(m)) {
      message(m.erreur || TEXTES.injouable);
      return;
    }
    if (etat.enCours && etat.enCours.id === s.id) {
      jouer(k);
      return;
    }
    avantDeLancer(() => jouer(k));
  }

  function basculerLecture() {
    const s = etat.ouverte;
    if (!s || etat.enVol.lecture) return;
    const l = lecteurEtat();
    if (!l.ici) {
      if (!l.jouable) {
        message(TEXTES.rienAJouer);
        return;
      }
      const k = C.premierJouable(s.morceaux);
      avantDeLancer(() => jouer(k));
      return;
    }
    invoke('lecture', { joue: l.finie || !l.joue }).catch((e) => message(texteEchec(e), 'erreur'));
  }

  async function sauter(sens) {
    if (etat.enVol[sens]) return;
    etat.enVol[sens] = true;
    rafraichirLecteur();
    try {
      const r = await invoke(sens === 'suivant' ? 'soiree_suivant' : 'soiree_precedent');
      if (r && typeof r.avis === 'string' && r.avis) message(r.avis);
    } catch (e) {
      message(texteEchec(e), 'erreur');
    } finally {
      etat.enVol[sens] = false;
      rafraichirLecteur();
    }
  }

  function arreter() {
    invoke('arret').catch((e) => message(texteEchec(e), 'erreur'));
  }

  function tenirBarre(e) {
    const l = lecteurEtat();
    if (e.button !== 0 || !l.ici || l.finie || !(l.duree > 0)) return;
    const barre = v.barre;
    try {
      barre.setPointerCapture(e.pointerId);
    } catch (x) {
      return;
    }
    const duree = l.duree;
    const lire = (ev) => {
      const r = barre.getBoundingClientRect();
      etat.barreTenue = borner((ev.clientX - r.left) / (r.width || 1)) * duree;
      rafraichirLecteur();
    };
    const finir = (envoyer) => {
      barre.removeEventListener('pointermove', bouger);
      barre.removeEventListener('pointerup', lacher);
      barre.removeEventListener('pointercancel', annuler);
      window.removeEventListener('keydown', echap, true);
      const position = etat.barreTenue;
      etat.barreTenue = null;
      if (envoyer && position !== null) invoke('aller_a', { position }).catch((x) => message(texteEchec(x), 'erreur'));
      rafraichirLecteur();
    };
    const bouger = (ev) => {
      if (ev.pointerId === e.pointerId) lire(ev);
    };
    const lacher = (ev) => {
      if (ev.pointerId === e.pointerId) finir(true);
    };
    const annuler = (ev) => {
      if (ev.pointerId === e.pointerId) finir(false);
    };
    const echap = (ev) => {
      if (ev.key !== 'Escape') return;
      ev.preventDefault();
      ev.stopImmediatePropagation();
      finir(false);
    };
    barre.addEventListener('pointermove', bouger);
    barre.addEventListener('pointerup', lacher);
    barre.addEventListener('pointercancel', annuler);
    window.addEventListener('keydown', echap, true);
    lire(e);
  }

  function toucheEspace(e) {
    if (e.key !== ' ' || e.repeat || !surLaPage() || !etat.ouverte || fenetreOuverte()) return;
    const cible = e.target;
    if (cible instanceof Element && cible.closest('input, select, textarea, [role="listbox"], [contenteditable="true"]')) return;
    e.preventDefault();
    if (document.activeElement instanceof HTMLButtonElement) document.activeElement.blur();
    basculerLecture();
  }

  function changerVolume() {
    const valeur = Number(v.volume.value);
    if (documentPret()) D.volume = valeur;
    poserTexte(v.volumeTexte, valeur + ' %');
    invoke('volume', { valeur }).catch(() => {});
    enregistrerBientot();
  }

  // ---- Following the shell.

  const cleEnCours = (e) => (e ? e.id + '\u0000' + e.acte + '\u0000' + e.finie : '');

  function apercu(a) {
    const avant = cleEnCours(etat.enCours);
    etat.enCours = C.enCours(a);
    const salle = a && typeof a === 'object' ? a.spectacle : null;
    etat.salle = salle && typeof salle === 'object' && !Array.isArray(salle) ? salle : null;
    if (cleEnCours(etat.enCours) !== avant) marquerEnCours();
    if (surLaPage()) rafraichirLecteur();
  }

  function majMorceau(p) {
    const m = morceauDe(p.acte);
    if (!m) return;
    if (C.ETATS.includes(p.etat)) m.etat = p.etat;
    m.avancement = typeof p.avancement === 'number' && Number.isFinite(p.avancement) ? borner(p.avancement) : null;
    const l = v.lignes.get(m.acte);
    if (!l) return;
    peindrePuce(l.puce, m);
    // The chip no longer shows what the row was painted with: the next drawing paints the
    // row whole, even when the evening read again brings back its former values.
    l.vu = null;
  }

  function surSoiree(p) {
    if (!p || typeof p !== 'object' || Array.isArray(p)) return;
    if (p.quoi === 'copie') suivreCopie(p);
    else if (p.quoi === 'preparation') {
      if (!etat.ouverte || p.soiree !== etat.ouverte.id) return;
      majMorceau(p);
      if (p.etat !== 'preparation' && p.etat !== 'attente') relireBientot();
    } else if (p.quoi === 'morceau') {
      const e = etat.enCours;
      if (!e || p.soiree !== e.id || !p.acte || typeof p.acte !== 'object' || typeof p.acte.id !== 'string') return;
      e.rang = Number(p.rang) || 0;
      e.acte = p.acte.id;
      if (typeof p.acte.nom === 'string') e.titre = p.acte.nom;
      marquerEnCours();
      if (surLaPage()) rafraichirLecteur();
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

  // ---- The skeleton, built once.

  function construire() {
    const page = document.getElementById('soiree');
    page.classList.add('page-soiree');
    v.page = page;
    v.liste = el('nav', { classe: 'soiree-liste', 'aria-label': 'Vos soirées' });
    v.nom = el('h2', { classe: 'soiree-nom' });
    v.renommer = bouton('Renommer', { classe: 'bouton petit', icone: 'crayon', onclick: renommer });
    v.tete = el('div', { classe: 'soiree-tete' }, v.nom, v.renommer,
      bouton('Corbeille', { classe: 'bouton petit danger', icone: 'corbeille', onclick: corbeille }));
    v.rang = el('p', { classe: 'lecteur-rang' });
    v.ensuite = el('p', { classe: 'lecteur-ensuite' });
    v.temps = el('span', { classe: 'lecteur-temps' });
    v.total = el('span', { classe: 'lecteur-total' });
    v.remplie = el('div', { classe: 'barre-remplie' });
    v.barre = el('div', { classe: 'barre-temps soiree-barre', title: TEXTES.barre, onpointerdown: tenirBarre }, v.remplie);
    v.precedent = bouton('Précédent', { classe: 'bouton', title: TEXTES.precedent, onclick: () => sauter('precedent') });
    v.jouer = bouton('Lecture', { classe: 'bouton principal bouton-lecture soiree-jouer', icone: 'lecture', onclick: basculerLecture });
    v.suivant = bouton('Suivant', { classe: 'bouton', title: TEXTES.suivant, onclick: () => sauter('suivant') });
    v.arreter = bouton('Arrêter', { classe: 'bouton', icone: 'stop', title: TEXTES.arreter, onclick: arreter });
    v.volume = el('input', { type: 'range', min: 0, max: 100, step: 1, 'aria-label': 'Volume', classe: 'soiree-volume' });
    v.volume.value = '100';
    remplirCurseur(v.volume);
    v.volume.addEventListener('input', changerVolume);
    v.volumeTexte = el('span', { classe: 'soiree-volume-valeur', texte: '100 %' });
    v.note = el('div', { classe: 'soiree-note', hidden: true });
    v.lecteur = el('div', { classe: 'soiree-lecteur' },
      el('div', { classe: 'lecteur-haut' },
        el('div', { classe: 'lecteur-textes' }, v.rang, v.ensuite),
        el('div', { classe: 'lecteur-horloge' }, v.temps, v.total)),
      v.barre,
      el('div', { classe: 'lecteur-boutons' }, v.precedent, v.jouer, v.suivant, v.arreter,
        el('span', { classe: 'soiree-volume-bloc' }, el('span', { classe: 'soiree-volume-mot', texte: 'Volume' }), v.volume, v.volumeTexte)),
      v.note);
    v.statut = el('div', { classe: 'soiree-statut', hidden: true });
    v.trait = el('div', { classe: 'soiree-trait', hidden: true });
    v.morceaux = el('div', { classe: 'soiree-morceaux', role: 'list' });
    brancherListe();
    v.pied = el('div', { classe: 'soiree-pied' });
    v.defile = el('div', { classe: 'soiree-defile' }, v.statut, v.morceaux, v.pied);
    v.defile.addEventListener('scroll', () => {
      if (etat.ouverte && surLaPage()) etat.defilements.set(etat.ouverte.id, v.defile.scrollTop);
    });
    v.accueil = el('div', { classe: 'soiree-accueil' });
    v.centre = el('div', { classe: 'soiree-centre' }, v.tete, v.lecteur, v.defile, v.accueil);
    v.panneau = el('aside', { classe: 'soiree-panneau', 'aria-label': 'Les feltanes de la soirée', hidden: true });
    v.voile = el('div', { classe: 'depot-voile soiree-voile', hidden: true },
      el('div', { classe: 'depot-voile-texte' }, icone('musique'), el('p', { texte: TEXTES.voileVide })));
    remplacer(page, v.liste, v.centre, v.panneau, v.voile);
    placerPanneau();
    rendreTout();
  }

  construire();
  window.matchMedia('(max-width: 1279px)').addEventListener('change', placerPanneau);
  window.addEventListener('resize', placerPanneau);
  quandVue.push((nom) => {
    if (nom === 'soiree') entrer();
    else finSurvol();
  });
  document.addEventListener('keydown', toucheEspace);
  listen('soiree', surSoiree).catch((e) => console.warn(e));
  listen('telecommande', surTelecommande).catch((e) => console.warn(e));

  return {
    TEXTES,
    apercu,
    survol,
    finSurvol,
    recevoirDepot,
    preparerAvecDepot,
    disponible: () => etat.connue !== false,
    estUnMorceau: C.estUnMorceau,
    rendreTout,
  };
})();

function soireeApercu(a) {
  Soiree.apercu(a);
}
