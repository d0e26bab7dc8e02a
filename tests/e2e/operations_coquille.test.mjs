// The shell operations granted to the window "main", called from the page through the real
// bridge: each plug-in answers with the host's real state; a refused call keeps its text.
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readdirSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { xdotoolSansRepetition } from "./clavier.mjs";
import { Programme, jusqua } from "./programme.mjs";

// A 1 × 1 PNG, opaque red.
const png = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==", "base64");
const octets = [...png];

describe("shell operations from the window \"main\"", () => {
  let programme;
  let session;
  let dossier;
  // Calls a granted operation: its answer; a failure throws with its text.
  const op = (nom, args = {}) => session.invokeReussi(`plugin:${nom}`, args);
  const echec = async (nom, args) => (await session.invoke(`plugin:${nom}`, args)).erreur;

  before(async () => {
    programme = await Programme.ouvrir();
    session = programme.session;
    dossier = mkdtempSync(path.join(tmpdir(), "orvanel-ops-"));
  });
  after(async () => { await programme?.fermer(); });

  test("app: the program's identity; the phone-only listeners do nothing", async () => {
    assert.equal(await op("app|version"), "0.14.5");
    assert.equal(await op("app|name"), "Orvanel");
    assert.equal(await op("app|identifier"), "fr.kervalsoft.feltanes");
    assert.match(await op("app|shell_version"), /^2\.\d+\.\d+$/);
    assert.equal(await op("app|bundle_type"), null);
    assert.equal(await op("app|supports_multiple_windows"), true);
    assert.equal(await op("app|register_listener", { event: "back-button", handler: "__CHANNEL__:1" }), null);
    assert.equal(await op("app|remove_listener", { event: "back-button", channelId: 1 }), null);
    assert.equal(await echec("app|register_listener", {}),
      "invalid args `event` for command `register_listener`: command register_listener missing required key event");
  });

  test("event: the page hears what it emits to itself, not what goes elsewhere", async () => {
    await session.executerAsync(
      `const fin = arguments[arguments.length - 1];
       window.__essai = [];
       window.coquille.listen("essai-page", (e) => window.__essai.push(e.payload)).then(() => fin(), fin);`);
    await op("event|emit", { event: "essai-page", payload: { n: 1 } });
    await op("event|emit_to", { target: { kind: "AnyLabel", label: "main" }, event: "essai-page", payload: 2 });
    await op("event|emit_to", { target: { kind: "App" }, event: "essai-page", payload: 3 });
    await op("event|emit_to", { target: { kind: "Window", label: "autre" }, event: "essai-page", payload: 4 });
    await op("event|emit_to", { target: "main", event: "essai-page", payload: 5 });
    await op("event|emit", { event: "personne", payload: 6 });
    await jusqua(() => session.executer("return window.__essai.length === 3;"), "the page's own events did not come back");
    assert.deepEqual(await session.executer("return window.__essai;"), [{ n: 1 }, 2, 5]);

    const id = await op("event|listen", { event: "essai-brut" });
    assert.equal(typeof id, "number");
    assert.equal(await op("event|unlisten", { event: "essai-brut", eventId: id }), null);
    for (const nom of ["event|emit", "event|listen"])
      assert.equal(await echec(nom, { event: "a b" }),
        "only alphanumeric, '-', '/', ':', '_' permitted for event names");
  });

  test("path: lexical paths and the program's folders", async () => {
    const cas = [
      ["path|normalize", { path: "/a/./b/../c/" }, "/a/c"],
      ["path|join", { paths: ["a", "b/..", "c.json"] }, "a/c.json"],
      ["path|basename", { path: "/a/b.tar.gz", ext: ".gz" }, "b.tar"],
      ["path|dirname", { path: "/a/b" }, "/a"],
      ["path|extname", { path: "/a/b.tar.gz" }, "gz"],
      ["path|is_absolute", { path: "a/b" }, false],
    ];
    for (const [nom, args, attendu] of cas) assert.deepEqual(await op(nom, args), attendu, nom);
    assert.match(await op("path|resolve", { paths: ["x", "../y"] }), /^\/.*\/y$/);
    const donnees = programme.env?.XDG_DATA_HOME;
    const appData = await op("path|resolve_directory", { directory: 14, path: "x.json" });
    assert.ok(appData.endsWith("/fr.kervalsoft.feltanes/x.json"), appData);
    if (donnees) assert.equal(appData, `${donnees}/fr.kervalsoft.feltanes/x.json`);
    assert.equal(await echec("path|resolve_directory", { directory: 99 }), "unknown path");
    assert.equal(await echec("path|basename", { path: "/" }), "Could not get file name");
  });

  test("image and resources: images made, read back and closed", async () => {
    const rgba = [255, 0, 0, 255, 0, 255, 0, 128];
    const rid = await op("image|new", { rgba, width: 2, height: 1 });
    assert.deepEqual(await op("image|size", { rid }), { width: 2, height: 1 });
    assert.deepEqual(await op("image|rgba", { rid }), rgba);
    const deBytes = await op("image|from_bytes", { bytes: octets });
    assert.deepEqual(await op("image|rgba", { rid: deBytes }), [255, 0, 0, 255]);
    const fichier = path.join(dossier, "rouge.png");
    writeFileSync(fichier, png);
    const deFichier = await op("image|from_path", { path: fichier });
    assert.deepEqual(await op("image|size", { rid: deFichier }), { width: 1, height: 1 });
    assert.ok(await echec("image|new", { rgba: [1, 2, 3], width: 1, height: 1 }));
    assert.ok(await echec("image|from_path", { path: path.join(dossier, "absent.png") }));

    assert.equal(await op("resources|close", { rid }), null);
    for (const nom of ["image|size", "resources|close"])
      assert.equal(await echec(nom, { rid }), `resource id ${rid} is invalid`, nom);
  });

  test("menu: built, read, changed, shown as the window's menu bar and popped up", async () => {
    const [menu, id] = await op("menu|new", { kind: "Menu", options: { id: "principal", items: [
      { id: "ouvrir", text: "&Ouvrir", accelerator: "CmdOrCtrl+O" },
      { item: "Separator" },
      { id: "coche", text: "Cochée", checked: true },
    ] } });
    assert.equal(id, "principal");
    const items = await op("menu|items", { rid: menu, kind: "Menu" });
    assert.deepEqual(items.map(([, i, genre]) => [i, genre]),
      [["ouvrir", "MenuItem"], [items[1][1], "Predefined"], ["coche", "Check"]]);
    const [coche] = await op("menu|get", { rid: menu, kind: "Menu", id: "coche" });
    const c = { rid: coche, kind: "Check" };
    assert.equal(await op("menu|is_checked", c), true);
    await op("menu|set_checked", { ...c, checked: false });
    assert.equal(await op("menu|is_checked", c), false);
    await op("menu|set_text", { ...c, text: "Autre" });
    assert.equal(await op("menu|text", c), "Autre");
    await op("menu|set_enabled", { ...c, enabled: false });
    assert.equal(await op("menu|is_enabled", c), false);
    await op("menu|set_accelerator", { ...c, accelerator: "Shift+F2" });
    assert.ok(await echec("menu|set_accelerator", { ...c, accelerator: "Ctrl+Shift" }));
    assert.equal(await echec("menu|text", { rid: coche, kind: "Icon" }), `resource id ${coche} is invalid`);

    const image = await op("image|from_bytes", { bytes: octets });
    const [icone] = await op("menu|new", { kind: "Icon", options: { text: "Icône", icon: image } });
    await op("menu|set_icon", { rid: icone, kind: "Icon", icon: octets });
    const [sous] = await op("menu|new", { kind: "Submenu", options: { text: "Plus", items: [[icone, "Icon"]] } });
    await op("menu|append", { rid: menu, kind: "Menu", items: [[sous, "Submenu"]] });
    await op("menu|prepend", { rid: menu, kind: "Menu", items: [{ text: "Premier" }] });
    await op("menu|insert", { rid: menu, kind: "Menu", items: [{ item: "Copy" }], position: 1 });
    await op("menu|remove", { rid: menu, kind: "Menu", item: [coche, "Check"] });
    const ote = await op("menu|remove_at", { rid: menu, kind: "Menu", position: 0 });
    assert.equal(ote[2], "MenuItem");
    assert.equal(await op("menu|remove_at", { rid: menu, kind: "Menu", position: 40 }), null);
    assert.deepEqual((await op("menu|items", { rid: menu, kind: "Menu" })).map(([, , g]) => g),
      ["Predefined", "MenuItem", "Predefined", "Submenu"]);
    assert.equal(await op("menu|set_as_help_menu_for_nsapp", { rid: sous, kind: "Submenu" }), null);
    assert.equal(await op("menu|set_as_windows_menu_for_nsapp", { rid: sous, kind: "Submenu" }), null);

    const [defaut] = await op("menu|create_default");
    assert.deepEqual((await op("menu|items", { rid: defaut, kind: "Menu" })).map(([, , g]) => g),
      ["Submenu", "Submenu", "Submenu", "Submenu"]);

    // The menu bar takes its place above the view.
    assert.deepEqual(await op("webview|webview_position"), { x: 0, y: 0 });
    assert.equal(await op("menu|set_as_window_menu", { rid: menu, kind: "Menu", window: "main" }), null);
    assert.deepEqual(await op("menu|set_as_app_menu", { rid: defaut, kind: "Menu" }), [menu, "principal"]);
    await jusqua(async () => (await op("webview|webview_position")).y > 0, "the view did not move below the menu bar");
    assert.equal(await echec("menu|set_as_window_menu", { rid: menu, kind: "Menu", window: "autre" }), "window not found");

    assert.equal(await op("menu|popup", { rid: menu, kind: "Menu", at: { Logical: { x: 50, y: 50 } } }), null);
    xdotoolSansRepetition(["key", "Escape"]);
  });

  // The test's bus has no status-notifier host: the indicator falls back to a GTK status icon,
  // which looks up the folders of the icons given here.
  test("tray: a status-notifier icon with its menu, closed by id or by its resource", async () => {
    const [menu] = await op("menu|new", { kind: "Menu", options: { items: [{ text: "Montrer" }] } });
    const image = await op("image|from_bytes", { bytes: octets });
    const [rid, id] = await op("tray|new", { options: {
      id: "orvanel", icon: image, menu: [menu, "Menu"], tooltip: "Orvanel", title: "Orvanel" } });
    assert.equal(id, "orvanel");
    assert.equal(await op("tray|get_by_id", { id: "orvanel" }), rid);
    assert.equal(await op("tray|get_by_id", { id: "aucun" }), null);
    const icones = mkdtempSync(path.join(tmpdir(), "orvanel-plateau-"));
    const cas = [
      ["tray|set_temp_dir_path", { rid, path: icones }],
      ["tray|set_icon", { rid, icon: octets }],
      ["tray|set_icon_with_as_template", { rid, icon: image, asTemplate: true }],
      ["tray|set_icon_as_template", { rid, asTemplate: true }],
      ["tray|set_menu", { rid, menu: [menu, "Menu"] }],
      ["tray|set_show_menu_on_left_click", { rid, onLeft: false }],
      ["tray|set_title", { rid, title: "Salle" }],
      ["tray|set_tooltip", { rid, tooltip: "Salle" }],
      ["tray|set_visible", { rid, visible: false }],
      ["tray|set_visible", { rid, visible: true }],
    ];
    for (const [nom, args] of cas) assert.equal(await op(nom, args), null, nom);
    // Each icon is a new file in the folder named; the one it replaced is gone.
    assert.equal(readdirSync(icones).filter((f) => f.endsWith(".png")).length, 1);

    assert.equal(await op("tray|remove_by_id", { id: "orvanel" }), null);
    assert.equal(await op("tray|get_by_id", { id: "orvanel" }), null);
    assert.equal(await echec("tray|set_title", { rid, title: "x" }), `resource id ${rid} is invalid`);

    const [autre] = await op("tray|new", { options: { id: "second", icon: octets } });
    assert.equal(await op("resources|close", { rid: autre }), null);
    assert.equal(await op("tray|get_by_id", { id: "second" }), null);
    assert.equal(readdirSync(icones).length, 0, "the icon's file stayed behind");
  });

  test("webview: the one view, its place and size", async () => {
    assert.deepEqual(await op("webview|get_all_webviews"), [{ windowLabel: "main", label: "main" }]);
    const taille = await op("webview|webview_size", { label: "main" });
    const page = await session.executer("return [innerWidth * devicePixelRatio, innerHeight * devicePixelRatio];");
    assert.deepEqual([taille.width, taille.height], page);
    assert.equal(await op("webview|internal_toggle_devtools"), null);
    assert.equal(await echec("webview|webview_size", { label: "autre" }), "webview not found");
  });

  test("window: its state read, maximise toggled, another label refused", async () => {
    const lectures = {
      get_all_windows: ["main"], title: "Orvanel", scale_factor: 1, theme: "light",
      is_decorated: true, is_resizable: true, is_closable: true, is_visible: true, is_enabled: true,
      is_minimizable: true, is_maximizable: true, is_always_on_top: false, is_minimized: false,
      is_fullscreen: false, activity_name: null, scene_identifier: null,
    };
    for (const [nom, attendu] of Object.entries(lectures))
      assert.deepEqual(await op(`window|${nom}`), attendu, nom);
    assert.equal(typeof await op("window|is_focused"), "boolean");

    const ecran = await op("window|current_monitor");
    assert.deepEqual(ecran.size, { width: 1600, height: 1000 });
    assert.deepEqual(ecran.position, { x: 0, y: 0 });
    assert.equal(ecran.scaleFactor, 1);
    assert.deepEqual(await op("window|primary_monitor"), ecran);
    assert.deepEqual(await op("window|available_monitors"), [ecran]);
    assert.deepEqual(await op("window|monitor_from_point", { x: 10, y: 10 }), ecran);
    assert.equal(await op("window|monitor_from_point", { x: -5000, y: 0 }), null);
    const pointeur = await op("window|cursor_position");
    assert.deepEqual(Object.keys(pointeur).sort(), ["x", "y"]);
    for (const nom of ["inner_position", "outer_position"])
      assert.deepEqual(Object.keys(await op(`window|${nom}`)).sort(), ["x", "y"], nom);
    const dedans = await op("window|inner_size");
    const dehors = await op("window|outer_size");
    assert.ok(dehors.width >= dedans.width && dehors.height >= dedans.height);

    const maximisee = await op("window|is_maximized");
    await op("window|internal_toggle_maximize");
    await jusquaEtat(op, "window|is_maximized", !maximisee);
    await op("window|internal_toggle_maximize");
    await jusquaEtat(op, "window|is_maximized", maximisee);

    assert.equal(await echec("window|title", { label: "autre" }), "window not found");
    assert.equal(await echec("window|set_fullscreen", { label: "autre", value: true }), "window not found");
  });

  test("refused operations keep their text", async () => {
    for (const nom of ["plugin:window|set_title", "plugin:dialog|open", "plugin:tray|set_position"])
      assert.equal((await session.invoke(nom, {})).erreur, `Command ${nom} not allowed by ACL`);
  });
});

async function jusquaEtat(op, nom, attendu) {
  const limite = Date.now() + 10000;
  while ((await op(nom)) !== attendu) {
    if (Date.now() > limite) throw new Error(`${nom} stayed ${!attendu}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}
