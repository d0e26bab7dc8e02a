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
  let pret = "";
  source.stdout.on("data", (d) => { pret += d; });
  await jusqua(() => pret.includes("pret"), "the drag source did not open");
  const id = await jusqua(() => fenetreDe(source.pid), "no drag source window");
  const g = commande("xdotool", ["getwindowgeometry", "--shell", id]);
  const v = Object.fromEntries(g.trim().split("\n").map((l) => l.split("=")));
  return { source, centre: [Number(v.X) + Number(v.WIDTH) / 2, Number(v.Y) + Number(v.HEIGHT) / 2] };
}

// Drags `fichiers` to (x, y) of the screen, back to the source when `revenir`, and releases.
export async function glisserFichiers(programme, fichiers, x, y, revenir = false) {
  const { source, centre: [sx, sy] } = await ouvrirSource(programme, fichiers);
  try {
    commande("xdotool", ["mousemove", String(sx), String(sy), "mousedown", "1"]);
    await attendre(200);
    const etapes = [[sx - 20, sy - 20], [sx - 60, sy - 60], [(sx + x) / 2, (sy + y) / 2], [x + 10, y + 10], [x, y]];
    if (revenir) etapes.push([(sx + x) / 2, (sy + y) / 2], [sx, sy]);
    for (const [ex, ey] of etapes) {
      commande("xdotool", ["mousemove", String(Math.round(ex)), String(Math.round(ey))]);
      await attendre(150);
    }
    commande("xdotool", ["mouseup", "1"]);
    await attendre(300);
  } finally {
    source.kill();
  }
}
