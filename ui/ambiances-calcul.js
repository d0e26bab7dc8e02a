// Pure rules of the ambiances: the tints of an ambiance's disc, the starting ambiances
// added to the user's list or made again (the retouched ones going to the trash), and
// the ids made here. No page element and no bridge here, so the tests can run them apart.

const TEINTES_EFFET_COULEUR = [[255, 0, 0, 0], [0, 200, 255, 0], [150, 0, 255, 0]];

// Up to four distinct screen colours of a scene, in the scene's key order: a setting
// counts when it is on with a force above 0; a colour effect gives red, cyan and violet.
function teintesAmbiance(scene) {
  const teintes = [];
  const ajouter = (couleur) => {
    const v = vue(couleur);
    if (teintes.length < 4 && !teintes.includes(v)) teintes.push(v);
  };
  for (const r of Object.values(scene && typeof scene === 'object' ? scene : {})) {
    if (!r || r.allumee !== true) continue;
    const force = typeof r.force === 'number' ? r.force : DEFAUT_REGLAGE.force;
    if (!(force > 0)) continue;
    if (estEffetCouleur(r.effet)) TEINTES_EFFET_COULEUR.forEach(ajouter);
    else ajouter(Array.isArray(r.couleur) ? r.couleur : [255, 0, 0, 0]);
  }
  return teintes;
}

function sceneVide(a) {
  return !a || !a.scene || typeof a.scene !== 'object' || Object.keys(a.scene).length === 0;
}

// The starting ambiances added at the end of the list: those with a scene whose id is not
// there yet, in the shell's order.
function ajoutDepart(ambiances, nouvelles) {
  const ids = new Set((ambiances || []).map((a) => a && a.id));
  const ajoutees = (Array.isArray(nouvelles) ? nouvelles : []).filter((a) => !sceneVide(a) && !ids.has(a.id));
  return { ambiances: (ambiances || []).concat(ajoutees), ajoutees: ajoutees.length };
}

function texteAjoutDepart(n) {
  return n > 0 ? pluriel(n, 'ambiance') + ' de départ : cliquez-en une pour la voir.' : 'Les ambiances de départ sont déjà là.';
}

// The starting ambiances made again: a new one is added at the end; one already there
// is replaced in place keeping the user's name, and goes first to the trash under a new
// id when the user had retouched its scene.
function refaireDepart(ambiances, corbeille, nouvelles, ms = Date.now()) {
  const liste = (ambiances || []).slice();
  const poubelle = (corbeille || []).slice();
  for (const n of (Array.isArray(nouvelles) ? nouvelles : []).filter((a) => !sceneVide(a))) {
    const i = liste.findIndex((a) => a && a.id === n.id);
    if (i < 0) {
      liste.push(n);
      continue;
    }
    const ancienne = liste[i];
    if (JSON.stringify(ancienne.scene) !== JSON.stringify(n.scene)) poubelle.push(Object.assign({}, ancienne, { id: n.id + '-' + ms.toString(36) }));
    liste[i] = Object.assign({}, n, { nom: ancienne.nom });
  }
  return { ambiances: liste, corbeille: poubelle };
}

// The rank launched by a digit key, or -1.
function rangDeTouche(touche) {
  return /^[1-9]$/.test(touche) ? Number(touche) - 1 : -1;
}

function idAmbiance(ms = Date.now()) {
  return 'a' + ms;
}
