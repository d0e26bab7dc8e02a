// The troubleshooting window "Cherchons ensemble": one cause at a time, always forwards
// (nothing chosen, the box held by another program, the box not seen, the neighbouring
// universe, the orders reaching the box), ending with a summary to copy for whoever helps.

async function depannerBoitier(lampe, options = {}) {
  const w = nouvelleFenetreBoitier(TB.depannerTitre);
  w.essai = options.essai || null;
  const id = lampe && typeof lampe === 'object' ? lampe.id : lampe;
  const lampes = lampesDeclarees();
  w.lampe = lampes.some((l) => l.id === id) ? id : lampes.length ? lampes[0].id : null;
  await catalogueBoitier();
  const v = await etatEnPlaceBoitier();
  const possibles = BC.causes(v);
  montrerCause(w, possibles[0] === 'voisin' ? BC.causeSuivante('voisin', possibles) : possibles[0], v);
}

function lampeDepannage(w) {
  return lampesDeclarees().find((l) => l.id === w.lampe) || null;
}

function boutonsDepannage(w, ...autres) {
  return [{ texte: w.essai ? TB.annuler : TB.fermer }, ...autres];
}

function etapeDepannage(w, contenu, boutons) {
  ouvrirEtape(w, { contenu, boutons, tenace: !!w.essai });
}

const jyArrivePas = (w) => ({ texte: TB.jyArrivePas, action: () => { resumeDepannage(w); } });

function montrerCause(w, cause, v) {
  const l = lampeDepannage(w);
  const reessayer = { texte: cause === 'occupe' ? TB.c1Bouton : TB.reessayer, principal: true, action: () => reessayerDepannage(w, cause) };
  if (cause === 'rienChoisi') {
    etapeDepannage(w, el('p', { texte: (v && v.texte) || TB.aucunChoisi }),
      [{ texte: TB.fermer }, { texte: TB.choisirMonBoitier, principal: true, action: () => { choisirBoitier(); } }]);
  } else if (cause === 'occupe') {
    etapeDepannage(w, [el('h3', { texte: TB.c1[0] }), el('p', { texte: TB.c1[1] })], boutonsDepannage(w, jyArrivePas(w), reessayer));
  } else if (cause === 'absent') {
    const reseau = !!(v && v.modele && v.modele.liaison === 'reseau');
    etapeDepannage(w, reseau
      ? [el('h3', { texte: TB.c2Reseau[0] }), el('p', { texte: TB.c2Reseau[1] }), banniereNouvelleAdresse(v)]
      : [el('h3', { texte: TB.c2[0] }), el('p', { texte: TB.c2[1] }), el('p', { classe: 'aide', texte: TB.c2[2] })],
    boutonsDepannage(w, jyArrivePas(w), reessayer));
  } else if (cause === 'voisin') {
    universVoisin(w, v);
  } else if (cause === 'ordres' && !l) {
    etapeDepannage(w, [el('h3', { texte: TB.c4 }), el('p', { texte: TB.pret })], boutonsDepannage(w, {
      texte: TB.premiereLampe, principal: true,
      action: async () => {
        if (w.essai && !(await garderBoitier(w.essai))) return false;
        ajouterLampe();
        return true;
      },
    }));
  } else if (cause === 'ordres') {
    const m = v && v.modele;
    const openDmx = m && m.liaison === 'usb' && m.statut === 'conforme';
    etapeDepannage(w, [el('h3', { texte: TB.c4 }), el('p', { texte: TB.c4Lampe(l.adresse, BC.canaux(canauxDe(l))) }),
      openDmx ? el('p', { classe: 'aide', texte: TB.c4OpenDmx }) : null], boutonsDepannage(w, jyArrivePas(w), reessayer));
  } else {
    resumeDepannage(w);
  }
}

async function reessayerDepannage(w, montree) {
  const v = await etatEnPlaceBoitier();
  const possibles = BC.causes(v);
  if ((montree === 'occupe' || montree === 'absent') && possibles.includes(montree)) {
    message(v ? v.texte : TB.aucunChoisi);
    return false;
  }
  const bloquante = possibles.find((c) => ['rienChoisi', 'occupe', 'absent'].includes(c));
  if (bloquante) montrerCause(w, bloquante, v);
  else if (!lampeDepannage(w)) montrerCause(w, 'ordres', v);
  else {
    await faireClignoter(w.lampe);
    questionDepannage(w, { cause: montree });
  }
  return false;
}

// "Does the lamp blink now?" — "Non" goes to the next cause, "Oui" keeps the choice.
function questionDepannage(w, { cause, titre = null, choix = null, succes = TB.regle, defaire = null }) {
  const l = lampeDepannage(w);
  etapeDepannage(w, [titre ? el('h3', { texte: titre }) : null, el('p', {}, el('strong', { texte: TB.clignote(l ? l.nom : '') }), ' ', TB.question)],
    boutonsDepannage(w,
      {
        texte: TB.nonCourt,
        action: async () => {
          if (defaire) await defaire();
          const v = await etatEnPlaceBoitier();
          montrerCause(w, BC.causeSuivante(cause, BC.causes(v)), v);
          return false;
        },
      },
      {
        texte: TB.ouiCourt, principal: true,
        action: async () => {
          const base = choix || w.essai || BC.choixDeVue(derniereVueBoitier && derniereVueBoitier.choix);
          if (!(await garderBoitier(Object.assign({}, base, { confirme: BC.aujourdhui() })))) return false;
          message(succes, 'ok');
          return true;
        },
      }));
}

// The neighbouring universe of an address typed by hand (universes 0 and 1 only).
async function universVoisin(w, v) {
  const base = w.essai || BC.choixDeVue(v && v.choix);
  const u = BC.voisin(base.univers);
  if (u === null || !lampeDepannage(w)) {
    montrerCause(w, BC.causeSuivante('voisin', BC.causes(v)), v);
    return;
  }
  etapeDepannage(w, enAttente(TB.c3), boutonsDepannage(w));
  const avant = w.essai;
  const essai = Object.assign({}, base, { univers: u });
  try {
    garderVue(await invoke('boitier_essayer', { choix: essai }));
  } catch (e) {
    message(e, 'erreur');
    return;
  }
  essaiBoitier = essai;
  if (w.ferme) {
    annulerEssaiBoitier();
    return;
  }
  await etatEnPlaceBoitier();
  invoke('reperer', { id: w.lampe }).catch(() => {});
  questionDepannage(w, {
    cause: 'voisin', titre: TB.c3, choix: essai, succes: TB.cEtaitCela,
    defaire: async () => {
      if (avant) {
        essaiBoitier = avant;
        await invoke('boitier_essayer', { choix: avant }).catch(() => {});
      } else {
        await annulerEssaiBoitier();
      }
    },
  });
}

async function resumeDepannage(w) {
  const zone = el('textarea', { classe: 'resume-boitier selectionnable', rows: 9, readonly: true, spellcheck: 'false', 'aria-label': TB.c5[0] });
  etapeDepannage(w, [el('h3', { texte: TB.c5[0] }), el('p', { texte: TB.c5[1] }), zone], [
    {
      texte: TB.copier, libre: true,
      action: async () => {
        try {
          await navigator.clipboard.writeText(zone.value);
          message(TB.copie, 'ok');
        } catch (e) {
          zone.focus();
          zone.select();
          message(TB.copieAMain);
        }
        return false;
      },
    },
    { texte: TB.fermer, principal: true },
  ]);
  try {
    const texte = await invoke('boitier_resume', w.lampe ? { lampe: w.lampe } : {});
    zone.value = typeof texte === 'string' ? texte : '';
  } catch (e) {
    zone.value = texteEchec(e);
  }
}
