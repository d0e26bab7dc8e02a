// Ctrl + wheel does not zoom the page. Checked on the screen itself, without WebDriver: a real
// wheel over a page that WebDriver drives leaves its session unusable now and then.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import path from "node:path";
import { test } from "node:test";

import { capture, commande, dossierEssai, fenetreDe, jusqua, lancerDirect } from "./programme.mjs";

// The number of pixels that differ between two pictures, below the top bar (whose box chip
// follows the live box state and may change between the two pictures).
function difference(a, b) {
  const sousLaBarre = "[1600x900+0+100]";
  try {
    execFileSync("compare", ["-metric", "AE", a + sousLaBarre, b + sousLaBarre, "null:"], { stdio: ["ignore", "ignore", "pipe"] });
    return 0;
  } catch (e) {
    return Number(String(e.stderr).trim().split(/\s/)[0]);
  }
}

test("ctrl + wheel does not zoom the page", async () => {
  const essai = dossierEssai();
  const p = lancerDirect(essai.env);
  try {
    const fenetre = await jusqua(() => fenetreDe(p.processus.pid), "the window did not open", 20000);
    const fond = { x: 300, y: 860, couleur: "srgb(9,11,15)" };
    // Let the screen start and its first status answers settle before the first picture.
    await new Promise((r) => setTimeout(r, 3000));
    const avant = await capture(path.join(essai.racine, "avant.png"), fond);
    commande("wmctrl", ["-i", "-a", fenetre]);
    commande("xdotool", ["mousemove", "--window", fenetre, "400", "400", "keydown", "ctrl"]);
    for (const bouton of ["4", "4", "4", "5"]) commande("xdotool", ["click", bouton]);
    commande("xdotool", ["keyup", "ctrl", "mousemove", "1599", "999"]);
    await new Promise((r) => setTimeout(r, 800));
    const apres = await capture(path.join(essai.racine, "apres.png"), fond);
    assert.equal(difference(avant, apres), 0);
    p.processus.kill("SIGTERM");
    assert.equal(await p.code, 0);
  } finally {
    if (p.processus.exitCode === null) p.processus.kill("SIGKILL");
    essai.effacer();
  }
});
