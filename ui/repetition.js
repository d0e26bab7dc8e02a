// The rehearsal window: on the Plan screen in 3-D, a launch button, a panel listing the acts
// and a playback bar, all inside the 3-D view's frame. It only sends the rehearsal commands and
// hands each view the shell answers to the 3-D view; the rehearsal plays only while the 3-D
// view is on screen. Only `repetitionEtat` and `repetitionDemarrer` leave this scope.

(() => {
  const NOM = 'Regarder un spectacle en 3D';
  const CLE = 'feltanes.repetition';
  const ETROITE = 640;
  const T = {
    bouton: NOM,
    choixTitre: NOM,
    bulle: 'Jouez un acte ici, à l’écran : sa musique sur ce PC, ses feltanes dans la salle en 3D. Vos vraies lampes ne bougent pas.',
    choixPhrase: 'Choisissez un acte : sa musique joue sur ce PC et ses feltanes s’allument dans la salle en 3D. Vos vraies lampes ne reçoivent rien.',
    prepares: 'Actes préparés',
    siens: 'Vos actes',
    morceaux: 'Morceaux de vos soirées',
    aucun: 'Vous n’avez encore aucun acte : créez-en un sur l’écran Spectacle.',
    fermer: 'Fermer la liste',
    bandeau: 'Répétition de « {nom} » : vos vraies lampes ne bougent pas.',
    Lecture: 'Lecture',
    Pause: 'Pause',
    Rejouer: 'Rejouer',
    debut: 'Début',
    debutBulle: 'Revenir au début',
    barreBulle: 'Cliquez pour aller à cet endroit',
    barreNom: 'Où en est la répétition',
    volume: 'Volume',
    volumeBulle: 'Le volume de la répétition, sur ce PC seulement',
    quitter: 'Quitter la répétition',
    quitterBulle: 'Revenir à la vraie salle',
    muette: 'Son coupé : le rythme écoute la musique de la salle, il ferait battre vos vraies lampes sur celle-ci.',
    coupee: 'Répétition en pause : un spectacle joue dans la salle.',
    finie: 'Fin de l’acte. « Rejouer » le reprend au début.',
    region: 'Répétition',
  };

  const manquants = [];
  for (const [nom, present] of [['el', typeof el === 'function'], ['icone', typeof icone === 'function'],
    ['typo', typeof typo === 'function'], ['invoke', typeof invoke === 'function'],
    ['remplirCurseur', typeof remplirCurseur === 'function'], ['quandVue', typeof quandVue !== 'undefined'],
    ['RepetitionCalcul', typeof RepetitionCalcul !== 'undefined']]) {
    if (!present) manquants.push(nom);
  }
  if (manquants.length) {
    console.log('Répétition en 3D désactivée : introuvable dans l’écran : ' + manquants.join(', ') + '.');
    return;
  }
  const R = RepetitionCalcul;

  const garde = (f) => (...args) => {
    try {
      return f(...args);
    } catch (e) {
      console.error('Répétition :', e);
      return undefined;
    }
  };

  let volume = R.VOLUME_DE_DEPART;
  try {
    volume = R.volumeGarde(localStorage.getItem(CLE));
  } catch (e) {
    volume = R.VOLUME_DE_DEPART;
  }

  // ---- State.
  let active = false;
  let generation = 0;
  let demandes = 0;
  let ouverturesEnVol = 0;
  let derniere = null;
  let releves = 0;
  let tempo = null;
  let etatEnVol = false;
  let lectureEnVol = false;
  let allerEnVol = false;
  let volumeEnVol = false;
  let pauseFaite = false;
  let allerVoulu = null;
  let cible = null;
  let volumeVoulu = null;
  let note = null;
  let tenue = null;
  let listeNo = 0;
  let declencheur = null;
  const P = {};
  const ecrits = {};

  const cadre = () => document.querySelector('#vue3d .vue3d-cadre');
  const reduite = () => {
    try {
      return typeof vue3dEtat === 'function' && vue3dEtat().reduite === true;
    } catch (e) {
      return false;
    }
  };
  const visible = () => R.visible(document.body.dataset, document.hidden, reduite());
  const ecrire = (cle, noeud, texte) => {
    if (ecrits[cle] === texte) return;
    ecrits[cle] = texte;
    noeud.textContent = texte;
  };

  // ---- The pieces.
  function boutonOuvrir(classe) {
    const b = el('button', { type: 'button', classe, title: T.bulle, 'aria-expanded': 'false',
      'aria-controls': 'repetition-choix', onclick: garde((e) => basculerChoix(e.currentTarget)) },
    icone('spectacle'), el('span', { classe: 'libelle', texte: T.bouton }));
    return b;
  }

  function construire() {
    P.dock = boutonOuvrir('bouton petit repetition-ouvrir');
    P.lancerBouton = boutonOuvrir('bouton petit');
    P.lancer = el('div', { classe: 'repetition-lancer' }, P.lancerBouton);
    P.liste = el('div', { classe: 'repetition-liste' });
    P.erreurChoix = el('p', { classe: 'repetition-message', role: 'alert' });
    P.erreurChoix.hidden = true;
    P.fermer = el('button', { type: 'button', classe: 'repetition-fermer', title: T.fermer, 'aria-label': T.fermer,
      onclick: garde(() => fermerChoix(true)) }, icone('fermer'));
    P.choix = el('div', { classe: 'repetition-choix', id: 'repetition-choix' },
      el('div', { classe: 'repetition-boite', role: 'dialog', 'aria-label': T.choixTitre },
        el('div', { classe: 'repetition-tete' }, el('h2', { texte: T.choixTitre }), P.fermer),
        el('p', { classe: 'repetition-phrase', texte: T.choixPhrase }), P.liste, P.erreurChoix));
    P.choix.hidden = true;
    P.nom = el('strong', { classe: 'repetition-nom' });
    const [avant, apres] = T.bandeau.split('{nom}');
    P.phrase = el('span', { classe: 'repetition-phrase-bandeau' }, avant, P.nom, apres);
    P.quitter = el('button', { type: 'button', classe: 'bouton petit', title: T.quitterBulle,
      onclick: garde(quitter) }, T.quitter);
    P.bandeau = el('div', { classe: 'repetition-bandeau' }, icone('spectacle'), P.phrase, P.quitter);
    P.note = el('p', { classe: 'repetition-note', role: 'status' });
    P.note.hidden = true;
    P.lecture = el('button', { type: 'button', classe: 'bouton repetition-lecture', onclick: garde(basculerLecture) },
      T.Lecture);
    P.debut = el('button', { type: 'button', classe: 'bouton petit', title: T.debutBulle,
      onclick: garde(() => allerA(0)) }, T.debut);
    P.remplie = el('span', { classe: 'repetition-remplie' });
    P.barre = el('div', { classe: 'repetition-barre barre-temps', role: 'progressbar', title: T.barreBulle,
      'aria-label': T.barreNom, 'aria-valuemin': '0', 'aria-valuemax': '0', 'aria-valuenow': '0' }, P.remplie);
    P.temps = el('span', { classe: 'repetition-temps', texte: '0:00 / 0:00' });
    P.curseur = el('input', { type: 'range', min: '0', max: '100', step: '1', 'aria-label': T.volume });
    P.curseur.value = String(volume);
    remplirCurseur(P.curseur);
    P.volumeTexte = el('span', { classe: 'repetition-volume-valeur', texte: volume + ' %' });
    P.volume = el('label', { classe: 'repetition-volume', title: T.volumeBulle },
      el('span', { classe: 'repetition-volume-mot', texte: T.volume }), P.curseur, P.volumeTexte);
    P.controles = el('div', { classe: 'repetition-controles' }, P.lecture, P.debut, P.barre, P.temps, P.volume);
    P.bar = el('div', { classe: 'repetition', role: 'region', 'aria-label': T.region }, P.bandeau, P.note, P.controles);
    P.curseur.addEventListener('input', garde(changerVolume));
    P.barre.addEventListener('pointerdown', garde(tenir));
    P.barre.addEventListener('pointermove', garde(bouger));
    P.barre.addEventListener('pointerup', garde(relacher));
    P.barre.addEventListener('pointercancel', garde(annulerTenue));
    new ResizeObserver(garde(mesurer)).observe(P.bar);
  }

  function poser() {
    const c = cadre();
    if (!c) return false;
    const garder = document.getElementById('garder');
    if (garder && P.dock.previousElementSibling !== garder) garder.after(P.dock);
    for (const piece of [P.lancer, P.bar, P.choix]) {
      if (piece.parentNode !== c) c.appendChild(piece);
    }
    if (c.lastElementChild !== P.choix) c.appendChild(P.choix);
    return true;
  }

  function marquerOuvert(oui) {
    for (const b of [P.dock, P.lancerBouton]) b.setAttribute('aria-expanded', String(oui));
  }

  // ---- The panel.
  function basculerChoix(bouton) {
    if (!P.choix.hidden) fermerChoix(true);
    else ouvrirChoix(bouton);
  }

  async function ouvrirChoix(bouton) {
    if (!poser()) return;
    declencheur = bouton || null;
    P.erreurChoix.hidden = true;
    P.liste.replaceChildren();
    P.choix.hidden = false;
    marquerOuvert(true);
    P.fermer.focus();
    const no = ++listeNo;
    let actes;
    try {
      actes = await invoke('actes');
    } catch (e) {
      if (no === listeNo && !P.choix.hidden) montrerErreurChoix(String(e));
      return;
    }
    if (no !== listeNo || P.choix.hidden) return;
    remplirListe(actes);
    const premier = P.liste.querySelector('button');
    if (premier) premier.focus();
  }

  function montrerErreurChoix(texte) {
    P.erreurChoix.replaceChildren(icone('alerte'), el('span', { texte }));
    P.erreurChoix.hidden = false;
  }

  function remplirListe(actes) {
    const g = R.groupes(actes);
    const courant = active && derniere && derniere.spectacle ? derniere.spectacle.id : null;
    const groupes = [];
    for (const cle of ['prepares', 'siens', 'morceaux']) {
      if (!g[cle].length) continue;
      groupes.push(el('div', { classe: 'repetition-groupe' }, el('h3', { texte: T[cle] }),
        g[cle].map((a) => {
          const long = R.longueur(a);
          return el('button', { type: 'button', classe: 'repetition-acte', 'aria-current': a.id === courant ? 'true' : null,
            onclick: garde(() => demarrer(a.id)) },
          el('span', { classe: 'repetition-acte-nom', texteBrut: typo(String(a.nom || a.id)) }),
          long > 0 ? el('span', { classe: 'repetition-acte-duree', texte: R.chrono(long) }) : null);
        })));
    }
    if (!groupes.length) groupes.push(el('p', { classe: 'repetition-aucun', texte: T.aucun }));
    P.liste.replaceChildren(...groupes);
  }

  function fermerChoix(rendreFocus) {
    listeNo += 1;
    if (P.choix.hidden) return;
    P.choix.hidden = true;
    marquerOuvert(false);
    if (rendreFocus && declencheur && declencheur.offsetParent !== null) declencheur.focus();
  }

  // ---- Opening.
  async function demarrer(id) {
    if (!poser()) return false;
    const moi = ++demandes;
    ouverturesEnVol += 1;
    let vue;
    try {
      vue = await invoke('repetition_ouvrir', { id, volume });
    } catch (e) {
      ouverturesEnVol -= 1;
      if (moi === demandes) montrerErreurChoix(String(e));
      if (!active && ouverturesEnVol === 0) invoke('repetition_fermer').catch(() => {});
      return false;
    }
    ouverturesEnVol -= 1;
    if (moi !== demandes) {
      if (!active && ouverturesEnVol === 0) invoke('repetition_fermer').catch(() => {});
      return false;
    }
    if (!vue || vue.repetition !== true) {
      console.error('Répétition : réponse inattendue de la coque.');
      return false;
    }
    generation += 1;
    active = true;
    note = vue.avis ? { texte: String(vue.avis), sorte: 'avis' } : null;
    allerVoulu = null;
    cible = null;
    tenue = null;
    fermerChoix(false);
    poser();
    document.body.setAttribute('data-repetition', '');
    montrer(vue);
    mesurer();
    P.lecture.focus();
    clearInterval(tempo);
    tempo = setInterval(garde(tour), 100);
    pauseFaite = false;
    return true;
  }

  // ---- Poll.
  async function tour() {
    poser();
    if (!visible()) {
      if (!pauseFaite) {
        pauseFaite = true;
        demanderPause();
      }
      return;
    }
    pauseFaite = false;
    if (etatEnVol) return;
    etatEnVol = true;
    const g = generation;
    try {
      const vue = await invoke('repetition_etat');
      if (g !== generation || !active) return;
      if (vue === null || vue === undefined) {
        sortir();
        return;
      }
      montrer(vue);
    } catch (e) {
      if (g !== generation || !active) return;
      note = { texte: String(e), sorte: 'erreur' };
      montrer(derniere);
    } finally {
      etatEnVol = false;
    }
  }

  // ---- Showing a view.
  function montrer(vue) {
    if (!vue) return;
    if (vue !== derniere) releves += 1;
    derniere = vue;
    const s = vue.spectacle && typeof vue.spectacle === 'object' ? vue.spectacle : {};
    const nom = typo(String(s.nom || ''));
    ecrire('nom', P.nom, nom);
    P.bandeau.title = typo(T.bandeau.replace('{nom}', String(s.nom || '')));
    const long = R.longueur(s);
    if (!tenue) {
      let position = cible !== null ? cible : Number.isFinite(s.position) ? s.position : 0;
      if (long > 0) position = Math.min(position, long);
      placerBarre(position, long);
    }
    const mot = R.libelleLecture(vue);
    ecrire('lecture', P.lecture, mot);
    P.lecture.classList.toggle('en-pause', s.joue !== true);
    const n = R.note(vue, note ? note.texte : null);
    const texte = n === null ? '' : note && n === note.texte ? n : T[n];
    ecrire('note', P.note, texte ? typo(texte) : '');
    P.note.hidden = !texte;
    P.note.classList.toggle('erreur', !!(note && note.sorte === 'erreur'));
    if (typeof vue3dApercu === 'function') vue3dApercu(vue);
  }

  function placerBarre(position, long) {
    P.remplie.style.width = (R.part(position, long) * 100) + '%';
    const texte = R.chrono(position) + ' / ' + R.chrono(long);
    ecrire('temps', P.temps, texte);
    P.barre.setAttribute('aria-valuemax', String(Math.round(long)));
    P.barre.setAttribute('aria-valuenow', String(Math.round(long > 0 ? Math.min(position, long) : position)));
    P.barre.setAttribute('aria-valuetext', texte);
  }

  // ---- Commands of the bar.
  async function commande(nom, args) {
    const g = generation;
    try {
      const vue = await invoke(nom, args);
      if (g !== generation || !active) return null;
      note = null;
      montrer(vue || derniere);
      return vue;
    } catch (e) {
      if (g !== generation || !active) return null;
      note = { texte: String(e), sorte: 'erreur' };
      montrer(derniere);
      return null;
    }
  }

  async function basculerLecture() {
    if (!active || lectureEnVol) return;
    lectureEnVol = true;
    const joue = !(derniere && derniere.spectacle && derniere.spectacle.joue === true);
    try {
      const vue = await commande('repetition_lecture', { joue });
      if (joue && vue && !visible()) demanderPause();
    } finally {
      lectureEnVol = false;
    }
  }

  function demanderPause() {
    if (!active || !(derniere && derniere.spectacle && derniere.spectacle.joue === true)) return;
    commande('repetition_lecture', { joue: false });
  }

  async function allerA(position) {
    if (!active) return;
    cible = position;
    montrer(derniere);
    if (allerEnVol) {
      allerVoulu = position;
      return;
    }
    allerEnVol = true;
    let suivante = position;
    try {
      while (suivante !== null) {
        allerVoulu = null;
        await commande('repetition_aller', { position: suivante });
        suivante = allerVoulu;
      }
    } finally {
      allerEnVol = false;
      cible = null;
    }
  }

  function placeSous(e) {
    const rect = P.barre.getBoundingClientRect();
    return R.positionDuClic(e.clientX - rect.left, rect.width, R.longueur(derniere && derniere.spectacle));
  }

  function tenir(e) {
    if (!active || (e.pointerType === 'mouse' && e.button !== 0)) return;
    const long = R.longueur(derniere && derniere.spectacle);
    if (!(long > 0)) return;
    tenue = e.pointerId;
    try {
      P.barre.setPointerCapture(e.pointerId);
    } catch (err) {
      // ignored
    }
    placerBarre(placeSous(e), long);
  }

  function bouger(e) {
    if (tenue !== e.pointerId) return;
    placerBarre(placeSous(e), R.longueur(derniere && derniere.spectacle));
  }

  function relacher(e) {
    if (tenue !== e.pointerId) return;
    tenue = null;
    allerA(placeSous(e));
  }

  function annulerTenue(e) {
    if (tenue !== e.pointerId) return;
    tenue = null;
    montrer(derniere);
  }

  async function changerVolume() {
    volume = Math.round(Number(P.curseur.value));
    P.volumeTexte.textContent = volume + ' %';
    try {
      localStorage.setItem(CLE, JSON.stringify({ volume }));
    } catch (e) {
      // refused: the volume holds until the page is reloaded
    }
    if (volumeEnVol) {
      volumeVoulu = volume;
      return;
    }
    volumeEnVol = true;
    let valeur = volume;
    try {
      while (valeur !== null) {
        volumeVoulu = null;
        try {
          await invoke('repetition_volume', { valeur });
        } catch (e) {
          console.error('Répétition :', e);
        }
        valeur = volumeVoulu;
      }
    } finally {
      volumeEnVol = false;
    }
  }

  // ---- Leaving.
  function sortir() {
    active = false;
    generation += 1;
    demandes += 1;
    clearInterval(tempo);
    tempo = null;
    derniere = null;
    note = null;
    allerVoulu = null;
    cible = null;
    tenue = null;
    for (const k of Object.keys(ecrits)) delete ecrits[k];
    if (P.bar.contains(document.activeElement)) document.activeElement.blur();
    document.body.removeAttribute('data-repetition');
    if (typeof vue3dApercu === 'function' && typeof dernierApercu !== 'undefined' && dernierApercu) {
      vue3dApercu(dernierApercu);
    }
  }

  function quitter() {
    sortir();
    invoke('repetition_fermer').catch(() => {});
  }

  // ---- Visibility, keyboard, measure.
  function verifier() {
    if (visible()) {
      if (active) poser();
    } else {
      fermerChoix(false);
      demanderPause();
    }
  }

  function touche(e) {
    try {
      if (e.code !== 'Space' && e.key !== ' ') return;
      if (!active || e.ctrlKey || e.altKey || e.metaKey || !visible() || !P.choix.hidden) return;
      const cibleTouche = e.target;
      if (cibleTouche && cibleTouche.closest && cibleTouche.closest('input, select, textarea')) return;
      const f = document.getElementById('fenetre');
      if (f && !f.hidden && f.childElementCount > 0) return;
      e.preventDefault();
      if (e.repeat) return;
      if (document.activeElement && document.activeElement.tagName === 'BUTTON') document.activeElement.blur();
      basculerLecture();
    } catch (err) {
      console.error('Répétition :', err);
    }
  }

  function mesurer() {
    const c = cadre();
    if (!c) return;
    P.bar.classList.toggle('etroite', c.clientWidth < ETROITE);
    if (P.bar.offsetHeight > 0) c.style.setProperty('--repetition-hauteur', P.bar.offsetHeight + 'px');
  }

  async function demarrerDepuisDehors(id) {
    if (!visible()) return false;
    return demarrer(String(id));
  }

  invoke('repetition_fermer').then(garde(() => {
    construire();
    poser();
    quandVue.push(garde(verifier));
    document.addEventListener('visibilitychange', garde(verifier));
    new MutationObserver(garde(() => {
      poser();
      verifier();
    })).observe(document.body, { attributes: true, attributeFilter: ['data-vue3d'] });
    document.addEventListener('keydown', touche);
    window.repetitionEtat = () => ({
      active, joue: !!(derniere && derniere.spectacle && derniere.spectacle.joue === true), relevés: releves,
      derniereVue: derniere,
    });
    window.repetitionDemarrer = demarrerDepuisDehors;
  }), (e) => console.log('Répétition en 3D indisponible :', e));
})();
