// Development check of the screen in headless Chromium (not part of the test suite; the
// real window is the reference). Serves ui/ on 127.0.0.1 with the program's content
// security policy, puts the stand-in `window.coquille` in front of the page's scripts,
// runs a few walks through the pages and writes screenshots to a folder.
//   npm i --no-save playwright-core      (or PLAYWRIGHT_CORE=/path/to/node_modules/playwright-core)
//   node tests/ui/essai-chromium.mjs [folder for screenshots]
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);
const { chromium } = require(process.env.PLAYWRIGHT_CORE || 'playwright-core');
const ici = path.dirname(fileURLToPath(import.meta.url));
const ui = path.resolve(ici, '../../ui');
const sortie = path.resolve(process.argv[2] || '/tmp/orvanel-ecran');
fs.mkdirSync(sortie, { recursive: true });

const CSP = "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'";
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };

const serveur = http.createServer((req, res) => {
  const url = new URL(req.url, 'http://127.0.0.1');
  if (url.pathname === '/favicon.ico') {
    res.writeHead(204).end();
    return;
  }
  let fichier;
  if (url.pathname === '/__essai/faux-coquille.js') fichier = path.join(ici, 'faux-coquille.js');
  else fichier = path.join(ui, url.pathname === '/' ? 'index.html' : path.normalize(url.pathname));
  if (!fichier.startsWith(ui) && !fichier.startsWith(ici)) {
    res.writeHead(404).end();
    return;
  }
  fs.readFile(fichier, (err, donnees) => {
    if (err) {
      res.writeHead(404).end();
      return;
    }
    let corps = donnees;
    if (fichier.endsWith('index.html')) {
      corps = donnees.toString().replace('<script', '<script src="/__essai/faux-coquille.js"></script>\n  <script');
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(fichier)] || 'application/octet-stream', 'Content-Security-Policy': CSP });
    res.end(corps);
  });
});
await new Promise((ok) => serveur.listen(0, '127.0.0.1', ok));
const base = 'http://127.0.0.1:' + serveur.address().port + '/';

const navigateur = await chromium.launch({
  executablePath: '/usr/bin/chromium', headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-dev-shm-usage'],
});
const echecs = [];
const verifier = (condition, quoi) => {
  console.log((condition ? 'ok   ' : 'ÉCHEC ') + quoi);
  if (!condition) echecs.push(quoi);
};

async function page(requete = '', taille = { width: 1280, height: 760 }, options = {}) {
  const contexte = await navigateur.newContext({ viewport: taille, reducedMotion: options.reducedMotion || 'no-preference' });
  const p = await contexte.newPage();
  p.erreurs = [];
  p.on('pageerror', (e) => p.erreurs.push(String(e)));
  p.on('console', (m) => {
    if (m.type() === 'error') p.erreurs.push(m.text());
  });
  await p.goto(base + requete);
  await p.waitForTimeout(400);
  return p;
}
const appels = (p, nom) => p.evaluate((n) => window.__appels.filter((a) => a[0] === n), nom);

// 1. The start and the lamp page.
{
  const p = await page();
  verifier(p.erreurs.length === 0, 'aucune erreur de page ni de CSP au démarrage ' + JSON.stringify(p.erreurs));
  verifier((await p.textContent('#sous-titre-vue')) === '6 lampes', 'sous-titre : 6 lampes');
  verifier((await p.locator('#lampes .carte-lampe').count()) === 6, 'six cartes de lampes');
  verifier((await p.getAttribute('#noir', 'class')) !== 'rallumer', 'le premier aperçu règle le bouton noir');
  verifier((await p.textContent('#general-valeur')) === '85 %', 'curseur général à D.general');
  verifier((await p.textContent('#boitier-texte')).includes('branché'), 'voyant du boîtier avec la phrase du shell');
  for (const nom of ['essai', 'essai_brut', 'reperer']) verifier((await appels(p, nom)).length === 1, 'essai arrêté au démarrage : ' + nom);
  verifier((await p.textContent('.carte-lampe[data-id="l2"] .carte-nom')) === 'L’arche', 'nom de lampe en typographie française');
  await p.screenshot({ path: path.join(sortie, 'lampes.png') });

  await p.click('.carte-lampe[data-id="l1"]');
  verifier((await p.textContent('#panneau h2')) === 'Face jardin', 'un clic choisit la lampe');
  await p.click('#panneau .teinte >> text=Vert');
  const appliques = await appels(p, 'appliquer');
  verifier(appliques.length === 1 && JSON.stringify(appliques[0][1].scene.l1.couleur) === '[0,255,0,0]', 'une couleur envoie appliquer');
  verifier(appliques[0][1].fondu === 0.3 && !('ambiance' in appliques[0][1]), 'fondu 0,3 s sans ambiance');
  await p.waitForTimeout(1000);
  const enregistres = await appels(p, 'enregistrer');
  const delai = enregistres.length === 1 ? enregistres[0][2] - appliques[0][2] : NaN;
  verifier(enregistres.length === 1 && delai >= 790 && delai < 1000, 'enregistré une fois 800 ms après la modification (' + Math.round(delai) + ' ms)');
  await p.screenshot({ path: path.join(sortie, 'lampes-panneau.png') });

  await p.click('.carte-lampe[data-id="l2"] .interrupteur');
  verifier((await p.textContent('#panneau h2')) === 'Face jardin', 'l’interrupteur ne choisit pas la lampe');
  const dernier = (await appels(p, 'appliquer')).pop();
  verifier(dernier[1].scene.l2.allumee === true && dernier[1].fondu === 0.6, 'l’interrupteur allume avec 0,6 s');

  await p.click('.carte-lampe[data-id="l3"]');
  await p.screenshot({ path: path.join(sortie, 'lampes-lyre.png') });
  verifier((await p.locator('#panneau .teinte').count()) === 9, 'la lyre offre sa roue (8) et Multicolore');
  await p.click('.carte-lampe[data-id="l6"]');
  verifier((await p.textContent('#panneau')).includes('La fiche de cette lampe n’existe plus'), 'lampe sans fiche');
  await p.click('.carte-lampe[data-id="l5"]');
  await p.click('#panneau .choix button >> text=En vague');
  verifier((await p.locator('#panneau label >> text=Vitesse des bras').count()) === 1, 'des bras qui dansent montrent leur vitesse');
  verifier(await p.locator('#panneau .bouton >> text=Comme le mouvement').isHidden(), '« Comme le mouvement » caché tant que rien n’est réglé');
  await p.evaluate(() => { document.querySelector('#panneau .section:last-child').scrollIntoView(); });
  await p.screenshot({ path: path.join(sortie, 'lampes-bras.png') });

  // Multicolore and its passage, on a lamp that mixes.
  await p.click('.carte-lampe[data-id="l1"]');
  await p.click('#panneau .teinte.multicolore');
  verifier((await p.locator('#panneau .teinte[aria-pressed="true"]').count()) === 1, 'Multicolore seul marqué');
  verifier((await p.locator('#panneau .suite-passage').textContent()) === '', 'pas de suite au passage à 0');
  await p.evaluate(() => {
    const s = [...document.querySelectorAll('#panneau .curseur')].find((c) => c.textContent.includes('Passage')).entree;
    s.value = '40';
    s.dispatchEvent(new Event('input', { bubbles: true }));
  });
  verifier((await p.locator('#panneau .suite-passage').textContent()).includes('Le fondu passe'), 'la suite du passage paraît sans redessiner');

  // A held slider keeps the panel; the redraw comes once on release.
  const force = p.locator('#panneau .curseur').filter({ hasText: 'Force de la lumière' }).locator('input');
  await force.scrollIntoViewIfNeeded();
  const boite = await force.boundingBox();
  await p.mouse.move(boite.x + 10, boite.y + boite.height / 2);
  await p.mouse.down();
  const avant = await p.evaluateHandle(() => document.querySelector('#panneau h2'));
  await p.evaluate(() => rendrePanneau());
  verifier(await p.evaluate((h) => h.isConnected, avant), 'un curseur tenu empêche de redessiner le panneau');
  await p.mouse.up();
  verifier(!(await p.evaluate((h) => h.isConnected, avant)), 'le panneau est redessiné au relâchement');

  // Keyboard order.
  await p.focus('.carte-lampe[data-id="l1"]');
  await p.keyboard.press('Alt+ArrowRight');
  const ordre = await p.evaluate(() => D.lampes.map((l) => l.id).join(','));
  verifier(ordre === 'l2,l1,l3,l4,l5,l6', 'Alt + Droite déplace la lampe : ' + ordre);
  verifier((await p.textContent('#message')).includes('Face jardin\u00a0: 2e place sur 6.'), 'message du nouveau rang');
  await p.focus('.carte-lampe[data-id="l2"]');
  await p.keyboard.press('Alt+ArrowLeft');
  verifier((await p.evaluate(() => D.lampes[0].id)) === 'l2', 'Alt + Gauche sur la première ne fait rien');

  // Drag a card.
  const a = await p.locator('.carte-lampe[data-id="l2"]').boundingBox();
  const b = await p.locator('.carte-lampe[data-id="l4"]').boundingBox();
  await p.mouse.move(a.x + 40, a.y + 40);
  await p.mouse.down();
  await p.mouse.move(a.x + 44, a.y + 42);
  await p.mouse.move(b.x + b.width / 2, b.y + b.height / 2, { steps: 8 });
  await p.waitForTimeout(100);
  await p.screenshot({ path: path.join(sortie, 'lampes-glisse.png') });
  await p.mouse.up();
  await p.waitForTimeout(200);
  const apres = await p.evaluate(() => D.lampes.map((l) => l.id).join(','));
  verifier(apres === 'l1,l3,l4,l2,l5,l6', 'glisser une carte change l’ordre : ' + apres);
  verifier((await p.textContent('#panneau h2')) !== 'L’arche', 'une carte glissée n’est pas choisie');

  // Strobe, blackout.
  await p.click('#strobe');
  await p.waitForTimeout(50);
  verifier((await p.getAttribute('#strobe', 'aria-pressed')) === 'true', 'strobe allumé');
  await p.screenshot({ path: path.join(sortie, 'strobe.png') });
  await p.click('#strobe');
  await p.waitForTimeout(50);
  await p.click('#noir');
  verifier((await p.textContent('#noir-nom')) === 'Rallumer', 'le bouton noir change avant la réponse');

  // Plan.
  await p.click('.rail-lien[data-vue="plan"]');
  await p.waitForTimeout(300);
  await p.click('#noir');
  await p.waitForTimeout(300);
  verifier((await p.textContent('#titre-vue')) === 'Plan de la salle', 'titre du plan');
  verifier((await p.locator('.plan-lampe').count()) === 8, 'huit copies sur le plan');
  await p.screenshot({ path: path.join(sortie, 'plan.png') });
  const copie = await p.locator('.plan-lampe[data-exemplaire="l1"]').boundingBox();
  await p.mouse.move(copie.x + copie.width / 2, copie.y + copie.height / 2);
  await p.mouse.down();
  await p.mouse.move(copie.x + 200, copie.y + 150, { steps: 5 });
  await p.mouse.up();
  const place = await p.evaluate(() => D.plan.l1);
  verifier(place && place.x > 0.3 && place.y > 0.3, 'glisser une lampe la pose au plan ' + JSON.stringify(place));
  verifier((await p.textContent('#panneau h2')) === 'Face jardin', 'lâcher une lampe la choisit');
  await p.focus('.plan-lampe[data-exemplaire="l2~2"]');
  await p.keyboard.press('Shift+ArrowUp');
  const copies = await p.evaluate(() => [D.plan.l2, D.plan['l2~2'], D.plan['l2~3']]);
  verifier(copies.every(Boolean), 'déplacer une copie fige les places des autres');

  // Close request.
  await p.evaluate(() => window.__emettre('fermeture-demandee', null));
  await p.waitForTimeout(100);
  verifier((await p.textContent('#fenetre h2')) === 'Fermer Orvanel\u00a0?', 'la fermeture demande confirmation');
  await p.screenshot({ path: path.join(sortie, 'fermer.png') });
  await p.keyboard.press('Escape');
  verifier(await p.locator('#fenetre').isHidden(), 'Échap laisse le programme ouvert');
  await p.evaluate(() => window.__emettre('fermeture-demandee', null));
  await p.click('#fenetre .principal');
  await p.waitForTimeout(100);
  verifier((await appels(p, 'quitter')).length === 1, 'Fermer et éteindre appelle quitter');

  // A tenacious window refuses the close.
  await p.evaluate(() => fenetre('Ajouter une lampe', el('input', { type: 'text' }), [{ texte: 'Annuler' }], { tenace: true }));
  await p.evaluate(() => window.__emettre('fermeture-demandee', null));
  verifier((await p.textContent('#fenetre .boite-message')).includes('Enregistrez ou annulez d’abord'), 'fenêtre tenace : la phrase dans la fenêtre');
  await p.keyboard.press('Escape');
  verifier((await p.textContent('#fenetre .boite-message')).includes('Fermer sans enregistrer\u00a0?'), 'Échap sur une fenêtre tenace demande');
  await p.click('#fenetre .boite-message .danger');
  verifier(await p.locator('#fenetre').isHidden(), 'Fermer sans enregistrer ferme');

  // A slow window action shows its waiting word.
  await p.evaluate(() => fenetre('Lente', null, [{ texte: 'Faire', principal: true, attente: 'Un moment…', action: () => new Promise((ok) => setTimeout(ok, 600)) }]));
  await p.click('#fenetre .principal');
  await p.waitForTimeout(300);
  verifier((await p.textContent('#fenetre .principal')) === 'Un moment…', 'mot d’attente après 150 ms');
  await p.waitForTimeout(500);
  verifier(await p.locator('#fenetre').isHidden(), 'la fenêtre se ferme à la réponse');

  // Phone events.
  await p.evaluate(() => window.__emettre('telecommande', { quoi: 'general', valeur: 40 }));
  verifier((await p.textContent('#general-valeur')) === '40 %', 'le niveau d’un téléphone suit');
  await p.evaluate(() => window.__emettre('telecommande', { quoi: 'appaire', nom: 'Pixel', adresse: '127.0.0.9' }));
  verifier((await p.textContent('#message')) === 'Téléphone ajouté\u00a0: Pixel (adresse 127.0.0.9). Il peut maintenant piloter les feltanes.', 'message d’appairage');
  verifier(p.erreurs.length === 0, 'aucune erreur pendant la visite ' + JSON.stringify(p.erreurs));
  await p.context().close();
}

// 2. A refused strobe leaves the button and shows the refusal.
{
  const p = await page('?echec=strobe');
  await p.click('#strobe');
  await p.waitForTimeout(100);
  verifier((await p.getAttribute('#strobe', 'aria-pressed')) === 'false', 'strobe refusé : bouton inchangé');
  verifier((await p.textContent('#message')).startsWith('Un acte joue'), 'strobe refusé : phrase montrée');
  await p.context().close();
}

// 3. A failed start saves nothing, ever.
{
  const p = await page('?echec=donnees');
  verifier((await p.textContent('#message')).startsWith('Démarrage impossible\u00a0: Le document ne peut pas être lu'), 'échec du démarrage montré');
  verifier((await appels(p, 'apercu')).length === 0, 'aucun aperçu après un échec');
  await p.evaluate(() => window.__emettre('telecommande', { quoi: 'general', valeur: 10 }));
  await p.evaluate(() => { enregistrerBientot(); enregistrer(); });
  await p.waitForTimeout(1000);
  verifier((await appels(p, 'enregistrer')).length === 0, 'rien n’est jamais enregistré après un échec');
  await p.screenshot({ path: path.join(sortie, 'echec.png') });
  await p.context().close();
}

// 4. Without lamps; then the smallest window.
{
  const p = await page('?vide=1');
  verifier((await p.textContent('#sous-titre-vue')) === '', 'sans lampe : sous-titre vide');
  verifier(await p.locator('#panneau').isHidden(), 'sans lampe : panneau caché');
  verifier(await p.locator('#noir').isHidden(), 'sans lampe : bouton noir caché');
  await p.screenshot({ path: path.join(sortie, 'accueil.png') });
  await p.context().close();
}
{
  const p = await page('', { width: 1024, height: 620 }, { reducedMotion: 'reduce' });
  await p.screenshot({ path: path.join(sortie, 'petit.png') });
  await p.click('.rail-lien[data-vue="plan"]');
  await p.waitForTimeout(200);
  await p.screenshot({ path: path.join(sortie, 'petit-plan.png') });
  await p.context().close();
}
{
  const p = await page('', { width: 1700, height: 1000 });
  await p.screenshot({ path: path.join(sortie, 'grand.png') });
  await p.context().close();
}

// 5. Ambiances, motors, declaring a lamp, the settings page, the type editor and the box.
{
  const p = await page();
  const texte = (sel) => p.textContent(sel);
  await p.click('#ambiances .bouton.principal');
  await p.waitForTimeout(200);
  verifier((await p.locator('#ambiances .ambiance').count()) === 2, 'ambiances de départ ajoutées');
  verifier((await texte('#message')).startsWith('2 ambiances de départ'), 'message des ambiances ajoutées');
  await p.keyboard.press('2');
  await p.waitForTimeout(100);
  const lancee = (await appels(p, 'appliquer')).pop();
  verifier(lancee && lancee[1].ambiance === 'depart-fete' && lancee[1].fondu === 2, 'la touche 2 lance la 2e ambiance');
  verifier((await p.locator('#ambiances .ambiance.en-cours').count()) === 1, 'l’ambiance lancée est marquée');
  await p.click('#garder');
  await p.fill('#fenetre input', 'Entrée');
  await p.keyboard.press('3');
  verifier((await p.inputValue('#fenetre input')) === 'Entrée3', 'un chiffre tapé dans un nom ne lance rien');
  await p.keyboard.press('Enter');
  await p.waitForTimeout(200);
  verifier((await p.locator('#ambiances .ambiance').count()) === 3, 'Garder cette ambiance ajoute une ambiance');
  await p.screenshot({ path: path.join(sortie, 'ambiances.png') });

  await p.click('.carte-lampe[data-id="l5"]');
  verifier((await p.locator('#panneau .bascule-moteur').count()) === 5, 'la section Moteurs montre moteurs, figures et boutons');
  await p.click('#panneau .bascule-moteur[data-rotation="bras1"]');
  await p.waitForTimeout(150);
  await p.click('#panneau .bascule-moteur[data-rotation="brasVague"]');
  await p.waitForTimeout(200);
  verifier((await p.getAttribute('#panneau .bascule-moteur[data-rotation="bras1"]', 'aria-pressed')) === 'false', 'une danse arrête le moteur du bras');
  verifier((await p.getAttribute('#panneau .bascule-moteur[data-rotation="brasVague"]', 'aria-pressed')) === 'true', 'la danse tourne');
  verifier((await appels(p, 'rotation')).length === 2, 'deux appels de rotation');
  await p.evaluate(() => document.querySelector('#panneau .section').scrollIntoView());
  await p.screenshot({ path: path.join(sortie, 'moteurs.png') });

  await p.click('.carte-ajouter');
  await p.fill('#fenetre input[type="search"]', 'LYRE');
  verifier((await p.locator('#fenetre .carte-fiche[data-fiche]').count()) === 1, 'la recherche de fiche ignore la casse');
  await p.screenshot({ path: path.join(sortie, 'ajouter-etape1.png') });
  await p.click('#fenetre .carte-fiche[data-fiche="lyre"]');
  await p.click('#fenetre [data-role="suivant"]');
  await p.waitForTimeout(200);
  verifier((await p.inputValue('#fenetre .champ-adresse')) === '110', 'adresse libre proposée');
  verifier((await p.inputValue('#fenetre input[type="text"]')) === 'Lyre spot 2', 'nom proposé avec le rang');
  await p.fill('#fenetre .champ-adresse', '257');
  verifier((await p.locator('#fenetre .levier.leve').count()) === 2, 'adresse 257 : deux interrupteurs levés');
  await p.fill('#fenetre .champ-adresse', '503');
  verifier((await texte('#fenetre .alerte-texte')) === 'L’adresse va de 1 à 502 (la lampe prend 11 canaux).', 'adresse hors de l’univers');
  verifier(await p.locator('#fenetre [data-role="suivant"]').isDisabled(), 'bouton suivant désactivé');
  await p.fill('#fenetre .champ-adresse', '25');
  verifier((await texte('#fenetre .avertissement')).startsWith('Chevauche Lyre cour'), 'avertissement de chevauchement');
  await p.screenshot({ path: path.join(sortie, 'ajouter-etape2.png') });
  await p.fill('#fenetre .champ-adresse', '300');
  await p.click('#fenetre [data-role="suivant"]');
  await p.waitForTimeout(300);
  verifier((await texte('#fenetre h2')) === 'Lyre spot 2 est ajoutée', 'étape 3 : la lampe est ajoutée');
  verifier((await appels(p, 'reperer')).some((a) => a[1].id && a[1].id.startsWith('l')), 'la nouvelle lampe clignote');
  await p.screenshot({ path: path.join(sortie, 'ajouter-etape3.png') });
  await p.click('#fenetre .principal');
  verifier((await p.locator('.carte-lampe').count()) === 7, 'la lampe ajoutée a sa carte');

  await p.click('.rail-lien[data-vue="reglages"]');
  await p.waitForTimeout(200);
  verifier((await texte('.compte-canaux')) === '65 canaux pris sur 512', 'canaux pris comptés une fois par lampe : ' + (await texte('.compte-canaux')));
  await p.screenshot({ path: path.join(sortie, 'reglages-lampes.png') });
  await p.click('.ligne-reglages >> nth=0 >> text=Essayer');
  await p.waitForTimeout(100);
  verifier((await appels(p, 'essai')).pop()[1].valeurs.length === 7, 'essai : une valeur par canal');
  await p.evaluate(() => window.__emettre('telecommande', { quoi: 'essai-arrete' }));
  verifier(await p.locator('#fenetre').isHidden(), 'un téléphone ferme la fenêtre d’essai');
  await p.click('text=Créer une fiche');
  await p.waitForTimeout(100);
  const roles = p.locator('#fenetre .lignes-canaux select');
  await roles.nth(0).selectOption('pan');
  await roles.nth(1).selectOption('pan');
  await p.waitForTimeout(400);
  verifier((await p.locator('#fenetre .ligne-canal.souci').count()) === 2, 'deux pan sur la zone 0 : bordures rouges');
  verifier((await texte('#fenetre .resume-fiche')).includes('deux canaux'), 'le refus du shell dans le résumé');
  verifier((await p.inputValue('#fenetre .lignes-canaux input[type="text"] >> nth=0')) === 'Pan', 'le nom suit le rôle');
  await p.screenshot({ path: path.join(sortie, 'fiche.png') });
  await p.click('#fenetre .boite-boutons >> text=Annuler');

  await p.click('.menu-reglages >> text=Boîtier DMX');
  await p.waitForTimeout(300);
  await p.screenshot({ path: path.join(sortie, 'reglages-boitier.png') });
  await p.click('text=Changer de boîtier');
  await p.waitForTimeout(300);
  await p.screenshot({ path: path.join(sortie, 'boitier-choix.png') });
  await p.click('#fenetre .carte-boitier[data-boitier="+reseau"]');
  await p.click('#fenetre [data-role="suivant"]');
  await p.waitForTimeout(300);
  verifier((await texte('#fenetre .noeud-nom')) === '<b>Nœud</b> — adresse 127.0.0.9', 'le nom d’un nœud est du texte brut');
  await p.screenshot({ path: path.join(sortie, 'boitier-reseau.png') });
  await p.click('#fenetre .carte-noeud .principal');
  await p.waitForTimeout(400);
  verifier((await appels(p, 'boitier_essayer')).pop()[1].choix.univers === 0, 'le nœud est mis à l’essai sur sa 1re sortie');
  await p.screenshot({ path: path.join(sortie, 'boitier-essai.png') });
  await p.click('#fenetre .boite-boutons >> text=Annuler');
  await p.waitForTimeout(200);
  verifier((await appels(p, 'boitier_essayer')).pop()[1].choix === null, 'fermer la fenêtre finit l’essai');
  await p.click('text=Trouver ce qui ne va pas');
  await p.waitForTimeout(300);
  await p.click('#fenetre >> text=Je n’y arrive pas');
  await p.waitForTimeout(200);
  verifier((await p.inputValue('#fenetre textarea')).startsWith('Orvanel 0.14.5'), 'le résumé du boîtier');
  await p.screenshot({ path: path.join(sortie, 'boitier-resume.png') });
  await p.click('#fenetre .principal');

  await p.click('.menu-reglages >> text=Sauvegardes');
  await p.waitForTimeout(200);
  verifier((await p.locator('.page-reglages .puce').allTextContents()).join(',') === 'Aujourd’hui,Hier', 'marques Aujourd’hui et Hier');
  await p.screenshot({ path: path.join(sortie, 'reglages-sauvegardes.png') });
  await p.click('.menu-reglages >> text=Ambiances');
  await p.waitForTimeout(100);
  await p.screenshot({ path: path.join(sortie, 'reglages-ambiances.png') });
  await p.click('.menu-reglages >> text=À propos');
  await p.waitForTimeout(100);
  verifier((await texte('.a-propos strong')) === '0.14.5', 'la version dans À propos');
  verifier(p.erreurs.length === 0, 'aucune erreur pendant la visite des réglages ' + JSON.stringify(p.erreurs));
  await p.context().close();
}
{
  const p = await page('?vide=1&boitier=');
  verifier((await p.textContent('#boitier-texte')) === 'Boîtier à choisir', 'puce : boîtier à choisir');
  verifier((await p.textContent('.accueil-boitier')).startsWith('Un boîtier USB est branché'), 'accueil : la phrase du boîtier');
  await p.screenshot({ path: path.join(sortie, 'accueil-boitier.png') });
  await p.context().close();
}

await navigateur.close();
serveur.close();
console.log(echecs.length ? echecs.length + ' échec(s)' : 'tout est bon', '— captures dans', sortie);
process.exit(echecs.length ? 1 : 0);
