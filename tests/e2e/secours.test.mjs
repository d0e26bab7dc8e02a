// The program never dies with the lamps lit. Its page's new web process is killed at once after
// each reload, and at small delays after its start: a web process that dies before it told
// WebKit its pid ends the whole program inside WebKit's launcher (a GLib g_error, SIGTRAP); the
// program either lives on, or its last frames at the box are dark. And a SIGABRT sent from
// outside while the lamps are lit: the last frames at the box are dark and the program died of
// SIGABRT. The same while an act plays, for a refused system call's SIGSYS (sent from outside)
// and for a file size limit reached while the program writes (SIGXFSZ). The room: two lamps lit
// red, a USB box on a pty.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { constants } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { dossierEssai, jusqua } from "./programme.mjs";
import { CHOIX_BOITIER_USB, aux, demarrerPulsePret, dossierDonnees, essaiAvec, fixture, ouvrirAvecBoitier } from "./salle.mjs";

const JARDIN = 1;
const COUR = 10;
// A sanitizer build starts its page slowly on a busy machine, and more so a page started again.
const DELAI_PAGE = 120000;
// How long after it appears each new web process is killed, in ms: at once, while it may not
// yet have given its pid, then a little later.
const DELAIS = [0, 60, 250, 2000];

const allumee = (c) => aux(c, JARDIN, [255, 0, 0]) && aux(c, COUR, [255, 255, 0, 0]);
// The PAR's intensity at 0 puts it out whatever its colour channels keep (the engine's
// blackout leaves them).
const sombre = (c) => aux(c, JARDIN, [0, 0, 0]) && c[COUR - 1] === 0;

// Sleeps without giving the runner a turn: the kill must follow the web process's start closely.
function dormir(ms) {
  Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);
}

// The program lit red: two lamps, the box on a pty, its milestones on its error output.
async function salleAllumee() {
  const essai = essaiAvec({ "donnees.json": fixture("salle-deux-lampes.json"), "boitier.json": CHOIX_BOITIER_USB });
  essai.env.ORVANEL_JALONS = "1";
  const { programme, boitier } = await ouvrirAvecBoitier(essai);
  const rouge = { allumee: true, couleur: [255, 0, 0, 0], force: 100 };
  await programme.session.invokeReussi("appliquer", { scene: { jardin: rouge, cour: rouge }, fondu: 0 });
  // The room starts dark and comes out of its blackout with a fade.
  await boitier.attendre(allumee, "the red scene", { delai: 15000 });
  return { programme, boitier };
}

// Watches the program's children, a millisecond apart, until a web process other than
// `ancien` runs; gives its pid, or null when none came (or the program is gone).
function guetterNouveauWeb(programme, ancien) {
  const limite = Date.now() + DELAI_PAGE;
  while (Date.now() < limite) {
    let web;
    try {
      web = programme.processusWeb();
    } catch {
      return null;
    }
    if (web && web !== ancien) return web;
    dormir(1);
  }
  return null;
}

function tuer(pid) {
  try {
    process.kill(Number(pid), "SIGKILL");
  } catch (e) {
    if (e.code !== "ESRCH") throw e;
  }
}

// The ends of its page the program has noted.
const pagesPerdues = (programme) => (programme.erreurs().match(/^jalon page-perdue /gm) ?? []).length;

// The program ended by a signal, the box's last frames dark after lit ones; gives the exit status.
async function finiDansLeNoir(programme, boitier, quoi) {
  const code = await programme.code(30000);
  const trames = await boitier.toutLu();
  assert.ok(code > 128, `${quoi}: the program ended with ${code}, not by a signal`);
  assert.ok(trames.some(allumee), `${quoi}: the lamps were never lit`);
  const dernieres = trames.slice(-3);
  assert.ok(dernieres.length === 3 && dernieres.every(sombre),
    `${quoi}: the program ended with ${code} and the box's last frames are not dark: `
    + JSON.stringify(dernieres.map((c) => c.slice(0, 14))));
  return code;
}

describe("the program ends with the lamps dark", () => {
  // A program that lived through its page's ends, for the next test.
  let restant = null;
  after(async () => {
    restant?.boitier.arreter();
    await restant?.programme.fermer();
  });

  test("new web processes killed at their start: the program lives on, or its last frames are dark", async () => {
    const issues = [];
    let i = 0;
    while (i < DELAIS.length) {
      const salle = await salleAllumee();
      const { programme, boitier } = salle;
      let vivant = true;
      try {
        // The page started with the program goes first; then each new one, the moment it is there,
        // until the program stops reloading (the third end within a minute).
        let web = programme.processusWeb();
        assert.ok(web, "the program has no web process");
        tuer(web);
        for (let fin = 2; fin <= 3 && i < DELAIS.length; ++fin) {
          const nouveau = guetterNouveauWeb(programme, web);
          if (!nouveau) break;
          const delai = DELAIS[i++];
          if (delai > 0) dormir(delai);
          tuer(nouveau);
          web = nouveau;
          const issue = await jusqua(() => {
            if (!programme.enCours()) return "morte";
            return pagesPerdues(programme) >= fin ? "vivante" : null;
          }, `the program neither ended nor noted its page's end after a kill ${delai} ms after its start`, DELAI_PAGE);
          if (issue === "morte") {
            const code = await finiDansLeNoir(programme, boitier, `a web process killed ${delai} ms after its start`);
            issues.push(`${delai} ms: ended with ${code}, lamps dark`);
            vivant = false;
            break;
          }
          issues.push(`${delai} ms: lives on`);
        }
        if (!vivant) continue;
        assert.ok(programme.enCours(), "the program ended after its page's ends");
        // One program at a time (the second would hand over to the first): the last one to live
        // is kept for the next test.
        if (i >= DELAIS.length) restant = salle;
      } finally {
        if (restant !== salle) {
          boitier.arreter();
          await programme.fermer();
        }
      }
    }
    console.log(`new web processes killed: ${issues.join("; ")}`);
  });

  test("SIGABRT from outside while the lamps are lit: the last frames are dark, the program died of it", async () => {
    // The program that lived through its page's ends still lights the lamps; else a new one.
    const salle = restant ?? await salleAllumee();
    restant = null;
    const { programme, boitier } = salle;
    try {
      await boitier.attendre(allumee, "the lamps lit", { depuis: performance.now(), delai: 15000 });
      process.kill(programme.pid(), "SIGABRT");
      assert.equal(await finiDansLeNoir(programme, boitier, "SIGABRT"), 134);
    } finally {
      boitier.arreter();
      await programme.fermer();
    }
  });
});

describe("an act plays when the program meets a signal that ends it", () => {
  let pulse;
  let sons;
  before(async () => {
    sons = dossierEssai();
    pulse = await demarrerPulsePret(sons.racine);
  });
  after(() => {
    pulse?.processus.kill("SIGTERM");
    sons?.effacer();
  });

  // The room lit red by an act whose music plays.
  async function acteQuiJoue() {
    const essai = essaiAvec({ "donnees.json": fixture("salle-deux-lampes.json"), "boitier.json": CHOIX_BOITIER_USB });
    essai.env.PULSE_SERVER = pulse.serveur;
    const musiques = path.join(dossierDonnees(essai), "musiques");
    mkdirSync(musiques, { recursive: true });
    execFileSync("sox", ["-n", "-r", "22050", "-c", "1", "-b", "16", path.join(musiques, "Valse.wav"),
      "synth", "20", "sine", "440", "vol", "0.3"]);
    const { programme, boitier } = await ouvrirAvecBoitier(essai);
    const invoke = (nom, args) => programme.session.invokeReussi(nom, args);
    const { id } = await invoke("creer_acte", { nom: "Valse", musique: "Valse.wav" });
    const rouge = { allumee: true, couleur: [255, 0, 0, 0], force: 100 };
    await invoke("modifier_acte", { acte: { id, reperes: [{ t: 0, scene: { jardin: rouge, cour: rouge } }] } });
    await invoke("ouvrir_acte", { id });
    await invoke("lecture", { joue: true });
    await jusqua(async () => (await invoke("apercu")).spectacle?.joue, "the act does not play", 15000);
    await boitier.attendre(allumee, "the act's red", { delai: 15000 });
    return { programme, boitier };
  }

  const FINS = [
    { signal: "SIGSYS", faire: (programme) => process.kill(programme.pid(), "SIGSYS") },
    {
      // The kernel's own signal: the program's files may grow no more, and its next write past
      // the limit (the save asked here, or a line of its output) meets it.
      signal: "SIGXFSZ",
      faire: async (programme) => {
        const donnees = await programme.session.invokeReussi("donnees");
        execFileSync("prlimit", ["--pid", String(programme.pid()), "--fsize=1:1"]);
        await programme.session.invoke("enregistrer", { donnees }).catch(() => {});
      },
    },
  ];

  for (const { signal, faire } of FINS) {
    test(`${signal} while the act plays: the last frames are dark, the program died of it`, async () => {
      const { programme, boitier } = await acteQuiJoue();
      try {
        await faire(programme);
        assert.equal(await finiDansLeNoir(programme, boitier, signal), 128 + constants.signals[signal]);
      } finally {
        boitier.arreter();
        await programme.fermer();
      }
    });
  }
});
