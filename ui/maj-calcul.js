// Pure rules of the update banner: what the shell's answer offers, what the banner shows for
// the three states of the updates module, and the sentences of the "Mises à jour" block.
// No page element and no bridge here.

// The first check comes 20 s after the script loads, then one every 6 hours from the load.
const MAJ_PREMIERE_VERIFICATION = 20000;
const MAJ_PERIODE = 21600000;

// The answer of `maj_verifier` as the module keeps it: {version, notes} or null.
function publicationMaj(reponse) {
  if (!reponse || typeof reponse !== 'object' || typeof reponse.version !== 'string') return null;
  return { version: reponse.version, notes: typeof reponse.notes === 'string' ? reponse.notes : null };
}

// What the banner shows: null (no banner), or its text and whether it has its two buttons.
function bandeauMaj(dispo, cachee, enCours) {
  if (!dispo || cachee === dispo.version) return null;
  if (enCours) {
    return {
      texte: 'Téléchargement de Orvanel ' + dispo.version + '… Le logiciel va se fermer, puis se rouvrir tout seul.',
      boutons: false,
    };
  }
  return { texte: 'Orvanel ' + dispo.version + ' est disponible.', boutons: true };
}

// The state line of the "Mises à jour" block for a known release, or empty.
function etatMajDisponible(dispo) {
  return dispo ? 'Orvanel ' + dispo.version + ' est disponible.' : '';
}

function etatMajAJour(version) {
  return 'Orvanel ' + version + ' est à jour.';
}
