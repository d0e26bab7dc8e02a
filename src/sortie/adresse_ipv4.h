// IPv4 addresses of network boxes: dotted-text reading and writing, the local networks a
// box may sit on, the refusal sentences for box addresses, and the poll broadcast targets.
#pragma once
#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sortie {

struct Ipv4 {
  std::array<std::uint8_t, 4> octets{};
  auto operator<=>(const Ipv4&) const = default;
  std::uint32_t valeur() const;  // first octet most significant
  static Ipv4 depuis_valeur(std::uint32_t v);
};

inline constexpr Ipv4 ipv4_nulle{{0, 0, 0, 0}};
inline constexpr Ipv4 ipv4_boucle{{127, 0, 0, 1}};

// Four decimal numbers 0..255 separated by points, nothing else (no sign, no space, no
// leading zero before another digit).
std::optional<Ipv4> lire_ipv4(std::string_view texte);
std::string ecrire_ipv4(const Ipv4& a);
void ecrire_ipv4(const Ipv4& a, std::string& dans);  // reuses the text's capacity

bool est_sur_reseau(const Ipv4& a, const Ipv4& reseau, int longueur_prefixe);

inline constexpr std::string_view phrase_adresse_forme =
    "Cette adresse n'a pas la bonne forme : quatre nombres de 0 à 255, séparés par des points.";
inline constexpr std::string_view phrase_adresse_pas_boitier =
    "Cette adresse ne désigne pas un boîtier : il faut l'adresse du boîtier lui-même.";
inline constexpr std::string_view phrase_adresse_hors_reseau =
    "Cette adresse n'est pas sur le réseau de ce PC : Orvanel n'envoie rien vers Internet.";

// Why an address cannot be a box's: it names no single box, or it lies outside the local networks.
enum class RefusAdresse : std::uint8_t { Forme, PasUnBoitier, HorsReseau };
std::string_view phrase_refus_adresse(RefusAdresse r);

// Accepts an address for a box, or says why not. `adresse_pc` is the PC's own local address
// when known (2.0.0.0/8 is local only when the PC is on it).
std::optional<RefusAdresse> verifier_adresse_boitier(const Ipv4& adresse, std::optional<Ipv4> adresse_pc);

// The text trimmed, read as an address and checked.
std::variant<Ipv4, RefusAdresse> lire_adresse_boitier(std::string_view texte, std::optional<Ipv4> adresse_pc);

// Where the broadcast ArtPoll goes for a PC on this address (none off the local networks).
std::vector<Ipv4> cibles_diffusion(std::optional<Ipv4> adresse_pc);

// The listening address as the environment variable gives it: absent -> 0.0.0.0; present ->
// trimmed and read as an address, or 127.0.0.1 when it is not one.
Ipv4 lire_adresse_ecoute(const char* valeur_variable);

}  // namespace sortie
