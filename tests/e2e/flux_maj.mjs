// The update server of the end-to-end tests: tests/maj/serveur_flux.py on 127.0.0.1:47853, the
// feed address built into a test build, with a certificate of a test authority made for the
// run; the program trusts that authority only inside the namespace of tests/maj/avec_ca.sh.
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as attendre } from "node:timers/promises";
import { fileURLToPath } from "node:url";

const ici = path.dirname(fileURLToPath(import.meta.url));
const dossierMaj = path.resolve(ici, "../maj");
export const PORT_FLUX = 47853;
export const CHEMIN_FLUX = "/orvanel/latest.json";

export const avecCa = path.join(dossierMaj, "avec_ca.sh");

export class ServeurMaj {
  // Another run may hold the port for a moment (the port is fixed by the build): try again.
  static async demarrer() {
    const dossier = mkdtempSync(path.join(tmpdir(), "orvanel-flux-"));
    execFileSync("bash", [path.join(dossierMaj, "faire_ca.sh"), dossier]);
    const limite = Date.now() + 60000;
    for (;;) {
      const s = new ServeurMaj(dossier);
      if (await s.pret()) return s;
      s.processus.kill("SIGKILL");
      if (Date.now() > limite) throw new Error(`the update server did not start: ${s.erreurs}`);
      await attendre(1000);
    }
  }

  constructor(dossier) {
    this.dossier = dossier;
    this.scenario = {};
    this.ecrire();
    this.erreurs = "";
    this.sortie = "";
    this.processus = spawn("/usr/bin/python3", [path.join(dossierMaj, "serveur_flux.py"),
      "--cert", path.join(dossier, "serveur.pem"), "--key", path.join(dossier, "serveur.key"),
      "--dossier", dossier, "--port", String(PORT_FLUX)], { stdio: ["ignore", "pipe", "pipe"] });
    this.processus.stdout.on("data", (d) => { this.sortie += d; });
    this.processus.stderr.on("data", (d) => { this.erreurs += d; });
    this.fini = new Promise((r) => this.processus.on("exit", r));
  }

  async pret() {
    const limite = Date.now() + 30000;
    while (Date.now() < limite) {
      if (this.sortie.includes("port ")) return true;
      if (this.processus.exitCode !== null) return false;
      await attendre(100);
    }
    return false;
  }

  get ca() { return path.join(this.dossier, "ca.pem"); }

  adresse(chemin) { return `https://127.0.0.1:${PORT_FLUX}${chemin}`; }

  ecrire() {
    const provisoire = path.join(this.dossier, "scenario.nouveau");
    writeFileSync(provisoire, JSON.stringify(this.scenario));
    renameSync(provisoire, path.join(this.dossier, "scenario.json"));
  }

  // The answer to `chemin` from now on ({statut, corps} / {fichier} / {silence}).
  repondre(chemin, reponse) {
    this.scenario[chemin] = reponse;
    this.ecrire();
  }

  // The feed offers `version` with this package address and signature.
  offrir(version, url = this.adresse("/absent.tar.xz"), signature = "c2ln") {
    this.repondre(CHEMIN_FLUX, {
      statut: 200,
      corps: JSON.stringify({ version, notes: "Du neuf.", platforms: { "linux-x86_64": { url, signature } } }),
    });
  }

  requetes() {
    try {
      return readFileSync(path.join(this.dossier, "requetes.log"), "utf8").split("\n").filter(Boolean).map((l) => JSON.parse(l));
    } catch {
      return [];
    }
  }

  async arreter() {
    this.processus.kill("SIGKILL");
    await this.fini;
    rmSync(this.dossier, { recursive: true, force: true });
  }
}
