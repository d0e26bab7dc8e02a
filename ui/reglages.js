// The Réglages page: one rubric per subject (the lamps and lamp types, the DMX box, the
// ambiances, the phones, the backups, the program), drawn when shown, redrawn after changes
// made elsewhere, with the live box line and lamp discs painted from the poll.

const RUBRIQUES = [
  ['lampes', 'Mes lampes', 'lampe'], ['boitier', 'Boîtier DMX', 'prise'], ['ambiances', 'Ambiances', 'palette'],
  ['telephone', 'Téléphone', 'telephone'], ['sauvegardes', 'Sauvegardes', 'horloge'], ['apropos', 'À propos', 'info'],
];

let rubrique = 'lampes';
let VERSION = '';
let generationReglages = 0;
// Live parts of the shown rubric: the box line (set by the box page) and the lamp discs.
let temoinBoitierReglages = null;
let disquesReglages = new Map();
// The phone section's poll, running while that section is shown.
let minuterieTelephone = null;

invoke('version').then((v) => {
  VERSION = typeof v === 'string' ? v : '';
}, () => {
  VERSION = '';
});

function ouvrirReglages(r) {
  if (r) rubrique = r;
  montrerVue('reglages');
}

// The box page registers its state line here, so that every poll tints it.
function suivreTemoinBoitierReglages(temoin) {
  temoinBoitierReglages = temoin;
}

function teteRubrique(titre, phrase, ...actions) {
  return el('div', { classe: 'tete-rubrique' },
    el('div', {}, el('h2', { texte: titre }), phrase ? el('p', { classe: 'aide', texte: phrase }) : null),
    actions.length ? el('div', { classe: 'rangee' }, actions) : null);
}

function bloc(titre, ...contenu) {
  return el('section', { classe: 'bloc-reglages' }, titre ? el('h3', {}, titre) : null, contenu);
}

async function rendreReglages() {
  if (vueCourante() !== 'reglages' || !documentPret()) return;
  const generation = ++generationReglages;
  arreterTelephone();
  temoinBoitierReglages = null;
  disquesReglages = new Map();
  const racine = document.getElementById('reglages');
  const ancienne = racine.querySelector('.page-reglages');
  const defilement = ancienne ? ancienne.scrollTop : 0;
  const connue = RUBRIQUES.some(([id]) => id === rubrique) ? rubrique : 'lampes';
  const page = el('div', { classe: 'page-reglages' });
  remplacer(racine, el('nav', { classe: 'menu-reglages', 'aria-label': 'Rubriques des réglages' },
    RUBRIQUES.map(([id, nom, ic]) => bouton(nom, {
      classe: 'bouton rubrique', icone: ic, 'aria-pressed': id === connue,
      onclick: () => {
        rubrique = id;
        rendreReglages();
      },
    }))), page);
  const dessins = {
    lampes: rubriqueLampes, boitier: (corps) => pageBoitier(corps), ambiances: rubriqueAmbiances,
    telephone: pageTelephone, sauvegardes: rubriqueSauvegardes, apropos: rubriqueAPropos,
  };
  try {
    await dessins[connue](page, generation);
  } catch (e) {
    console.error(e);
  }
  if (generation === generationReglages) page.scrollTop = defilement;
}

// ---- Mes lampes.

function rubriqueLampes(corps) {
  const lampes = lampesDeclarees();
  const soucis = soucisAdresses();
  const retirees = Array.isArray(D.lampesRetirees) ? D.lampesRetirees : [];
  const problemes = ligneSoucis(lampes, soucis);
  const lignes = lampes.map((l) => ligneLampeReglages(l, soucis.get(l.id)));
  const fiches = Object.values(FICHES);
  const propres = (Array.isArray(D.profils) ? D.profils : []).filter((p) => p && typeof p.id === 'string');
  remplacer(corps,
    teteRubrique('Mes lampes', 'Chaque lampe de la salle : son nom, son modèle et l’adresse DMX réglée sur elle.',
      bouton('Ajouter une lampe', { classe: 'bouton principal', icone: 'plus', onclick: () => ajouterLampe() })),
    bloc(['Votre univers DMX', el('span', { classe: 'compte-canaux', texte: texteCanauxPris(lampes, canauxDe) })],
      bandeUnivers(lampes), problemes ? el('p', { classe: 'alerte-texte', texte: problemes }) : null),
    bloc(null, lignes.length ? lignes
      : el('p', { classe: 'aide', texte: 'Aucune lampe pour l’instant. Ajoutez la première : son modèle, un nom, son adresse, et elle clignote pour confirmer.' })),
    retirees.length ? bloc('Lampes retirées',
      el('p', { classe: 'aide', texte: 'Leurs réglages dans vos ambiances sont gardés : remise, une lampe retrouve tout.' }),
      el('div', { classe: 'rangee' }, retirees.map((r) => bouton('Remettre ' + r.nom, { classe: 'bouton petit', icone: 'retour', onclick: () => remettreLampe(r) })))) : null,
    bloc(['Mes fiches', bouton('Créer une fiche', { classe: 'bouton petit', icone: 'plus', onclick: () => editerFiche() })],
      el('p', { classe: 'aide', texte: 'La fiche d’une lampe dit ce que fait chacun de ses canaux. Orvanel en livre ' + fiches.filter((f) => f.integree).length
        + ' ; pour une lampe qui n’y est pas, créez la sienne d’après sa notice, ou partez d’une fiche proche.' }),
      propres.map(ligneFicheReglages),
      bouton('Partir d’une fiche livrée…', {
        classe: 'bouton petit', icone: 'copie',
        onclick: () => choisirFiche('Partir d’une fiche livrée', (f) => editerFiche(copieFiche(f, true)), {
          filtre: (f) => !!f.integree,
          avant: el('p', { texte: 'Choisissez la fiche la plus proche de votre lampe : vous en ferez une copie à votre nom, à retoucher d’après sa notice.' }),
        }),
      })));
  if (dernierApercu) reglagesApercu(dernierApercu);
}

function ligneLampeReglages(l, souci) {
  const fiche = ficheDe(l);
  const disque = el('span', { classe: 'disque-reglages' });
  disquesReglages.set(l.id, disque);
  const n = exemplairesDe(l);
  return el('div', { classe: 'ligne-reglages' }, disque,
    el('div', { classe: 'ligne-noms' }, el('strong', { texte: l.nom }), el('span', { classe: 'aide', texte: fiche ? fiche.nom : 'Fiche introuvable' })),
    souci ? el('span', { classe: 'puce alerte', title: souci, texte: 'à corriger' })
      : el('span', { classe: 'puce', title: 'Canaux ' + plage(l), texte: 'DMX ' + trois(l.adresse) }),
    n > 1 ? el('span', { classe: 'puce', texte: '×' + n }) : null,
    el('div', { classe: 'actions-liste' },
      bouton('Identifier', {
        classe: 'bouton petit', icone: 'cible', title: 'Elle clignote en blanc quelques secondes : pour la trouver dans la salle',
        onclick: () => invoke('reperer', { id: l.id }).then(() => message(l.nom + ' clignote en blanc.'), (e) => message(e, 'erreur')),
      }),
      bouton('Essayer', { classe: 'bouton petit', icone: 'reglages', title: 'Chaque canal à la main, de 0 à 255', onclick: () => essayerLampe(l) }),
      el('button', { type: 'button', classe: 'bouton carre', title: 'Son nom, son adresse, son modèle', 'aria-label': 'Modifier ' + l.nom, onclick: () => modifierLampe(l) }, icone('crayon')),
      el('button', { type: 'button', classe: 'bouton carre discret', title: 'Retirer de l’installation (rien n’est effacé)', 'aria-label': 'Retirer ' + l.nom, onclick: () => retirerLampe(l) }, icone('corbeille'))));
}

function ligneFicheReglages(p) {
  return el('div', { classe: 'ligne-reglages' },
    el('span', { classe: 'icone-fiche' }, icone(possede(ICONES, p.forme) ? p.forme : 'autre')),
    el('div', { classe: 'ligne-noms' }, el('strong', { texte: p.nom }), el('span', { classe: 'aide', texte: p.marque ? p.marque : '—' })),
    el('span', { classe: 'puce', texte: nbCanaux(Array.isArray(p.canaux) ? p.canaux.length : 0) }),
    el('div', { classe: 'actions-liste' },
      bouton('Modifier', { classe: 'bouton petit', icone: 'crayon', title: 'Modifier cette fiche', onclick: () => editerFiche(copieFiche(p, false)) }),
      el('button', { type: 'button', classe: 'bouton carre discret', title: 'Supprimer cette fiche', 'aria-label': 'Supprimer la fiche ' + p.nom, onclick: () => retirerFiche(p) }, icone('corbeille'))));
}

// ---- Ambiances.

function rubriqueAmbiances(corps) {
  const corbeille = Array.isArray(D.corbeille) ? D.corbeille : [];
  remplacer(corps,
    teteRubrique('Ambiances', 'Une ambiance garde toutes les lampes telles qu’elles sont : un clic les remet comme ça.'),
    bloc('Le passage', curseur({
      etiquette: 'Passage d’une ambiance à l’autre', min: 0, max: 10, pas: 0.5, valeur: Number.isFinite(D.fondu) ? D.fondu : 0,
      format: fonduTexte,
      surChange: (v) => {
        D.fondu = v;
        enregistrerBientot();
      },
    })),
    bloc('Ambiances de départ',
      el('p', { classe: 'aide', texte: 'Neuf ambiances faites pour vos lampes : Plein feu, Accueil, Tamisé, Océan, Coucher de soleil, Romantique, Fête, Piste de danse, Orage. Après avoir ajouté des lampes, refaites-les pour qu’elles en tiennent compte (celles d’avant vont à la corbeille).' }),
      bouton('Refaire les ambiances de départ', { icone: 'palette', onclick: refaireAmbiancesDepart })),
    bloc('Corbeille des ambiances', corbeille.length
      ? el('div', { classe: 'rangee' }, corbeille.map((a) => bouton('Remettre « ' + a.nom + ' »', { classe: 'bouton petit', icone: 'retour', onclick: () => remettreAmbiance(a) })))
      : el('p', { classe: 'aide', texte: 'La corbeille est vide.' })));
}

async function remettreAmbiance(a) {
  D.corbeille = (Array.isArray(D.corbeille) ? D.corbeille : []).filter((x) => x !== a);
  D.ambiances = ambiancesDeclarees().concat([a]);
  await enregistrer();
  rendreAmbiances();
  rendreReglages();
}

function refaireAmbiancesDepart() {
  if (!lampesDeclarees().length) {
    message('Déclarez d’abord vos lampes.');
    return;
  }
  fenetre('Refaire les ambiances de départ ?',
    el('p', { texte: 'Celles que vous avez retouchées vont à la corbeille (Réglages → Ambiances). Vos propres ambiances ne bougent pas.' }), [
      { texte: 'Annuler' },
      {
        texte: 'Refaire', principal: true, attente: 'Un instant…',
        action: async () => {
          if (!(await enregistrer())) return false;
          let nouvelles;
          try {
            nouvelles = await invoke('ambiances_de_depart');
          } catch (e) {
            message(e, 'erreur');
            return false;
          }
          const refait = refaireDepart(ambiancesDeclarees(), D.corbeille, nouvelles);
          D.ambiances = refait.ambiances;
          D.corbeille = refait.corbeille;
          if (!(await enregistrer())) return false;
          rendreAmbiances();
          rendreReglages();
          message('Les ambiances de départ sont refaites pour vos lampes.', 'ok');
          return true;
        },
      },
    ]);
}

// ---- Téléphone.

function arreterTelephone() {
  clearInterval(minuterieTelephone);
  minuterieTelephone = null;
}

// The section draws its live zone from the shell's state, now and every second; a zone
// whose signature did not change only has its countdown updated.
function pageTelephone(corps) {
  const zone = el('div', { classe: 'zone-telephone' });
  let signature = null;
  let compte = null;
  async function rendre(etat) {
    let e = etat;
    if (!e) {
      try {
        e = await invoke('telecommande_etat');
      } catch (_) {
        return;
      }
    }
    if (!e || typeof e !== 'object' || !zone.isConnected) return;
    const nouvelle = signatureTelephone(e);
    if (nouvelle === signature) {
      if (compte) poserTexte(compte, minutes(e.reste));
      return;
    }
    signature = nouvelle;
    compte = e.code ? el('strong', { texteBrut: minutes(e.reste) }) : null;
    remplacer(zone, ligneMarcheTelephone(e), blocCodeTelephone(e, compte, rendre), listeTelephones(e, rendre));
  }
  remplacer(corps,
    teteRubrique('Téléphone', 'L’appli Feltanes du téléphone pilote la salle par le Wi-Fi : ambiances, tout éteindre, lumière générale, actes, strobe, rythme de la musique.'),
    bloc('Les téléphones qui pilotent', zone),
    bloc('Comment ça marche',
      el('p', { classe: 'aide', texte: 'Le PC reste allumé avec Orvanel ouvert : c’est toujours lui qui parle aux lampes. Le téléphone et le PC sont sur le même Wi-Fi ; aucun passage par Internet.' }),
      el('p', { classe: 'aide', texte: 'Seuls les téléphones ajoutés ici, avec leur code, sont obéis. Si le PC a un pare-feu, laissez-y passer Orvanel (port 47800 en TCP et port 47801 en UDP), sinon le téléphone ne trouve pas le PC.' })));
  rendre();
  arreterTelephone();
  minuterieTelephone = setInterval(() => rendre(), 1000);
}

function ligneMarcheTelephone(e) {
  if (e.marche !== 'Prête') return el('p', { classe: 'aide', texteBrut: String(e.marche) });
  if (typeof e.adresse !== 'string') {
    return el('p', { texte: 'Prête. Adresse du PC sur le réseau : inconnue (le PC n’est sur aucun réseau ?).' });
  }
  const adresse = e.adresse;
  return el('p', { classe: 'ligne-adresse-pc' }, 'Prête. Adresse du PC sur le réseau : ',
    el('strong', { classe: 'selectionnable', title: 'Port ' + e.port, texteBrut: adresse }), ' ',
    bouton('Copier', {
      classe: 'bouton petit', icone: 'copie', title: 'Copier l’adresse du PC',
      onclick: () => navigator.clipboard.writeText(adresse)
        .then(() => message('L’adresse du PC est copiée.', 'ok'), (err) => message(String(err), 'erreur')),
    }));
}

function blocCodeTelephone(e, compte, rendre) {
  if (!e.code) {
    return bouton('Ajouter un téléphone', {
      classe: 'bouton principal', icone: 'plus',
      onclick: async () => {
        try {
          rendre(await invoke('telecommande_code'));
        } catch (err) {
          message(err, 'erreur');
        }
      },
    });
  }
  return el('div', { classe: 'code-telephone' },
    el('div', { classe: 'chiffres-code', texteBrut: codeEnClair(e.code) }),
    el('p', {}, 'Sur le téléphone, ouvrez l’appli Feltanes : elle trouve le PC toute seule. Tapez ce code. Il vaut encore ', compte, '.'),
    bouton('Annuler', {
      classe: 'bouton petit',
      onclick: async () => {
        await invoke('telecommande_annuler').catch(() => null);
        rendre();
      },
    }));
}

function listeTelephones(e, rendre) {
  const telephones = Array.isArray(e.telephones) ? e.telephones : [];
  if (!telephones.length) return el('p', { classe: 'aide', texte: 'Aucun téléphone pour l’instant.' });
  return el('div', { classe: 'liste-telephones' }, telephones.map((t) => el('div', { classe: 'ligne-reglages' }, icone('telephone'),
    el('span', { classe: 'ligne-noms', texte: t.nom + ', ajouté le ' + jourAjoutTelephone(t.ajoute) }),
    el('div', { classe: 'actions-liste' },
      bouton('Renommer', {
        classe: 'bouton petit', icone: 'crayon', title: 'Donner un nom à ce téléphone',
        onclick: () => demanderNom('Renommer le téléphone', 'Un nom pour le reconnaître :', t.nom, async (nom) => {
          try {
            await invoke('telecommande_renommer', { id: t.id, nom });
          } catch (err) {
            message(err, 'erreur');
          }
          rendre();
        }, 'Par exemple : Téléphone de la salle', 'Renommer'),
      }),
      bouton('Retirer', {
        classe: 'bouton petit danger', title: 'Ce téléphone ne pourra plus rien piloter (il redemandera un code)',
        onclick: async () => {
          try {
            await invoke('telecommande_retirer', { id: t.id });
          } catch (err) {
            message(err, 'erreur');
          }
          rendre();
        },
      })))));
}

// ---- Sauvegardes.

async function rubriqueSauvegardes(corps, generation) {
  const [noms, dossier] = await Promise.all([
    invoke('sauvegardes').then((l) => (Array.isArray(l) ? l : []), () => []),
    invoke('dossier_donnees').then((d) => (typeof d === 'string' ? d : ''), () => ''),
  ]);
  if (generation !== generationReglages) return;
  remplacer(corps,
    teteRubrique('Sauvegardes', 'Chaque jour où Orvanel sert, il garde une copie de vos lampes, de vos fiches et de vos ambiances.'),
    bloc('Les copies', noms.length ? noms.slice(0, 30).map(ligneSauvegarde)
      : el('p', { classe: 'aide', texte: 'Aucune copie pour l’instant : la première se fera au prochain lancement.' })),
    bloc('Changer de PC',
      el('p', { classe: 'aide', texte: 'Tout ce que Orvanel garde tient dans ce dossier : copiez-le au même endroit sur le nouveau PC, et vos lampes, vos ambiances et vos actes suivent.' }),
      el('p', { classe: 'chemin selectionnable', texteBrut: dossier }),
      bouton('Ouvrir le dossier', { classe: 'bouton petit', onclick: () => invoke('ouvrir_dossier_donnees').catch((e) => message(e, 'erreur')) })));
}

function ligneSauvegarde(nom) {
  const jour = jourDeSauvegarde(nom);
  const texte = jour ? jourEnClair(jour) : String(nom);
  const marque = jour ? marqueJour(jour) : null;
  return el('div', { classe: 'ligne-reglages', title: nom }, icone('horloge'),
    el('span', { classe: 'ligne-noms', texte: majuscule(texte) }),
    marque ? el('span', { classe: 'puce accent', texte: marque }) : null,
    el('div', { classe: 'actions-liste' },
      bouton('Reprendre', { classe: 'bouton petit', icone: 'retour', title: 'Reprendre cette copie', onclick: () => reprendreSauvegarde(nom, texte) })));
}

function reprendreSauvegarde(nom, jour) {
  fenetre('Reprendre la copie du ' + jour + ' ?',
    el('p', { texte: 'Vos lampes, vos fiches et vos ambiances redeviennent celles de ce jour-là, et la salle s’éteint. Les données d’aujourd’hui sont d’abord mises de côté : rien n’est effacé.' }), [
      { texte: 'Annuler' },
      {
        texte: 'Reprendre cette copie', principal: true, attente: 'Reprise en cours…',
        action: async () => {
          let repris;
          try {
            repris = await invoke('restaurer', { nom });
          } catch (e) {
            message(e, 'erreur');
            return false;
          }
          if (!repris || typeof repris !== 'object' || Array.isArray(repris)) {
            message('La copie reprise n’est pas lisible.', 'erreur');
            return false;
          }
          D = repris;
          enCours = null;
          boutonNoir(true);
          try {
            await chargerFiches();
          } catch (e) {
            message(e, 'erreur');
          }
          poserCurseur(document.getElementById('general'), D.general);
          document.getElementById('general-valeur').textContent = typo(D.general + ' %');
          rendreTout();
          rendreReglages();
          message('La copie du ' + jour + ' est reprise.', 'ok');
          return true;
        },
      },
    ]);
}

// ---- À propos.

function rubriqueAPropos(corps) {
  remplacer(corps,
    teteRubrique('À propos'),
    bloc(null, el('div', { classe: 'a-propos' }, el('div', { classe: 'logo', 'aria-hidden': 'true' }),
      el('div', {}, el('p', {}, 'Orvanel ', el('strong', { texte: VERSION })),
        el('p', { classe: 'aide', texte: 'Le pupitre de feltanes simple. Fait pour les salles qui n’ont pas d’éclairagiste.' })))),
    blocMisesAJour(),
    bloc('Sécurité', el('p', { classe: 'aide', texte: 'Orvanel n’allume jamais un laser et n’envoie jamais de remise à zéro : ces canaux restent à 0, même pendant un essai. À la fermeture, toutes les lampes s’éteignent.' })));
}

// The "Mises à jour" block, drawn from the updates module's state (maj.js); the scheduled
// checks do not redraw it.
function blocMisesAJour() {
  const etat = el('p', { classe: 'aide etat-maj', texte: etatMajDisponible(majDispo) });
  const installer = bouton('Installer la mise à jour', { classe: 'bouton principal', onclick: () => installerMaj() });
  installer.hidden = !majDispo;
  const rechercher = bouton('Rechercher une mise à jour', {
    classe: 'bouton',
    onclick: async () => {
      rechercher.disabled = true;
      poserTexte(etat, 'Recherche en cours…');
      try {
        const trouvee = await rechercherMaj();
        poserTexte(etat, trouvee ? etatMajDisponible(trouvee) : etatMajAJour(VERSION));
        installer.hidden = !trouvee;
      } catch (e) {
        etat.textContent = String(e);  // the shell's sentence as it came
      }
      rechercher.disabled = false;
    },
  });
  return bloc('Mises à jour',
    el('p', { classe: 'aide', texte: 'Orvanel regarde seul s’il existe une nouvelle version, au lancement puis toutes les 6 heures, et vous la propose : rien ne s’installe sans votre clic. L’installation ferme Orvanel quelques secondes, puis le rouvre ; vos lampes, vos ambiances et vos spectacles sont gardés.' }),
    el('div', { classe: 'rangee' }, rechercher, installer),
    etat);
}

// ---- Live parts and the page hook.

function reglagesApercu(a) {
  if (vueCourante() !== 'reglages') return;
  if (temoinBoitierReglages && temoinBoitierReglages.isConnected) {
    temoinBoitierReglages.className = 'ligne-etat etat-boitier ' + teinteBoitier(a);
    const texte = temoinBoitierReglages.querySelector('.texte-etat');
    poserTexte(texte, typo(a.boitier));
  }
  for (const e of Array.isArray(a.lampes) ? a.lampes : []) {
    const disque = e ? disquesReglages.get(e.id) : null;
    if (!disque || !disque.isConnected) continue;
    const f = borner(Number.isFinite(e.force) ? e.force : 0, 0, 1);
    const couleur = rgb(e.couleur);
    disque.style.background = couleur;
    disque.style.opacity = String(0.15 + 0.85 * f);
    disque.style.boxShadow = f > 0.05 ? '0 0 ' + (4 + 14 * f) + 'px ' + couleur : 'none';
  }
}

quandVue.push((nom) => {
  arreterTelephone();
  if (nom === 'reglages') rendreReglages();
});
