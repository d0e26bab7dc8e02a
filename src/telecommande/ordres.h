// The order router: one phone request in, one answer out (status and compact JSON body). It
// checks that the body is JSON, recognises the phone by its jeton, serves the greeting and the
// pairing to any phone, the other routes to paired phones only, reads each order's arguments
// with fixed defaults and bounds, and calls the matching `LienTelephone` operation. It keeps
// no state: the paired phones and the pending code live in `Telecommande`.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commun/json/valeur.h"
#include "telecommande/lien_telephone.h"
#include "telecommande/requete.h"
#include "telecommande/telecommande.h"

namespace telecommande {

inline constexpr const char* kOrdreIllisible = "Ordre illisible.";
inline constexpr const char* kValeurManquante = "Valeur manquante.";
inline constexpr const char* kPositionManquante = "Position manquante.";
inline constexpr const char* kNonReconnu = "Ce téléphone n'est pas reconnu par le PC : refaites l'appairage.";
inline constexpr const char* kOrdreInconnu = "Ordre inconnu.";

// The whole router; runs on each connection's thread, several at once.
ReponseTelephone executer_ordre(Telecommande& etat, LienTelephone& lien, const RequeteTelephone& requete);

// 200 {"ok":true}, or the refusal.
ReponseTelephone repondre_ordre(const Refus& refus);
// 409 {"erreur": phrase}.
ReponseTelephone refuser_ordre(std::string_view phrase);

// The rest of the first "&"-separated piece that starts with `nom=`; empty when none.
// Nothing is decoded.
std::string parametre_requete(std::string_view parametres, std::string_view nom);

// The field's value when the body is an object and the field a JSON string; else empty.
std::string lire_texte_ordre(const json::Valeur& corps, std::string_view champ);
// The field's number (any JSON number) clamped to 0..maximum; none for any other value.
std::optional<double> lire_nombre_ordre(const json::Valeur& corps, std::string_view champ, double maximum);
// The field's boolean, or `defaut` when it is not a boolean.
bool lire_booleen_ordre(const json::Valeur& corps, std::string_view champ, bool defaut);
// The strings of at most 64 bytes of a JSON list, in order, at most 64 of them (others
// skipped without counting); none when the value is absent or not a list.
std::optional<std::vector<std::string>> garder_noms_courts(const json::Valeur* valeur);

}  // namespace telecommande
