// Music dragged from the file manager onto the window. The page never sees a path and takes
// no drop itself: it hears the shell's drag events (enter, over, leave, drop, with the pointer
// in physical pixels) and "musiques-deposees" (the drop's number and the names dropped), shows
// where the musics would go, and routes them: one music on Spectacle becomes an act, several
// an evening, and on Soirée they join the evening shown. The copy is always the shell's
// `importer_deposees` with the drop's number.

// The evening screen when it is loaded and the shell handles evenings.
function soireesPresentes() {
  return typeof Soiree !== 'undefined' && Soiree !== null;
}
function soireesDisponibles() {
  return soireesPresentes() && Soiree.disponible();
}

function voileDepot() {
  return document.getElementById('depot-voile');
}

function remplirVoileDepot() {
  const voile = voileDepot();
  if (!voile) return;
  voile.classList.add('depot-voile');
  voile.replaceChildren(el('div', { classe: 'depot-voile-texte' }, icone('spectacle'), el('p', { texte: TEXTES.voile })));
}

function finSurvolSoiree() {
  if (soireesPresentes() && typeof Soiree.finSurvol === 'function') Soiree.finSurvol();
}

function survolerDepot(position) {
  const montre = survolDepot(vueCourante(), fenetreTenace(), soireesDisponibles());
  const voile = voileDepot();
  if (voile) voile.hidden = !montre.voile;
  if (montre.ligneSoiree) Soiree.survol(position);
  else finSurvolSoiree();
}

function finirDepot() {
  const voile = voileDepot();
  if (voile) voile.hidden = true;
  finSurvolSoiree();
}

// The copy's outcome as a result that never fails: { r: answer } or { erreur: text }.
function copierDeposees(depot) {
  return invoke('importer_deposees', { depot }).then((r) => ({ r }), (e) => ({ erreur: String(e) }));
}

function proposerSoiree(charge, n) {
  fenetre(TEXTES.plusieursTitre, el('p', { texte: TEXTES.plusieurs(n) }), [
    { texte: TEXTES.annuler },
    { texte: TEXTES.preparer, principal: true, action: () => { Soiree.preparerAvecDepot(charge); } },
  ]);
}

function recevoirDepot(charge) {
  finirDepot();
  const { action, musiques, refusees } = routageDepot(charge, vueCourante(), fenetreTenace(), soireesDisponibles());
  switch (action) {
    case 'soiree': Soiree.recevoirDepot(charge); break;
    case 'tenace': message(TEXTES.tenace); break;
    case 'ailleurs': message(TEXTES.ailleurs); break;
    case 'refusees': message(SynchroCalcul.texteRefusees(refusees), 'erreur'); break;
    case 'plusieursSansSoiree': message(TEXTES.plusieursSansSoiree); break;
    case 'plusieurs': proposerSoiree(charge, musiques.length); break;
    case 'une': {
      const copie = copierDeposees(charge.depot);
      creerActe({ fichier: musiques[0], titre: SynchroCalcul.titreDe(musiques[0]), copie, refusees });
      break;
    }
    default: break;
  }
}

function surGlissement(charge) {
  const sorte = charge && charge.type;
  if (sorte === 'enter' || sorte === 'over') survolerDepot(charge.position);
  else if (sorte === 'leave' || sorte === 'drop') finirDepot();
}

function avertirEcouteManquee(evenement) {
  return (e) => console.warn('Orvanel n’entend pas « ' + evenement + ' » :', e);
}

// The shell's drags over the window come through its window object.
function ecouterGlissements() {
  const f = fenetreCoquille();
  if (!f || typeof f.onDragDrop !== 'function') return;
  try {
    Promise.resolve(f.onDragDrop((ev) => surGlissement(ev ? ev.payload : undefined)))
      .catch(avertirEcouteManquee('glisser'));
  } catch (e) {
    avertirEcouteManquee('glisser')(e);
  }
}

remplirVoileDepot();
ecouterGlissements();
listen('musiques-deposees', recevoirDepot).catch(avertirEcouteManquee('musiques-deposees'));
quandVue.push(finirDepot);
