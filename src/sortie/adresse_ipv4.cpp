// IPv4 dotted text, local networks and the box-address rules.
#include "sortie/adresse_ipv4.h"

#include <charconv>

#include "sortie/texte_artnet.h"

namespace sortie {

// Reads and writes dotted IPv4 text and decides which addresses a box may have, where polls are
// broadcast and where to listen. `lire_ipv4` is the single strict parser, and callers that accept
// surrounding blanks trim before it. Range checks go through `est_sur_reseau`, which compares
// masked 32-bit values, so the octet order set here matters to them all. The functions share no
// mutable state and can be called in any order.
std::uint32_t Ipv4::valeur() const {
  return (std::uint32_t{octets[0]} << 24) | (std::uint32_t{octets[1]} << 16) | (std::uint32_t{octets[2]} << 8) |
         octets[3];
}

// Each cast keeps the low eight bits: 0x0A000001 gives 10.0.0.1.
Ipv4 Ipv4::depuis_valeur(std::uint32_t v) {
  return Ipv4{{static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
               static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)}};
}

std::optional<Ipv4> lire_ipv4(std::string_view texte) {
  Ipv4 a;
  std::size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (pos >= texte.size() || texte[pos] != '.') return std::nullopt;
      ++pos;
    }
    std::size_t debut = pos;
    while (pos < texte.size() && pos - debut < 4 && texte[pos] >= '0' && texte[pos] <= '9') ++pos;
    // The scan stops after four digits, enough to tell that a run is too long.
    std::size_t n = pos - debut;
    // "0" passes, but "01" and "1234" are refused. With three digits at most, the value cannot
    // overflow and the conversion needs no error check.
    if (n == 0 || n > 3 || (n > 1 && texte[debut] == '0')) return std::nullopt;
    unsigned v = 0;
    std::from_chars(texte.data() + debut, texte.data() + pos, v);
    if (v > 255) return std::nullopt;
    a.octets[i] = static_cast<std::uint8_t>(v);
  }
  // Refuses whatever follows the fourth number, as in "1.2.3.4.5".
  if (pos != texte.size()) return std::nullopt;
  return a;
}

void ecrire_ipv4(const Ipv4& a, std::string& dans) {
  dans.clear();
  for (int i = 0; i < 4; ++i) {
    if (i > 0) dans += '.';
    char chiffres[3];  // an octet has three digits at most
    // `to_chars` writes no terminator; the pointer it returns ends the text to append.
    dans.append(chiffres, std::to_chars(chiffres, chiffres + sizeof chiffres, a.octets[i]).ptr);
  }
}

std::string ecrire_ipv4(const Ipv4& a) {
  std::string s;
  ecrire_ipv4(a, s);
  return s;
}

bool est_sur_reseau(const Ipv4& a, const Ipv4& reseau, int longueur_prefixe) {
  std::uint32_t masque = longueur_prefixe == 0 ? 0 : ~std::uint32_t{0} << (32 - longueur_prefixe);
  return (a.valeur() & masque) == (reseau.valeur() & masque);
}

std::string_view phrase_refus_adresse(RefusAdresse r) {
  switch (r) {
    case RefusAdresse::Forme: return phrase_adresse_forme;
    case RefusAdresse::PasUnBoitier: return phrase_adresse_pas_boitier;
    case RefusAdresse::HorsReseau: break;
  }
  return phrase_adresse_hors_reseau;
}

namespace {
bool sur_reseau_2(const Ipv4& a) { return a.octets[0] == 2; }
}  // namespace

std::optional<RefusAdresse> verifier_adresse_boitier(const Ipv4& a, std::optional<Ipv4> adresse_pc) {
  // Comes before the local ranges, which would otherwise accept 192.168.1.255. No network mask is
  // known here, so a last octet of 255 is refused everywhere, as are multicast addresses.
  if (a == ipv4_nulle || a.valeur() == 0xFFFFFFFFu || (a.octets[0] >= 224 && a.octets[0] <= 239) ||
      a.octets[3] == 255)
    return RefusAdresse::PasUnBoitier;
  if (est_sur_reseau(a, Ipv4{{10, 0, 0, 0}}, 8) || est_sur_reseau(a, Ipv4{{172, 16, 0, 0}}, 12) ||
      est_sur_reseau(a, Ipv4{{192, 168, 0, 0}}, 16) || est_sur_reseau(a, Ipv4{{127, 0, 0, 0}}, 8) ||
      est_sur_reseau(a, Ipv4{{169, 254, 0, 0}}, 16))
    return std::nullopt;
  if (sur_reseau_2(a) && adresse_pc && sur_reseau_2(*adresse_pc)) return std::nullopt;
  return RefusAdresse::HorsReseau;
}

std::variant<Ipv4, RefusAdresse> lire_adresse_boitier(std::string_view texte, std::optional<Ipv4> adresse_pc) {
  auto a = lire_ipv4(rogner_blancs(texte));
  if (!a) return RefusAdresse::Forme;
  if (auto refus = verifier_adresse_boitier(*a, adresse_pc)) return *refus;
  return *a;
}

std::vector<Ipv4> cibles_diffusion(std::optional<Ipv4> adresse_pc) {
  std::vector<Ipv4> cibles;
  if (!adresse_pc) return cibles;
  const Ipv4& a = *adresse_pc;
  bool locale = est_sur_reseau(a, Ipv4{{10, 0, 0, 0}}, 8) || est_sur_reseau(a, Ipv4{{172, 16, 0, 0}}, 12) ||
                est_sur_reseau(a, Ipv4{{192, 168, 0, 0}}, 16) || sur_reseau_2(a) ||
                est_sur_reseau(a, Ipv4{{169, 254, 0, 0}}, 16);
  if (!locale) return cibles;
  cibles.push_back(Ipv4{{a.octets[0], a.octets[1], a.octets[2], 255}});
  Ipv4 large{{2, 255, 255, 255}};
  if (sur_reseau_2(a) && cibles.front() != large) cibles.push_back(large);
  return cibles;
}

Ipv4 lire_adresse_ecoute(const char* valeur_variable) {
  if (valeur_variable == nullptr) return ipv4_nulle;
  std::string_view texte(valeur_variable);
  // Invalid UTF-8 counts as an absent variable; only valid text that is no address falls back to
  // loopback.
  if (!texte_utf8_valide(texte)) return ipv4_nulle;
  auto a = lire_ipv4(rogner_blancs(texte));
  return a ? *a : ipv4_boucle;
}

}  // namespace sortie
