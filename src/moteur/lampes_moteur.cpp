// Building the engine's patch and its channel masks.
#include "moteur/lampes_moteur.h"

#include "lampes/fiche_analysee.h"

namespace moteur {

namespace {

// Builds the engine's lamp list from the patch, then derives channel masks from it. Each mask runs
// the same walk over the placed lamps with a different rule per channel; lamps that do not fit are
// passed over, because their channel indexes could leave the mask. The masks are snapshots and
// must be rebuilt whenever the list changes.
template <class Regle>
Masque marquer(const std::vector<LampeMoteur>& lampes, Regle regle) {
  Masque m{};
  for (const LampeMoteur& l : lampes) {
    if (!l.placee) continue;
    const auto& canaux = l.fiche->profil.canaux;
    for (std::size_t j = 0; j < canaux.size(); ++j) {
      if (regle(l, j)) m[l.premier_canal + j] = true;
    }
  }
  return m;
}

std::uint8_t code_canal(const LampeMoteur& l, std::size_t j) { return lampes::code_role(l.fiche->profil.canaux[j].role); }

}  // namespace

bool est_code_discret(std::uint8_t code) { return code == 7 || (code >= 12 && code <= 18); }

std::vector<LampeMoteur> preparer_lampes_moteur(const std::vector<lampes::LampeLue>& lampes,
                                                const lampes::BibliothequeFiches& bibliotheque) {
  std::vector<LampeMoteur> resultat;
  resultat.reserve(lampes.size());
  for (const lampes::LampeLue& lue : lampes) {
    lampes::FichePartagee fiche = lampes::trouver_fiche(bibliotheque, lue.profil);
    // Lamps of unknown type are dropped, so indexes here can differ from those of the source list,
    // and later code can rely on fiche being set.
    if (!fiche) continue;
    LampeMoteur l;
    const std::size_t n = fiche->profil.canaux.size();
    // An 8-channel type fits at address 505 (505 + 8 - 1 = 512) but not at 506; a type without
    // channels is not placed.
    l.placee = lue.adresse >= 1 && n >= 1 && lue.adresse + n - 1 <= NOMBRE_CANAUX;
    // Address 0 would wrap when 1 is subtracted, so it gets 0 and relies on placee being false.
    l.premier_canal = lue.adresse >= 1 ? lue.adresse - 1u : 0u;
    l.id = lue.id;
    l.gradables.resize(n);
    // Must run before fiche is moved into the entry below.
    for (std::size_t j = 0; j < n; ++j) l.gradables[j] = lampes::est_canal_gradable(*fiche, j);
    l.fiche = std::move(fiche);
    resultat.push_back(std::move(l));
  }
  return resultat;
}

Masque marquer_canaux_discrets(const std::vector<LampeMoteur>& lampes) {
  return marquer(lampes, [](const LampeMoteur& l, std::size_t j) { return est_code_discret(code_canal(l, j)); });
}

Masque marquer_canaux_gradables(const std::vector<LampeMoteur>& lampes) {
  return marquer(lampes, [](const LampeMoteur& l, std::size_t j) { return l.gradables[j] != 0; });
}

Masque marquer_canaux_bloques(const std::vector<LampeMoteur>& lampes) {
  // Codes 16 to 18 are in both this mask and the discrete one; 12 to 15 jump but are not blocked.
  return marquer(lampes, [](const LampeMoteur& l, std::size_t j) { return code_canal(l, j) > 15; });
}

}  // namespace moteur
