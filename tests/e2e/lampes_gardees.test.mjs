// The lamps page when the lamps are not the page's to change, in the real
// window at 1280 × 760, on a private sound server: choosing another lamp shows its panel from the
// head; an ambiance clicked while an act or an evening plays is refused as the shell refuses
// lamp commands and changes nothing on the screen (paused, the act lets go and it launches).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { allerA, attendreMessage, cliquer, cliquerBouton, ouvrirEcran, tailleFenetre, texte } from "./ecran.mjs";
import { jusqua } from "./programme.mjs";
import { demarrerPulsePret, dossierDonnees, essaiAvec, fixture } from "./salle.mjs";

const ACTE_JOUE = "Un acte joue : il garde les lampes. Mettez-le en pause ou arrêtez-le d'abord.";
const SOIREE_JOUE = "La soirée joue : elle garde les lampes. Mettez-la en pause ou arrêtez-la d'abord.";
const tout = (couleur) => ({ jardin: { allumee: true, couleur, force: 100 }, cour: { allumee: true, couleur, force: 100 } });

let programme;
let session;
let pulse;
let acte;
let soiree;

before(async () => {
  const salle = JSON.parse(fixture("ecran-salle.json"));
  // A second moving head: two panels long enough to scroll.
  salle.lampes.push({ id: "lyre2", nom: "Lyre jardin", profil: "lyre", adresse: 40, exemplaires: 1 });
  salle.ambiances = [{ id: "bleu", nom: "Tout bleu", scene: tout([0, 0, 255, 0]) }, { id: "ambre", nom: "Tout ambre", scene: tout([255, 120, 0, 0]) }];
  const essai = essaiAvec({ "donnees.json": JSON.stringify(salle) });
  const musiques = path.join(dossierDonnees(essai), "musiques");
  mkdirSync(musiques, { recursive: true });
  for (const [nom, hz] of [["Valse.wav", 330], ["Tango.wav", 440]])
    execFileSync("sox", ["-n", "-r", "44100", "-c", "2", "-b", "16", path.join(musiques, nom), "synth", "20", "sine", String(hz), "vol", "0.3"]);
  pulse = await demarrerPulsePret(essai.racine);
  essai.env.PULSE_SERVER = pulse.serveur;
  programme = await ouvrirEcran({}, { essai });
  session = programme.session;
  await tailleFenetre(programme, 1280, 760);
  acte = await invoke("creer_acte", { nom: "Valse", musique: "Valse.wav" });
  soiree = await invoke("creer_soiree", { nom: "Bal" });
  await invoke("soiree_ajouter", { id: soiree.id, musiques: ["Valse.wav", "Tango.wav"] });
});
after(async () => {
  await programme?.fermer();
  pulse?.processus.kill("SIGTERM");
});

const invoke = (nom, args) => session.invokeReussi(nom, args);
const carte = (id) => `//div[contains(@class,'carte-lampe')][@data-id='${id}']`;
const tuile = (nom) => `//div[@id='ambiances']//button[contains(@class,'lancer-ambiance')][contains(.,'${nom}')]`;
const marquees = () => session.executer(
  "return [...document.querySelectorAll('#ambiances .ambiance.en-cours .ambiance-nom')].map((n) => n.textContent);");
const defilement = () => session.executer("return document.getElementById('panneau').scrollTop;");
const joue = (soiree) => jusqua(() => session.executer(
  "return !!(dernierApercu && dernierApercu.spectacle && dernierApercu.spectacle.joue) && !!dernierApercu.soiree === arguments[0];", [soiree]),
"the lamps are not held", 20000);

test("choosing another lamp shows its panel from its head; a redraw of the same keeps the place", async () => {
  await cliquer(session, carte("cour"));
  await jusqua(async () => (await texte(session, "#panneau h2")) === "Lyre cour", "the panel does not show « Lyre cour »");
  const bas = await session.executer("const p = document.getElementById('panneau'); p.scrollTop = p.scrollHeight; return p.scrollTop;");
  assert.ok(bas > 100, `the panel does not scroll (${bas})`);
  await session.executer("rendrePanneau();");
  assert.equal(await defilement(), bas);
  await cliquer(session, carte("lyre2"));
  await jusqua(async () => (await texte(session, "#panneau h2")) === "Lyre jardin", "the panel does not show « Lyre jardin »");
  assert.equal(await defilement(), 0);
});

test("an ambiance clicked while an act or an evening plays is refused and changes nothing", async () => {
  await invoke("ouvrir_acte", { id: acte.id });
  await invoke("lecture", { joue: true });
  await joue(false);
  const scene = await session.executer("return JSON.stringify(D.scene);");
  await cliquer(session, tuile("Tout bleu"));
  await attendreMessage(session, ACTE_JOUE);
  assert.deepEqual(await marquees(), []);
  assert.equal(await session.executer("return JSON.stringify(D.scene);"), scene);

  // Paused, the act holds nothing: the ambiance launches.
  await invoke("lecture", { joue: false });
  await jusqua(() => session.executer("return !dernierApercu.spectacle.joue;"), "the act did not pause");
  await cliquer(session, tuile("Tout bleu"));
  await jusqua(async () => (await marquees()).join() === "Tout bleu", "the ambiance is not marked");

  await invoke("soiree_jouer", { id: soiree.id, rang: 1, lecture: true });
  await joue(true);
  const avant = await session.executer("return JSON.stringify(D.scene);");
  await cliquer(session, tuile("Tout ambre"));
  await attendreMessage(session, SOIREE_JOUE);
  assert.deepEqual(await marquees(), ["Tout bleu"]);
  assert.equal(await session.executer("return JSON.stringify(D.scene);"), avant);
});
