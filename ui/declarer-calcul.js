// Pure rules of declaring lamps: what is wrong with each lamp's address, the address
// switches, the ranges of the universe band, the check of a typed address, the name
// proposed for a new lamp, the search of the lamp-type chooser and the ids made here.
// No page element and no bridge here, so the tests can run them apart.

const CANAUX_UNIVERS = 512;

// What is wrong with each lamp's address, as a Map from lamp id to a text. Removed lamps
// keep their channels; `canaux(l)` is a lamp's channel count (0 without a lamp type).
function soucisDesAdresses(lampes, retirees, canaux) {
  const tenus = new Array(CANAUX_UNIVERS + 1).fill(null);
  const tenir = (a, n, texte) => {
    for (let c = Math.max(1, a); c < a + n && c <= CANAUX_UNIVERS; c++) if (tenus[c] === null) tenus[c] = texte;
  };
  for (const r of Array.isArray(retirees) ? retirees : []) {
    if (r && Number.isInteger(r.adresse)) tenir(r.adresse, canaux(r), r.nom + ' (retirée, peut-être encore branchée)');
  }
  const soucis = new Map();
  for (const l of Array.isArray(lampes) ? lampes : []) {
    if (!l) continue;
    const n = canaux(l);
    const a = l.adresse;
    if (n <= 0) {
      soucis.set(l.id, 'Fiche introuvable');
    } else if (!Number.isInteger(a) || a < 1 || a + n - 1 > CANAUX_UNIVERS) {
      soucis.set(l.id, 'Hors de l’univers : au plus ' + trois(CANAUX_UNIVERS + 1 - n));
    } else {
      for (let c = a; c < a + n; c++) {
        if (tenus[c] !== null) {
          soucis.set(l.id, 'Chevauche ' + tenus[c]);
          break;
        }
      }
      tenir(a, n, l.nom);
    }
  }
  return soucis;
}

// The nine address switches: switch k raised when bit k − 1 of the address is set; only
// an integer address from 1 to 511 raises any.
function interrupteursLeves(adresse) {
  const montre = Number.isInteger(adresse) && adresse >= 1 && adresse <= 511;
  return Array.from({ length: 9 }, (_, k) => montre && (adresse & (1 << k)) !== 0);
}

// The ranges of the universe band, in drawing order: the removed lamps, the lamps, then
// the trial range { adresse, canaux } when given. Each is { debut, largeur } in fractions
// of the band, a title and a kind (`retiree`, `lampe`, `conflit` or `essai`).
function rangsBande(lampes, retirees, canaux, soucis, essai) {
  const rangs = [];
  const ajouter = (a, n, titre, sorte) => {
    if (!(n > 0) || !Number.isInteger(a) || a < 1 || a > CANAUX_UNIVERS) return;
    rangs.push({ debut: (a - 1) / CANAUX_UNIVERS, largeur: Math.min(n, CANAUX_UNIVERS + 1 - a) / CANAUX_UNIVERS, titre, sorte });
  };
  for (const r of Array.isArray(retirees) ? retirees : []) {
    if (r) ajouter(r.adresse, canaux(r), r.nom + ' : retirée, sa place reste gardée', 'retiree');
  }
  for (const l of Array.isArray(lampes) ? lampes : []) {
    if (!l) continue;
    const n = canaux(l);
    const copies = exemplairesDe(l);
    const souci = soucis && soucis.get(l.id);
    ajouter(l.adresse, n, l.nom + (copies > 1 ? ' (×' + copies + ')' : '') + ' : ' + plageCanaux(l.adresse, n),
      souci && souci.startsWith('Chevauche') ? 'conflit' : 'lampe');
  }
  if (essai) ajouter(essai.adresse, essai.canaux, 'La lampe que vous posez', 'essai');
  return rangs;
}

// The check of a typed address for a lamp of n channels: whether it is valid, and the
// range line or the red alert.
function verifierAdresse(adresse, n) {
  const valide = Number.isInteger(adresse) && adresse >= 1 && adresse + n - 1 <= CANAUX_UNIVERS;
  if (!valide) {
    return { valide, alerte: 'L’adresse va de 1 à ' + (CANAUX_UNIVERS + 1 - n) + ' (la lampe prend ' + nbCanaux(n) + ').' };
  }
  const afficheur = '. Sur l’afficheur de la lampe : ' + trois(adresse) + '.';
  if (n === 1) return { valide, ligne: 'Elle prend un canal : le ' + adresse + afficheur };
  return { valide, ligne: 'Elle prend ' + nbCanaux(n) + ', de ' + adresse + ' à ' + (adresse + n - 1) + afficheur };
}

// The amber warning for a lamp of type `profil` placed at `adresse` among `autres`, or
// null. A twin of the same type at exactly that address suggests declaring copies.
function avertissementAdresse(autres, retirees, canaux, profil, adresse) {
  const essai = { id: Symbol('essai'), nom: 'cette lampe', profil, adresse };
  const souci = soucisDesAdresses((autres || []).concat([essai]), retirees, canaux).get(essai.id);
  if (!souci) return null;
  const jumelle = (autres || []).some((l) => l && l.profil === profil && l.adresse === adresse);
  return souci + ' : deux lampes sur les mêmes canaux feront la même chose.'
    + (jumelle ? ' Si elles sont identiques, gardez-en une seule et réglez plus bas combien sont sur cette adresse.' : '');
}

// A text trimmed, then cut to n characters (counted as Unicode characters).
function couper(texte, n) {
  return Array.from(String(texte === undefined || texte === null ? '' : texte).trim()).slice(0, n).join('');
}

// The name proposed for a new lamp of a type: its short name, followed by the count of
// lamps of that type plus one when some are already declared; 30 characters at most.
function nomPropose(fiche, lampes) {
  const deja = (Array.isArray(lampes) ? lampes : []).filter((l) => l && fiche && l.profil === fiche.id).length;
  return couper(nomCourt(fiche) + (deja > 0 ? ' ' + (deja + 1) : ''), 30);
}

// Lower case without accents, for searching.
function plier(texte) {
  return String(texte === undefined || texte === null ? '' : texte).toLowerCase().normalize('NFD').replace(/[\u0300-\u036f]/g, '');
}

// The lamp types the chooser shows: those passing `filtre` whose name, brand and note hold
// every word searched; the user's own first, then the built-in ones, in library order.
function filtrerFiches(fiches, recherche, filtre) {
  const mots = plier(recherche).split(/\s+/).filter(Boolean);
  const gardees = (Array.isArray(fiches) ? fiches : []).filter((f) => {
    if (!f || (filtre && !filtre(f))) return false;
    const texte = plier([f.nom, f.marque, f.note].map((x) => (x === undefined || x === null ? '' : x)).join(' '));
    return mots.every((m) => texte.includes(m));
  });
  return gardees.filter((f) => !f.integree).concat(gardees.filter((f) => f.integree));
}

// The plan keys of a lamp's copies that no longer exist with `copies` copies; keys that
// are other lamps' ids are left alone.
function clesCopiesEnTrop(plan, id, copies, autresIds) {
  const prefixe = id + '~';
  return Object.keys(plan && typeof plan === 'object' ? plan : {}).filter((cle) => {
    if (!cle.startsWith(prefixe) || (autresIds && autresIds.includes(cle))) return false;
    const reste = cle.slice(prefixe.length);
    const k = /^\d+$/.test(reste) ? Number(reste) : NaN;
    return !(k >= 2 && k <= copies);
  });
}

// Ids made by the screen: a lamp "l" and the milliseconds since 1970 in base 36.
function idLampe(ms = Date.now()) {
  return 'l' + ms.toString(36);
}
