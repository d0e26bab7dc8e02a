// The bridge as the screen sees it (window.coquille): commands reach the core, refusals carry
// the bridge's texts, the shell operations the screen uses work, and the page can run, load
// and reach nothing but the program's own files.
import assert from "node:assert/strict";
import http from "node:http";
import { after, before, describe, test } from "node:test";

import { xdotoolSansRepetition } from "./clavier.mjs";
import { Programme, commande, fenetreActive, jusqua } from "./programme.mjs";

// One program at a time: they share the session bus, where the second would hand over to the first.
describe("the program", () => {
  let programme;
  let session;
  let fenetre;

  before(async () => {
    programme = await Programme.ouvrir();
    session = programme.session;
    fenetre = await programme.fenetre();
  });
  after(async () => { await programme?.fermer(); });

  test("the shell script interface is in place before the page's scripts", async () => {
    const forme = await session.executer(
      `const c = window.coquille;
       return {invoke: typeof c.invoke, listen: typeof c.listen,
               fenetre: Object.keys(c.fenetre).sort(), fige: Object.isFrozen(c)};`);
    assert.deepEqual(forme, {
      invoke: "function", listen: "function", fige: true,
      fenetre: ["isFullscreen", "isMinimized", "onDragDrop", "onResized", "setFullscreen"],
    });
  });

  test("commands answer through the core, unknown names and refused operations fail", async () => {
    const cas = [
      ["version", {}, { ok: "0.14.5" }],
      ["version", undefined, { ok: "0.14.5" }],
      ["nimporte", {}, { erreur: "Command nimporte not found" }],
      ["versio", {}, { erreur: "Command versio not found" }],
      ["plugin:dialog|open", {}, { erreur: "Command plugin:dialog|open not allowed by ACL" }],
      ["plugin:opener|open_url", { url: "mailto:a@b.c" },
        { erreur: "Command plugin:opener|open_url not allowed by ACL" }],
      ["plugin:window|close", {}, { erreur: "Command plugin:window|close not allowed by ACL" }],
      ["plugin:window|set_fullscreen", {},
        { erreur: "invalid args `value` for command `set_fullscreen`: command set_fullscreen missing required key value" }],
      ["plugin:window|set_fullscreen", { value: "oui" },
        { erreur: "invalid args `value` for command `set_fullscreen`: invalid type: expected a boolean" }],
      ["plugin:window|is_minimized", {}, { ok: false }],
      ["plugin:window|is_fullscreen", {}, { ok: false }],
    ];
    for (const [nom, args, attendu] of cas) assert.deepEqual(await session.invoke(nom, args), attendu, nom);
  });

  // Commands of the program with an argument of the wrong kind (their bodies never run). Those
  // the core does not have yet are passed over; with none of them the test is skipped, saying so.
  const argumentsFaux = [
    ["general", { valeur: "50" }, "valeur"],
    ["eteindre", { eteint: "oui" }, "eteint"],
    ["strobe", { vitesse: "vite" }, "vitesse"],
    ["essai_brut", { adresse: 70000, valeurs: [] }, "adresse"],
    ["adresse_libre", { canaux: 2.5 }, "canaux"],
    ["volume", { valeur: [] }, "valeur"],
    ["reperer", { id: 5 }, "id"],
    ["lecture", { joue: 1 }, "joue"],
    ["creer_acte", { nom: 1, musique: "x.mp3" }, "nom"],
  ];

  test("a command's argument of the wrong kind is refused with the text naming key and command", async (t) => {
    let essayes = 0;
    for (const [nom, args, cle] of argumentsFaux) {
      const r = await session.invoke(nom, args);
      if (r.erreur === `Command ${nom} not found`) continue;
      ++essayes;
      assert.ok(r.erreur, `${nom}: ${JSON.stringify(r)}`);
      assert.ok(r.erreur.includes(cle) && r.erreur.includes(nom), `${nom}: ${r.erreur}`);
    }
    if (essayes === 0) t.skip("the core has none of these commands yet");
  });

  test("full screen is switched and reported, resizes reach the page", async () => {
    await session.executer(
      `window.__tailles = [];
       window.coquille.fenetre.onResized((e) => window.__tailles.push(e));`);
    await session.executerAsync(
      `const fin = arguments[arguments.length - 1];
       window.coquille.fenetre.setFullscreen(true).then(fin, fin);`);
    await jusqua(async () => (await session.invoke("plugin:window|is_fullscreen")).ok === true,
      "the window did not go full screen");
    const tailles = await jusqua(() => session.executer("return window.__tailles;").then(
      (t) => t.some((e) => e.payload.width === 1600 && e.payload.height === 1000) && t),
    "no resize event for the full screen");
    assert.ok(tailles.every((e) => e.event === "coquille://redimension"));
    await session.executerAsync(
      `const fin = arguments[arguments.length - 1];
       window.coquille.fenetre.setFullscreen(false).then(fin, fin);`);
    await jusqua(async () => (await session.invoke("plugin:window|is_fullscreen")).ok === false,
      "the window stayed full screen");
  });

  test("the minimised state is reported to the page", async () => {
    commande("xdotool", ["windowminimize", fenetre]);
    await jusqua(async () => (await session.invoke("plugin:window|is_minimized")).ok === true,
      "the window is not reported minimised");
    commande("wmctrl", ["-i", "-a", fenetre]);
    await jusqua(async () => (await session.invoke("plugin:window|is_minimized")).ok === false,
      "the window is still reported minimised");
  });

  test("only the program's own files run, show and load; nothing reaches the network", async () => {
    const recus = [];
    const serveur = http.createServer((req, res) => { recus.push(req.url); res.end("x"); });
    await new Promise((r) => serveur.listen(0, "127.0.0.1", r));
    const port = serveur.address().port;
    try {
      const r = await session.executerAsync(
        `const [port, fin] = [arguments[0], arguments[arguments.length - 1]];
         const resultat = {};
         const s = document.createElement("script");
         s.textContent = "window.__enLigne = true;";
         document.body.appendChild(s);
         resultat.enLigne = window.__enLigne === true;
         const e = document.createElement("script");
         e.src = "http://127.0.0.1:" + port + "/script.js";
         document.body.appendChild(e);
         const img = new Image();
         img.onload = () => { resultat.imageData = true; suite(); };
         img.onerror = () => { resultat.imageData = false; suite(); };
         img.src = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
         function suite() {
           fetch("http://127.0.0.1:" + port + "/fetch").then(
             () => { resultat.fetch = "passed"; fin(resultat); },
             () => { resultat.fetch = "blocked"; fin(resultat); });
         }`, [port]);
      assert.deepEqual(r, { enLigne: false, imageData: true, fetch: "blocked" });

      // A navigation away from the program's pages is refused; the page stays.
      await session.executer(`location.href = "http://127.0.0.1:${port}/page";`);
      await new Promise((res) => setTimeout(res, 500));
      assert.equal(await session.adresse(), "orvanel://localhost/index.html");
      assert.deepEqual(recus, []);
    } finally {
      serveur.close();
    }
  });

  test("any path of the program's own scheme serves the page", async () => {
    for (const chemin of ["orvanel://localhost/", "orvanel://localhost/index", "orvanel://localhost/nulle/part"]) {
      await session.aller(chemin);
      const page = await session.executer("return [document.title, typeof window.coquille];");
      assert.deepEqual(page, ["Orvanel", "object"], chemin);
    }
    await session.aller("orvanel://localhost/index.html");
  });

  test("zoom shortcuts do not zoom the page, which still gets those keys", async () => {
    const mesure = () => session.executer("return [window.innerWidth, window.devicePixelRatio];");
    const avant = await mesure();
    await session.executer(
      `window.__touches = 0;
       addEventListener("keydown", (e) => {
         if (e.ctrlKey && !["Control", "Shift"].includes(e.key)) window.__touches++;
       });`);
    commande("wmctrl", ["-i", "-a", fenetre]);
    await jusqua(() => fenetreActive() === fenetre, "the window did not take the focus");
    commande("xdotool", ["mousemove", "--window", fenetre, "400", "400"]);
    // One key at a time, each seen by the page before the next.
    let touches = 0;
    for (const t of ["ctrl+plus", "ctrl+equal", "ctrl+KP_Add", "ctrl+minus", "ctrl+0"]) {
      xdotoolSansRepetition(["key", t]);
      ++touches;
      await jusqua(() => session.executer("return window.__touches;").then((n) => n === touches),
        `the page did not get ${t}`);
    }
    assert.deepEqual(await mesure(), avant);
  });
});

// The test core has commands that answer and send events from threads of its own.
test("answers and events from the core's other threads reach the page", async () => {
  const programme = await Programme.ouvrir({}, { double: true });
  try {
    const { session } = programme;
    // The arguments reach the core as the page wrote them; only the first answer counts.
    const args = { b: [1, 0.1, "é\u2028"], a: { c: null } };
    assert.deepEqual(await session.invoke("plus_tard", args), { ok: args });
    assert.deepEqual(await session.invoke("sans_reponse"), { erreur: "Command sans_reponse ended without an answer" });

    await session.executer(
      `window.__recus = [];
       window.coquille.listen("soiree", (e) => window.__recus.push(e));`);
    const charge = { id: "soiree-1", nom: "L’été \"</script>", n: [1.5] };
    for (const c of [JSON.stringify(charge), "pas du json"])
      assert.deepEqual(await session.invoke("emettre", { evenement: "soiree", charge: c }), { ok: null });
    const recus = await jusqua(() => session.executer("return window.__recus;").then((r) => r.length && r),
      "the event did not reach the page");
    await new Promise((r) => setTimeout(r, 200));
    assert.deepEqual(await session.executer("return window.__recus;"), [{ event: "soiree", payload: charge }]);
    assert.equal(recus.length, 1);
  } finally {
    await programme.fermer();
  }
});
