// Changing the order of the pieces: dragging a row by its handle (with the page scrolling near
// its edges) and Alt + arrow keys. Owns the drag in progress (`etat.geste`) and the order
// waiting for the shell (`etat.ordreVoulu`).
// Shared state it reads or changes: etat.aRedessiner, etat.geste, etat.ordreVoulu, etat.ouverte.

(() => {
  const F = SoireeCommun;
  const { C, BORD, SEUIL, PAS_GLISSE, ECART, etat, v, enFile, montree, modifiable, prendre, relire } = F;

  // ---- Reordering.

  function changerOrdre(ordre) {
    const s = etat.ouverte;
    if (!s || !s.modifiable) return false;
    const actuel = s.morceaux.map((m) => m.acte);
    if (ordre.length !== actuel.length || new Set(ordre).size !== ordre.length || !ordre.every((a) => actuel.includes(a))) return false;
    if (C.memeOrdre(ordre, actuel)) return false;
    const parActe = new Map(s.morceaux.map((m) => [m.acte, m]));
    s.morceaux = ordre.map((a) => parActe.get(a));
    etat.ordreVoulu = ordre.slice();
    F.rendreMorceaux();
    enFile(envoyerOrdre);
    return true;
  }

  async function envoyerOrdre() {
    const ordre = etat.ordreVoulu;
    const id = etat.ouverte && etat.ouverte.id;
    if (!ordre || !id) return;
    etat.ordreVoulu = null;
    try {
      const r = await invoke('modifier_soiree', { soiree: { id, ordre } });
      if (!etat.ordreVoulu && montree(id)) prendre(r);
    } catch (e) {
      F.refuser(e, id);
      if (!etat.ordreVoulu) await relire();
    }
  }

  function focaliser(acte) {
    const l = v.lignes.get(acte);
    if (l) l.ligne.focus({ preventScroll: true });
  }

  function placerTrait(k) {
    const lignes = [...v.lignes.values()].map((x) => x.ligne);
    if (!lignes.length) {
      v.trait.hidden = true;
      return;
    }
    const derniere = lignes[lignes.length - 1];
    const y = k < lignes.length ? lignes[Math.max(0, k)].offsetTop - ECART : derniere.offsetTop + derniere.offsetHeight + ECART;
    v.trait.style.top = (y - 1) + 'px';
    v.trait.hidden = false;
  }

  function glisserMorceau(e, poignee, ligne, acte) {
    if (e.button !== 0 || etat.geste || !modifiable()) return;
    e.preventDefault();
    try {
      poignee.setPointerCapture(e.pointerId);
    } catch (x) {
      return;
    }
    ligne.focus({ preventScroll: true });
    const y0 = e.clientY;
    let y = y0;
    let g = null;
    let boucle = 0;
    const zone = v.defile;
    const placer = () => {
      ligne.style.transform = 'translateY(' + (y - y0 + zone.scrollTop - g.defilement) + 'px)';
      g.place = C.rangSous(y - g.haut + zone.scrollTop, g.milieux);
      placerTrait(g.place);
    };
    const image = () => {
      if (!ligne.isConnected) {
        finir(false);
        return;
      }
      const r = zone.getBoundingClientRect();
      if (y < r.top + BORD) zone.scrollTop -= PAS_GLISSE;
      else if (y > r.bottom - BORD) zone.scrollTop += PAS_GLISSE;
      if (zone.scrollTop !== g.vu) {
        g.vu = zone.scrollTop;
        placer();
      }
      boucle = requestAnimationFrame(image);
    };
    const demarrer = () => {
      const haut = zone.getBoundingClientRect().top;
      const ordre = etat.ouverte.morceaux.map((m) => m.acte);
      g = {
        haut,
        defilement: zone.scrollTop,
        vu: zone.scrollTop,
        ordre,
        index: ordre.indexOf(acte),
        place: ordre.indexOf(acte),
        milieux: [...v.lignes.values()].map(({ ligne: l }) => {
          const b = l.getBoundingClientRect();
          return b.top + b.height / 2 - haut + zone.scrollTop;
        }),
      };
      etat.geste = g;
      ligne.classList.add('glisse');
      v.morceaux.classList.add('en-glisser');
      boucle = requestAnimationFrame(image);
    };
    const bouger = (ev) => {
      if (ev.pointerId !== e.pointerId) return;
      y = ev.clientY;
      if (!g) {
        if (Math.abs(y - y0) < SEUIL) return;
        demarrer();
      }
      placer();
    };
    const lacher = (ev) => {
      if (ev.pointerId === e.pointerId) finir(true);
    };
    const annuler = (ev) => {
      if (ev.pointerId === e.pointerId) finir(false);
    };
    const echap = (ev) => {
      if (ev.key !== 'Escape' || !g) return;
      ev.preventDefault();
      ev.stopImmediatePropagation();
      finir(false);
    };
    function finir(garder) {
      poignee.removeEventListener('pointermove', bouger);
      poignee.removeEventListener('pointerup', lacher);
      poignee.removeEventListener('pointercancel', annuler);
      window.removeEventListener('keydown', echap, true);
      if (!g) return;
      cancelAnimationFrame(boucle);
      etat.geste = null;
      ligne.classList.remove('glisse');
      ligne.style.transform = '';
      v.morceaux.classList.remove('en-glisser');
      v.trait.hidden = true;
      const applique = garder && !!etat.ouverte && changerOrdre(C.deplacer(g.ordre, g.index, g.place));
      if (!applique && etat.aRedessiner) F.rendreMorceaux();
      if (applique) focaliser(acte);
      g = null;
    }
    poignee.addEventListener('pointermove', bouger);
    poignee.addEventListener('pointerup', lacher);
    poignee.addEventListener('pointercancel', annuler);
    window.addEventListener('keydown', echap, true);
  }

  function toucheListe(e) {
    const ligne = e.target;
    if (!(ligne instanceof HTMLElement) || !ligne.classList.contains('morceau') || etat.geste || !etat.ouverte) return;
    const acte = ligne.getAttribute('data-acte');
    const s = etat.ouverte;
    const k = s.morceaux.findIndex((m) => m.acte === acte);
    if (k < 0) return;
    if (e.key === 'ArrowUp' || e.key === 'ArrowDown') {
      e.preventDefault();
      const haut = e.key === 'ArrowUp';
      if (!e.altKey) {
        const voisin = s.morceaux[haut ? k - 1 : k + 1];
        if (voisin) focaliser(voisin.acte);
        return;
      }
      if (!s.modifiable || (haut && k === 0) || (!haut && k === s.morceaux.length - 1)) return;
      if (changerOrdre(C.deplacer(s.morceaux.map((m) => m.acte), k, haut ? k - 1 : k + 2))) {
        focaliser(acte);
        const place = etat.ouverte.morceaux.findIndex((m) => m.acte === acte) + 1;
        message('« ' + C.nomMorceau(s.morceaux[place - 1], place - 1) + ' » : ' + (place === 1 ? '1re' : place + 'e') + ' place sur ' + s.morceaux.length + '.');
      }
    } else if (e.key === 'Enter' && !e.altKey && !e.ctrlKey) {
      e.preventDefault();
      F.jouerMorceau(acte);
    }
  }

  Object.assign(F, { placerTrait, glisserMorceau, toucheListe });
})();
