// The page's process ended from outside (killed, as a crash in the system's renderer ends it)
// while an act plays: the program loads the page again, which starts over from the document
// and shows the act going on where the music is; a phone's master level then reaches the saved
// document. A page that keeps dying gives way to a plain text in the window, the program goes
// on without reloading in a loop, and closing it puts the lamps out. A call of the dead page
// answered late harms nothing.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import {
  allerA, attendreDonnees, attendreFenetre, attendreFermee, cliquer, cliquerBouton, fr, photographier, texte,
} from "./ecran.mjs";
import { Programme, commande, construction, jusqua, pixel } from "./programme.mjs";
import { CHOIX_BOITIER_USB, aux, dossierDonnees, essaiAvec, fixture, ouvrirPageAvecSon } from "./salle.mjs";
import { appairer, attendreServeur, telephone } from "./telephone.mjs";

const JARDIN = 1;
const COUR = 10;
// A sanitizer build loads its page slowly on a busy machine, and more so a page started again.
const DELAI_PAGE = 120000;

// Kills the program's web process; gives its pid.
function tuerProcessusWeb(programme) {
  const web = programme.processusWeb();
  assert.ok(web, "the program has no web process");
  process.kill(Number(web), "SIGKILL");
  return web;
}

// Waits until the program runs a web process other than `ancien`; gives its pid.
function nouveauProcessusWeb(programme, ancien) {
  return jusqua(() => {
    const web = programme.processusWeb();
    return web && web !== ancien ? web : null;
  }, "the program started no new web process", DELAI_PAGE);
}

// A new WebDriver session on the program (the old one ended with its page), once the page
// started again says `pret`.
async function pageRevenue(programme, pret = "return documentPret();") {
  const session = await jusqua(() => programme.rejoindre(), "no WebDriver session on the program again", DELAI_PAGE, 500);
  await jusqua(() => session.executer(pret), "the page did not start again", DELAI_PAGE);
  return session;
}

describe("an act plays when the page's process ends", () => {
  let programme;
  let boitier;
  let pulse;
  let session;
  let jeton;

  before(async () => {
    const essai = essaiAvec({ "donnees.json": fixture("salle-deux-lampes.json"), "boitier.json": CHOIX_BOITIER_USB });
    // The program writes its milestones, the start of each page among them, on its error output.
    essai.env.ORVANEL_JALONS = "1";
    const musiques = path.join(dossierDonnees(essai), "musiques");
    mkdirSync(musiques, { recursive: true });
    // Long enough to play on through every reload of a slow machine.
    execFileSync("sox", ["-n", "-r", "22050", "-c", "1", "-b", "16", path.join(musiques, "Valse.wav"),
      "synth", "240", "sine", "440", "vol", "0.3"]);
    ({ pulse, programme, boitier, session } = await ouvrirPageAvecSon(essai, 60000));
    await attendreServeur();
    ({ jeton } = await appairer(session, "Salle"));

    const { id } = await session.invokeReussi("creer_acte", { nom: "Valse", musique: "Valse.wav" });
    const rouge = { allumee: true, couleur: [255, 0, 0, 0], force: 100 };
    await session.invokeReussi("modifier_acte", { acte: { id, reperes: [{ t: 0, scene: { jardin: rouge, cour: rouge } }] } });
    // Played from the show page, as the user does: the page then shows the act, its time and "Pause".
    await allerA(session, "spectacle");
    await cliquer(session, "//div[@id='liste-actes']//button[.//span[.='Valse']]", "the act Valse");
    await cliquerBouton(session, "Lecture");
    await jusqua(async () => (await session.invokeReussi("apercu")).spectacle?.joue, "the act does not play");
    await boitier.attendre((c) => aux(c, JARDIN, [255, 0, 0]), "the act's red", { delai: 15000 });
  });

  after(async () => {
    boitier?.arreter();
    await programme?.fermer();
    pulse?.processus.kill("SIGTERM");
  });

  test("the page comes back with the act playing where the music is, and saves a phone's master level", async () => {
    const avant = (await session.invokeReussi("apercu")).spectacle.position;
    const web = tuerProcessusWeb(programme);
    await nouveauProcessusWeb(programme, web);
    session = await pageRevenue(programme);

    // The act band of the lamps page, where the page starts, says the act plays.
    await jusqua(async () => (await session.executer(
      "const b = document.getElementById('bandeau-acte'); return !b.hidden && b.textContent;"))
      ?.includes(fr("Valse joue : les lampes suivent la musique.")), "the act band does not say the act plays", 15000);
    // The page's own snapshots follow the music, which went on from where it was: the position
    // the page last read is the core's, a moment behind, never one the page made up.
    const lu = await jusqua(() => session.executerAsync(
      `const fin = arguments[arguments.length - 1];
       const page = dernierApercu && dernierApercu.spectacle;
       invoke('apercu').then((a) => fin(page && { page, coeur: a.spectacle }), (e) => fin({ erreur: String(e) }));`)
      .then((r) => (r && r.page && r.page.position > avant ? r : null)), "the page's snapshots do not follow the music", 15000);
    assert.ok(!lu.erreur, lu.erreur);
    assert.equal(lu.page.joue, true);
    assert.equal(lu.coeur.joue, true);
    assert.equal(lu.page.id, lu.coeur.id);
    assert.ok(lu.page.position <= lu.coeur.position, `the page read ${lu.page.position} s, the core says ${lu.coeur.position} s`);
    await photographier(session, "page-relancee.png");

    // The phone's order reaches the new page, which saves it.
    assert.equal(telephone("/general", { corps: { valeur: 37 }, jeton }).statut, 200);
    await attendreDonnees(programme.env, (d) => d.general === 37, "the phone's master level was not saved", 15000);
    assert.equal(await texte(session, "#general-valeur"), "37 %");

    // A close request goes to the new page, which asks first.
    commande("wmctrl", ["-i", "-c", await programme.fenetre()]);
    await attendreFenetre(session, "Fermer Orvanel ?");
    await cliquerBouton(session, "Annuler");
    await attendreFermee(session);
    assert.ok(programme.enCours());
  });

  test("a page that keeps dying gives way to a text; the program goes on, then closes with the lamps out", async () => {
    // Each page is killed as soon as it starts (the program's milestone: the web process is up
    // and runs the page's first script). The program notes each end on its own clock: it gives
    // up at the third end within 60 s, and reloads before that. (A web process killed in the
    // very instant of its launch, before it told WebKit its pid, ends the whole program inside
    // WebKit's launcher: no crash of a page comes that early.)
    const renoncee = () => /no more reloads/.test(programme.erreurs());
    const jalons = (nom) => [...programme.erreurs().matchAll(new RegExp(`^jalon ${nom} (\\d+)$`, "gm"))]
      .map((m) => Number(m[1]) / 1e9);
    let vues = jalons("page-debut").length - 1;  // the page shown now is the first to go
    for (let tuees = 0; ; ++tuees) {
      assert.ok(tuees < 10, `the program still reloads its page after ${tuees} ends`);
      const page = await jusqua(() => {
        if (renoncee()) return "renonce";
        const demarrees = jalons("page-debut").length;
        const web = programme.processusWeb();
        return demarrees > vues && web ? { demarrees, web } : null;
      }, "the program did not start its page again", DELAI_PAGE);
      assert.notEqual(page, "renonce", `the program gave up after ends at ${jalons("page-perdue")} s`);
      vues = page.demarrees;
      const fins = jalons("page-perdue").length;
      process.kill(Number(page.web), "SIGKILL");
      await jusqua(() => jalons("page-perdue").length > fins, "the program did not see its page's end");
      const t = jalons("page-perdue");
      if (t.filter((x) => t.at(-1) - x < 60).length >= 3) break;
    }
    await jusqua(renoncee, "the program did not give up after three ends within 60 s");

    // No page is started again, and the window's thread rests: its processor time, read over a
    // few seconds of the kernel's clock, is a small part of them.
    const pid = programme.pid();
    const temps = () => {
      const champs = readFileSync(`/proc/${pid}/task/${pid}/stat`, "utf8").split(") ")[1].split(" ");
      const tics = Number(champs[11]) + Number(champs[12]);
      return { processeur: tics / Number(commande("getconf", ["CLK_TCK"])), horloge: Number(readFileSync("/proc/uptime", "utf8").split(" ")[0]) };
    };
    const debut = temps();
    for (let i = 0; i < 30; ++i) {
      assert.equal(programme.processusWeb(), null, "a new page was started after the program gave up");
      await new Promise((r) => setTimeout(r, 100));
    }
    const fin = temps();
    const part = (fin.processeur - debut.processeur) / (fin.horloge - debut.horloge);
    assert.ok(part < 0.2, `the window's thread took ${Math.round(part * 100)} % of a processor`);

    // The phones are still served.
    assert.equal(telephone("/etat", { jeton }).statut, 200);

    // The window shows the text: light, where the page was dark, with dark letters in it.
    const fenetre = await programme.fenetre();
    const geometrie = Object.fromEntries(commande("xdotool", ["getwindowgeometry", "--shell", fenetre]).trim().split("\n")
      .map((l) => l.split("=")).map(([k, v]) => [k, Number(v)]));
    const image = path.resolve(construction, "page-abandonnee.png");
    await jusqua(() => {
      commande("import", ["-window", "root", image]);
      const fond = pixel(image, geometrie.X + 20, geometrie.Y + Math.round(geometrie.HEIGHT / 2));
      const [r, v, b] = fond.match(/\d+/g).map(Number);
      if (r + v + b < 600) return false;
      const plusSombre = Number(commande("convert", [image, "-crop",
        `${geometrie.WIDTH}x${geometrie.HEIGHT}+${geometrie.X}+${geometrie.Y}`, "-colorspace", "Gray", "-format", "%[fx:minima]", "info:"]));
      return plusSombre < 0.3;
    }, "the window does not show the text", 15000, 250);

    commande("wmctrl", ["-i", "-c", fenetre]);
    assert.equal(await programme.code(), 0);
    const derniere = boitier.derniere();
    assert.ok(aux(derniere.canaux, JARDIN, [0, 0, 0]) && derniere.canaux[COUR - 1] === 0,
      `the last frame is not dark: ${JSON.stringify(derniere.canaux.slice(0, 16))}`);
  });
});

// Around the test core, which holds a call until a later one lets it go.
describe("a call of the dead page answered late", () => {
  let programme;
  after(async () => { await programme?.fermer(); });

  test("is answered into nothing; the new page and the program go on", async () => {
    programme = await Programme.ouvrir({}, { double: true });
    await programme.session.executer("window.coquille.invoke('retenir', {});");
    // Calls reach the core in order: once this one answers, the held one is there.
    assert.deepEqual(await programme.session.invoke("version"), { ok: "0.14.5" });
    const web = tuerProcessusWeb(programme);
    await nouveauProcessusWeb(programme, web);
    // The test core has no document: its page is up once loaded.
    const session = await pageRevenue(programme, "return document.readyState === 'complete' && typeof window.coquille === 'object';");
    assert.deepEqual(await session.invoke("lacher"), { ok: 1 });
    assert.deepEqual(await session.invoke("version"), { ok: "0.14.5" });
    await session.invoke("quitter").catch(() => {});
    assert.equal(await programme.code(), 0);
  });
});
