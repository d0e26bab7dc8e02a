// The frame's pure rules: typography, formatters, setting defaults, the delayed save
// that never opens after a failed start, and the poll that skips ticks.
import test from 'node:test';
import assert from 'node:assert/strict';
import { charger } from './charger.mjs';

const nom = charger('app-calcul.js');
const typo = nom('typo');
const NBSP = '\u00a0';

test('typo: apostrophe, guillemets, high punctuation, and nothing else', () => {
  const cas = [
    ["L'arche : prête", 'L’arche' + NBSP + ': prête'],
    ['« Rose » !', '«' + NBSP + 'Rose' + NBSP + '»' + NBSP + '!'],
    ['«Rose»', '«Rose»'],
    ['Vraiment ? Oui ; non', 'Vraiment' + NBSP + '? Oui' + NBSP + '; non'],
    ['a:b', 'a:b'],
    ['deux  :', 'deux ' + NBSP + ':'],
    ['', ''],
    [12, '12'],
    [null, ''],
    [undefined, ''],
  ];
  for (const [entree, attendu] of cas) {
    assert.equal(typo(entree), attendu, JSON.stringify(entree));
    assert.equal(typo(typo(entree)), attendu, 'idempotent: ' + JSON.stringify(entree));
  }
});

test('formatters', () => {
  assert.equal(nom('trois')(5), '005');
  assert.equal(nom('trois')(512), '512');
  assert.equal(nom('pluriel')(1, 'lampe'), '1 lampe');
  assert.equal(nom('pluriel')(2, 'lampe'), '2 lampes');
  assert.equal(nom('pluriel')(0, 'lampe'), '0 lampe');
  assert.deepEqual([0, 1, 2, 8].map(nom('nbCanaux')), ['aucun canal', '1 canal', '2 canaux', '8 canaux']);
  assert.equal(nom('borner')(1.4), 1);
  assert.equal(nom('borner')(-3, 1, 16), 1);
  const egal = nom('egal');
  assert.equal(egal([1, 2], [1, 2]), true);
  assert.equal(egal([1, 2], [1, '2']), false);
  assert.equal(egal([1], [1, 2]), false);
  assert.equal(egal(null, []), false);
  assert.deepEqual([0, 1, 2].map(nom('sousTitreLampes')), ['', '1 lampe', '2 lampes']);
});

test('vue: the white adds to the primaries, capped and rounded', () => {
  const vue = nom('vue');
  assert.equal(vue([255, 0, 0, 0]), 'rgb(255, 0, 0)');
  assert.equal(vue([60, 60, 60, 255]), 'rgb(255, 255, 251)');
  assert.equal(vue([180, 95, 0, 230]), 'rgb(255, 255, 173)');
  assert.equal(vue([10, 20, 30]), 'rgb(10, 20, 30)');
  assert.equal(nom('rgb')([300, -4, 12.6]), 'rgb(255, 0, 13)');
});

test('remplissage of a slider track', () => {
  const r = nom('remplissage');
  assert.equal(r(50, NaN, NaN), 50);
  assert.equal(r(6, 1, 12), (5 / 11) * 100);
  assert.equal(r(3, 3, 3), 0);
});

test('valeurAuPoint: the value a press gives a slider, as the web view sets it', () => {
  const au = nom('valeurAuPoint');
  // The master slider as the window shows it (a box 128 px wide from x 991.234375, a thumb of
  // 17 px), and what real clicks at these points gave it there, one after the other.
  const general = { gauche: 991.234375, largeur: 128, pouce: 17, min: 0, max: 100, pas: 1 };
  const cas = [
    [general, 100, 1011, 10],
    [general, 10, 1024, 22],
    [general, 22, 1041, 37],
    [general, 37, 1052, 47],
    [general, 55, 1071, 64],
    [general, 64, 1110, 99],
    // A press on the thumb leaves the value.
    [general, 0, 1006, 0],
    [general, 0, 992, 0],
    [general, 99, 1116, 99],
    [general, 30, 1030, 30],
    // Past the track's ends: its bounds.
    [general, 50, 900, 0],
    [general, 50, 2000, 100],
    // Rounded to the step counted from the minimum; never past the last step within the maximum.
    [{ gauche: 0, largeur: 128, pouce: 17, min: 1, max: 10, pas: 0.5 }, 1, 64, 5.5],
    [{ gauche: 0, largeur: 128, pouce: 17, min: 1, max: 10, pas: 0.5 }, 1, 8.5 + 111 * 0.27, 3.5],
    [{ gauche: 0, largeur: 128, pouce: 17, min: 0.05, max: 1, pas: 0.05 }, 1, 8.5 + 111 * 0.3, 0.35],
    [{ gauche: 0, largeur: 128, pouce: 17, min: 0, max: 10, pas: 4 }, 0, 127, 8],
    // Unset bounds and step are 0, 100 and 1.
    [{ gauche: 0, largeur: 128, pouce: 17, min: NaN, max: NaN, pas: NaN }, 0, 8.5 + 111 * 0.426, 43],
  ];
  for (const [curseur, valeur, x, attendu] of cas) {
    assert.equal(au(x, { ...curseur, valeur }), attendu, JSON.stringify({ curseur, valeur, x }));
  }
});

test('saisieAnterieure: input stamped before a moment, unless the stamp is not to be trusted', () => {
  const avant = nom('saisieAnterieure');
  const cas = [
    // A click held by a busy page: given at 1025, the window opened at 1890, taken at 1915.
    [1025, 1890, 1915, true],
    [1900, 1890, 1905, false],
    [1890, 1890, 1900, false],
    // A stamp 10 s or less before it reaches the page counts; an older one is taken as given now.
    [1000, 2000, 11000, true],
    [1000, 2000, 11001, false],
    [-4294967296, 2000, 2100, false],
  ];
  for (const [donnee, moment, maintenant, attendu] of cas) {
    assert.equal(avant(donnee, moment, maintenant), attendu, JSON.stringify({ donnee, moment, maintenant }));
  }
});

test('completerReglage adds missing defaults and keeps other keys', () => {
  const completer = nom('completerReglage');
  const r = completer({ allumee: true, couleur: [1, 2, 3, 4], sensInverse: true, inconnue: 'x' });
  assert.equal(r.vitesse, 4);
  assert.equal(r.force, 80);
  assert.deepEqual(r.couleur, [1, 2, 3, 4]);
  assert.equal(r.sensInverse, true);
  assert.equal(r.inconnue, 'x');
  assert.equal('vitesseBras' in r, false);
  const a = completer(undefined);
  const b = completer(null);
  a.couleur[0] = 0;
  assert.deepEqual(b.couleur, [255, 0, 0, 0], 'each new setting has its own colour');
  assert.equal(a.allumee, false);
  const changer = nom('appliquerChangement');
  const c = changer({ vitesseBras: 3, x: 0.1 }, { vitesseBras: undefined, x: 0.2, passage: null });
  assert.deepEqual(c, { x: 0.2 });
});

test('texteAppaire with and without an address', () => {
  const t = nom('texteAppaire');
  assert.equal(t('Pixel', '10.0.0.2'), 'Téléphone ajouté : Pixel (adresse 10.0.0.2). Il peut maintenant piloter les feltanes.');
  assert.equal(t('Pixel', null), 'Téléphone ajouté : Pixel. Il peut maintenant piloter les feltanes.');
});

test('gardeLampes: only a playing act or evening holds the lamps, named as the shell names it', () => {
  const garde = nom('gardeLampes');
  const ACTE = "Un acte joue : il garde les lampes. Mettez-le en pause ou arrêtez-le d'abord.";
  const SOIREE = "La soirée joue : elle garde les lampes. Mettez-la en pause ou arrêtez-la d'abord.";
  const joue = { id: 'perso-1', joue: true, feltanes: true };
  const soiree = { id: 'soiree-1', nom: 'Bal', finie: false };
  const cas = [
    [null, null],
    [{ spectacle: null, soiree: null }, null],
    [{ spectacle: { ...joue, joue: false }, soiree: null }, null],
    [{ spectacle: { ...joue, joue: false }, soiree }, null],
    [{ spectacle: { ...joue, joue: 'true' } }, null],
    [{ spectacle: joue, soiree: null }, ACTE],
    [{ spectacle: joue }, ACTE],
    [{ spectacle: joue, soiree: { ...soiree, finie: true } }, ACTE],
    [{ spectacle: joue, soiree }, SOIREE],
  ];
  for (const [apercu, attendu] of cas) assert.equal(garde(apercu), attendu, JSON.stringify(apercu));
});

// A clock moved by hand: timers run when `avancer` passes their time.
function horloge() {
  let maintenant = 0;
  let prochain = 1;
  const minuteries = new Map();
  return {
    setTimeout(f, ms) {
      minuteries.set(prochain, { f, a: maintenant + ms });
      return prochain++;
    },
    clearTimeout(id) {
      minuteries.delete(id);
    },
    avancer(ms) {
      const fin = maintenant + ms;
      for (;;) {
        const dues = [...minuteries].filter(([, m]) => m.a <= fin).sort((x, y) => x[1].a - y[1].a);
        if (!dues.length) break;
        const [id, m] = dues[0];
        minuteries.delete(id);
        maintenant = m.a;
        m.f();
      }
      maintenant = fin;
    },
  };
}
const patienter = () => new Promise((ok) => setImmediate(ok));

test('the save stays closed until a successful start', async () => {
  const h = horloge();
  const envois = [];
  const sauvegarde = nom('creerSauvegarde')(() => ({ lampes: [] }), (d) => envois.push(d), () => {}, h);
  sauvegarde.bientot();
  h.avancer(5000);
  assert.equal(await sauvegarde.maintenant(), false);
  assert.equal(envois.length, 0, 'an empty working document never reaches the shell');
});

test('twenty changes within 800 ms save once, 800 ms after the last', async () => {
  const h = horloge();
  const envois = [];
  const D = { general: 0 };
  const sauvegarde = nom('creerSauvegarde')(() => D, (d) => envois.push(d), () => {}, h);
  sauvegarde.ouvrir();
  for (let i = 0; i < 20; i++) {
    if (i) h.avancer(30);
    D.general = i;
    sauvegarde.bientot();
  }
  h.avancer(799);
  assert.equal(envois.length, 0);
  h.avancer(1);
  await patienter();
  assert.equal(envois.length, 1);
  assert.deepEqual(envois[0], { general: 19 });
  D.general = 99;
  assert.equal(envois[0].general, 19, 'the document sent is a copy of the moment of the call');
});

test('a save now drops the pending one; a refusal is reported and answers false', async () => {
  const h = horloge();
  const envois = [];
  const signales = [];
  let refuser = false;
  const sauvegarde = nom('creerSauvegarde')(() => ({}), (d) => {
    envois.push(d);
    if (refuser) return Promise.reject(new Error('Le document est refusé.'));
    return Promise.resolve(null);
  }, (t) => signales.push(t), h);
  sauvegarde.ouvrir();
  sauvegarde.bientot();
  assert.equal(await sauvegarde.maintenant(), true);
  h.avancer(2000);
  assert.equal(envois.length, 1, 'the delayed save was dropped');
  refuser = true;
  assert.equal(await sauvegarde.maintenant(), false);
  assert.deepEqual(signales, ['Le document est refusé.']);
});

test('the poll skips ticks while a call is out and swallows every failure', async () => {
  const reponses = [];
  let appels = 0;
  const traites = [];
  const sonder = nom('creerSondage')(() => {
    appels++;
    return new Promise((ok, ko) => reponses.push({ ok, ko }));
  }, (a) => {
    if (a === 'casse') throw new Error('crochet');
    traites.push(a);
  });
  const premier = sonder();
  await sonder();
  await sonder();
  assert.equal(appels, 1, 'two ticks skipped, not queued');
  reponses[0].ok('a');
  await premier;
  const deuxieme = sonder();
  reponses[1].ko('Erreur');
  await deuxieme;
  const troisieme = sonder();
  reponses[2].ok('casse');
  await troisieme;
  const quatrieme = sonder();
  reponses[3].ok('b');
  await quatrieme;
  assert.equal(appels, 4);
  assert.deepEqual(traites, ['a', 'b']);
  const jete = nom('creerSondage')(() => {
    throw new Error('pont');
  }, () => {});
  await jete();
  await jete();
});

test('texteEchec gives the one sentence', () => {
  const t = nom('texteEchec');
  assert.equal(t('Phrase.'), 'Phrase.');
  assert.equal(t(new Error('Autre.')), 'Autre.');
  assert.equal(t(42), '42');
});

test('poserTexte writes only a text that differs, after typography', () => {
  const ecrits = [];
  let texte = 'Tout éteindre';
  const element = {
    get textContent() { return texte; },
    set textContent(t) { ecrits.push(t); texte = t; },
  };
  const poser = nom('poserTexte');
  poser(element, 'Tout éteindre');
  assert.deepEqual(ecrits, [], 'the same words leave the text node in place');
  poser(element, 'Rallumer');
  poser(element, 'Rallumer');
  poser(element, "Boîtier : l'adresse");
  poser(element, 'Boîtier' + NBSP + ': l’adresse');
  assert.deepEqual(ecrits, ['Rallumer', 'Boîtier' + NBSP + ': l’adresse']);
});

// A promise settled by hand, to hold a save's answer back.
function enSuspens() {
  let ok;
  let ko;
  const promesse = new Promise((a, b) => {
    ok = a;
    ko = b;
  });
  return { promesse, ok, ko };
}

// A save whose shell answers are held until the test gives them.
function sauvegardeRetenue() {
  const h = horloge();
  const envois = [];
  const D = { general: 0 };
  const sauvegarde = nom('creerSauvegarde')(() => D, (d) => {
    const r = enSuspens();
    envois.push({ d, r });
    return r.promesse;
  }, () => {}, h);
  sauvegarde.ouvrir();
  let fini = false;
  return {
    D, envois, sauvegarde,
    vider: () => sauvegarde.vider().then(() => { fini = true; }),
    fini: () => fini,
    envoyes: () => envois.map((e) => e.d.general),
  };
}

test('vider sends the delayed save at once and waits for it, and for a change told meanwhile', async () => {
  const s = sauvegardeRetenue();
  s.D.general = 40;
  s.sauvegarde.bientot();
  const vidage = s.vider();
  await patienter();
  assert.deepEqual(s.envoyes(), [40], 'sent without waiting for the delay');
  // A phone's change told while that save is out.
  s.D.general = 43;
  s.sauvegarde.bientot();
  s.envois[0].r.ok(null);
  await patienter();
  assert.deepEqual(s.envoyes(), [40, 43]);
  assert.equal(s.fini(), false);
  s.envois[1].r.ok(null);
  await vidage;
  assert.equal(s.sauvegarde.enAttente(), false);
});

test('vider waits for every save already out', async () => {
  const s = sauvegardeRetenue();
  s.D.general = 41;
  s.sauvegarde.maintenant();
  s.D.general = 42;
  s.sauvegarde.maintenant();
  const vidage = s.vider();
  s.envois[1].r.ok(null);
  await patienter();
  assert.equal(s.fini(), false, 'answered while the first save is still out');
  s.envois[0].r.ok(null);
  await vidage;
  assert.deepEqual(s.envoyes(), [41, 42]);
  const rien = sauvegardeRetenue();
  await rien.vider();
  assert.deepEqual(rien.envoyes(), []);
});

test('vider of a refused save, and of the save before a start, never hangs', async () => {
  const h = horloge();
  const signales = [];
  const refusee = nom('creerSauvegarde')(() => ({}), () => Promise.reject('Refusé.'), (t) => signales.push(t), h);
  refusee.ouvrir();
  refusee.bientot();
  await refusee.vider();
  assert.deepEqual(signales, ['Refusé.']);
  const envois = [];
  const fermee = nom('creerSauvegarde')(() => ({}), (d) => envois.push(d), () => {}, h);
  fermee.bientot();
  await fermee.vider();
  assert.equal(envois.length, 0);
});

test('attendreAuPlus answers at the bound, or as soon as the promise settles either way', async () => {
  const h = horloge();
  const attendre = nom('attendreAuPlus');
  let fini = false;
  const jamais = attendre(new Promise(() => {}), 3000, h).then(() => { fini = true; });
  h.avancer(2999);
  await patienter();
  assert.equal(fini, false);
  h.avancer(1);
  await jamais;
  for (const issue of [Promise.resolve(1), Promise.reject(new Error('non'))]) {
    await attendre(issue, 3000, h);
  }
});

// The page's document as `donnees` answered it, with one ambiance.
const DOCUMENT = () => ({
  general: 20,
  volume: 70,
  scene: { a: { allumee: false } },
  ambiances: [{ id: 'soir', nom: 'Soir', scene: { a: { allumee: true, couleur: [0, 0, 255, 0] } } }],
});

test('poserTelephone writes the master level, the volume and a known ambiance only', () => {
  const poser = nom('poserTelephone');
  const cas = [
    [{ quoi: 'general', valeur: 34 }, 'general', (d) => d.general === 34],
    [{ quoi: 'volume', valeur: 0 }, 'volume', (d) => d.volume === 0],
    [{ quoi: 'ambiance', id: 'soir' }, 'ambiance', (d) => d.scene.a.couleur[2] === 255],
    [{ quoi: 'ambiance', id: 'perdue' }, null, (d) => d.scene.a.allumee === false],
    [{ quoi: 'general', valeur: '34' }, null, (d) => d.general === 20],
    [{ quoi: 'appaire', nom: 'Salle' }, null, (d) => d.general === 20],
    [null, null, (d) => d.general === 20],
  ];
  for (const [p, quoi, garde] of cas) {
    const d = DOCUMENT();
    assert.equal(poser(d, p), quoi, JSON.stringify(p));
    assert.ok(garde(d), JSON.stringify(p));
  }
  const d = DOCUMENT();
  poser(d, { quoi: 'ambiance', id: 'soir' });
  d.scene.a.couleur[0] = 9;
  assert.equal(d.ambiances[0].scene.a.couleur[0], 0, 'the scene is a copy of the ambiance');
});

// Each order of a phone's events and of the page's document: whatever it is, the page's
// document ends with the last value each phone change told.
test('a phone change reaches the page document whatever the order with the document', () => {
  const cas = [
    {
      nom: 'told before the document, which predates it',
      avant: [{ quoi: 'general', valeur: 30 }], reponse: { general: 20 }, apres: [], attendu: { general: 30 }, poses: ['general'],
    },
    {
      nom: 'told before the document, which already holds it',
      avant: [{ quoi: 'general', valeur: 30 }], reponse: { general: 30 }, apres: [], attendu: { general: 30 }, poses: ['general'],
    },
    {
      nom: 'several told before, the last one of each kind wins',
      avant: [{ quoi: 'volume', valeur: 10 }, { quoi: 'general', valeur: 30 }, { quoi: 'volume', valeur: 12 },
        { quoi: 'ambiance', id: 'soir' }],
      reponse: {}, apres: [], attendu: { general: 30, volume: 12, bleu: 255 }, poses: ['general', 'volume', 'ambiance'],
    },
    {
      nom: 'told after the document',
      avant: [], reponse: { general: 30 }, apres: [{ quoi: 'general', valeur: 45 }], attendu: { general: 45 }, poses: [],
    },
    {
      nom: 'before and after',
      avant: [{ quoi: 'general', valeur: 30 }], reponse: { general: 20 }, apres: [{ quoi: 'volume', valeur: 5 }],
      attendu: { general: 30, volume: 5 }, poses: ['general'],
    },
  ];
  for (const c of cas) {
    let D = {};
    const suivi = nom('creerSuiviTelephone')(() => D);
    for (const p of c.avant) assert.equal(suivi.recevoir(p), null, `${c.nom}: nothing written before the document`);
    assert.deepEqual(D, {}, c.nom);
    D = { ...DOCUMENT(), ...c.reponse };
    assert.deepEqual(suivi.documentArrive().map((p) => p.quoi), c.poses, c.nom);
    for (const p of c.apres) assert.equal(suivi.recevoir(p), p.quoi, c.nom);
    const attendu = { ...DOCUMENT(), ...c.reponse, ...c.attendu };
    assert.equal(D.general, attendu.general, c.nom);
    assert.equal(D.volume, attendu.volume, c.nom);
    if (c.attendu.bleu) assert.equal(D.scene.a.couleur[2], c.attendu.bleu, c.nom);
    // What the page says with its saves that it took from phones: every change told, kept for
    // later or written at once.
    const dits = {};
    for (const p of [...c.avant, ...c.apres]) dits[p.quoi] = p.quoi === 'ambiance' ? p.id : p.valeur;
    assert.deepEqual(suivi.vus(), dits, c.nom);
  }
});

test('what the page took from phones: each kind told, even one the page cannot write', () => {
  const D = DOCUMENT();
  const suivi = nom('creerSuiviTelephone')(() => D);
  suivi.documentArrive();
  assert.deepEqual(suivi.vus(), {});
  suivi.recevoir({ quoi: 'general', valeur: 12.5 });
  suivi.recevoir({ quoi: 'ambiance', id: 'inconnue' });
  suivi.recevoir({ quoi: 'volume', valeur: 'fort' });
  suivi.recevoir({ quoi: 'appaire', nom: 'tel' });
  assert.deepEqual(suivi.vus(), { general: 12.5, ambiance: 'inconnue' });
  const copie = suivi.vus();
  copie.general = 0;
  assert.equal(suivi.vus().general, 12.5, 'a copy');
  suivi.oublier();
  assert.deepEqual(suivi.vus(), {});
});

test("the user's master slider moved before the document has come is laid over it in its place among the phones' changes", () => {
  const cas = [
    { nom: 'the slider after a phone', changes: [['telephone', 30], ['page', 80]], general: 80 },
    { nom: 'a phone after the slider', changes: [['page', 80], ['telephone', 30]], general: 30 },
    { nom: 'the slider alone', changes: [['page', 55]], general: 55 },
  ];
  for (const c of cas) {
    let D = {};
    const suivi = nom('creerSuiviTelephone')(() => D);
    for (const [qui, valeur] of c.changes) {
      const p = { quoi: 'general', valeur };
      assert.equal(qui === 'page' ? suivi.changementDeLaPage(p) : suivi.recevoir(p), null, c.nom);
    }
    D = { ...DOCUMENT(), general: 100 };
    assert.deepEqual(suivi.documentArrive().map((p) => p.valeur), [c.general], c.nom);
    assert.equal(D.general, c.general, c.nom);
    const telephone = c.changes.filter(([qui]) => qui === 'telephone').map(([, v]) => v);
    assert.deepEqual(suivi.vus(), telephone.length ? { general: telephone[0] } : {}, `${c.nom}: only phones' changes are said taken`);
  }
  let D = DOCUMENT();
  const suivi = nom('creerSuiviTelephone')(() => D);
  suivi.documentArrive();
  assert.equal(suivi.changementDeLaPage({ quoi: 'general', valeur: 42 }), 'general');
  assert.equal(D.general, 42, 'written at once once the document is there');
  assert.deepEqual(suivi.vus(), {});
});

test('after a failed start nothing is written; a document replaced whole is the one written', () => {
  let D = {};
  const suivi = nom('creerSuiviTelephone')(() => D);
  suivi.recevoir({ quoi: 'general', valeur: 30 });
  suivi.oublier();
  D = DOCUMENT();
  assert.deepEqual(suivi.documentArrive(), [], 'nothing kept from before the failed start');
  D = { ...DOCUMENT(), general: 5 };
  assert.equal(suivi.recevoir({ quoi: 'general', valeur: 31 }), 'general');
  assert.equal(D.general, 31, 'written into the document the page holds now');
});

// The shell as the page's process runs it: each call's promise settles in the first reaction to
// the program's answer; `repondre(i)` / `refuser(i)` make the answer of the i-th call reach the
// page. An event's script runs before the reactions to answers that reached the page before it.
function coquilleEnVol() {
  const appels = [];
  return {
    appels,
    invoke(nom) {
      const appel = { nom };
      const brut = new Promise((repondre, refuser) => Object.assign(appel, { repondre, refuser }));
      appels.push(appel);
      return brut.then((texte) => JSON.parse(texte));
    },
  };
}

test("a phone's event of a kind whose command the page sent and had not had answered when it came is dropped", async () => {
  const general = { quoi: 'general', valeur: 40 };
  const volume = { quoi: 'volume', valeur: 12 };
  const ambiance = { quoi: 'ambiance', id: 'amb-1' };
  // `envoyees`: the page's commands; `avant`: the answers (by rank) that reach the page before
  // the event's script, `refusees` among them refused; the others come after the event.
  const cas = [
    { nom: 'nothing out', envoyees: [], avant: [], evenement: general, pris: true },
    { nom: 'answered before the event', envoyees: ['general'], avant: [0], evenement: general, pris: true },
    { nom: 'refused before the event', envoyees: ['general'], avant: [0], refusees: [0], evenement: general, pris: true },
    { nom: 'answered after the event', envoyees: ['general'], avant: [], evenement: general, pris: false },
    { nom: 'one of two answered before', envoyees: ['general', 'general'], avant: [0], evenement: general, pris: false },
    { nom: 'both answered before', envoyees: ['general', 'general'], avant: [0, 1], evenement: general, pris: true },
    { nom: 'the volume', envoyees: ['volume'], avant: [], evenement: volume, pris: false },
    { nom: 'a scene applied against an ambiance', envoyees: ['appliquer'], avant: [], evenement: ambiance, pris: false },
    { nom: 'a scene applied, answered before', envoyees: ['appliquer'], avant: [0], evenement: ambiance, pris: true },
    { nom: 'another kind out', envoyees: ['volume', 'appliquer', 'apercu'], avant: [], evenement: general, pris: true },
    { nom: 'a command no phone crosses', envoyees: ['general'], avant: [], evenement: { quoi: 'acte', acte: {} }, pris: true },
  ];
  for (const c of cas) {
    const coquille = coquilleEnVol();
    const enVol = nom('creerCommandesEnVol')();
    for (const commande of c.envoyees) {
      const appel = coquille.invoke(commande);
      appel.catch(() => {});
      enVol.suivre(commande, appel);
    }
    for (const i of c.avant) {
      if ((c.refusees || []).includes(i)) coquille.appels[i].refuser('refusée');
      else coquille.appels[i].repondre('null');
    }
    const pris = [];
    const juge = enVol.juger(c.evenement, (p) => pris.push(p));
    await juge;
    for (const appel of coquille.appels) appel.repondre('null');
    assert.deepEqual(pris, c.pris ? [c.evenement] : [], c.nom);
    // Every command answered: the next event of the kind is taken.
    const ensuite = [];
    await enVol.juger(c.evenement, (p) => ensuite.push(p));
    assert.deepEqual(ensuite, [c.evenement], `${c.nom}: the next event`);
  }
});

test("an event of a kind no command crosses is taken at once; events are judged in the order they came", async () => {
  const enVol = nom('creerCommandesEnVol')();
  const coquille = coquilleEnVol();
  enVol.suivre('general', coquille.invoke('general'));
  const pris = [];
  enVol.juger({ quoi: 'appaire', nom: 'tel' }, (p) => pris.push(p.quoi));
  assert.deepEqual(pris, ['appaire'], 'at once');
  const juges = [{ quoi: 'volume', valeur: 1 }, { quoi: 'ambiance', id: 'a' }, { quoi: 'volume', valeur: 2 }]
    .map((p) => enVol.juger(p, (x) => pris.push(x.valeur ?? x.id)));
  await Promise.all(juges);
  assert.deepEqual(pris, ['appaire', 1, 'a', 2]);
});
