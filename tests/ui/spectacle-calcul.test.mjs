// The show page's pure rules: time texts, the act's length, the current song or cue mark, the
// change sent for an edited act, the undo stack's limit, the queue of changes and the banner.
import test from 'node:test';
import assert from 'node:assert/strict';
import { charger } from './charger.mjs';

const nom = charger('app-calcul.js', 'spectacle-calcul.js');

test('time texts', () => {
  const cas = [[0, '0:00', '0:00,0'], [65.34, '1:05', '1:05,3'], [59.96, '0:59', '1:00,0'], [-3, '0:00', '0:00,0'],
    [undefined, '0:00', '0:00,0'], [3600, '60:00', '60:00,0'], [0.05, '0:00', '0:00,1']];
  for (const [s, m, f] of cas) {
    assert.equal(nom('minutes')(s), m, String(s));
    assert.equal(nom('minutesFines')(s), f, String(s));
  }
});

test('length of an act, songs and cue marks of a moment', () => {
  const longueur = nom('longueurActe');
  assert.equal(longueur({ fin: 600, duree: 3600 }, { duree: 3600 }), 600);
  assert.equal(longueur({ fin: 0, duree: 12 }, { duree: 11.5 }), 11.5);
  assert.equal(longueur({ fin: 0, duree: 12 }, null), 12);
  assert.equal(longueur(null, null), 0);
  const acte = { fin: 600, chansons: [{ debut: 0, nom: 'A' }, { debut: 100, nom: 'B' }] };
  assert.deepEqual([0, 99.96, 99.9, 601].map((t) => nom('chansonA')(acte, t)), [0, 1, 0, -2]);
  assert.equal(nom('chansonA')({ chansons: [{ debut: 5 }] }, 1), -1);
  assert.deepEqual([0.5, 1.96, 3].map((t) => nom('momentA')([{ t: 1 }, { t: 2 }], t)), [-1, 1, 1]);
});

test("an act's length in the list: the chosen act's as its music plays, the others' as stored", () => {
  const liste = nom('longueurDansLaListe');
  const valse = { id: 'valse', fin: 0, duree: 100 };
  const joue = { id: 'valse', duree: 5.5 };
  const cas = [
    [valse, { id: 'valse' }, joue, 5.5],
    [valse, { id: 'valse' }, null, 100],
    [valse, { id: 'tango' }, joue, 100],
    [valse, null, joue, 100],
    [{ id: 'valse', fin: 600, duree: 3600 }, { id: 'valse' }, { duree: 3600 }, 600],
    [{ id: 'valse', fin: 0, duree: 0 }, { id: 'valse' }, { duree: 0 }, 0],
  ];
  for (const [acte, choisi, etat, voulu] of cas) assert.equal(liste(acte, choisi, etat), voulu, JSON.stringify([acte, choisi, etat]));
});

test('the change sent: only what differs, lanes only while modifiable, nothing for no change', () => {
  const modif = nom('modificationDe');
  const avant = { id: 'a', nom: 'Valse', reperes: [{ t: 1 }], voies: [{ id: 'v-x', blocs: [] }], voiesModifiables: true };
  assert.equal(modif(avant, JSON.parse(JSON.stringify(avant))), null);
  assert.deepEqual(modif(avant, { ...avant, nom: 'Tango' }), { id: 'a', nom: 'Tango' });
  assert.deepEqual(modif(avant, { ...avant, reperes: [] }), { id: 'a', reperes: [] });
  assert.deepEqual(modif(avant, { ...avant, voies: [] }), { id: 'a', voies: [] });
  const fige = { ...avant, voiesModifiables: false };
  assert.equal(modif(fige, { ...fige, voies: [] }), null, 'frozen lanes are never sent');
  assert.deepEqual(modif(fige, { ...fige, voies: [], nom: 'B' }), { id: 'a', nom: 'B' });
  assert.deepEqual(nom('instantane')({ nom: 'V', reperes: [{ t: 1 }] }), { nom: 'V', reperes: [{ t: 1 }], voies: [] });
});

test('the undo stack keeps the last 50 snapshots', () => {
  const pile = [];
  for (let i = 1; i <= 51; i += 1) nom('empiler')(pile, i);
  assert.equal(pile.length, 50);
  assert.equal(pile[0], 2);
  assert.equal(pile.at(-1), 51);
});

test('the queue runs one task at a time, in order, past failures', async () => {
  const file = nom('creerFile')();
  const journal = [];
  let enVol = 0;
  const tache = (n, echoue) => async () => {
    enVol += 1;
    assert.equal(enVol, 1, 'one task in flight');
    journal.push('debut ' + n);
    await new Promise((r) => setTimeout(r, 5));
    journal.push('fin ' + n);
    enVol -= 1;
    if (echoue) throw new Error('refus');
    return n;
  };
  const a = file.enFile(tache(1));
  const b = file.enFile(tache(2, true));
  const c = file.enFile(tache(3));
  assert.equal(await a, 1);
  await assert.rejects(b);
  assert.equal(await c, 3);
  await file.vide();
  assert.deepEqual(journal, ['debut 1', 'fin 1', 'debut 2', 'fin 2', 'debut 3', 'fin 3']);
});

test('missing commands, the blocks line and the banner', () => {
  assert.ok(nom('estCommandeAbsente')('Command analyser_musique not found'));
  assert.ok(nom('estCommandeAbsente')('COMMAND x NOT FOUND'));
  assert.ok(!nom('estCommandeAbsente')('Cette musique n\'est pas dans le dossier des musiques.'));
  const blocs = nom('texteBlocs');
  assert.equal(blocs([]), '');
  assert.equal(blocs([{ lampes: ['a'], blocs: [{}] }]), 'Et 1 bloc sur la piste d’une lampe : « Composer cet acte » pour les voir.');
  assert.equal(blocs([{ lampes: ['a'], blocs: [{}, {}] }, { lampes: ['b'], blocs: [{}] }, { lampes: ['c'], blocs: [] }]),
    'Et 3 blocs sur les pistes de 2 lampes : « Composer cet acte » pour les voir.');
  const bandeau = nom('texteBandeau');
  assert.equal(bandeau({ id: 'a', feltanes: false }, null, 'Valse'), null);
  assert.deepEqual(bandeau({ id: 'a', feltanes: true, joue: true }, null, 'Valse'),
    { texte: 'Valse joue : les lampes suivent la musique.', bouton: 'Arrêter l’acte' });
  assert.equal(bandeau({ id: 'a', feltanes: true, joue: false, nom: 'X' }, null, null).texte,
    'X est en pause : touchez une lampe pour reprendre la main.');
  const soiree = { id: 's', nom: 'Bal', acte: 'a', rang: 1, total: 4, titre: 'Java', finie: false };
  assert.deepEqual(bandeau({ id: 'a', feltanes: true, joue: true }, soiree, 'Valse'),
    { texte: 'La soirée « Bal » joue (2 / 4 · Java) : les lampes suivent la musique.', bouton: 'Arrêter la soirée' });
  assert.equal(bandeau({ id: 'b', feltanes: true, joue: true }, soiree, 'Autre').bouton, 'Arrêter l’acte');
});

test('an act prepared channel by channel, taken open by a page that starts: the ActeOuvert its opening answers', () => {
  const prepare = nom('acteOuvertPrepare');
  // An entry of the act list as `actes` answers it, and the act as `ouvrir_acte` answers it.
  const resume = { id: 'concert', nom: 'Concert', musique: 'concert.mp3', chansons: [{ debut: 0, nom: 'Intro' }],
    fin: 600, duree: 3600, reperes: [{ t: 1, nom: 'A', scene: {}, fondu: 0 }], aLaMain: false };
  const ouvert = { ...resume, duree: 3601.5, voies: [], voiesModifiables: false, voiesFigees: null, avis: null };
  assert.deepEqual(prepare(resume, 3601.5), ouvert);
  // A play state that knows no length leaves the stored one.
  assert.equal(prepare(resume, 0).duree, 3600);
  assert.equal(prepare(resume, undefined).duree, 3600);
  assert.deepEqual(prepare({ id: 'x', nom: 'X', musique: 'x.mp3', aLaMain: false }, 5),
    { id: 'x', nom: 'X', musique: 'x.mp3', chansons: [], fin: 0, duree: 5, reperes: [], aLaMain: false, voies: [],
      voiesModifiables: false, voiesFigees: null, avis: null });
});

test('the acts and evenings that wait for a disk: read from the answer, nothing from anything else', () => {
  const ids = nom('idsEnAttente');
  const reponse = { actes: ['perso-1', 7, null, 'morceau-2'], soirees: ['soiree-3'] };
  const cas = [
    [reponse, 'actes', ['perso-1', 'morceau-2']],
    [reponse, 'soirees', ['soiree-3']],
    [{ actes: [] }, 'soirees', []],
    [{ actes: 'perso-1' }, 'actes', []],
    [null, 'actes', []],
    ['Command en_attente not found', 'actes', []],
  ];
  for (const [r, sorte, attendus] of cas) assert.deepEqual([...ids(r, sorte)], attendus, JSON.stringify([r, sorte]));
  const { mot, phrase } = nom('EN_ATTENTE');
  assert.ok(mot.length <= 20 && !mot.includes("'") && !phrase.includes("'"), 'a short mark, French apostrophes');
  assert.match(phrase, /rebranchez/);
});

test('an item whose waiting change a disk that is there refuses: its mark tells the reason, and a new reason refreshes the page', () => {
  const causes = nom('causesEnAttente');
  const titre = nom('titreEnAttente');
  const reponse = { actes: ['perso-1', 'morceau-2'], soirees: ['soiree-3'],
    refus: { actes: { 'perso-1': 'Permission non accordée', 'morceau-2': 5 }, soirees: 'Erreur' } };
  assert.deepEqual([...causes(reponse, 'actes')], [['perso-1', 'Permission non accordée']]);
  assert.deepEqual([...causes(reponse, 'soirees')], []);
  assert.deepEqual([...causes({ actes: ['perso-1'] }, 'actes')], []);
  assert.deepEqual([...causes(null, 'actes')], []);
  assert.equal(titre(undefined), nom('EN_ATTENTE').phrase);
  const dit = titre('Erreur d’entrée-sortie');
  assert.match(dit, /branché mais le refuse \(Erreur d’entrée-sortie\)/);
  assert.doesNotMatch(dit, /rebranchez/, 'a plugged disk is not to be plugged in again');
  const suivi = nom('creerSuiviAttentes')();
  suivi.noter({ actes: ['perso-1'], soirees: [] });
  assert.equal(suivi.change({ actes: ['perso-1'], soirees: [], refus: { actes: { 'perso-1': 'Permission non accordée' } } }), true);
  assert.equal(suivi.change({ actes: ['perso-1'], soirees: [], refus: { actes: { 'perso-1': 'Permission non accordée' } } }), false);
  assert.equal(suivi.change({ actes: ['perso-1'], soirees: [] }), true, 'the disk no longer refuses: it waits for it');
});

test('the watch of the waiting changes: an answer that differs from the last one read makes the page out of date', () => {
  const suivi = nom('creerSuiviAttentes')();
  const pas = [
    // The first answer is the page's own reading: nothing to refresh.
    [{ actes: ['perso-1'], soirees: ['soiree-2'] }, false],
    [{ actes: ['perso-1'], soirees: ['soiree-2'] }, false],
    // The same ids in another order, or with what is not an id, say the same.
    [{ soirees: ['soiree-2', 5], actes: ['perso-1'] }, false],
    // A change carried through once its disk is back.
    [{ actes: [], soirees: [] }, true],
    [{ actes: [], soirees: [] }, false],
    // One cut while the program runs, then another item in place of it.
    [{ actes: ['perso-3'], soirees: [] }, true],
    [{ actes: [], soirees: ['soiree-3'] }, true],
    // An answer that is not one reads as nothing waiting.
    ['Command en_attente not found', true],
    [{ actes: [], soirees: [] }, false],
  ];
  for (const [reponse, attendu] of pas) assert.equal(suivi.change(reponse), attendu, JSON.stringify(reponse));
  // A page that read the answer itself (its list loaded) is up to date with it.
  suivi.noter({ actes: ['perso-9'] });
  assert.equal(suivi.change({ actes: ['perso-9'] }), false);
  assert.equal(suivi.change({ actes: [] }), true);
});

test('the way out of a waiting change: only for its sentences, as the shell writes them or as the screen shows them', () => {
  const abandons = nom('abandonsPour');
  const typo = nom('typo');
  const acte = "Cet acte attend qu'un changement interrompu se termine : rebranchez le disque qui contient le reste de ce "
    + 'changement (dossier des actes ou des soirées), puis réessayez.';
  const soiree = "Cette soirée attend qu'un changement interrompu se termine : rebranchez le disque qui contient le reste de ce "
    + 'changement (dossier des actes ou des soirées), puis réessayez, ou abandonnez ce changement.';
  // A disk that is there refuses the rest; a change the disk refused halfway, kept.
  const acteRefuse = "Cet acte attend qu'un changement interrompu se termine : le disque qui en contient le reste est branché "
    + "mais le refuse (Le disque est en lecture seule) ; il sera terminé dès que ce disque l'acceptera, ou abandonnez ce changement.";
  const acteGarde = "Cet acte n'est changé qu'en partie : le changement est gardé et sera terminé dès que le disque "
    + "l'acceptera (Erreur d'entrée-sortie).";
  const soireeGardee = "Cette soirée n'est changée qu'en partie : le changement est gardé et sera terminé dès que le disque "
    + "l'acceptera (Le disque est en lecture seule).";
  const ids = { actes: ['perso-1'], soiree: 'soiree-2' };
  const cas = [
    [acteRefuse, ids, { sorte: 'acte', cibles: [{ acte: 'perso-1' }] }],
    [typo(acteGarde), ids, { sorte: 'acte', cibles: [{ acte: 'perso-1' }] }],
    [soireeGardee, ids, { sorte: 'soiree', cibles: [{ soiree: 'soiree-2' }] }],
    [typo(soireeGardee), ids, { sorte: 'soiree', cibles: [{ soiree: 'soiree-2' }] }],
    // A refusal that says nothing is kept.
    ["Impossible de ranger l'acte (Le disque est en lecture seule)", ids, null],
    ["Enregistrement de la soirée impossible (Le disque est en lecture seule)", ids, null],
    [acte, ids, { sorte: 'acte', cibles: [{ acte: 'perso-1' }] }],
    [typo(acte), ids, { sorte: 'acte', cibles: [{ acte: 'perso-1' }] }],
    [soiree, ids, { sorte: 'soiree', cibles: [{ soiree: 'soiree-2' }] }],
    [typo(soiree), ids, { sorte: 'soiree', cibles: [{ soiree: 'soiree-2' }] }],
    // The pieces of an evening that wait, each given up; an id twice, once.
    [acte, { actes: ['morceau-1', 'morceau-2', 'morceau-1', '', null], soiree: 'soiree-2' },
      { sorte: 'acte', cibles: [{ acte: 'morceau-1' }, { acte: 'morceau-2' }] }],
    // The page does not know the item the sentence names: nothing to offer.
    [acte, { soiree: 'soiree-2' }, null],
    [soiree, { actes: ['perso-1'] }, null],
    [soiree, undefined, null],
    // Any other sentence, or what is not one.
    ['La soirée joue : elle garde les lampes. Mettez-la en pause ou arrêtez-la d’abord.', ids, null],
    ['Un acte joue : il garde les lampes.', ids, null],
    [' ' + acte, ids, null],
    [null, ids, null],
  ];
  for (const [texte, connus, attendu] of cas) assert.deepEqual(abandons(texte, connus), attendu, JSON.stringify([texte, connus]));
  const { abandon } = nom('EN_ATTENTE');
  for (const t of Object.values(abandon)) assert.ok(!t.includes("'"), `${t}: French apostrophes`);
  assert.match(abandon.acte, /l’acte restera tel qu’il est maintenant\.$/);
  assert.match(abandon.soiree, /la soirée restera telle qu’elle est maintenant\.$/);
});
