// Pure calculations of the evening page: the tolerant reading of an evening, of its pieces
// and of the evening in play from the status snapshot, a piece's name, the words of its state, the
// clock, length and count texts, the playable pieces, and where a dragged row or dropped
// music goes. No page element and no bridge: everything comes in as arguments and every
// operation returns new values, so that a shell of another version never makes it fail.

const SoireeCalcul = (() => {
  const MORCEAU = 'morceau-';
  const ETATS = Object.freeze(['attente', 'preparation', 'pret', 'retouche', 'introuvable', 'illisible', 'sansSynchro']);
  const INJOUABLES = Object.freeze(['introuvable', 'illisible']);
  const MOTS_ETATS = Object.freeze({
    attente: 'En attente',
    preparation: 'Orvanel écoute…',
    pret: 'Feltanes prêtes',
    retouche: 'Feltanes retouchées',
    introuvable: 'Musique introuvable',
    illisible: 'Musique illisible',
    sansSynchro: 'Sans Synchro',
  });
  const PUCES = Object.freeze({
    pret: 'ok', preparation: 'accent', retouche: 'accent', introuvable: 'alerte', illisible: 'alerte', sansSynchro: 'alerte',
  });

  const fini = (v) => typeof v === 'number' && Number.isFinite(v);
  const texte = (v) => (typeof v === 'string' ? v : '');
  const texteNonVide = (v) => (typeof v === 'string' && v !== '' ? v : null);
  const objet = (v) => (v && typeof v === 'object' && !Array.isArray(v) ? v : {});
  const borne01 = (v) => Math.min(1, Math.max(0, v));
  const etatConnu = (e) => ETATS.includes(e);
  const deuxChiffres = (n) => String(n).padStart(2, '0');

  function estUnMorceau(id) {
    return typeof id === 'string' && id.startsWith(MORCEAU);
  }

  function chrono(s) {
    if (!fini(s) || s < 0) return '0:00';
    const t = Math.floor(s);
    return Math.floor(t / 60) + ':' + deuxChiffres(t % 60);
  }

  function dureeTexte(s) {
    if (!fini(s) || s <= 0) return '';
    const m = Math.max(1, Math.round(s / 60));
    if (m < 60) return m + ' min';
    return Math.floor(m / 60) + ' h ' + deuxChiffres(m % 60);
  }

  function piedTexte(n, s) {
    const compte = fini(n) && n > 0 ? Math.floor(n) : 0;
    let t = compte === 0 ? 'Aucun morceau' : compte === 1 ? '1 morceau' : compte + ' morceaux';
    const d = dureeTexte(s);
    if (d) t += ' · ' + d;
    return t;
  }

  function texteEtat(etat, avancement) {
    const e = etatConnu(etat) ? etat : 'attente';
    const mot = MOTS_ETATS[e];
    if (e === 'preparation' && fini(avancement)) return mot + ' ' + Math.round(borne01(avancement) * 100) + ' %';
    return mot;
  }

  function puceEtat(etat) {
    return typeof etat === 'string' && Object.prototype.hasOwnProperty.call(PUCES, etat) ? PUCES[etat] : '';
  }

  function jouable(m) {
    return !(m && INJOUABLES.includes(m.etat));
  }

  function premierJouable(morceaux) {
    return Array.isArray(morceaux) ? morceaux.findIndex(jouable) : -1;
  }

  function suivantJouable(morceaux, i) {
    if (!Array.isArray(morceaux)) return -1;
    const depart = fini(i) ? Math.floor(i) + 1 : 0;
    for (let k = Math.max(0, depart); k < morceaux.length; k += 1) if (jouable(morceaux[k])) return k;
    return -1;
  }

  function texteRang(rang, total, titre) {
    const position = fini(rang) && rang >= 0 ? Math.floor(rang) + 1 : 1;
    const compte = fini(total) && total > 0 ? Math.floor(total) : position;
    let t = position + ' / ' + compte;
    if (typeof titre === 'string' && titre !== '') t += ' · ' + titre;
    return t;
  }

  // How the page names a piece: its title; else, when its act gives none, its music's file
  // name; else (its act cannot be read at all, its folder on a disk that is absent) its place
  // in the evening, from the index `rang`.
  function nomMorceau(m, rang) {
    const v = objet(m);
    if (texte(v.titre)) return v.titre;
    if (texte(v.musique)) return v.musique;
    if (texte(v.musiqueConnue)) return v.musiqueConnue;
    return 'Morceau ' + (fini(rang) && rang >= 0 ? Math.floor(rang) + 1 : 1);
  }

  // The musics of the pieces the page was shown while their acts could be read, kept by act id
  // in `connues` (a Map): a piece whose act cannot be read now (its disk absent) gets the music
  // it had as `musiqueConnue`, so that the page still names it by its music.
  function retenirMusiques(morceaux, connues) {
    for (const m of Array.isArray(morceaux) ? morceaux : []) {
      if (!m || typeof m !== 'object' || !texte(m.acte)) continue;
      if (texte(m.musique)) connues.set(m.acte, m.musique);
      else if (connues.has(m.acte)) m.musiqueConnue = connues.get(m.acte);
    }
  }

  function rangSous(y, milieux) {
    const liste = Array.isArray(milieux) ? milieux : [];
    if (!fini(y)) return liste.length;
    let k = 0;
    while (k < liste.length && liste[k] < y) k += 1;
    return k;
  }

  function deplacer(ordre, de, vers) {
    const copie = Array.isArray(ordre) ? ordre.slice() : [];
    if (!Number.isInteger(de) || de < 0 || de >= copie.length || !Number.isInteger(vers)) return copie;
    const place = Math.min(copie.length, Math.max(0, vers));
    const [x] = copie.splice(de, 1);
    copie.splice(place <= de ? place : place - 1, 0, x);
    return copie;
  }

  function memeOrdre(a, b) {
    return Array.isArray(a) && Array.isArray(b) && a.length === b.length && a.every((x, i) => x === b[i]);
  }

  function apresDe(rang, n) {
    if (!fini(rang) || !fini(n) || rang >= n) return null;
    if (rang <= 0) return -1;
    return Math.floor(rang) - 1;
  }

  function nomDuJour(date) {
    const d = date instanceof Date && !Number.isNaN(date.getTime()) ? date : new Date();
    return 'Soirée du ' + deuxChiffres(d.getDate()) + '/' + deuxChiffres(d.getMonth() + 1);
  }

  function retouches(morceaux) {
    return (Array.isArray(morceaux) ? morceaux : []).filter((m) => m && m.etat === 'retouche').length;
  }

  function texteRetouches(n) {
    return fini(n) && n > 1 ? n + ' morceaux ont été retouchés à la main.' : '1 morceau a été retouché à la main.';
  }

  function texteCopie(fait, total) {
    if (!fini(fait) || !fini(total) || total <= 0) return 'Orvanel copie vos musiques…';
    const t = Math.floor(total);
    return 'Orvanel copie vos musiques… ' + Math.min(Math.floor(fait), t) + ' sur ' + t;
  }

  function morceau(valeur) {
    const v = objet(valeur);
    return {
      acte: texte(v.acte),
      titre: texte(v.titre),
      musique: texte(v.musique),
      duree: fini(v.duree) && v.duree > 0 ? v.duree : 0,
      etat: etatConnu(v.etat) ? v.etat : 'attente',
      avancement: fini(v.avancement) ? borne01(v.avancement) : null,
      erreur: texteNonVide(v.erreur),
    };
  }

  function soiree(valeur) {
    const v = objet(valeur);
    return {
      id: texte(v.id),
      nom: texte(v.nom),
      choix: v.choix && typeof v.choix === 'object' && !Array.isArray(v.choix) ? v.choix : null,
      fin: v.fin === 'noir' ? 'noir' : 'lampes',
      morceaux: (Array.isArray(v.morceaux) ? v.morceaux : []).map(morceau).filter((m) => m.acte !== ''),
      modifiable: v.modifiable !== false,
      avis: texteNonVide(v.avis),
    };
  }

  function enCours(apercu) {
    const s = apercu && typeof apercu === 'object' ? apercu.soiree : undefined;
    if (!s || typeof s !== 'object' || Array.isArray(s) || typeof s.id !== 'string' || s.id === '') return null;
    const entier = (x) => (fini(x) && x >= 0 ? Math.floor(x) : 0);
    return {
      id: s.id,
      nom: texte(s.nom),
      rang: entier(s.rang),
      total: entier(s.total),
      acte: texte(s.acte),
      titre: texte(s.titre),
      suivant: texteNonVide(s.suivant),
      finie: s.finie === true,
    };
  }

  function dureeTotale(morceaux) {
    let s = 0;
    for (const m of Array.isArray(morceaux) ? morceaux : []) if (m && fini(m.duree) && m.duree > 0) s += m.duree;
    return s;
  }

  // The names of a list that are non-empty strings; anything else reads as no name.
  const nonVides = (x) => (Array.isArray(x) ? x.filter((n) => typeof n === 'string' && n !== '') : []);

  // What marks the evening in play as the page shows it: its id, its current act and whether it
  // has finished; the same key means nothing to redraw.
  const cleEnCours = (e) => (e ? e.id + '\u0000' + e.acte + '\u0000' + e.finie : '');

  return {
    MORCEAU, ETATS,
    estUnMorceau, chrono, dureeTexte, piedTexte, texteEtat, puceEtat, jouable, premierJouable, suivantJouable,
    texteRang, nomMorceau, retenirMusiques, rangSous, deplacer, memeOrdre, apresDe, nomDuJour, retouches, texteRetouches, texteCopie,
    enCours, morceau, soiree, dureeTotale, nonVides, cleEnCours,
  };
})();

if (typeof module !== 'undefined' && module.exports) module.exports = SoireeCalcul;
