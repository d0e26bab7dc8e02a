// The screen's files keep to what the window's security policy allows and never build
// markup from text: no inline scripts, styles or handlers in the page, no HTML strings,
// no code made from text, and only the frame touches the bridge.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { UI } from './charger.mjs';

const scripts = fs.readdirSync(UI).filter((f) => f.endsWith('.js'));
const lire = (f) => fs.readFileSync(path.join(UI, f), 'utf8');

test('the page has no inline script, style or event handler, and loads only its own files', () => {
  const page = lire('index.html');
  for (const [motif, quoi] of [[/<script(?![^>]*\bsrc=)[^>]*>/i, 'inline script'], [/<style\b/i, 'style element'],
    [/\sstyle\s*=/i, 'style attribute'], [/\son[a-z]+\s*=/i, 'event handler attribute'], [/(src|href)\s*=\s*"(?:https?:)?\/\//i, 'outside file']]) {
    assert.doesNotMatch(page, motif, quoi);
  }
  const charges = [...page.matchAll(/<script src="([^"]+)"/g)].map((m) => m[1]);
  for (const f of charges) assert.ok(fs.existsSync(path.join(UI, f)), 'loaded file exists: ' + f);
  assert.deepEqual(charges.slice(0, 5), ['icones.js', 'moteurs-calcul.js', 'app-calcul.js', 'app-outils.js', 'app.js']);
});

test('no script builds markup or code from text', () => {
  const interdits = [/\.innerHTML\b/, /\.outerHTML\b/, /insertAdjacentHTML/, /document\.write/, /\beval\s*\(/,
    /new\s+Function\b/, /setAttribute\(\s*['"](style|on\w+)['"]/, /createContextualFragment/, /\.srcdoc\b/];
  for (const f of scripts) {
    const texte = lire(f);
    for (const motif of interdits) assert.doesNotMatch(texte, motif, f + ' uses ' + motif);
  }
});

test('only the frame wraps the bridge', () => {
  for (const f of scripts.filter((x) => x !== 'app.js')) assert.doesNotMatch(lire(f), /coquille/, f);
});
