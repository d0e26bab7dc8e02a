// The box pages' shared part: reading and keeping the box state and catalogue, trials
// and choices, the one clock that follows the state while some box element is visible,
// the top chip, the home step, the settings rubric "Boîtier DMX" and the list of boxes.
// The windows of choosing, testing and troubleshooting are in boitier-fenetres.js.

if (!possede(ICONES, 'reseau')) {
  ICONES.reseau = [['r', 9, 3, 6, 5, 1.2], ['r', 3, 16, 6, 5, 1.2], ['r', 15, 16, 6, 5, 1.2], 'M12 8v4M6 16v-4h12v4'];
}
if (!possede(ICONES, 'question')) {
  ICONES.question = [['c', 12, 12, 8.5], 'M9.6 9.6a2.5 2.5 0 1 1 3.4 2.3c-.6.3-1 .9-1 1.6v.4M12 17v.3'];
}

const TB = TEXTES_BOITIER;
const BC = BoitierCalcul;

let catalogueBoitierLu = null;
let lectureCatalogueBoitier = null;
let derniereVueBoitier = null;
let essaiBoitier = null;
let reprendreAnnulation = null;
let avanceBoitierOuvert = false;

// ---- Reading and keeping.

function catalogueBoitier() {
  if (catalogueBoitierLu) return Promise.resolve(catalogueBoitierLu);
  if (!lectureCatalogueBoitier) {
    lectureCatalogueBoitier = invoke('boitier_catalogue').then((r) => (r && Array.isArray(r.modeles) ? r.modeles : []), () => [])
      .then((modeles) => {
        catalogueBoitierLu = modeles;
        return modeles;
      });
  }
  return lectureCatalogueBoitier;
}

function garderVue(v) {
  if (v && typeof v === 'object' && !Array.isArray(v)) derniereVueBoitier = v;
  return derniereVueBoitier;
}

function etatBoitier() {
  return invoke('boitier_etat').then(garderVue, () => derniereVueBoitier);
}

const attendre = (ms) => new Promise((ok) => setTimeout(ok, ms));

// The state once the output took up the latest change (at most `max` ms).
async function etatEnPlaceBoitier(max = 3000) {
  const fin = Date.now() + max;
  let v = await etatBoitier();
  while (v && v.enPlace === false && Date.now() < fin) {
    await attendre(150);
    v = await etatBoitier();
  }
  return v;
}

async function annulerEssaiBoitier() {
  clearTimeout(reprendreAnnulation);
  reprendreAnnulation = null;
  const essai = essaiBoitier;
  if (!essai) return;
  try {
    garderVue(await invoke('boitier_essayer', { choix: null }));
    if (essaiBoitier === essai) essaiBoitier = null;
  } catch (e) {
    const v = await etatBoitier();
    if (v && v.provisoire === true && essaiBoitier === essai) reprendreAnnulation = setTimeout(annulerEssaiBoitier, 2000);
    else if (essaiBoitier === essai) essaiBoitier = null;
  }
  relireBoitier();
}

async function garderBoitier(choix) {
  try {
    garderVue(await invoke('boitier_choisir', { choix }));
  } catch (e) {
    message(e, 'erreur');
    return false;
  }
  clearTimeout(reprendreAnnulation);
  reprendreAnnulation = null;
  essaiBoitier = null;
  relireBoitier();
  return true;
}

// The snapshot form of a box description, for the chip's tint.
function apercuDeVue(v) {
  return v ? { boitierCode: v.code, branche: v.branche, boitier: v.texte } : {};
}

// ---- The clock: one for the page, ticking while a followed element is visible.

const suiveursBoitier = new Set();
let horlogeBoitier = null;
let ticsBoitier = 0;
let lectureEtatEnVol = false;
let lectureReseauEnVol = false;

// follower: { temoin, etat(vue), reseau(reponse), vite }; answers the function that stops it.
function suivreBoitier(suiveur) {
  suiveur.depuis = Date.now();
  suiveur.pose = false;
  suiveursBoitier.add(suiveur);
  setTimeout(() => {
    if (suiveursBoitier.has(suiveur) && suiveur.etat && derniereVueBoitier && suiveur.temoin.isConnected) suiveur.etat(derniereVueBoitier);
    ticBoitier(true);
  }, 0);
  return () => suiveursBoitier.delete(suiveur);
}

function relireBoitier() {
  if (suiveursBoitier.size) ticBoitier(true);
}

function distribuer(suiveurs, cle, valeur) {
  for (const s of suiveurs) {
    if (!suiveursBoitier.has(s) || !s[cle]) continue;
    try {
      s[cle](valeur);
    } catch (e) {
      console.error(e);
    }
  }
}

function ticBoitier(force) {
  const maintenant = Date.now();
  for (const s of [...suiveursBoitier]) {
    const dans = s.temoin.isConnected;
    if (dans) s.pose = true;
    if ((s.pose && !dans) || (!s.pose && maintenant - s.depuis > 5000)) suiveursBoitier.delete(s);
  }
  const actifs = [...suiveursBoitier].filter((s) => s.temoin.isConnected && s.temoin.getClientRects().length > 0);
  if (!actifs.length) {
    clearInterval(horlogeBoitier);
    horlogeBoitier = null;
    return;
  }
  if (!horlogeBoitier) horlogeBoitier = setInterval(() => ticBoitier(false), 1000);
  ticsBoitier++;
  if (actifs.some((s) => s.etat) && !lectureEtatEnVol && (force || ticsBoitier % 2 === 0 || actifs.some((s) => s.vite))) {
    lectureEtatEnVol = true;
    invoke('boitier_etat').then((v) => {
      if (garderVue(v) === v) distribuer(actifs, 'etat', v);
    }, () => {}).finally(() => {
      lectureEtatEnVol = false;
    });
  }
  if (actifs.some((s) => s.reseau) && !lectureReseauEnVol) {
    lectureReseauEnVol = true;
    invoke('boitier_reseau').then((r) => distribuer(actifs, 'reseau', r), () => {}).finally(() => {
      lectureReseauEnVol = false;
    });
  }
}

quandVue.push(() => relireBoitier());

// ---- The top chip and the home step.

function teinteBoitier(a) {
  return BC.pastille(a).teinte;
}

function boitierApercu(a) {
  const p = BC.pastille(a);
  poserTexte(document.getElementById('boitier-texte'), typo(p.court));
  document.getElementById('boitier').className = 'pilule-boitier etat-boitier' + (p.teinte ? ' ' + p.teinte : '');
}

function clicBoitier() {
  const code = dernierApercu ? dernierApercu.boitierCode : derniereVueBoitier && derniereVueBoitier.code;
  if (BC.ouvreLeChoix(code)) choisirBoitier();
  else ouvrirReglages('boitier');
}

function accueilBoitier() {
  const phrase = el('p', { classe: 'accueil-boitier', 'aria-live': 'polite' });
  const bout = bouton('', { classe: 'bouton petit bouton-accueil-boitier', icone: 'prise', onclick: () => choisirBoitier() });
  const peindre = (v) => {
    poserTexte(phrase, typo(BC.phraseAccueil(v, catalogueBoitierLu || [])));
    poserTexte(bout.lastChild, typo(BC.boutonAccueil(v)));
  };
  peindre(derniereVueBoitier);
  suivreBoitier({ temoin: phrase, etat: peindre });
  catalogueBoitier().then(() => peindre(derniereVueBoitier));
  return [phrase, bout];
}

// ---- Shared pieces of the box pages.

// A state line: the chip's light and the full sentence, tinted as the chip.
function ligneEtatBoitier(v) {
  const ligne = el('div', { classe: 'ligne-etat' }, el('span', { classe: 'voyant', 'aria-hidden': 'true' }), el('span', { classe: 'texte-etat' }));
  ligne.peindre = (vue) => {
    ligne.className = 'ligne-etat etat-boitier ' + (vue ? BC.pastille(apercuDeVue(vue)).teinte : '');
    poserTexte(ligne.lastChild, typo(vue ? vue.texte : 'Recherche du boîtier…'));
  };
  ligne.peindre(v);
  return ligne;
}

function puceStatut(m) {
  const s = BC.statut(m);
  return el('span', { classe: 'puce' + (s.classe ? ' ' + s.classe : ''), title: s.phrase || null, texte: s.mot });
}

function banniereNouvelleAdresse(v) {
  const n = BC.nouvelleAdresse(v);
  if (!n) return null;
  return el('div', { classe: 'banniere en-avant' }, icone('reseau'), el('span', { texte: TB.nouvelleAdresse(n.nom, n.adresse) }),
    bouton(TB.utiliserNouvelle, {
      classe: 'bouton petit principal',
      onclick: async () => {
        const choix = (derniereVueBoitier && derniereVueBoitier.choix) || {};
        if (await garderBoitier({ modele: choix.modele, univers: Number.isInteger(choix.univers) ? choix.univers : 0, adresse: n.adresse, confirme: '' })) {
          message(TB.note, 'ok');
          rendreReglages();
        }
      },
    }));
}

// ---- The settings rubric "Boîtier DMX".

function signatureBoitier(v, modeles) {
  const c = (v && v.choix) || {};
  const m = v && (v.modele || BC.trouver(modeles, c.modele));
  const ports = m ? BC.portsDuModele(v, m.id).map((p) => p.port) : [];
  return JSON.stringify([c.modele, c.port, c.adresse, c.univers, v && v.provisoire, v && v.origine, ports, v && v.nouvelleAdresse]);
}

async function pageBoitier(corps) {
  const [modeles, v] = await Promise.all([catalogueBoitier(), etatBoitier()]);
  if (rubrique !== 'boitier' || !corps.isConnected) return;
  const c = (v && v.choix) || {};
  const modele = (v && v.modele) || BC.trouver(modeles, c.modele);
  const reseau = !!modele && modele.liaison === 'reseau';
  const origine = !!v && (v.origine === true || c.modele === 'origine');
  const rien = !v || !c.modele || v.code === 'inconnu';
  const ligne = ligneEtatBoitier(v);
  suivreTemoinBoitierReglages(ligne);
  const signature = signatureBoitier(v, modeles);
  suivreBoitier({
    temoin: ligne,
    etat: (nouvelle) => {
      if (signatureBoitier(nouvelle, modeles) !== signature && rubrique === 'boitier' && vueCourante() === 'reglages') rendreReglages();
    },
  });
  let nom = TB.aucunChoisi;
  if (origine) nom = TB.rechercheAuto;
  else if (c.modele === 'sans') nom = TB.sansBoitier;
  else if (!rien) nom = modele ? modele.nom : c.modele;
  const essayable = !!v && (origine || BC.pilotable(modele));
  remplacer(corps,
    teteRubrique(TB.pageTitre, TB.pageTexte),
    bloc(TB.votreBoitier,
      el('div', { classe: 'boitier-choisi' }, icone(reseau ? 'reseau' : 'prise'),
        el('div', {}, modele && !origine ? el('span', { classe: 'marque-boitier', texte: modele.marque }) : null, el('strong', { texte: nom })),
        modele && !origine ? puceStatut(modele) : null,
        v && v.provisoire ? el('span', { classe: 'puce accent', texte: TB.aLEssai }) : null),
      origine ? el('p', { classe: 'aide', texte: TB.origineTexte }) : null,
      ligne,
      banniereNouvelleAdresse(v),
      el('div', { classe: 'rangee' },
        essayable ? bouton(TB.essayerLeBoitier, { icone: 'cible', onclick: () => essayerBoitier() }) : null,
        bouton(rien || c.modele === 'sans' ? TB.choisirMonBoitier : TB.changerDeBoitier, { icone: 'prise', onclick: () => choisirBoitier() }),
        bouton(TB.trouver, { icone: 'recherche', onclick: () => depannerBoitier(null) }))),
    bloc(TB.bonASavoir, TB.bonASavoirTextes.map((t) => el('p', { classe: 'aide', texte: t }))),
    bloc(TB.siAucune, TB.siAucuneTextes.map((t) => el('p', { classe: 'aide', texte: t }))),
    bloc(null, sectionAvancee(v, modele, reseau, origine),
      bouton(TB.lienCatalogue, { classe: 'bouton discret lien-catalogue', icone: 'livre', onclick: () => catalogueBoitiers() })));
}

function sectionAvancee(v, modele, reseau, origine) {
  const c = (v && v.choix) || {};
  const details = el('details', { classe: 'avance-boitier', open: avanceBoitierOuvert });
  details.addEventListener('toggle', () => {
    avanceBoitierOuvert = details.open;
  });
  const morceaux = [el('summary', { texte: TB.avance }), el('p', { classe: 'aide', texte: TB.avanceAide })];
  if (!reseau) {
    const vitesse = el('select', { 'aria-label': TB.vitesse }, TB.vitesses.map(([n, mot]) => el('option', { value: n, selected: n === D.vitesseBoitier }, mot)));
    vitesse.addEventListener('change', async () => {
      D.vitesseBoitier = Number(vitesse.value);
      if (await enregistrer()) message(TB.vitesseNote);
    });
    morceaux.push(el('label', { classe: 'champ-etiquete' }, el('span', { texte: TB.vitesse }), vitesse));
  }
  if (!reseau && modele && !origine && BC.pilotable(modele)) {
    const ports = BC.portsDuModele(v, modele.id).map((p) => p.port);
    const options = ports.map((p) => el('option', { value: p, selected: p === c.port }, p));
    if (c.port && !ports.includes(c.port)) options.unshift(el('option', { value: c.port, selected: true }, TB.priseAbsente(c.port)));
    const prise = el('select', { 'aria-label': TB.prise }, options);
    prise.addEventListener('change', async () => {
      if (await garderBoitier({ modele: modele.id, port: prise.value, confirme: '' })) {
        message(TB.note, 'ok');
        rendreReglages();
      }
    });
    morceaux.push(el('label', { classe: 'champ-etiquete' }, el('span', { texte: TB.prise }), prise));
  }
  if (reseau) {
    const adresse = el('input', { type: 'text', classe: 'champ', inputmode: 'decimal', spellcheck: 'false', placeholder: '192.168.1.50', 'aria-label': TB.adresse });
    adresse.value = c.adresse || '';
    const univers = el('input', { type: 'number', classe: 'champ petit-nombre', min: 0, max: 32767, step: 1, 'aria-label': TB.universCourt });
    univers.value = String(Number.isInteger(c.univers) ? c.univers : 0);
    morceaux.push(el('div', { classe: 'rangee' },
      el('label', { classe: 'champ-etiquete' }, el('span', { texte: TB.adresse }), adresse),
      el('label', { classe: 'champ-etiquete' }, el('span', { texte: TB.universCourt }), univers),
      bouton(TB.appliquer, {
        onclick: async () => {
          const u = Number(univers.value);
          if (univers.value.trim() === '' || !Number.isInteger(u) || u < 0 || u > 32767) {
            message(TB.universHors, 'erreur');
            return;
          }
          if (await garderBoitier({ modele: modele.id, adresse: adresse.value.trim(), univers: u, confirme: '' })) message(TB.note, 'ok');
        },
      })));
  }
  ajouterEnfants(details, morceaux);
  return details;
}

// ---- The window of all boxes: the help page of the boxes.

async function catalogueBoitiers() {
  const modeles = await catalogueBoitier();
  fenetre(TB.catalogueTitre, BC.groupes(modeles).map((g) => el('section', { classe: 'groupe-boitiers' }, el('h3', { texte: g.titre }),
    g.modeles.map((m) => {
      const s = BC.statut(m);
      return el('div', { classe: 'ligne-boitier' },
        el('span', { classe: 'marque-boitier', texte: m.marque }), el('strong', { texte: m.nom }), puceStatut(m),
        s.phrase ? el('p', { classe: 'aide', texte: s.phrase }) : null,
        el('p', { texte: m.reconnaitre }), m.note ? el('p', { classe: 'aide', texte: m.note }) : null);
    }))), [{ texte: TB.fermer }], { large: true });
}

// A trial that a reloaded page forgot is ended once.
window.addEventListener('load', () => {
  etatBoitier().then((v) => {
    if (v && v.provisoire === true) {
      essaiBoitier = BC.choixDeVue(v.choix);
      annulerEssaiBoitier();
    }
  });
});
