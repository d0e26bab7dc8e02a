// A request reader's source over bytes in memory, handed out in reads of at most `morceau`
// bytes; at the end it answers as a closed connection, or as a failed receive.
#pragma once
#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "telecommande/lecture_requete.h"

namespace essai {

class SourceMemoire final : public telecommande::SourceOctets {
 public:
  SourceMemoire(std::string octets, std::size_t morceau, bool fin_en_echec = false)
      : octets_(std::move(octets)), morceau_(morceau), fin_en_echec_(fin_en_echec) {}

  std::optional<std::size_t> lire(std::span<char> tampon) override {
    demandes_ += tampon.size();
    if (lus_ == octets_.size()) return fin_en_echec_ ? std::nullopt : std::optional<std::size_t>(0);
    const std::size_t n = std::min({tampon.size(), morceau_, octets_.size() - lus_});
    std::memcpy(tampon.data(), octets_.data() + lus_, n);
    lus_ += n;
    return n;
  }
  std::size_t lus() const { return lus_; }
  std::size_t demandes() const { return demandes_; }  // bytes asked for, in all

 private:
  std::string octets_;
  std::size_t morceau_;
  bool fin_en_echec_;
  std::size_t lus_ = 0, demandes_ = 0;
};

}  // namespace essai
