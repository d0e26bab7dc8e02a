// Drags files from another program onto the window, as a file manager would: a small GTK
// window (source_depot) offers the files, xdotool presses on it, moves to the target and lets go.
import { spawn } from "node:child_process";
import path from "node:path";
import { setTimeout as attendre } from "node:timers/promises";

import { commande, construction, fenetreDe, jusqua } from "./programme.mjs";

// Opens the source window offering `fichiers` and gives it with the centre of its window.
async function ouvrirSource(programme, fichiers) {
  const source = spawn(path.join(construction, "tests/e2e/source_depot"), fichiers,
    { env: programme.env, stdio: ["ignore", "pipe", "inherit"] });
  let dit = "";
  source.stdout.on("data", (d) => { dit += String(d).replace(/\n/g, ` ${Math.round(performance.now())}\n`); });
  const etapes = () => dit.split("\n").filter(Boolean);
  try {
    await jusqua(() => etapes().some((e) => e.startsWith("pret")), "the drag source did not open", 60000);
    const id = await jusqua(() => fenetreDe(source.pid), "no drag source window", 60000);
    const g = commande("xdotool", ["getwindowgeometry", "--shell", id]);
    const v = Object.fromEntries(g.trim().split("\n").map((l) => l.split("=")));
    return { source, etapes, centre: [Number(v.X) + Number(v.WIDTH) / 2, Number(v.Y) + Number(v.HEIGHT) / 2] };
  } catch (e) {
    // A source left running would keep the test file's process alive for ever.
    source.kill();
    throw e;
  }
}

// One gesture: presses on the source, drags to (x, y) of the screen, back to the source when
// `revenir`, and releases. Gives the steps the source saw, each with the runner's time (ms):
// "debut" (the drag began), "accepte" / "refuse" (the window under the pointer answered that it
// takes the files, or not), "donnees" (a target took the drop and asked for the files), "fin"
// (the drag ended), then "lache" (when the button was released). Each stage waits for the state
// it needs, whatever the machine's load: the drag begun before the pointer goes, the window's
// "accepte" before the button is released over it (a release before its answer drops nothing),
// and its "refuse" once the pointer is back on the source.
async function unGeste(programme, fichiers, x, y, revenir) {
  const { source, etapes: vues, centre: [sx, sy] } = await ouvrirSource(programme, fichiers);
  const vue = (etape) => vues().some((e) => e.startsWith(etape + " "));
  const accepte = () => vues().filter((e) => /^(accepte|refuse) /.test(e)).at(-1)?.startsWith("accepte") ?? false;
  const aller = (ex, ey) => commande("xdotool", ["mousemove", String(Math.round(ex)), String(Math.round(ey))]);
  // Stays at (ex, ey), a pixel to and fro (the window under the pointer hears of the drag, and
  // answers, only when the pointer moves), until `etat()` holds or the delay is over.
  const tenir = (ex, ey, etat, quoi) => {
    let n = 0;
    return jusqua(() => { aller(ex + (n++ % 2), ey); return etat(); }, quoi, 20000, 200)
      .catch((e) => console.log(`# ${e.message}`));
  };
  try {
    commande("xdotool", ["mousemove", String(sx), String(sy), "mousedown", "1"]);
    await tenir(sx - 20, sy - 20, () => vue("debut"), "the drag did not begin");
    const etapes = [[sx - 60, sy - 60], [(sx + x) / 2, (sy + y) / 2], [x + 10, y + 10]];
    for (const [ex, ey] of etapes) {
      aller(ex, ey);
      await attendre(150);
    }
    await tenir(x, y, accepte, "the window did not answer that it takes the files");
    if (revenir) {
      aller((sx + x) / 2, (sy + y) / 2);
      await attendre(150);
      await tenir(sx, sy, () => !accepte(), "the drag is still taken back on the source");
    }
    commande("xdotool", ["mouseup", "1"]);
    const lache = Math.round(performance.now());
    // The source lives until the drag has ended: a target asks it for the files after the drop,
    // as late as a busy machine makes it.
    await attendre(300);
    if (vue("debut")) await jusqua(() => vue("fin"), "the drag did not end", 60000).catch(() => {});
    return [...vues().filter((e) => !e.startsWith("pret ")), `lache ${lache}`];
  } finally {
    source.kill();
  }
}

// Drags `fichiers` to (x, y) of the screen and drops them there, or brings them back to the
// source when `revenir`. Gives the steps of the last gesture. On a starved machine the window
// may answer the pointer's positions only after the button is up: the drag then ends with no
// taker, as a hand's drop on a frozen window would, and the gesture is made again (at most
// three times). Whether the program then does its part with the drop is the caller's check.
export async function glisserFichiers(programme, fichiers, x, y, revenir = false) {
  for (let essai = 1; ; essai++) {
    const vues = await unGeste(programme, fichiers, x, y, revenir);
    if (revenir || essai === 3 || vues.some((e) => e.startsWith("donnees "))) return vues;
    console.log(`# the drop found no taker (the source saw: ${vues.join(", ")}): dragged again`);
  }
}
