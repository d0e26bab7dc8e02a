// Keys sent to the program as a keyboard sends them, through the X server (xdotool). The
// server repeats a key held past its delay (250 ms in these runs), and a busy machine can keep
// xdotool from running that long between a key's press and its release: a typed "automne"
// then reached the page as "auttomne", and an Enter pressed twice. Repetition is off while
// keys are sent. Keys meant for the page are waited for until the page has received them all,
// so that the next step, often made through WebDriver, never overtakes them.
import { setTimeout as attendre } from "node:timers/promises";

import { commande, fenetreActive, jusqua } from "./programme.mjs";

// The keys a combination holds down besides its own: not counted as keys received.
const MODIFICATEURS = ["Shift", "Control", "Alt", "AltGraph", "Meta", "Super", "Hyper", "OS"];

// xdotool with the server's key repetition off until it has ended (it ends once the server
// has taken all its keys).
export function xdotoolSansRepetition(args) {
  commande("xset", ["r", "off"]);
  try {
    return commande("xdotool", args);
  } finally {
    commande("xset", ["r", "on"]);
  }
}

// The program's window made the active one, as the user brings it forward; its X id.
export async function activer(programme) {
  const f = await programme.fenetre();
  await jusqua(() => {
    if (fenetreActive() === f) return true;
    commande("wmctrl", ["-i", "-a", f]);
    return false;
  }, "the program's window did not become the active one", 10000, 200);
  return f;
}

// A dialog window of the program made active and focused, `f` its X id (a loaded machine may
// show it before it takes keys).
export async function activerDialogue(f) {
  try {
    commande("xdotool", ["windowactivate", "--sync", f]);
  } catch {
    // focused below
  }
  commande("xdotool", ["windowfocus", "--sync", f]);
  await attendre(800);
}

// How many keys the page has received since the first call (a key counts once released).
function recues(session) {
  return session.executer(`if (window.__touchesRecues === undefined) {
      const modificateurs = arguments[0];
      window.__touchesRecues = 0;
      window.addEventListener('keyup', (e) => { if (!modificateurs.includes(e.key)) window.__touchesRecues += 1; }, true);
    }
    return window.__touchesRecues;`, [MODIFICATEURS]);
}

async function envoyerALaPage(programme, args, combien) {
  const { session } = programme;
  await activer(programme);
  const avant = await recues(session);
  xdotoolSansRepetition(args);
  await jusqua(async () => (await recues(session)) - avant >= combien,
    `the page did not receive the ${combien} keys of xdotool ${args.join(" ")}`);
}

// Presses keys or combinations one after the other (xdotool's names: "Return", "ctrl+a"),
// once the program's window is the active one; resolves when the page has received them.
export function touches(programme, ...noms) {
  return envoyerALaPage(programme, ["key", "--delay", "40", ...noms], noms.length);
}

// Types a text where the page's focus is; resolves when the page has received its keys.
export function taper(programme, texte) {
  return envoyerALaPage(programme, ["type", "--delay", "30", texte], [...texte].length);
}
