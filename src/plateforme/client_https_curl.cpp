// One GET with libcurl, its body received in memory up to the limit.
#include "plateforme/client_https_curl.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "maj/erreur_maj.h"

namespace plateforme {
namespace {

// libcurl is loaded at the first request rather than with the program: it and the TLS, LDAP
// and SSH libraries it pulls in are not needed to start, and most runs make no request.
struct Curl {
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_perform) easy_perform = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
};

constexpr const char* fichier_curl = "libcurl.so.4";

template <class F>
bool lier(void* bibliotheque, const char* nom, F& fonction) {
  fonction = reinterpret_cast<F>(dlsym(bibliotheque, nom));
  return fonction != nullptr;
}

std::optional<Curl> charger_curl() {
  void* b = dlopen(fichier_curl, RTLD_NOW | RTLD_LOCAL);  // kept until the process ends
  if (b == nullptr) return std::nullopt;
  Curl c;
  if (!(lier(b, "curl_global_init", c.global_init) && lier(b, "curl_easy_init", c.easy_init) &&
        lier(b, "curl_easy_cleanup", c.easy_cleanup) && lier(b, "curl_easy_setopt", c.easy_setopt) &&
        lier(b, "curl_easy_perform", c.easy_perform) && lier(b, "curl_easy_getinfo", c.easy_getinfo) &&
        lier(b, "curl_easy_strerror", c.easy_strerror) && lier(b, "curl_slist_append", c.slist_append) &&
        lier(b, "curl_slist_free_all", c.slist_free_all)))
    return std::nullopt;
  // Once, for the whole run, before the first handle.
  if (c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return std::nullopt;
  return c;
}

// The loaded library; the first caller loads it, the others wait for it.
const Curl& curl() {
  static const std::optional<Curl> c = charger_curl();
  if (!c)
    throw maj::ErreurMaj(std::string("la bibliothèque ") + fichier_curl + " est introuvable ou ne démarre pas (installez libcurl)");
  return *c;
}

// The body as it arrives, written in place. Its room is reserved at the first bytes, once the
// final answer's headers are in: the announced length (Content-Length) when there is one (libcurl
// passes nothing on past it, a longer body ending there, and refuses a length past the limit
// before any byte); the limit when there is none (chunks, or a body that ends with the
// connection). A small package thus takes little room even where the address space is bounded
// or the system commits memory strictly. Nothing is ever written past the room: bytes that would
// go past it end the transfer.
struct Reception {
  const Curl* l = nullptr;
  CURL* poignee = nullptr;
  std::size_t maximum = 0;
  bool reservee = false;
  curl_off_t annoncee = -1;  // the announced length, -1 when none
  maj::CorpsRecu corps;
  bool trop_long = false;             // past the limit
  bool plus_long_qu_annonce = false;  // past the announced length
  std::string sans_place;             // the room could not be reserved: why
};

std::size_t recevoir(char* donnees, std::size_t taille, std::size_t nombre, void* r) {
  auto* reception = static_cast<Reception*>(r);
  const std::size_t n = taille * nombre;
  if (!reception->reservee) {
    reception->reservee = true;
    curl_off_t longueur = -1;
    if (reception->l->easy_getinfo(reception->poignee, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &longueur) != CURLE_OK)
      longueur = -1;
    reception->annoncee = longueur;
    const std::size_t place = longueur >= 0 && static_cast<std::uint64_t>(longueur) < reception->maximum
                                  ? static_cast<std::size_t>(longueur)
                                  : reception->maximum;
    try {
      reception->corps = maj::CorpsRecu(place);
    } catch (const maj::ErreurMaj& e) {
      reception->sans_place = e.what();
      return 0;  // ends the transfer with CURLE_WRITE_ERROR
    }
  }
  if (!reception->corps.ajouter({donnees, n})) {
    if (reception->annoncee >= 0 && static_cast<std::uint64_t>(reception->annoncee) < reception->maximum)
      reception->plus_long_qu_annonce = true;
    else
      reception->trop_long = true;
    return 0;  // ends the transfer with CURLE_WRITE_ERROR
  }
  return n;
}

using Poignee = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using Entetes = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

long millisecondes(std::chrono::milliseconds d) { return static_cast<long>(d.count()); }

}  // namespace

ClientHttpsCurl::ClientHttpsCurl() = default;

maj::ReponseHttps ClientHttpsCurl::obtenir(const std::string& adresse, std::string_view accept,
                                           const maj::LimitesHttps& limites) {
  const Curl& l = curl();
  Poignee poignee(l.easy_init(), l.easy_cleanup);
  if (!poignee) throw maj::ErreurMaj("libcurl ne démarre pas");
  const std::string entete = "Accept: " + std::string(accept);
  Entetes entetes(l.slist_append(nullptr, entete.c_str()), l.slist_free_all);
  Reception reception;
  reception.l = &l;
  reception.poignee = poignee.get();
  reception.maximum = limites.octets_max;
  char erreur[CURL_ERROR_SIZE] = {};
  CURL* c = poignee.get();
  l.easy_setopt(c, CURLOPT_URL, adresse.c_str());
  l.easy_setopt(c, CURLOPT_HTTPGET, 1L);
  l.easy_setopt(c, CURLOPT_HTTPHEADER, entetes.get());
  l.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  l.easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  l.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  l.easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  l.easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  l.easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  l.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  l.easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, millisecondes(limites.connexion));
  l.easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(std::max<std::size_t>(1, limites.debit_min)));
  l.easy_setopt(c, CURLOPT_LOW_SPEED_TIME, std::max(1L, millisecondes(limites.lenteur) / 1000));
  l.easy_setopt(c, CURLOPT_TIMEOUT_MS, millisecondes(limites.totale));
  if (limites.octets_max != 0)
    l.easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limites.octets_max));
  l.easy_setopt(c, CURLOPT_WRITEFUNCTION, recevoir);
  l.easy_setopt(c, CURLOPT_WRITEDATA, &reception);
  l.easy_setopt(c, CURLOPT_ERRORBUFFER, erreur);
  const CURLcode code = l.easy_perform(c);
  if (!reception.sans_place.empty()) throw maj::ErreurMaj(reception.sans_place);
  if (reception.trop_long || code == CURLE_FILESIZE_EXCEEDED)
    throw maj::ErreurMaj("réponse trop longue (plus de " + std::to_string(limites.octets_max) + " octets) : " + adresse);
  if (reception.plus_long_qu_annonce)
    throw maj::ErreurMaj("réponse plus longue que la longueur annoncée (" + std::to_string(reception.annoncee) +
                         " octets) : " + adresse);
  if (code != CURLE_OK)
    throw maj::ErreurMaj(std::string(erreur[0] ? erreur : l.easy_strerror(code)) + " : " + adresse);
  maj::ReponseHttps r;
  l.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.statut);
  reception.corps.figer();
  r.corps = std::move(reception.corps);
  return r;
}

}  // namespace plateforme
