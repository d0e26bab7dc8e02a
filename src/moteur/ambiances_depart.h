// The nine ready-made ambiances offered to a user who has just declared their lamps, built
// for the lamps they have: each lamp gets a setting after its class (plain, zoned, moving)
// and its rank among the lamps of that class.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lampes/bibliotheque_fiches.h"
#include "lampes/lampe.h"
#include "moteur/reglage.h"

namespace moteur {

enum class ClasseLampe : std::uint8_t {
  simple = 0,   // neither moving nor zoned
  zonee = 1,    // two colour zones or more
  mobile = 2,   // pan or tilt in zone 0, or at least one arm
};

ClasseLampe classe_de_lampe(const lampes::FicheAnalysee& f);

// One lamp as the generators see it: its id, its class and its index within its class.
struct EntreeDepart {
  std::string id;
  ClasseLampe classe = ClasseLampe::simple;
  std::size_t rang = 0;
};

// The room's lamps whose type the library has, in document order, each with its rank among
// the lamps of its class listed before it. Lamps of unknown type are left out and not counted.
std::vector<EntreeDepart> entrees_de_depart(const std::vector<lampes::LampeLue>& lampes, const lampes::BibliothequeFiches& b);

// A generator: the setting of a lamp of this class and rank, or none.
using GenerateurDepart = std::optional<moteur::Reglage> (*)(ClasseLampe classe, std::size_t rang);

// The ambiance "depart-" + cle named `nom`, whose scene holds the generator's setting for
// every entry that gets one (of two equal ids, the later entry's setting).
moteur::Ambiance ambiance_de_depart(const std::vector<EntreeDepart>& entrees, std::string_view cle,
                                    std::string_view nom, GenerateurDepart generateur);

// The nine ambiances, in their fixed order.
std::vector<moteur::Ambiance> ambiances_de_depart(const std::vector<lampes::LampeLue>& lampes, const lampes::BibliothequeFiches& b);

// The answer of `ambiances_de_depart`: a compact array of {id, nom, scene}, the settings in
// their compact form, lamp ids in byte order.
std::string ecrire_ambiances_de_depart(const std::vector<moteur::Ambiance>& ambiances);

}  // namespace moteur
