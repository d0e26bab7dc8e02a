// A small W3C WebDriver client for WebKitWebDriver: start the driver on a free loopback port,
// open a session on the program, run scripts in its page, take screenshots, close. Every
// HTTP call has a time limit: a session the program refuses would otherwise hang.
import { spawn } from "node:child_process";
import net from "node:net";
import { setTimeout as attendre } from "node:timers/promises";

export const CLE_ELEMENT = "element-6066-11e4-a52e-4f735466cecf";
const DELAI_APPEL = 20000;

export async function portLibre() {
  return new Promise((resolve, reject) => {
    const serveur = net.createServer();
    serveur.once("error", reject);
    serveur.listen(0, "127.0.0.1", () => {
      const { port } = serveur.address();
      serveur.close(() => resolve(port));
    });
  });
}

async function appel(url, methode, corps, delai = DELAI_APPEL) {
  const reponse = await fetch(url, {
    method: methode,
    headers: corps === undefined ? {} : { "content-type": "application/json" },
    body: corps === undefined ? undefined : JSON.stringify(corps),
    signal: AbortSignal.timeout(delai),
  });
  const json = await reponse.json();
  if (!reponse.ok) {
    const v = json.value ?? {};
    throw new Error(`WebDriver ${methode} ${url}: ${v.error ?? reponse.status}: ${v.message ?? ""}`);
  }
  return json.value;
}

// A running WebKitWebDriver; the program it starts inherits `env`. `avant` (an argument list,
// or { avant }) is a command that runs the driver (e.g. inside a private namespace): the
// driver and whatever that command starts then form a process group of their own, ended together.
// `cible` ("ip:port"): the driver starts no program but joins the one whose inspector server
// listens there.
export class Pilote {
  static async demarrer(env, options = []) {
    const avant = Array.isArray(options) ? options : options.avant || [];
    const cible = Array.isArray(options) ? [] : options.cible ? [`--target=${options.cible}`] : [];
    const port = await portLibre();
    const [programme, ...args] = [...avant, "WebKitWebDriver", `--port=${port}`, ...cible];
    const processus = spawn(programme, args, {
      env, stdio: ["ignore", "pipe", "pipe"], detached: avant.length > 0,
    });
    let erreurs = "";
    processus.stderr.on("data", (d) => { erreurs += d; });
    processus.stdout.on("data", (d) => { erreurs += d; });
    const pilote = new Pilote(port, processus, () => erreurs, avant.length > 0);
    const limite = Date.now() + 10000;
    while (Date.now() < limite) {
      try {
        await appel(`${pilote.url}/status`, "GET", undefined, 1000);
        return pilote;
      } catch {
        await attendre(100);
      }
    }
    pilote.arreter();
    throw new Error(`WebKitWebDriver did not start: ${erreurs}`);
  }

  constructor(port, processus, erreurs, groupe = false) {
    this.url = `http://127.0.0.1:${port}`;
    this.processus = processus;
    this.erreurs = erreurs;
    this.groupe = groupe;
  }

  // A session on the program `binaire` started with `args`, or, for a driver given a `cible`
  // (no `binaire`), on the program already running there.
  async session(binaire, args = []) {
    const capabilities = binaire === undefined ? {}
      : { alwaysMatch: { "webkitgtk:browserOptions": { binary: binaire, args } } };
    const valeur = await appel(`${this.url}/session`, "POST", { capabilities }, 60000);
    return new Session(`${this.url}/session/${valeur.sessionId}`);
  }

  arreter() {
    if (this.processus.exitCode !== null) return;
    if (!this.groupe) {
      this.processus.kill("SIGTERM");
      return;
    }
    try {
      process.kill(-this.processus.pid, "SIGTERM");
    } catch {
      // the group has already ended
    }
  }
}

export class Session {
  constructor(url) {
    this.url = url;
  }

  // Runs `corps` (a function body) in the page and gives its result.
  executer(corps, args = []) {
    return appel(`${this.url}/execute/sync`, "POST", { script: corps, args });
  }

  // Runs `corps` in the page; it ends by calling the last of its `arguments` with the result.
  executerAsync(corps, args = [], delai = DELAI_APPEL) {
    return appel(`${this.url}/execute/async`, "POST", { script: corps, args }, delai);
  }

  // Calls `coquille.invoke` in the page: {ok: answer} or {erreur: failure text}.
  // A command of the page that must succeed: its answer; a refusal throws, naming the command.
  async invokeReussi(nom, args) {
    const r = await this.invoke(nom, args);
    if ("erreur" in r) throw new Error(`${nom}: ${r.erreur}`);
    return r.ok;
  }

  async invoke(nom, args) {
    const { duree, ...r } = await this.invokeChronometre(nom, args);
    return r;
  }

  // The same, with the time the answer took by the page's clock, around the command itself
  // (`duree`, ms): the driver's round trips on a busy runner are not the program's.
  invokeChronometre(nom, args) {
    return this.executerAsync(
      `const fin = arguments[arguments.length - 1];
       const debut = performance.now();
       const duree = () => performance.now() - debut;
       window.coquille.invoke(arguments[0], arguments[1]).then(
         (ok) => fin({ ok, duree: duree() }), (erreur) => fin({ erreur, duree: duree() }));`,
      [nom, args === undefined ? {} : args]);
  }

  // How long a script may run in the page before the driver gives up (30 s by default).
  delaiScripts(ms) {
    return appel(`${this.url}/timeouts`, "POST", { script: ms });
  }

  aller(adresse) {
    return appel(`${this.url}/url`, "POST", { url: adresse });
  }

  adresse() {
    return appel(`${this.url}/url`, "GET");
  }

  async element(css, using = "css selector") {
    const v = await appel(`${this.url}/element`, "POST", { using, value: css });
    return v[CLE_ELEMENT];
  }

  async elements(css, using = "css selector") {
    const v = await appel(`${this.url}/elements`, "POST", { using, value: css });
    return v.map((e) => e[CLE_ELEMENT]);
  }

  texte(element) {
    return appel(`${this.url}/element/${element}/text`, "GET");
  }

  propriete(element, nom) {
    return appel(`${this.url}/element/${element}/property/${nom}`, "GET");
  }

  // A click as the pointer makes it (the page scrolled to the element; refused when covered).
  cliquer(element) {
    return appel(`${this.url}/element/${element}/click`, "POST", {});
  }

  // Input actions as W3C WebDriver describes them (pointer moves, presses, keys); the
  // element key of an `origin` may be given as { element: id }.
  actions(sources) {
    const avecElements = JSON.parse(JSON.stringify(sources), (cle, v) =>
      v && typeof v === "object" && typeof v.element === "string" ? { [CLE_ELEMENT]: v.element } : v);
    return appel(`${this.url}/actions`, "POST", { actions: avecElements });
  }

  relacher() {
    return appel(`${this.url}/actions`, "DELETE");
  }

  // Pointer actions (W3C "perform actions"): `etapes` of one mouse, e.g. pointerMove with an
  // element origin, pointerDown, pause, pointerUp.
  actionsSouris(etapes) {
    return appel(`${this.url}/actions`, "POST", {
      actions: [{ type: "pointer", id: "souris", parameters: { pointerType: "mouse" }, actions: etapes }],
    });
  }

  // The reference the driver gives an element, for actions and script arguments.
  static reference(element) {
    return { [CLE_ELEMENT]: element };
  }

  // Typing into a field, as keystrokes.
  saisir(element, texte) {
    return appel(`${this.url}/element/${element}/value`, "POST", { text: texte });
  }

  vider(element) {
    return appel(`${this.url}/element/${element}/clear`, "POST", {});
  }

  // The page as it shows now, as PNG bytes.
  async capture() {
    return Buffer.from(await appel(`${this.url}/screenshot`, "GET"), "base64");
  }

  // Whether the driver still holds this session and reaches its page.
  async tenue() {
    try {
      await appel(`${this.url}/url`, "GET", undefined, 10000);
      return true;
    } catch {
      return false;
    }
  }

  async fermer() {
    try {
      await appel(this.url, "DELETE", undefined, 10000);
    } catch {
      // the program may already be gone
    }
  }
}
