// The evening page's list of evenings: creating, opening, renaming and putting an evening in
// the trash, the list drawn on the left with its "in progress" mark and the mark of an evening
// that waits for a disk. Reads and changes `etat.liste`, `etat.choisie` and `etat.ouverte`.
// Shared state it reads or changes: etat.aRestaurer, etat.choisie, etat.connue, etat.enAttente,
// etat.enCours, etat.geste, etat.liste, etat.ouverte, etat.panneauCle.

(() => {
  const F = SoireeCommun;
  const { C, NOM_MAX, TEXTES, etat, v, enFile, montree, inconnue, prendre, prendreSiMontree, relire, chargerListe, rendreTout } = F;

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
        F.refuser(e, id);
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
          F.refuser(e, s.id);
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

  function rendreListe() {
    const attend = (id) => !!etat.enAttente && etat.enAttente.has(id);
    const cause = (id) => (etat.causesEnAttente ? etat.causesEnAttente.get(id) : undefined);
    const cle = JSON.stringify([etat.liste.map((x) => [x.id, x.nom, x.morceaux, x.duree, attend(x.id), cause(x.id)]), etat.ouverte && etat.ouverte.id, etat.connue]);
    if (v.listeCle !== cle) {
      v.listeCle = cle;
      remplacer(v.liste,
        el('h2', { texte: 'Vos soirées' }),
        etat.liste.map((x) => el('button', {
          type: 'button',
          classe: 'soiree-entree' + (montree(x.id) ? ' choisie' : ''),
          'data-soiree': x.id,
          onclick: () => ouvrir(x.id),
        }, el('span', { classe: 'soiree-entree-nom', texte: x.nom }), el('span', { classe: 'soiree-entree-pied', texte: C.piedTexte(x.morceaux, x.duree) }),
        attend(x.id) ? marqueEnAttente(cause(x.id)) : null)),
        etat.connue === false ? null : bouton('+ Créer une soirée', { classe: 'bouton creer-soiree', onclick: creer }));
    }
    marquerListe();
  }

  function marquerListe() {
    const e = F.enJeuNonFinie();
    for (const b of v.liste.querySelectorAll('.soiree-entree')) b.classList.toggle('en-cours', !!e && b.getAttribute('data-soiree') === e.id);
  }

  Object.assign(F, { creerSoiree, creer, ouvrir, changer, renommer, corbeille, rendreListe, marquerListe });
})();
