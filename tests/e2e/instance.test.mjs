// One instance at a time: a second launch brings the first window forward (out of the
// minimised state, shown, focused), whatever its arguments, and ends with 0. Without a
// session bus the program still runs, as the only instance it can see.
import assert from "node:assert/strict";
import { test } from "node:test";

import {
  Programme, commande, dossierEssai, fenetreActive, jusqua, lancerDirect, visible,
} from "./programme.mjs";

test("a second launch brings the first window forward and ends with 0", async () => {
  const premier = await Programme.ouvrir();
  try {
    const fenetre = await premier.fenetre();
    commande("xdotool", ["windowminimize", fenetre]);
    await jusqua(async () => (await premier.session.invoke("plugin:window|is_minimized")).ok === true,
      "the first window did not minimise");
    assert.ok(!visible(fenetre));

    for (const args of [[], ["--option-inconnue", "/tmp/musique.mp3"]]) {
      const second = lancerDirect(premier.env, args);
      assert.equal(await second.code, 0, `second launch ${args.join(" ")}: ${second.erreurs()}`);
      await jusqua(() => visible(fenetre) && fenetreActive() === fenetre,
        "the first window was not brought forward");
      assert.deepEqual(await premier.session.invoke("plugin:window|is_minimized"), { ok: false });
      commande("xdotool", ["windowminimize", fenetre]);
      await jusqua(() => !visible(fenetre), "the window did not minimise again");
    }
    assert.ok(premier.enCours());
    assert.deepEqual(await premier.session.invoke("version"), { ok: "0.14.5" });
  } finally {
    await premier.fermer();
  }
});

test("without a session bus the program still runs", async () => {
  const essai = dossierEssai();
  try {
    const p = lancerDirect({ ...essai.env, DBUS_SESSION_BUS_ADDRESS: `unix:path=${essai.racine}/pas-de-bus` });
    const fenetre = await p.fenetre();
    assert.ok(fenetre);
    p.processus.kill("SIGTERM");
    assert.equal(await p.code, 0, p.erreurs());
  } finally {
    essai.effacer();
  }
});
