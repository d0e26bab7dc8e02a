// Loads plain screen scripts of ui/ as the page does (one shared scope, in order) and
// answers a function that reads any name they define. No page element is needed for the
// pure files; names are read in the test's own realm, so deepStrictEqual works.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const UI = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../ui');

export function charger(...fichiers) {
  const code = fichiers.map((f) => fs.readFileSync(path.join(UI, f), 'utf8')).join('\n;\n');
  // eslint-disable-next-line no-new-func
  return new Function(code + '\n;return (nom) => eval(nom);')();
}
