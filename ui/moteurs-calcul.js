// Pure rules of the motors section of a lamp's panel: the rows drawn from the lamp type's
// capabilities, the speeds and gait notches shown, what a slider asks of the shell, the
// gait changes, the exclusions of rotations and the words of speeds and passages.
// No page element and no bridge here, so the tests can run them apart.

// Speeds in words: 0 or less gives `arret`.
function vitesseTexte(v, arret = 'arrêté') {
  if (!(v > 0)) return arret;
  if (v < 2.5) return 'très lent';
  if (v < 4.5) return 'lent';
  if (v < 6.5) return 'moyen';
  if (v < 8.5) return 'rapide';
  return 'très rapide';
}

function passageTexte(p) {
  if (!(p > 0)) return 'd’un coup';
  if (p < 0.35) return 'fondu court';
  if (p < 0.7) return 'fondu moyen';
  return 'fondu lent';
}

const MoteursCalcul = (() => {
  const SORTES = ['moteur', 'figure', 'bouton'];
  const MOTEURS_POSITION = ['gaucheDroite', 'hautBas'];
  const FIGURES_POSITION = ['cercle', 'huit', 'hasard'];
  const DANSES = ['brasVague', 'brasCiseaux'];
  const estBras = (id) => /^bras\d+$/.test(id);
  const fini = (v) => typeof v === 'number' && Number.isFinite(v);
  const entre = (v, a, b) => Math.min(b, Math.max(a, v));
  const objet = (v) => (v && typeof v === 'object' && !Array.isArray(v) ? v : null);
  const lire = (table, cle) => (objet(table) && Object.prototype.hasOwnProperty.call(table, cle) ? table[cle] : undefined);

  // A copy of a map from the document, whatever its keys' text.
  function copierTable(table) {
    const copie = {};
    for (const [cle, valeur] of Object.entries(objet(table) || {})) {
      Object.defineProperty(copie, cle, { value: valeur, enumerable: true, writable: true, configurable: true });
    }
    return copie;
  }
  function ecrire(table, cle, valeur) {
    Object.defineProperty(table, cle, { value: valeur, enumerable: true, writable: true, configurable: true });
  }

  function sorteDe(m) {
    if (m && SORTES.includes(m.sorte)) return m.sorte;
    const id = m && typeof m.id === 'string' ? m.id : '';
    if (MOTEURS_POSITION.includes(id) || id === 'pied' || estBras(id)) return 'moteur';
    if (FIGURES_POSITION.includes(id) || DANSES.includes(id)) return 'figure';
    return 'bouton';
  }

  // The rows of the section in three lists, in the type's order.
  function lignes(caps, possibles, boutonsFiche) {
    const c = objet(caps) || {};
    let source = [];
    if (Array.isArray(c.moteurs) && c.moteurs.length > 0) source = c.moteurs;
    else if (Array.isArray(possibles)) source = possibles;
    const allures = Array.isArray(c.allures) ? c.allures : [];
    const boutons = Array.isArray(boutonsFiche) ? boutonsFiche : [];
    const resultat = { moteurs: [], figures: [], boutons: [] };
    const vus = new Set();
    for (const m of source) {
      const id = m && typeof m.id === 'string' ? m.id : '';
      if (!id || vus.has(id)) continue;
      vus.add(id);
      const nom = m.nom === undefined || m.nom === null ? id : String(m.nom);
      const sorte = sorteDe(m);
      if (sorte === 'moteur') {
        resultat.moteurs.push({ id, nom });
      } else if (sorte === 'figure') {
        resultat.figures.push({ id, nom, danse: DANSES.includes(id) });
      } else {
        const allure = allures.find((a) => a && a.bouton === id);
        const noms = (allure && Array.isArray(allure.noms) ? allure.noms : [])
          .filter((n) => n !== undefined && n !== null).map(String).filter((n) => n !== '').slice(0, 5);
        const d = allure ? allure.defaut : undefined;
        const defaut = Number.isInteger(d) && d >= 0 && d <= noms.length - 1 ? d : 0;
        const propre = boutons.find((b) => b && b.id === id);
        let aide = '';
        if (allure && typeof allure.aide === 'string' && allure.aide) aide = allure.aide;
        else if (propre && typeof propre.aide === 'string') aide = propre.aide;
        resultat.boutons.push({ id, nom, noms, defaut, aide });
      }
    }
    return resultat;
  }

  // The speed shown for a motor or a figure.
  function vitesseDe(allure, ligne, r) {
    const gardee = lire(objet(allure) && allure.vitesses, ligne.id);
    if (fini(gardee)) return entre(gardee, 0, 10);
    const reglage = objet(r) || {};
    if (ligne.danse && fini(reglage.vitesseBras)) return entre(reglage.vitesseBras, 0, 10);
    if (fini(reglage.vitesseMouvement)) return entre(reglage.vitesseMouvement, 0, 10);
    return 3;
  }

  // What a speed slider asks: 'lancer', 'arreter' or null.
  function ordreDuCurseur(v, tourne) {
    if (!(v > 0)) return tourne ? 'arreter' : null;
    return tourne ? null : 'lancer';
  }

  // The speed to set before starting: 3 when the kept one would move nothing.
  function vitesseAuLancement(v) {
    return v > 0 ? null : 3;
  }

  function cranDe(allure, ligne, tourne) {
    const noms = Array.isArray(ligne.noms) ? ligne.noms : [];
    if (!tourne || noms.length === 0) return 0;
    const rang = lire(objet(allure) && allure.boutons, ligne.id);
    const r = Number.isInteger(rang) && rang >= 0 && rang < noms.length ? rang : ligne.defaut;
    return r + 1;
  }

  // Notch 0 stops the button; notch k keeps rank round(k) − 1 and starts it.
  function ordreDuCran(k) {
    if (!(k > 0)) return { ordre: 'arreter' };
    return { ordre: 'lancer', rang: Math.round(k) - 1 };
  }

  // A new gait from the old one and one change: { quoi: 'vitesse', id, valeur },
  // { quoi: 'ampleur', valeur }, { quoi: 'sensInverse', valeur }, { quoi: 'rang', id, valeur }.
  function nouvelleAllure(ancienne, changement) {
    const allure = copierTable(ancienne);
    allure.vitesses = copierTable(lire(ancienne, 'vitesses'));
    allure.boutons = copierTable(lire(ancienne, 'boutons'));
    const v = changement ? changement.valeur : undefined;
    switch (changement && changement.quoi) {
      case 'vitesse':
        ecrire(allure.vitesses, changement.id, fini(v) ? entre(v, 0, 10) : 0);
        break;
      case 'ampleur':
        allure.ampleur = fini(v) && v !== 0 ? entre(v, 0.05, 1) : 0.05;
        break;
      case 'sensInverse':
        if (v === true) allure.sensInverse = true;
        else delete allure.sensInverse;
        break;
      case 'rang':
        ecrire(allure.boutons, changement.id, fini(v) ? Math.max(0, Math.round(v)) : 0);
        break;
      default:
        break;
    }
    return allure;
  }

  // The rotations that a newly started one stops (the shell's exclusion groups).
  function arrete(nouvelle, autre) {
    if (FIGURES_POSITION.includes(nouvelle)) return FIGURES_POSITION.includes(autre) || MOTEURS_POSITION.includes(autre);
    if (MOTEURS_POSITION.includes(nouvelle)) return FIGURES_POSITION.includes(autre);
    if (DANSES.includes(nouvelle)) return DANSES.includes(autre) || estBras(autre);
    if (estBras(nouvelle)) return DANSES.includes(autre);
    return false;
  }

  // The running list after the shell set `id` to `marche`.
  function apresBascule(liste, id, marche) {
    const reste = (Array.isArray(liste) ? liste : []).filter((x) => x !== id);
    if (!marche) return reste;
    return reste.filter((x) => !arrete(id, x)).concat([id]);
  }

  return {
    sorteDe, lignes, vitesseDe, ordreDuCurseur, vitesseAuLancement, cranDe, ordreDuCran, nouvelleAllure,
    apresBascule, vitesseTexte, passageTexte,
  };
})();
