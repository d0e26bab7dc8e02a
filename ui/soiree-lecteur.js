// The evening player: the piece in play, what comes next, the time bar (held to seek), play,
// pause, previous, next, stop, the volume and the space bar. Reads the evening in play
// (`etat.enCours`) and the room's snapshot (`etat.salle`).
// Shared state it reads or changes: etat.barreTenue, etat.enCours, etat.enVol, etat.noteCle,
// etat.ouverte, etat.salle.

(() => {
  const F = SoireeCommun;
  const { C, TEXTES, etat, v, montree, surLaPage } = F;

  // ---- The player.

  function lecteurEtat() {
    const s = etat.ouverte;
    const e = etat.enCours;
    if (e && s && e.id === s.id) {
      const jeu = etat.salle && etat.salle.id === e.acte ? etat.salle : null;
      const m = F.morceauDe(e.acte);
      return {
        ici: true,
        finie: e.finie,
        joue: !!(jeu && jeu.joue),
        feltanes: !!(jeu && jeu.feltanes),
        rang: e.rang,
        total: e.total || s.morceaux.length,
        titre: e.titre || (m ? F.titreDe(m) : ''),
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
      titre: k >= 0 ? C.nomMorceau(morceaux[k], k) : '',
      suivant: apres >= 0 ? C.nomMorceau(morceaux[apres], apres) : null,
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
      bouton('Y aller', { classe: 'bouton petit', onclick: () => F.ouvrir(autre.id) }));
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
      F.refuser(e, s.id);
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

  Object.assign(F, { rafraichirLecteur, jouerMorceau, basculerLecture, sauter, arreter, tenirBarre, toucheEspace, changerVolume });
})();
