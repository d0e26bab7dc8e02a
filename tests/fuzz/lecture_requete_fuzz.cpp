// Feeds arbitrary bytes to the phone request reader, cut into reads of sizes taken from the
// input's first byte, the source ending either as a closed connection or as a failed
// receive. A request that reads must hold to the reader's limits.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "telecommande/lecture_requete.h"

namespace {

void verifier(bool condition) {
  if (!condition) std::abort();
}

class SourceMorcelee final : public telecommande::SourceOctets {
 public:
  SourceMorcelee(std::string_view octets, std::size_t morceau, bool fin_en_echec)
      : octets_(octets), morceau_(morceau), fin_en_echec_(fin_en_echec) {}

  std::optional<std::size_t> lire(std::span<char> tampon) override {
    verifier(!tampon.empty());
    if (octets_.empty()) {
      if (fin_en_echec_) return std::nullopt;
      return 0;
    }
    const std::size_t n = std::min({tampon.size(), morceau_, octets_.size()});
    std::memcpy(tampon.data(), octets_.data(), n);
    octets_.remove_prefix(n);
    lus_ += n;
    return n;
  }
  std::size_t lus() const { return lus_; }

 private:
  std::string_view octets_;
  std::size_t morceau_;
  bool fin_en_echec_;
  std::size_t lus_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  if (taille == 0) return 0;
  const std::size_t morceau = (donnees[0] & 0x7f) == 0 ? 8192 : (donnees[0] & 0x7f);
  const bool fin_en_echec = (donnees[0] & 0x80) != 0;
  SourceMorcelee source(std::string_view(reinterpret_cast<const char*>(donnees) + 1, taille - 1), morceau,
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
