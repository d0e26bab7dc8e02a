// The lamps live: the real program with a room of two lamps and a USB box on a pty. A scene
// sent with `appliquer` reaches the box's bytes at the lamps' addresses, `eteindre` darkens
// them and lights them again, and `apercu` reports the colours really sent, fades included.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { jusqua } from "./programme.mjs";
import { Boitier, CHOIX_BOITIER_USB, aux, dossierDonnees, essaiAvec, fixture, ouvrirAvecBoitier } from "./salle.mjs";

// A projector RGB "jardin" at 1 (red, green, blue) and a PAR "cour" at 10 (intensity, red,
// green, blue, white, strobe, effect, effect speed).
const JARDIN = 1;
const COUR = 10;
// The box chosen as a catalogue model on its port, as the box window writes it.

let programme;
let boitier;
let session;
let fichierDonnees;
let texteDonnees;

before(async () => {
  texteDonnees = fixture("salle-deux-lampes.json");
  const essai = essaiAvec({ "donnees.json": texteDonnees, "boitier.json": CHOIX_BOITIER_USB });
  fichierDonnees = path.join(dossierDonnees(essai), "donnees.json");
  ({ programme, boitier } = await ouvrirAvecBoitier(essai));
  session = programme.session;
  await jusqua(async () => (await apercu()).boitierCode === "branche", "the box is not plugged in", 15000);
});
after(async () => {
  boitier?.arreter();
  await programme?.fermer();
});

const invoke = (nom, args) => session.invokeReussi(nom, args);
const apercu = () => invoke("apercu");

function scene(couleur, force = 100) {
  const reglage = { allumee: true, couleur, force };
  return { jardin: reglage, cour: reglage };
}

// Both lamps showing [r, v, b] at full strength, as their channels carry it.
const enCouleur = (r, v, b) => (c) => aux(c, JARDIN, [r, v, b]) && aux(c, COUR, [255, r, v, b, 0]);

test("appliquer: a red scene without fade reaches the box at the lamps' addresses within 100 ms", async () => {
  // The room starts dark and comes out of its blackout with a fade: light it in blue first.
  assert.equal(await invoke("appliquer", { scene: scene([0, 0, 255, 0]), fondu: 0 }), null);
  await boitier.attendre(enCouleur(0, 0, 255), "the blue scene");

  const envoi = performance.now();
  assert.equal(await invoke("appliquer", { scene: scene([255, 0, 0, 0]), fondu: 0 }), null);
  // The last frame the box had when the answer came: from there on, frames count the time
  // (the runner's own reading of them is late on a busy machine).
  const aLaReponse = boitier.derniere();
  const rouge = await boitier.attendre(enCouleur(255, 0, 0), "the red scene", { depuis: envoi, delai: 2000 });
  const apresReponse = Boitier.entre(aLaReponse, rouge);
  assert.ok(apresReponse <= 100, `red reached the box ${apresReponse} ms after the answer`);

  // Applying writes nothing: the document file is as it was.
  assert.equal(readFileSync(fichierDonnees, "utf8"), texteDonnees);
});

test("apercu reports the colours really sent, also during a fade", async () => {
  assert.equal(await invoke("appliquer", { scene: scene([255, 0, 0, 0]), fondu: 0 }), null);
  await boitier.attendre(enCouleur(255, 0, 0), "the red scene");
  const a = await apercu();
  assert.equal(a.eteint, false);
  assert.equal(a.branche, true);
  assert.deepEqual(a.lampes.map((l) => [l.id, l.couleur, l.force, l.x]),
    [["jardin", [255, 0, 0], 1, null], ["cour", [255, 0, 0], 1, null]]);

  // Red to blue over 1.5 s: each snapshot taken meanwhile shows a colour the box received.
  const debut = performance.now();
  assert.equal(await invoke("appliquer", { scene: scene([0, 0, 255, 0]), fondu: 1.5 }), null);
  const vus = [];
  for (;;) {
    const jardin = (await apercu()).lampes.find((l) => l.id === "jardin").couleur;
    vus.push(jardin);
    if (jardin[0] === 0 && jardin[2] === 255) break;
    assert.ok(performance.now() - debut < 5000, "the fade never ended");
  }
  await boitier.attendre(enCouleur(0, 0, 255), "the end of the fade", { depuis: debut });
  const envoyes = new Set(boitier.trames.filter((t) => t.quand >= debut - 100)
    .map((t) => JSON.stringify(t.canaux.slice(JARDIN - 1, JARDIN + 2))));
  const entre = vus.filter(([r, , b]) => r > 0 && r < 255 && b > 0 && b < 255);
  assert.ok(entre.length >= 3, `too few snapshots inside the fade: ${JSON.stringify(vus)}`);
  for (const c of vus) assert.ok(envoyes.has(JSON.stringify(c)), `${JSON.stringify(c)} was never sent`);
});

test("eteindre darkens the lamps and lights them again as they were", async () => {
  assert.equal(await invoke("appliquer", { scene: scene([255, 0, 0, 0]), fondu: 0 }), null);
  await boitier.attendre(enCouleur(255, 0, 0), "the red scene");

  const noir = performance.now();
  assert.equal(await invoke("eteindre", { eteint: true }), null);
  // The projector's colours and the PAR's intensity go to zero.
  await boitier.attendre((c) => aux(c, JARDIN, [0, 0, 0]) && c[COUR - 1] === 0, "the blackout", { depuis: noir });
  // Read back from the frame: the projector's colour is dark; the PAR keeps its colour
  // behind an intensity of zero.
  const sombre = (x) => x.eteint && JSON.stringify(x.lampes.map((l) => [l.id, l.couleur, l.force])) ===
    JSON.stringify([["jardin", [0, 0, 0], 1], ["cour", [255, 0, 0], 0]]);
  await jusqua(async () => sombre(await apercu()), "the snapshot never showed the blackout");

  const rallume = performance.now();
  assert.equal(await invoke("eteindre", { eteint: false }), null);
  await boitier.attendre(enCouleur(255, 0, 0), "the room lit again", { depuis: rallume });
  assert.equal((await apercu()).eteint, false);
});

test("a badly typed argument changes nothing", async () => {
  for (const [nom, args] of [["eteindre", { eteint: "oui" }], ["appliquer", { scene: scene([0, 255, 0, 0]) }],
    ["appliquer", { scene: [], fondu: 0 }]]) {
    const r = await session.invoke(nom, args);
    assert.match(r.erreur ?? "", /invalid args/, `${nom} ${JSON.stringify(args)}`);
  }
  const a = await apercu();
  assert.equal(a.eteint, false);
  assert.deepEqual(a.lampes.map((l) => l.couleur), [[255, 0, 0], [255, 0, 0]]);
});
