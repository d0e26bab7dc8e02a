// The box choice the output follows (saved choice, trial choice, universes tried, change
// counter), how it changes, and which driver a choice asks for.
#pragma once
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "sortie/catalogue.h"
#include "sortie/choix_boitier.h"
#include "sortie/etat_boitier.h"
#include "sortie/pilote.h"

namespace sortie {

struct ChoixActif {
  ChoixBoitier choixGarde;
  std::vector<std::uint16_t> universEssayes;  // at most 8, no repeats
  std::optional<ChoixBoitier> choixEssai;
  std::uint64_t generation = 0;

  const ChoixBoitier& effectif() const { return choixEssai ? *choixEssai : choixGarde; }
};

inline constexpr std::size_t univers_essayes_max = 8;

// Replaces the saved choice when one is given, always replaces the trial choice (none ends
// it), and raises `generation` when the choice in force no longer designates the same box.
// The caller holds the record's lock.
void poser_choix_actif(ChoixActif& record, std::optional<ChoixBoitier> nouveauGarde,
                       std::optional<ChoixBoitier> nouvelEssai);

// A state to publish, or the request to hand to a driver family. The request points into
// `choix` and `catalogue`, which must outlive it.
std::variant<EtatBoitier, DemandeOuverture> choisir_pilote(const ChoixBoitier& choix, const Catalogue& catalogue,
                                                           std::uint32_t vitesse);

}  // namespace sortie
