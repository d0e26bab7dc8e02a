// The bridge as the screen sees it (window.coquille): commands reach the core, refusals carry
// the bridge's texts, the shell operations the screen uses work, and the page can run, load
// and reach nothing but the program's own files.
import assert from "node:assert/strict";
import http from "node:http";
import { after, before, test } from "node:test";

import { Programme, avecDouble, commande, fenetreActive, jusqua } from "./programme.mjs";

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
    fenetre: ["isFullscreen", "isMinimized", "onResized", "setFullscreen"],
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

test("a command's argument of the wrong kind is refused with the text naming key and command",
  { skip: avecDouble && "needs the program's core" }, async () => {
    const r = await session.invoke("general", { valeur: "50" });
    assert.ok(r.erreur, JSON.stringify(r));
    assert.match(r.erreur, /valeur/);
    assert.match(r.erreur, /general/);
    assert.notEqual(r.erreur, "Command general not found");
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

test("zoom shortcuts and ctrl + wheel do not zoom the page, which still gets those keys", async () => {
  const mesure = () => session.executer("return [window.innerWidth, window.devicePixelRatio];");
  const avant = await mesure();
  await session.executer(
    `window.__recu = {touches: 0, molette: 0};
     addEventListener("keydown", (e) => { if (e.ctrlKey && !["Control", "Shift"].includes(e.key)) window.__recu.touches++; });
     addEventListener("wheel", (e) => { if (e.ctrlKey) window.__recu.molette++; }, {passive: true});`);
  commande("wmctrl", ["-i", "-a", fenetre]);
  await jusqua(() => fenetreActive() === fenetre, "the window did not take the focus");
  commande("xdotool", ["mousemove", "--window", fenetre, "400", "400"]);
  for (const touches of ["ctrl+plus", "ctrl+equal", "ctrl+KP_Add", "ctrl+minus", "ctrl+0"])
    commande("xdotool", ["key", touches]);
  commande("xdotool", ["keydown", "ctrl", "click", "4", "click", "4", "click", "5", "keyup", "ctrl"]);
  const recu = await jusqua(() => session.executer("return window.__recu;").then(
    (r) => r.touches === 5 && r.molette >= 3 && r), "the page did not get the keys and the wheel");
  assert.ok(recu);
  assert.deepEqual(await mesure(), avant);
});
