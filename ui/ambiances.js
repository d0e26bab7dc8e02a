// The ambiances dock under the lamp cards: launching one with a click or a digit key,
// keeping the scene as a new ambiance, its menu (rename, replace, trash) and the starting
// ambiances that the shell makes for the declared lamps.

function ambiancesDeclarees() {
  return Array.isArray(D.ambiances) ? D.ambiances : [];
}

// A small disc of one span per tint of a scene.
function pastilleAmbiance(scene) {
  const teintes = teintesAmbiance(scene);
  return el('span', { classe: 'pastille-ambiance' + (teintes.length ? '' : ' sans-teinte') }, teintes.map((t) => {
    const s = el('span', { classe: 'teinte-ambiance' });
    s.style.background = t;
    return s;
  }));
}

function rendreAmbiances() {
  const boite = document.getElementById('ambiances');
  const ambiances = ambiancesDeclarees();
  if (!ambiances.length) {
    remplacer(boite, lampesDeclarees().length
      ? el('div', { classe: 'ambiances-vide' }, el('span', { texte: 'Aucune ambiance pour l’instant.' }),
        bouton('Créer des ambiances pour mes lampes', { classe: 'bouton petit principal', icone: 'palette', onclick: () => ambiancesDeDepart() }))
      : el('p', { classe: 'ambiances-vide aide', texte: 'Vos ambiances s’aligneront ici.' }));
    return;
  }
  remplacer(boite, ambiances.map((a, i) => {
    const disque = pastilleAmbiance(a.scene);
    if (i < 9) disque.appendChild(el('span', { classe: 'touche-ambiance', 'aria-hidden': 'true', texte: String(i + 1) }));
    return el('div', { classe: 'ambiance' + (a.id === enCours ? ' en-cours' : '') },
      el('button', {
        type: 'button', classe: 'lancer-ambiance', 'aria-keyshortcuts': i < 9 ? String(i + 1) : null, onclick: () => lancer(a),
      }, disque, el('span', { classe: 'ambiance-nom', texte: a.nom })),
      el('button', {
        type: 'button', classe: 'plus-ambiance', title: 'Renommer, remplacer, mettre à la corbeille',
        'aria-label': 'Plus de choix pour ' + a.nom, onclick: () => menuAmbiance(a),
      }, '⋯'));
  }));
}

// The ambiance in play marked in the bar as it stands, its buttons kept (a press on one under way
// keeps its click); the bar is drawn again when it no longer shows the ambiances declared.
function marquerAmbianceEnCours() {
  const ambiances = ambiancesDeclarees();
  const cases = document.querySelectorAll('#ambiances > .ambiance');
  const noms = [...cases].map((c) => c.querySelector('.ambiance-nom').textContent);
  if (!ambiances.length || !egal(noms, ambiances.map((a) => typo(a.nom)))) {
    rendreAmbiances();
    return;
  }
  cases.forEach((c, i) => c.classList.toggle('en-cours', ambiances[i].id === enCours));
}

async function garderAmbiances() {
  const garde = await enregistrer();
  rendreAmbiances();
  return garde;
}

function garder() {
  if (!lampesDeclarees().length) {
    message('Déclarez d’abord vos lampes : une ambiance garde leurs réglages.');
    return;
  }
  demanderNom('Garder cette ambiance', 'Toutes les lampes, telles qu’elles sont maintenant, sous un nom. Un clic sur ce nom les remettra comme ça.', '',
    async (nom) => {
      const a = { id: idAmbiance(), nom, scene: cloner(D.scene) || {} };
      D.ambiances = ambiancesDeclarees().concat([a]);
      enCours = a.id;
      if (await garderAmbiances()) message('« ' + nom + ' » est gardée.', 'ok');
    });
}

function menuAmbiance(a) {
  const puis = (action) => () => {
    fermerFenetre();
    action();
  };
  const boutons = el('div', { classe: 'menu-ambiance' },
    bouton('Renommer', { icone: 'crayon', onclick: puis(() => renommerAmbiance(a)) }),
    bouton('Remplacer par l’éclairage actuel', { icone: 'retour', onclick: puis(() => remplacerAmbiance(a)) }),
    bouton('Mettre à la corbeille', { classe: 'bouton danger', icone: 'corbeille', onclick: puis(() => jeterAmbiance(a)) }));
  fenetre(a.nom, boutons, [{ texte: 'Fermer' }]);
  boutons.firstChild.focus();
}

function renommerAmbiance(a) {
  demanderNom('Renommer', 'Le nouveau nom de l’ambiance :', a.nom, async (nom) => {
    a.nom = nom;
    await garderAmbiances();
  }, null, 'Renommer');
}

async function remplacerAmbiance(a) {
  a.scene = cloner(D.scene) || {};
  enCours = a.id;
  if (await garderAmbiances()) message('« ' + a.nom + ' » est remplacée par les réglages actuels.', 'ok');
}

async function jeterAmbiance(a) {
  D.ambiances = ambiancesDeclarees().filter((x) => x !== a);
  D.corbeille = (Array.isArray(D.corbeille) ? D.corbeille : []).concat([a]);
  if (enCours === a.id) enCours = null;
  if (await garderAmbiances()) message('« ' + a.nom + ' » est dans la corbeille (Réglages → Ambiances, pour la remettre).', 'ok');
}

async function ambiancesDeDepart() {
  try {
    if (!(await enregistrer())) return;
    const nouvelles = await invoke('ambiances_de_depart');
    const { ambiances, ajoutees } = ajoutDepart(ambiancesDeclarees(), nouvelles);
    D.ambiances = ambiances;
    await garderAmbiances();
    message(texteAjoutDepart(ajoutees), ajoutees > 0 ? 'ok' : 'info');
  } catch (e) {
    message(e, 'erreur');
  }
}

// Digit keys 1 to 9 launch the ambiance of that rank on the Lampes and Plan pages.
document.addEventListener('keydown', (e) => {
  const rang = rangDeTouche(e.key);
  if (rang < 0 || e.ctrlKey || e.altKey || e.metaKey || e.repeat || fenetreOuverte() || !documentPret()) return;
  if (!['lampes', 'plan'].includes(vueCourante())) return;
  const cible = document.activeElement;
  if (cible && cible.closest && cible.closest('input, select, textarea')) return;
  const a = ambiancesDeclarees()[rang];
  if (!a) return;
  e.preventDefault();
  lancer(a);
});

document.getElementById('garder').addEventListener('click', garder);
