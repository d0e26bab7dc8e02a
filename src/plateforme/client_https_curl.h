// The updater's HTTPS client on libcurl: https only (redirects included), the certificate and
// the host name always verified against the system's trust store, limits as asked.
#pragma once
#include "maj/client_https.h"

namespace plateforme {

class ClientHttpsCurl final : public maj::ClientHttps {
 public:
  ClientHttpsCurl();
  maj::ReponseHttps obtenir(const std::string& adresse, std::string_view accept,
                            const maj::LimitesHttps& limites) override;
};

}  // namespace plateforme
