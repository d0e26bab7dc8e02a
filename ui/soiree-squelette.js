// The evening page's skeleton, built once when every part of the page is loaded: the list,
// the centre with the player and the pieces, the lights panel and the drop veil; then the
// page listens to the view changes, the end of the program, the keys and the shell's events.
// Shared state it reads or changes: etat.defilements, etat.ouverte.

(() => {
  const F = SoireeCommun;
  const { TEXTES, etat, v, surLaPage, entrer, rendreTout, surSoiree, surTelecommande } = F;

  // ---- The skeleton, built once.

  function construire() {
    const page = document.getElementById('soiree');
    page.classList.add('page-soiree');
    v.page = page;
    v.liste = el('nav', { classe: 'soiree-liste', 'aria-label': 'Vos soirées' });
    v.nom = el('h2', { classe: 'soiree-nom' });
    v.renommer = bouton('Renommer', { classe: 'bouton petit', icone: 'crayon', onclick: F.renommer });
    v.tete = el('div', { classe: 'soiree-tete' }, v.nom, v.renommer,
      bouton('Corbeille', { classe: 'bouton petit danger', icone: 'corbeille', onclick: F.corbeille }));
    v.rang = el('p', { classe: 'lecteur-rang' });
    v.ensuite = el('p', { classe: 'lecteur-ensuite' });
    v.temps = el('span', { classe: 'lecteur-temps' });
    v.total = el('span', { classe: 'lecteur-total' });
    v.remplie = el('div', { classe: 'barre-remplie' });
    v.barre = el('div', { classe: 'barre-temps soiree-barre', title: TEXTES.barre, onpointerdown: F.tenirBarre }, v.remplie);
    v.precedent = bouton('Précédent', { classe: 'bouton', title: TEXTES.precedent, onclick: () => F.sauter('precedent') });
    v.jouer = bouton('Lecture', { classe: 'bouton principal bouton-lecture soiree-jouer', icone: 'lecture', onclick: F.basculerLecture });
    v.suivant = bouton('Suivant', { classe: 'bouton', title: TEXTES.suivant, onclick: () => F.sauter('suivant') });
    v.arreter = bouton('Arrêter', { classe: 'bouton', icone: 'stop', title: TEXTES.arreter, onclick: F.arreter });
    v.volume = el('input', { type: 'range', min: 0, max: 100, step: 1, 'aria-label': 'Volume', classe: 'soiree-volume' });
    v.volume.value = '100';
    remplirCurseur(v.volume);
    v.volume.addEventListener('input', F.changerVolume);
    v.volumeTexte = el('span', { classe: 'soiree-volume-valeur', texte: '100 %' });
    v.note = el('div', { classe: 'soiree-note', hidden: true });
    v.lecteur = el('div', { classe: 'soiree-lecteur' },
      el('div', { classe: 'lecteur-haut' },
        el('div', { classe: 'lecteur-textes' }, v.rang, v.ensuite),
        el('div', { classe: 'lecteur-horloge' }, v.temps, v.total)),
      v.barre,
      el('div', { classe: 'lecteur-boutons' }, v.precedent, v.jouer, v.suivant, v.arreter,
        el('span', { classe: 'soiree-volume-bloc' }, el('span', { classe: 'soiree-volume-mot', texte: 'Volume' }), v.volume, v.volumeTexte)),
      v.note);
    v.statut = el('div', { classe: 'soiree-statut', hidden: true });
    v.trait = el('div', { classe: 'soiree-trait', hidden: true });
    v.morceaux = el('div', { classe: 'soiree-morceaux', role: 'list' });
    F.brancherListe();
    v.pied = el('div', { classe: 'soiree-pied' });
    v.defile = el('div', { classe: 'soiree-defile' }, v.statut, v.morceaux, v.pied);
    v.defile.addEventListener('scroll', () => {
      if (etat.ouverte && surLaPage()) etat.defilements.set(etat.ouverte.id, v.defile.scrollTop);
    });
    v.accueil = el('div', { classe: 'soiree-accueil' });
    v.centre = el('div', { classe: 'soiree-centre' }, v.tete, v.lecteur, v.defile, v.accueil);
    v.panneau = el('aside', { classe: 'soiree-panneau', 'aria-label': 'Les feltanes de la soirée', hidden: true });
    v.voile = el('div', { classe: 'depot-voile soiree-voile', hidden: true },
      el('div', { classe: 'depot-voile-texte' }, icone('musique'), el('p', { texte: TEXTES.voileVide })));
    remplacer(page, v.liste, v.centre, v.panneau, v.voile);
    F.placerPanneau();
    rendreTout();
  }

  construire();
  window.matchMedia('(max-width: 1279px)').addEventListener('change', F.placerPanneau);
  window.addEventListener('resize', F.placerPanneau);
  quandVue.push((nom) => {
    if (nom === 'soiree') entrer();
    else F.finSurvol();
  });
  // Before the program ends: every change of an evening queued (a name, the order, pieces).
  quandFin.push(() => F.file.vide());
  document.addEventListener('keydown', F.toucheEspace);
  listen('soiree', surSoiree).catch((e) => console.warn(e));
  listen('telecommande', surTelecommande).catch((e) => console.warn(e));
})();
