// One GET with libcurl, its body gathered in memory up to the limit.
#include "plateforme/client_https_curl.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <string>

#include "maj/erreur_maj.h"

namespace plateforme {
namespace {

struct Reception {
  std::string corps;
  std::size_t maximum = 0;
  bool trop_long = false;
};

std::size_t recevoir(char* donnees, std::size_t taille, std::size_t nombre, void* r) {
  auto* reception = static_cast<Reception*>(r);
  const std::size_t n = taille * nombre;
  if (reception->maximum != 0 && reception->corps.size() + n > reception->maximum) {
    reception->trop_long = true;
    return 0;  // ends the transfer with CURLE_WRITE_ERROR
  }
  reception->corps.append(donnees, n);
  return n;
}

using Poignee = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using Entetes = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

long millisecondes(std::chrono::milliseconds d) { return static_cast<long>(d.count()); }

}  // namespace

ClientHttpsCurl::ClientHttpsCurl() {
  // Thread-safe since libcurl 7.84; kept for the whole run.
  curl_global_init(CURL_GLOBAL_DEFAULT);
}

maj::ReponseHttps ClientHttpsCurl::obtenir(const std::string& adresse, std::string_view accept,
                                           const maj::LimitesHttps& limites) {
  Poignee curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw maj::ErreurMaj("libcurl ne démarre pas");
  const std::string entete = "Accept: " + std::string(accept);
  Entetes entetes(curl_slist_append(nullptr, entete.c_str()), curl_slist_free_all);
  Reception reception;
  reception.maximum = limites.octets_max;
  char erreur[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, adresse.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, entetes.get());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, millisecondes(limites.connexion));
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, std::max(1L, millisecondes(limites.lenteur) / 1000));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, millisecondes(limites.totale));
  if (limites.octets_max != 0)
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limites.octets_max));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, recevoir);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &reception);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erreur);
  const CURLcode code = curl_easy_perform(c);
  if (reception.trop_long || code == CURLE_FILESIZE_EXCEEDED)
    throw maj::ErreurMaj("réponse trop longue (plus de " + std::to_string(limites.octets_max) + " octets) : " + adresse);
  if (code != CURLE_OK)
    throw maj::ErreurMaj(std::string(erreur[0] ? erreur : curl_easy_strerror(code)) + " : " + adresse);
  maj::ReponseHttps r;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.statut);
  r.corps = std::move(reception.corps);
  return r;
}

}  // namespace plateforme
