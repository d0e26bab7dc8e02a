// The series of track editor gestures that the end-to-end test "what the editor sends comes
// back unchanged" and the editor's memory benchmark both make: a page script defining
// `gesteFrise(a, i, L, etendue)`, which applies gesture number `i` to the act `a` (of length
// `L`) as the editor's calculations would (a drop, cut, replace or removal on the whole room,
// and a drop, replace, move, stretch or removal on a lamp's lane), at times within `etendue`.
export const GESTE_FRISE = `
    const gesteFrise = (a, i, L, etendue) => {
      const C = FriseCalcul;
      const scene = { face: { ...DEFAUT_REGLAGE, allumee: true } };
      const t = C.arrondir((i * 7.31) % (etendue - 0.5));
      let blocs = C.blocsDeSalle(a.reperes, L);
      const plan = C.planDePose(blocs, t, { longueur: L });
      if (i % 6 === 5 && C.blocsMontres(blocs).length) {
        blocs = blocs.filter((b) => b.cle !== C.blocsMontres(blocs)[0].cle);
      } else if (plan) {
        blocs = C.appliquerPose(blocs, plan, { cle: 's' + Math.round(plan.debut * 1000), nom: 'A' + i, scene,
          arrivee: PASSAGES[i % 4][0], depart: PASSAGES[(i + 1) % 4][0], noirApres: false, ouvert: false });
      }
      a.reperes = C.momentsDeSalle(blocs, L);
      a.voies = a.voies || [];
      let v = a.voies.find((x) => x.lampes.join() === 'par');
      if (!v) { v = { id: 'v-par', nom: 'PAR cour', lampes: ['par'], muette: false, blocs: [] }; a.voies.push(v); }
      const piste = v.blocs.map((b) => ({ ...b, cle: b.id }));
      const lamp = C.planDePose(piste, (i * 3.17) % etendue, { longueur: L, duree: C.dureeParDefaut(t, []) });
      let nouveaux = piste;
      if (i % 5 === 4 && piste.length) nouveaux = piste.slice(1);
      else if (i % 5 === 3 && piste.length > 1) {
        const b = piste[i % piste.length];
        const autres = piste.filter((x) => x !== b);
        const [min, max] = C.bornesEtirement(autres, b, 'fin', L);
        const d = C.placeLibre(autres, b.debut + 1.37, b.duree, L);
        nouveaux = autres.concat([{ ...b, debut: d === null ? b.debut : d, duree: C.auMillieme(Math.min(max, Math.max(min, b.duree * 0.8))) }]);
        if (d !== null && C.placeLibre(autres, d, nouveaux.at(-1).duree, L) !== d) nouveaux = piste;
      } else if (lamp) {
        nouveaux = C.appliquerPose(piste, lamp, lamp.sorte === 'remplace' ? { reglage: { ...DEFAUT_REGLAGE, allumee: true, effet: 'respire' } }
          : { id: 'b-essai-' + i, cle: 'b-essai-' + i, nom: '', reglage: { ...DEFAUT_REGLAGE, allumee: true }, arrivee: 0.5, depart: 0.5, boutons: [] });
      }
      v.blocs = nouveaux.map(({ cle, ...b }) => b).sort((x, y) => x.debut - y.debut);
    };`;
