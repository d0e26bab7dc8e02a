// Feeds arbitrary bytes to the phone request reader, cut into reads of sizes taken from the
// input's first byte, the source ending either as a closed connection or as a failed
// receive. A request that reads must hold to the reader's limits.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "../telecommande/source_memoire.h"
#include "telecommande/lecture_requete.h"

namespace {

void verifier(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  if (taille == 0) return 0;
  const std::size_t morceau = (donnees[0] & 0x7f) == 0 ? 8192 : (donnees[0] & 0x7f);
  const bool fin_en_echec = (donnees[0] & 0x80) != 0;
  essai::SourceMemoire source(std::string(reinterpret_cast<const char*>(donnees) + 1, taille - 1), morceau,
                              fin_en_echec);
  const auto lecture = telecommande::lire_requete(source);
  verifier(source.lus() <= telecommande::octets_requete_maximum);
  if (const auto& r = lecture.requete) {
    verifier(!r->methode.empty());  // the path may be empty: a target "?x"
    verifier(r->chemin.find('?') == std::string::npos);
    verifier(r->corps.size() <= telecommande::longueur_corps_maximum);
    verifier(!r->jeton || !r->jeton->empty());
  }
  return 0;
}
