// The updates module of the screen: a check 20 s after start and every 6 hours, a banner
// above the lamps and the plan when a newer release exists, and the installation on the
// user's click (the shell refuses while light plays; a successful one closes the program,
// which reopens on the new version). The settings page's "Mises à jour" block uses it too.

let majDispo = null;     // the last answer of maj_verifier: {version, notes} or null
let majCachee = null;    // the version put off with "Plus tard"
let majEnCours = false;  // from an install click until the shell answers with an error

const AIDE_INSTALLER_MAJ = 'Le logiciel se ferme quelques secondes puis se rouvre sur la nouvelle version, avec vos lampes et vos actes. Les lampes s’éteignent pendant ce temps.';

// The scheduled check: a failure shows nothing and changes nothing.
async function verifierMaj() {
  if (majEnCours) return;
  try {
    majDispo = publicationMaj(await invoke('maj_verifier'));
  } catch (e) {
    // No connection or a silent server: the next scheduled check will tell.
  }
  rendreMaj();
}

// The check asked by the settings page: its failure goes to the caller; a banner put off
// comes back.
async function rechercherMaj() {
  majDispo = publicationMaj(await invoke('maj_verifier'));
  majCachee = null;
  rendreMaj();
  return majDispo;
}

async function installerMaj() {
  if (majEnCours) return;
  majEnCours = true;
  rendreMaj();
  try {
    await invoke('maj_installer');
  } catch (e) {
    majEnCours = false;
    message(e, 'erreur');
    // A failed installation leaves nothing pending in the shell: check again, which redraws.
    verifierMaj();
  }
}

// The banner's place, made at the end of the banner column on first use.
function zoneMaj() {
  const existante = document.getElementById('bandeau-maj');
  if (existante) return existante;
  const colonne = document.querySelector('.bandeaux');
  if (!colonne) return null;
  const zone = el('div', { id: 'bandeau-maj' });
  colonne.appendChild(zone);
  return zone;
}

function rendreMaj() {
  const zone = zoneMaj();
  if (!zone) return;
  const etat = bandeauMaj(majDispo, majCachee, majEnCours);
  if (!etat) {
    zone.replaceChildren();
    return;
  }
  remplacer(zone, el('div', { classe: 'bandeau maj-bandeau', role: 'status' },
    icone('info'),
    el('span', { texte: etat.texte }),
    etat.boutons ? bouton('Installer', { classe: 'bouton petit principal', title: AIDE_INSTALLER_MAJ, onclick: installerMaj }) : null,
    etat.boutons ? el('button', {
      type: 'button', classe: 'bouton petit carre discret', 'aria-label': 'Plus tard', title: 'Plus tard',
      onclick: () => {
        majCachee = majDispo ? majDispo.version : null;
        rendreMaj();
      },
    }, icone('fermer')) : null));
}

setTimeout(verifierMaj, MAJ_PREMIERE_VERIFICATION);
setInterval(verifierMaj, MAJ_PERIODE);
