// Nothing answered is lost at an end or a reload, with the real program, a paired phone and one
// data folder that each start takes over from the last. A phone's master level or volume, or
// the page's own master slider, set just before the program ends (the window's close answered
// «Fermer et éteindre», or SIGTERM) is in "donnees.json" after the exit and on the page of the
// next start; a page that hangs holds the end for a bounded time only (SIGTERM, or the window's
// close, which it cannot answer), the lamps go dark, and what a phone changed then is written by
// the program itself. Phone orders sent across a reload of the page (its
// process killed, or a new load), the last of each landing at its own moment around the new
// page's document, are all on the new page and on disk once it saves. A phone's master level and
// ambiance sent in the first moments of a new page (a reload or a start) are shown on it, and the
// user's change made after them (the master slider, a lamp's colour) is the one on disk, in the
// phones' "/etat", after the close and at the next start.
import assert from "node:assert/strict";
import { closeSync, openSync, readSync, rmSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { setTimeout as attendre } from "node:timers/promises";

import {
  FENETRE, attendreEcran, attendreFenetre, attendreFermee, cliquerBouton, lireDonnees, texte, trouver, xBouton,
} from "./ecran.mjs";
import { commande, jusqua, nouveauProcessusWeb, pageRevenue, tuerProcessusWeb } from "./programme.mjs";
import { CHOIX_BOITIER_USB, aux, essaiAvec, fixture, ouvrirAvecBoitier } from "./salle.mjs";
import { appairer, attendreServeur, telephone, telephoneVite } from "./telephone.mjs";

let essai;
let programme;
let boitier;
let jeton;

// The program on the test's data folder, its page started and its phone server answering, a
// USB box on a pty plugged in. The program writes its milestones (the new page's start, its
// document, the page's subscriptions, the end's steps) on its error output.
async function ouvrir() {
  boitier?.arreter();
  let p;
  ({ programme: p, boitier } = await ouvrirAvecBoitier(essai));
  return p;
}

async function demarrer() {
  programme = await ouvrir();
  await attendreEcran(programme.session);
  await attendreServeur();
  return programme.session;
}

// The program of the last start, or a new one when the last test ended it without starting
// the next (it failed on the way).
async function enMarche() {
  if (!programme) await demarrer();
  return programme.session;
}

// The program has ended with 0; its driver goes, the data folder stays for the next start.
async function fini() {
  assert.equal(await programme.code(), 0, programme.erreurs());
  await programme.fermer();
  programme = null;
}

// The window's close asked, as its close button does: the page puts its question.
async function demanderFermeture() {
  commande("wmctrl", ["-i", "-c", await programme.fenetre()]);
  await attendreFenetre(programme.session, "Fermer Orvanel ?");
}

// «Fermer et éteindre», clicked as the user does; the program may end before the driver answers.
async function fermerEtEteindre() {
  const bouton = await trouver(programme.session, xBouton("Fermer et éteindre", FENETRE));
  await programme.session.cliquer(bouton).catch(() => {});
  await fini();
}

function ordre(quoi, valeur) {
  const r = telephone(`/${quoi}`, { corps: { valeur }, jeton });
  assert.equal(r.statut, 200, JSON.stringify(r.json));
}

// Two ambiances a phone launches in turn, each lighting both lamps in its colour.
const AMBIANCES = [["amb-rouge", "Rouge", [255, 0, 0, 0]], ["amb-bleu", "Bleu", [0, 0, 255, 0]]].map(([id, nom, couleur]) => ({
  id, nom, couleur, scene: { jardin: { allumee: true, couleur, force: 80 }, cour: { allumee: true, couleur, force: 80 } },
}));

before(async () => {
  const document = { ...JSON.parse(fixture("salle-deux-lampes.json")), ambiances: AMBIANCES.map(({ id, nom, scene }) => ({ id, nom, scene })) };
  essai = essaiAvec({ "donnees.json": JSON.stringify(document), "boitier.json": CHOIX_BOITIER_USB });
  essai.env.ORVANEL_JALONS = "1";
  essai.effacerVraiment = essai.effacer;
  essai.effacer = () => {};
  const session = await demarrer();
  ({ jeton } = await appairer(session, "Salle"));
});

after(async () => {
  boitier?.arreter();
  if (programme) await programme.fermer();
  essai.effacerVraiment();
});

// ---- Across a reload.

// How the page goes and comes back: its process killed (twice at most: a third end within a
// minute would make the program give up its page), or a new load.
const RELANCES = {
  tuer: async () => ({ web: tuerProcessusWeb(programme) }),
  recharger: async (session) => {
    await session.executer("setTimeout(() => location.reload(), 0); return true;");
    return {};
  },
};

// When the last order of a kind is sent: at once, or `ms` after the test saw the program's
// milestone `apres` of the new page: "page-debut" (its first script), "page-document" (its
// document loaded: it asks `donnees`), "donnees" (the answer sent). Orders follow one another
// a few milliseconds apart, so that one lands between the answer's making and its arrival.
const tot = { apres: null, ms: 0 };
const vu = (apres, ms = 0) => ({ apres, ms });
const MANCHES = [
  { relance: "tuer", general: tot, volume: vu("donnees") },
  { relance: "recharger", general: vu("page-debut"), volume: vu("donnees") },
  { relance: "recharger", general: vu("page-document"), volume: vu("donnees", 20) },
  { relance: "recharger", general: vu("donnees"), volume: vu("donnees", 60) },
  { relance: "recharger", general: vu("donnees", 150), volume: vu("page-document") },
  { relance: "recharger", general: vu("donnees", 400), volume: vu("donnees") },
  { relance: "recharger", general: vu("donnees"), volume: vu("donnees", 900) },
  { relance: "tuer", general: vu("donnees"), volume: vu("donnees", 1500) },
];

// Values that follow one another without repeating soon, within 0..100.
let compteur = 0;
const suivante = () => 2 + (compteur++ % 97);

// The program's milestones as it writes them on its error output, read as they come.
class Jalons {
  constructor(fichier) {
    this.fichier = fichier;
    this.position = 0;
    this.reste = "";
    this.comptes = {};
    this.instants = {};
  }

  // How many times the program wrote the milestone `nom` so far (none while its file is not there).
  compte(nom) {
    let fd;
    try {
      fd = openSync(this.fichier, "r");
    } catch (e) {
      if (e.code === "ENOENT") return 0;
      throw e;
    }
    try {
      const morceau = Buffer.alloc(1 << 16);
      for (;;) {
        const n = readSync(fd, morceau, 0, morceau.length, this.position);
        if (n <= 0) break;
        this.position += n;
        const lignes = (this.reste + morceau.subarray(0, n).toString("latin1")).split("\n");
        this.reste = lignes.pop();
        for (const l of lignes) {
          const m = /^jalon (\S+) (\d+)$/.exec(l);
          if (!m) continue;
          this.comptes[m[1]] = (this.comptes[m[1]] ?? 0) + 1;
          (this.instants[m[1]] ??= []).push(BigInt(m[2]));
        }
      }
    } finally {
      closeSync(fd);
    }
    return this.comptes[nom] ?? 0;
  }

  // The instant (nanoseconds of CLOCK_MONOTONIC) of the milestone `nom` written after the first
  // `rang` ones, or null while it has not been written.
  instant(nom, rang) {
    this.compte(nom);
    return this.instants[nom]?.[rang] ?? null;
  }
}

// From the reload on, master levels and volumes from the phone, one after the other, each kind
// until its moment has come; answers the last value of each that the phone had "ok" for.
async function ordresAutourDeLaRelance(session, jalons, manche) {
  const noms = ["page-debut", "page-document", "donnees"];
  const avant = Object.fromEntries(noms.map((n) => [n, jalons.compte(n)]));
  const vus = {};
  const relance = await RELANCES[manche.relance](session);
  const derniers = {};
  const restants = new Set(["general", "volume"]);
  const limite = performance.now() + 120000;
  while (restants.size) {
    assert.ok(performance.now() < limite, `the new page never reached ${JSON.stringify(vus)}`);
    for (const quoi of [...restants]) {
      for (const n of noms) if (!(n in vus) && jalons.compte(n) > avant[n]) vus[n] = performance.now();
      derniers[quoi] = suivante();
      const r = await telephoneVite(`/${quoi}`, { corps: { valeur: derniers[quoi] }, jeton });
      assert.equal(r.statut, 200, JSON.stringify(r.json));
      const { apres, ms } = manche[quoi];
      if (apres === null || (apres in vus && performance.now() >= vus[apres] + ms)) restants.delete(quoi);
    }
  }
  return { derniers, relance };
}

test("phone orders across reloads of the page: the last of each is on the new page and on disk, and stays there", async () => {
  let session = await enMarche();
  const jalons = new Jalons(`${programme.etat}.erreurs`);
  for (const [i, manche] of MANCHES.entries()) {
    const quoi = `round ${i + 1} (${manche.relance}, general ${JSON.stringify(manche.general)}, volume ${JSON.stringify(manche.volume)})`;
    const { derniers, relance } = await ordresAutourDeLaRelance(session, jalons, manche);
    if (relance.web) {
      await nouveauProcessusWeb(programme, relance.web);
      session = await pageRevenue(programme);
    } else {
      await jusqua(() => session.executer("return documentPret();"), `${quoi}: the page did not start again`, 120000);
    }
    // The page holds the phone's last values and shows the master level; they are on disk,
    // written by the program while no page saved, or by the page's own save.
    const voulu = [derniers.general, derniers.volume];
    const tenu = () => session.executer("return [D.general, D.volume];");
    await jusqua(async () => JSON.stringify(await tenu()) === JSON.stringify(voulu),
      `${quoi}: the page does not hold ${voulu}`, 15000).catch(async (e) => {
      throw new Error(`${e.message}: it holds ${await tenu()}`);
    });
    assert.equal(await texte(session, "#general-valeur"), `${derniers.general} %`, quoi);
    await jusqua(() => {
      const d = lireDonnees(essai.env);
      return d.general === voulu[0] && d.volume === voulu[1];
    }, `${quoi}: ${voulu} never reached the disk`, 15000).catch((e) => {
      const d = lireDonnees(essai.env);
      throw new Error(`${e.message}: it holds ${[d.general, d.volume]}`);
    });
    // The page's later saves never put an older value back.
    await session.executerAsync("const fin = arguments[arguments.length - 1]; enregistrer().then(fin, fin);");
    const d = lireDonnees(essai.env);
    assert.deepEqual([d.general, d.volume], voulu, `${quoi}: the page's save`);
  }
});

// ---- A phone's change in a new page's first moments, then the user's.

// Each round: how the new page comes (a reload, or a start after «Fermer et éteindre»), and when
// the phone's last master level and last ambiance are sent: a number of ms after the program
// answered the new page's document (its milestone "donnees"), or "ecoute", as soon as the page's
// frame has subscribed to the phones' events (the program's milestone "ecoute:telecommande"),
// while the page is still loading. The first moments of a page are where a phone's event may come
// before the answers to the page's own calls. The phone leaves the master level alone at one
// start, whose page shows the level the user set before the close.
const DEPARTS = [
  { depart: "recharger", general: 0, ambiance: "ecoute" },
  { depart: "recharger", general: 5, ambiance: 0 },
  { depart: "recharger", general: "ecoute", ambiance: 10 },
  { depart: "recharger", general: 20, ambiance: "ecoute" },
  { depart: "recharger", general: 40, ambiance: 25 },
  { depart: "recharger", general: 80, ambiance: "ecoute" },
  { depart: "recharger", general: 150, ambiance: 60 },
  { depart: "recharger", general: 400, ambiance: 250 },
  { depart: "demarrer", ambiance: "ecoute" },
  { depart: "demarrer", general: 0, ambiance: 100 },
];

// The program's error output, where it writes its milestones (as programme.mjs names it), known
// before the program starts.
const fichierErreurs = () => path.join(essai.racine, "programme.erreurs");

let tourAmbiance = 0;

// The phones' "/etat" as soon as the program answers (it may be starting).
async function premierEtat() {
  for (const limite = performance.now() + 120000; performance.now() < limite; await attendre(5)) {
    const r = await telephoneVite("/etat", { jeton }).catch(() => null);
    if (r?.statut === 200) return r.json;
  }
  throw new Error("the phone server does not answer");
}

// The phone's orders of one kind ("general", a master level, or "ambiance") until its round's
// moment, read from the program's milestones after the first ones `rang` counts (their instants
// are on CLOCK_MONOTONIC, the runner's process.hrtime): a number of ms after the program answered
// the new page's document, orders going on one at a time meanwhile; or "ecoute", as soon as the
// program noted the page's subscription. One last order is sent at that moment. Answers when it
// was sent, once every order is answered.
async function ordresDUneSorte(jalons, rang, quoi, moment) {
  const reponses = [];
  let enVol = false;
  const envoyer = () => {
    const valeur = quoi === "general" ? suivante() : AMBIANCES[tourAmbiance++ % 2].id;
    const reponse = telephoneVite(`/${quoi}`, { corps: quoi === "general" ? { valeur } : { id: valeur }, jeton })
      .then((r) => assert.equal(r.statut, 200, JSON.stringify(r.json)));
    reponses.push(reponse);
    return reponse;
  };
  const venu = () => {
    if (moment === "ecoute") return jalons.compte("ecoute:telecommande") > rang.ecoute;
    const donnees = jalons.instant("donnees", rang.donnees);
    return donnees !== null && Number(process.hrtime.bigint() - donnees) / 1e6 >= moment;
  };
  const limite = performance.now() + 120000;
  while (!venu()) {
    assert.ok(performance.now() < limite, "the new page never asked for its document");
    if (moment !== "ecoute" && !enVol) {
      enVol = true;
      envoyer().finally(() => { enVol = false; }).catch(() => {});
    }
    await attendre(1);
  }
  const envoi = process.hrtime.bigint();
  envoyer();
  await Promise.all(reponses);
  return envoi;
}

// The orders of the kinds the round names, side by side. Answers when the last of each was sent,
// in ms after the program answered the page's document (before it when negative).
async function ordresAuDepart(jalons, rang, moments) {
  const sortes = ["general", "ambiance"].filter((quoi) => quoi in moments);
  const envois = await Promise.all(sortes.map((quoi) => ordresDUneSorte(jalons, rang, quoi, moments[quoi])));
  const donnees = await jusqua(() => jalons.instant("donnees", rang.donnees), "the page did not ask for its document", 120000, 20);
  return Object.fromEntries(sortes.map((quoi, i) => [quoi, Math.round(Number(envois[i] - donnees) / 1e6)]));
}

// The master level and the ambiance as the page shows them: its document, the slider's label, the
// ambiance marked in the dock and the first lamp's colour.
const ECRAN = `return [D.general, document.getElementById('general-valeur').textContent, enCours,
  document.querySelector('#ambiances .ambiance.en-cours .ambiance-nom')?.textContent ?? null, D.scene.jardin.couleur];`;

async function attendreMontre(session, voulu, quoi) {
  const montre = () => session.executer(ECRAN);
  await jusqua(async () => JSON.stringify(await montre()) === JSON.stringify(voulu),
    `${quoi}: the page does not show ${JSON.stringify(voulu)}`, 15000).catch(async (e) => {
    throw new Error(`${e.message}: it shows ${JSON.stringify(await montre())}`);
  });
}

// The master level and the two lamps' colours in "donnees.json".
function ecrit() {
  const d = lireDonnees(essai.env);
  return [d.general, d.scene.jardin.couleur, d.scene.cour.couleur];
}

// The page saves (at once, as its delayed save would): what the user set last is on disk, and
// stays there at its next save; the phones' "/etat" has the level and no ambiance.
async function verifierTenu(session, voulu, quoi) {
  for (const fois of ["its save", "its next save"]) {
    assert.equal(await session.executerAsync("const fin = arguments[arguments.length - 1]; enregistrer().then(fin, fin);"), true);
    assert.deepEqual(ecrit(), voulu, `${quoi}: ${fois}`);
  }
  const etat = telephone("/etat", { jeton });
  assert.equal(etat.statut, 200);
  assert.deepEqual([etat.json.general, etat.json.enCours], [voulu[0], null], `${quoi}: the phones' /etat`);
}

test("a phone's level and ambiance in a new page's first moments are shown, and the user's later change is kept everywhere", async () => {
  let session = await enMarche();
  let jalons = new Jalons(fichierErreurs());
  let voulu = null;
  for (const manche of DEPARTS) {
    let rang = { ecoute: jalons.compte("ecoute:telecommande"), donnees: jalons.compte("donnees") };
    let ouverture = null;
    if (manche.depart === "recharger") {
      // A moment later: the driver has its answer before the page goes.
      await session.executer("setTimeout(() => location.reload(), 100); return true;");
    } else {
      await demanderFermeture();
      await fermerEtEteindre();
      assert.deepEqual(ecrit(), voulu, "after the close");
      rmSync(fichierErreurs(), { force: true });
      jalons = new Jalons(fichierErreurs());
      rang = { ecoute: 0, donnees: 0 };
      ouverture = ouvrir().then((p) => (programme = p));
      ouverture.catch(() => {});
      assert.equal((await premierEtat()).general, voulu[0], "at the next start, the phones' /etat");
    }
    const apres = await ordresAuDepart(jalons, rang, manche);
    const quoi = `${manche.depart}, the phone's last orders ${JSON.stringify(apres)} ms after the page's document`;
    if (ouverture) session = (await ouverture).session;
    await attendreEcran(session);
    // The phones' last changes, as the program holds them, are what the page shows.
    const { general, enCours } = telephone("/etat", { jeton }).json;
    const ambiance = AMBIANCES.find((a) => a.id === enCours);
    assert.ok(ambiance, `${quoi}: the phones' /etat names no ambiance`);
    await attendreMontre(session, [general, `${general} %`, ambiance.id, ambiance.nom, ambiance.couleur], quoi);

    // The user then moves the master slider and gives the first lamp a colour, as the panel does.
    voulu = [suivante(), [0, 255, 0, 0], ambiance.couleur];
    await session.executer(`const g = document.getElementById('general'); g.value = '${voulu[0]}'; g.dispatchEvent(new Event('input'));
      modifier(['jardin'], { couleur: ${JSON.stringify(voulu[1])} }); return true;`);
    await verifierTenu(session, voulu, quoi);
  }
});

// ---- At the end.

test("a phone's master level just before «Fermer et éteindre» is saved and on the next start", async () => {
  await enMarche();
  await demanderFermeture();
  ordre("general", 23);
  await fermerEtEteindre();
  assert.equal(lireDonnees(essai.env).general, 23);

  const session = await demarrer();
  assert.equal(await texte(session, "#general-valeur"), "23 %");
});

test("a phone's volume just before SIGTERM is saved and on the next start", async () => {
  await enMarche();
  ordre("volume", 41);
  process.kill(programme.pid(), "SIGTERM");
  await fini();
  assert.equal(lireDonnees(essai.env).volume, 41);

  const session = await demarrer();
  assert.equal(await session.executer("return D.volume;"), 41);
});

test("the page's own master slider just before «Fermer et éteindre» is saved and on the next start", async () => {
  await enMarche();
  await demanderFermeture();
  // The slider moved as the input event of a drag tells it (the question covers the page).
  await programme.session.executer(
    "const g = document.getElementById('general'); g.value = '67'; g.dispatchEvent(new Event('input')); return true;");
  await fermerEtEteindre();
  assert.equal(lireDonnees(essai.env).general, 67);

  const session = await demarrer();
  assert.equal(await texte(session, "#general-valeur"), "67 %");
});

// The page's one thread spins from a moment after the driver has its answer: it hears nothing
// more and answers nothing. A phone's master level `valeur` comes then, and `finir` asks the
// end: the program ends with 0 and has written the level, which the next start shows (when
// `suite`). Gives the error output and the box's frames of the program that ended.
async function finPagePendue(valeur, finir, { suite = true } = {}) {
  const session = await enMarche();
  const web = programme.processusWeb();
  await session.executer("setTimeout(() => { for (;;); }, 300); return true;");
  await new Promise((r) => setTimeout(r, 1000));
  ordre("general", valeur);
  await finir();
  const fin = { erreurs: "", trames: [] };
  try {
    fin.erreurs = await programme.code(30000).then(() => programme.erreurs());
    await fini();
  } finally {
    try {
      process.kill(Number(web), "SIGKILL");
    } catch {
      // already gone with the program
    }
  }
  fin.trames = await boitier.toutLu();
  assert.equal(lireDonnees(essai.env).general, valeur);

  if (suite) assert.equal(await texte(await demarrer(), "#general-valeur"), `${valeur} %`);
  return fin;
}

test("a hung page holds SIGTERM a bounded time; the phone's change it never heard is written by the program", async () => {
  await finPagePendue(88, () => process.kill(programme.pid(), "SIGTERM"));
});

const JARDIN = 1;
const COUR = 10;
// The PAR's intensity at 0 puts it out whatever its colour channels keep.
const sombre = (c) => aux(c, JARDIN, [0, 0, 0]) && c[COUR - 1] === 0;
// The instants of the program's milestone `nom`, in seconds of its own clock.
const jalons = (erreurs, nom) => [...erreurs.matchAll(new RegExp(`^jalon ${nom} (\\d+)$`, "gm"))].map((m) => Number(m[1]) / 1e9);

test("a hung page: the window's close ends the program after 2 s of waiting, the lamps dark, the phone's change written", async () => {
  const session = await enMarche();
  const rouge = { allumee: true, couleur: [255, 0, 0, 0], force: 100 };
  await session.invokeReussi("appliquer", { scene: { jardin: rouge, cour: rouge }, fondu: 0 });
  await boitier.attendre((c) => c[JARDIN - 1] > 0, "the red scene", { delai: 15000 });
  // While the page answers, its question waits for the user past that bound: 3 s of the
  // program's output clock (90 frames at the box), the lamps lit all along.
  commande("wmctrl", ["-i", "-c", await programme.fenetre()]);
  await attendreFenetre(session, "Fermer Orvanel ?");
  const question = boitier.derniere().numero;
  await jusqua(() => boitier.derniere().numero >= question + 90, "the box receives no more frames", 30000);
  assert.ok(boitier.trames.slice(question).every((t) => t.canaux[JARDIN - 1] > 0), "the lamps went out during the question");
  await cliquerBouton(session, "Annuler");
  await attendreFermee(session);
  const { erreurs, trames } = await finPagePendue(19, async () => commande("wmctrl", ["-i", "-c", await programme.fenetre()]),
    { suite: false });
  // The page had 2 s to take the request; the rest of the way is quick, even on a busy machine
  // (the program's own clock: from the request's arrival to the end of its event loop).
  const demande = jalons(erreurs, "fermeture-demandee").at(-1);
  const finie = jalons(erreurs, "boucle-finie").at(-1);
  assert.ok(demande && finie, `the close's milestones are missing:\n${erreurs}`);
  assert.ok(finie - demande < 5, `the event loop ended ${finie - demande} s after the close request`);
  assert.ok(trames.some((c) => c[JARDIN - 1] > 0), "the lamps were never lit");
  const dernieres = trames.slice(-3);
  assert.ok(dernieres.length === 3 && dernieres.every(sombre),
    `the box's last frames are not dark: ${JSON.stringify(dernieres.map((c) => c.slice(0, 14)))}`);
});
