// The track editor's keys and its help window: arrows, Delete, copy and paste, zoom, the
// space bar. Reads the selection and the editor's state; acts through the other parts.
// Shared state it reads or changes: etat.geste, etat.ouvert, etat.panneauOuvert, etat.pistes,
// etat.selection.

(() => {
  const F = FriseCommun;
  const { REGLE_SUIVI, etat } = F;

  function aide() {
    fenetre('Composer un acte', [
      'La musique est dessinée en haut ; le trait montre où elle en est. Cliquez dans la musique pour y aller.',
      'Glissez une ambiance, une couleur, un effet ou un mouvement sur une piste : un bloc se pose. Ce que vous lâchez commence là où vous le lâchez.',
      'Tirez un bloc pour le déplacer, ses bords pour l’allonger ou le raccourcir. Cliquez-le pour le régler, à droite.',
      REGLE_SUIVI,
      'Pour éteindre la salle à un endroit, glissez « Noir » dessus.',
    ].map((t) => el('p', { texte: t })), [{ texte: 'Fermer', principal: true }]);
  }

  // ---- Keys.

  function touche(ev) {
    if (!etat.ouvert) return false;
    const fleche = ev.key === 'ArrowLeft' || ev.key === 'ArrowRight';
    if (!fleche) F.garderTravail();
    const traite = () => {
      ev.preventDefault();
      return true;
    };
    if (ev.key === 'Escape') {
      if (F.abandonnerGeste()) return traite();
      if (etat.selection.size) {
        etat.selection.clear();
        F.marquerChoix();
        F.dessinerPanneau();
        return traite();
      }
      if (etat.panneauOuvert && window.innerWidth < 1280) {
        etat.panneauOuvert = false;
        F.dessinerPanneau();
        return traite();
      }
      return false;
    }
    if (etat.geste) return true;
    if (ev.repeat && !fleche) return false;
    const ctrl = (ev.ctrlKey || ev.metaKey) && !ev.altKey;
    const k = ev.key.toLowerCase();
    if (ctrl) {
      if (k === 'z' && !ev.shiftKey) annuler();
      else if (k === 'y' || (k === 'z' && ev.shiftKey)) retablir();
      else if (k === 'c') F.copier();
      else if (k === 'v') F.coller();
      else if (k === 'd') F.dupliquer();
      else if (k === 'a') {
        etat.selection = new Set(etat.pistes.filter((p) => p.modifiable).flatMap((p) => p.blocs.map((b) => b.cle)));
        etat.panneauOuvert = etat.selection.size > 0;
        F.marquerChoix();
        F.dessinerPanneau();
      } else return false;
      return traite();
    }
    if (ev.ctrlKey || ev.altKey || ev.metaKey) return false;
    if (ev.key === 'Delete' || ev.key === 'Backspace') F.retirer();
    else if (fleche) F.decaler((ev.key === 'ArrowLeft' ? -1 : 1) * (ev.shiftKey ? 1 : 0.1));
    else if (ev.key === 'Home') allerA(0);
    else if (ev.key === '+') F.zoomer(1.5);
    else if (ev.key === '-' || ev.key === '−') F.zoomer(1 / 1.5);
    else return false;
    return traite();
  }

  Object.assign(F, { aide, touche });
})();
