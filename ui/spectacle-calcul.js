// Pure rules of the show page: time texts, the act's length, the song or cue mark of a moment,
// the change sent for an edited act, the undo stacks, the queue of changes and the texts of
// the act banner; and, for the show and evening pages, the changes that wait for a disk (their
// marks, when the pages are out of date, what to give up). No page element and no bridge, so
// the tests can run them apart.

const HISTORIQUE_MAX = 50;

const PASSAGES = [[0, 'D’un coup'], [0.5, 'Rapide'], [1.5, 'Doux'], [4, 'Lent']];

function minutes(s) {
  const t = Math.floor(Math.max(0, typeof s === 'number' && Number.isFinite(s) ? s : 0));
  return Math.floor(t / 60) + ':' + String(t % 60).padStart(2, '0');
}

function minutesFines(s) {
  const d = Math.max(0, Math.round((typeof s === 'number' && Number.isFinite(s) ? s : 0) * 10));
  return minutes(Math.floor(d / 10)) + ',' + (d % 10);
}

function estUnMorceau(id) {
  return typeof id === 'string' && id.startsWith('morceau-');
}

// The act prepared channel by channel that the shell holds open, as it answers it when it opens
// it (`ActeOuvert`): its entry of the act list, with the length its music plays (the play
// state's), no lanes and no notice. A page that starts while the act is open takes it so.
function acteOuvertPrepare(resume, duree) {
  return {
    id: resume.id,
    nom: resume.nom,
    musique: resume.musique,
    chansons: Array.isArray(resume.chansons) ? resume.chansons : [],
    fin: resume.fin || 0,
    duree: typeof duree === 'number' && duree ? duree : resume.duree || 0,
    reperes: Array.isArray(resume.reperes) ? resume.reperes : [],
    aLaMain: false,
    voies: [],
    voiesModifiables: false,
    voiesFigees: null,
    avis: null,
  };
}

// The act's length: its end when set; else, for the chosen act, the length the play state
// tells; else its own length.
function longueurActe(acte, etat) {
  if (!acte) return 0;
  if (acte.fin) return acte.fin;
  if (etat && etat.duree) return etat.duree;
  return acte.duree || 0;
}

// The length an act's button shows in the list: for the chosen act, the length its music
// plays as the play state tells it.
function longueurDansLaListe(acte, choisi, etat) {
  return longueurActe(acte, choisi && choisi.id === acte.id ? etat : null);
}

// The song playing at t: -2 past the act's end, -1 before the first song.
function chansonA(acte, t) {
  if (acte.fin && t > acte.fin) return -2;
  let i = -1;
  (acte.chansons || []).forEach((c, k) => {
    if (c.debut <= t + 0.05) i = k;
  });
  return i;
}

function momentA(reperes, t) {
  let i = -1;
  (reperes || []).forEach((r, k) => {
    if (r.t <= t + 0.05) i = k;
  });
  return i;
}

// What undo keeps of an act: its name and copies of its cue marks and lanes.
function instantane(acte) {
  return { nom: acte.nom, reperes: cloner(acte.reperes || []), voies: cloner(acte.voies || []) };
}

// The change that turns `avant` into `apres`: only the parts that differ, the lanes only
// while the act's lanes may be changed. Null when nothing is to be sent.
function modificationDe(avant, apres) {
  const m = { id: avant.id };
  if (apres.nom !== avant.nom) m.nom = apres.nom;
  if (JSON.stringify(apres.reperes || []) !== JSON.stringify(avant.reperes || [])) m.reperes = apres.reperes || [];
  if (voiesModifiables(avant) && JSON.stringify(apres.voies || []) !== JSON.stringify(avant.voies || [])) m.voies = apres.voies || [];
  return Object.keys(m).length > 1 ? m : null;
}

function voiesModifiables(acte) {
  return !acte || acte.voiesModifiables !== false;
}

// Pushes a snapshot on an undo stack, the oldest dropped beyond the limit.
function empiler(pile, instant) {
  pile.push(instant);
  while (pile.length > HISTORIQUE_MAX) pile.shift();
  return pile;
}

// One task at a time, each started when the previous has settled; a failure does not stop
// the ones after it. `enFile` answers the task's own promise.
function creerFile() {
  let queue = Promise.resolve();
  return {
    enFile(tache) {
      const r = queue.then(() => tache());
      queue = r.then(() => {}, () => {});
      return r;
    },
    vide() {
      return queue;
    },
  };
}

// The mark of an act or an evening whose files a change cut by a crash keeps, waiting for the
// disk that holds the rest of it: the lists show it, and its tooltip says what to do.
const EN_ATTENTE = {
  mot: 'Attend un disque',
  phrase: 'Un changement interrompu attend le disque qui en contient le reste : rebranchez-le pour pouvoir modifier ceci.',
  // The same when that disk is plugged in but refuses the change, with the system's reason.
  refuse: (cause) => 'Un changement interrompu attend : le disque qui en contient le reste est branché mais le refuse ('
    + cause + ') ; il sera terminé dès que ce disque l’acceptera, ou abandonnez ce changement.',
  // The way out offered beside a refusal or a notice of the shell, and its confirmation window.
  abandon: {
    bouton: 'Abandonner ce changement…',
    titre: 'Abandonner le changement interrompu ?',
    acte: 'Le reste de ce changement ne sera jamais fait et aucun fichier ne sera déplacé : l’acte restera tel qu’il est maintenant.',
    soiree: 'Le reste de ce changement ne sera jamais fait et aucun fichier ne sera déplacé : la soirée restera telle qu’elle est maintenant.',
    annuler: 'Annuler',
    confirmer: 'Abandonner le changement',
  },
};

// The ids of `sorte` ("actes" or "soirees") in the shell's answer to `en_attente`; none in an
// answer that is not one.
function idsEnAttente(reponse, sorte) {
  const ids = reponse && typeof reponse === 'object' && Array.isArray(reponse[sorte]) ? reponse[sorte] : [];
  return new Set(ids.filter((id) => typeof id === 'string'));
}

// The ids of `sorte` whose waiting change a disk that is there refuses, each with the system's
// reason, in what the page read of the waiting changes (`en_attente`, with the answer of
// `refus_en_attente` as "refus"); none in an answer without them.
function causesEnAttente(reponse, sorte) {
  const refus = reponse && typeof reponse === 'object' && reponse.refus && typeof reponse.refus === 'object' ? reponse.refus : {};
  const causes = refus[sorte] && typeof refus[sorte] === 'object' && !Array.isArray(refus[sorte]) ? refus[sorte] : {};
  return new Map(Object.entries(causes).filter(([, cause]) => typeof cause === 'string'));
}

// What the mark of a waiting item says when pointed at: why it waits.
function titreEnAttente(cause) {
  return typeof cause === 'string' ? EN_ATTENTE.refuse(cause) : EN_ATTENTE.phrase;
}

// The key of an answer to `en_attente`: two answers with the same key hold the same waiting
// acts and evenings, for the same reasons, whatever their order.
function cleEnAttente(reponse) {
  const ids = (sorte) => [...idsEnAttente(reponse, sorte)].sort();
  const causes = (sorte) => [...causesEnAttente(reponse, sorte)].sort();
  return JSON.stringify([ids('actes'), ids('soirees'), causes('actes'), causes('soirees')]);
}

// What the pages last read of the waiting changes. `noter` keeps an answer; `change` keeps it
// too and says whether it differs from the one kept before (never for the first one): the
// shown page is then out of date.
function creerSuiviAttentes() {
  let cle = null;
  return {
    noter(reponse) {
      cle = cleEnAttente(reponse);
    },
    change(reponse) {
      const nouvelle = cleEnAttente(reponse);
      const differe = cle !== null && nouvelle !== cle;
      cle = nouvelle;
      return differe;
    },
  };
}

// Which item a sentence of the shell says a waiting change holds: "acte", "soiree", or null for
// any other sentence. That is a refusal while a change waits (for its disk, or for a disk that
// refuses it), and the answer of a change that the disk refused halfway, kept to be finished. The
// sentence may come as the shell wrote it or as the screen shows it.
function sorteEnAttente(texte) {
  const t = typeof texte === 'string' ? texte.replace(/\u2019/g, '\'').replace(/[\u00a0\u202f]/g, ' ') : '';
  if (t.startsWith('Cet acte attend qu\'') || t.startsWith('Cet acte n\'est changé qu\'en partie :')) return 'acte';
  if (t.startsWith('Cette soirée attend qu\'') || t.startsWith('Cette soirée n\'est changée qu\'en partie :')) return 'soiree';
  return null;
}

// What to give up when the shell says `texte`: the kind of item and the arguments of each
// `abandonner_attente` to send, taken from the ids the page knows (`actes`, the acts it may be
// about; `soiree`, the evening); null when the sentence is another one or the page knows no
// such item.
function abandonsPour(texte, { actes = [], soiree = null } = {}) {
  const sorte = sorteEnAttente(texte);
  const ids = sorte === 'acte' ? [...new Set((actes || []).filter((id) => typeof id === 'string' && id))]
    : sorte === 'soiree' && typeof soiree === 'string' && soiree ? [soiree] : [];
  if (!ids.length) return null;
  return { sorte, cibles: ids.map((id) => (sorte === 'acte' ? { acte: id } : { soiree: id })) };
}

// "Command … not found": the shell lacks the command (case ignored).
function estCommandeAbsente(e) {
  return /^command .* not found$/i.test(texteEchec(e).trim());
}

// The line under the cue marks when lanes hold blocks.
function texteBlocs(voies) {
  let n = 0;
  const lampes = new Set();
  for (const v of voies || []) {
    const blocs = Array.isArray(v.blocs) ? v.blocs : [];
    n += blocs.length;
    if (blocs.length) for (const l of v.lampes || []) lampes.add(l);
  }
  if (!n) return '';
  const ou = lampes.size > 1 ? 'les pistes de ' + lampes.size + ' lampes' : 'la piste d’une lampe';
  return 'Et ' + n + ' ' + (n > 1 ? 'blocs' : 'bloc') + ' sur ' + ou + ' : « Composer cet acte » pour les voir.';
}

// The act banner's text and button, or null when the lamps do not follow an act.
function texteBandeau(etat, soiree, nomActe) {
  if (!etat || !etat.feltanes) return null;
  if (soiree && !soiree.finie && soiree.acte === etat.id) {
    const morceau = (soiree.rang + 1) + ' / ' + soiree.total + ' · ' + (soiree.titre || '');
    return {
      texte: etat.joue
        ? 'La soirée « ' + soiree.nom + ' » joue (' + morceau + ') : les lampes suivent la musique.'
        : 'La soirée « ' + soiree.nom + ' » est en pause (' + morceau + ') : touchez une lampe pour reprendre la main.',
      bouton: 'Arrêter la soirée',
    };
  }
  const nom = nomActe || etat.nom || 'L’acte';
  return {
    texte: nom + (etat.joue ? ' joue : les lampes suivent la musique.' : ' est en pause : touchez une lampe pour reprendre la main.'),
    bouton: 'Arrêter l’acte',
  };
}
