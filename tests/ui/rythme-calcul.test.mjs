// Rules of the rhythm page: the listening choice put right, the microphone the shell will
// open, the request, the top bar and banner, the window's states at each poll, the device
// zone, and the adjustments sent one at a time.
import test from 'node:test';
import assert from 'node:assert/strict';
import { charger } from './charger.mjs';

const nom = charger('app-calcul.js', 'rythme-calcul.js');
const T = nom('TEXTES_RYTHME');
const ALERTE = nom('ALERTE_BLUETOOTH');

test('the document’s choice is put right in place, with the shell’s bounds', () => {
  const choixRythme = nom('choixRythme');
  const cas = [
    [undefined, { entree: 'sortie', micro: '', sans: [], retard: 0, sensibilite: 5 }],
    ['texte', { entree: 'sortie', micro: '', sans: [], retard: 0, sensibilite: 5 }],
    [{ sensibilite: 7.6, retard: 405, entree: 'Micro' }, { entree: 'sortie', micro: '', sans: [], retard: 400, sensibilite: 8 }],
    [{ entree: 'micro', micro: 'USB', sans: ['a', 3, null, 'b'], retard: 123.4, sensibilite: 0 },
      { entree: 'micro', micro: 'USB', sans: ['a', 'b'], retard: 123, sensibilite: 1 }],
    [{ micro: 7, sans: 'a', retard: -20, sensibilite: 42 }, { entree: 'sortie', micro: '', sans: [], retard: 0, sensibilite: 10 }],
    [{ retard: '250', sensibilite: null }, { entree: 'sortie', micro: '', sans: [], retard: 0, sensibilite: 5 }],
  ];
  for (const [rythme, voulu] of cas) {
    const D = rythme === undefined ? {} : { rythme };
    const c = choixRythme(D);
    assert.deepEqual({ ...c }, voulu, JSON.stringify(rythme));
    assert.equal(D.rythme, c, 'kept in the document');
  }
  const D = { rythme: { entree: 'micro', inconnu: 1 } };
  choixRythme(D);
  assert.equal(D.rythme.inconnu, 1, 'a key of a newer version stays');
});

test('called with no argument, the choice, the lamps and the request are those of the document in memory', () => {
  const choixRythme = nom('choixRythme');
  const lampesAuRythme = nom('lampesAuRythme');
  const demandeRythme = nom('demandeRythme');
  globalThis.D = { lampes: [{ id: 'a' }, { id: 'b' }, { id: 'c' }], rythme: { entree: 'Micro', sans: ['b'], retard: 405, sensibilite: 7.6 } };
  try {
    const c = choixRythme();
    assert.equal(globalThis.D.rythme, c, 'put right in the document itself');
    assert.deepEqual({ ...c }, { entree: 'sortie', micro: '', sans: ['b'], retard: 400, sensibilite: 8 });
    assert.deepEqual([...lampesAuRythme()], ['a', 'c']);
    assert.deepEqual({ ...demandeRythme(), lampes: [...demandeRythme().lampes] },
      { entree: 'sortie', micro: null, lampes: ['a', 'c'], retard: 400, sensibilite: 8 });
    globalThis.D = {};
    assert.deepEqual({ ...demandeRythme(), lampes: [] }, { entree: 'sortie', micro: null, lampes: [], retard: 0, sensibilite: 5 });
  } finally {
    delete globalThis.D;
  }
});

test('the microphone the shell opens: the named one, else the usual one, a headset last', () => {
  const microPris = nom('microPris');
  const m = (n, parDefaut = false, sansFil = false) => ({ nom: n, parDefaut, sansFil });
  const casque = m('Casque', true, true);
  const cas = [
    [null, '', null],
    [[], 'USB', null],
    [[m('A'), m('USB')], 'USB', 'USB'],
    [[m('A'), m('B', true)], '', 'B'],
    [[m('A'), m('B', true)], 'Absent', 'B'],
    [[casque, m('Interne')], '', 'Interne'],
    [[casque], '', 'Casque'],
    [[m('Casque 2', false, true), casque], '', 'Casque'],
    [[m('Casque 2', false, true), m('Casque 3', false, true)], '', 'Casque 2'],
    [[casque, m('Interne')], 'Casque', 'Casque'],
  ];
  for (const [micros, choisi, voulu] of cas) {
    const pris = microPris(micros, choisi);
    assert.equal(pris ? pris.nom : null, voulu, JSON.stringify([micros, choisi]));
  }
});

test('the request: the lamps that follow, in order; a microphone name only for "micro"', () => {
  const demandeRythme = nom('demandeRythme');
  const lampes = [{ id: 'a' }, { id: 'b' }, { id: 'c' }];
  assert.deepEqual(demandeRythme(lampes, { entree: 'sortie', micro: 'USB', sans: ['b', 'zz'], retard: 250, sensibilite: 7 }),
    { entree: 'sortie', micro: null, lampes: ['a', 'c'], retard: 250, sensibilite: 7 });
  assert.deepEqual(demandeRythme(lampes, { entree: 'micro', micro: 'USB', sans: [], retard: 0, sensibilite: 5 }),
    { entree: 'micro', micro: 'USB', lampes: ['a', 'b', 'c'], retard: 0, sensibilite: 5 });
  assert.equal(demandeRythme(lampes, { entree: 'micro', micro: '', sans: [], retard: 0, sensibilite: 5 }).micro, null);
  assert.deepEqual(demandeRythme(undefined, { entree: 'sortie', micro: '', sans: [], retard: 0, sensibilite: 5 }).lampes, []);

  const refusLampes = nom('refusLampes');
  assert.equal(refusLampes(lampes, ['a', 'b', 'c'], true), 'Gardez au moins une lampe, ou arrêtez le rythme.');
  assert.equal(refusLampes(lampes, ['a', 'b', 'c'], false), null, 'allowed while stopped');
  assert.equal(refusLampes(lampes, ['a', 'b'], true), null);
});

test('top bar and banner: the key, the amber button, its title and the banner’s text', () => {
  const barreRythme = nom('barreRythme');
  const pc = (entree, eteint = false) => ({ eteint, rythme: { source: 'pc', temps: 3, ecoute: entree ? { entree } : null } });
  const tel = (eteint = false) => ({ eteint, rythme: { source: 'telephone', temps: 0, ecoute: null } });
  const cas = [
    [{ rythme: null, eteint: true }, '||oui', false, T.titres.aucune, ''],
    [pc('sortie'), 'pc|sortie|', true, T.titres.pc, 'Au rythme de la musique : ce PC écoute le son qu’il joue.'],
    [pc('micro'), 'pc|micro|', true, T.titres.pc, 'Au rythme de la musique : le micro de ce PC écoute la salle.'],
    [pc(null), 'pc||', true, T.titres.pc, 'Au rythme de la musique : ce PC écoute.'],
    [pc('sortie', true), 'pc|sortie|oui', true, T.titres.pc, 'Salle éteinte : ce PC écoute toujours la musique. « Rallumer » retrouve le rythme.'],
    [tel(), 'telephone||', true, T.titres.telephone, 'Au rythme de la musique : le téléphone écoute la salle.'],
    [tel(true), 'telephone||oui', true, T.titres.telephone, 'Salle éteinte : le téléphone écoute toujours la musique. « Rallumer » retrouve le rythme.'],
    [{ auRythme: true }, 'telephone||', true, T.titres.telephone, 'Au rythme de la musique : le téléphone écoute la salle.'],
    [{ auRythme: false }, '||', false, T.titres.aucune, ''],
    [{ auRythme: true, rythme: null }, '||', false, T.titres.aucune, ''],
  ];
  for (const [a, cle, actif, titre, texte] of cas) {
    const b = barreRythme(null, a);
    assert.deepEqual([b.cle, b.actif, b.titre, b.texte, b.repris], [cle, actif, titre, texte, false], JSON.stringify(a));
  }
  assert.equal(T.titres.pc, 'Au rythme de la musique : ce PC écoute. Cliquez pour régler ou arrêter.');
  // The phone taking over from this PC is said once, when the key changes.
  assert.equal(barreRythme('pc|sortie|', tel()).repris, true);
  assert.equal(barreRythme('pc||oui', tel(true)).repris, true);
  assert.equal(barreRythme('||', tel()).repris, false);
  assert.equal(barreRythme('telephone||', pc('sortie')).repris, false);
});

// A window's view state followed through a sequence of snapshots: [moment in ms, snapshot,
// expected state, expected chip word, expected sentence or null to skip].
function suivre(vue, etapes, choix = { entree: 'sortie', micro: '' }) {
  const etatFenetreRythme = nom('etatFenetreRythme');
  const vus = [];
  for (const [t, a, etat, mot, phrase] of etapes) {
    const s = etatFenetreRythme(vue, a, t, choix);
    assert.equal(s.etat, etat, `at ${t} ms: ${JSON.stringify(a)}`);
    if (mot !== undefined) assert.equal(s.mot, mot, `at ${t} ms`);
    if (phrase !== undefined && phrase !== null) assert.equal(s.phrase, phrase, `at ${t} ms`);
    vus.push(s);
  }
  return vus;
}

const ecoute = (temps, e) => ({ eteint: false, rythme: { source: 'pc', temps, ecoute: e } });
const sortie = (entendu, silence, niveau = 0.5) => ({ entree: 'sortie', appareil: 'Essai', niveau, entendu, silence });

test('the window: stopped, listening, hearing with the beat count, the pulse and the gauge', () => {
  const vue = nom('vueRythmeNeuve')([], 'Essai');
  const vus = suivre(vue, [
    [0, { rythme: null }, 'arret', 'à l’arrêt', 'Lancez la musique, puis cliquez sur « Démarrer » : la jauge bouge dès que ce PC l’entend.'],
    [100, ecoute(0, null), 'ecoute', 'ce PC écoute…', 'Ce PC écoute…'],
    [200, ecoute(0, sortie(false, 1)), 'ecoute', 'ce PC écoute…'],
    [300, ecoute(0, sortie(true, 0, 0.426)), 'entend', 'ce PC entend', 'Ce PC entend la musique.'],
    [400, ecoute(1, sortie(true, 0)), 'entend', 'ce PC entend', 'Ce PC entend la musique : 1 temps fort.'],
    [500, ecoute(3, sortie(true, 0, 7)), 'entend', 'ce PC entend', 'Ce PC entend la musique : 3 temps forts.'],
  ]);
  assert.deepEqual(vus.map((s) => s.bat), [false, false, false, false, true, true], 'the dot beats on a new count only');
  assert.deepEqual(vus.map((s) => s.jauge), [0, 0, 50, 43, 50, 100]);
  assert.equal(vus[2].appareil, 'Ce PC écoute le son qui sort par : Essai.');
  assert.equal(vus[0].appareil, '');
  assert.equal(vue.source, 'pc');
});

test('the window: 3 s of silence, 8 s without a beat, a new beat, the phone', () => {
  const vue = nom('vueRythmeNeuve')([{ nom: 'Tube', parDefaut: true, sansFil: false }], 'Essai');
  const vus = suivre(vue, [
    [0, ecoute(4, sortie(true, 0)), 'entend', 'ce PC entend'],
    [1000, ecoute(4, sortie(true, 2.9)), 'entend'],
    [1100, ecoute(4, sortie(true, 3)), 'muetSortie', 'ce PC n’entend rien'],
    [1200, ecoute(4, sortie(false, 3.1)), 'muetSortie', 'ce PC n’entend rien'],
    [1300, ecoute(4, sortie(true, 0)), 'entend', undefined, 'Ce PC entend la musique : 4 temps forts.'],
    [9299, ecoute(4, sortie(true, 0)), 'entend'],
    [9300, ecoute(4, sortie(true, 0)), 'sansTemps', 'ce PC entend', T.etats.sansTemps[2]],
    [9400, ecoute(5, sortie(true, 0)), 'entend', undefined, 'Ce PC entend la musique : 5 temps forts.'],
    [9500, { rythme: { source: 'telephone', temps: 5, ecoute: sortie(true, 0) } }, 'telephone', 'le téléphone écoute', T.etats.telephone[2]],
    [9600, { auRythme: true }, 'telephone'],
  ]);
  assert.equal(vus[2].autre, 'micro');
  assert.equal(vus[2].texteAutre, 'La musique vient d’ailleurs ? Écouter avec le micro');
  assert.equal(vus[2].alerteAutre, '');
  assert.equal(vus[4].autre, null);
  assert.equal(vus[8].appareil, '', 'the phone’s listening is not this PC’s');
  assert.equal(vus[8].boutons.principal, 'Écouter avec ce PC');
  assert.equal(vus[8].boutons.arreterVisible && vus[8].boutons.principalVisible, true);
  assert.equal(vus[0].boutons.principalVisible, false, 'no main button while this PC listens');
});

test('the window: a silent microphone offers the PC’s sound; a silent output offers the microphone when one exists', () => {
  const micro = (entendu, silence) => ({ entree: 'micro', appareil: 'Tube', niveau: 0, entendu, silence });
  const etatFenetreRythme = nom('etatFenetreRythme');
  const vueRythmeNeuve = nom('vueRythmeNeuve');
  const s = etatFenetreRythme(vueRythmeNeuve([], 'Essai'), ecoute(0, micro(false, 4)), 0, { micro: '' });
  assert.deepEqual([s.etat, s.autre, s.texteAutre], ['muetMicro', 'sortie', 'La musique sort de ce PC ? Écouter le son de ce PC']);
  assert.equal(s.appareil, 'Ce PC écoute la salle avec : Tube.');
  assert.equal(s.puce, 'puce alerte');
  // No output known, or the lists unknown: nothing is offered.
  assert.equal(etatFenetreRythme(vueRythmeNeuve([], null), ecoute(0, micro(false, 4)), 0, { micro: '' }).autre, null);
  assert.equal(etatFenetreRythme(vueRythmeNeuve(null, null), ecoute(0, sortie(false, 4)), 0, { micro: '' }).autre, null);
  assert.equal(etatFenetreRythme(vueRythmeNeuve([], 'Essai'), ecoute(0, sortie(false, 4)), 0, { micro: '' }).autre, null);
  // The microphone offered is a headset: the line under the offer says so.
  const casque = vueRythmeNeuve([{ nom: 'Casque', parDefaut: true, sansFil: true }], 'Essai');
  const c = etatFenetreRythme(casque, ecoute(0, sortie(false, 4)), 0, { micro: '' });
  assert.equal(c.alerteAutre, 'Le micro qui écouterait : Casque. ' + ALERTE);
  // An act playing while this PC does not hold the rhythm.
  const acte = etatFenetreRythme(vueRythmeNeuve([], 'Essai'), { rythme: null, spectacle: { joue: true } }, 0, {});
  assert.equal(acte.acte, 'Un acte joue : il garde les lampes. Mettez-le en pause ou arrêtez-le pour lancer le rythme.');
  assert.equal(etatFenetreRythme(vueRythmeNeuve([], 'Essai'), { ...ecoute(0, null), spectacle: { joue: true } }, 0, {}).acte, '');
});

test('the window’s buttons follow a start and its cancel', () => {
  const boutonsRythme = nom('boutonsRythme');
  const cas = [
    [{ source: null, attente: false, annule: false }, false, true, 'Démarrer'],
    [{ source: null, attente: true, annule: false }, true, true, 'Démarrage…'],
    [{ source: null, attente: true, annule: true }, true, true, 'Arrêt…'],
    [{ source: 'pc', attente: false, annule: false }, true, false, 'Démarrer'],
    [{ source: 'telephone', attente: false, annule: false }, true, true, 'Écouter avec ce PC'],
  ];
  for (const [vue, arreter, principal, mot] of cas) {
    assert.deepEqual(boutonsRythme(vue), { arreterVisible: arreter, principalVisible: principal, principal: mot }, JSON.stringify(vue));
  }
});

test('the device lists: a failed or odd answer of ecoute_appareils', () => {
  const appareilsRythme = nom('appareilsRythme');
  assert.deepEqual(appareilsRythme(undefined, false), { micros: null, sortie: null });
  assert.deepEqual(appareilsRythme(null, true), { micros: [], sortie: null });
  assert.deepEqual(appareilsRythme({ sortie: 'Essai', micros: [{ nom: 'A' }, { nom: 3 }, null] }, true),
    { micros: [{ nom: 'A' }], sortie: 'Essai' });
  assert.deepEqual(appareilsRythme({ sortie: null, micros: 'x' }, true), { micros: [], sortie: null });
});

test('the device zone: alerts only for lists known, unplugged and hands-free microphones', () => {
  const zone = nom('zoneAppareilsRythme');
  const sortie = { entree: 'sortie', micro: '' };
  assert.equal(zone(sortie, [], null).alerte, 'Ce PC n’a aucune sortie son : choisissez un micro.');
  assert.equal(zone(sortie, null, null).alerte, '', 'unknown: no claim');
  assert.equal(zone(sortie, [], 'Essai').alerte, '');

  const micro = (nomMicro = '') => ({ entree: 'micro', micro: nomMicro });
  assert.equal(zone(micro(), [], 'Essai').alerte, 'Aucun micro n’est branché sur ce PC.');
  assert.equal(zone(micro(), [], 'Essai').options, null);
  const inconnue = zone(micro(), null, null);
  assert.equal(inconnue.alerte, '', 'unknown: no claim');
  assert.deepEqual(inconnue.options, [['', 'Le micro habituel de ce PC']]);

  const liste = [{ nom: 'Interne', parDefaut: true, sansFil: false }, { nom: 'Casque', parDefaut: false, sansFil: true }];
  assert.deepEqual(zone(micro(), liste, 'Essai').options,
    [['', 'Le micro habituel de ce PC'], ['Interne', 'Interne'], ['Casque', 'Casque — micro Bluetooth']]);
  assert.equal(zone(micro(), liste, 'Essai').bluetooth, '');
  assert.equal(zone(micro('Casque'), liste, 'Essai').bluetooth, ALERTE);

  // A saved microphone that is unplugged stays in the list, with the line that the usual
  // one replaces it; when the lists are unknown it is only listed.
  const debranche = zone(micro('USB'), liste, 'Essai');
  assert.deepEqual(debranche.options.at(-1), ['USB', 'USB (débranché)']);
  assert.equal(debranche.remplace, 'Ce micro n’est pas branché : en attendant, le micro habituel de ce PC le remplace.');
  assert.deepEqual(zone(micro('USB'), null, null).options.at(-1), ['USB', 'USB']);
  assert.equal(zone(micro('USB'), null, null).remplace, '');

  // A headset as the only microphone.
  const seul = zone(micro(), [{ nom: 'Casque', parDefaut: true, sansFil: true }], 'Essai');
  assert.equal(seul.bluetooth, 'Le micro habituel de ce PC est en ce moment : Casque. ' + ALERTE);
});

test('slider words', () => {
  const texteRetard = nom('texteRetard');
  const texteSensibilite = nom('texteSensibilite');
  assert.deepEqual([0, 10, 250, 400].map(texteRetard), ['aucun', '0,01 s', '0,25 s', '0,40 s']);
  assert.deepEqual([1, 5, 10].map(texteSensibilite), ['1', '5 (normale)', '10']);
});

test('a refused adjustment puts back the input last accepted, else the one the shell reports', () => {
  const choixRepris = nom('choixRepris');
  const voulu = { entree: 'micro', micro: 'USB' };
  assert.deepEqual(choixRepris(voulu, { entree: 'sortie', micro: '' }, null), { entree: 'sortie', micro: '' });
  assert.deepEqual(choixRepris(voulu, null, ecoute(0, sortie(true, 0))), { entree: 'sortie', micro: 'USB' });
  assert.deepEqual(choixRepris(voulu, null, { rythme: null }), voulu);
});

test('adjustments go one at a time, and the last request after a round in flight is sent', async () => {
  const creerReglageUnique = nom('creerReglageUnique');
  let enVol = 0;
  let auPlus = 0;
  const envoyes = [];
  let valeur = 0;
  const attentes = [];
  const demander = creerReglageUnique(() => {
    enVol += 1;
    auPlus = Math.max(auPlus, enVol);
    envoyes.push(valeur);
    return new Promise((fin, echec) => attentes.push(() => {
      enVol -= 1;
      if (envoyes.length === 1) echec(new Error('refus'));
      else fin();
    }));
  });
  valeur = 1;
  const premier = demander();
  for (valeur = 2; valeur <= 5; ++valeur) demander();
  valeur = 5;
  assert.deepEqual(envoyes, [1]);
  attentes.shift()();  // the first round fails: the next one still goes
  await new Promise((r) => setImmediate(r));
  assert.deepEqual(envoyes, [1, 5], 'one more round, with the last choices');
  attentes.shift()();
  await premier;
  assert.equal(auPlus, 1);
  demander();
  assert.deepEqual(envoyes, [1, 5, 5], 'a later request starts a new round');
  attentes.shift()();
});
