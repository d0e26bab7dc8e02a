// Feeds arbitrary bytes to the update feed reader and to the version order. The first input
// byte picks the answer's status; the rest is its body. A feed fails only with the updater's
// own error; a release it offers is above the running version and has an address and a
// signature. The body's lines are also read as versions: a version written back reads to
// itself, and the order is a total order (antisymmetric, transitive, equal to itself).
#include <compare>
#include <cstdint>
#include <vector>

#include "aide_fuzz.h"
#include "maj/erreur_maj.h"
#include "maj/flux_maj.h"
#include "maj/version_semantique.h"

namespace {

std::strong_ordering inverse(std::strong_ordering o) { return 0 <=> o; }

void verifier_ordre(const std::vector<maj::Version>& versions) {
  for (const auto& a : versions) {
    fuzz::verifier(maj::comparer(a, a) == 0);
    for (const auto& b : versions) {
      fuzz::verifier(maj::comparer(a, b) == inverse(maj::comparer(b, a)));
      for (const auto& c : versions)
        if (a < b && b < c) fuzz::verifier(a < c);
    }
  }
}

std::vector<maj::Version> versions_des_lignes(std::string_view corps) {
  std::vector<maj::Version> versions;
  while (!corps.empty() && versions.size() < 6) {
    const auto fin = corps.find('\n');
    const auto v = maj::lire_version(corps.substr(0, fin));
    if (v) {
      const auto relue = maj::lire_version(v->texte());
      fuzz::verifier(relue && relue->texte() == v->texte() && *relue == *v);
      versions.push_back(*v);
    }
    if (fin == std::string_view::npos) break;
    corps.remove_prefix(fin + 1);
  }
  return versions;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille) {
  if (taille == 0) return 0;
  static const long statuts[] = {200, 204, 201, 299, 300, 404, 500, 199};
  static const maj::Version courante = *maj::lire_version("0.14.5");
  const auto corps = fuzz::texte(octets + 1, taille - 1);
  const bool retour_arriere = (octets[0] & 8) != 0;
  try {
    const auto p = maj::lire_flux(statuts[octets[0] & 7], corps, courante, retour_arriere);
    if (p) {
      fuzz::verifier(retour_arriere ? p->version != courante : courante < p->version);
      fuzz::verifier(!p->adresse.empty() && !p->signature.empty());
      (void)maj::notes_a_montrer(p->notes);
    }
  } catch (const maj::ErreurMaj& e) {
    fuzz::verifier(*e.what() != '\0');
  }
  verifier_ordre(versions_des_lignes(corps));
  return 0;
}
