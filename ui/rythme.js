// The rhythm page: the top-bar button "Rythme", the banner of the Lampes and Plan screens and
// the window "Au rythme de la musique". The shell listens and makes the lamps flash; this
// page keeps the listening choices in the document, sends them, and shows what the status
// snapshot says of who listens and what this PC hears. Nothing here touches the scene.

// The open window's elements and view state, or null when it is closed.
let vueRythme = null;
// The key (source|entree|eteint) last drawn in the top bar and the banner.
let rythmeAffiche = null;
// { entree, micro } of the last listening the shell accepted, or null.
let rythmeAccepte = null;
// The device list is being asked for.
let rythmeSOuvre = false;

const T_RYTHME = TEXTES_RYTHME;

function choixCourantRythme() {
  return choixRythme(D);
}

// ---- Top bar and banner, on every poll (called last by the frame).

function rythmeApercu(a) {
  const barre = barreRythme(rythmeAffiche, a);
  if (barre.cle !== rythmeAffiche) {
    if (barre.repris) message(T_RYTHME.repris);
    rythmeAffiche = barre.cle;
    boutonRythme(barre);
  }
  if (vueRythme) peindreFenetreRythme(vueRythme, a);
}

function boutonRythme(barre) {
  const b = document.getElementById('rythme');
  b.classList.toggle('actif', barre.actif);
  b.title = typo(barre.titre);
  document.getElementById('bandeau-rythme').hidden = !barre.actif;
  poserTexte(document.getElementById('rythme-texte'), barre.texte);
}

// ---- Changes of the choices.

// A changed choice is saved soon and, while this PC listens, sent at once; it never starts
// the rhythm.
function suivreRythme() {
  enregistrerBientot();
  if (vueRythme && vueRythme.source === 'pc') reglerRythme();
}

const reglerRythme = creerReglageUnique(async () => {
  const choix = choixCourantRythme();
  const voulu = { entree: choix.entree, micro: choix.micro };
  try {
    // false: this PC no longer holds the rhythm; the next poll shows it.
    if ((await invoke('ecoute_regler', demandeRythme(D.lampes, choix))) === true) rythmeAccepte = voulu;
  } catch (e) {
    message(e, 'erreur');
    const maintenant = choixCourantRythme();
    if (maintenant.entree !== voulu.entree || maintenant.micro !== voulu.micro) return;
    Object.assign(maintenant, choixRepris(voulu, rythmeAccepte, dernierApercu));
    if (vueRythme) rendreEntreeRythme(vueRythme);
    enregistrerBientot();
  }
});

function choisirEntreeRythme(entree) {
  const choix = choixCourantRythme();
  if (entree === choix.entree) return;
  choix.entree = entree;
  if (vueRythme) rendreEntreeRythme(vueRythme);
  suivreRythme();
}

function changerLampesRythme(sans) {
  const tenu = !!vueRythme && (vueRythme.source === 'pc' || vueRythme.attente);
  const refus = refusLampes(D.lampes, sans, tenu);
  if (refus) {
    message(refus);
    return;
  }
  choixCourantRythme().sans = sans;
  if (vueRythme) peindreLampesRythme(vueRythme);
  suivreRythme();
}

// ---- The window.

async function ouvrirRythme() {
  if (!documentPret() || rythmeSOuvre) return;
  if (lampesDeclarees().length === 0) {
    message(T_RYTHME.sansLampe);
    return;
  }
  rythmeSOuvre = true;
  const avant = etatFenetre.boite;
  let reponse = null;
  let recue = false;
  try {
    reponse = await invoke('ecoute_appareils');
    recue = true;
  } catch (e) {
    /* the lists stay unknown: the window claims neither "no microphone" nor "no output" */
  } finally {
    rythmeSOuvre = false;
  }
  if (etatFenetre.boite !== avant) return;
  const { micros, sortie } = appareilsRythme(reponse, recue);
  construireFenetreRythme(vueRythmeNeuve(micros, sortie));
}

function construireFenetreRythme(vue) {
  const choix = choixCourantRythme();
  vue.el = {};
  vue.el.acte = el('p', { classe: 'avertissement' });
  vue.el.entree = el('div');
  vue.el.zone = el('div', { classe: 'rythme-zone' });
  vue.el.retard = el('div', { classe: 'section' }, curseur({
    etiquette: T_RYTHME.retard, min: 0, max: 400, pas: 10, valeur: choix.retard, format: texteRetard,
    surChange: (v) => {
      choixCourantRythme().retard = v;
      suivreRythme();
    },
  }), el('p', { classe: 'aide', texte: T_RYTHME.aideRetard }));
  vue.el.lampes = el('div', { classe: 'rythme-lampes' });
  const gauche = el('div', { classe: 'rythme-colonne' },
    section(T_RYTHME.quiEcoute, vue.el.entree, vue.el.zone),
    vue.el.retard,
    sectionEntendRythme(vue));
  const droite = el('div', { classe: 'rythme-colonne' },
    section(T_RYTHME.lampesTitre,
      el('div', { classe: 'rangee' },
        bouton(T_RYTHME.toutes, { classe: 'bouton petit', onclick: () => changerLampesRythme([]) }),
        bouton(T_RYTHME.aucune, { classe: 'bouton petit', onclick: () => changerLampesRythme(lampesDeclarees().map((l) => l.id)) })),
      vue.el.lampes,
      el('p', { classe: 'aide', texte: T_RYTHME.aideLampes })),
    sectionSensibiliteRythme(choix));
  const boite = fenetre(T_RYTHME.titreFenetre, [el('p', { classe: 'aide', texte: T_RYTHME.intro }), vue.el.acte,
    el('div', { classe: 'rythme-colonnes' }, gauche, droite)], [
    { texte: T_RYTHME.fermer },
    { texte: T_RYTHME.arreterLeRythme, libre: true, action: () => arreterRythmeFenetre(vue).then(() => false) },
    { texte: T_RYTHME.demarrer, principal: true, attente: T_RYTHME.demarrage, action: () => demarrerRythme(vue).then(() => false) },
  ], { large: true, quandFermee: () => { if (vueRythme === vue) vueRythme = null; } });
  const [, arreter, principal] = boite.querySelector('.boite-boutons').children;
  Object.assign(vue.el, { arreter, principal });
  rendreEntreeRythme(vue);
  peindreLampesRythme(vue);
  vueRythme = vue;
  peindreBoutonsRythme(vue);
  if (dernierApercu) peindreFenetreRythme(vue, dernierApercu);
}

function sectionEntendRythme(vue) {
  vue.el.puce = el('span', { classe: 'puce' });
  vue.el.pastille = el('span', { classe: 'rythme-pastille', title: T_RYTHME.pastille, 'aria-hidden': 'true' });
  vue.el.niveau = el('div', { classe: 'rythme-niveau' });
  vue.el.appareil = el('p', { classe: 'aide rythme-appareil', hidden: true });
  vue.el.phrase = el('p', { classe: 'rythme-phrase', role: 'status' });
  vue.el.boutonAutre = bouton('', {
    classe: 'bouton petit',
    onclick: () => {
      if (vue.autre) choisirEntreeRythme(vue.autre);
    },
  });
  vue.el.autreLigne = el('div', { classe: 'rangee', hidden: true }, vue.el.boutonAutre);
  vue.el.alerteAutre = el('p', { classe: 'avertissement' });
  return section(T_RYTHME.entendTitre,
    el('div', { classe: 'rythme-etat' }, vue.el.puce, vue.el.pastille),
    el('div', { classe: 'rythme-jauge' }, vue.el.niveau),
    vue.el.appareil, vue.el.phrase, vue.el.autreLigne, vue.el.alerteAutre);
}

function sectionSensibiliteRythme(choix) {
  return el('div', { classe: 'section' }, curseur({
    etiquette: T_RYTHME.sensibilite, min: 1, max: 10, pas: 1, valeur: choix.sensibilite, format: texteSensibilite,
    surChange: (v) => {
      choixCourantRythme().sensibilite = v;
      suivreRythme();
    },
  }), el('div', { classe: 'rythme-bornes' },
    el('span', { texte: T_RYTHME.sensibiliteBas }), el('span', { texte: T_RYTHME.sensibiliteHaut })),
  el('p', { classe: 'aide', texte: T_RYTHME.aideSensibilite }));
}

// The input choice and its device zone, redrawn on clicks only: the poll never touches
// them, so that an open list does not close under the pointer.
function rendreEntreeRythme(vue) {
  const c = choixCourantRythme();
  remplacer(vue.el.entree, choix(T_RYTHME.entrees, c.entree, choisirEntreeRythme, { etiquette: T_RYTHME.quiEcoute }));
  const z = zoneAppareilsRythme(c, vue.micros, vue.sortie);
  let liste = null;
  if (z.options) {
    liste = el('select', { classe: 'champ', 'aria-label': T_RYTHME.listeMicros });
    for (const [valeur, mots] of z.options) liste.appendChild(el('option', { value: valeur, texteBrut: mots }));
    liste.value = c.micro;
    liste.addEventListener('change', () => {
      choixCourantRythme().micro = liste.value;
      rendreEntreeRythme(vue);
      const nouvelle = vue.el.zone.querySelector('select');
      if (nouvelle) nouvelle.focus();
      suivreRythme();
    });
  }
  remplacer(vue.el.zone,
    el('p', { classe: 'aide', texte: z.aide }),
    el('p', { classe: 'alerte-texte', texte: z.alerte }),
    liste ? el('label', { classe: 'rythme-liste' }, el('span', { texte: T_RYTHME.listeMicros }), liste) : null,
    el('p', { classe: 'avertissement', texte: z.remplace }),
    el('p', { classe: 'avertissement', texte: z.bluetooth }));
  vue.el.retard.hidden = c.entree !== 'sortie';
}

// One toggle per lamp, pressed while the lamp follows the rhythm.
function peindreLampesRythme(vue) {
  const sans = new Set(choixCourantRythme().sans);
  remplacer(vue.el.lampes, lampesDeclarees().map((l) => el('button', {
    type: 'button', classe: 'rythme-lampe', 'aria-pressed': !sans.has(l.id),
    onclick: () => {
      const c = choixCourantRythme();
      changerLampesRythme(c.sans.includes(l.id) ? c.sans.filter((id) => id !== l.id) : c.sans.concat([l.id]));
    },
  }, icone('coche'), el('span', { texteBrut: l.nom }))));
}

// What the poll shows in the open window; texts, classes and hidden flags are written only
// when they change.
function peindreFenetreRythme(vue, a) {
  const choix = choixCourantRythme();
  const s = etatFenetreRythme(vue, a, Date.now(), choix);
  if (vue.el.puce.className !== s.puce) vue.el.puce.className = s.puce;
  poserTexte(vue.el.puce, s.mot);
  if (s.bat) battreRythme(vue.el.pastille);
  const largeur = s.jauge + '%';
  if (vue.el.niveau.style.width !== largeur) vue.el.niveau.style.width = largeur;
  poserTexte(vue.el.appareil, s.appareil);
  montrerRythme(vue.el.appareil, s.appareil !== '');
  poserTexte(vue.el.phrase, s.phrase);
  poserTexte(vue.el.boutonAutre.lastChild, s.texteAutre);
  montrerRythme(vue.el.autreLigne, s.autre !== null);
  poserTexte(vue.el.alerteAutre, s.alerteAutre);
  poserTexte(vue.el.acte, s.acte);
  peindreBoutonsRythme(vue, s.boutons);
}

function montrerRythme(element, visible) {
  if (element.hidden === visible) element.hidden = !visible;
}

function battreRythme(pastille) {
  pastille.classList.add('bat');
  clearTimeout(pastille.minuterie);
  pastille.minuterie = setTimeout(() => pastille.classList.remove('bat'), 90);
}

function peindreBoutonsRythme(vue, b = boutonsRythme(vue)) {
  montrerRythme(vue.el.arreter, b.arreterVisible);
  montrerRythme(vue.el.principal, b.principalVisible);
  poserTexte(vue.el.principal.lastChild, b.principal);
}

// "Démarrer": saves the document, then asks the shell to listen with the choices as they
// stand. "Arrêter le rythme" during the start cancels it: nothing is sent when it comes
// before the request, and the rhythm is stopped again once a request on its way answers.
async function demarrerRythme(vue) {
  if (lampesAuRythme(D.lampes, choixCourantRythme()).length === 0) {
    message(T_RYTHME.aucuneLampe);
    return;
  }
  vue.attente = true;
  vue.annule = false;
  peindreBoutonsRythme(vue);
  try {
    await enregistrer();
    if (vue.annule) return;
    const choix = choixCourantRythme();
    const voulu = { entree: choix.entree, micro: choix.micro };
    const envoyee = demandeRythme(D.lampes, choix);
    let echec = null;
    try {
      await invoke('ecoute_debut', envoyee);
    } catch (e) {
      echec = e;
    }
    if (vue.annule) {
      await invoke('rythme_arret').catch((e) => message(e, 'erreur'));
      return;
    }
    if (echec !== null) {
      message(echec, 'erreur');
      return;
    }
    rythmeAccepte = voulu;
    if (JSON.stringify(demandeRythme(D.lampes, choixCourantRythme())) !== JSON.stringify(envoyee)) reglerRythme();
  } finally {
    vue.attente = false;
    vue.annule = false;
    peindreBoutonsRythme(vue);
    apercu();
  }
}

async function arreterRythmeFenetre(vue) {
  if (vue.attente) vue.annule = true;
  peindreBoutonsRythme(vue);
  try {
    await invoke('rythme_arret');
  } catch (e) {
    message(e, 'erreur');
  }
  apercu();
}

document.getElementById('rythme').addEventListener('click', ouvrirRythme);

// The shell says so only when this PC's listening stopped by itself (its device gone).
listen('ecoute', (charge) => {
  if (charge && typeof charge.texte === 'string') message(charge.texte);
});
