// The rhythm screen in the real program: the top-bar button "Rythme", the window "Au rythme
// de la musique" and the banner, on the tests' PulseAudio daemon (clicks played into the null
// sink "spk", a pipe source "Tube" as the microphone) with a USB box on a pty and the two
// lamps "jardin" (RGB at channel 1) and "cour". The page's calls to the shell are recorded by
// wrapping the frame's `invoke`.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { clics, jouer, nourrirTube } from "./clics.mjs";
import {
  FENETRE, attendreDonnees, attendreEcran, attendreFenetre, attendreFermee, attendreMessage, choisirOption, cliquer,
  cliquerBouton, ecouterMessages, fr, messagesVus, ouvrirEcran, photographier, tailleFenetre, texte,
} from "./ecran.mjs";
import { jusqua } from "./programme.mjs";
import { CHOIX_BOITIER_USB, essaiAvec, fixture, ouvrirAvecBoitier } from "./salle.mjs";

const TITRE = "Au rythme de la musique";
const ARRET_MICRO = "L'écoute s'est arrêtée : le micro ne répond plus. Les lampes reviennent à l'ambiance.";
const RYTHME = "//button[@id='rythme']";

const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const pactl = (...args) => execFileSync("pactl", args, { encoding: "utf8" }).trim();

describe("without lamps", () => {
  let programme;
  before(async () => { programme = await ouvrirEcran(); });
  after(async () => { await programme?.fermer(); });

  test("the Rythme button is hidden, and its action only asks for lamps first", async () => {
    const session = programme.session;
    // The layout hides the button while no lamp is declared: the click is given by script.
    assert.equal(await session.executer("return getComputedStyle(document.getElementById('rythme')).display;"), "none");
    await session.executer("document.getElementById('rythme').click();");
    await attendreMessage(session, "Déclarez d’abord vos lampes : le rythme les fait battre.");
    assert.equal(await session.executer("return fenetreOuverte();"), false);
  });
});

describe("with two lamps", () => {
  let programme;
  let boitier;
  let session;
  let racine;
  let fifo;
  const modules = [];

  // The page's calls to the shell (the status poll aside), and the most calls of one
  // command seen on their way at the same time.
  const espionner = () => session.executer(`
    window.__appels = [];
    window.__auPlus = {};
    const enVol = {};
    const appeler = window.invoke;
    window.invoke = (nom, args) => {
      if (nom !== "apercu") window.__appels.push({ nom, args: JSON.parse(JSON.stringify(args || {})) });
      enVol[nom] = (enVol[nom] || 0) + 1;
      window.__auPlus[nom] = Math.max(window.__auPlus[nom] || 0, enVol[nom]);
      return appeler(nom, args).finally(() => { enVol[nom] -= 1; });
    };`);
  const appels = (nom) => session.executer("return window.__appels.filter((a) => a.nom === arguments[0]);", [nom]);
  const apercu = async () => (await session.invoke("apercu")).ok;

  // What the window and the top bar show.
  const vu = () => session.executer(`
    const b = etatFenetre.boite;
    const montre = (x) => x.getClientRects().length > 0;
    const bandeau = document.getElementById("bandeau-rythme");
    return {
      puce: b ? b.querySelector(".rythme-etat .puce").textContent : null,
      phrase: b ? b.querySelector(".rythme-phrase").textContent : null,
      boutons: b ? [...b.querySelectorAll(".boite-boutons button")].filter(montre).map((x) => x.textContent) : [],
      actif: document.getElementById("rythme").classList.contains("actif"),
      bandeau: bandeau.hidden ? null : document.getElementById("rythme-texte").textContent,
    };`);
  const attendreVu = (voulu, quoi, delai = 10000) => jusqua(async () => {
    const v = await vu();
    return Object.entries(voulu).every(([cle, x]) => (x instanceof RegExp ? x.test(v[cle]) : JSON.stringify(v[cle]) === JSON.stringify(x))) && v;
  }, quoi, delai);

  // Pictures of the page at the window's two reference sizes; the window keeps 1280 × 760.
  async function photographierDeuxTailles(nom) {
    for (const [l, h] of [[1024, 620], [1280, 760]]) {
      await tailleFenetre(programme, l, h);
      await photographier(session, `e2e-ecran-${nom}-${l}.png`);
    }
  }

  async function ouvrirFenetre() {
    await cliquer(session, RYTHME, "the top-bar Rythme");
    await attendreFenetre(session, TITRE);
  }

  before(async () => {
    const essai = essaiAvec({ "donnees.json": fixture("salle-deux-lampes.json"), "boitier.json": CHOIX_BOITIER_USB });
    racine = essai.racine;
    // A microphone is there from the start: the window lists it when it opens.
    fifo = path.join(racine, "tube.fifo");
    modules.push(pactl("load-module", "module-pipe-source", "source_name=tube", `file=${fifo}`, "format=s16le",
      "rate=44100", "channels=1", "source_properties=device.description=Tube"));
    ({ programme, boitier } = await ouvrirAvecBoitier(essai));
    session = programme.session;
    await attendreEcran(session);
    await ecouterMessages(session);
    await espionner();
    await jusqua(async () => (await apercu()).boitierCode === "branche", "the box is not plugged in", 15000);
    await tailleFenetre(programme, 1280, 760);
  });

  after(async () => {
    if (process.env.ORVANEL_PULSE_PID > 0) process.kill(Number(process.env.ORVANEL_PULSE_PID), "SIGCONT");
    boitier?.arreter();
    await programme?.fermer();
    for (const m of modules) {
      try {
        pactl("unload-module", m);
      } catch {
        // already unloaded by the test
      }
    }
  });

  test("the window opens on this PC's sound, no delay, sensitivity 5 and every lamp following", async () => {
    assert.equal(await session.executer("return document.getElementById('rythme').title;"),
      "Les lampes au rythme de la musique");
    await ouvrirFenetre();
    const fenetre = await session.executer(`
      const b = etatFenetre.boite;
      return {
        entree: [...b.querySelectorAll(".choix button")].map((x) => [x.textContent, x.getAttribute("aria-pressed")]),
        valeurs: [...b.querySelectorAll(".curseur-valeur")].map((x) => x.textContent),
        lampes: [...b.querySelectorAll(".rythme-lampe")].map((x) => [x.textContent, x.getAttribute("aria-pressed")]),
        aide: b.querySelector(".rythme-zone .aide").textContent,
      };`);
    assert.deepEqual(fenetre, {
      entree: [["Le son que joue ce PC", "true"], ["Un micro", "false"]],
      valeurs: ["aucun", "5 (normale)"],
      lampes: [["Projecteur jardin", "true"], ["PAR cour", "true"]],
      aide: fr("Le plus sûr quand la musique sort de ce PC, même vers une enceinte Bluetooth : pas de micro, pas de bruit de salle."),
    });
    await attendreVu({ puce: fr("à l’arrêt"), boutons: ["Fermer", "Démarrer"], actif: false, bandeau: null }, "the stopped window");
    assert.equal((await vu()).phrase,
      fr("Lancez la musique, puis cliquez sur « Démarrer » : la jauge bouge dès que ce PC l’entend."));
    await photographierDeuxTailles("rythme-arret");
  });

  test("Démarrer, then clicks on this PC's sound: the count, the amber button, the banner and flashes at the box", async () => {
    await cliquerBouton(session, "Démarrer", FENETRE);
    await attendreVu({ boutons: ["Fermer", "Arrêter le rythme"], actif: true,
      bandeau: fr("Au rythme de la musique : ce PC écoute le son qu’il joue.") }, "the listening started");
    const r = (await apercu()).rythme;
    assert.deepEqual([r.source, r.ecoute.entree, r.ecoute.appareil], ["pc", "sortie", "Essai"]);
    assert.equal(await session.executer("return document.getElementById('rythme').title;"),
      fr("Au rythme de la musique : ce PC écoute. Cliquez pour régler ou arrêter."));
    const demarre = await appels("ecoute_debut");
    assert.deepEqual(demarre.map((a) => a.args),
      [{ entree: "sortie", micro: null, lampes: ["jardin", "cour"], retard: 0, sensibilite: 5 }]);

    const depuis = performance.now();
    const jeu = jouer(clics(racine, "clics.wav", 24), "spk");
    const entend = await attendreVu({ puce: fr("ce PC entend"), phrase: new RegExp(`^${fr("Ce PC entend la musique : ")}\\d+ temps forts\\.$`) },
      "the window never counted the beats");
    assert.ok(await session.executer("return parseFloat(etatFenetre.boite.querySelector('.rythme-niveau').style.width) > 0;"),
      "the gauge moves");
    assert.equal(await texte(session, "#fenetre .rythme-appareil"), fr("Ce PC écoute le son qui sort par : Essai."));
    await photographierDeuxTailles("rythme-entend");
    await jeu;
    // The listening tests check the beats one by one; here the window is resized and
    // photographed meanwhile, so a few flashes may merge on a busy machine.
    const n = boitier.eclairs(depuis, 1, 3);
    assert.ok(n >= 18 && n <= 24, `${n} flashes at the box for 24 clicks`);
  });

  test("3 s of silence: this PC hears nothing, and the listed microphone is offered", async () => {
    await attendreVu({ puce: fr("ce PC n’entend rien"),
      phrase: fr("Aucun son pour l’instant : lancez la musique sur ce PC, et vérifiez que le son de ce PC n’est pas coupé.") },
    "the silence was never told", 8000);
    const offre = await session.executer(`const b = etatFenetre.boite.querySelector(".rythme-phrase + .rangee");
      return b.hidden ? null : b.textContent;`);
    assert.equal(offre, fr("La musique vient d’ailleurs ? Écouter avec le micro"));
    await photographierDeuxTailles("rythme-muet");
  });

  test("the banner while the window is closed", async () => {
    await cliquerBouton(session, "Fermer", FENETRE);
    await attendreFermee(session);
    assert.equal((await vu()).bandeau, fr("Au rythme de la musique : ce PC écoute le son qu’il joue."));
    await photographierDeuxTailles("rythme-bandeau");
  });

  test("the delay slider moved quickly: one ecoute_regler at a time, the last value sent and saved", async () => {
    await ouvrirFenetre();
    await session.executer("window.__appels = []; window.__auPlus = {};");
    await session.executer("etatFenetre.boite.querySelector('input[type=range]').focus();");
    const touches = [];
    for (let i = 0; i < 25; ++i) touches.push({ type: "keyDown", value: "\uE014" }, { type: "keyUp", value: "\uE014" });
    await session.actions([{ type: "key", id: "clavier", actions: touches }]);
    await session.relacher();
    assert.equal(await texte(session, "#fenetre .curseur-valeur"), "0,25 s");
    const envoyes = await jusqua(async () => {
      const a = await appels("ecoute_regler");
      return a.length > 0 && a.at(-1).args.retard === 250 && a;
    }, "the last delay was never sent");
    assert.equal(await session.executer("return window.__auPlus.ecoute_regler;"), 1);
    assert.ok(envoyes.every((a) => a.args.entree === "sortie" && a.args.lampes.length === 2));
    const d = await attendreDonnees(programme.env, (x) => x.rythme?.retard === 250, "the delay was never saved");
    assert.deepEqual(d.rythme, { entree: "sortie", micro: "", sans: [], retard: 250, sensibilite: 5 });
  });

  test("unticking the last lamp while listening is refused", async () => {
    const lampe = (nom) => `${FENETRE}//button[contains(@class,'rythme-lampe')][normalize-space(.)='${nom}']`;
    const presse = (nom) => session.executer(`return [...document.querySelectorAll(".rythme-lampe")]
      .find((x) => x.textContent === arguments[0]).getAttribute("aria-pressed");`, [nom]);
    await cliquer(session, lampe("Projecteur jardin"));
    await jusqua(async () => (await appels("ecoute_regler")).at(-1).args.lampes.join() === "cour", "the lamps were never adjusted");
    await cliquer(session, lampe("PAR cour"));
    await attendreMessage(session, "Gardez au moins une lampe, ou arrêtez le rythme.");
    assert.deepEqual([await presse("Projecteur jardin"), await presse("PAR cour")], ["false", "true"]);
    await cliquer(session, lampe("Projecteur jardin"));
    await jusqua(async () => (await presse("Projecteur jardin")) === "true", "the lamp was never ticked again");
  });

  test("Arrêter le rythme in the window stops it", async () => {
    await cliquerBouton(session, "Arrêter le rythme", FENETRE);
    await attendreVu({ puce: fr("à l’arrêt"), boutons: ["Fermer", "Démarrer"], actif: false, bandeau: null }, "the rhythm did not stop");
    assert.equal((await apercu()).rythme, null);
  });

  test("Démarrer, then Arrêter le rythme before the answer: no error, and no rhythm left", async () => {
    const pid = Number(process.env.ORVANEL_PULSE_PID);
    assert.ok(pid > 0, "the tests' PulseAudio daemon");
    const vusAvant = (await messagesVus(session)).length;
    await session.executer("window.__appels = [];");
    // The sound server stopped: the start waits for the device.
    process.kill(pid, "SIGSTOP");
    try {
      await cliquerBouton(session, "Démarrer", FENETRE);
      await jusqua(async () => (await appels("ecoute_debut")).length === 1, "ecoute_debut was never sent");
      await cliquerBouton(session, "Arrêter le rythme", FENETRE);
      await jusqua(async () => (await vu()).boutons.includes(fr("Arrêt…")), "the main button never said Arrêt…");
    } finally {
      process.kill(pid, "SIGCONT");
    }
    await jusqua(async () => (await appels("rythme_arret")).length === 2, "rythme_arret was not sent again after the answer", 15000);
    await attendreVu({ boutons: ["Fermer", "Démarrer"], actif: false }, "the start never ended");
    await pause(1500);
    assert.equal((await apercu()).rythme, null);
    assert.deepEqual((await messagesVus(session)).slice(vusAvant), []);
  });

  test("a microphone chosen and saved; unplugged while it listens, the shell's words show", async () => {
    await cliquerBouton(session, "Un micro", FENETRE);
    const liste = `${FENETRE}//select`;
    assert.deepEqual(await session.executer(`return [...etatFenetre.boite.querySelectorAll("select option")].map((o) => o.textContent);`),
      ["Le micro habituel de ce PC", "Tube"]);
    await choisirOption(session, liste, "Tube");
    await attendreDonnees(programme.env, (x) => x.rythme?.entree === "micro" && x.rythme.micro === "Tube", "the microphone was never saved");
    assert.equal(await session.executer("return document.querySelector('#fenetre .curseur').getClientRects().length;"), 0,
      "no delay for a microphone");

    const tuyau = nourrirTube(fifo);
    try {
      await cliquerBouton(session, "Démarrer", FENETRE);
      await attendreVu({ actif: true, bandeau: fr("Au rythme de la musique : le micro de ce PC écoute la salle.") }, "the microphone never listened");
      assert.equal((await apercu()).rythme.ecoute.appareil, "Tube");
      pactl("unload-module", modules.pop());
      await attendreMessage(session, ARRET_MICRO, 8000);
      await attendreVu({ actif: false, bandeau: null }, "the rhythm stayed after the microphone left");
    } finally {
      tuyau.arreter();
    }
  });

  test("the banner's Arrêter stops the rhythm", async () => {
    await cliquerBouton(session, "Le son que joue ce PC", FENETRE);
    await cliquerBouton(session, "Démarrer", FENETRE);
    await attendreVu({ actif: true }, "the listening never started");
    await cliquerBouton(session, "Fermer", FENETRE);
    await attendreFermee(session);
    await cliquer(session, "//button[@id='rythme-arreter']", "the banner's Arrêter");
    await attendreVu({ actif: false, bandeau: null }, "the banner's Arrêter did not stop the rhythm");
    assert.equal((await apercu()).rythme, null);
  });
});
