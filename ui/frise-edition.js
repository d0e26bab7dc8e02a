// Editing the act: placing a tile as a block, moving and stretching blocks, removing, copying,
// pasting and duplicating them. Every change goes through the show page's queue. Reads the
// tracks, the selection and the clipboard (`etat.pressePapier`).
// Shared state it reads or changes: etat.compteur, etat.echelle, etat.index, etat.panneauOuvert,
// etat.pressePapier, etat.selection.

(() => {
  const F = FriseCommun;
  const { C, SANS_FICHE, PAS_DE_PLACE, lampesDoc, analyseDe, longueur, pisteDe, lampeSansFiche, etat } = F;

  // ---- Changes.

  function voieDe(a, id, creer) {
    a.voies = a.voies || [];
    let v = a.voies.find((x) => C.voieDeLaLampe(x, id));
    if (!v && creer) {
      const l = lampesDoc().find((x) => x.id === id);
      v = { id: 'v-' + id, nom: l ? l.nom : id, lampes: [id], muette: false, blocs: [] };
      a.voies.push(v);
    }
    return v;
  }

  // Lamp blocks take their new instants in their lane; whole-room blocks go through the
  // cue marks. Keys that move are followed by the selection.
  function appliquerInstants(a, changes) {
    const L = longueur(a);
    const salle = changes.filter((c) => c.piste === 'salle');
    if (salle.length) {
      const blocs = C.blocsDeSalle(a.reperes || [], L);
      for (const c of salle) {
        const b = blocs.find((x) => x.cle === c.cle);
        if (b) Object.assign(b, { debut: c.debut, duree: c.duree });
      }
      a.reperes = C.momentsDeSalle(blocs, L);
    }
    for (const v of a.voies || []) {
      for (const b of v.blocs || []) {
        const c = changes.find((x) => x.piste !== 'salle' && x.cle === b.id && C.voieDeLaLampe(v, x.piste));
        if (c) Object.assign(b, { debut: c.debut, duree: c.duree });
      }
      if (v.blocs) v.blocs.sort((x, y) => x.debut - y.debut);
    }
    return a;
  }

  function nouveauxInstants(changes) {
    for (const c of changes) {
      if (c.piste === 'salle' && etat.selection.has(c.cle)) {
        etat.selection.delete(c.cle);
        etat.selection.add('s' + Math.round(C.arrondir(c.debut) * 1000));
      }
    }
    return changerActe((a) => appliquerInstants(a, changes));
  }

  const nouvelId = () => 'b-' + Date.now().toString(36) + '-' + (etat.compteur += 1);
  const TEXTES_REFUS = {
    uneCouleur: 'Cette lampe n’a qu’une couleur.',
    neBougePas: 'Cette lampe ne bouge pas.',
  };

  function lampesAvecCapacites() {
    return lampesDoc().map((l) => ({ id: l.id, caps: capacites(l) }));
  }

  // Evaluates a drop of `tuile` at `t` on track `p` of act `a`: a refusal, or the way to
  // apply it to a copy of the act.
  function evaluerPose(p, tuileP, t, a, idNeuf = null) {
    if (!p.modifiable) return { refus: p.texte };
    if (lampeSansFiche(p)) return { refus: SANS_FICHE };
    const L = longueur(a);
    const seuil = 8 / etat.echelle;
    if (p.sorte === 'salle') {
      const tous = C.blocsDeSalle(a.reperes || [], L);
      const montres = C.blocsMontres(tous);
      const plan = C.planDePose(tous, t, { longueur: L, seuil, duree: null });
      if (!plan) return { refus: PAS_DE_PLACE };
      const sur = plan.sur ? montres.find((b) => b.cle === plan.sur) : null;
      const r = C.sceneDeTuile(tuileP, sur && plan.sorte !== 'neuf' ? sur.scene : {}, lampesAvecCapacites(), DEFAUT_REGLAGE, sur ? sur.nom : '');
      if (r.noir) {
        if (!sur) return { refus: 'Ici, la salle est déjà éteinte.' };
        if (plan.sorte === 'remplace') {
          return { plan, cle: null, appliquer: (x) => { x.reperes = C.momentsDeSalle(tous.filter((b) => b.cle !== sur.cle), L); } };
        }
        return {
          plan,
          cle: sur.cle,
          appliquer: (x) => {
            const blocs = tous.map((b) => (b.cle === sur.cle ? { ...b, duree: C.auMillieme(plan.debut - b.debut), noirApres: true, depart: passage } : b));
            x.reperes = C.momentsDeSalle(blocs, L);
          },
        };
      }
      const cle = plan.sorte === 'remplace' ? sur.cle : 's' + Math.round(plan.debut * 1000);
      const contenu = plan.sorte === 'remplace' ? { nom: r.nom, scene: r.scene }
        : { cle, nom: r.nom, scene: r.scene, arrivee: passage, depart: passage, noirApres: false, ouvert: false };
      return { plan, cle, appliquer: (x) => { x.reperes = C.momentsDeSalle(C.appliquerPose(tous, plan, contenu), L); } };
    }
    const voie = (a.voies || []).find((v) => C.voieDeLaLampe(v, p.cle));
    const blocs = (voie ? voie.blocs || [] : []).map((b) => ({ ...b, cle: b.id }));
    const an = analyseDe(a);
    const plan = C.planDePose(blocs, t, { longueur: L, seuil, duree: C.dureeParDefaut(t, an ? an.temps : []) });
    if (!plan) return { refus: PAS_DE_PLACE };
    const sur = plan.sur ? blocs.find((b) => b.cle === plan.sur) : null;
    const base = sur ? { ...DEFAUT_REGLAGE, ...sur.reglage } : C.reglageDessous(a, p.cle, plan.debut, DEFAUT_REGLAGE);
    const r = C.contenuDeTuile(tuileP, base, capacites(p.lampe), DEFAUT_REGLAGE, p.cle);
    if (r.refus) {
      if (r.refus === 'nAllumePas') return { refus: '« ' + tuileP.nom + ' » n’allume pas cette lampe. Pour l’éteindre, glissez « Noir ».' };
      return { refus: TEXTES_REFUS[r.refus] || PAS_DE_PLACE };
    }
    if (plan.sorte === 'remplace') {
      return { plan, cle: sur.cle, appliquer: (x) => { voieDe(x, p.cle, true).blocs = C.appliquerPose(blocs, plan, { reglage: r.reglage }).map(C.sansCle); } };
    }
    const id = idNeuf || nouvelId();
    const contenu = { id, cle: id, debut: plan.debut, duree: plan.duree, nom: '', reglage: r.reglage, arrivee: passage, depart: passage, boutons: sur ? cloner(sur.boutons || []) : [] };
    return { plan, cle: id, appliquer: (x) => { voieDe(x, p.cle, true).blocs = C.appliquerPose(blocs, plan, contenu).map(C.sansCle); } };
  }

  function poser(p, tuileP, t) {
    const ev = evaluerPose(p, tuileP, t, acteChoisi);
    if (ev.refus) {
      message(ev.refus);
      return Promise.resolve(false);
    }
    if (ev.cle) etat.selection = new Set([ev.cle]);
    etat.panneauOuvert = etat.selection.size > 0;
    const idNeuf = p.sorte === 'lampe' && ev.plan.sorte !== 'remplace' ? ev.cle : null;
    return changerActe((a) => {
      const encore = evaluerPose(p, tuileP, t, a, idNeuf);
      if (!encore.refus) encore.appliquer(a);
    });
  }

  function cliquerTuile(t) {
    if (['ambiance', 'noir', 'scene'].includes(t.sorte)) {
      ajouterMoment(t.nom, t.sorte === 'noir' ? {} : t.scene);
      return;
    }
    const seul = etat.selection.size === 1 ? etat.index.get([...etat.selection][0]) : null;
    if (!seul || seul.piste.sorte !== 'lampe') {
      message('Glissez cette tuile sur une piste, à l’endroit de la musique où vous la voulez.');
      return;
    }
    if (lampeSansFiche(seul.piste)) {
      message(SANS_FICHE);
      return;
    }
    const r = C.contenuDeTuile(t, { ...DEFAUT_REGLAGE, ...seul.bloc.reglage }, capacites(seul.piste.lampe), DEFAUT_REGLAGE, seul.piste.cle);
    if (r.refus) {
      message(TEXTES_REFUS[r.refus] || PAS_DE_PLACE);
      return;
    }
    F.brancher();
    reglerBloc(seul.piste.cle, seul.bloc.cle, () => r.reglage);
  }

  function reglerBloc(idLampe, cle, calcul) {
    return changerActe((a) => {
      const v = voieDe(a, idLampe, false);
      const b = v && (v.blocs || []).find((x) => x.id === cle);
      if (b) b.reglage = calcul(b.reglage);
    });
  }

  function retirer() {
    const cles = [...etat.selection].filter((c) => etat.index.has(c) && etat.index.get(c).piste.modifiable);
    if (!cles.length) return;
    F.brancher();
    etat.selection = new Set();
    etat.panneauOuvert = false;
    const ids = new Set(cles);
    changerActe((a) => {
      const L = longueur(a);
      if (cles.some((c) => etat.index.get(c) && etat.index.get(c).piste.sorte === 'salle')) {
        a.reperes = C.momentsDeSalle(C.blocsDeSalle(a.reperes || [], L).filter((b) => !ids.has(b.cle)), L);
      }
      for (const v of a.voies || []) {
        if (Array.isArray(v.blocs) && Array.isArray(v.lampes) && v.lampes.length === 1) v.blocs = v.blocs.filter((b) => !ids.has(b.id));
      }
    });
    F.dessinerPanneau();
  }

  function copier() {
    etat.pressePapier = [];
    for (const cle of etat.selection) {
      const x = etat.index.get(cle);
      if (x && x.piste.modifiable) etat.pressePapier.push({ piste: x.piste.cle, bloc: cloner(x.bloc) });
    }
    etat.pressePapier.sort((a, b) => a.bloc.debut - b.bloc.debut);
  }

  // Places copies from `ancre`, all or nothing.
  function placerCopies(copies, ancre, refus) {
    if (!copies.length) return;
    const L = longueur();
    const premier = copies[0].bloc.debut;
    const placees = [];
    for (const c of copies) {
      const p = pisteDe(c.piste);
      const voulu = C.arrondir(ancre + c.bloc.debut - premier);
      if (!p || !p.modifiable || p.sorte === 'autre' || lampeSansFiche(p)) return message(refus);
      const autres = p.blocs.concat(placees.filter((x) => x.piste === c.piste).map((x) => x.bloc));
      const d = C.placeLibre(autres, voulu, c.bloc.duree, L);
      if (d === null || Math.abs(d - voulu) > 0.011) return message(refus);
      const id = p.sorte === 'salle' ? 's' + Math.round(d * 1000) : nouvelId();
      placees.push({ piste: c.piste, bloc: { ...cloner(c.bloc), debut: d, cle: id, id: p.sorte === 'salle' ? undefined : id } });
    }
    etat.selection = new Set(placees.map((x) => x.bloc.cle));
    etat.panneauOuvert = true;
    return changerActe((a) => {
      const salle = placees.filter((x) => x.piste === 'salle').map((x) => {
        const { id, ...b } = x.bloc;
        void id;
        return b;
      });
      if (salle.length) {
        const Lx = longueur(a);
        a.reperes = C.momentsDeSalle(C.blocsDeSalle(a.reperes || [], Lx).concat(salle), Lx);
      }
      for (const x of placees.filter((y) => y.piste !== 'salle')) {
        const v = voieDe(a, x.piste, true);
        v.blocs = (v.blocs || []).concat([C.sansCle(x.bloc)]).sort((m, n) => m.debut - n.debut);
      }
    });
  }

  function coller() {
    if (!etat.pressePapier.length) {
      message('Rien à coller : copiez d’abord un bloc (Ctrl+C).');
      return;
    }
    F.brancher();
    placerCopies(etat.pressePapier, C.arrondir(F.position()), 'La place est prise : rien n’a été collé.');
  }

  function dupliquer() {
    const choisis = [...etat.selection].map((c) => etat.index.get(c)).filter((x) => x && x.piste.modifiable)
      .map((x) => ({ piste: x.piste.cle, bloc: cloner(x.bloc) })).sort((a, b) => a.bloc.debut - b.bloc.debut);
    if (!choisis.length) return;
    const finMax = Math.max(...choisis.map((x) => x.bloc.debut + x.bloc.duree));
    F.brancher();
    placerCopies(choisis, finMax, 'Il n’y a pas la place de le dupliquer juste après.');
  }

  Object.assign(F, { voieDe, appliquerInstants, nouveauxInstants, evaluerPose, poser, cliquerTuile, reglerBloc, retirer, copier, coller, dupliquer });
})();
