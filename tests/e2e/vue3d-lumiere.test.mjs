// The light of the 3-D room in the real program: a moving head and three bars of four zones,
// one laid at the foot of the curtain, one under the truss and one upright on a tower. Read
// through `vue3dEtat()`: the bar on the floor sends one sheet of light up the curtain per zone,
// the bar under the truss lights the floor with a small beam per zone, the upright bar only
// glows; the haze takes the cones away or shows them with its grain, never the spots. The
// images of the lit room are kept for a look (software renderer here: its step and drawing time
// are reported).
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { attendreEcran, ouvrirVue3d, photographier } from "./ecran.mjs";
import { jusqua } from "./programme.mjs";
import { essaiAvec, fixture, ouvrirAvecBoitier } from "./salle.mjs";

const CHOIX = JSON.stringify({ modele: "enttec-dmx-usb-pro", port: "/dev/ttyUSB7", serie: "A1B2C3D4", version: 1 });
const reglage = (couleur) => ({ allumee: true, couleur, force: 100 });

let programme;
let boitier;
let session;

const etat3d = () => session.executer("return vue3dEtat();");
const brume = (rang) => session.executer("document.querySelectorAll('.vue3d-crans button')[arguments[0]].click();", [rang]);
// Waits for the counts of the lit room's light; a failure shows the last counts seen.
async function attendreLumiere(quoi, attendu) {
  let vu = null;
  try {
    return await jusqua(async () => {
      const x = await etat3d();
      vu = { faisceaux: x.faisceaux, taches: x.taches, halos: x.halos };
      return vu.faisceaux === attendu.faisceaux && vu.taches === attendu.taches && vu.halos === attendu.halos ? x : null;
    }, quoi, 30000);
  } catch (e) {
    assert.deepEqual(vu, attendu, `${quoi}: ${e.message}`);
    throw e;
  }
}

before(async () => {
  const essai = essaiAvec({ "donnees.json": fixture("salle-barres.json"), "boitier.json": CHOIX });
  ({ programme, boitier } = await ouvrirAvecBoitier(essai));
  session = programme.session;
  await attendreEcran(session);
});

after(async () => {
  boitier?.arreter();
  await programme?.fermer();
});

test("bars light the curtain in sheets, the floor in spots, or only glow upright", async (t) => {
  await session.invokeReussi("appliquer", {
    scene: { lyre: reglage([255, 255, 255, 0]), sol: reglage([0, 255, 0, 0]), pont: reglage([255, 0, 160, 0]),
      tour: reglage([255, 140, 0, 0]) },
    fondu: 0,
  });
  const e = await ouvrirVue3d(session);
  if (e.refus) return t.skip("this machine's WebKit refuses WebGL 2: the 3-D light was not checked");
  assert.deepEqual(e.silhouettes, ["lyre", "barre", "barre", "barre"]);
  // The lyre: one cone, one spot, one glow. Floor bar: 4 sheets and 4 glows; truss bar: 4 small
  // cones, 4 spots on the floor, 4 glows; tower bar: 4 glows.
  await attendreLumiere("light haze", { faisceaux: 5, taches: 9, halos: 13 });
  await jusqua(async () => !(await session.executer("return document.querySelector('.vue3d-noms').classList.contains('bouge');")),
    "the opening glide did not end", 30000);
  await photographier(session, "vue3d-barres.png");
  await brume(0);
  await attendreLumiere("no haze", { faisceaux: 0, taches: 9, halos: 13 });
  await brume(2);
  const forte = await attendreLumiere("thick haze", { faisceaux: 5, taches: 9, halos: 13 });
  assert.equal(forte.brume, "forte");
  await photographier(session, "vue3d-barres-forte.png");
  await session.executer(`document.querySelectorAll(".vue3d-vues button")[2].click();`);
  await jusqua(async () => (await etat3d()).vue.elevation === 86, "the view from above did not come", 30000);
  await photographier(session, "vue3d-barres-dessus.png");
  // Blackout: lenses and cells stay, dark; no cone, spot or glow is written.
  await session.invokeReussi("eteindre", { eteint: true });
  const fin = await attendreLumiere("blackout", { faisceaux: 0, taches: 0, halos: 0 });
  await session.invokeReussi("eteindre", { eteint: false });
  t.diagnostic(`3-D light: palier ${fin.palier}, msImage ${fin.msImage}, rapport ${fin.rapport}, appels ${fin.appels}, programmes ${fin.programmes}`);
  await brume(1);
});
