// Art-Net to a real peer: OLA's olad, started by the shared tool inside a private network
// namespace, receives the frames of the real output thread on its universe 1 (port-address
// 0:0:1), then the dark frame at exit.
#include <gtest/gtest.h>

#include <cstdlib>

#include "aide_sortie.h"
#include "plateforme/reseau_udp_linux.h"
#include "sortie/boucle_sortie.h"
#include "sortie/fabrique_artnet.h"

using namespace sortie;
using namespace std::chrono_literals;

namespace {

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

}  // namespace

TEST(ArtnetOlad, OladRecoitLesTramesEtLeNoir) {
  if (!std::getenv("ORVANEL_DANS_OLAD")) {
    if (!essai::espaces_reseau_permis()) GTEST_SKIP() << "les espaces réseau privés (unshare -n) ne sont pas permis ici";
    essai::relancer_dans_olad("ArtnetOlad.OladRecoitLesTramesEtLeNoir");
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

  EXPECT_TRUE(essai::attendre_dmx([](const std::vector<int>& dmx) {
    if (dmx.size() != 512) return false;
    for (std::size_t i = 0; i < 512; ++i)
      if (dmx[i] != static_cast<int>((i * 7 + 1) % 256)) return false;
    return true;
  })) << "olad n'a pas reçu les trames";
  // olad holds port 6454: the output sends from another port and cannot hear the node.
  EXPECT_EQ(reseau->prise().sorte, EtatPrise::Sorte::Sourde);
  EXPECT_EQ(partage->lire_etat().code, 2);

  sortie->arreter();
  EXPECT_TRUE(essai::attendre_dmx([](const std::vector<int>& dmx) {
    return dmx.size() == 512 && dmx[511] == 0x5D && std::count(dmx.begin(), dmx.end(), 0) == 511;
  })) << "olad n'a pas reçu la trame sombre";
}
