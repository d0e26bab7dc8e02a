// A PulseAudio daemon of one test file only, with a null sink "spk" whose monitor can be
// recorded: its own runtime folder and socket, anonymous clients accepted (the program runs
// with a home of its own, without the daemon's cookie).
import { mkdirSync } from "node:fs";
import { spawn } from "node:child_process";
import path from "node:path";

export function demarrerPulse(racine) {
  const dossier = path.join(racine, "pulse");
  mkdirSync(path.join(dossier, "run"), { recursive: true });
  const socket = path.join(dossier, "native");
  const env = {
    ...process.env, XDG_RUNTIME_DIR: dossier, PULSE_RUNTIME_PATH: path.join(dossier, "run"), HOME: dossier,
    PULSE_STATE_PATH: path.join(dossier, "etat"),
  };
  // The daemon of the test run, if any, is not this one's business: a daemon on the same
  // session bus would find it and give way.
  delete env.PULSE_SERVER;
  delete env.DBUS_SESSION_BUS_ADDRESS;
  delete env.DISPLAY;
  const processus = spawn("pulseaudio", [
    "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit=yes", "-n", "--use-pid-file=no", "--enable-memfd=no",
    "--load=module-null-sink sink_name=spk rate=48000 sink_properties=device.description=Essai",
    `--load=module-native-protocol-unix auth-anonymous=1 socket=${socket}`,
  ], { env, stdio: "ignore" });
  const serveur = `unix:${socket}`;
  return { processus, serveur, env: { ...env, PULSE_SERVER: serveur } };
}

