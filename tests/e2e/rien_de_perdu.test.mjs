// Nothing answered is lost at an end or a reload, with the real program, a paired phone and one
// data folder that each start takes over from the last. A phone's master level or volume, or
// the page's own master slider, set just before the program ends (the window's close answered
// «Fermer et éteindre», or SIGTERM) is in "donnees.json" after the exit and on the page of the
// next start; a page that hangs holds the end for a bounded time only (SIGTERM, or the window's
// close, which it cannot answer), the lamps go dark, and what a phone changed then is written by
// the program itself. Phone orders sent across a reload of the page (its
// process killed, or a new load), the last of each landing at its own moment around the new
// page's document, are all on the new page and on disk once it saves.
import assert from "node:assert/strict";
import { closeSync, openSync, readSync } from "node:fs";
import { after, before, test } from "node:test";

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
// document, the end's steps) on its error output.
async function demarrer() {
  boitier?.arreter();
  ({ programme, boitier } = await ouvrirAvecBoitier(essai));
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

before(async () => {
  essai = essaiAvec({ "donnees.json": fixture("salle-deux-lampes.json"), "boitier.json": CHOIX_BOITIER_USB });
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
  }

  compte(nom) {
    const fd = openSync(this.fichier, "r");
    try {
      const morceau = Buffer.alloc(1 << 16);
      for (;;) {
        const n = readSync(fd, morceau, 0, morceau.length, this.position);
        if (n <= 0) break;
        this.position += n;
        const lignes = (this.reste + morceau.subarray(0, n).toString("latin1")).split("\n");
        this.reste = lignes.pop();
        for (const l of lignes) {
          const m = /^jalon (\S+) /.exec(l);
          if (m) this.comptes[m[1]] = (this.comptes[m[1]] ?? 0) + 1;
        }
      }
    } finally {
      closeSync(fd);
    }
    return this.comptes[nom] ?? 0;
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
  // What the box's relay still carries comes a moment later: read until nothing more comes.
  let vues = -1;
  await jusqua(() => {
    boitier.lire();
    const calme = boitier.trames.length === vues;
    vues = boitier.trames.length;
    return calme;
  }, "the box keeps receiving frames", 10000, 300);
  fin.trames = boitier.trames.map((t) => t.canaux);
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
