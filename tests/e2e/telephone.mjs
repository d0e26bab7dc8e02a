// A phone on the test's own loopback: one request to the program's phone server with curl.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import http from "node:http";

import { REGLAGES, cliquerBouton, rubrique, texte } from "./ecran.mjs";
import { jusqua } from "./programme.mjs";

export const ADRESSE = "http://127.0.0.1:47800";

// One request of a phone: the status and the answer's JSON.
export function telephone(chemin, { corps, jeton } = {}) {
  const args = ["-s", "-m", "10", "-o", "-", "-w", "\n%{http_code}", ADRESSE + chemin];
  if (corps !== undefined) args.push("-H", "Content-Type: application/json", "--data-binary", JSON.stringify(corps));
  if (jeton !== undefined) args.push("-H", `X-Jeton: ${jeton}`);
  const sortie = execFileSync("curl", args, { encoding: "utf8" });
  const coupe = sortie.lastIndexOf("\n");
  const texteReponse = sortie.slice(0, coupe);
  return { statut: Number(sortie.slice(coupe + 1)), json: texteReponse ? JSON.parse(texteReponse) : null };
}

// The same request without a process of its own (a few milliseconds on loopback, where curl
// takes tens), for orders sent in quick succession: the status and the answer's JSON.
export function telephoneVite(chemin, { corps, jeton } = {}) {
  return new Promise((resolve, reject) => {
    const texte = corps === undefined ? "" : JSON.stringify(corps);
    const entetes = { "Content-Length": Buffer.byteLength(texte) };
    if (corps !== undefined) entetes["Content-Type"] = "application/json";
    if (jeton !== undefined) entetes["X-Jeton"] = jeton;
    const requete = http.request(ADRESSE + chemin, { method: corps === undefined ? "GET" : "POST", headers: entetes }, (r) => {
      const morceaux = [];
      r.on("data", (m) => morceaux.push(m));
      r.on("end", () => {
        const t = Buffer.concat(morceaux).toString("utf8");
        resolve({ statut: r.statusCode, json: t ? JSON.parse(t) : null });
      });
      r.on("error", reject);
    });
    requete.setTimeout(10000, () => requete.destroy(new Error(`no answer to ${chemin}`)));
    requete.on("error", reject);
    requete.end(texte);
  });
}

// Waits until the program's phone server answers.
export function attendreServeur() {
  return jusqua(() => {
    try {
      return telephone("/bonjour").statut === 200;
    } catch {
      return false;
    }
  }, "the phone server does not answer", 30000);
}

// Pairs a phone named `nom` with the code the settings page shows; gives the pairing's answer.
export async function appairer(session, nom) {
  await rubrique(session, "Téléphone");
  await cliquerBouton(session, "Ajouter un téléphone", REGLAGES);
  const chiffres = await jusqua(() => texte(session, "#reglages .chiffres-code"), "no code is shown");
  const r = telephone("/appairer", { corps: { code: chiffres.replace(/\s/g, ""), nom } });
  assert.equal(r.statut, 200, JSON.stringify(r.json));
  assert.match(r.json.jeton, /^[0-9a-f]{64}$/);
  return r.json;
}
