// Pure rules of music dropped on the window: the texts, the lists read from the shell's
// "musiques-deposees" payload, and where a hover or a drop goes given the screen shown, an
// open window holding work and whether evenings can take musics. No page element, no bridge.

const TEXTES = Object.freeze({
  voile: 'Lâchez la musique ici : Orvanel en fera un acte.',
  plusieursTitre: 'Plusieurs musiques',
  plusieurs: (n) => 'Vous avez déposé ' + n + ' musiques. Pour les passer l’une après l’autre, chacune avec ses feltanes, préparez une soirée.',
  preparer: 'Préparer une soirée',
  annuler: 'Annuler',
  plusieursSansSoiree: 'Créez un acte par musique, ou attendez l’écran Soirée.',
  ailleurs: 'Déposez vos musiques sur l’écran Spectacle ou sur l’écran Soirée.',
  tenace: 'Enregistrez ou annulez d’abord la fenêtre ouverte : ce que vous y avez saisi serait perdu.',
});

// The non-empty texts of an array, in order; anything else reads as an empty list.
function listeDeposee(valeur) {
  return Array.isArray(valeur) ? valeur.filter((v) => typeof v === 'string' && v !== '') : [];
}

// What a drag over the window shows. `ecran`: the screen shown; `occupee`: a window holding
// work is open; `soirees`: the evening screen is there and takes musics.
function survolDepot(ecran, occupee, soirees) {
  return {
    voile: ecran === 'spectacle' && !occupee,
    ligneSoiree: ecran === 'soiree' && !occupee && soirees,
  };
}

// Where a drop goes. Answers { action, musiques, refusees } with action one of:
// 'ignorer', 'soiree', 'tenace', 'ailleurs', 'refusees', 'plusieursSansSoiree', 'plusieurs', 'une'.
function routageDepot(charge, ecran, occupee, soirees) {
  if (!charge || typeof charge !== 'object' || Array.isArray(charge)) return { action: 'ignorer', musiques: [], refusees: [] };
  const musiques = listeDeposee(charge.musiques);
  const refusees = listeDeposee(charge.refusees);
  const decision = (action) => ({ action, musiques, refusees });
  if (!musiques.length && !refusees.length) return decision('ignorer');
  if (ecran === 'soiree' && soirees) return decision(occupee ? 'tenace' : 'soiree');
  if (ecran !== 'spectacle') return decision('ailleurs');
  if (!musiques.length) return decision('refusees');
  if (occupee) return decision('tenace');
  if (musiques.length > 1) return decision(soirees ? 'plusieurs' : 'plusieursSansSoiree');
  return decision('une');
}

