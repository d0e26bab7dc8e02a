// The 3-D view on a computer that cannot show 3-D (WebKit's WebGL switched off by the test
// build's switch): clicking "3D" keeps the plan, says why, and never loads the drawing library.
import assert from "node:assert/strict";
import { test } from "node:test";

import { allerA, attendreEcran, ecouterMessages, fr, messagesVus, photographier } from "./ecran.mjs";
import { jusqua, Programme } from "./programme.mjs";
import { essaiAvec, fixture } from "./salle.mjs";

const IMPOSSIBLE = "La vue 3D ne peut pas s’afficher sur cet ordinateur. Le plan reste disponible.";

test("a computer without 3-D keeps the plan with its message", async () => {
  const essai = essaiAvec({ "donnees.json": fixture("salle-repetition.json") });
  essai.env.ORVANEL_ESSAI_SANS_WEBGL = "1";
  const p = await Programme.ouvrir({}, { essai });
  try {
    await attendreEcran(p.session);
    await ecouterMessages(p.session);
    await allerA(p.session, "plan");
    await p.session.executer(`document.querySelector(".vue3d-choix button:nth-child(2)").click();`);
    const e = await jusqua(async () => {
      const x = await p.session.executer("return vue3dEtat();");
      return x.refus ? x : null;
    }, "the view did not refuse", 10000);
    assert.equal(e.refus, IMPOSSIBLE);
    assert.equal(e.mode, "plan");
    assert.ok((await messagesVus(p.session)).includes(fr(IMPOSSIBLE)));
    assert.equal(await p.session.executer("return document.querySelector('.plan-tableau') !== null;"), true);
    const charges = await p.session.executer(
      "return performance.getEntriesByType('resource').map((r) => r.name).filter((n) => /three|vue3d-/.test(n));");
    assert.deepEqual(charges, []);
    await photographier(p.session, "vue3d-sans-3d.png");
  } finally {
    await p.fermer();
  }
});
