// The box pages' calculations: the top chip, model lists and search, dates, detection and
// the home sentence, the steps, the unplug-and-replug watch, troubleshooting causes and
// the network search. The module runs alone, as the page loads it.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { BoitierCalcul: B, TEXTES_BOITIER: T, CARTES_BOITIER } = require('../../ui/boitier-calcul.js');

const M = (id, statut, liaison = 'usb', autres = {}) => Object.assign({
  id, marque: 'M', nom: 'Nom ' + id, court: 'Court ' + id, famille: statut === 'essaye' || statut === 'conforme' ? 'f' : '',
  liaison, usb: [], statut, essaye: null, reconnaitre: '', raison: 'Raison ' + id, note: '', source: '',
}, autres);
const CATALOGUE = [
  M('enttec', 'conforme', 'usb', { marque: 'Enttec', nom: 'DMX USB Pro' }), M('open', 'pasEncore', 'usb', { marque: 'Enttec', nom: 'Open DMX USB' }),
  M('daslight', 'impossible'), M('art-net', 'conforme', 'reseau', { nom: 'Boîtier réseau Art-Net' }),
  M('sacn', 'pasEncore', 'reseau', { nom: 'Boîtier sACN' }), M('essaye', 'essaye', 'usb', { essaye: { le: '2026-12-01', version: '0.14.5' } }),
];

test('the top chip: known codes, then the older shell’s sentence', () => {
  const cas = [
    [{ boitierCode: 'reseauMuet' }, 'Boîtier réseau : pas de réponse', 'non'],
    [{ boitierCode: 'sans' }, 'Sans boîtier', ''],
    [{ boitierCode: 'branche' }, 'Boîtier branché', 'ok'],
    [{ boitierCode: 'reseau' }, 'Boîtier réseau : il répond', 'ok'],
    [{ boitierCode: 'inconnu' }, 'Boîtier à choisir', 'non'],
    [{ branche: false, boitier: "Boîtier pris par un autre logiciel (COM3) : fermez-le pour piloter les lampes d'ici" }, 'Boîtier occupé', 'non'],
    [{ branche: true, boitierCode: 'nouveau' }, 'Boîtier branché', 'ok'],
    [{ branche: false }, 'Boîtier non branché', 'non'],
    [null, 'Boîtier non branché', 'non'],
  ];
  for (const [a, court, teinte] of cas) assert.deepEqual(B.pastille(a), { court, teinte }, JSON.stringify(a));
  assert.equal(B.ouvreLeChoix('aChoisir') && B.ouvreLeChoix('inconnu') && !B.ouvreLeChoix('sans'), true);
  assert.equal(B.recoit('reseauSourd') && !B.recoit('absent'), true);
});

test('models: driven ones, stable status order, groups and the folded search', () => {
  assert.deepEqual(CATALOGUE.filter(B.pilotable).map((m) => m.id), ['enttec', 'art-net', 'essaye']);
  assert.deepEqual(B.trier(CATALOGUE.concat([M('x', 'futur')])).map((m) => m.id), ['essaye', 'enttec', 'art-net', 'open', 'sacn', 'daslight', 'x']);
  assert.deepEqual(B.groupes(CATALOGUE).map((g) => [g.titre, g.modeles.length]),
    [['Essayés', 1], ['Conformes, pas encore essayés', 2], ['Pas encore pris en charge', 2], ['Ne peuvent pas marcher', 1]]);
  const ids = (r, o) => B.filtrer(CATALOGUE, r, o).map((m) => m.id);
  assert.deepEqual(ids('reseau'), ['art-net', 'sacn']);
  assert.deepEqual(ids('RÉSEAU'), ['art-net', 'sacn']);
  assert.deepEqual(ids('wifi', { marchent: true }), ['art-net']);
  assert.deepEqual(ids('usb'), ['essaye', 'enttec', 'open', 'daslight']);
  assert.deepEqual(ids('enttec open'), ['open']);
  assert.deepEqual(B.filtrer('rien', 'x'), []);
  assert.equal(B.trouver(CATALOGUE, 'open').nom, 'Open DMX USB');
  assert.equal(B.trouver(CATALOGUE, 'absent'), null);
});

test('dates and status chips', () => {
  assert.equal(B.dateEnClair('2026-12-01'), '1er décembre 2026');
  assert.equal(B.dateEnClair('2026-11-20'), '20 novembre 2026');
  for (const s of ['2026-13-01', 'hier', '2026-1-01']) assert.equal(B.dateEnClair(s), s);
  assert.equal(B.dateEnClair(5), '');
  assert.equal(B.aujourdhui(new Date(2026, 0, 5)), '2026-01-05');
  assert.deepEqual(B.statut(CATALOGUE[5]), { mot: 'Essayé', classe: 'ok', phrase: 'Branché et piloté avec de vraies lampes avant d’être inscrit ici, le 1er décembre 2026, avec Orvanel 0.14.5.' });
  assert.equal(B.statut(CATALOGUE[2]).classe, 'alerte');
  assert.deepEqual(B.statut(M('y', 'inconnu')), { mot: 'Pas encore pris en charge', classe: 'accent', phrase: 'Raison y' });
});

test('detection and the home sentence', () => {
  const vue = (usb, choix = {}, autres = {}) => Object.assign({ code: 'aChoisir', lieu: '', usb, choix: Object.assign({ modele: '' }, choix), modele: null }, autres);
  const deux = [{ port: '/dev/ttyUSB0', modeles: ['enttec', 'open'], certain: null }, { port: '/dev/ttyUSB1', modeles: ['essaye'], certain: 'essaye' }];
  assert.deepEqual(B.detection(vue(deux), CATALOGUE), { cas: 'certain', port: '/dev/ttyUSB1', modele: CATALOGUE[5], n: 2 });
  assert.deepEqual(B.detection(vue(deux.slice(0, 1)), CATALOGUE), { cas: 'un', port: '/dev/ttyUSB0' });
  assert.deepEqual(B.detection(vue([deux[0], { port: 'b', certain: 'inconnu' }]), CATALOGUE), { cas: 'plusieurs', n: 2 });
  assert.deepEqual(B.detection(vue([{ port: '' }]), CATALOGUE), { cas: 'rien' });
  assert.equal(B.texteDetection({ cas: 'plusieurs', n: 3 }), '3 appareils USB de ce genre sont branchés. Choisissez votre boîtier dans la liste : vous direz ensuite lequel c’est.');
  assert.equal(B.phraseAccueil(null, CATALOGUE), T.accueilRien);
  assert.equal(B.phraseAccueil(vue(deux), CATALOGUE), 'Orvanel voit un boîtier branché : Court essaye (/dev/ttyUSB1).');
  assert.equal(B.phraseAccueil(vue(deux.slice(0, 1)), CATALOGUE), 'Un boîtier USB est branché (/dev/ttyUSB0). Dites à Orvanel lequel c’est.');
  assert.equal(B.phraseAccueil(vue([], { modele: 'sans' }, { code: 'sans' }), CATALOGUE), T.accueilSans);
  assert.equal(B.phraseAccueil(vue([], { modele: 'enttec', port: 'P' }, { code: 'occupe' }), CATALOGUE).startsWith('Le boîtier est branché (P)'), true);
  assert.equal(B.phraseAccueil(vue([], { modele: 'origine' }, { code: 'branche', lieu: '/dev/ttyUSB0', origine: true }), CATALOGUE), 'Votre boîtier : branché (/dev/ttyUSB0).');
  assert.equal(B.phraseAccueil(vue([], { modele: 'enttec' }, { code: 'absent', modele: CATALOGUE[0] }), CATALOGUE), 'Court enttec : pas encore branché. Orvanel le prendra dès qu’il le sera.');
  assert.equal(B.boutonAccueil(vue([], { modele: 'origine' }, { code: 'absent' })), 'Changer de boîtier');
  assert.equal(B.boutonAccueil(vue([], { modele: 'x' }, { code: 'inconnu' })), 'Choisir mon boîtier');
  assert.equal(B.nomCourt(vue([], { modele: 'perdu' })), 'perdu');
});

test('what follows step 1', () => {
  const usb = CATALOGUE[0];
  assert.deepEqual(B.etape2(usb, [{ port: 'A' }], null), { cas: 'direct', port: 'A' });
  assert.deepEqual(B.etape2(usb, ['A', 'B'], 'B'), { cas: 'direct', port: 'B' });
  assert.deepEqual(B.etape2(usb, ['A', 'B'], 'C'), { cas: 'plusieurs' });
  assert.deepEqual(B.etape2(usb, [], null), { cas: 'attente' });
  assert.deepEqual(B.etape2(CATALOGUE[1], ['A'], null), { cas: 'pasEncore' });
  assert.deepEqual(B.etape2(CATALOGUE[2], [], null), { cas: 'impossible' });
  assert.deepEqual(B.etape2(CATALOGUE[3], [], null), { cas: 'reseau' });
  assert.deepEqual(B.etape2(null, [], null), { cas: 'pasEncore' });
});

test('the unplug-and-replug watch sends nothing and sees the port that comes back', () => {
  let r = B.suivreRetour(null, ['COM3', 'COM4']);
  assert.equal(r.revenu, null);
  r = B.suivreRetour(r.etat, ['COM3']);
  assert.equal(r.revenu, null);
  r = B.suivreRetour(r.etat, ['COM3', 'COM4']);
  assert.equal(r.revenu, 'COM4');
  assert.equal(B.suivreRetour(B.suivreRetour(null, ['COM3']).etat, ['COM3', 'COM7']).revenu, 'COM7');
});

test('troubleshooting causes, neighbouring universes and the choice sent back', () => {
  const vue = (code, choix) => ({ code, choix });
  const manuel = { modele: 'art-net', adresse: '192.168.1.50', univers: 1, identite: '' };
  assert.deepEqual(B.causes(vue('reseauMuet', manuel)), ['absent', 'voisin', 'ordres', 'fin']);
  assert.deepEqual(B.causes(vue('reseauMuet', Object.assign({}, manuel, { univers: 2 }))), ['absent', 'ordres', 'fin']);
  assert.deepEqual(B.causes(vue('reseauSourd', Object.assign({}, manuel, { identite: '00:1a:2b:3c:4d:5e' }))), ['occupe', 'ordres', 'fin']);
  assert.deepEqual(B.causes(vue('branche', {})), ['ordres', 'fin']);
  for (const code of ['', 'aChoisir', 'inconnu', 'sans']) assert.deepEqual(B.causes(vue(code, {})), ['rienChoisi']);
  assert.deepEqual(B.causes(null), ['rienChoisi']);
  assert.equal(B.causeSuivante('absent', ['absent', 'voisin', 'ordres', 'fin']), 'voisin');
  assert.equal(B.causeSuivante('voisin', ['absent', 'ordres']), 'ordres');
  assert.equal(B.causeSuivante('ordres', []), 'fin');
  assert.deepEqual([0, 1, 2, undefined].map(B.voisin), [1, 0, null, null]);
  assert.deepEqual(B.choixDeVue({ modele: 'm', port: 'p', serie: 's', nom: 'n', univers: 1.5, confirme: '2026-01-01' }),
    { modele: 'm', port: 'p', adresse: '', univers: 0, confirme: '' });
});

test('network boxes: the model, the outputs, the nodes read tolerantly, the search status', () => {
  assert.equal(B.modeleReseau(CATALOGUE).id, 'art-net');
  assert.equal(B.modeleReseau([M('sacn', 'pasEncore', 'reseau'), M('art-net', 'pasEncore', 'reseau')]).id, 'art-net');
  assert.equal(B.modeleReseau([M('sacn', 'pasEncore', 'reseau')]).id, 'sacn');
  assert.equal(B.modeleReseau([]), null);
  assert.deepEqual([1, 2, 3].map(B.sortie), ['1re sortie', '2e sortie', '3e sortie']);
  const recherche = { noeuds: [
    { adresse: '192.168.1.20', nom: '', nomLong: 'Long', identite: 5, sorties: [{ rang: 1, univers: 0 }, { rang: '2', univers: 1 }], vuIlYA: 1 },
    { adresse: '', nom: 'Sans adresse' }, { adresse: '10.0.0.9' }, 'bruit',
  ] };
  assert.deepEqual(B.noeuds(recherche), [
    { adresse: '192.168.1.20', nom: 'Long', identite: '', sorties: [{ rang: 1, univers: 0 }] },
    { adresse: '10.0.0.9', nom: '10.0.0.9', identite: '', sorties: [] },
  ]);
  assert.equal(B.etatRecherche({ prise: 'sourde' }, 3, 0), 'sourde');
  assert.equal(B.etatRecherche({ ecoute: false }, 0, 0), 'sourde');
  assert.equal(B.etatRecherche({ prise: 'fermee', ecoute: false }, 0, 5900), 'cherche');
  assert.equal(B.etatRecherche({ prise: 'aucune' }, 0, 6000), 'rien');
  assert.equal(B.etatRecherche({ prise: 'ecoute' }, 2, 100), 'liste');
  const silencieux = { code: 'reseauMuet', provisoire: false, nouvelleAdresse: '192.168.1.31', modele: { court: 'Boîtier réseau' },
    choix: { modele: 'art-net', adresse: '192.168.1.20', univers: 3, nom: '', identite: '00:1a:2b:3c:4d:5e' } };
  assert.deepEqual(B.nouvelleAdresse(silencieux), { nom: 'Boîtier réseau', adresse: '192.168.1.31', choix: { modele: 'art-net', port: '', adresse: '192.168.1.20', univers: 3, confirme: '' } });
  assert.equal(B.nouvelleAdresse(Object.assign({}, silencieux, { provisoire: true })), null);
  assert.equal(B.nouvelleAdresse(Object.assign({}, silencieux, { nouvelleAdresse: null })), null);
});

test('texts and fixed cards', () => {
  assert.equal(T.noeud('Node 1', '192.168.1.20'), 'Node 1 — adresse 192.168.1.20');
  assert.equal(T.c4Lampe(12, B.canaux(8)), 'La lampe est-elle réglée sur l’adresse 12, en mode 8 canaux ? Le câble DMX va-t-il de la prise « DMX OUT » du boîtier à la prise « DMX IN » de la lampe ?');
  assert.deepEqual([0, 1, 2].map(B.canaux), ['aucun canal', '1 canal', '2 canaux']);
  assert.deepEqual(T.vitesses.map(([v]) => v), [250000, 115200, 57600]);
  assert.deepEqual(Object.values(CARTES_BOITIER), ['+reseau', '+liste', 'sans']);
  const tout = JSON.stringify(T, (k, v) => (typeof v === 'function' ? v('x', 'y') : v));
  assert.doesNotMatch(tout, /Windows/, 'the box help speaks of this system');
  assert.doesNotMatch(tout, /'/, 'only the typographic apostrophe');
});
