// The box pages' texts and their pure calculations: every text the box pages show, the
// fixed cards of the box list, and `BoitierCalcul`, which turns a box description, the
// catalogue, the status snapshot and the network search into what the pages show and
// which step comes next. It reads no page element and no other screen file.

// Every text of the box pages, by key; a key with arguments is a function of them.
const TEXTES_BOITIER = {
  titre: 'Votre boîtier DMX',
  etapes: [
    'Votre boîtier',
    'Son branchement',
    'L’essai',
  ],
  annuler: 'Annuler',
  continuer: 'Continuer',
  retour: 'Retour',
  fermer: 'Fermer',
  terminer: 'Terminer',
  courts: {
    branche: 'Boîtier branché',
    occupe: 'Boîtier occupé',
    absent: 'Boîtier non branché',
    erreur: 'Boîtier non branché',
    aChoisir: 'Boîtier à choisir',
    inconnu: 'Boîtier à choisir',
    sans: 'Sans boîtier',
    reseau: 'Boîtier réseau : il répond',
    reseauMuet: 'Boîtier réseau : pas de réponse',
    reseauSourd: 'Boîtier réseau : pas de réponse',
  },
  accueilRien: 'Le boîtier DMX sur une prise USB du PC ou sur votre réseau, les lampes en chaîne derrière lui.',
  accueilUsb: (port) => 'Un boîtier USB est branché (' + port + '). Dites à Orvanel lequel c’est.',
  accueilCertain: (modele, port) => 'Orvanel voit un boîtier branché : ' + modele + ' (' + port + ').',
  accueilBranche: (modele, lieu) => modele + ' : branché (' + lieu + ').',
  accueilPasBranche: (modele) => modele + ' : pas encore branché. Orvanel le prendra dès qu’il le sera.',
  accueilSans: 'Sans boîtier pour l’instant : rien ne part vers la salle.',
  choisirMonBoitier: 'Choisir mon boîtier',
  changerDeBoitier: 'Changer de boîtier',
  votreBoitierCourt: 'Votre boîtier',
  intro: 'Le boîtier DMX est le petit appareil entre le PC et vos lampes. Choisissez le vôtre : Orvanel s’occupe du reste.',
  vuCertain: (modele, port) => 'Orvanel voit un boîtier branché : ' + modele + ' (' + port + ').',
  utiliserCeBoitier: 'Utiliser ce boîtier',
  vuUn: (port) => 'Un boîtier USB est branché (' + port + '), mais il ne dit pas son nom. Choisissez le vôtre dans la liste.',
  vuPlusieurs: (n) => n + ' appareils USB de ce genre sont branchés. Choisissez votre boîtier dans la liste : vous direz ensuite lequel c’est.',
  vuRien: 'Aucun boîtier USB en vue pour l’instant. S’il est branché, choisissez-le quand même : Orvanel vous dira quoi vérifier.',
  chercher: 'Chercher : Enttec, Eurolite, DMXking, réseau…',
  listeTitre: 'Votre boîtier',
  tousLesBoitiers: 'Voir tous les boîtiers',
  carteReseau: [
    'Mon boîtier se branche sur le réseau',
    'Par un câble réseau ou en Wi-Fi, au lieu de l’USB. Souvent marqué « Art-Net ».',
  ],
  carteListe: [
    'Mon boîtier n’est pas dans la liste',
    'Regardez ce qui est écrit dessus : Orvanel vous dit s’il peut marcher.',
  ],
  carteSans: [
    'Je n’ai pas encore de boîtier',
    'Préparez vos lampes et vos ambiances dès maintenant : rien ne partira vers la salle.',
  ],
  choisirDabord: 'Choisissez d’abord un boîtier dans la liste.',
  attente: 'Branchez le boîtier sur une prise USB du PC. Orvanel l’attend…',
  premierBranchement: 'Premier branchement sur ce PC ? Linux le reconnaît tout seul, sans rien installer. S’il reste invisible, ajoutez votre compte au groupe « dialout », puis fermez votre session et rouvrez-la.',
  voila: (modele, port) => 'Le voilà : ' + modele + ' (' + port + ').',
  plusieurs: 'Plusieurs appareils USB peuvent être votre boîtier. Débranchez-le, puis rebranchez-le : Orvanel verra lequel revient.',
  revenu: (port) => 'Celui qui vient de revenir : ' + port + '.',
  cestLui: 'C’est lui',
  pris: (port) => 'Le boîtier est branché (' + port + '), mais un autre logiciel le tient. Fermez l’autre logiciel de feltanes : Orvanel le reprend tout seul.',
  conforme: 'Ce modèle parle un langage publié que Orvanel connaît, mais il n’a pas encore été essayé par l’éditeur. L’essai, juste après, vous dit tout de suite s’il marche chez vous.',
  pasEncoreTitre: 'Ce boîtier n’est pas encore pris en charge',
  pasEncoreTexte: (raison) => raison + ' Orvanel ne lui enverra rien.',
  impossibleTitre: 'Ce boîtier ne peut pas marcher avec Orvanel',
  impossibleTexte: 'Son fabricant ne publie pas le langage de ce boîtier : seul le logiciel de sa marque peut le piloter. Ce n’est pas un réglage à trouver.',
  voirQuiMarchent: 'Voir les boîtiers qui marchent',
  pasDansLaListe: [
    'Regardez l’étiquette du boîtier ou sa notice.',
    'S’il est écrit « DMX USB Pro » ou « compatible Enttec Pro » : choisissez « Autre boîtier compatible DMX USB Pro ».',
    'S’il est écrit « Art-Net » : choisissez « Mon boîtier se branche sur le réseau ».',
    'Sinon, il ne peut sans doute pas marcher pour l’instant.',
  ],
  sans: 'Sans boîtier : rien ne partira vers la salle. Vous le choisirez plus tard, dans Réglages → Boîtier DMX.',
  reseauPasEncore: 'Orvanel ne pilote pas encore les boîtiers réseau : cela viendra avec une prochaine version.',
  reseauIntro: [
    'Un boîtier réseau se branche comme une imprimante réseau : sur votre box, ou directement sur le PC. Le PC et lui doivent être sur le même réseau.',
    'Certains boîtiers créent leur propre Wi-Fi : reliez-y le PC. Tant qu’il y est, le PC n’a plus Internet par ce Wi-Fi, et le téléphone doit rejoindre ce même Wi-Fi pour piloter.',
  ],
  reseauCherche: 'Orvanel cherche les boîtiers sur votre réseau…',
  noeud: (nom, adresse) => nom + ' — adresse ' + adresse,
  quelleSortie: 'Sur laquelle sont vos lampes ?',
  utiliserCeluiCi: 'Utiliser celui-ci',
  reseauRien: [
    'Aucun boîtier ne répond sur le réseau.',
    'Est-il allumé, son câble réseau branché ?',
    'Le PC est-il sur la même box que lui, ou relié à lui par un câble ?',
    'Un pare-feu est-il actif sur ce PC ? Il doit laisser passer Orvanel (Art-Net, port UDP 6454).',
    'Certains boîtiers gardent une adresse d’usine (2.x.x.x ou 10.x.x.x) qui ne va pas avec une box : sa notice dit comment la changer.',
  ],
  chercherEncore: 'Chercher encore',
  entrerAdresse: 'Entrer son adresse moi-même',
  reseauTenu: 'Un autre logiciel de feltanes en réseau est ouvert sur ce PC : Orvanel ne peut pas chercher les boîtiers tant qu’il tourne. Fermez-le, ou entrez l’adresse du boîtier vous-même.',
  nouvelleAdresse: (nom, adresse) => nom + ' répond maintenant à l’adresse ' + adresse + '. Utiliser la nouvelle ?',
  utiliserNouvelle: 'Utiliser la nouvelle adresse',
  adresse: 'Adresse du boîtier',
  adresseAide: 'Quatre nombres séparés par des points, par exemple 192.168.1.50. Elle est écrite sur le boîtier, sur son écran ou dans sa notice.',
  univers: 'Univers réglé sur le boîtier',
  universAide: 'Il est écrit dans ses réglages. Dans le doute, laissez 0 : l’essai le dira.',
  universHors: 'L’univers va de 0 à 32 767.',
  clignote: (lampe) => lampe + ' clignote en blanc pendant quelques secondes.',
  laVoyezVous: 'La voyez-vous ?',
  autreLampe: 'Essayer avec une autre lampe',
  non: 'Non, rien ne se passe',
  refaire: 'Refaire clignoter',
  oui: 'Oui, elle clignote',
  regle: 'Votre boîtier est réglé.',
  pret: 'Votre boîtier est prêt. Pour le voir marcher, il faut une lampe : ajoutez la première, elle clignotera pour confirmer.',
  plusTard: 'Plus tard',
  premiereLampe: 'Ajouter ma première lampe',
  note: 'C’est noté : Orvanel passe sur ce boîtier.',
  depannerTitre: 'Cherchons ensemble',
  c1: [
    'Un autre logiciel tient le boîtier.',
    'Un seul logiciel peut lui parler à la fois. Fermez l’autre logiciel de feltanes (celui livré avec le boîtier, par exemple), puis réessayez.',
  ],
  c1Bouton: 'C’est fermé, réessayer',
  c2: [
    'Orvanel ne voit pas le boîtier.',
    'Débranchez-le, attendez cinq secondes, rebranchez-le, si possible sur une autre prise USB du PC.',
    'Premier branchement sur ce PC ? Linux le reconnaît tout seul, sans rien installer. S’il reste invisible, ajoutez votre compte au groupe « dialout », puis fermez votre session et rouvrez-la.',
  ],
  c2Reseau: [
    'Le boîtier réseau ne répond pas.',
    'Est-il allumé, son câble réseau branché ? Le PC est-il sur le même réseau que lui ?',
  ],
  reessayer: 'Réessayer',
  c3: 'Orvanel essaie l’univers voisin…',
  question: 'La lampe clignote-t-elle maintenant ?',
  cEtaitCela: 'C’était cela. Orvanel s’en souviendra.',
  c4: 'Orvanel envoie bien les ordres au boîtier : regardons la suite.',
  c4Lampe: (adresse, canaux) => 'La lampe est-elle réglée sur l’adresse ' + adresse + ', en mode ' + canaux + ' ? Le câble DMX va-t-il de la prise « DMX OUT » du boîtier à la prise « DMX IN » de la lampe ?',
  c4OpenDmx: 'Sur l’étiquette du boîtier, lisez-vous « Open DMX » ? Ce modèle-là n’est pas encore pris en charge : l’essai ne peut pas réussir.',
  c5: [
    'Orvanel n’a pas trouvé.',
    'Rien n’est perdu : votre réglage est gardé. Le résumé ci-dessous dit ce qui a été essayé ; il aidera la personne qui vous dépanne.',
  ],
  copier: 'Copier le résumé',
  copie: 'Le résumé est copié.',
  copieAMain: 'Le résumé est sélectionné : copiez-le avec Ctrl+C.',
  jyArrivePas: 'Je n’y arrive pas',
  ouiCourt: 'Oui',
  nonCourt: 'Non',
  pageTitre: 'Boîtier DMX',
  pageTexte: 'Le boîtier relie le PC aux lampes. Dites à Orvanel lequel vous avez : il s’occupe du reste.',
  votreBoitier: 'Votre boîtier',
  rechercheAuto: 'Recherche automatique',
  origineTexte: 'Orvanel cherche tout seul un boîtier USB de la famille « DMX USB Pro », comme il l’a toujours fait sur ce PC. Si vos lampes réagissent, ne changez rien.',
  sansBoitier: 'Sans boîtier',
  aucunChoisi: 'Aucun boîtier choisi',
  aLEssai: 'À l’essai',
  essayerLeBoitier: 'Essayer le boîtier',
  trouver: 'Trouver ce qui ne va pas',
  bonASavoir: 'Bon à savoir',
  bonASavoirTextes: [
    'Un seul logiciel peut tenir le boîtier à la fois : fermez tout autre logiciel de feltanes.',
    'Débranché puis rebranché, Orvanel le reprend tout seul.',
    'Au premier branchement, Linux reconnaît le boîtier sans rien installer ; votre compte doit faire partie du groupe « dialout » pour lui parler.',
  ],
  siAucune: 'Si aucune lampe ne réagit',
  siAucuneTextes: [
    '1. Le voyant ci-dessus est-il vert ? Sinon, rebranchez le boîtier et fermez les autres logiciels de feltanes.',
    '2. Dans « Mes lampes », « Identifier » fait clignoter une lampe : si une seule ne réagit pas, c’est son adresse ou son mode de canaux ; si aucune ne réagit, c’est le câble entre le boîtier et la première lampe.',
    '3. Au bout de la chaîne, un bouchon DMX (120 Ω) évite les lampes qui clignotent toutes seules.',
  ],
  avance: 'Réglage avancé',
  avanceAide: 'À ne toucher que si l’aide vous le demande.',
  vitesse: 'Vitesse du port',
  vitesses: [[250000, '250 000 (habituelle)'], [115200, '115 200'], [57600, '57 600']],
  vitesseNote: 'La nouvelle vitesse servira au prochain lancement de Orvanel.',
  prise: 'Prise du boîtier',
  priseAbsente: (port) => port + ' (pas branchée)',
  universCourt: 'Univers',
  appliquer: 'Appliquer',
  lienCatalogue: 'Tous les boîtiers et ce que Orvanel sait de chacun',
  statuts: {
    essaye: 'Essayé',
    conforme: 'Conforme, pas encore essayé',
    pasEncore: 'Pas encore pris en charge',
    impossible: 'Ne peut pas marcher',
  },
  phraseEssaye: (date, version) => 'Branché et piloté avec de vraies lampes avant d’être inscrit ici, le ' + date + ', avec Orvanel ' + version + '.',
  phraseConforme: 'Il parle un langage publié que Orvanel connaît. L’essai vous dit tout de suite s’il marche chez vous.',
  phraseImpossible: 'Son fabricant ne publie pas son langage : seul le logiciel de sa marque peut le piloter.',
  catalogueTitre: 'Tous les boîtiers',
  groupes: {
    essaye: 'Essayés',
    conforme: 'Conformes, pas encore essayés',
    pasEncore: 'Pas encore pris en charge',
    impossible: 'Ne peuvent pas marcher',
  },
};

// The fixed cards of the box list, always after the models. A plus sign cannot begin a
// catalogue id; "sans" is the word the box file keeps for that choice.
const CARTES_BOITIER = Object.freeze({ reseau: '+reseau', liste: '+liste', sans: 'sans' });

const BoitierCalcul = (() => {
  const T = TEXTES_BOITIER;
  const STATUTS = ['essaye', 'conforme', 'pasEncore', 'impossible'];
  const RECOIT = ['branche', 'reseau', 'reseauMuet', 'reseauSourd'];
  const A_CHOISIR = ['aChoisir', 'inconnu'];
  const CAUSES = ['rienChoisi', 'occupe', 'absent', 'voisin', 'ordres', 'fin'];
  const MOIS = ['janvier', 'février', 'mars', 'avril', 'mai', 'juin', 'juillet', 'août', 'septembre', 'octobre', 'novembre', 'décembre'];

  const texte = (v) => (typeof v === 'string' ? v : '');
  const liste = (v) => (Array.isArray(v) ? v : []);
  const objet = (v) => (v && typeof v === 'object' && !Array.isArray(v) ? v : null);
  const choixDe = (vue) => objet(objet(vue) && vue.choix) || {};
  const codeDe = (vue) => texte(objet(vue) && vue.code);
  const plier = (s) => texte(s).toLowerCase().normalize('NFD').replace(/[\u0300-\u036f]/g, '');

  function pastille(a) {
    const ap = objet(a) || {};
    const code = texte(ap.boitierCode);
    if (code && Object.prototype.hasOwnProperty.call(T.courts, code)) {
      const teinte = code === 'sans' ? '' : code === 'branche' || code === 'reseau' ? 'ok' : 'non';
      return { court: T.courts[code], teinte };
    }
    if (ap.branche === true) return { court: T.courts.branche, teinte: 'ok' };
    return { court: texte(ap.boitier).includes('pris par') ? T.courts.occupe : T.courts.absent, teinte: 'non' };
  }

  const ouvreLeChoix = (code) => A_CHOISIR.includes(code);
  const recoit = (code) => RECOIT.includes(code);

  function pilotable(m) {
    return !!objet(m) && texte(m.famille) !== '' && (m.statut === 'essaye' || m.statut === 'conforme');
  }

  function rangStatut(m) {
    const i = STATUTS.indexOf(objet(m) ? m.statut : undefined);
    return i < 0 ? STATUTS.length : i;
  }

  function trier(modeles) {
    return liste(modeles).map((m, i) => ({ m, i })).sort((a, b) => rangStatut(a.m) - rangStatut(b.m) || a.i - b.i).map((x) => x.m);
  }

  function groupes(modeles) {
    return STATUTS.map((s) => ({ statut: s, titre: T.groupes[s], modeles: liste(modeles).filter((m) => objet(m) && m.statut === s) }))
      .filter((g) => g.modeles.length > 0);
  }

  function filtrer(modeles, recherche, options = {}) {
    const mots = plier(recherche).split(/\s+/).filter(Boolean);
    return trier(liste(modeles).filter((m) => {
      if (!objet(m) || (options.marchent && !pilotable(m))) return false;
      const lien = m.liaison === 'reseau' ? 'reseau wifi wi-fi ethernet cable art-net' : 'usb';
      const tas = plier([m.marque, m.nom, m.court, m.reconnaitre, m.note].map(texte).concat([lien]).join(' '));
      return mots.every((mot) => tas.includes(mot));
    }));
  }

  function trouver(modeles, id) {
    return liste(modeles).find((m) => objet(m) && m.id === id) || null;
  }

  function dateEnClair(s) {
    const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(texte(s));
    if (!m || Number(m[2]) < 1 || Number(m[2]) > 12) return texte(s);
    const jour = Number(m[3]);
    return (jour === 1 ? '1er' : String(jour)) + ' ' + MOIS[Number(m[2]) - 1] + ' ' + m[1];
  }

  function aujourdhui(d = new Date()) {
    const deux = (n) => String(n).padStart(2, '0');
    return d.getFullYear() + '-' + deux(d.getMonth() + 1) + '-' + deux(d.getDate());
  }

  function statut(m) {
    const mod = objet(m) || {};
    if (mod.statut === 'essaye') {
      const e = objet(mod.essaye) || {};
      return { mot: T.statuts.essaye, classe: 'ok', phrase: T.phraseEssaye(dateEnClair(e.le), texte(e.version)) };
    }
    if (mod.statut === 'conforme') return { mot: T.statuts.conforme, classe: '', phrase: T.phraseConforme };
    if (mod.statut === 'impossible') return { mot: T.statuts.impossible, classe: 'alerte', phrase: T.phraseImpossible };
    return { mot: T.statuts.pasEncore, classe: 'accent', phrase: texte(mod.raison) };
  }

  function portsDuModele(vue, id) {
    if (!texte(id)) return [];
    return liste(objet(vue) && vue.usb).filter((p) => objet(p) && liste(p.modeles).includes(id));
  }

  function nomCourt(vue) {
    const v = objet(vue) || {};
    const m = objet(v.modele);
    if (m) return texte(m.court);
    const modele = texte(choixDe(v).modele);
    if (v.origine === true || modele === 'origine') return T.votreBoitierCourt;
    return modele || T.votreBoitierCourt;
  }

  function detection(vue, modeles) {
    const ports = liste(objet(vue) && vue.usb).filter((p) => objet(p) && texte(p.port) !== '');
    const sur = ports.find((p) => typeof p.certain === 'string' && trouver(modeles, p.certain));
    if (sur) return { cas: 'certain', port: sur.port, modele: trouver(modeles, sur.certain), n: ports.length };
    if (ports.length === 1) return { cas: 'un', port: ports[0].port };
    if (ports.length > 1) return { cas: 'plusieurs', n: ports.length };
    return { cas: 'rien' };
  }

  function texteDetection(d) {
    if (d.cas === 'certain') return T.vuCertain(texte(d.modele && d.modele.court), d.port);
    if (d.cas === 'un') return T.vuUn(d.port);
    if (d.cas === 'plusieurs') return T.vuPlusieurs(d.n);
    return T.vuRien;
  }

  function phraseAccueil(vue, modeles) {
    const v = objet(vue);
    if (!v) return T.accueilRien;
    const modele = texte(choixDe(v).modele);
    const code = codeDe(v);
    if (modele === 'sans') return T.accueilSans;
    if (modele === '' || code === 'inconnu' || code === 'aChoisir') {
      const d = detection(v, modeles);
      if (d.cas === 'certain') return T.accueilCertain(texte(d.modele.court), d.port);
      const ports = liste(v.usb).map((p) => texte(objet(p) && p.port)).filter(Boolean);
      return ports.length ? T.accueilUsb(ports.join(', ')) : T.accueilRien;
    }
    if (code === 'occupe') return T.pris(texte(v.lieu) || texte(choixDe(v).port));
    if (recoit(code)) return T.accueilBranche(nomCourt(v), texte(v.lieu));
    return T.accueilPasBranche(nomCourt(v));
  }

  function boutonAccueil(vue) {
    const v = objet(vue);
    const modele = v ? texte(choixDe(v).modele) : '';
    if (!v || modele === '' || modele === 'sans' || codeDe(v) === 'inconnu') return T.choisirMonBoitier;
    return T.changerDeBoitier;
  }

  const nomsDePorts = (ports) => liste(ports).map((p) => (typeof p === 'string' ? p : texte(objet(p) && p.port))).filter(Boolean);

  function etape2(modele, ports, prefere) {
    const m = objet(modele);
    if (!m || (m.statut !== 'impossible' && !pilotable(m))) return { cas: 'pasEncore' };
    if (m.statut === 'impossible') return { cas: 'impossible' };
    if (m.liaison === 'reseau') return { cas: 'reseau' };
    const noms = nomsDePorts(ports);
    if (prefere && noms.includes(prefere)) return { cas: 'direct', port: prefere };
    if (noms.length === 1) return { cas: 'direct', port: noms[0] };
    if (noms.length > 1) return { cas: 'plusieurs' };
    return { cas: 'attente' };
  }

  function suivreRetour(etat, ports) {
    const noms = nomsDePorts(ports);
    const depart = etat && Array.isArray(etat.depart) ? etat.depart : noms;
    const partis = liste(etat && etat.partis).slice();
    for (const n of depart) if (!noms.includes(n) && !partis.includes(n)) partis.push(n);
    const revenu = noms.find((n) => partis.includes(n) || !depart.includes(n)) || null;
    return { etat: { depart, partis }, revenu };
  }

  function voisin(u) {
    if (u === 0) return 1;
    if (u === 1) return 0;
    return null;
  }

  function manuel(choix) {
    const c = objet(choix) || {};
    return texte(c.adresse) !== '' && texte(c.identite) === '';
  }

  function causes(vue) {
    const v = objet(vue);
    const code = codeDe(v);
    if (!v || ['', 'aChoisir', 'inconnu', 'sans'].includes(code)) return ['rienChoisi'];
    const liste2 = [];
    if (code === 'occupe' || code === 'reseauSourd') liste2.push('occupe');
    else if (['absent', 'erreur', 'reseauMuet'].includes(code)) liste2.push('absent');
    const c = choixDe(v);
    if (manuel(c) && voisin(c.univers) !== null) liste2.push('voisin');
    return liste2.concat(['ordres', 'fin']);
  }

  function causeSuivante(cause, possibles) {
    const i = CAUSES.indexOf(cause);
    return liste(possibles).find((p) => CAUSES.indexOf(p) > i) || 'fin';
  }

  function choixDeVue(c) {
    const x = objet(c) || {};
    return { modele: texte(x.modele), port: texte(x.port), adresse: texte(x.adresse), univers: Number.isInteger(x.univers) ? x.univers : 0, confirme: '' };
  }

  function modeleReseau(modeles) {
    const reseau = liste(modeles).filter((m) => objet(m) && m.liaison === 'reseau');
    return reseau.find(pilotable) || reseau.find((m) => m.id === 'art-net') || reseau[0] || null;
  }

  function sortie(rang) {
    return rang === 1 ? '1re sortie' : rang + 'e sortie';
  }

  function noeuds(recherche) {
    return liste(objet(recherche) && recherche.noeuds).filter((n) => objet(n) && texte(n.adresse) !== '').map((n) => ({
      adresse: n.adresse,
      nom: texte(n.nom) || texte(n.nomLong) || n.adresse,
      identite: texte(n.identite),
      sorties: liste(n.sorties).filter((s) => objet(s) && Number.isInteger(s.rang) && Number.isInteger(s.univers)),
    }));
  }

  function etatRecherche(recherche, n, depuis) {
    const r = objet(recherche);
    if (r && (r.prise === 'sourde' || (!('prise' in r) && r.ecoute === false))) return 'sourde';
    if (n > 0) return 'liste';
    if (depuis >= 6000) return 'rien';
    return 'cherche';
  }

  function nouvelleAdresse(vue) {
    const v = objet(vue);
    if (!v || typeof v.nouvelleAdresse !== 'string' || !v.nouvelleAdresse || v.provisoire === true) return null;
    const c = choixDe(v);
    return { nom: texte(c.nom) || texte(objet(v.modele) && v.modele.court) || T.votreBoitierCourt, adresse: v.nouvelleAdresse, choix: choixDeVue(c) };
  }

  function canaux(n) {
    if (n > 1) return n + ' canaux';
    if (n === 1) return '1 canal';
    return 'aucun canal';
  }

  return {
    STATUTS, RECOIT, A_CHOISIR, CAUSES, MOIS, pastille, ouvreLeChoix, recoit, pilotable, trier, groupes, filtrer, trouver,
    dateEnClair, aujourdhui, statut, portsDuModele, nomCourt, detection, texteDetection, phraseAccueil, boutonAccueil, etape2,
    suivreRetour, voisin, manuel, causes, causeSuivante, choixDeVue, modeleReseau, sortie, noeuds, etatRecherche,
    nouvelleAdresse, canaux,
  };
})();

if (typeof module !== 'undefined' && module.exports) module.exports = { TEXTES_BOITIER, CARTES_BOITIER, BoitierCalcul };
