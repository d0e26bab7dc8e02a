// The box windows: "Votre boîtier DMX" in three steps (the box, its connection, the light
// test) and the troubleshooting window "Cherchons ensemble". Each step replaces the
// window; closing it for good stops the blinking and ends the trial unless it was handed
// over to troubleshooting.

function nouvelleFenetreBoitier(titre = TB.titre) {
  return {
    titre, change: false, ferme: false, transmis: false, desabonner: null, choisi: null, port: null, recherche: '', marchent: false,
    choix: null, garde: false, lampe: null, retour: null, essai: null, vuConforme: false, enCours: false, debut: 0, sorties: {}, adresse: '', univers: '0',
  };
}

function fermetureBoitier(w) {
  w.ferme = true;
  if (w.desabonner) w.desabonner();
  invoke('reperer', { id: null }).catch(() => {});
  if (!w.transmis) annulerEssaiBoitier();
  relireBoitier();
}

// Shows one step of a box window in place of the previous one.
function ouvrirEtape(w, { etape = null, contenu, boutons, tenace = false, suiveur = null }) {
  if (w.desabonner) w.desabonner();
  w.desabonner = null;
  if (w.boite && etatFenetre.boite === w.boite) w.change = true;
  const boite = fenetre(w.titre, [etape ? enteteEtapes(TB.etapes, etape) : null, contenu], boutons, {
    large: true, tenace,
    quandFermee: () => {
      if (w.change) w.change = false;
      else fermetureBoitier(w);
    },
  });
  w.change = false;
  w.boite = boite;
  if (suiveur) w.desabonner = suivreBoitier(suiveur);
  return boite;
}

const boutonAnnuler = () => ({ texte: TB.annuler });
const boutonRetour = (w) => ({ texte: TB.retour, action: () => { etapeChoixBoitier(w); } });
const enAttente = (texte) => el('p', { classe: 'en-attente' }, el('strong', { texte }));

// ---- Step 1: the box.

async function choisirBoitier(options = {}) {
  const w = nouvelleFenetreBoitier();
  w.marchent = !!options.marchent;
  const [modeles, v] = await Promise.all([catalogueBoitier(), etatBoitier()]);
  const c = (v && v.choix) || {};
  if (BC.trouver(modeles, c.modele)) w.choisi = c.modele;
  else if (c.modele === 'sans') w.choisi = CARTES_BOITIER.sans;
  etapeChoixBoitier(w);
}

function carteBoitier(w, id, ic, lignes, extra, allerPlusLoin) {
  return el('button', {
    type: 'button', classe: 'carte-boitier', 'aria-pressed': w.choisi === id, 'data-boitier': id, title: extra.titre || null,
    onclick: () => {
      w.choisi = id;
      w.port = null;
      for (const b of document.querySelectorAll('#fenetre .carte-boitier')) b.setAttribute('aria-pressed', String(b.getAttribute('data-boitier') === id));
      const suivant = boutonSuivant();
      if (suivant) suivant.disabled = false;
    },
    ondblclick: () => {
      w.choisi = id;
      allerPlusLoin();
    },
  }, icone(ic), el('span', { classe: 'carte-boitier-texte' }, lignes, extra.puce || null));
}

function etapeChoixBoitier(w) {
  annulerEssaiBoitier();
  w.port = null;
  w.vuConforme = false;
  w.choix = null;
  const modeles = catalogueBoitierLu || [];
  const suite = () => suiteBoitier(w);
  const grille = el('div', { classe: 'grille-boitiers' });
  const dessinerGrille = () => remplacer(grille,
    BC.filtrer(modeles, w.recherche, { marchent: w.marchent }).map((m) => carteBoitier(w, m.id, m.liaison === 'reseau' ? 'reseau' : 'prise', [
      el('span', { classe: 'marque-boitier', texte: m.marque }), el('strong', { texte: m.nom }), el('span', { classe: 'aide', texte: m.reconnaitre }),
    ], { titre: m.note, puce: puceStatut(m) }, suite)),
    carteBoitier(w, CARTES_BOITIER.reseau, 'reseau', [el('strong', { texte: TB.carteReseau[0] }), el('span', { classe: 'aide', texte: TB.carteReseau[1] })], {}, suite),
    carteBoitier(w, CARTES_BOITIER.liste, 'question', [el('strong', { texte: TB.carteListe[0] }), el('span', { classe: 'aide', texte: TB.carteListe[1] })], {}, suite),
    carteBoitier(w, CARTES_BOITIER.sans, 'horloge', [el('strong', { texte: TB.carteSans[0] }), el('span', { classe: 'aide', texte: TB.carteSans[1] })], {}, suite));
  const recherche = el('input', { type: 'search', classe: 'champ', placeholder: TB.chercher, 'aria-label': TB.chercher });
  recherche.value = w.recherche;
  recherche.addEventListener('input', () => {
    w.recherche = recherche.value;
    dessinerGrille();
  });
  dessinerGrille();
  const banniere = el('div');
  let phrase = null;
  const peindreBanniere = (v) => {
    const d = BC.detection(v, modeles);
    const texte = BC.texteDetection(d);
    if (texte === phrase) return;
    phrase = texte;
    remplacer(banniere, el('div', { classe: 'banniere' + (d.cas === 'rien' ? '' : ' en-avant') }, icone(d.cas === 'rien' ? 'recherche' : 'prise'),
      el('span', { texte }),
      d.cas === 'certain' ? bouton(TB.utiliserCeBoitier, {
        classe: 'bouton petit principal',
        onclick: () => {
          w.choisi = d.modele.id;
          w.port = d.port;
          suite();
        },
      }) : null));
  };
  peindreBanniere(derniereVueBoitier);
  ouvrirEtape(w, {
    etape: 1,
    contenu: [el('p', { texte: TB.intro }), banniere, recherche,
      el('div', { classe: 'tete-liste' }, el('h3', { texte: TB.listeTitre }),
        w.marchent ? bouton(TB.tousLesBoitiers, { classe: 'bouton petit', onclick: () => { w.marchent = false; etapeChoixBoitier(w); } }) : null),
      grille],
    boutons: [boutonAnnuler(), {
      texte: TB.continuer, principal: true, role: 'suivant',
      action: () => {
        if (!w.choisi) {
          message(TB.choisirDabord, 'erreur');
          return false;
        }
        suite();
        return false;
      },
    }],
    suiveur: { temoin: banniere, etat: peindreBanniere },
  });
  boutonSuivant().disabled = !w.choisi;
  const marquee = grille.querySelector('[aria-pressed="true"]');
  if (marquee) marquee.scrollIntoView({ block: 'nearest' });
}

async function suiteBoitier(w) {
  if (w.enCours) return;
  w.enCours = true;
  try {
    const id = w.choisi;
    if (id === CARTES_BOITIER.sans) etapeSans(w);
    else if (id === CARTES_BOITIER.liste) etapeListe(w);
    else if (id === CARTES_BOITIER.reseau) await etapeReseauBoitier(w);
    else {
      const v = await etatBoitier();
      const m = BC.trouver(catalogueBoitierLu || [], id);
      const r = BC.etape2(m, BC.portsDuModele(v, id), w.port);
      if (r.cas === 'pasEncore' || r.cas === 'impossible') etapeRefus(w, m, r.cas);
      else if (r.cas === 'reseau') await etapeReseauBoitier(w);
      else if (r.cas === 'attente') etapeAttente(w, m);
      else if (r.cas === 'plusieurs') etapePlusieurs(w, m);
      else await mettreALEssai(w, { modele: id, port: r.port, confirme: '' });
    }
  } finally {
    w.enCours = false;
  }
}

// Puts a choice under trial, then goes to the test or to the connection step.
async function mettreALEssai(w, choix) {
  clearTimeout(reprendreAnnulation);
  reprendreAnnulation = null;
  try {
    garderVue(await invoke('boitier_essayer', { choix }));
  } catch (e) {
    message(e, 'erreur');
    return;
  }
  essaiBoitier = choix;
  w.choix = choix;
  if (w.ferme) {
    annulerEssaiBoitier();
    return;
  }
  const v = await etatEnPlaceBoitier();
  if (w.ferme) return;
  if (!v || BC.recoit(v.code)) etapeTestBoitier(w);
  else etapeBranchement(w);
}

// ---- Step 2 variants.

function aideConforme(w, m) {
  if (!m || m.statut !== 'conforme' || w.vuConforme) return null;
  w.vuConforme = true;
  return el('p', { classe: 'aide', texte: TB.conforme });
}

function etapeAttente(w, m) {
  const voila = el('p', { classe: 'voila', hidden: true });
  let port = null;
  ouvrirEtape(w, {
    etape: 2, tenace: true,
    contenu: [enAttente(TB.attente), el('p', { classe: 'aide', texte: TB.premierBranchement }), aideConforme(w, m), voila],
    boutons: [boutonAnnuler(), boutonRetour(w), {
      texte: TB.continuer, principal: true, role: 'suivant',
      action: async () => { if (port) await mettreALEssai(w, { modele: m.id, port, confirme: '' }); return false; },
    }],
    suiveur: {
      temoin: voila, vite: true,
      etat: (v) => {
        const ports = BC.portsDuModele(v, m.id);
        if (ports.length > 1) {
          etapePlusieurs(w, m);
          return;
        }
        port = ports.length === 1 ? ports[0].port : null;
        voila.hidden = !port;
        poserTexte(voila, port ? typo(TB.voila(m.court, port)) : '');
        const b = boutonSuivant();
        if (b) b.disabled = !port;
      },
    },
  });
  boutonSuivant().disabled = true;
}

function etapePlusieurs(w, m) {
  const revenu = el('p', { classe: 'voila', hidden: true });
  let port = null;
  w.retour = null;
  ouvrirEtape(w, {
    etape: 2, tenace: true,
    contenu: [el('p', {}, el('strong', { texte: TB.plusieurs })), revenu],
    boutons: [boutonAnnuler(), boutonRetour(w), {
      texte: TB.cestLui, principal: true, role: 'suivant',
      action: async () => { if (port) await mettreALEssai(w, { modele: m.id, port, confirme: '' }); return false; },
    }],
    suiveur: {
      temoin: revenu, vite: true,
      etat: (v) => {
        const r = BC.suivreRetour(w.retour, BC.portsDuModele(v, m.id));
        w.retour = r.etat;
        if (!r.revenu || r.revenu === port) return;
        port = r.revenu;
        revenu.hidden = false;
        revenu.textContent = typo(TB.revenu(port));
        const b = boutonSuivant();
        if (b) b.disabled = false;
      },
    },
  });
  boutonSuivant().disabled = true;
}

function etapeRefus(w, m, cas, raison) {
  const impossible = cas === 'impossible';
  ouvrirEtape(w, {
    etape: 2, tenace: true,
    contenu: [el('h3', { texte: impossible ? TB.impossibleTitre : TB.pasEncoreTitre }),
      el('p', { texte: impossible ? TB.impossibleTexte : TB.pasEncoreTexte(typo(raison !== undefined ? raison : (m && m.raison) || '').trim()) })],
    boutons: [boutonAnnuler(), boutonRetour(w), {
      texte: TB.voirQuiMarchent, principal: true,
      action: () => {
        w.marchent = true;
        w.recherche = '';
        w.choisi = null;
        etapeChoixBoitier(w);
      },
    }],
  });
}

function etapeListe(w) {
  ouvrirEtape(w, {
    etape: 2, tenace: true,
    contenu: TB.pasDansLaListe.map((t, i) => (i === 0 ? el('p', {}, el('strong', { texte: t })) : el('p', { classe: 'aide', texte: t }))),
    boutons: [boutonAnnuler(), Object.assign(boutonRetour(w), { principal: true })],
  });
}

function etapeSans(w) {
  ouvrirEtape(w, {
    etape: 2, tenace: true,
    contenu: el('p', { texte: TB.sans }),
    boutons: [boutonAnnuler(), boutonRetour(w), {
      texte: TB.terminer, principal: true,
      action: () => garderBoitier({ modele: 'sans', port: '', confirme: '' }),
    }],
  });
}

async function etapeReseauBoitier(w) {
  const modeles = catalogueBoitierLu || [];
  const mr = BC.modeleReseau(modeles);
  const r = await invoke('boitier_reseau').catch(() => null);
  if (!r || r.prisEnCharge !== true || (mr && !BC.pilotable(mr))) {
    etapeRefus(w, mr, 'pasEncore', mr && mr.statut === 'pasEncore' && mr.raison ? mr.raison : TB.reseauPasEncore);
    return;
  }
  w.debut = Date.now();
  let recherche = r;
  let vue = derniereVueBoitier;
  let dessine = null;
  const zone = el('div', { classe: 'zone-reseau' });
  const redessiner = () => {
    const noeuds = BC.noeuds(recherche);
    const etat = BC.etatRecherche(recherche, noeuds.length, Date.now() - w.debut);
    const proposition = BC.nouvelleAdresse(vue);
    const signature = JSON.stringify([etat, noeuds, proposition]);
    if (signature === dessine) return;
    dessine = signature;
    const morceaux = [proposition ? banniereNouvelleAdresse(vue) : null];
    if (etat === 'sourde') morceaux.push(el('p', { classe: 'avertissement', texte: TB.reseauTenu }));
    else {
      morceaux.push(enAttente(TB.reseauCherche));
      if (etat === 'liste') morceaux.push(noeuds.map((n) => carteNoeud(w, n, mr)));
      if (etat === 'rien') {
        morceaux.push(el('h3', { texte: TB.reseauRien[0] }), TB.reseauRien.slice(1).map((t) => el('p', { classe: 'aide', texte: t })),
          el('div', { classe: 'rangee' },
            bouton(TB.chercherEncore, { classe: 'bouton petit', onclick: () => { w.debut = Date.now(); invoke('boitier_reseau').then((x) => { recherche = x; redessiner(); }, () => {}); } }),
            bouton(TB.entrerAdresse, { classe: 'bouton petit', onclick: () => etapeAdresseReseau(w, mr) })));
      }
    }
    remplacer(zone, morceaux);
  };
  redessiner();
  ouvrirEtape(w, {
    etape: 2, tenace: true,
    contenu: [el('p', { texte: TB.reseauIntro[0] }), el('p', { classe: 'aide', texte: TB.reseauIntro[1] }), zone],
    boutons: [boutonAnnuler(), boutonRetour(w), { texte: TB.entrerAdresse, action: () => { etapeAdresseReseau(w, mr); } }],
    suiveur: {
      temoin: zone,
      reseau: (x) => { recherche = x; redessiner(); },
      etat: (v) => { vue = v; redessiner(); },
    },
  });
}

function carteNoeud(w, n, mr) {
  if (!possede(w.sorties, n.adresse)) poser(w.sorties, n.adresse, n.sorties.length ? n.sorties[0].rang : 1);
  const nomRadio = 'sortie-' + idCurseur();
  return el('div', { classe: 'carte-noeud' },
    el('span', { classe: 'noeud-nom selectionnable', texteBrut: TB.noeud(n.nom, n.adresse) }),
    n.sorties.length > 1 ? el('fieldset', { classe: 'sorties-noeud' }, el('legend', { texte: TB.quelleSortie }),
      n.sorties.map((s) => {
        const radio = el('input', { type: 'radio', name: nomRadio, checked: w.sorties[n.adresse] === s.rang, onchange: () => poser(w.sorties, n.adresse, s.rang) });
        return el('label', {}, radio, ' ', BC.sortie(s.rang));
      })) : null,
    bouton(TB.utiliserCeluiCi, {
      classe: 'bouton petit principal',
      onclick: () => {
        const sortie = n.sorties.find((s) => s.rang === w.sorties[n.adresse]);
        mettreALEssai(w, { modele: mr ? mr.id : 'art-net', adresse: n.adresse, univers: sortie ? sortie.univers : 0, confirme: '' });
      },
    }));
}

function etapeAdresseReseau(w, mr) {
  const adresse = el('input', { type: 'text', classe: 'champ', inputmode: 'decimal', spellcheck: 'false', placeholder: '192.168.1.50', 'aria-label': TB.adresse });
  adresse.value = w.adresse;
  adresse.addEventListener('input', () => { w.adresse = adresse.value; });
  const univers = el('input', { type: 'number', classe: 'champ petit-nombre', min: 0, max: 32767, step: 1, 'aria-label': TB.univers });
  univers.value = w.univers;
  univers.addEventListener('input', () => { w.univers = univers.value; });
  ouvrirEtape(w, {
    etape: 2, tenace: true,
    contenu: [el('label', { classe: 'champ-etiquete' }, el('span', { texte: TB.adresse }), adresse), el('p', { classe: 'aide', texte: TB.adresseAide }),
      el('label', { classe: 'champ-etiquete' }, el('span', { texte: TB.univers }), univers), el('p', { classe: 'aide', texte: TB.universAide })],
    boutons: [boutonAnnuler(), { texte: TB.retour, action: () => { etapeReseauBoitier(w); } }, {
      texte: TB.continuer, principal: true,
      action: async () => {
        const u = Number(univers.value);
        if (univers.value.trim() === '' || !Number.isInteger(u) || u < 0 || u > 32767) {
          message(TB.universHors, 'erreur');
          return false;
        }
        await mettreALEssai(w, { modele: mr ? mr.id : 'art-net', adresse: adresse.value.trim(), univers: u, confirme: '' });
        return false;
      },
    }],
  });
}

// After a trial whose box does not receive yet: follows the state until it does.
function etapeBranchement(w) {
  const tete = el('p', { classe: 'en-attente' }, el('strong'));
  const aide = el('p', { classe: 'aide', texte: TB.premierBranchement });
  const erreur = el('p', { classe: 'alerte-texte' });
  const voila = el('p', { classe: 'voila', hidden: true });
  const peindre = (v) => {
    const code = v ? v.code : '';
    const pret = BC.recoit(code);
    tete.classList.toggle('en-attente', code !== 'occupe' && !pret);
    poserTexte(tete.firstChild, typo(code === 'occupe' ? TB.pris((v && v.lieu) || (w.choix && w.choix.port) || '') : TB.attente));
    aide.hidden = pret || code === 'occupe';
    poserTexte(erreur, code === 'erreur' ? typo(v.texte) : '');
    voila.hidden = !pret;
    poserTexte(voila, pret ? typo(TB.voila(BC.nomCourt(v), v.lieu)) : '');
    const b = boutonSuivant();
    if (b) b.disabled = !pret;
  };
  ouvrirEtape(w, {
    etape: 2, tenace: !w.garde,
    contenu: [tete, aide, erreur, voila],
    boutons: [boutonAnnuler(), boutonRetour(w), { texte: TB.continuer, principal: true, role: 'suivant', action: () => { etapeTestBoitier(w); } }],
    suiveur: { temoin: voila, etat: peindre },
  });
  peindre(derniereVueBoitier);
}

// ---- Step 3: the light test.

function etapeTestBoitier(w) {
  const v = derniereVueBoitier;
  const m = (v && v.modele) || BC.trouver(catalogueBoitierLu || [], w.choix && w.choix.modele);
  const ligne = ligneEtatBoitier(v);
  const lampes = lampesDeclarees();
  const avant = [aideConforme(w, m), m && m.note ? el('p', { classe: 'aide', texte: m.note }) : null, ligne];
  const suiveur = { temoin: ligne, etat: (x) => ligne.peindre(x) };
  const garderEssai = async (confirme) => garderBoitier(Object.assign({}, w.choix, { confirme }));
  if (!lampes.length) {
    ouvrirEtape(w, {
      etape: 3, tenace: !w.garde, suiveur,
      contenu: [avant, el('p', { texte: TB.pret })],
      boutons: [boutonAnnuler(),
        { texte: TB.plusTard, action: async () => { if (!(await garderEssai(''))) return false; message(TB.note, 'ok'); return true; } },
        { texte: TB.premiereLampe, principal: true, action: async () => { if (!(await garderEssai(''))) return false; ajouterLampe(); return true; } }],
    });
    return;
  }
  if (!lampes.some((l) => l.id === w.lampe)) w.lampe = lampes[0].id;
  const lampe = () => lampes.find((l) => l.id === w.lampe) || lampes[0];
  const phrase = el('strong', { texte: TB.clignote(lampe().nom) });
  const autre = lampes.length > 1 ? el('select', { classe: 'autre-lampe', 'aria-label': TB.autreLampe },
    lampes.map((l) => el('option', { value: l.id, selected: l.id === w.lampe }, l.nom))) : null;
  if (autre) {
    autre.addEventListener('change', () => {
      w.lampe = autre.value;
      phrase.textContent = typo(TB.clignote(lampe().nom));
      faireClignoter(w.lampe);
    });
  }
  ouvrirEtape(w, {
    etape: 3, tenace: !w.garde, suiveur,
    contenu: [avant, el('p', {}, phrase, ' ', TB.laVoyezVous), autre ? el('label', { classe: 'champ-etiquete' }, el('span', { texte: TB.autreLampe }), autre) : null],
    boutons: [boutonAnnuler(),
      { texte: TB.non, action: () => { w.transmis = true; depannerBoitier(w.lampe, { essai: w.garde ? null : w.choix }); } },
      { texte: TB.refaire, action: async () => { await faireClignoter(w.lampe); return false; } },
      { texte: TB.oui, principal: true, action: async () => { if (!(await garderEssai(BC.aujourdhui()))) return false; message(TB.regle, 'ok'); return true; } }],
  });
  faireClignoter(w.lampe);
}

// "Essayer le boîtier" of the settings: the saved choice, straight to the test when it
// receives, else to its connection step.
async function essayerBoitier() {
  const v = await etatBoitier();
  const c = (v && v.choix) || {};
  if (!v || BC.ouvreLeChoix(v.code) || c.modele === 'sans') {
    choisirBoitier();
    return;
  }
  const w = nouvelleFenetreBoitier();
  w.garde = true;
  w.vuConforme = true;
  w.choix = BC.choixDeVue(c);
  if (BC.recoit(v.code)) etapeTestBoitier(w);
  else etapeBranchement(w);
}
