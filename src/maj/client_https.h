// The HTTPS client the updater uses, a platform service: one GET, https only (redirects
// included), the server's certificate and host name always verified, within limits.
#pragma once
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "maj/corps_recu.h"

namespace maj {

struct LimitesHttps {
  std::chrono::milliseconds connexion{10'000};  // to connect
  std::chrono::milliseconds lenteur{30'000};    // below `debit_min` for this long: abandoned
  std::size_t debit_min = 1024;                 // bytes per second; a trickle below it is a stall
  std::chrono::milliseconds totale{0};          // the whole exchange; 0: no limit
  std::size_t octets_max = 1u << 20;            // the body; beyond: abandoned. The memory the body
                                                // takes grows with its bytes, never past this; the
                                                // room reserved is this, or the announced length
};

// The feed: 1 MiB at most within 60 s. The package: 256 MiB at most.
inline LimitesHttps limites_flux() { return {.totale = std::chrono::seconds(60), .octets_max = 1u << 20}; }
inline LimitesHttps limites_paquet() { return {.octets_max = 256u << 20}; }

struct ReponseHttps {
  long statut = 0;
  CorpsRecu corps;  // the bytes of the body, read-only
};

class ClientHttps {
 public:
  virtual ~ClientHttps() = default;
  // One GET of `adresse` with the header Accept set to `accept`, redirects followed. Answers
  // the final status and body whatever the status; throws ErreurMaj with the cause when no
  // answer comes whole (network, certificate, limits, a transfer slower than `debit_min` for
  // `lenteur`). Any thread.
  virtual ReponseHttps obtenir(const std::string& adresse, std::string_view accept, const LimitesHttps& limites) = 0;
};

}  // namespace maj
