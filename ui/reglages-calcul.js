// Pure rules of the settings page: the day of a backup read from its name and written in
// French, the "today" and "yesterday" marks, the channels taken in the universe, the line
// of address problems and the fade between ambiances in words.
// No page element and no bridge here, so the tests can run them apart.

// The day of a backup "donnees-YYYY-MM-DD.json" as a local date, or null.
function jourDeSauvegarde(nom) {
  const m = /^donnees-(\d{4})-(\d{2})-(\d{2})\.json$/.exec(String(nom));
  if (!m) return null;
  const jour = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  return jour.getMonth() === Number(m[2]) - 1 && jour.getDate() === Number(m[3]) ? jour : null;
}

// "lundi 3 mars 2025": weekday, day, month and year, in words where French has them.
function jourEnClair(jour) {
  return jour.toLocaleDateString('fr-FR', { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' });
}

function majuscule(texte) {
  return texte ? texte.charAt(0).toUpperCase() + texte.slice(1) : texte;
}

// "Aujourd’hui", "Hier" or null: the difference of the local midnights in days, rounded,
// since a day of a clock change lasts 23 or 25 hours.
function marqueJour(jour, maintenant = new Date()) {
  const minuit = (d) => new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
  const ecart = Math.round((minuit(maintenant) - minuit(jour)) / 86400000);
  if (ecart === 0) return 'Aujourd’hui';
  if (ecart === 1) return 'Hier';
  return null;
}

// The channels taken: each declared lamp counts its type's channels once, whatever its
// copies.
function texteCanauxPris(lampes, canaux) {
  const n = (Array.isArray(lampes) ? lampes : []).reduce((s, l) => s + canaux(l), 0);
  return n > 0 ? nbCanaux(n) + ' pris sur 512' : 'aucun canal pris sur 512';
}

// "A : chevauche B · C : fiche introuvable.", or the empty text.
function ligneSoucis(lampes, soucis) {
  const morceaux = (Array.isArray(lampes) ? lampes : []).filter((l) => soucis.has(l.id)).map((l) => {
    const s = soucis.get(l.id);
    return l.nom + ' : ' + s.charAt(0).toLowerCase() + s.slice(1);
  });
  return morceaux.length ? morceaux.join(' · ') + '.' : '';
}

// The fade between ambiances: "d’un coup" at 0, else "1,5 s".
function fonduTexte(v) {
  return v > 0 ? String(v).replace('.', ',') + ' s' : 'd’un coup';
}

// ---- The phone section.

// A pairing code as it shows: three digits, a space, three digits ("000 042").
function codeEnClair(code) {
  const c = String(code || '');
  return c.length === 6 ? c.slice(0, 3) + ' ' + c.slice(3) : c;
}

// What decides whether the live zone is rebuilt: the server's text, the address, the code and
// the phones (the countdown alone only changes its own text).
function signatureTelephone(etat) {
  const e = etat && typeof etat === 'object' ? etat : {};
  return JSON.stringify([e.marche, e.adresse, e.code, e.telephones]);
}

// The day a phone was added, from Unix seconds: "14/12/2026".
function jourAjoutTelephone(secondes) {
  const s = typeof secondes === 'number' && Number.isFinite(secondes) ? secondes : 0;
  return new Date(s * 1000).toLocaleDateString('fr-FR', { day: '2-digit', month: '2-digit', year: 'numeric' });
}
