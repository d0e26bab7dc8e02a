// Click tracks for the listening tests, made with sox (the recipe's click: 20 ms of 1500 Hz
// fading out, one every half second, 120 BPM), played into a PulseAudio sink or fed to a
// pipe source (a microphone).
import { execFileSync, spawn } from "node:child_process";
import { closeSync, openSync, writeSync } from "node:fs";
import path from "node:path";

// `n` clicks in `dossier`/`nom`, mono 44100 Hz; `format` adds sox output options (e.g. raw).
export function clics(dossier, nom, n, format = []) {
  const beat = path.join(dossier, "beat.wav");
  execFileSync("sox", ["-n", "-r", "44100", "-c", "1", "-b", "16", beat, "synth", "0.02", "sine", "1500",
    "fade", "0", "0.02", "0.015", "pad", "0", "0.48"]);
  const fichier = path.join(dossier, nom);
  execFileSync("sox", [beat, ...format, fichier, "repeat", String(n - 1)]);
  return fichier;
}

// Plays a file into a sink with paplay; resolves once it has been played.
export function jouer(fichier, puits) {
  return new Promise((fin, echec) => {
    const p = spawn("paplay", [`--device=${puits}`, fichier], { stdio: "ignore" });
    p.on("error", echec);
    p.on("exit", (code) => (code === 0 ? fin() : echec(new Error(`paplay ended with ${code}`))));
  });
}

// Feeds the fifo of a pipe source (mono, 16-bit, 44100 Hz: 88200 bytes a second) in real
// time: `donnees` first, then silence, until `arreter` or until the source is unloaded (a
// pipe source with no writer delivers nothing). `debut`: when the feeding began.
export function nourrirTube(fifo, donnees = Buffer.alloc(0)) {
  const fd = openSync(fifo, "w");
  const debut = performance.now();
  let ecrit = 0;
  const minuterie = setInterval(() => {
    const du = 2 * Math.floor((performance.now() - debut) * 44.1);
    try {
      while (ecrit < du) {
        const bloc = ecrit < donnees.length ? donnees.subarray(ecrit, Math.min(du, donnees.length))
          : Buffer.alloc(du - ecrit);
        ecrit += writeSync(fd, bloc);
      }
    } catch {
      clearInterval(minuterie);  // unloaded: the pipe has no reader any more
    }
  }, 10);
  return {
    debut,
    arreter() {
      clearInterval(minuterie);
      try {
        closeSync(fd);
      } catch {
        // already closed by the failed write
      }
    },
  };
}
