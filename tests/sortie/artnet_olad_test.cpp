// Art-Net to a real peer: OLA's olad, started by the shared tool inside a private network
// namespace, receives the frames of the real output thread on its universe 1 (port-address
// 0:0:1), then the dark frame at exit.
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "aide_sortie.h"
#include "plateforme/reseau_udp_linux.h"
#include "sortie/boucle_sortie.h"
#include "sortie/fabrique_artnet.h"

using namespace sortie;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

bool unshare_permis() {
  pid_t pid = fork();
  if (pid == 0) _exit(unshare(CLONE_NEWNET) == 0 ? 0 : 1);
  int statut = 0;
  waitpid(pid, &statut, 0);
  return WIFEXITED(statut) && WEXITSTATUS(statut) == 0;
}

fs::path outil_olad() {
  if (const char* d = std::getenv("ORVANEL_OUTILS_PARTAGES")) return fs::path(d) / "olad-ns.sh";
  return fs::path(DOSSIER_OUTILS_PARTAGES) / "olad-ns.sh";
}

std::optional<std::vector<int>> dmx_de_olad() {
  FILE* f = popen("curl -s --max-time 2 '127.0.0.1:9090/get_dmx?u=1'", "r");
  if (!f) return std::nullopt;
  std::string texte;
  char t[4096];
  while (std::size_t n = fread(t, 1, sizeof t, f)) texte.append(t, n);
  pclose(f);
  auto j = nlohmann::json::parse(texte, nullptr, false);
  if (j.is_discarded() || !j.contains("dmx")) return std::nullopt;
  return j["dmx"].get<std::vector<int>>();
}

class SourceMotif final : public SourceTrames {
 public:
  void trame_du_moment(Trame& t) override {
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::uint8_t>((i * 7 + 1) % 256);
  }
  void trame_eteinte(Trame& t) override { t = essai::trame_eteinte_essai(); }
  bool trame_eteinte_sans_attendre(Trame& t) override {
    trame_eteinte(t);
    return true;
  }
};

bool attendre_dmx(const std::function<bool(const std::vector<int>&)>& condition) {
  auto fin = std::chrono::steady_clock::now() + 8s;
  while (std::chrono::steady_clock::now() < fin) {
    auto dmx = dmx_de_olad();
    if (dmx && condition(*dmx)) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

}  // namespace

TEST(ArtnetOlad, OladRecoitLesTramesEtLeNoir) {
  if (!std::getenv("ORVANEL_DANS_OLAD")) {
    if (!unshare_permis()) GTEST_SKIP() << "les espaces réseau privés (unshare -n) ne sont pas permis ici";
    fs::path outil = outil_olad();
    ASSERT_TRUE(fs::exists(outil)) << outil << " introuvable (ORVANEL_OUTILS_PARTAGES le désigne)";
    std::string moi = fs::read_symlink("/proc/self/exe");
    std::string commande = "env ORVANEL_DANS_OLAD=1 '" + outil.string() + "' '" + moi +
                           "' --gtest_filter=ArtnetOlad.OladRecoitLesTramesEtLeNoir";
    int statut = std::system(commande.c_str());
    ASSERT_TRUE(WIFEXITED(statut)) << commande;
    EXPECT_EQ(WEXITSTATUS(statut), 0) << commande;
    return;
  }
  // Inside the namespace, beside olad. Its universe 1 listens on port-address 0:0:1.
  auto choix = nouveau_choix_boitier("art-net");
  choix.adresse = "127.0.0.1";
  choix.univers = 1;
  Catalogue catalogue;
  Modele m;
  m.id = m.famille = "art-net";
  m.liaison = Liaison::Reseau;
  m.statut = Statut::Conforme;
  catalogue.modeles.push_back(m);
  auto partage = std::make_shared<PartageSortie>();
  partage->catalogue = std::make_shared<const Catalogue>(catalogue);
  partage->choix.choixGarde = choix;
  auto reseau = std::make_shared<EtatReseau>(ReglageArtnet{lire_adresse_ecoute("127.0.0.1"), 6454, 6454});
  partage->reseau = reseau;
  std::vector<std::unique_ptr<FabriquePilote>> familles;
  familles.push_back(std::make_unique<FabriqueArtnet>(std::make_shared<plateforme::ReseauUdpLinux>(), reseau,
                                                      std::make_shared<PriseReseau>(), [] { return std::nullopt; }));
  auto sortie = lancer_sortie(partage, std::move(familles), std::make_shared<SourceMotif>());

  EXPECT_TRUE(attendre_dmx([](const std::vector<int>& dmx) {
    if (dmx.size() != 512) return false;
    for (std::size_t i = 0; i < 512; ++i)
      if (dmx[i] != static_cast<int>((i * 7 + 1) % 256)) return false;
    return true;
  })) << "olad n'a pas reçu les trames";
  // olad holds port 6454: the output sends from another port and cannot hear the node.
  EXPECT_EQ(reseau->prise().sorte, EtatPrise::Sorte::Sourde);
  EXPECT_EQ(partage->lire_etat().code, 2);

  sortie->arreter();
  EXPECT_TRUE(attendre_dmx([](const std::vector<int>& dmx) {
    return dmx.size() == 512 && dmx[511] == 0x5D && std::count(dmx.begin(), dmx.end(), 0) == 511;
  })) << "olad n'a pas reçu la trame sombre";
}
