// The HTTPS client of the updates against the local test server: the body's memory never grows
// past the size limit, whether the server announces the length or ends the body by closing.
#include <gtest/gtest.h>

#include "aide_maj.h"
#include "maj/erreur_maj.h"
#include "plateforme/client_https_curl.h"

namespace maj {
namespace {

using namespace essai_maj;

TEST(ClientHttps, le_corps_ne_prend_jamais_plus_que_sa_limite) {
  ServeurFlux serveur;
  plateforme::ClientHttpsCurl client;
  const LimitesHttps limites{.octets_max = 1'200'000};
  const std::string corps(1'100'000, 'x');
  for (const bool sans_longueur : {true, false}) {
    SCOPED_TRACE(sans_longueur ? "closed by the server" : "with Content-Length");
    serveur.repondre("/paquet", {{"statut", 200}, {"corps", corps}, {"sans_longueur", sans_longueur}});
    const ReponseHttps r = client.obtenir(serveur.adresse("/paquet"), "application/octet-stream", limites);
    EXPECT_EQ(r.statut, 200);
    EXPECT_EQ(r.corps, corps);
    EXPECT_LE(r.corps.capacity(), limites.octets_max);
  }
  serveur.repondre("/paquet", {{"statut", 200}, {"corps", std::string(1'300'000, 'x')}, {"sans_longueur", true}});
  EXPECT_THROW(client.obtenir(serveur.adresse("/paquet"), "application/octet-stream", limites), ErreurMaj);
}

}  // namespace
}  // namespace maj
