// Pure rules of the rehearsal window: times and lengths, where a click on the timeline goes,
// the act list's groups, the big button's word, which note to show, whether the 3-D view is
// on screen, and the remembered volume. No page element, no bridge.

const RepetitionCalcul = (() => {
  const MORCEAU = 'morceau-';
  const VOLUME_DE_DEPART = 50;
  const fini = (v) => typeof v === 'number' && Number.isFinite(v);
  const objet = (v) => !!v && typeof v === 'object' && !Array.isArray(v);

  // Whole minutes, a colon, the seconds on two digits (cut, not rounded).
  function chrono(s) {
    if (!fini(s) || s < 0) return '0:00';
    const total = Math.floor(s);
    const secondes = total % 60;
    return Math.floor(total / 60) + ':' + (secondes < 10 ? '0' : '') + secondes;
  }

  function longueur(spectacle) {
    const s = objet(spectacle) ? spectacle : {};
    if (fini(s.fin) && s.fin > 0) return s.fin;
    if (fini(s.duree) && s.duree > 0) return s.duree;
    return 0;
  }

  function positionDuClic(x, largeur, long) {
    if (!fini(x) || !fini(largeur) || !fini(long) || largeur <= 0 || long <= 0) return 0;
    return Math.min(long, Math.max(0, (x / largeur) * long));
  }

  function part(position, long) {
    if (!fini(position) || !fini(long) || long <= 0) return 0;
    return Math.min(1, Math.max(0, position / long));
  }

  function groupes(actes) {
    const g = { prepares: [], siens: [], morceaux: [] };
    for (const a of Array.isArray(actes) ? actes : []) {
      if (!objet(a) || typeof a.id !== 'string') continue;
      if (a.id.startsWith(MORCEAU)) g.morceaux.push(a);
      else if (a.aLaMain === false || a.aLaMain === undefined) g.prepares.push(a);
      else g.siens.push(a);
    }
    return g;
  }

  function spectacleDe(vue) {
    return objet(vue) && objet(vue.spectacle) ? vue.spectacle : {};
  }

  function libelleLecture(vue) {
    const s = spectacleDe(vue);
    if (s.joue === true) return 'Pause';
    if (s.finie === true) return 'Rejouer';
    return 'Lecture';
  }

  // The one note to show: the error text itself when one is given, else the key of the
  // window's text ('coupee', 'muette' or 'finie'); null for none.
  function note(vue, erreur) {
    if (typeof erreur === 'string' && erreur !== '') return erreur;
    const v = objet(vue) ? vue : {};
    if (v.coupee === true) return 'coupee';
    if (v.muette === true) return 'muette';
    if (spectacleDe(v).finie === true) return 'finie';
    return null;
  }

  function visible(dataset, cache, reduite) {
    const d = dataset || {};
    return d.vue === 'plan' && d.vue3d !== undefined && !cache && !reduite;
  }

  function volumeGarde(texte) {
    try {
      const v = JSON.parse(texte);
      if (objet(v) && fini(v.volume) && v.volume >= 0 && v.volume <= 100) return Math.round(v.volume);
    } catch (e) {
      // not JSON: the starting volume
    }
    return VOLUME_DE_DEPART;
  }

  return Object.freeze({ MORCEAU, VOLUME_DE_DEPART, chrono, longueur, positionDuClic, part, groupes,
    libelleLecture, note, visible, volumeGarde });
})();
