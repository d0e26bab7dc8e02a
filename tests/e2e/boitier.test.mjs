// The box pages in the real window, with a USB box on a pseudo-terminal: the program and its
// WebDriver run in a private mount namespace where /dev/ttyUSB7 is listed as a USB box
// (0403:6001) and /dev/ttyPEER is its other end, whose bytes are kept in a file. On a new
// installation the user chooses the box from the top chip, adds the first lamp from the box
// window and sees it blink at its channels; the settings page tests the box again and keeps it
// confirmed; then the troubleshooting and catalogue windows.
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, test } from "node:test";

import {
  FENETRE, REGLAGES, attendreFenetre, attendreFermee, attendreMessage, cliquer, cliquerBouton, cliquerTenu, fr,
  ouvrirEcran, photographier, rubrique, texte, trouver,
} from "./ecran.mjs";
import { dossierDonnees, jusqua } from "./programme.mjs";

const ici = path.dirname(fileURLToPath(import.meta.url));
const outils = process.env.ORVANEL_OUTILS_PARTAGES ?? path.join(ici, "..", "..", "..", "shared", "tools");
const outil = path.join(outils, "fake-usb-serial.sh");
const NOM_MODELE = "Autre boîtier compatible DMX USB Pro";

let programme;
let session;
// What the box's other end received, kept by a reader started inside the namespace.
const ailleurs = mkdtempSync(path.join(tmpdir(), "orvanel-e2e-boitier-"));
const octets = path.join(ailleurs, "octets");

before(async () => {
  assert.ok(existsSync(outil), `${outil} is missing (ORVANEL_OUTILS_PARTAGES names the shared tools)`);
  programme = await ouvrirEcran({ PEER_CMD: `exec cat /dev/ttyPEER > '${octets}'` }, { avant: [outil] });
  session = programme.session;
});
after(async () => {
  await programme?.fermer();
  rmSync(ailleurs, { recursive: true, force: true });
});

const puce = () => session.executer(
  "const b = document.getElementById('boitier'); return [document.getElementById('boitier-texte').textContent, b.className];");
const fenetreTexte = () => texte(session, "#fenetre .boite-contenu");

// The DMX frames the box received (USB Pro "send DMX" messages), channel 1 first.
function trames() {
  const b = existsSync(octets) ? readFileSync(octets) : Buffer.alloc(0);
  const liste = [];
  for (let i = b.indexOf(0x7e); i >= 0 && i + 518 <= b.length; i = b.indexOf(0x7e, i + 1)) {
    if (b[i + 1] === 6 && b[i + 2] === 0x01 && b[i + 3] === 0x02 && b[i + 4] === 0 && b[i + 517] === 0xe7) {
      liste.push(b.subarray(i + 5, i + 517));
      i += 517;
    }
  }
  return liste;
}

const allume = (t) => t.some((v) => v > 0);
// The PAR at address 1 gives light through its dimmer, channel 1: blacked out, only the dimmer
// goes to 0 and its colour channels keep their values.
const parAllume = (t) => t[0] > 0;
const choixGarde = () => JSON.parse(readFileSync(path.join(dossierDonnees(programme.env), "boitier.json"), "utf8"));

test("the box window chooses the box on the pty, the chip shows it, the first lamp blinks there", async () => {
  // A new installation: the chip and the home page ask which box it is.
  await jusqua(async () => (await puce())[0] === "Boîtier à choisir", "the chip does not ask for a box");
  assert.match((await puce())[1], /etat-boitier non/);
  await jusqua(async () => (await texte(session, "#lampes .accueil-boitier")) === fr("Un boîtier USB est branché (/dev/ttyUSB7). Dites à Orvanel lequel c’est."),
    "the home page does not see the USB box");
  await photographier(session, "e2e-ecran-boitier-accueil.png");
  // A hand's click on the chip's words, held while the poll repaints the chip.
  await cliquerTenu(session, await trouver(session, "//span[@id='boitier-texte']"), 250);
  await attendreFenetre(session, "Votre boîtier DMX");
  await jusqua(async () => (await fenetreTexte()).includes(
    fr("Un boîtier USB est branché (/dev/ttyUSB7), mais il ne dit pas son nom. Choisissez le vôtre dans la liste.")),
  "the window does not see the USB box");
  await photographier(session, "e2e-ecran-boitier-1.png");

  // A model of other USB ids waits for its box to be plugged in.
  await cliquer(session, `${FENETRE}//button[@data-boitier='eurolite-pro']`);
  await cliquerBouton(session, "Continuer", FENETRE);
  await jusqua(async () => (await fenetreTexte()).includes("Branchez le boîtier sur une prise USB du PC. Orvanel l’attend…"),
    "no waiting step for a box that is not there");
  await photographier(session, "e2e-ecran-boitier-2.png");
  await cliquerBouton(session, "Retour", FENETRE);

  // The one box of the right ids goes straight to the light test; without lamps it is ready.
  await cliquer(session, `${FENETRE}//button[@data-boitier='autre-dmx-usb-pro']`);
  await cliquerBouton(session, "Continuer", FENETRE);
  await jusqua(async () => (await fenetreTexte() ?? "").includes(fr("Votre boîtier est prêt. Pour le voir marcher, il faut une lampe : ajoutez la première, elle clignotera pour confirmer.")),
    "the light test did not open", 15000);
  await photographier(session, "e2e-ecran-boitier-3.png");
  await cliquerBouton(session, "Ajouter ma première lampe", FENETRE);
  await attendreFenetre(session, "Ajouter une lampe");
  assert.deepEqual([choixGarde().modele, choixGarde().port], ["autre-dmx-usb-pro", "/dev/ttyUSB7"]);
  await jusqua(async () => (await puce())[0] === "Boîtier branché", "the chip does not show the box plugged in");
  assert.match((await puce())[1], /etat-boitier ok/);

  // The dark room sends nothing lit; the new lamp blinks at its eight channels.
  const avant = trames().length;
  assert.ok(avant > 0 && !trames().some(allume), "the box got no frame, or a lit one, before any lamp");
  await cliquer(session, `${FENETRE}//button[@data-fiche='par']`);
  await cliquerBouton(session, "Continuer", FENETRE);
  await cliquerBouton(session, "Ajouter la lampe", FENETRE);
  await attendreFenetre(session, "PAR LED RGBW est ajoutée");
  await jusqua(() => trames().slice(avant).some(parAllume), "the lamp never lit at the box", 15000);
  assert.ok(!trames().some((t) => t.subarray(8).some((v) => v > 0)), "a channel past the lamp lit");
  await cliquerBouton(session, "Terminer", FENETRE);
  await attendreFermee(session);
});

test("the settings rubric shows and tests the box; troubleshooting ends on its summary", async () => {
  await rubrique(session, "Boîtier DMX");
  await jusqua(async () => (await texte(session, "#reglages .boitier-choisi strong")) === NOM_MODELE, "the rubric does not name the box");
  await jusqua(async () => /etat-boitier ok/.test(await session.executer(
    "const l = document.querySelector('#reglages .ligne-etat'); return l ? l.className : '';")), "the state line is not green");
  await photographier(session, "e2e-ecran-reglages-boitier-choisi.png");

  // Tried again from here, once the room is dark again: the lamp blinks, and "Oui" keeps the
  // box confirmed today.
  await jusqua(async () => {
    const t = trames();
    if (t.length && !parAllume(t[t.length - 1])) return true;
    throw new Error(`${[...(t[t.length - 1] ?? []).subarray(0, 8)]} ${JSON.stringify((await session.invoke("apercu")).ok)}`);
  }, "the lamp did not stop blinking");
  const avant = trames().length;
  await cliquerBouton(session, "Essayer le boîtier", REGLAGES);
  await jusqua(async () => (await fenetreTexte() ?? "").includes(fr("PAR LED RGBW clignote en blanc pendant quelques secondes. La voyez-vous ?")),
    "the light test did not start", 15000);
  await jusqua(() => trames().slice(avant).some(parAllume), "the lamp did not blink at the box again", 15000);
  await photographier(session, "e2e-ecran-boitier-essai.png");
  await cliquerBouton(session, "Oui, elle clignote", FENETRE);
  await attendreFermee(session);
  await attendreMessage(session, "Votre boîtier est réglé.");
  assert.match(choixGarde().confirme, /^\d{4}-\d{2}-\d{2}$/);

  await cliquerBouton(session, "Trouver ce qui ne va pas", REGLAGES);
  await attendreFenetre(session, "Cherchons ensemble");
  await jusqua(async () => (await fenetreTexte() ?? "").startsWith(fr("Orvanel envoie bien les ordres au boîtier : regardons la suite.")),
    "troubleshooting does not reach the orders", 15000);
  await photographier(session, "e2e-ecran-depannage.png");
  await cliquerBouton(session, "Je n’y arrive pas", FENETRE);
  const resume = await jusqua(() => session.executer(
    "const t = document.querySelector('#fenetre textarea'); return t && t.value;"), "no summary");
  assert.ok(resume.includes("/dev/ttyUSB7"), resume);
  assert.ok(resume.endsWith("\nLampe de l'essai : fiche « Générique PAR LED RGBW — 8 canaux » [par], adresse 1, 8 canaux"),
    resume);
  await photographier(session, "e2e-ecran-depannage-resume.png");
  await cliquerBouton(session, "Fermer", FENETRE);
  await attendreFermee(session);

  await cliquerBouton(session, "Tous les boîtiers et ce que Orvanel sait de chacun", REGLAGES);
  await attendreFenetre(session, "Tous les boîtiers");
  await trouver(session, `${FENETRE}//h3[.='Conformes, pas encore essayés']`);
  await photographier(session, "e2e-ecran-boitiers.png");
  await cliquerBouton(session, "Fermer", FENETRE);
  await attendreFermee(session);
});
