// The waiting light and the order of preparation.
#include "soiree/preparation_morceaux.h"

#include "analyse/couleurs_synchro.h"

namespace soiree {

// Two independent decisions, neither of which keeps state or writes anything. One turns the lamps
// and a tidied copy of the choices into a cue mark; the other turns piece flags and a rank into a
// list of indices, leaving to attend_preparation the question of which pieces still wait.
spectacle::Repere repere_d_attente(const std::vector<analyse::LampeSynchro>& lampes,
                                   const analyse::ChoixSynchro& choix) {
  analyse::ChoixSynchro c = choix;
  analyse::ranger_choix_synchro(c);
  const analyse::PaireCouleurs premiere = analyse::paires_du_style(c)[0];
  spectacle::Repere r;
  r.nom = "Attente";
  for (const analyse::LampeSynchro& lampe : lampes) {
    bool laissee = false;
    for (const std::string& id : c.sans) laissee = laissee || id == lampe.id;
    if (laissee) {
      if (lampe.reglage)
        r.scene.insert_or_assign(lampe.id, *lampe.reglage);
      else
        r.scene.erase(lampe.id);
      continue;
    }
    moteur::Reglage g;
    g.allumee = true;
    g.couleur = analyse::paire_de_couleurs(lampe, premiere).a;
    g.force = 50;
    const analyse::PositionScene p = analyse::position_de_scene(lampe);
    g.x = p.x;
    g.y = p.y;
    r.scene.insert_or_assign(lampe.id, g);
  }
  return r;
}

std::vector<std::size_t> ordre_des_morceaux(const std::vector<Morceau>& morceaux, bool joue_maintenant,
                                            std::optional<std::uint64_t> rang) {
  const std::size_t n = morceaux.size();
  std::vector<std::size_t> ordre;
  // The rank may point past the end once pieces are removed, and is then treated as no rank at
  // all.
  const bool rang_valide = rang && *rang < n;
  if (joue_maintenant && rang_valide) {
    const std::size_t r = static_cast<std::size_t>(*rang);
    if (attend_preparation(morceaux[r])) ordre.push_back(r);
    int suivants = 0;
    for (std::size_t k = r + 1; k < n && suivants < 2; ++k) {
      // An unreadable piece uses up no place, but one already prepared does: from rank 3, with 4
      // unreadable, 5 ready and 6 waiting, the search ends at 6.
      if (morceaux[k].illisible) continue;
      ++suivants;
      if (attend_preparation(morceaux[k])) ordre.push_back(k);
    }
    return ordre;
  }
  const std::size_t debut = rang_valide ? static_cast<std::size_t>(*rang) : 0;
  for (std::size_t i = 0; i < n; ++i) {
    // With n = 5 and debut = 3 this visits 3, 4, 0, 1, 2; an empty list never reaches the modulo.
    const std::size_t k = (debut + i) % n;
    if (attend_preparation(morceaux[k])) ordre.push_back(k);
  }
  return ordre;
}

}  // namespace soiree
