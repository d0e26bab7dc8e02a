// The lamps while composing: the lamps made to follow the act before a composing gesture, and
// the live trial: bursts of arrows and held sliders tried on the lamps (at most one trial
// every 100 ms, one at a time) and kept as one change when the burst ends; the act's own
// lights put back after a burst that was not kept. Owns the burst in progress (`etat.travail`).
// Shared state it reads or changes: etat.dernierBranchement, etat.index, etat.pistes,
// etat.selection, etat.travail.

(() => {
  const F = FriseCommun;
  const { C, longueur, voiesModif, etat } = F;

  // ---- Lighting the act.

  function brancher() {
    if (!acteChoisi || (etatSpectacle && etatSpectacle.feltanes)) return;
    const maintenant = performance.now();
    if (maintenant - etat.dernierBranchement < 1500) return;
    etat.dernierBranchement = maintenant;
    invoke('suivre_acte', { id: acteChoisi.id }).catch((err) => console.error(err));
  }

  // A composing gesture: the lamps follow the act first, then the change goes out.
  function brancherPuis(changement, ...args) {
    brancher();
    return changement(...args);
  }

  // ---- Bursts: arrows and held sliders, tried live and kept as one change.

  const essai = { minuterie: null, enVol: false, dernier: 0, attend: false, corps: null };

  // Every trial on the lamps goes out here: at most one every 100 ms and one at a time; a body
  // given while one waits replaces it, so the latest state wins.
  function envoyerEssai(corps) {
    essai.corps = corps;
    const maintenant = performance.now();
    if (essai.enVol || maintenant - essai.dernier < 100) {
      essai.attend = true;
      if (!essai.minuterie && !essai.enVol) {
        essai.minuterie = setTimeout(() => {
          essai.minuterie = null;
          relancerEssai();
        }, 100 - (maintenant - essai.dernier));
      }
      return;
    }
    essai.attend = false;
    essai.dernier = maintenant;
    essai.enVol = true;
    essai.corps = null;
    invoke('essayer_acte', { acte: corps }).catch((err) => console.error(err)).finally(() => {
      essai.enVol = false;
      if (essai.attend) relancerEssai();
    });
  }

  function relancerEssai() {
    if (essai.corps) envoyerEssai(essai.corps);
    else essai.attend = false;
  }

  // The burst's state tried on the lamps.
  function essayer() {
    if (!etat.travail) return;
    etat.travail.essaye = true;
    const a = etat.travail.copie;
    const corps = { id: a.id };
    if (etat.travail.salle) corps.reperes = a.reperes;
    if (etat.travail.lampes && voiesModif(acteChoisi)) corps.voies = a.voies;
    envoyerEssai(corps);
  }

  // After a burst that was not kept: the act's own cue marks and lanes back on the lamps.
  function remettreLampes() {
    const a = acteChoisi;
    if (!a) return;
    const corps = { id: a.id, reperes: a.reperes || [] };
    if (voiesModif(a)) corps.voies = a.voies || [];
    envoyerEssai(corps);
  }

  function garderTravail() {
    if (!etat.travail) return Promise.resolve();
    const t = etat.travail;
    etat.travail = null;
    clearTimeout(t.minuterie);
    clearTimeout(essai.minuterie);
    essai.minuterie = null;
    essai.attend = false;
    essai.corps = null;
    const r = changerActe((a) => t.appliquer(a)).then((garde) => {
      if (garde !== true && t.essaye) remettreLampes();
    });
    return r;
  }

  function gardant(action) {
    garderTravail();
    return action();
  }

  function decaler(pas) {
    const L = longueur(acteChoisi);
    if (!etat.travail || etat.travail.sorte !== 'decalage') {
      garderTravail();
      const cles = [...etat.selection].filter((c) => etat.index.has(c) && etat.index.get(c).piste.modifiable);
      if (!cles.length) return;
      const tenus = cles.map((c) => ({ cle: c, piste: etat.index.get(c).piste.cle, debut: etat.index.get(c).bloc.debut, duree: etat.index.get(c).bloc.duree }));
      const autres = new Map(etat.pistes.map((p) => [p.cle, p.blocs.filter((b) => !cles.includes(b.cle))]));
      etat.travail = {
        sorte: 'decalage', decalage: 0, tenus, autres, L,
        salle: tenus.some((x) => x.piste === 'salle'), lampes: tenus.some((x) => x.piste !== 'salle'),
        appliquer: null, copie: null, essaye: false, minuterie: null,
      };
    }
    const t = etat.travail;
    const d = C.arrondir(t.decalage + pas);
    const refuse = t.tenus.some((x) => {
      const debut = x.debut + d;
      return debut < -1e-6 || debut + x.duree > L + 1e-6
        || t.autres.get(x.piste).some((b) => debut < b.debut + b.duree - 1e-6 && debut + x.duree > b.debut + 1e-6);
    });
    if (refuse) {
      // A refused step changes nothing, but the burst still ends 400 ms after the last arrow;
      // a burst whose every step was refused has nothing to keep.
      if (!t.appliquer) etat.travail = null;
      else garderApres(t);
      return;
    }
    brancher();
    t.decalage = d;
    const changes = t.tenus.map((x) => ({ cle: x.cle, piste: x.piste, debut: C.arrondir(x.debut + d), duree: x.duree }));
    t.appliquer = (a) => F.appliquerInstants(a, changes);
    t.copie = t.appliquer(cloner(acteChoisi));
    etat.selection = new Set(t.tenus.map((x) => (x.piste === 'salle' ? 's' + Math.round(C.arrondir(x.debut + d) * 1000) : x.cle)));
    F.dessinerPistes();
    essayer();
    garderApres(t);
  }

  function garderApres(t) {
    clearTimeout(t.minuterie);
    t.minuterie = setTimeout(() => {
      if (etat.travail === t) garderTravail();
    }, 400);
  }

  Object.assign(F, { brancher, brancherPuis, essayer, garderTravail, gardant, decaler });
})();
