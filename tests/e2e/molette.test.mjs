// Ctrl + wheel does not zoom the page. Checked on the screen itself, without WebDriver: a real
// wheel over a page that WebDriver drives leaves its session unusable now and then.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import path from "node:path";
import { test } from "node:test";

import { capture, commande, dossierEssai, jusqua, lancerDirect, proprietes } from "./programme.mjs";

// The number of pixels that differ between two pictures.
function difference(a, b) {
  try {
    execFileSync("compare", ["-metric", "AE", a, b, "null:"], { stdio: ["ignore", "ignore", "pipe"] });
    return 0;
  } catch (e) {
    return Number(String(e.stderr).trim().split(/\s/)[0]);
  }
}

// The navigation rail, which holds still while the rest of the screen follows the live state:
// any zoom would move and grow it.
function rail(dossier, nom) {
  const ecran = path.join(dossier, `${nom}-ecran.png`);
  const partie = path.join(dossier, `${nom}.png`);
  commande("import", ["-window", "root", ecran]);
  commande("convert", [ecran, "-crop", "78x560+0+21", "+repage", partie]);
  return partie;
}

test("ctrl + wheel does not zoom the page", async () => {
  const essai = dossierEssai();
  const p = lancerDirect(essai.env);
  try {
    const fenetre = await p.fenetre();
    // Maximised and painted: the window no longer moves and the rail is where it stays.
    await jusqua(() => /MAXIMIZED_VERT.*MAXIMIZED_HORZ|MAXIMIZED_HORZ.*MAXIMIZED_VERT/.test(
      proprietes(fenetre, "_NET_WM_STATE")), "the window is not maximised");
    await capture(path.join(essai.racine, "peinte.png"), { x: 300, y: 860, couleur: "srgb(9,11,15)" });
    commande("wmctrl", ["-i", "-a", fenetre]);
    commande("xdotool", ["mousemove", "1599", "999"]);
    const bureau = () => commande("xdotool", ["get_desktop"]).trim();
    const bureauAvant = bureau();
    // The rail once it no longer changes (its icons are drawn after the page loads).
    let avant = rail(essai.racine, "avant-0");
    for (let i = 1; ; ++i) {
      await new Promise((r) => setTimeout(r, 300));
      const encore = rail(essai.racine, `avant-${i}`);
      if (difference(avant, encore) === 0) break;
      assert.ok(i < 20, "the rail never held still");
      avant = encore;
    }
    // Over the lamp area of the page (the window fills the screen below its title bar).
    commande("xdotool", ["mousemove", "400", "400", "keydown", "ctrl"]);
    for (const bouton of ["4", "4", "4", "5"]) commande("xdotool", ["click", bouton]);
    commande("xdotool", ["keyup", "ctrl", "mousemove", "1599", "999"]);
    await new Promise((r) => setTimeout(r, 800));
    assert.equal(bureau(), bureauAvant, "the wheel went to the desktop, not to the window");
    // A zoom of even 10 % changes thousands of pixels; a glow may flicker in a few.
    const changes = difference(avant, rail(essai.racine, "apres"));
    assert.ok(changes < 20, `${changes} pixels of the rail changed`);
    p.processus.kill("SIGTERM");
    assert.equal(await p.code, 0, p.erreurs());
  } finally {
    if (p.processus.exitCode === null) p.processus.kill("SIGKILL");
    essai.effacer();
  }
});
