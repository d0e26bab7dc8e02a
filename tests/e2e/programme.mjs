// Running the real program for the end-to-end tests: each run gets its own temporary home and
// data folders, is driven through WebDriver (or started directly), and is read from outside
// through the X tools (xdotool, xprop, xwininfo, wmctrl).
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as attendre } from "node:timers/promises";
import { fileURLToPath } from "node:url";

import { Pilote } from "./webdriver.mjs";

const ici = path.dirname(fileURLToPath(import.meta.url));
export const construction = process.env.ORVANEL_CONSTRUCTION;
export const binaire = process.env.ORVANEL_BINAIRE;
// The host around the test core (tests/e2e/coeur_double.cpp), for the cases that ask for it.
const binaireDouble = process.env.ORVANEL_BINAIRE_DOUBLE;

if (!construction || !binaire) throw new Error("run through tests/e2e/lancer.sh <build folder>");

// The program to start: the real one, or the host around the test core when `double`.
function programmeLance(double) {
  if (!double) return binaire;
  if (!binaireDouble || !existsSync(binaireDouble))
    throw new Error("the test core is not built (target orvanel_double)");
  return binaireDouble;
}

// Polls `f` until it gives a truthy value; fails with `quoi` after `delai` ms. The default is
// generous: groups run side by side, and a loaded two-core machine starts a program slowly.
export async function jusqua(f, quoi, delai = 30000, pas = 100) {
  const limite = Date.now() + delai;
  let dernier;
  for (;;) {
    try {
      dernier = await f();
      if (dernier) return dernier;
    } catch (e) {
      dernier = e;
    }
    if (Date.now() > limite) throw new Error(`${quoi} (last: ${dernier})`);
    await attendre(pas);
  }
}

// A temporary home for one run: data, cache and configuration folders of its own.
export function dossierEssai() {
  const racine = mkdtempSync(path.join(tmpdir(), "orvanel-e2e-"));
  const env = {
    ...process.env,
    HOME: path.join(racine, "maison"),
    XDG_DATA_HOME: path.join(racine, "donnees"),
    XDG_CACHE_HOME: path.join(racine, "cache"),
    XDG_CONFIG_HOME: path.join(racine, "config"),
    ASAN_OPTIONS: "detect_leaks=0",
    // A sanitizer's report says where it happened.
    UBSAN_OPTIONS: "print_stacktrace=1",
    MESA_SHADER_CACHE_DISABLE: "true",
  };
  // WebKit's web process may outlive the program for a moment and still write there: the
  // folder is left to the system's temporary-file cleaning then.
  const effacer = () => {
    try {
      rmSync(racine, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    } catch {
      // left behind in the temporary folder
    }
  };
  return { racine, env, effacer };
}

function lire(fichier) {
  return existsSync(fichier) ? readFileSync(fichier, "utf8") : "";
}

// The program's data folder under a run's XDG_DATA_HOME.
export function dossierDonnees(env) {
  return path.join(env.XDG_DATA_HOME, "fr.kervalsoft.feltanes");
}

// The program driven through WebDriver, with its pid, output and exit status. Options: `essai`,
// a temporary home already prepared (see `dossierEssai`); `preparer(dossier de données)` fills
// the data folder before the start; `avant`, a command that runs the driver, and so the
// program, e.g. the fake USB serial box's namespace; `double`, the host around the test core
// in place of the real program; `executable`, another program than the build's (an installed
// copy).
export class Programme {
  static async ouvrir(extraEnv = {}, { essai = dossierEssai(), preparer, avant = [], double = false, executable } = {}) {
    const lance = executable ?? programmeLance(double);
    const env = { ...essai.env, ...extraEnv };
    if (preparer) {
      mkdirSync(dossierDonnees(env), { recursive: true, mode: 0o700 });
      await preparer(dossierDonnees(env));
    }
    const pilote = await Pilote.demarrer(env, avant);
    const etat = path.join(essai.racine, "programme");
    // A start on the temporary home of an earlier one never reads that one's pid or exit status.
    for (const f of ["pid", "code"]) rmSync(`${etat}.${f}`, { force: true });
    let session;
    try {
      session = await pilote.session(path.join(ici, "enveloppe.sh"), [lance, etat]);
    } catch (e) {
      pilote.arreter();
      throw new Error(`${e.message}\n${pilote.erreurs()}\n${lire(`${etat}.erreurs`)}`);
    }
    const p = new Programme(essai, env, pilote, session, etat, double);
    await jusqua(() => p.pid(), "the program's pid");
    return p;
  }

  constructor(essai, env, pilote, session, etat, double) {
    Object.assign(this, { essai, env, pilote, session, etat, double });
    this.pilotesRejoints = [];
  }

  // A new WebDriver session on this running program, which becomes `session`: the end of the
  // page's process ends the driver's session with it, and a driver that starts nothing joins the
  // program at the inspector address the first driver gave it in its environment.
  async rejoindre() {
    const variable = lire(`/proc/${this.pid()}/environ`).split("\0")
      .find((v) => v.startsWith("WEBKIT_INSPECTOR_SERVER="));
    if (!variable) throw new Error("the program has no inspector address to join");
    const pilote = await Pilote.demarrer(this.env, { cible: variable.slice(variable.indexOf("=") + 1) });
    try {
      this.session = await pilote.session();
    } catch (e) {
      pilote.arreter();
      throw e;
    }
    this.pilotesRejoints.push(pilote);
    return this.session;
  }

  pid() {
    const t = lire(`${this.etat}.pid`).trim();
    return t ? Number(t) : 0;
  }

  sortie() { return lire(`${this.etat}.sortie`); }
  erreurs() { return lire(`${this.etat}.erreurs`); }

  // The exit status, once the program has ended.
  async code(delai = 15000) {
    const t = await jusqua(() => lire(`${this.etat}.code`).trim(), "the program did not end", delai);
    const code = Number(t);
    if (code !== 0) console.log(`the program ended with ${code}:\n${this.erreurs()}`);
    return code;
  }

  enCours() {
    try {
      process.kill(this.pid(), 0);
      return true;
    } catch {
      return false;
    }
  }

  // The window "main" of this program (not GTK's hidden leader window).
  fenetre() {
    return jusqua(() => fenetreDe(this.pid()), "the window of the program", 60000).catch((e) => {
      throw new Error(`${e.message}\n${this.erreurs()}`);
    });
  }

  // The pid of the program's web process (WebKit's, a child of the program), or null (also
  // once the program has ended).
  processusWeb() {
    const pid = this.pid();
    let taches;
    try {
      taches = readdirSync(`/proc/${pid}/task`);
    } catch (e) {
      if (e.code === "ENOENT") return null;
      throw e;
    }
    const enfants = taches.flatMap((t) => lire(`/proc/${pid}/task/${t}/children`).split(" ").filter(Boolean));
    return enfants.find((e) => /WebKitWebProcess/.test(lire(`/proc/${e}/cmdline`))) ?? null;
  }

  // Ends the session and the program, whatever state they are in. A session the driver lost
  // while the program still ran (its page's process ended) leaves the driver's output and the
  // program's in the test's log, since the run's temporary home goes.
  async fermer() {
    if (this.enCours() && !(await this.session.tenue())) {
      const web = this.processusWeb() ? "still runs" : "is gone";
      console.log(`the WebDriver session was lost while the program ran (its web process ${web}); the driver said:\n`
        + `${this.pilote.erreurs()}\nthe program:\n${this.erreurs()}`);
    }
    await this.session.fermer();
    try {
      if (this.pid()) process.kill(this.pid(), "SIGTERM");
    } catch (e) {
      if (e.code !== "ESRCH") throw e;  // it ended on its own meanwhile
    }
    try {
      await this.code();
    } finally {
      for (const p of this.pilotesRejoints) p.arreter();
      this.pilote.arreter();
      this.essai.effacer();
    }
  }
}

// A sanitizer build loads its page slowly on a busy machine, and more so a page started again.
export const DELAI_PAGE = 120000;

// Kills the program's web process; gives its pid.
export function tuerProcessusWeb(programme) {
  const web = programme.processusWeb();
  if (!web) throw new Error("the program has no web process");
  process.kill(Number(web), "SIGKILL");
  return web;
}

// Waits until the program runs a web process other than `ancien`; gives its pid.
export function nouveauProcessusWeb(programme, ancien) {
  return jusqua(() => {
    const web = programme.processusWeb();
    return web && web !== ancien ? web : null;
  }, "the program started no new web process", DELAI_PAGE);
}

// A new WebDriver session on the program (the old one ended with its page), once the page
// started again says `pret`.
export async function pageRevenue(programme, pret = "return documentPret();") {
  const session = await jusqua(() => programme.rejoindre(), "no WebDriver session on the program again", DELAI_PAGE, 500);
  await jusqua(() => session.executer(pret), "the page did not start again", DELAI_PAGE);
  return session;
}

// The program started directly (no WebDriver), as a user or a second launch would; `double`,
// the host around the test core.
export function lancerDirect(env, args = [], { double = false } = {}) {
  const processus = spawn(programmeLance(double), args, { env, stdio: ["ignore", "pipe", "pipe"] });
  let sortie = "";
  let erreurs = "";
  processus.stdout.on("data", (d) => { sortie += d; });
  processus.stderr.on("data", (d) => { erreurs += d; });
  const code = new Promise((resolve) => processus.on("exit", (c, s) => resolve(s ? s : c)));
  // Its window "main", once it is there.
  const fenetre = () => jusqua(() => fenetreDe(processus.pid), "the window did not open", 60000)
    .catch((e) => { throw new Error(`${e.message}\n${erreurs}`); });
  return { processus, code, fenetre, double, sortie: () => sortie, erreurs: () => erreurs };
}

export function commande(programme, args) {
  return execFileSync(programme, args, { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });
}

function essayer(programme, args) {
  try {
    return commande(programme, args);
  } catch {
    return "";
  }
}

// The managed window of a process: GTK also makes a hidden leader window, which has no WM_STATE.
export function fenetreDe(pid) {
  const ids = essayer("xdotool", ["search", "--pid", String(pid)]).split("\n").filter(Boolean);
  return ids.find((id) => /WM_STATE\(WM_STATE\)/.test(essayer("xprop", ["-id", id, "WM_STATE"]))) ?? null;
}

export function proprietes(id, nom) {
  return essayer("xprop", ["-id", id, nom]);
}

export function visible(id) {
  return /Map State: IsViewable/.test(essayer("xwininfo", ["-id", id]));
}

export function fenetreActive() {
  return essayer("xdotool", ["getactivewindow"]).trim();
}

// The colour of one pixel of a picture, as ImageMagick writes it ("srgb(9,11,15)").
export function pixel(fichier, x, y) {
  return commande("convert", [fichier, "-format", `%[pixel:p{${x},${y}}]`, "info:"]).trim();
}

// A screenshot of the whole screen, kept in the build folder (unless `nom` is a full path), taken once the point (x, y)
// shows `couleur` (the web view paints a moment after the page has loaded).
export async function capture(nom, { x, y, couleur }) {
  const fichier = path.resolve(construction, nom);
  await jusqua(() => {
    commande("import", ["-window", "root", fichier]);
    return pixel(fichier, x, y) === couleur;
  }, `the screenshot ${nom} never showed ${couleur} at ${x}, ${y}`, 15000, 250);
  return fichier;
}
