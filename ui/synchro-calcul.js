// Pure computations around the synchro: the tolerant reading of the synchro choices, the
// title made from a music file's name, the sentences about refused files and about a
// finished synchro, and the merging of proposed lanes with the lanes an act already has.
// No page element, no bridge and no global of the other screen files: everything comes in
// as arguments, so the page and the tests in Node load the same file.

const SynchroCalcul = (() => {
  const STYLES = Object.freeze(['chaleureux', 'fete', 'elegant', 'perso']);
  const INTENSITES = Object.freeze(['douce', 'normale', 'forte']);
  const DEFAUT = Object.freeze({
    style: 'chaleureux', couleurs: Object.freeze([]), intensite: 'normale', mouvements: true, sans: Object.freeze([]), variante: 0,
  });
  const MAX_COULEURS = 4;
  const MAX_VARIANTE = 4294967295;
  const MAX_NOMS_MONTRES = 5;
  const MAX_TITRE = 60;
  const MOTS_CARACTERE = { lente: 'lente', moderee: 'modérée', dansante: 'dansante', rapide: 'rapide' };
  const EXTENSION_MUSIQUE = /\.(mp3|wav|m4a|flac)$/i;
  const A_CONVERTIR = /\.(wma|m4p)$/i;

  const propre = (objet, cle) => Object.prototype.hasOwnProperty.call(objet, cle);
  const estObjet = (x) => x !== null && typeof x === 'object' && !Array.isArray(x);

  // Four integers from 0 to 255.
  function estCouleur(c) {
    return Array.isArray(c) && c.length === 4 && c.every((v) => Number.isInteger(v) && v >= 0 && v <= 255);
  }

  function memeCouleur(a, b) {
    return Array.isArray(a) && Array.isArray(b) && a.length === b.length && a.every((v, i) => v === b[i]);
  }

  function couleursRangees(liste) {
    if (!Array.isArray(liste)) return [];
    const prises = [];
    for (const c of liste) {
      if (prises.length >= MAX_COULEURS) break;
      if (estCouleur(c) && !prises.some((p) => memeCouleur(p, c))) prises.push(c.slice());
    }
    return prises;
  }

  function idsRanges(liste) {
    if (!Array.isArray(liste)) return [];
    const vus = new Set();
    for (const id of liste) if (typeof id === 'string' && id !== '') vus.add(id);
    return [...vus];
  }

  function varianteRangee(v) {
    if (typeof v !== 'number' && typeof v !== 'string') return 0;
    if (typeof v === 'string' && v.trim() === '') return 0;
    const n = Number(v);
    return Number.isInteger(n) && n >= 0 && n <= MAX_VARIANTE ? n : 0;
  }

  // A choice always complete and valid, whatever came in; a wrong field takes its default.
  function rangerChoix(x) {
    const v = estObjet(x) ? x : {};
    const lu = (cle) => (propre(v, cle) ? v[cle] : undefined);
    const couleurs = couleursRangees(lu('couleurs'));
    let style = STYLES.includes(lu('style')) ? lu('style') : DEFAUT.style;
    if (style === 'perso' && couleurs.length < 2) style = DEFAUT.style;
    const intensite = INTENSITES.includes(lu('intensite')) ? lu('intensite') : DEFAUT.intensite;
    const mouvements = typeof lu('mouvements') === 'boolean' ? lu('mouvements') : DEFAUT.mouvements;
    return { style, couleurs, intensite, mouvements, sans: idsRanges(lu('sans')), variante: varianteRangee(lu('variante')) };
  }

  // "07 - Le_grand_bal.flac" gives "Le grand bal"; a file named only by its number keeps it.
  function titreDe(fichier) {
    let t = fichier === undefined || fichier === null ? '' : String(fichier);
    t = t.slice(Math.max(t.lastIndexOf('/'), t.lastIndexOf('\\')) + 1);
    t = t.replace(/\.[A-Za-z0-9]{1,5}$/, '');
    t = t.replace(/_/g, ' ').replace(/\s+/g, ' ').trim();
    const sansNumero = t.replace(/^[0-9]{1,3} *[-.] */, '').trim();
    if (sansNumero) t = sansNumero;
    return Array.from(t).slice(0, MAX_TITRE).join('').trim();
  }

  function libelleMusique(nom) {
    return String(nom === undefined || nom === null ? '' : nom).replace(EXTENSION_MUSIQUE, '');
  }

  function texteRefusees(noms) {
    const liste = (Array.isArray(noms) ? noms : [])
      .map((n) => (n === undefined || n === null ? '' : String(n)))
      .filter((n) => n !== '');
    if (!liste.length) return '';
    let montres = liste.slice(0, MAX_NOMS_MONTRES).join(', ');
    const autres = liste.length - MAX_NOMS_MONTRES;
    if (autres > 0) montres += ' et ' + autres + ' ' + (autres === 1 ? 'autre' : 'autres');
    let phrase = 'Orvanel ne lit pas ' + (liste.length > 1 ? 'ces fichiers' : 'ce fichier') + ' : ' + montres
      + '. Il lit les musiques MP3, WAV, M4A et FLAC.';
    if (liste.some((n) => A_CONVERTIR.test(n))) phrase += ' Convertissez d’abord vos musiques WMA en MP3.';
    return phrase;
  }

  // The sentence of a finished synchro, from the shell's summary of the music.
  function texteFait(resume) {
    const r = estObjet(resume) ? resume : {};
    if (r.battue === false) {
      return 'Synchro faite : cette musique n’a pas de rythme bien marqué. Les feltanes suivent ses passages calmes et forts, sans battre la mesure.';
    }
    const n = Array.isArray(r.passages) ? r.passages.length : 0;
    const mot = typeof r.caractere === 'string' && propre(MOTS_CARACTERE, r.caractere) ? MOTS_CARACTERE[r.caractere] : 'modérée';
    return 'Synchro faite : musique ' + mot + ', ' + n + ' ' + (n > 1 ? 'passages repérés' : 'passage repéré')
      + '. Retouchez ce que vous voulez ; « Annuler » enlève tout.';
  }

  // An id not yet taken: the id itself, else id-2, id-3…; it joins the taken ones at once.
  function idLibre(id, pris) {
    const base = typeof id === 'string' ? id : String(id);
    let libre = base;
    for (let k = 2; pris.has(libre); k += 1) libre = base + '-' + k;
    pris.add(libre);
    return libre;
  }

  // The proposed lanes first, then the old lanes that a proposal does not replace: lanes of
  // several lamps, of a lamp no longer declared, and muted lanes.
  function fusionnerVoies(anciennes, proposees, lampesDeclarees) {
    const declarees = new Set(Array.isArray(lampesDeclarees) ? lampesDeclarees : []);
    const remplacee = (v) => Array.isArray(v.lampes) && v.lampes.length === 1 && declarees.has(v.lampes[0]) && v.muette !== true;
    const gardees = (Array.isArray(anciennes) ? anciennes : []).filter((v) => estObjet(v) && !remplacee(v));
    const voiesPrises = new Set(gardees.map((v) => v.id));
    const blocsPris = new Set();
    for (const v of gardees) for (const b of Array.isArray(v.blocs) ? v.blocs : []) if (b) blocsPris.add(b.id);
    const nouvelles = (Array.isArray(proposees) ? proposees : []).filter(estObjet).map((v) => {
      const copie = { ...v, id: idLibre(v.id, voiesPrises) };
      if (Array.isArray(v.blocs)) copie.blocs = v.blocs.filter(estObjet).map((b) => ({ ...b, id: idLibre(b.id, blocsPris) }));
      return copie;
    });
    return nouvelles.concat(gardees);
  }

  // Whether an act already has lights: a cue mark, or a block on a lane.
  function aDesFeltanes(acte) {
    if (!estObjet(acte)) return false;
    if (Array.isArray(acte.reperes) && acte.reperes.length > 0) return true;
    return Array.isArray(acte.voies) && acte.voies.some((v) => estObjet(v) && Array.isArray(v.blocs) && v.blocs.length > 0);
  }

  return {
    DEFAUT, STYLES, INTENSITES, rangerChoix, titreDe, libelleMusique, texteRefusees, texteFait, fusionnerVoies, aDesFeltanes, memeCouleur,
  };
})();

if (typeof module !== 'undefined' && module.exports) module.exports = SynchroCalcul;
