// The page's process ended from outside (killed, as a crash in the system's renderer ends it)
// while an act plays: the program loads the page again, which starts over from the document
// and shows the act going on where the music is, on the lamps page and on the show page, whose
// controls then act on it as they would have before; what a phone changed while no page was
// there is saved at once, and a phone's master level then reaches the saved document through
// the new page. An evening that plays is shown as it is by the page that comes back. A page
// that keeps dying gives way to a plain text in the window, the program goes on without
// reloading in a loop, what phones change is still saved, and closing it puts the lamps out; the
// next start finds those changes. A call of the dead page answered late harms nothing.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { cpSync, mkdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import {
  allerA, attendreDonnees, attendreFenetre, attendreFermee, cliquer, cliquerBouton, fr, photographier, texte,
} from "./ecran.mjs";
import {
  DELAI_PAGE, Programme, commande, construction, dossierEssai, jusqua, lancerDirect, nouveauProcessusWeb, pageRevenue, pixel,
  tuerProcessusWeb,
} from "./programme.mjs";
import { CHOIX_BOITIER_USB, aux, dossierDonnees, essaiAvec, fixture, ouvrirPageAvecSon } from "./salle.mjs";
import { appairer, attendreServeur, telephone } from "./telephone.mjs";

const JARDIN = 1;
const COUR = 10;

// The lamp of the yard lit by the act's red, at whatever master level.
const rougeAuJardin = (c) => c[JARDIN - 1] > 60 && c[JARDIN] === 0 && c[JARDIN + 1] === 0;

// A time "m:ss" of the screen, in seconds.
const secondes = (t) => {
  const [m, s] = t.split(":").map(Number);
  return m * 60 + s;
};

describe("an act plays when the page's process ends", () => {
  let programme;
  let boitier;
  let pulse;
  let session;
  let jeton;
  let essai;

  before(async () => {
    essai = essaiAvec({ "donnees.json": fixture("salle-deux-lampes.json"), "boitier.json": CHOIX_BOITIER_USB });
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

  // The act's music goes on and the lamps keep its red, judged by the program's own clocks:
  // two seconds of frames at the box, every one lit, and the heard position past `depuis`.
  async function joueSansCoupure(depuis, quoi) {
    boitier.lire();
    const debut = boitier.trames.length;
    await jusqua(() => boitier.derniere().numero >= debut + 60, "the box receives no frames", 15000);
    const eteintes = boitier.trames.slice(debut, debut + 60).filter((t) => !rougeAuJardin(t.canaux));
    assert.equal(eteintes.length, 0, `${quoi} put the lamps out: ${JSON.stringify(eteintes[0]?.canaux.slice(0, 12))}`);
    const etat = (await session.invokeReussi("apercu")).spectacle;
    assert.equal(etat.joue, true, `${quoi} stopped the music`);
    assert.ok(etat.position > depuis, `${quoi} took the music back to ${etat.position} s from ${depuis} s`);
    return etat.position;
  }

  // The core's play state once `voulu` holds of it.
  const etatQuand = (voulu, quoi) => jusqua(async () => {
    const e = (await session.invokeReussi("apercu")).spectacle;
    return e && voulu(e) ? e : null;
  }, quoi, 15000);

  test("the page comes back with the act playing where the music is; what a phone changed meanwhile is saved", async () => {
    const avant = (await session.invokeReussi("apercu")).spectacle.position;
    const web = tuerProcessusWeb(programme);
    // At once, while no page can save them: a master level and a volume from the phone. They
    // reach the saved document as every change does, with nothing else done.
    assert.equal(telephone("/general", { corps: { valeur: 47 }, jeton }).statut, 200);
    assert.equal(telephone("/volume", { corps: { valeur: 63 }, jeton }).statut, 200);
    await attendreDonnees(programme.env, (d) => d.general === 47 && d.volume === 63,
      "what the phone changed while the page was gone was not saved", 10000);
    await nouveauProcessusWeb(programme, web);
    session = await pageRevenue(programme);
    assert.equal(await texte(session, "#general-valeur"), "47 %");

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

    // The show page holds the act as a page that never died would: chosen, its player where the
    // music is, playing.
    await allerA(session, "spectacle");
    const vu = await jusqua(() => session.executer(`const l = document.getElementById('lecture');
      const titre = l.querySelector('.lecture-titre');
      const jouer = l.querySelector('.bouton-lecture');
      return titre && jouer && !jouer.classList.contains('en-pause') && {
        titre: titre.textContent, bouton: jouer.textContent, temps: l.querySelector('.horloge-temps').textContent,
        choisis: [...document.querySelectorAll('#liste-actes .acte.choisi .acte-nom')].map((e) => e.textContent) };`),
    "the show page does not show the act that plays", 15000);
    const coeur = (await session.invokeReussi("apercu")).spectacle.position;
    assert.deepEqual([vu.titre, vu.bouton, vu.choisis], ["Valse", "Pause", ["Valse"]]);
    assert.ok(secondes(vu.temps) >= Math.floor(avant) && secondes(vu.temps) <= coeur + 1,
      `the player shows ${vu.temps}, the music was at ${avant} s before the end and is at ${coeur} s`);
    await photographier(session, "page-relancee-spectacle.png");

    // A click on the act leaves it playing, as before the page ended.
    let position = (await session.invokeReussi("apercu")).spectacle.position;
    await cliquer(session, "//div[@id='liste-actes']//button[.//span[.='Valse']]", "the act Valse");
    position = await joueSansCoupure(position, "a click on the act");
    // Pause keeps the place and the lamps; play goes on from there.
    await cliquerBouton(session, "Pause", "//div[@id='lecture']");
    const pause = await etatQuand((e) => !e.joue, "the act does not pause");
    assert.ok(pause.position >= position, `the pause took the music back to ${pause.position} s from ${position} s`);
    assert.ok(rougeAuJardin(boitier.derniere().canaux), "the pause put the lamps out");
    await cliquerBouton(session, "Lecture", "//div[@id='lecture']");
    const reprise = await etatQuand((e) => e.joue, "the act does not play again");
    assert.ok(reprise.position >= pause.position && reprise.position < pause.position + 10,
      `the act plays again from ${reprise.position} s after a pause at ${pause.position} s`);
    // A press in the middle of the time bar goes to the middle of the act, playing.
    await cliquer(session, "//div[@id='lecture']//div[contains(@class,'barre-temps')]", "the time bar");
    const milieu = await etatQuand((e) => Math.abs(e.position - e.duree / 2) < 5, "the time bar does not go to the middle");
    await joueSansCoupure(milieu.position, "a press on the time bar");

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

  test("an evening plays when the page's process ends: the page that comes back shows it as it is", async () => {
    const { id } = await session.invokeReussi("creer_soiree", { nom: "Bal" });
    await session.invokeReussi("soiree_ajouter", { id, musiques: ["Valse.wav"], apres: null });
    // Started from its page, as the user does: the act that plays stops first.
    await allerA(session, "soiree");
    await jusqua(async () => (await texte(session, "#soiree .soiree-nom")) === "Bal", "the evening page does not show the evening");
    await cliquer(session, "//section[@id='soiree']//button[contains(@class,'soiree-jouer')]", "the evening's play button");
    await attendreFenetre(session, "Lancer la soirée ?");
    await cliquerBouton(session, "Arrêter et lancer");
    await jusqua(async () => {
      const a = await session.invokeReussi("apercu");
      return a.soiree?.id === id && a.spectacle?.joue && a.spectacle.position > 1;
    }, "the evening does not play", 30000);

    const web = tuerProcessusWeb(programme);
    await nouveauProcessusWeb(programme, web);
    session = await pageRevenue(programme);

    // The show page holds no act, as when the evening was started, and says the evening plays.
    await allerA(session, "spectacle");
    await jusqua(async () => (await texte(session, ".soiree-carte-spectacle p")) === fr("La soirée « Bal » est en cours.")
      && (await texte(session, "#lecture h2")) === fr("Choisissez un acte à gauche."), "the show page does not say the evening plays", 15000);
    // The evening page shows the evening in play: its piece marked, its player where the music is.
    await allerA(session, "soiree");
    const lecteur = () => session.executer(`const s = document.getElementById('soiree');
      const q = (c) => s.querySelector(c).textContent;
      return { nom: q('.soiree-nom'), rang: q('.lecteur-rang'), bouton: q('.soiree-jouer'), temps: q('.lecteur-temps'),
        marques: s.querySelectorAll('.morceau.en-cours').length };`);
    const vu = await jusqua(async () => {
      const l = await lecteur();
      return l.nom === "Bal" && l.bouton === "Pause" && l.marques === 1 ? l : null;
    }, "the evening page does not show the evening in play", 15000);
    const coeur = (await session.invokeReussi("apercu")).spectacle.position;
    assert.equal(vu.rang, "1 / 1 · Valse");
    assert.ok(secondes(vu.temps) > 1 && secondes(vu.temps) <= coeur + 1, `the player shows ${vu.temps}, the music is at ${coeur} s`);
    // Its player acts on it: pause keeps the place, play goes on from there.
    await cliquerBouton(session, "Pause", "//section[@id='soiree']");
    const pause = await etatQuand((e) => !e.joue, "the evening does not pause");
    assert.ok(pause.position >= coeur, `the pause took the music back to ${pause.position} s from ${coeur} s`);
    await cliquerBouton(session, "Lecture", "//section[@id='soiree']");
    const reprise = await etatQuand((e) => e.joue, "the evening does not play again");
    assert.ok(reprise.position >= pause.position && reprise.position < pause.position + 10,
      `the evening plays again from ${reprise.position} s after a pause at ${pause.position} s`);
    assert.equal((await session.invokeReussi("apercu")).soiree.id, id);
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

    // What a phone changes is still saved, with no page at all.
    assert.equal(telephone("/general", { corps: { valeur: 52 }, jeton }).statut, 200);
    assert.equal(telephone("/volume", { corps: { valeur: 71 }, jeton }).statut, 200);
    await attendreDonnees(programme.env, (d) => d.general === 52 && d.volume === 71,
      "what the phone changed after the program gave up its page was not saved", 10000);

    commande("wmctrl", ["-i", "-c", fenetre]);
    assert.equal(await programme.code(), 0);
    const derniere = boitier.derniere();
    assert.ok(aux(derniere.canaux, JARDIN, [0, 0, 0]) && derniere.canaux[COUR - 1] === 0,
      `the last frame is not dark: ${JSON.stringify(derniere.canaux.slice(0, 16))}`);

    // The next start, on the data folder that close left, has them (as the phone reads them).
    const suite = dossierEssai();
    cpSync(dossierDonnees(essai), dossierDonnees(suite), { recursive: true });
    const relance = lancerDirect(suite.env);
    try {
      await attendreServeur();
      const etat = await jusqua(() => telephone("/etat", { jeton }).json, "the phone cannot read the state");
      assert.deepEqual([etat.general, etat.volume], [52, 71]);
    } finally {
      relance.processus.kill("SIGTERM");
      await relance.code;
      suite.effacer();
    }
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
