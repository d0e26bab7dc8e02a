// Feeds arbitrary bytes to the JSON reader. A text that reads must write back (file layout
// and compact value tree) to a text that reads to the same value; the strict readers must
// only ever fail with the reader's own error.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "commun/json/ecriture.h"
#include "commun/json/lecture.h"

namespace {

void verifier(bool condition) {
  if (!condition) std::abort();
}

template <class F>
void essayer(F lire) {
  try {
    lire();
  } catch (const json::Erreur& e) {
    verifier(!e.message().empty());
  }
}

// Runs every strict reader on the first values met (failures are exceptions, which are slow
// enough to dominate a run if every value of a large input went through all of them).
void lire_tout(const json::Valeur& v, int& restants) {
  if (restants-- <= 0) return;
  essayer([&] { json::lire_texte(v); });
  essayer([&] { json::lire_booleen(v); });
  essayer([&] { json::lire_u8(v); });
  essayer([&] { json::lire_u16(v); });
  essayer([&] { json::lire_u32(v); });
  essayer([&] { json::lire_u64(v); });
  essayer([&] { json::lire_i32(v); });
  essayer([&] { json::lire_i64(v); });
  essayer([&] { json::lire_f64(v); });
  essayer([&] { json::lire_couleur(v); });
  essayer([&] {
    const float f = json::lire_f32(v);
    const float relu = json::lire_f32(json::analyser(json::ecrire_f32(f)));
    verifier(std::bit_cast<std::uint32_t>(f) == std::bit_cast<std::uint32_t>(relu));
  });
  essayer([&] {
    const json::LecteurRecord r(v, "Essai", {"a", "b", "c"});
    if (const auto* a = r.champ("a")) json::lire_liste<std::string>(*a, json::lire_texte);
    if (const auto* b = r.champ("b")) json::lire_map<float>(*b, json::lire_f32);
  });
  for (const auto& e : v.elements) lire_tout(e, restants);
  for (const auto& m : v.membres) lire_tout(m.valeur, restants);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille) {
  const std::string_view texte(reinterpret_cast<const char*>(octets), taille);
  json::Valeur v;
  try {
    v = json::analyser(texte);
  } catch (const json::Erreur& e) {
    verifier(!e.message().empty() && e.position().connue());
    return 0;
  }
  json::Ecrivain ecrivain;
  json::ecrire_valeur(ecrivain, v);
  verifier(json::analyser(ecrivain.resultat()) == v);

  const json::Valeur arbre = json::comme_arbre(v);
  const nlohmann::json j = json::vers_nlohmann(v);
  verifier(json::depuis_nlohmann(j) == arbre);
  verifier(json::analyser(json::ecrire_compact(j)) == arbre);

  int restants = 8;
  lire_tout(v, restants);
  restants = 8;
  lire_tout(arbre, restants);
  return 0;
}
