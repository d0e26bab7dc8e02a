// Reading one phone request from a connection, as a pure function over a source of bytes:
//   - every byte goes through a limiter that lets 32768 through in all, then through an
//     8192-byte buffer; a source that fails (deadline passed, receive error) fails the read;
//   - the request line is split at runs of Unicode white space: the first word is the method,
//     the second the target (cut at its first "?" into path and parameters), the rest (the
//     protocol version) is not checked; fewer than two words is a failure;
//   - header lines end at LF (a CR before it is removed with it); each line must be valid
//     UTF-8; the head ends at an empty line; the end of the bytes before it is a failure;
//   - names are trimmed and lower-cased (ASCII), values trimmed; a line without ":" is
//     skipped; "x-jeton" with a value sets the jeton (the last one wins); "content-length"
//     must be decimal digits with an optional leading "+" that fit in 64 bits (the last one
//     wins); every other header is ignored;
//   - a length above 16384 is a failure; otherwise exactly that many body bytes are read,
//     and nothing after them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "telecommande/requete.h"

namespace telecommande {

inline constexpr std::size_t taille_tampon_requete = 8192;
inline constexpr std::size_t octets_requete_maximum = 32768;
inline constexpr std::size_t longueur_corps_maximum = 16384;

// Where a request's bytes come from.
class SourceOctets {
 public:
  virtual ~SourceOctets() = default;
  // Reads at most `tampon.size()` bytes (never 0 asked): their number, 0 when the connection
  // has ended, nothing on a failure (deadline passed, receive error or time-out).
  virtual std::optional<std::size_t> lire(std::span<char> tampon) = 0;
};

struct LectureRequete {
  // The request without its two addresses (the connection knows them), or nothing when
  // the bytes are not one readable request.
  std::optional<RequeteTelephone> requete;
  // True when bytes were read past the request (or the read failed): the client may still
  // be sending, so the reply must not be followed by a plain close.
  bool octets_non_lus = true;
};

LectureRequete lire_requete(SourceOctets& source);

// The value of a "Content-Length" header: decimal digits with an optional leading "+",
// within 64 bits; nothing for anything else.
std::optional<std::uint64_t> lire_longueur_contenu(std::string_view valeur);

}  // namespace telecommande
