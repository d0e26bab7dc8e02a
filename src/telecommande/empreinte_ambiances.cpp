/*
 * Condenses what phones display of the room into one number they can compare. The order of
 * ambiances and lamps counts, since everything feeds one running hash.
 */
#include "telecommande/empreinte_ambiances.h"

#include "telecommande/couleurs_ambiance.h"
#include "telecommande/siphash.h"

namespace telecommande {

namespace {

// 0xFF cannot occur in valid UTF-8, so the pairs "ab", "c" and "a", "bc" hash differently.
constexpr std::string_view kSeparateur("\xff", 1);

}  // namespace

std::uint64_t empreinte_salle(const std::vector<moteur::Ambiance>& ambiances,
                              const std::vector<lampes::LampeLue>& lampes) {
  SipHash13 h;
  for (const auto& ambiance : ambiances) {
    h.ajouter(ambiance.id);
    h.ajouter(kSeparateur);
    h.ajouter(ambiance.nom);
    h.ajouter(kSeparateur);
    const std::vector<std::string> couleurs = couleurs_ambiance(ambiance.scene);
    // The count marks where the colours stop and the next ambiance's id begins.
    h.ajouter_u64_le(couleurs.size());
    for (const auto& c : couleurs) {
      h.ajouter(c);
      h.ajouter(kSeparateur);
    }
  }
  for (const auto& lampe : lampes) {
    h.ajouter(lampe.id);
    h.ajouter(kSeparateur);
  }
  return h.fin();
}

std::uint32_t numero_de_version(std::uint64_t empreinte, std::uint32_t revision) {
  // The unsigned sum wraps: 0xFFFFFFFF plus revision 1 gives 0.
  return static_cast<std::uint32_t>(empreinte) + revision;
}

}  // namespace telecommande
