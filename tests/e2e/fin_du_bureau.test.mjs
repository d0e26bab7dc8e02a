// The ends that come from the desktop put the lamps out and keep the user's last change, with
// the real program, a USB box on a pty and the lamps lit red. The display goes away under the
// program just after the user moved the master slider: an X server of the test's own ended
// (Xvfb), and a headless Weston ended under the program on GDK's Wayland backend; GDK then ends
// the process itself. And the desktop session ends, told by a session manager on a private
// session bus (tests/e2e/gestionnaire_session.py), just after the user lit the room from the
// page, whose save is still pending: the program answers that the session may end, then ends
// with 0. Each time the box's last frames are dark and "donnees.json" holds the change.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import { after, test } from "node:test";

import { attendreEcran, lireDonnees } from "./ecran.mjs";
import { jusqua } from "./programme.mjs";
import { CHOIX_BOITIER_USB, aux, essaiAvec, fixture, ouvrirAvecBoitier } from "./salle.mjs";

const ici = path.dirname(fileURLToPath(import.meta.url));
const JARDIN = 1;
const COUR = 10;
const ROUGE = { allumee: true, couleur: [255, 0, 0, 0], force: 100 };
const allumee = (c) => c[JARDIN - 1] > 0 && c[COUR - 1] > 0;
// The PAR's intensity at 0 puts it out whatever its colour channels keep.
const sombre = (c) => aux(c, JARDIN, [0, 0, 0]) && c[COUR - 1] === 0;

// The servers each test starts, stopped however it ends.
const serveurs = new Set();
after(() => {
  for (const s of serveurs) s.kill("SIGKILL");
});

// A server of the test's own and the lines it writes on the descriptor `canal` (1: its output;
// 3: a pipe of its own); `pret` gives the first line `lire` accepts.
function demarrerServeur(commande, args, { env = process.env, canal = 1, lire }) {
  const stdio = ["pipe", "ignore", "pipe"];
  stdio[canal] = "pipe";
  const processus = spawn(commande, args, { env, stdio });
  serveurs.add(processus);
  processus.on("exit", () => serveurs.delete(processus));
  let erreurs = "";
  processus.stderr.on("data", (d) => { erreurs += d; });
  const lignes = createInterface({ input: processus.stdio[canal] });
  const vues = [];
  lignes.on("line", (l) => vues.push(l));
  const attendreLigne = (voulue, quoi, delai = 30000) =>
    jusqua(() => vues.find(voulue), `${commande}: ${quoi}`, delai, 20).catch((e) => {
      throw new Error(`${e.message}\n${erreurs}`);
    });
  const pret = lire ? attendreLigne(lire, "did not start") : Promise.resolve();
  return { processus, vues, attendreLigne, pret, erreurs: () => erreurs };
}

// An X server no other test uses; its display name.
async function serveurX() {
  const x = demarrerServeur("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
    { canal: 3, lire: (l) => /^\d+$/.test(l) });
  return { ...x, affichage: `:${(await x.pret).trim()}` };
}

// A headless Weston with its socket in `runtime` (a private XDG_RUNTIME_DIR).
async function compositeurWayland(runtime) {
  mkdirSync(runtime, { recursive: true, mode: 0o700 });
  const socket = "orvanel-essai";
  const env = { ...process.env, XDG_RUNTIME_DIR: runtime };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const w = demarrerServeur("weston", ["--backend=headless-backend.so", `--socket=${socket}`, "--idle-time=0"], { env });
  await jusqua(() => existsSync(path.join(runtime, socket)), `weston did not make its socket\n${w.erreurs()}`);
  return { ...w, socket };
}

// A session bus of the test's own; its address.
async function busPrive() {
  const b = demarrerServeur("dbus-daemon", ["--session", "--nofork", "--print-address=1"], { lire: (l) => l.includes("=") });
  return { ...b, adresse: (await b.pret).trim() };
}

// The program on `env` (added to a temporary home's), the box plugged in, its page ready, the
// lamps lit red.
async function salleAllumee(env) {
  const essai = essaiAvec({ "donnees.json": fixture("salle-deux-lampes.json"), "boitier.json": CHOIX_BOITIER_USB });
  for (const [cle, valeur] of Object.entries(env)) {
    if (valeur === undefined) delete essai.env[cle];
    else essai.env[cle] = valeur;
  }
  const { programme, boitier } = await ouvrirAvecBoitier(essai);
  try {
    await attendreEcran(programme.session);
    await programme.session.invokeReussi("appliquer", { scene: { jardin: ROUGE, cour: ROUGE }, fondu: 0 });
    await boitier.attendre((c) => aux(c, JARDIN, [255, 0, 0]), "the red scene", { delai: 15000 });
  } catch (e) {
    boitier.arreter();
    await programme.fermer();
    throw e;
  }
  return { essai, programme, boitier };
}

// The master slider clicked as the user clicks it (at its middle); the level the page shows
// then, once the lamps follow it.
async function bougerGeneral(programme, boitier) {
  const session = programme.session;
  await session.cliquer(await session.element("#general"));
  const valeur = await jusqua(async () => {
    const v = Number(await session.executer("return document.getElementById('general').value;"));
    return v !== 100 ? v : null;
  }, "the master slider did not move");
  await boitier.attendre((c) => c[JARDIN - 1] > 0 && c[JARDIN - 1] < 255, `the lamps at ${valeur} %`, { delai: 15000 });
  return valeur;
}

// The program has ended and the box's relay carries nothing more; gives the exit status and
// checks that the last frames are dark after lit ones.
async function finiDansLeNoir(programme, boitier, quoi) {
  const code = await programme.code(30000);
  const trames = await boitier.toutLu();
  assert.ok(trames.some(allumee), `${quoi}: the lamps were never lit`);
  const dernieres = trames.slice(-3);
  assert.ok(dernieres.length === 3 && dernieres.every(sombre),
    `${quoi}: the program ended with ${code} and the box's last frames are not dark: `
    + `${JSON.stringify(dernieres.map((c) => c.slice(0, 14)))}\n${programme.erreurs()}`);
  return code;
}

// The display goes away 0.3 s after the user moved the master slider: the lamps go dark and the
// level is in the file.
async function affichagePerdu(quoi, env, arreterAffichage) {
  const { essai, programme, boitier } = await salleAllumee(env);
  try {
    const valeur = await bougerGeneral(programme, boitier);
    await new Promise((r) => setTimeout(r, 300));
    arreterAffichage();
    const code = await finiDansLeNoir(programme, boitier, quoi);
    assert.notEqual(code, 0, `${quoi}: a lost display is no normal end`);
    assert.equal(lireDonnees(essai.env).general, valeur, `${quoi}: the level is not in the file`);
  } finally {
    boitier.arreter();
    await programme.fermer();
  }
}

test("the X server ends under the program: the lamps go dark and the master level is saved", async () => {
  const x = await serveurX();
  await affichagePerdu("the X server's end", { DISPLAY: x.affichage, XAUTHORITY: undefined }, () => x.processus.kill("SIGTERM"));
});

test("the Wayland compositor ends under the program: the lamps go dark and the master level is saved", async () => {
  const runtime = mkdtempSync(path.join(tmpdir(), "orvanel-wayland-"));
  try {
    const w = await compositeurWayland(runtime);
    await affichagePerdu("the compositor's end",
      { GDK_BACKEND: "wayland", WAYLAND_DISPLAY: w.socket, XDG_RUNTIME_DIR: runtime, DISPLAY: undefined },
      () => w.processus.kill("SIGTERM"));
  } finally {
    rmSync(runtime, { recursive: true, force: true });
  }
});

test("the desktop session ends: the program answers, ends with 0, dark, the page's pending save written", async () => {
  const bus = await busPrive();
  const gestionnaire = demarrerServeur("/usr/bin/python3", [path.join(ici, "gestionnaire_session.py")],
    { env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.adresse }, lire: (l) => l.includes('"pret"') });
  await gestionnaire.pret;
  const { essai, programme, boitier } = await salleAllumee({ DBUS_SESSION_BUS_ADDRESS: bus.adresse, ORVANEL_JALONS: "1" });
  try {
    const { inscrit: client } = JSON.parse(await gestionnaire.attendreLigne(
      (l) => l.includes('"fr.kervalsoft.feltanes"'), "the program did not register"));
    // The page lights the room blue as a scene of its own: the lamps follow at once, the
    // document's scene waits for the page's save, 800 ms later.
    await programme.session.executer(
      "D.scene = { jardin: { allumee: true, couleur: [0, 0, 255, 0], force: 100 }, cour: { allumee: true, couleur: [0, 0, 255, 0], force: 100 } }; envoyer(0); return true;");
    await boitier.attendre((c) => aux(c, JARDIN, [0, 0, 255]), "the blue scene", { delai: 15000 });
    gestionnaire.processus.stdin.write("fin\n");
    const reponses = () => gestionnaire.vues.map((l) => JSON.parse(l)).filter((v) => v.client === client)
      .map(({ reponse, ok }) => [reponse, ok]);
    await jusqua(() => reponses().length >= 2, "the program did not answer the session's end");
    assert.deepEqual(reponses(), [["QueryEndSession", true], ["EndSession", true]]);
    assert.equal(await finiDansLeNoir(programme, boitier, "the session's end"), 0);
    assert.deepEqual(lireDonnees(essai.env).scene?.jardin?.couleur, [0, 0, 255, 0], "the page's save was lost");
    assert.ok(!/^jalon fermeture-demandee /m.test(programme.erreurs()), "the close question was put to the page");
  } finally {
    boitier.arreter();
    await programme.fermer();
    gestionnaire.processus.stdin.end();
  }
});
