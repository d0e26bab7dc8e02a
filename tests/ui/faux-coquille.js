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
    fiche('mini4', 'Mini 4 bras — 16 canaux', 'multiBras', 16, {
      pointe: true, bras: 4, sens: true,
      moteurs: [{ id: 'gaucheDroite', nom: 'Gauche-droite', sorte: 'moteur' }, { id: 'bras1', nom: 'Bras 1', sorte: 'moteur' },
        { id: 'cercle', nom: 'Cercle', sorte: 'figure' }, { id: 'brasVague', nom: 'Bras en vague', sorte: 'figure' }, { id: 'show', nom: 'Show', sorte: 'bouton' }],
      allures: [{ bouton: 'show', noms: ['Lent', 'Vif'], defaut: 0, aide: 'Le spectacle tout fait de la lampe.' }],
    }),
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
  const tournent = {};
  const CATALOGUE = [
    ['enttec-dmx-usb-pro', 'Enttec', 'DMX USB Pro', 'Enttec Pro', 'dmx-usb-pro', 'usb', 'conforme', 'Boîtier marqué « DMX USB PRO » (référence 70304).', ''],
    ['art-net', 'Toutes marques', 'Boîtier réseau Art-Net', 'Boîtier réseau', 'art-net', 'reseau', 'conforme', 'Relié par un câble réseau ou en Wi-Fi.', ''],
    ['enttec-open-dmx', 'Enttec', 'Open DMX USB', 'Enttec Open DMX', '', 'usb', 'pasEncore', 'Boîtier marqué « Open DMX USB ».', "C'est le PC qui doit fabriquer son signal : Orvanel ne le fait pas encore."],
    ['sunlite', 'Sunlite (Nicolaudie)', 'Interface Sunlite', 'Sunlite', '', 'usb', 'impossible', 'Boîtier livré avec le logiciel Sunlite.', 'Son fabricant ne publie pas son langage.'],
  ].map(([id, marque, nom, court, famille, liaison, statut, reconnaitre, raison]) => ({
    id, marque, nom, court, famille, liaison, statut, reconnaitre, raison, usb: liaison === 'usb' ? ['0403:6001'] : [], essaye: null, note: '', source: '',
  }));
  let choixBoitier = { version: 1, modele: params.has('boitier') ? params.get('boitier') : 'enttec-dmx-usb-pro', port: '/dev/ttyUSB0', serie: '', adresse: '', univers: 0, nom: '', identite: '', confirme: '' };
  let essaiChoix = null;
  function vueBoitier() {
    const c = essaiChoix || choixBoitier;
    const modele = CATALOGUE.find((m) => m.id === c.modele) || null;
    const code = !c.modele ? 'aChoisir' : c.modele === 'sans' ? 'sans' : 'branche';
    const textes = { aChoisir: "Aucun boîtier n'est encore choisi : rien n'est envoyé aux lampes", sans: "Sans boîtier : rien n'est envoyé aux lampes", branche: 'Boîtier branché (/dev/ttyUSB0)' };
    return {
      code, branche: code === 'branche', lieu: code === 'branche' ? '/dev/ttyUSB0' : '', texte: textes[code], origine: false, provisoire: !!essaiChoix,
      enPlace: true, choix: Object.assign({}, c, { serie: '' }), modele,
      usb: [{ port: '/dev/ttyUSB0', ids: '0403:6001', modeles: ['enttec-dmx-usb-pro', 'enttec-open-dmx'], certain: null, tenu: code === 'branche' }],
      nouvelleAdresse: null,
    };
  }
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
    const v = vueBoitier();
    return { boitier: v.texte, boitierCode: v.code, branche: v.branche, eteint, lampes, spectacle: null, auRythme: false, rythme: null, rotations: tournent, strobe, soiree: null };
  }

  const commandes = {
    donnees: () => {
      if (params.get('echec') === 'donnees') throw 'Le document ne peut pas être lu (essai).';
      return JSON.parse(JSON.stringify(doc));
    },
    bibliotheque: () => FICHES,
    rotations_possibles: () => [],
    rotation: (a) => {
      const liste = (tournent[a.lampe] || []).filter((x) => x !== a.rotation);
      const marche = (tournent[a.lampe] || []).length === liste.length;
      tournent[a.lampe] = marche ? liste.concat([a.rotation]) : liste;
      return marche;
    },
    allure: () => null,
    adresse_libre: () => 110,
    verifier_fiche: (a) => {
      const roles = a.profil.canaux.map((c) => c.role);
      if (roles.filter((r) => r === 'pan').length > 1) throw 'Le rôle pan est donné à deux canaux de la zone 0.';
      return Object.assign({}, a.profil, { capacites: { couleur: roles.includes('rouge') ? 'libre' : 'aucune', roue: [], motifs: [], zones: 0, pointe: roles.includes('pan'), bras: 0, rotations: [] } });
    },
    ambiances_de_depart: () => [
      { id: 'depart-plein-feu', nom: 'Plein feu', scene: { l1: { allumee: true, couleur: [60, 60, 60, 255], force: 100 } } },
      { id: 'depart-fete', nom: 'Fête', scene: { l1: { allumee: true, couleur: [255, 0, 0, 0], force: 100, effet: 'arcEnCiel' }, l3: { allumee: true, couleur: [0, 0, 255, 0], force: 90 } } },
    ],
    version: () => '0.14.5',
    sauvegardes: () => {
      const jour = (n) => { const d = new Date(Date.now() - n * 86400000); return 'donnees-' + d.toISOString().slice(0, 10) + '.json'; };
      return [jour(0), jour(1), jour(9)];
    },
    restaurer: () => JSON.parse(JSON.stringify(doc)),
    dossier_donnees: () => '/home/essai/.local/share/fr.kervalsoft.feltanes',
    ouvrir_dossier_donnees: () => null,
    boitier_catalogue: () => ({ modeles: CATALOGUE }),
    boitier_etat: () => vueBoitier(),
    boitier_essayer: (a) => {
      essaiChoix = a.choix ? Object.assign({}, choixBoitier, a.choix) : null;
      return vueBoitier();
    },
    boitier_choisir: (a) => {
      choixBoitier = Object.assign({ version: 1, port: '', serie: '', adresse: '', univers: 0, nom: '', identite: '', confirme: '' }, a.choix);
      essaiChoix = null;
      return vueBoitier();
    },
    boitier_reseau: () => ({ ecoute: true, prise: 'ecoute', adressePc: '127.0.0.1', noeuds: [{ adresse: '127.0.0.9', nom: '<b>Nœud</b>', nomLong: '', identite: '', sorties: [{ rang: 1, univers: 0 }, { rang: 2, univers: 1 }], vuIlYA: 1 }], prisEnCharge: true }),
    boitier_resume: () => 'Orvanel 0.14.5\nBoîtier : Enttec DMX USB Pro [enttec-dmx-usb-pro]',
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
