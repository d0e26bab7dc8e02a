// The phone server on real sockets, in a network namespace of the test's own (its loopback
// holds all of 127.0.0.0/8, so clients can come from 127.0.0.2 to 127.0.0.10). The server
// answers with a handler that echoes the request; the wire cases are driven from Python
// (serveur_brut.py), raw bytes in, raw bytes out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "../sortie/aide_sortie.h"
#include "commun/json/ecriture.h"
#include "plateforme/reseau_udp_linux.h"
#include "plateforme/serveur_telephones.h"
#include "telecommande/decouverte.h"
#include "telecommande/demarrage_telecommande.h"
#include "telecommande/reponse.h"

namespace {

using namespace std::chrono_literals;
using telecommande::RequeteTelephone;
using telecommande::ReponseTelephone;

// Requests to "/attendre?duree=S&cle=K" are held in the handler (keeping their places) until
// K is released ("*": all, until the desk says "retenir"), at most S seconds.
class Verrous {
 public:
  void attendre(const std::string& cle, std::chrono::seconds duree) {
    std::unique_lock garde(verrou_);
    condition_.wait_for(garde, duree, [&] { return tous_ || ouverts_.count(cle) != 0; });
  }
  void liberer(const std::string& cle) {
    {
      std::lock_guard garde(verrou_);
      if (cle == "*")
        tous_ = true;
      else
        ouverts_[cle] = true;
    }
    condition_.notify_all();
  }
  void retenir() {
    std::lock_guard garde(verrou_);
    tous_ = false;
  }

 private:
  std::mutex verrou_;
  std::condition_variable condition_;
  std::map<std::string, bool> ouverts_;
  bool tous_ = false;  // "*" released, until "retenir"
};

std::string parametre(const std::string& parametres, const std::string& nom) {
  const auto debut = parametres.find(nom + "=");
  if (debut == std::string::npos) return {};
  const auto fin = parametres.find('&', debut);
  return parametres.substr(debut + nom.size() + 1, fin == std::string::npos ? fin : fin - debut - nom.size() - 1);
}

telecommande::Traitant traitant_echo(std::shared_ptr<telecommande::PlacesConnexions> places,
                                     std::shared_ptr<Verrous> verrous) {
  return [places, verrous](const RequeteTelephone& r) -> ReponseTelephone {
    if (r.chemin == "/attendre")
      verrous->attendre(parametre(r.parametres, "cle"), std::chrono::seconds(std::stoi(parametre(r.parametres, "duree"))));
    if (r.chemin == "/exception") throw std::runtime_error("panne du traitant");
    nlohmann::json j = {{"methode", r.methode},          {"chemin", r.chemin},
                        {"parametres", r.parametres},    {"adresse_pc", r.adresse_pc},
                        {"adresse_telephone", r.adresse_telephone},
                        {"jeton", r.jeton ? nlohmann::json(*r.jeton) : nlohmann::json(nullptr)},
                        {"taille", r.corps.size()},      {"total", places->total()}};
    if (r.corps.size() <= 64) j["corps"] = r.corps;
    return {200, json::ecrire_compact(j)};
  };
}

// The test's desk, outside the server and its limits: a UDP socket on 127.0.0.1:47999
// that answers "places" with the number of places held, "liberer K" by releasing K and
// "retenir" by holding the requests again after a "liberer *".
void ouvrir_pupitre(std::shared_ptr<telecommande::PlacesConnexions> places, std::shared_ptr<Verrous> verrous) {
  plateforme::ReseauUdpLinux udp;
  auto prise = udp.relier_bloquant(sortie::Ipv4::depuis_valeur(0x7f000001), 47999);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<sortie::SocketUdp>>(prise));
  std::thread([socket = std::move(std::get<0>(prise)), places, verrous] {
    std::array<std::uint8_t, 256> tampon{};
    for (;;) {
      const auto recu = socket->recevoir(tampon);
      const auto* d = std::get_if<sortie::Datagramme>(&recu);
      if (!d || !d->expediteur) continue;
      const std::string ordre(reinterpret_cast<const char*>(tampon.data()), d->taille);
      if (ordre.rfind("liberer ", 0) == 0) verrous->liberer(ordre.substr(8));
      if (ordre == "retenir") verrous->retenir();
      const std::string reponse = std::to_string(places->total());
      (void)socket->envoyer(std::span(reinterpret_cast<const std::uint8_t*>(reponse.data()), reponse.size()),
                            *d->expediteur, d->port);
    }
  }).detach();
}

class ServeurTelephones : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string raison;
    if (!essai::entrer_espace_reseau_prive(raison)) GTEST_SKIP() << raison;
  }

  // A server on (hote, 47800) with the echo handler; false when the listener fails.
  bool servir(const std::string& hote) {
    plateforme::ReseauTelephonesLinux reseau;
    auto ecoute = reseau.ouvrir_ecoute(hote, telecommande::port_telecommande);
    if (!std::holds_alternative<std::unique_ptr<telecommande::EcouteTelephones>>(ecoute)) return false;
    auto places = std::make_shared<telecommande::PlacesConnexions>();
    auto verrous = std::make_shared<Verrous>();
    ouvrir_pupitre(places, verrous);
    return std::get<0>(ecoute)->accepter_telephones(places, traitant_echo(places, verrous));
  }

  // Runs one section of the Python driver (with `environnement`, "NAME=value …", before it);
  // its output is shown when it fails.
  static void conduire(const std::string& section, const std::string& environnement = "") {
    const std::string commande =
        environnement + " python3 " DOSSIER_TESTS "/telecommande/serveur_brut.py " + section + " 2>&1";
    const int r = std::system(commande.c_str());
    EXPECT_EQ(r, 0) << "section " << section;
  }
};

TEST_F(ServeurTelephones, LitLesRequetesSelonLesReglesDuFil) {
  ASSERT_TRUE(servir("0.0.0.0"));
  conduire("lecture");
}

TEST_F(ServeurTelephones, RefuseSansReponseAuDelaDesLimitesEtRendLesPlaces) {
  ASSERT_TRUE(servir("0.0.0.0"));
  conduire("limites");
}

TEST_F(ServeurTelephones, UnTraitantQuiEchoueOuUnTelephoneQuiCoupeRendentLaPlace) {
  ASSERT_TRUE(servir("127.0.0.1"));
  conduire("panne");
}

// Lowers this process's descriptor limit so that exactly `libres` more descriptors can be made.
void ne_laisser_que(int libres) {
  int limite = 0;
  for (int trouves = 0;; ++limite) {
    if (::fcntl(limite, F_GETFD) != -1 || errno != EBADF) continue;
    if (trouves == libres) break;
    ++trouves;
  }
  rlimit r{};
  (void)::getrlimit(RLIMIT_NOFILE, &r);
  r.rlim_cur = static_cast<rlim_t>(limite);
  if (::setrlimit(RLIMIT_NOFILE, &r) != 0) ::_exit(3);
}

// The server in a child process left with descriptors for three connections: a fourth waits
// in the queue while accept fails for want of a descriptor. The accept loop must pause rather
// than spin, and serve the fourth once descriptors are freed.
TEST_F(ServeurTelephones, SansDescripteurLibreLAcceptPatienteSansTourner) {
  int pret[2];
  ASSERT_EQ(::pipe(pret), 0);
  const pid_t serveur = ::fork();
  ASSERT_GE(serveur, 0);
  if (serveur == 0) {
    (void)::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::close(pret[0]);
    if (!servir("127.0.0.1")) ::_exit(2);
    ne_laisser_que(3);
    (void)!::write(pret[1], "p", 1);  // the write end stays open: the count above holds
    for (;;) ::pause();
  }
  ::close(pret[1]);
  char c = 0;
  const bool demarre = ::read(pret[0], &c, 1) == 1;
  ::close(pret[0]);
  if (demarre) conduire("epuisement", "SERVEUR_PID=" + std::to_string(serveur));
  ::kill(serveur, SIGKILL);
  int etat = 0;
  ::waitpid(serveur, &etat, 0);
  EXPECT_TRUE(demarre) << "le serveur n'a pas démarré (état " << etat << ")";
}

TEST_F(ServeurTelephones, UneEcouteIpv6NeVoitJamaisDAdresseIpv4) {
  if (!servir("::")) GTEST_SKIP() << "pas d'IPv6 dans cet espace réseau";
  conduire("ipv6");
}

TEST_F(ServeurTelephones, UnPortPrisArreteLaTelecommande) {
  ASSERT_TRUE(servir("127.0.0.1"));
  plateforme::ReseauTelephonesLinux reseau;
  std::string marche;
  telecommande::demarrer_telecommande(reseau, {"127.0.0.1", "PC", {}, [&](std::string m) { marche = m; }});
  EXPECT_EQ(marche.rfind("Télécommande arrêtée : le port 47800 est pris (", 0), 0u) << marche;
}

class Decouverte : public ServeurTelephones {
 protected:
  std::string demarrer(const std::string& nom, const std::string& hote = "127.0.0.1") {
    plateforme::ReseauTelephonesLinux reseau;
    std::string marche;
    auto places = std::make_shared<telecommande::PlacesConnexions>();
    telecommande::demarrer_telecommande(
        reseau, {hote, nom, traitant_echo(places, std::make_shared<Verrous>()), [&](std::string m) { marche = m; }});
    return marche;
  }
};

TEST_F(Decouverte, RepondAuxSondesEtSeulementAElles) {
  ASSERT_EQ(demarrer("PC"), "Prête");
  conduire("decouverte");
}

// Listening on an IPv6 host, the discovery binds the same host: the settings say "Prête".
TEST_F(Decouverte, SurUnHoteIpv6LaDecouverteEcouteLeMemeHote) {
  const std::string marche = demarrer("PC", "::1");
  if (marche.rfind("Télécommande arrêtée", 0) == 0) GTEST_SKIP() << "pas d'IPv6 dans cet espace réseau : " << marche;
  ASSERT_EQ(marche, "Prête");
  conduire("decouverte_ipv6");
}

TEST_F(Decouverte, UnPortDeDecouvertePrisLaisseLeServeurSansDecouverte) {
  plateforme::ReseauUdpLinux udp;
  auto prise = udp.relier_bloquant(sortie::Ipv4::depuis_valeur(0x7f000001), telecommande::port_decouverte);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<sortie::SocketUdp>>(prise));
  const std::string marche = demarrer("PC");
  EXPECT_EQ(marche.rfind("Prête, mais le téléphone ne trouvera pas le PC tout seul (port 47801 pris : ", 0), 0u)
      << marche;
  conduire("lecture_simple");
}

TEST_F(Decouverte, UnHoteSansAdresseLeDit) {
  const std::string marche = demarrer("PC", "");
  EXPECT_EQ(marche.rfind("Télécommande arrêtée : le port 47800 est pris (", 0), 0u) << marche;
}

// The tunnel search and the local address on links of the test's own: veth pairs inside
// the private namespace (no packet leaves it, and nothing is sent anyway).
class Adresses : public ServeurTelephones {
 protected:
  static void ip(const std::string& arguments) {
    const std::string commande = "ip " + arguments;
    ASSERT_EQ(std::system(commande.c_str()), 0) << commande;
  }
  static void lien(const std::string& nom, const std::string& adresse) {
    ip("link add " + nom + "a type veth peer name " + nom + "b");
    ip("addr add " + adresse + " dev " + nom + "a");
    ip("link set " + nom + "a up");
    ip("link set " + nom + "b up");
  }
};

TEST_F(Adresses, SansReseauNiAdresseNiTunnel) {
  EXPECT_EQ(plateforme::adresse_locale(), std::nullopt);
  EXPECT_EQ(plateforme::chercher_tunnel(), std::nullopt);
}

TEST_F(Adresses, UnReseauLocalSansTunnel) {
  lien("lan", "192.168.1.5/24");
  ip("route add default via 192.168.1.1");
  EXPECT_EQ(plateforme::adresse_locale(), "192.168.1.5");
  EXPECT_EQ(plateforme::chercher_tunnel(), std::nullopt);
}

TEST_F(Adresses, LeTunnelEstTrouveDerriereLaRouteParDefaut) {
  lien("lan", "192.168.1.5/24");
  ip("route add default via 192.168.1.1");
  lien("tun", "10.77.3.2/24");
  EXPECT_EQ(plateforme::adresse_locale(), "192.168.1.5");
  EXPECT_EQ(plateforme::chercher_tunnel(), "10.77.3.2");
}

TEST_F(Adresses, LAdresseLocaleEstCelleDuCheminVersLePort80) {
  // A rule that routes the web's port 80 another way than the rest: the local address is the
  // one of the way to port 80.
  lien("lan", "192.168.1.5/24");
  ip("route add default via 192.168.1.1");
  lien("web", "172.20.0.5/24");
  ip("route add default via 172.20.0.1 table 80");
  ip("rule add ipproto udp dport 80 table 80");
  EXPECT_EQ(plateforme::adresse_locale(), "172.20.0.5");
}

TEST_F(Adresses, SeulementLeReseauDuTunnel) {
  lien("tun", "10.77.0.9/16");
  ip("route add default via 10.77.0.1");
  EXPECT_EQ(plateforme::adresse_locale(), "10.77.0.9");
  EXPECT_EQ(plateforme::chercher_tunnel(), "10.77.0.9");
}

}  // namespace
