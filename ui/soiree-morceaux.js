// The evening page's pieces: the shown evening's head and status, one row a piece (title,
// music, length, state chip, progress, error), the row's menu (prepare again, remove, retouch)
// and the mark of the piece in play. Rows are repainted only where they changed (`v.lignes`).
// Shared state it reads or changes: etat.aRedessiner, etat.aRestaurer, etat.choisie, etat.connue,
// etat.copie, etat.defilements, etat.enCours, etat.geste, etat.ouverte, etat.salle.

(() => {
  const F = SoireeCommun;
  const { C, TEXTES, AIDES_ETATS, ERREUR_EN_AIDE, etat, v, enFile, montree, titreDe, prendreSiMontree, cacher } = F;

  function rendreCentre() {
    const s = etat.ouverte;
    for (const e of [v.tete, v.lecteur, v.defile]) cacher(e, !s);
    cacher(v.accueil, !!s);
    if (!s) {
      remplacer(v.accueil, el('span', { classe: 'soiree-dessin' }, icone('musique')),
        etat.connue === false ? el('p', { texte: TEXTES.inconnue })
          : [el('p', { texte: TEXTES.accueil }),
            etat.connue === true ? bouton('Créer une soirée', { classe: 'bouton principal', icone: 'plus', onclick: F.creer }) : null]);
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
    // A notice saying that a waiting change holds the evening offers to give that change up.
    const ids = avis ? F.idsAttente(s.id) : null;
    const cle = JSON.stringify([copie, avis, ancienne, ids]);
    if (v.statutCle === cle) return;
    v.statutCle = cle;
    const lignes = [];
    if (copie) lignes.push(el('span', { classe: 'soiree-copie' }, icone('copie'), el('span', { texte: copie })));
    if (avis) {
      const sortie = boutonAbandon(avis, ids);
      const mots = el('span', { classe: 'avertissement', texte: avis });
      lignes.push(sortie ? el('div', { classe: 'soiree-avis' }, mots, sortie) : mots);
    }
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
  const VALEURS_LIGNE = ['rang', 'titre', 'musique', 'musiqueConnue', 'duree', 'etat', 'avancement', 'erreur', 'modifiable', 'retouche'];
  const valeursLigne = (m, i, s) => ({
    rang: i, titre: m.titre, musique: m.musique, musiqueConnue: m.musiqueConnue, duree: m.duree, etat: m.etat, avancement: m.avancement, erreur: m.erreur,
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
    const titre = C.nomMorceau(m, i);
    if (change('etat')) l.ligne.classList.toggle('injouable', !jouable);
    if (change('rang', 'titre', 'musique', 'musiqueConnue', 'duree', 'etat', 'avancement')) {
      let etiquette = (i + 1) + '. ' + titre;
      if (m.duree) etiquette += ', ' + C.chrono(m.duree);
      etiquette += ', ' + C.texteEtat(m.etat, m.avancement);
      l.ligne.setAttribute('aria-label', typo(etiquette));
    }
    if (change('modifiable')) l.poignee.classList.toggle('inerte', !s.modifiable);
    if (change('rang')) poserTexte(l.numero, String(i + 1));
    if (change('rang', 'titre', 'musique', 'musiqueConnue')) poserTexte(l.nom, titre);
    if (change('duree')) poserTexte(l.duree, m.duree ? C.chrono(m.duree) : '');
    if (change('etat', 'avancement', 'erreur')) peindrePuce(l.puce, m);
    if (!vu.retouche) l.retouche.remove();
    else if (change('etat', 'retouche')) {
      l.retouche.title = typo(jouable ? TEXTES.retoucherAide : TEXTES.retoucherNon);
      l.retouche.disabled = !jouable;
      if (l.retouche.parentNode !== l.ligne) l.ligne.insertBefore(l.retouche, l.plus);
    }
    if (change('rang', 'titre', 'musique', 'musiqueConnue')) {
      const plusDeChoix = typo('Plus de choix pour « ' + titre + ' »');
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
      F.jouerMorceau(ligne.getAttribute('data-acte'));
    });
    v.morceaux.addEventListener('pointerdown', (e) => {
      const poignee = e.target instanceof Element ? e.target.closest('.poignee') : null;
      const ligne = acteDe(poignee);
      if (ligne) F.glisserMorceau(e, poignee, ligne, ligne.getAttribute('data-acte'));
    });
    v.morceaux.addEventListener('keydown', F.toucheListe);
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
          s.modifiable ? bouton('Ajouter des musiques…', { classe: 'bouton principal', icone: 'plus', onclick: F.choisirMusiques }) : null));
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
        bouton('Ajouter des musiques…', { classe: 'bouton petit', icone: 'plus', onclick: F.choisirMusiques }),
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
    F.marquerListe();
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
      bouton('Jouer ce morceau', { classe: 'bouton', icone: 'fleche', disabled: !C.jouable(m), onclick: fermerPuis((x) => F.jouerMorceau(x.acte)) }),
      s.modifiable ? [
        bouton('Refaire la Synchro', { classe: 'bouton', icone: 'retour', onclick: fermerPuis(refaireUn) }),
        bouton('Retirer de la soirée', { classe: 'bouton danger', icone: 'corbeille', onclick: fermerPuis(retirer) }),
      ] : null), [{ texte: 'Fermer' }]);
  }

  function refaireUn(m) {
    const s = etat.ouverte;
    if (!s || !s.modifiable) return;
    const envoyer = () => F.envoyerSynchro(s.id, [m.acte], true, 'Orvanel prépare à nouveau « ' + titreDe(m) + ' ».');
    if (m.etat !== 'retouche') {
      envoyer();
      return;
    }
    fenetre('Refaire la Synchro', el('p', { texte: 'Vous avez retouché les feltanes de « ' + titreDe(m) + ' ». Les remplacer par une nouvelle Synchro ?' }),
      [{ texte: 'Annuler' }, { texte: 'Remplacer', principal: true, action: envoyer }]);
  }

  function retirer(m) {
    const s = etat.ouverte;
    if (!s || !s.modifiable) return;
    const titre = titreDe(m);
    fenetre('Retirer « ' + titre + ' » de la soirée ?', el('p', { texte: 'Son acte va dans la corbeille des actes : rien n’est perdu.' }), [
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
            message('« ' + titre + ' » n’est plus dans la soirée.', 'ok');
          } catch (e) {
            F.refuser(e, s.id, [m.acte]);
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
      fenetre('Retoucher « ' + titreDe(m) + ' » ?', el('p', { texte: 'La soirée va s’arrêter : on ne retouche qu’un morceau ouvert.' }),
        [{ texte: 'Annuler' }, { texte: 'Arrêter et retoucher', principal: true, action: remettre }]);
      return;
    }
    remettre();
  }

  Object.assign(F, { rendreCentre, rendreStatut, peindrePuce, brancherListe, rendreMorceaux, enJeuNonFinie, marquerEnCours, morceauDe });
})();
