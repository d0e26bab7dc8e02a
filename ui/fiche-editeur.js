// The lamp-type editor: one row per channel with its role, a live raw test that drives
// the real lamp channel by channel, the wheel, motifs and buttons of the type, the
// shell's check a moment after each change, saving into the document, and deleting.

function optionsRoles(courant) {
  return ROLES.map(([groupe, roles]) => el('optgroup', { label: groupe },
    roles.map(([v, mot]) => el('option', { value: v, selected: v === courant }, mot))));
}

function champNombre(valeur, min, max, proprietes = {}) {
  const e = el('input', Object.assign({ type: 'number', classe: 'champ petit-nombre', min, max, step: 1 }, proprietes));
  e.value = String(valeur);
  return e;
}

// Opens the editor on a working copy, or on a new type; `apres(id)` follows a save.
function editerFiche(copie, apres) {
  const f = copie || ficheVide();
  let valeurs = f.canaux.map(() => 0);
  let essaiEnCours = false;
  let minuteur = null;
  let tour = 0;
  const existe = (Array.isArray(D.profils) ? D.profils : []).some((p) => p && p.id === f.id);
  const utilisatrices = lampesDeclarees().filter((l) => l.profil === f.id);

  const champNom = el('input', { type: 'text', classe: 'champ', maxlength: 60, placeholder: 'Par exemple : PAR 18 LED — 7 canaux', 'aria-label': 'Nom de la fiche' });
  champNom.value = f.nom || '';
  const champMarque = el('input', { type: 'text', classe: 'champ', maxlength: 40, placeholder: 'Marque (facultatif)', 'aria-label': 'Marque' });
  champMarque.value = f.marque || '';
  const choixForme = el('select', { 'aria-label': 'Sa silhouette' }, FORMES.map(([v, mot]) => el('option', { value: v, selected: v === f.forme }, mot)));
  const champCanaux = champNombre(f.canaux.length, 1, 64, { 'aria-label': 'Canaux' });
  const adresse = champNombre(1, 1, 512, { 'aria-label': 'Adresse réglée sur la lampe' });
  const premiere = utilisatrices[0];
  if (premiere && Number.isInteger(premiere.adresse)) adresse.value = String(premiere.adresse);
  const boutonEssai = bouton('Démarrer l’essai', { classe: 'bouton petit', icone: 'eclair', onclick: () => basculerEssai() });
  const lignes = el('div', { classe: 'lignes-canaux' });
  const listes = el('div', { classe: 'listes-fiche' });
  const resume = el('p', { classe: 'resume-fiche', 'aria-live': 'polite' });

  const lireTete = () => {
    f.nom = couper(champNom.value, 60);
    f.marque = couper(champMarque.value, 40);
    f.forme = choixForme.value;
  };
  const boutonEnregistrer = () => boutonSuivant();

  // ---- Live raw test.
  const envoyerEssai = () => {
    if (!essaiEnCours) return;
    const a = Number(adresse.value);
    if (!Number.isInteger(a) || a < 1 || a > 512 || adresse.value.trim() === '') return;
    invoke('essai_brut', { adresse: a, valeurs: valeursEssaiFiche(f.canaux, valeurs) }).catch(() => {});
  };
  const montrerEssai = () => {
    boutonEssai.className = 'bouton petit' + (essaiEnCours ? ' principal' : '');
    boutonEssai.lastChild.textContent = typo(essaiEnCours ? 'Arrêter l’essai' : 'Démarrer l’essai');
  };
  const basculerEssai = () => {
    essaiEnCours = !essaiEnCours;
    montrerEssai();
    if (essaiEnCours) envoyerEssai();
    else invoke('essai_brut', { adresse: null, valeurs: [] }).catch(() => {});
  };
  adresse.addEventListener('input', envoyerEssai);

  // ---- Checking and the summary.
  const marquerDoublons = () => {
    const doubles = canauxEnDouble(f.canaux);
    [...lignes.children].forEach((ligne, i) => ligne.classList.toggle('souci', doubles.has(i)));
  };
  const resumer = async () => {
    lireTete();
    const numero = ++tour;
    const envoye = cloner(f);
    if (!envoye.nom) envoye.nom = 'Ma lampe';
    try {
      const reponse = await invoke('verifier_fiche', { profil: envoye });
      if (numero !== tour) return;
      resume.classList.remove('souci');
      resume.textContent = typo(resumeCapacites(reponse && reponse.capacites, f.canaux.length, f.canaux));
      const b = boutonEnregistrer();
      if (b) b.disabled = false;
    } catch (e) {
      if (numero !== tour) return;
      resume.classList.add('souci');
      resume.textContent = typo(e);
      const b = boutonEnregistrer();
      if (b) b.disabled = true;
    }
  };
  const planifier = () => {
    marquerDoublons();
    clearTimeout(minuteur);
    minuteur = setTimeout(resumer, 250);
  };

  // ---- Channel rows.
  const ligneCanal = (c, i) => {
    const bloque = ROLES_BLOQUES.includes(c.role);
    const repos = ROLES_AVEC_REPOS.includes(c.role);
    const nom = el('input', { type: 'text', classe: 'champ', maxlength: 40, 'aria-label': 'Nom du canal ' + (i + 1) });
    nom.value = c.nom;
    nom.addEventListener('input', () => { f.canaux[i].nom = nom.value; });
    const role = el('select', { 'aria-label': 'Rôle du canal' }, optionsRoles(c.role));
    role.addEventListener('change', () => {
      f.canaux[i] = avecRole(f.canaux[i], role.value);
      if (ROLES_BLOQUES.includes(role.value)) valeurs[i] = 0;
      envoyerEssai();
      dessiner();
      planifier();
    });
    const zone = champNombre(c.zone, 0, 32, {
      'aria-label': 'Zone', disabled: !avecZone(c.role),
      title: avecZone(c.role) ? '0 : toute la lampe. 1, 2, 3… : une zone de la barre, ou un bras.' : 'Seuls les canaux de couleur et de tilt se rangent par zone',
    });
    zone.addEventListener('input', () => { f.canaux[i].zone = zoneLue(zone.value); planifier(); });
    zone.addEventListener('change', () => { zone.value = String(f.canaux[i].zone); });
    const champRepos = champNombre(c.repos, 0, 255, {
      'aria-label': 'Valeur de repos', disabled: !repos,
      title: repos ? 'La valeur que Orvanel laisse sur ce canal (par exemple : obturateur ouvert)' : 'Orvanel pilote ce canal lui-même',
    });
    champRepos.addEventListener('input', () => { f.canaux[i].repos = reposLu(champRepos.value); });
    champRepos.addEventListener('change', () => { champRepos.value = String(f.canaux[i].repos); });
    const valeur = el('span', { classe: 'valeur-essai', texte: bloque ? '—' : String(valeurs[i]) });
    const essai = el('input', { type: 'range', min: 0, max: 255, step: 1, disabled: bloque, 'aria-label': 'Essai du canal ' + (i + 1) });
    essai.value = String(bloque ? 0 : valeurs[i]);
    remplirCurseur(essai);
    essai.addEventListener('input', () => {
      valeurs[i] = Number(essai.value);
      valeur.textContent = String(valeurs[i]);
      envoyerEssai();
    });
    const garder = repos ? bouton('Garder', {
      classe: 'bouton petit', title: 'Garder la valeur du curseur comme repos',
      onclick: () => { f.canaux[i].repos = valeurs[i]; champRepos.value = String(valeurs[i]); },
    }) : el('span');
    return el('div', { classe: 'ligne-canal' + (bloque ? ' interdit' : '') },
      el('span', { classe: 'numero-canal', texte: String(i + 1) }), nom, role, zone, champRepos, el('span', { classe: 'essai-canal' }, essai, valeur), garder);
  };

  // ---- Wheel, motifs and buttons.
  const retirer = (liste, i) => bouton('Retirer', {
    classe: 'bouton carre discret', icone: 'fermer', title: 'Retirer', 'aria-label': 'Retirer',
    onclick: () => { liste.splice(i, 1); dessinerListes(); planifier(); },
  });
  const champTexte = (objet, max, etiquette) => {
    const e = el('input', { type: 'text', classe: 'champ', maxlength: max, 'aria-label': etiquette });
    e.value = objet.nom;
    e.addEventListener('input', () => { objet.nom = e.value; planifier(); });
    return e;
  };
  const champValeur = (objet, titre) => {
    const e = champNombre(objet.valeur, 0, 255, { title: titre, 'aria-label': 'Valeur du canal' });
    e.addEventListener('input', () => { objet.valeur = reposLu(e.value); planifier(); });
    return e;
  };
  const listeRoue = () => {
    const k = f.canaux.findIndex((c) => c.role === 'roueCouleurs');
    if (k < 0) return null;
    const lignesRoue = f.roue.map((cran, i) => {
      const couleur = el('select', { title: 'La couleur qu’on voit', 'aria-label': 'Couleur à l’écran' },
        COULEURS.map((c) => el('option', { value: c.nom, selected: c.nom === couleurDuCran(cran) }, c.nom)));
      couleur.addEventListener('change', () => { f.roue[i] = cranColore(f.roue[i], couleur.value); dessinerListes(); planifier(); });
      return el('div', { classe: 'ligne-liste' }, champTexte(cran, 30, 'Nom affiché'), couleur, champValeur(cran, 'La valeur du canal qui la montre'), retirer(f.roue, i));
    });
    return el('div', { classe: 'section' },
      el('div', { classe: 'tete-liste' }, el('h3', { texte: 'Les couleurs de la roue' }),
        bouton('Ajouter', { classe: 'bouton petit', icone: 'plus', onclick: () => { f.roue.push(cranAjoute(f.roue, valeurs[k])); dessinerListes(); planifier(); } })),
      el('p', { classe: 'aide', texte: 'Bougez le curseur d’essai du canal ' + (k + 1) + ' jusqu’à voir chaque couleur, puis ajoutez-la : Orvanel saura sur quelle valeur la trouver.' }),
      lignesRoue.length ? [el('div', { classe: 'ligne-liste tete' }, ['Nom affiché', 'Couleur à l’écran', 'Valeur du canal', ''].map((t) => el('span', { texte: t }))), lignesRoue]
        : el('p', { classe: 'aide', texte: 'Aucune couleur pour l’instant : sans elles, la lampe restera sur sa première couleur.' }));
  };
  const listeMotifs = () => {
    const k = f.canaux.findIndex((c) => c.role === 'motifs');
    if (k < 0) return null;
    const lignesMotifs = f.motifs.map((m, i) => el('div', { classe: 'ligne-liste' }, champTexte(m, 30, 'Nom affiché'), el('span'),
      champValeur(m, 'La valeur du canal qui le montre'), retirer(f.motifs, i)));
    return el('div', { classe: 'section' },
      el('div', { classe: 'tete-liste' }, el('h3', { texte: 'Les motifs' }),
        bouton('Ajouter', { classe: 'bouton petit', icone: 'plus', onclick: () => { f.motifs.push(motifAjoute(f.motifs, valeurs[k])); dessinerListes(); planifier(); } })),
      el('p', { classe: 'aide', texte: 'Le premier de la liste est « sans motif ». Bougez le curseur d’essai du canal ' + (k + 1) + ' jusqu’à voir chaque motif, puis ajoutez-le.' }),
      lignesMotifs.length ? [el('div', { classe: 'ligne-liste tete' }, ['Nom affiché', '', 'Valeur du canal', ''].map((t) => el('span', { texte: t }))), lignesMotifs]
        : el('p', { classe: 'aide', texte: 'Aucun motif pour l’instant.' }));
  };
  const listeBoutons = () => {
    if (!f.boutons.length) return null;
    return el('div', { classe: 'section' }, el('h3', { texte: 'Les boutons de cette lampe' }),
      el('p', { classe: 'aide', texte: 'Des réglages tout faits, que le panneau de la lampe démarre et arrête.' }),
      f.boutons.map((b, i) => el('div', { classe: 'ligne-bouton-fiche' }, el('strong', { texte: b.nom }), el('span', { classe: 'aide', texte: texteBoutonFiche(b) }),
        bouton('Retirer', { classe: 'bouton carre discret', icone: 'fermer', title: 'Retirer ce bouton', 'aria-label': 'Retirer ce bouton',
          onclick: () => { f.boutons.splice(i, 1); dessinerListes(); planifier(); } }))));
  };
  const dessinerListes = () => remplacer(listes, listeRoue(), listeMotifs(), listeBoutons());
  const dessiner = () => {
    remplacer(lignes, f.canaux.map(ligneCanal));
    marquerDoublons();
    dessinerListes();
  };

  champCanaux.addEventListener('change', () => {
    const n = nombreCanauxLu(champCanaux.value);
    champCanaux.value = String(n);
    f.canaux = avecNombreCanaux(f.canaux, n);
    valeurs = f.canaux.map((c, i) => valeurs[i] || 0);
    envoyerEssai();
    dessiner();
    planifier();
  });
  champNom.addEventListener('input', () => { champNom.removeAttribute('aria-invalid'); planifier(); });
  champMarque.addEventListener('input', planifier);
  choixForme.addEventListener('change', planifier);

  const enregistrerFiche = async () => {
    lireTete();
    if (!f.nom) {
      champNom.setAttribute('aria-invalid', 'true');
      champNom.focus();
      message('Donnez un nom à la fiche.', 'erreur');
      return false;
    }
    try {
      await invoke('verifier_fiche', { profil: cloner(f) });
    } catch (e) {
      resume.classList.add('souci');
      resume.textContent = typo(e);
      return false;
    }
    const avant = Array.isArray(D.profils) ? D.profils : [];
    D.profils = avant.filter((p) => !p || p.id !== f.id).concat([cloner(f)]);
    if (!(await enregistrer())) {
      D.profils = avant;
      return false;
    }
    await apresChangementLampes();
    message('La fiche « ' + f.nom + ' » est enregistrée.', 'ok');
    if (apres) apres(f.id);
    return true;
  };

  dessiner();
  fenetre(existe ? 'Modifier la fiche' : 'Créer la fiche d’une lampe', [
    el('p', { texte: 'Ouvrez la notice de la lampe à la page « DMX » : elle donne, pour le mode choisi, ce que fait chaque canal. Donnez à chacun son rôle ; avec l’essai en direct, vous voyez tout de suite si c’est juste.' }),
    el('div', { classe: 'tete-fiche' },
      el('label', { classe: 'champ-etiquete large' }, el('span', { texte: 'Nom de la fiche' }), champNom),
      el('label', { classe: 'champ-etiquete' }, el('span', { texte: 'Marque' }), champMarque),
      el('label', { classe: 'champ-etiquete' }, el('span', { texte: 'Sa silhouette' }), choixForme),
      el('label', { classe: 'champ-etiquete etroit' }, el('span', { texte: 'Canaux' }), champCanaux)),
    el('div', { classe: 'barre-essai' }, el('strong', { texte: 'Essai en direct' }), el('span', { texte: 'adresse réglée sur la lampe :' }), adresse, boutonEssai,
      el('span', { classe: 'aide', texte: 'Les curseurs de droite pilotent alors la lampe, canal par canal, de 0 à 255.' })),
    el('div', { classe: 'ligne-canal tete' }, ['N°', 'Nom', 'Rôle', 'Zone', 'Repos', 'Essai', ''].map((t) => el('span', { texte: t }))),
    el('p', { classe: 'aide', texte: 'Zone : le numéro de la zone d’une barre ou du bras (0 = toute la lampe). Repos : la valeur laissée sur un canal que Orvanel ne pilote pas.' }),
    lignes, listes, resume,
    utilisatrices.length ? el('p', { classe: 'aide', texte: texteUtilisateurs(utilisatrices.map((l) => l.nom)) }) : null,
  ], [
    { texte: 'Annuler' },
    { texte: 'Enregistrer la fiche', principal: true, role: 'suivant', attente: 'Enregistrement…', action: enregistrerFiche },
  ], {
    taille: 'tres-large', tenace: true,
    quandFermee: () => {
      clearTimeout(minuteur);
      tour++;
      if (quandEssaiArrete === arreteParTelephone) quandEssaiArrete = null;
      if (essaiEnCours) invoke('essai_brut', { adresse: null, valeurs: [] }).catch(() => {});
      essaiEnCours = false;
    },
  });
  const arreteParTelephone = () => {
    essaiEnCours = false;
    montrerEssai();
  };
  quandEssaiArrete = arreteParTelephone;
  champNom.focus();
  planifier();
  if (!utilisatrices.length) {
    invoke('adresse_libre', { canaux: f.canaux.length, sauf: null }).then((a) => {
      if (Number.isInteger(a) && !essaiEnCours) adresse.value = String(a);
    }, () => {});
  }
}

// Deletes a type of the user's own, unless a declared or removed lamp still uses it.
function retirerFiche(f) {
  const lampes = lampesDeclarees().concat(Array.isArray(D.lampesRetirees) ? D.lampesRetirees : []);
  const noms = lampes.filter((l) => l && l.profil === f.id).map((l) => l.nom);
  if (noms.length) {
    fenetre('« ' + f.nom + ' » sert encore', el('p', { texte: texteFicheUtilisee(noms) }), [{ texte: 'Compris', principal: true }]);
    return;
  }
  fenetre('Supprimer la fiche « ' + f.nom + ' » ?',
    el('p', { texte: 'Aucune lampe ne s’en sert. Une copie de vos données d’aujourd’hui existe dans les sauvegardes, si vous changez d’avis.' }), [
      { texte: 'Annuler' },
      {
        texte: 'Supprimer', danger: true,
        action: async () => {
          const avant = Array.isArray(D.profils) ? D.profils : [];
          D.profils = avant.filter((p) => !p || p.id !== f.id);
          if (!(await enregistrer())) {
            D.profils = avant;
            return false;
          }
          await apresChangementLampes();
          return true;
        },
      },
    ]);
}
