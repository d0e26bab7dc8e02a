// The HTTPS client of the updates against the local test server: the body's memory never grows
// past the size limit, and a small body takes little of it, whether the server announces the
// length, sends the body in chunks or ends it by closing.
#include <gtest/gtest.h>

#include "aide_maj.h"
#include "maj/erreur_maj.h"
#include "plateforme/client_https_curl.h"

namespace maj {
namespace {

using namespace essai_maj;
using nlohmann::json;

// The ways a server tells where the body ends.
struct Envoi {
  const char* quoi;
  json options;
};
const Envoi kEnvois[] = {
    {"with Content-Length", json::object()},
    {"closed by the server", {{"sans_longueur", true}}},
    {"chunked", {{"morceaux", true}}},
};

json reponse(const Envoi& envoi, const std::string& corps) {
  json r = {{"statut", 200}, {"corps", corps}};
  r.update(envoi.options);
  return r;
}

TEST(ClientHttps, le_corps_ne_prend_jamais_plus_que_sa_limite) {
  ServeurFlux serveur;
  plateforme::ClientHttpsCurl client;
  const LimitesHttps limites{.octets_max = 1'200'000};
  const std::string corps(1'100'000, 'x');
  for (const Envoi& envoi : kEnvois) {
    SCOPED_TRACE(envoi.quoi);
    serveur.repondre("/paquet", reponse(envoi, corps));
    const ReponseHttps r = client.obtenir(serveur.adresse("/paquet"), "application/octet-stream", limites);
    EXPECT_EQ(r.statut, 200);
    EXPECT_EQ(r.corps, corps);
    EXPECT_LE(r.corps.capacity(), limites.octets_max);
    serveur.repondre("/paquet", reponse(envoi, std::string(1'300'000, 'x')));
    EXPECT_THROW(client.obtenir(serveur.adresse("/paquet"), "application/octet-stream", limites), ErreurMaj);
  }
}

// A package's limit is large: a small body without an announced length must not take it all.
TEST(ClientHttps, un_petit_corps_ne_prend_pas_toute_la_limite) {
  ServeurFlux serveur;
  plateforme::ClientHttpsCurl client;
  const std::string corps(40'000, 'x');
  for (const Envoi& envoi : kEnvois) {
    SCOPED_TRACE(envoi.quoi);
    serveur.repondre("/paquet", reponse(envoi, corps));
    const ReponseHttps r = client.obtenir(serveur.adresse("/paquet"), "application/octet-stream", limites_paquet());
    EXPECT_EQ(r.statut, 200);
    EXPECT_EQ(r.corps, corps);
    EXPECT_LT(r.corps.capacity(), 1u << 20);
  }
}

}  // namespace
}  // namespace maj
