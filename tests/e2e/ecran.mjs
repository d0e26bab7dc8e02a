// Driving the screen as its user does: buttons and fields found by the words they show, real
// clicks and keystrokes through WebDriver, the open window and the messages read back, the
// document the program wrote read from its data folder, and pictures of the page.
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";

import { Programme, commande, construction, dossierDonnees, jusqua } from "./programme.mjs";
import { Session } from "./webdriver.mjs";

// Where to look: the open window, the settings page, the lamp page's centre and panel.
export const FENETRE = "//div[@id='fenetre']";
export const REGLAGES = "//section[@id='reglages']";
export const SCENE = "//main[contains(@class,'scene')]";

// A text as the screen shows it: French typography (the apostrophe ’, a no-break space
// inside guillemets and before : ; ! ?). Expected texts are written as the user reads them.
export function fr(texte) {
  return texte.replace(/'/g, "\u2019").replace(/« /g, "«\u00a0").replace(/ (?=[»:;!?])/g, "\u00a0");
}

// An XPath literal (the screen's words hold the typographic apostrophe, never both quotes).
export function litteral(texte) {
  return texte.includes('"') ? `'${texte}'` : `"${texte}"`;
}

// The XPath of a button showing exactly `mot` (its icon has no words).
export function xBouton(mot, dans = "") {
  return `${dans}//button[normalize-space(.)=${litteral(fr(mot))}]`;
}

const REF = (e) => Session.reference(e);

// The first element of `xpath` that is shown, once there is one.
export async function trouver(session, xpath, quoi = xpath, delai = 10000) {
  return jusqua(async () => {
    for (const e of await session.elements(xpath, "xpath")) {
      if (await session.executer("const e = arguments[0]; return e.getClientRects().length > 0 && !e.disabled;", [REF(e)])) return e;
    }
    return null;
  }, `nothing shown for ${quoi}`, delai);
}

// Clicks the first shown element of `xpath`, trying again while something covers it. The
// element is first scrolled into its list, as the user scrolls with the wheel (the driver
// itself scrolls only the page, not a list that scrolls inside a window).
export async function cliquer(session, xpath, quoi = xpath, delai = 10000) {
  await jusqua(async () => {
    const e = await trouver(session, xpath, quoi, delai);
    await session.executer("arguments[0].scrollIntoView({ block: 'nearest' });", [REF(e)]);
    await session.cliquer(e);
    return true;
  }, `could not click ${quoi}`, delai);
}

export function cliquerBouton(session, mot, dans = "") {
  return cliquer(session, xBouton(mot, dans), `the button « ${mot} »`);
}

// Types into a field after emptying it.
export async function remplir(session, xpath, texte) {
  const champ = await trouver(session, xpath);
  await session.vider(champ);
  await session.saisir(champ, texte);
}

// A click whose button is held `duree` ms, as a hand clicks (the page's live parts keep
// changing meanwhile), or a double click.
export function cliquerTenu(session, element, duree = 150) {
  return session.actionsSouris([{ type: "pointerMove", duration: 0, origin: REF(element), x: 0, y: 0 },
    { type: "pointerDown", button: 0 }, { type: "pause", duration: duree }, { type: "pointerUp", button: 0 }]);
}

export function doubleCliquer(session, element) {
  const clic = [{ type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }];
  return session.actionsSouris([{ type: "pointerMove", duration: 0, origin: REF(element), x: 0, y: 0 }, ...clic, ...clic]);
}

// Picks an option of a select by its words, with a click as the user makes it (an option
// has no box of its own on the page: its select is the one that must be shown).
export async function choisirOption(session, xpathSelect, mot) {
  await jusqua(async () => {
    const liste = await trouver(session, xpathSelect);
    await session.executer("arguments[0].scrollIntoView({ block: 'nearest' });", [REF(liste)]);
    const [option] = await session.elements(`${xpathSelect}//option[normalize-space(.)=${litteral(fr(mot))}]`, "xpath");
    if (!option) return false;
    await session.cliquer(option);
    return session.executer("return arguments[0].selected;", [REF(option)]);
  }, `could not choose the option « ${mot} »`);
}

// The title of the open window, or null.
export function titreFenetre(session) {
  return session.executer(`const b = etatFenetre.boite; return b ? b.querySelector("h2").textContent : null;`);
}

export function attendreFenetre(session, titre, delai = 10000) {
  return jusqua(async () => {
    const t = await titreFenetre(session);
    if (t !== fr(titre)) throw new Error(`the window shown is « ${t} »`);
    return true;
  }, `no window « ${titre} »`, delai);
}

export function attendreFermee(session, delai = 10000) {
  return jusqua(async () => (await titreFenetre(session)) === null, "the window stayed open", delai);
}

// The page as the next test expects it, whatever the end of the last one: the shell's answers a
// test held back released (`window.__lacher`, where a test keeps their release) and the open
// window, if any, closed and gone.
export async function remettrePage(session) {
  await session.executer(`if (typeof window.__lacher === "function") window.__lacher();
    if (fenetreOuverte()) fermerFenetre();`);
  await attendreFermee(session);
}

// Records every message the page shows from now on (the band and the windows' message zones),
// since a message may be replaced before it is read.
export function ecouterMessages(session) {
  return session.executer(
    `window.__messages = [];
     const lire = () => {
       for (const z of document.querySelectorAll("#message .texte-message, .boite-message .texte-message")) {
         if (!z.__vu) { z.__vu = true; window.__messages.push(z.textContent); }
       }
     };
     new MutationObserver(lire).observe(document.body, { childList: true, subtree: true });`);
}

export function messagesVus(session) {
  return session.executer("return window.__messages || [];");
}

export function attendreMessage(session, texte, delai = 10000) {
  return jusqua(async () => (await messagesVus(session)).includes(fr(texte)),
    `the message « ${texte} » did not appear`, delai);
}

// The text of the first element of a CSS selector, or null.
export function texte(session, css) {
  return session.executer("const e = document.querySelector(arguments[0]); return e ? e.textContent : null;", [css]);
}

// The program's document as it is on disk, or null before the first save.
export function lireDonnees(env) {
  const fichier = path.join(dossierDonnees(env), "donnees.json");
  return existsSync(fichier) ? JSON.parse(readFileSync(fichier, "utf8")) : null;
}

// Waits until the document on disk satisfies `voulu`; answers it.
export function attendreDonnees(env, voulu, quoi, delai = 10000) {
  return jusqua(() => {
    const d = lireDonnees(env);
    return d && voulu(d) ? d : null;
  }, quoi, delai);
}

// A picture of the page as it shows now, kept in the build folder.
export async function photographier(session, nom) {
  const fichier = path.resolve(construction, nom);
  // Half a second for a window's opening animation, then two animation frames so that the
  // last changes are painted.
  await session.executerAsync(`const fin = arguments[arguments.length - 1];
    setTimeout(() => requestAnimationFrame(() => requestAnimationFrame(() => fin(true))), 500);`);
  writeFileSync(fichier, await session.capture());
  return fichier;
}

// Gives the program's window (maximised at start) the size `largeur` × `hauteur` of page,
// as a user restores and resizes it.
export async function tailleFenetre(programme, largeur, hauteur) {
  const id = await programme.fenetre();
  commande("wmctrl", ["-i", "-r", id, "-b", "remove,maximized_vert,maximized_horz"]);
  await jusqua(async () => {
    const [l, h] = await programme.session.executer("return [window.innerWidth, window.innerHeight];");
    if (l === largeur && h === hauteur) return true;
    commande("xdotool", ["windowsize", id, String(largeur), String(hauteur)]);
    return false;
  }, `the page never measured ${largeur} × ${hauteur}`, 10000, 250);
}

// Shows a page of the rail, as the user does.
export function allerA(session, vue) {
  return cliquer(session, `//nav[contains(@class,'rail')]//button[@data-vue='${vue}']`, `the rail's ${vue}`);
}

// Shows a rubric of the settings page (each rubric's head carries its name).
export async function rubrique(session, nom) {
  await allerA(session, "reglages");
  await cliquer(session, `${REGLAGES}//nav//button[normalize-space(.)=${litteral(nom)}]`, `the rubric ${nom}`);
  await jusqua(() => session.executer(
    `const b = [...document.querySelectorAll("#reglages nav button")].find((x) => x.textContent === arguments[0]);
     const t = document.querySelector("#reglages .tete-rubrique h2");
     return b && b.getAttribute("aria-pressed") === "true" && t !== null && t.textContent === arguments[0];`, [nom]),
  `the rubric ${nom} is not shown`);
}

// Waits until the screen has loaded the document and the lamp types (a sanitizer build on a
// busy machine may take a while).
export function attendreEcran(session) {
  return jusqua(() => session.executer("return documentPret();"), "the screen did not load the document", 60000);
}

// The program opened (Programme.ouvrir's arguments) with its screen ready and its messages
// recorded from the start.
export async function ouvrirEcran(env = {}, options = {}) {
  const programme = await Programme.ouvrir(env, options);
  try {
    await attendreEcran(programme.session);
    await ecouterMessages(programme.session);
  } catch (e) {
    await programme.fermer();
    throw e;
  }
  return programme;
}

// Clicks "3D" on the Plan screen and waits until the 3-D view is ready or has refused;
// gives its state (`vue3dEtat()`).
export async function ouvrirVue3d(session) {
  await allerA(session, "plan");
  await session.executer(`document.querySelector(".vue3d-choix button:nth-child(2)").click();`);
  return attendreVue3d(session);
}

// Waits until the 3-D view, once asked for, is ready or has refused; gives its state.
export function attendreVue3d(session) {
  return jusqua(async () => {
    const x = await session.executer("return vue3dEtat();");
    return x.refus || x.pret ? x : null;
  }, "the 3-D view neither opened nor refused", 60000);
}
