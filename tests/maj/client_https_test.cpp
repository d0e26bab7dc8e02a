// The HTTPS client of the updates against the local test server: the memory a body takes never
// grows past the size limit, and a small body takes little of it, whether the server announces
// the length (truly or not), sends the body in chunks or ends it by closing; a small body whose
// length is announced reserves no more room than that length.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "aide_maj.h"
#include "maj/erreur_maj.h"
#include "plateforme/client_https_curl.h"

namespace maj {
namespace {

using namespace essai_maj;
using nlohmann::json;

constexpr std::size_t kMio = std::size_t{1} << 20;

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

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM": given there in kB).
std::size_t etat_memoire(const std::string& champ) {
  std::ifstream etat("/proc/self/status");
  for (std::string ligne; std::getline(etat, ligne);)
    if (ligne.starts_with(champ + ":")) return std::stoull(ligne.substr(champ.size() + 1)) * 1024;
  throw std::runtime_error(champ + " absent de /proc/self/status");
}

// The most memory this process holds at once from the moment this is made, above what it held
// then: the kernel's high-water mark of the resident set (VmHWM), which counts every page the
// process touches, brought down to the present set when this is made.
class CreteMemoire {
 public:
  CreteMemoire() {
    std::ofstream remise("/proc/self/clear_refs");
    remise << "5" << std::flush;
    if (!remise) throw std::runtime_error("/proc/self/clear_refs ne remet pas la crête à zéro");
    depart_ = etat_memoire("VmRSS");
  }
  std::size_t au_dessus_du_depart() const {
    const std::size_t crete = etat_memoire("VmHWM");
    return crete > depart_ ? crete - depart_ : 0;
  }

 private:
  std::size_t depart_ = 0;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAvecAsan = true;
#elif defined(__has_feature)
constexpr bool kAvecAsan = __has_feature(address_sanitizer);
#else
constexpr bool kAvecAsan = false;
#endif
constexpr std::string_view kSansQuarantaine = "quarantine_size_mb=0";

// The address sanitizer keeps the blocks a program frees aside (its quarantine, up to 256 MiB),
// where they stay resident: a download's peak would count every buffer the TLS library freed
// meanwhile. Under it, the running test is run again in a child of this program whose sanitizer
// keeps nothing aside, and fails when the child fails; answers true then. False in that child,
// or without the sanitizer: the test measures here.
bool mesuree_dans_un_enfant() {
  const char* options = std::getenv("ASAN_OPTIONS");
  const std::string avant = options ? options : "";
  if (!kAvecAsan || avant.find(kSansQuarantaine) != std::string::npos) return false;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  try {
    executer({"env", "ASAN_OPTIONS=" + (avant.empty() ? "" : avant + ":") + std::string(kSansQuarantaine),
              fs::read_symlink("/proc/self/exe").string(),
              std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()});
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
  return true;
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
    EXPECT_EQ(r.corps.octets(), corps);
    serveur.repondre("/paquet", reponse(envoi, std::string(1'300'000, 'x')));
    EXPECT_THROW(client.obtenir(serveur.adresse("/paquet"), "application/octet-stream", limites), ErreurMaj);
  }
}

// A body far past the limit, however the server sends it and whatever length it announces:
// the download takes at most the limit's memory (and a little for the connection), then is
// refused with its cause, or ends where the announced length says.
TEST(ClientHttps, un_corps_au_dela_de_la_limite_ne_prend_pas_plus_de_memoire_que_la_limite) {
  // A limit just past a power of two, where a body that doubles its room as it grows would
  // copy nearly the whole limit into a room of the limit.
  const LimitesHttps limites{.octets_max = 33 * kMio};
  constexpr std::size_t kMarge = 8 * kMio;  // the connection, TLS, the library's buffers
  const std::size_t envoyes = 4 * limites.octets_max;
  enum class Issue { complet, trop_long, coupe };
  struct Cas {
    const char* quoi;
    json reponse;
    Issue issue;
    std::size_t recus = 0;  // when complet
  };
  const Cas cas[] = {
      {"with Content-Length", {{"octets", envoyes}}, Issue::trop_long},
      {"announcing less than it sends", {{"octets", envoyes}, {"longueur", limites.octets_max / 2}}, Issue::complet,
       limites.octets_max / 2},
      {"announcing more than it sends, then closing",
       {{"octets", limites.octets_max - kMio}, {"longueur", limites.octets_max - 1}, {"sans_longueur", true}},
       Issue::coupe},
      {"announcing a little beside its chunks", {{"octets", envoyes}, {"longueur", 1000}, {"morceaux", true}},
       Issue::trop_long},
      {"chunked", {{"octets", envoyes}, {"morceaux", true}}, Issue::trop_long},
      {"closed by the server", {{"octets", envoyes}, {"sans_longueur", true}}, Issue::trop_long},
  };
  if (mesuree_dans_un_enfant()) return;
  ServeurFlux serveur;
  plateforme::ClientHttpsCurl client;
  // Loads the library and makes its first connection before anything is measured.
  serveur.repondre("/petit", {{"statut", 200}, {"corps", "x"}});
  client.obtenir(serveur.adresse("/petit"), "application/octet-stream", limites);
  const std::string trop_long = "réponse trop longue (plus de " + std::to_string(limites.octets_max) + " octets) : " +
                                serveur.adresse("/paquet");
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    json r = c.reponse;
    r["statut"] = 200;
    serveur.repondre("/paquet", r);
    const CreteMemoire crete;
    try {
      const ReponseHttps recue = client.obtenir(serveur.adresse("/paquet"), "application/octet-stream", limites);
      EXPECT_EQ(c.issue, Issue::complet);
      EXPECT_EQ(recue.corps.octets().size(), c.recus);
    } catch (const ErreurMaj& e) {
      EXPECT_NE(c.issue, Issue::complet) << e.what();
      if (c.issue == Issue::trop_long) {
        EXPECT_EQ(e.what(), trop_long);
      }
    }
    EXPECT_LE(crete.au_dessus_du_depart(), limites.octets_max + kMarge)
        << "peak of " << crete.au_dessus_du_depart() / kMio << " MiB";
  }
}

// A package's limit is large: a small body, with or without an announced length, must not take
// much of it.
TEST(ClientHttps, un_petit_corps_ne_prend_pas_toute_la_limite) {
  if (mesuree_dans_un_enfant()) return;
  ServeurFlux serveur;
  plateforme::ClientHttpsCurl client;
  const std::string corps(40'000, 'x');
  // Loads the library and makes its first connection before anything is measured.
  serveur.repondre("/petit", {{"statut", 200}, {"corps", "x"}});
  client.obtenir(serveur.adresse("/petit"), "application/octet-stream", limites_paquet());
  for (const Envoi& envoi : kEnvois) {
    SCOPED_TRACE(envoi.quoi);
    serveur.repondre("/paquet", reponse(envoi, corps));
    const CreteMemoire crete;
    const ReponseHttps r = client.obtenir(serveur.adresse("/paquet"), "application/octet-stream", limites_paquet());
    EXPECT_EQ(r.statut, 200);
    EXPECT_EQ(r.corps.octets(), corps);
    EXPECT_LT(crete.au_dessus_du_depart(), 2 * kMio) << "peak of " << crete.au_dessus_du_depart() / 1024 << " KiB";
  }
}

// The room a body reserves is never written past: bytes beyond it are refused, those it holds
// stay as they were. The client reserves the announced length, and a body that would run past
// it is refused this way.
TEST(CorpsRecu, rien_n_est_ecrit_au_dela_de_sa_place) {
  CorpsRecu corps(6'000);
  EXPECT_TRUE(corps.ajouter(std::string(5'999, 'a')));
  EXPECT_FALSE(corps.ajouter("bc"));
  EXPECT_TRUE(corps.ajouter("b"));
  EXPECT_FALSE(corps.ajouter("c"));
  corps.figer();
  EXPECT_FALSE(corps.ajouter(""));
  EXPECT_EQ(corps.octets(), std::string(5'999, 'a') + "b");
}

// A small package whose length is announced downloads where the address space is bounded: the
// room the body reserves follows that length, not the package limit (256 MiB), since reserved
// address space counts against a process's limit (RLIMIT_AS) as it does against a strict
// system's commit, whether its pages are filled or not. The download runs in a child of this
// program bounded to the address space it holds (the sanitizer's shadow included) plus 96 MiB.
TEST(ClientHttps, un_petit_corps_annonce_se_telecharge_dans_un_espace_d_adresses_borne) {
  ServeurFlux serveur;
  plateforme::ClientHttpsCurl client;
  const std::string corps(6'000, 'x');
  // Loads the library and makes its first connection, as the feed's check has done before a
  // package is downloaded.
  serveur.repondre("/petit", {{"statut", 200}, {"corps", "x"}});
  client.obtenir(serveur.adresse("/petit"), "application/octet-stream", limites_paquet());
  serveur.repondre("/paquet", {{"statut", 200}, {"corps", corps}});
  int tube[2];
  ASSERT_EQ(pipe(tube), 0);
  const pid_t enfant = fork();
  ASSERT_GE(enfant, 0);
  if (enfant == 0) {
    close(tube[0]);
    std::string echec;
    try {
      const rlim_t borne = etat_memoire("VmSize") + 96 * kMio;
      const rlimit limite{borne, borne};
      if (setrlimit(RLIMIT_AS, &limite) != 0) throw std::runtime_error("setrlimit refuse la borne");
      const ReponseHttps r = client.obtenir(serveur.adresse("/paquet"), "application/octet-stream", limites_paquet());
      if (r.statut != 200 || r.corps.octets() != corps)
        echec = "statut " + std::to_string(r.statut) + ", " + std::to_string(r.corps.octets().size()) + " octets";
    } catch (const std::exception& e) {
      echec = e.what();
    }
    const ssize_t ecrits = write(tube[1], echec.data(), echec.size());
    _exit(echec.empty() && ecrits == 0 ? 0 : 1);  // nothing of this program runs at the exit
  }
  close(tube[1]);
  std::string echec;
  char bloc[512];
  for (ssize_t n; (n = read(tube[0], bloc, sizeof bloc)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    echec.append(bloc, static_cast<std::size_t>(n));
  }
  close(tube[0]);
  int etat = 0;
  ASSERT_EQ(waitpid(enfant, &etat, 0), enfant);
  EXPECT_TRUE(WIFEXITED(etat) && WEXITSTATUS(etat) == 0) << "the download failed: " << echec;
}

}  // namespace
}  // namespace maj
