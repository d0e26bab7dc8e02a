// A stand-in for the window host's `window.coquille`, for checking the screen in a plain
// browser during development only (never served by the program). It keeps a small room
// in memory, answers the commands the frame and the lamp pages use, and records every
// call in `window.__appels`. `?echec=donnees` makes the start fail; `?vide=1` starts
// without lamps.
(function () {
  const params = new URLSearchParams(location.search);
  const appels = [];
  const ecouteurs = {};
  window.__appels = appels;

  const fiche = (id, nom, forme, canaux, capacites) => ({
    id, marque: '', nom, note: '', forme,
    canaux: Array.from({ length: canaux }, (_, i) => ({ nom: 'Canal ' + (i + 1), role: 'intensite', zone: 0, repos: 0 })),
    roue: [], motifs: [], boutons: [], integree: true, bloques: Array(canaux).fill(false),
    capacites: Object.assign({ couleur: 'libre', roue: [], motifs: [], zones: 0, pointe: false, bras: 0, rotations: [], sens: false, moteurs: [], allures: [] }, capacites),
  });
  const roue = [['Blanc', [60, 60, 60, 255]], ['Rouge', [255, 0, 0, 0]], ['Orange', [255, 70, 0, 0]], ['Jaune', [255, 200, 0, 0]],
    ['Vert', [0, 255, 0, 0]], ['Bleu', [0, 0, 255, 0]], ['Violet', [150, 0, 255, 0]], ['Cyan', [0, 200, 255, 0]]]
    .map(([nom, couleur], i) => ({ nom, valeur: i * 16, couleur }));
  const FICHES = [
    fiche('par', 'PAR LED RGB — 7 canaux', 'projecteur', 7, {}),
    fiche('lyre', 'Lyre spot — 11 canaux', 'lyre', 11, { couleur: 'roue', roue, motifs: ['Sans motif', 'Étoile', 'Points'], pointe: true, sens: true }),
    fiche('barre4', 'Barre 4 zones — 13 canaux', 'barre', 13, { zones: 4 }),
    fiche('mini4', 'Mini 4 bras — 16 canaux', 'multiBras', 16, { pointe: true, bras: 4, sens: true }),
    fiche('gradateur1', 'Gradateur — 1 canal', 'projecteur', 1, { couleur: 'aucune' }),
  ];

  const doc = {
    version: 2,
    lampes: params.get('vide') ? [] : [
      { id: 'l1', nom: 'Face jardin', profil: 'par', adresse: 1 },
      { id: 'l2', nom: "L'arche", profil: 'par', adresse: 8, exemplaires: 3 },
      { id: 'l3', nom: 'Lyre cour', profil: 'lyre', adresse: 20 },
      { id: 'l4', nom: 'Barre du fond', profil: 'barre4', adresse: 40 },
      { id: 'l5', nom: 'Araignée', profil: 'mini4', adresse: 60 },
      { id: 'l6', nom: 'Ancienne', profil: 'perdue', adresse: 100 },
    ],
    lampesRetirees: [], profils: [],
    scene: { l1: { allumee: true, couleur: [255, 120, 0, 0], force: 90 }, l3: { allumee: true, couleur: [0, 0, 255, 0], force: 60, mouvement: 'cercle' } },
    ambiances: [], corbeille: [], fondu: 2, general: 85, vitesseBoitier: 250000, volume: 100,
    couleurs: [{ nom: 'Rose bonbon', couleur: [255, 80, 160, 0] }], plan: {}, rythme: {},
  };
  let scene = doc.scene;
  let eteint = true;
  let strobe = null;

  function apercu() {
    const lampes = doc.lampes.filter((l) => FICHES.some((f) => f.id === l.profil)).map((l) => {
      const r = scene[l.id] || {};
      const f = FICHES.find((x) => x.id === l.profil);
      const force = !eteint && r.allumee ? (r.force === undefined ? 80 : r.force) / 100 : 0;
      const c = r.couleur || [255, 0, 0, 0];
      const couleur = [c[0], c[1], c[2]].map((v) => Math.min(255, v + (c[3] || 0) * 0.8));
      const zones = Array.from({ length: f.capacites.zones }, (_, i) => couleur.map((v) => Math.round(v * force * (0.4 + 0.15 * i))));
      return { id: l.id, couleur, force, zones, x: f.capacites.pointe ? (r.x === undefined ? 0.5 : r.x) : null, y: f.capacites.pointe ? (r.y === undefined ? 0.5 : r.y) * 0.9 : null };
    });
    return { boitier: 'Le boîtier DMX USB Pro est branché sur /dev/ttyUSB0.', boitierCode: 'branche', branche: true, eteint, lampes, spectacle: null, auRythme: false, rythme: null, rotations: {}, strobe, soiree: null };
  }

  const commandes = {
    donnees: () => {
      if (params.get('echec') === 'donnees') throw 'Le document ne peut pas être lu (essai).';
      return JSON.parse(JSON.stringify(doc));
    },
    bibliotheque: () => FICHES,
    rotations_possibles: () => [],
    apercu,
    appliquer: (a) => {
      scene = a.scene;
      eteint = false;
      return null;
    },
    enregistrer: (a) => {
      if (params.get('echec') === 'enregistrer') throw 'Le document est refusé (essai).';
      Object.assign(doc, JSON.parse(JSON.stringify(a.donnees)));
      return null;
    },
    eteindre: (a) => {
      eteint = a.eteint;
      return null;
    },
    strobe: (a) => {
      if (params.get('echec') === 'strobe') throw 'Un acte joue : il garde les lampes. Mettez-le en pause ou arrêtez-le d\'abord.';
      strobe = a.vitesse === undefined ? null : a.vitesse;
      return null;
    },
    general: () => null,
    essai: () => null,
    essai_brut: () => null,
    reperer: () => null,
    rythme_arret: () => null,
    quitter: () => {
      appels.push(['quitte']);
      return null;
    },
  };

  window.coquille = {
    invoke(nom, args) {
      appels.push([nom, JSON.parse(JSON.stringify(args || {})), performance.now()]);
      return new Promise((ok, ko) => {
        setTimeout(() => {
          if (!commandes[nom]) {
            ko('Command ' + nom + ' not found');
            return;
          }
          try {
            ok(commandes[nom](args || {}));
          } catch (e) {
            ko(e);
          }
        }, 5);
      });
    },
    listen(evenement, gestionnaire) {
      (ecouteurs[evenement] = ecouteurs[evenement] || []).push(gestionnaire);
      return Promise.resolve(() => {});
    },
    fenetre: { setFullscreen: () => Promise.resolve(), isFullscreen: () => Promise.resolve(false), isMinimized: () => Promise.resolve(false), onResized: () => {} },
  };
  // Sends an event as the shell would.
  window.__emettre = (evenement, payload) => (ecouteurs[evenement] || []).forEach((g) => g({ event: evenement, payload }));
})();
