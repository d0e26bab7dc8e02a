// What the box commands do, apart from the dispatcher: check a choice the screen sends,
// try it, keep it, describe the box, list the catalogue, search the network, and write the
// diagnosis text.
#pragma once
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "sortie/sortie_boitier.h"
#include "sortie/vue_boitier.h"

namespace sortie {

struct Refus {
  std::string phrase;
};

inline constexpr std::string_view phrase_pas_pris_en_charge =
    "Ce boîtier n'est pas pris en charge par cette version de Orvanel.";
inline constexpr std::string_view phrase_prise_inconnue =
    "Cette prise n'existe pas, ou ce n'est pas celle d'un boîtier de ce modèle.";
inline constexpr std::string_view phrase_univers = "L'univers va de 0 à 32 767.";

// Turns what the screen sent into a complete choice taken from what the PC sees, or refuses
// it. The caller holds `partage.verrou_choix`; `record` is `partage.choix`.
std::variant<ChoixBoitier, Refus> verifier_choix_boitier(PartageSortie& partage, ChoixBoitier choix,
                                                         const ChoixActif& record);

// `garde_lampes`: the refusal sentence while a playing act or evening holds the lamps.
std::variant<VueBoitier, Refus> boitier_essayer(PartageSortie& partage, std::optional<ChoixBoitier> choix,
                                                const std::optional<std::string>& garde_lampes);
std::variant<VueBoitier, Refus> boitier_choisir(PartageSortie& partage, ChoixBoitier choix,
                                                const std::optional<std::string>& garde_lampes);

// {"modeles": [...]} in catalogue order, each model with its 13 keys.
nlohmann::json boitier_catalogue(const Catalogue& catalogue);

// Keeps the network search open 10 s more and answers the network view as compact JSON text
// (keys ecoute, prise, adressePc, noeuds, prisEnCharge).
std::string boitier_reseau(PartageSortie& partage);

// The lamp used for the light test, as the diagnosis names it.
struct LampeEssai {
  enum class Trouvee : std::uint8_t { Non, SansFiche, Oui };
  Trouvee trouvee = Trouvee::Non;
  std::string profil;           // the lamp type's id
  std::uint16_t adresse = 0;
  std::string marque{}, nom{};  // of the lamp type, when found
  std::size_t canaux = 0;
};

// The diagnosis text: one line a fact, joined by line feeds.
std::string boitier_resume(PartageSortie& partage, const std::optional<LampeEssai>& lampe);

}  // namespace sortie
