// The lights panel and the preparation: the evening's synchro choices, preparing again one
// piece or all of them, and each piece's preparation progress as the shell reports it. Reads
// the shown evening; changes go through the page's queue.
// Shared state it reads or changes: etat.ouverte, etat.panneauCle.

(() => {
  const F = SoireeCommun;
  const { C, TEXTES, etat, file, v, enFile, montree, modifiable, prendreSiMontree } = F;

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
    return F.changer(id, champ);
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
        F.refuser(e, id, actes);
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

  function majMorceau(p) {
    const m = F.morceauDe(p.acte);
    if (!m) return;
    if (C.ETATS.includes(p.etat)) m.etat = p.etat;
    m.avancement = typeof p.avancement === 'number' && Number.isFinite(p.avancement) ? borner(p.avancement) : null;
    const l = v.lignes.get(m.acte);
    if (!l) return;
    F.peindrePuce(l.puce, m);
    // The chip no longer shows what the row was painted with: the next drawing paints the
    // row whole, even when the evening read again brings back its former values.
    l.vu = null;
  }

  Object.assign(F, { rendrePanneau, envoyerSynchro, placerPanneau, majMorceau });
})();
