// Adding music to an evening: the file dialog, the music dropped on the page (the hover mark
// and the place among the pieces), and the copy's progress. The frame's drop routing calls
// `survol`, `finSurvol`, `recevoirDepot` and `preparerAvecDepot` through `Soiree`.
// Shared state it reads or changes: etat.connue, etat.copie, etat.geste, etat.ouverte.

(() => {
  const F = SoireeCommun;
  const { C, BORD, PAS_SURVOL, TEXTES, etat, v, enFile, montree, surLaPage, inconnue, prendreSiMontree, relire, rendreTout } = F;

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
        refusees.push(...C.nonVides(r.refusees));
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
      F.rendreStatut();
    }
    noms = C.nonVides(noms);
    const refus = SynchroCalcul.texteRefusees(refusees);
    if (!noms.length) {
      if (erreur || refus) message(erreur || refus, 'erreur');
      if (etat.connue === false) rendreTout();
      return;
    }
    let id = etat.ouverte ? etat.ouverte.id : null;
    if (!id) id = await F.creerSoiree(C.nomDuJour());
    if (!id) return;
    const ajoutees = await enFile(async () => {
      try {
        prendreSiMontree(id, await invoke('soiree_ajouter', { id, musiques: noms, apres }));
        return true;
      } catch (e) {
        F.refuser(e, id);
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
    F.rendreStatut();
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
    if (s.morceaux.length) F.placerTrait(k);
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
    const musiques = C.nonVides(charge.musiques);
    const refusees = C.nonVides(charge.refusees);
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
    const refusees = C.nonVides(charge.refusees);
    if (!(await F.creerSoiree(C.nomDuJour()))) return;
    montrerVue('soiree');
    await ajouterMusiques(() => invoke('importer_deposees', { depot: charge.depot }), null, refusees);
  }

  Object.assign(F, { choisirMusiques, suivreCopie, survol, finSurvol, recevoirDepot, preparerAvecDepot });
})();
