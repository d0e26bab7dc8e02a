// The synchro choices (`ChoixSynchro`): colour style, the user's colours, intensity,
// movements, lamps left alone, variant. Never refused: what does not fit falls back to
// the default field by field, silently.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "commun/json/valeur.h"

namespace analyse {

using Couleur = std::array<std::uint8_t, 4>;

struct ChoixSynchro {
  std::string style = "chaleureux";    // "chaleureux", "fete", "elegant" or "perso"
  std::vector<Couleur> couleurs;       // the user's colours, for "perso"
  std::string intensite = "normale";   // "douce", "normale" or "forte"
  bool mouvements = true;              // the proposal may move lamps that can be pointed
  std::vector<std::string> sans;       // ids of lamps the synchro leaves alone
  std::uint32_t variante = 0;          // 0 is the reference proposal
  bool operator==(const ChoixSynchro&) const = default;
};

ChoixSynchro choix_synchro_par_defaut();

// Normalises in place: names outside their lists fall back, repeated colours and ids are
// removed, at most 4 colours and 64 ids, "perso" only with 2 colours or more. A second
// call changes nothing.
void ranger_choix_synchro(ChoixSynchro& c);

// True when the choice equals the default one (the document then leaves "synchro" out).
bool synchro_par_defaut(const ChoixSynchro& c);

// The one reading rule of every place the choice comes from (the document's "synchro",
// an evening's "choix", a command's argument): never fails on a value; a value that is not
// an object gives the default, a field of the wrong kind keeps its default, bad colours
// and ids are skipped; the result is normalised. Of two equal keys the later counts.
ChoixSynchro lire_choix_synchro(const json::Valeur& v);

// The key and the choice's object, inside an open object, fields in declaration order.
// `E` is json::Ecrivain (file layout) or json::EcrivainCompact.
template <class E>
void ecrire_choix_synchro(E& e, std::string_view cle, const ChoixSynchro& c);

// The choice as a value tree (keys in byte order once written).
nlohmann::json ecrire_choix_synchro_valeur(const ChoixSynchro& c);
// Adds the member "synchro" to an object value being built.
void convertir_choix_synchro(nlohmann::json& objet, const ChoixSynchro& c);

}  // namespace analyse
