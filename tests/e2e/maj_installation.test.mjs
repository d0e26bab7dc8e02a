// A verified self-update of a per-user installation, end to end: `scripts/installer-utilisateur.sh`
// (what `make install-user` runs) installs the test build into a temporary home; the program
// is started from the installed launcher, with a USB box on a pseudo-terminal and the test
// authority trusted inside its private mount namespace. A package whose byte was changed is
// refused and changes nothing; the package signed with the test build's key (made in the
// build folder) installs: `courante` names 0.15.0, the box gets dark frames, the program ends
// with 0, then the new build (a stand-in that writes a marker) starts.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync, readlinkSync, realpathSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, test } from "node:test";

import { CHEMIN_FLUX, ServeurMaj, avecCa } from "./flux_maj.mjs";
import { Programme, construction, dossierEssai, jusqua } from "./programme.mjs";
import { Boitier, IDENTIFIANT, aux, fixture, outilPartage } from "./salle.mjs";

const racineDepot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const cleSecrete = path.join(construction ?? "", "cles-essai", "maj.sec");
// The room of "salle-trois-lampes.json" dark: "face" RGB at 1 and "contre" RGBW at 20 at zero,
// the PAR's intensity (channel 10) at zero.
const sombre = (c) => aux(c, 1, [0, 0, 0]) && c[9] === 0 && aux(c, 20, [0, 0, 0, 0]);
const TELECHARGEMENT = "La mise à jour n’a pas pu se télécharger. Vérifiez la connexion à Internet et réessayez.";

let serveur;
let essai;
let maison;
let partage;

const sauter = !existsSync(cleSecrete);

before(() => {
  if (sauter) return;
  essai = dossierEssai();
  maison = essai.env.HOME;
  partage = essai.env.XDG_DATA_HOME;
  mkdirSync(maison, { recursive: true });
  execFileSync("bash", [path.join(racineDepot, "scripts/installer-utilisateur.sh"), construction],
    { env: essai.env, stdio: ["ignore", "ignore", "inherit"] });
});
after(async () => {
  await serveur?.arreter();
  essai?.effacer();
});

test("install-user puts the launcher, the entry, the icons and the metadata in place", { skip: sauter }, () => {
  const racine = path.join(maison, ".local/lib/orvanel");
  assert.equal(readlinkSync(path.join(racine, "courante")), "0.14.5");
  assert.equal(realpathSync(path.join(maison, ".local/bin/orvanel")), path.join(realpathSync(racine), "0.14.5/bin/orvanel"));
  const entree = path.join(partage, "applications", `${IDENTIFIANT}.desktop`);
  const texte = readFileSync(entree, "utf8");
  assert.match(texte, new RegExp(`^Exec="${path.join(maison, ".local/bin/orvanel")}"$`, "m"));
  assert.match(texte, /^Icon=fr\.kervalsoft\.feltanes$/m);
  assert.match(texte, /^StartupWMClass=fr\.kervalsoft\.feltanes$/m);
  execFileSync("desktop-file-validate", [entree]);
  for (const taille of [16, 24, 32, 48, 64, 128, 256]) {
    const png = path.join(partage, `icons/hicolor/${taille}x${taille}/apps/${IDENTIFIANT}.png`);
    assert.equal(execFileSync("identify", ["-format", "%wx%h", png], { encoding: "utf8" }), `${taille}x${taille}`);
  }
  assert.ok(existsSync(path.join(partage, `icons/hicolor/scalable/apps/${IDENTIFIANT}.svg`)));
  execFileSync("appstreamcli", ["validate", "--no-net", path.join(partage, `metainfo/${IDENTIFIANT}.metainfo.xml`)]);
});

// The stand-in package of 0.15.0, signed by the test build's key; `alterer` changes its bytes
// after signing. The feed then offers it.
function publier(alterer) {
  const dossier = path.join(essai.racine, "publication");
  mkdirSync(path.join(dossier, "orvanel-0.15.0/bin"), { recursive: true });
  const marque = path.join(essai.racine, "marque-nouvelle");
  // The stand-in shows its window as the relaunch helper sees it: it creates the witness.
  writeFileSync(path.join(dossier, "orvanel-0.15.0/bin/orvanel"),
    `#!/bin/sh\n: > "$FELTANES_TEMOIN_FENETRE"\necho "$$" > '${marque}'\n`, { mode: 0o755 });
  const paquet = path.join(dossier, "orvanel-0.15.0.tar.xz");
  execFileSync("tar", ["-cJf", paquet, "-C", dossier, "orvanel-0.15.0"]);
  execFileSync("minisign", ["-S", "-s", cleSecrete, "-m", paquet, "-t", "orvanel 0.15.0"], { stdio: "ignore" });
  const signature = Buffer.from(readFileSync(`${paquet}.minisig`)).toString("base64");
  if (alterer) {
    const octets = readFileSync(paquet);
    alterer(octets);
    writeFileSync(paquet, octets);
  }
  serveur.repondre("/orvanel-0.15.0.tar.xz", { statut: 200, fichier: paquet });
  serveur.offrir("0.15.0", serveur.adresse("/orvanel-0.15.0.tar.xz"), signature);
  return marque;
}

const appel = (session, nom) => session.executerAsync(
  `const fin = arguments[arguments.length - 1];
   invoke(arguments[0]).then((r) => fin({ ok: true, r }), (e) => fin({ ok: false, e: String(e) }));`, [nom]);

test("a signed release installs, the program ends through its normal exit and the new build starts",
  { skip: sauter }, async () => {
    serveur = await ServeurMaj.demarrer();
    const donnees = path.join(partage, IDENTIFIANT);
    mkdirSync(donnees, { recursive: true, mode: 0o700 });
    writeFileSync(path.join(donnees, "donnees.json"), fixture("salle-trois-lampes.json"));
    writeFileSync(path.join(donnees, "boitier.json"), JSON.stringify({ modele: "origine", version: 1 }));
    const octets = path.join(essai.racine, "boitier.octets");
    writeFileSync(octets, "");
    // Started as the relaunch helper starts a new version: once its window shows, the
    // program creates the witness the helper waits for.
    const temoin = path.join(essai.racine, "temoin-fenetre");
    const programme = await Programme.ouvrir({ PEER_CMD: `exec cat /dev/ttyPEER >> '${octets}'`, FELTANES_TEMOIN_FENETRE: temoin }, {
      essai, avant: [avecCa, serveur.ca, outilPartage("fake-usb-serial.sh")],
      executable: path.join(maison, ".local/bin/orvanel"),
    });
    const boitier = new Boitier(octets);
    const racine = path.join(maison, ".local/lib/orvanel");
    try {
      const session = programme.session;
      await jusqua(() => session.executer("return documentPret() && dernierApercu && dernierApercu.branche;"),
        "the screen never showed the box plugged in", 60000);
      assert.ok(existsSync(temoin), "the shown window left no witness");

      // One byte changed after signing: refused, nothing changes.
      publier((o) => { o[o.length >> 1] ^= 1; });
      assert.deepEqual(await appel(session, "maj_verifier"), { ok: true, r: { version: "0.15.0", notes: "Du neuf." } });
      assert.deepEqual(await appel(session, "maj_installer"), { ok: false, e: TELECHARGEMENT });
      assert.equal(programme.erreurs().split("\n").filter((l) => l.startsWith("mise à jour : ")).length, 1, programme.erreurs());
      assert.deepEqual(await appel(session, "maj_installer"),
        { ok: false, e: "Cette mise à jour n’est plus proposée : vérifiez de nouveau." });
      assert.equal(readlinkSync(path.join(racine, "courante")), "0.14.5");
      assert.deepEqual(readdirSync(racine).sort(), ["0.14.5", "courante"]);
      assert.ok(programme.enCours());

      // The package as signed: installed, then the normal exit.
      const marque = publier();
      assert.equal((await appel(session, "maj_verifier")).ok, true);
      const avantInstallation = performance.now();
      session.executer("invoke('maj_installer'); return true;").catch(() => {});
      assert.equal(await programme.code(60000), 0);
      assert.equal(readlinkSync(path.join(racine, "courante")), "0.15.0");
      await jusqua(() => existsSync(marque), "the new build did not start", 30000);
      // The helper keeps the new build once it has seen the witness, and then removes it.
      await jusqua(() => readdirSync(racine).sort().join() === "0.14.5,0.15.0,courante",
        `the relaunch left ${readdirSync(racine).sort()}`, 10000);
      boitier.lire();
      const dernieres = boitier.trames.filter((t) => t.quand >= avantInstallation).slice(-3);
      assert.equal(dernieres.length, 3, "three frames after the installation request");
      for (const t of dernieres) assert.ok(sombre(t.canaux), `the last frames are dark: ${t.canaux.slice(0, 24)}`);
    } finally {
      boitier.arreter();
      await programme.fermer().catch(() => {});
    }
  });
