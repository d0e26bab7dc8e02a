// The paired phones (`Telephone`) and their file "telecommande.json" in the data folder: its
// text, its strict reading, loading it at start (a file that does not parse is set aside), and
// its safe writing. The jetons are kept in clear: the greeting's proof is keyed with them. The
// file is private (mode 0600, in the 0700 data folder) and a jeton is never logged, shown or
// sent anywhere but to its own phone at pairing.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telecommande {

// Fields in declaration order, which is also the key order of the file.
struct Telephone {
  std::string id;     // 8 lower-case hexadecimal digits
  std::string nom;    // cleaned; "Téléphone" when nothing was left of the name sent
  std::string jeton;  // 64 lower-case hexadecimal digits: the phone's secret
  std::uint64_t ajoute = 0;  // Unix seconds at pairing
  bool operator==(const Telephone&) const = default;
};

inline constexpr const char* kNomFichierTelephones = "telecommande.json";
inline constexpr const char* kNomTelephoneParDefaut = "Téléphone";
inline constexpr std::size_t kLongueurNomTelephone = 40;

// {"telephones": [...]}, two spaces a level, each phone's keys in declaration order, "[]" for
// none, no line feed at the end.
std::string texte_telephones(const std::vector<Telephone>& telephones);

// The list of the file's text: an object (key "telephones", others ignored, missing -> empty,
// twice -> unreadable) or an array holding the list as its only element; each phone an object
// or an array of at most four values; `ajoute` a whole number 0..2^64-1. Throws json::Erreur.
std::vector<Telephone> lire_telephones(std::string_view texte);

// The paired phones at start: none when the file cannot be read (left alone); none when it
// does not parse, the file then set aside as "telecommande.illisible-<secondes>.json" (a
// failed move ignored).
std::vector<Telephone> charger_telephones(const std::filesystem::path& chemin, std::int64_t secondes_unix);

// Writes the whole list safely over the file. Nothing, or "Enregistrement impossible : " and
// the cause; the previous file then stays whole.
std::optional<std::string> ecrire_telephones(const std::filesystem::path& chemin,
                                             const std::vector<Telephone>& telephones);

// Trimmed of Unicode white space, control characters (U+0000..U+001F, U+007F..U+009F)
// dropped, cut to 40 characters; not trimmed again. May be empty.
std::string nettoyer_nom_telephone(std::string_view nom);

}  // namespace telecommande
