// The USB family's choice of a port (device serial, port name, ids of its own, "origine",
// a port held by another program) on real ptys, and the node table of the Art-Net side.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "aide_sortie.h"
#include "sortie/catalogue.h"
#include "sortie/choix_actif.h"
#include "sortie/fabrique_usb.h"
#include "sortie/reseau_artnet.h"

using namespace sortie;
using namespace std::chrono_literals;

namespace {

struct BancUsb {
  essai::DossierTemporaire dossier;
  essai::BoitierPty a{dossier.chemin() / "ttyUSB0"}, b{dossier.chemin() / "ttyUSB1"};
  std::shared_ptr<essai::PortsEssai> ports = std::make_shared<essai::PortsEssai>();
  Catalogue catalogue = catalogue_integre();
  FabriqueUsb famille{ports};

  std::string ouvrir(const ChoixBoitier& choix) {
    auto d = choisir_pilote(choix, catalogue, 250000);
    auto r = famille.ouvrir(std::get<DemandeOuverture>(d));
    if (auto* e = std::get_if<EtatBoitier>(&r)) return texte_etat_boitier(*e);
    return std::get<std::unique_ptr<Pilote>>(r)->lieu();
  }
  std::string A() const { return a.chemin().string(); }
  std::string B() const { return b.chemin().string(); }
};

ChoixBoitier usb(std::string modele, std::string port, std::string serie) {
  ChoixBoitier c = nouveau_choix_boitier(std::move(modele));
  c.port = std::move(port);
  c.serie = std::move(serie);
  return c;
}

}  // namespace

TEST(FabriqueUsb, ChoixDuPort) {
  BancUsb t;
  const std::string absent = "Boîtier non branché : rien n'est envoyé aux lampes";
  t.ports->poser({PortUsb{t.A(), "AAA", 0x0403, 0x6001}, PortUsb{t.B(), "BBB", 0x0403, 0x6001}});
  EXPECT_EQ(t.ouvrir(usb("enttec-dmx-usb-pro", t.A(), "BBB")), t.B());  // the device serial wins
  EXPECT_EQ(t.ouvrir(usb("enttec-dmx-usb-pro", t.A(), "ZZZ")), absent);  // that port carries another serial
  EXPECT_EQ(t.ouvrir(usb("enttec-dmx-usb-pro", "", "")), absent);       // shared ids, nothing saved
  t.ports->poser({PortUsb{t.A(), std::nullopt, 0x0403, 0x6001}, PortUsb{t.B(), "BBB", 0x0403, 0x6001}});
  EXPECT_EQ(t.ouvrir(usb("enttec-dmx-usb-pro", t.A(), "ZZZ")), t.A());  // saved name, device without serial
  t.ports->poser({PortUsb{t.A(), std::nullopt, 0x0403, 0x6001}, PortUsb{t.B(), std::nullopt, 0x04D8, 0xFA63}});
  EXPECT_EQ(t.ouvrir(usb("eurolite-pro", "", "")), t.B());  // ids of its own: the first matching port
  t.ports->poser({});
  EXPECT_EQ(t.ouvrir(usb("eurolite-pro", "", "")), absent);
}

TEST(FabriqueUsb, PortTenuParUnAutreLogiciel) {
  BancUsb t;
  t.ports->poser({PortUsb{t.A(), std::nullopt, 0x0403, 0x6001}, PortUsb{t.B(), std::nullopt, 0x0403, 0x6001}});
  int autre = open(t.A().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(autre, 0);
  ASSERT_EQ(flock(autre, LOCK_EX | LOCK_NB), 0);
  // "origine": the first port is held, the second opens.
  EXPECT_EQ(t.ouvrir(nouveau_choix_boitier("origine")), t.B());
  EXPECT_EQ(t.ouvrir(usb("enttec-dmx-usb-pro", t.A(), "")),
            "Boîtier pris par un autre logiciel (" + t.A() + ") : fermez-le pour piloter les lampes d'ici");
  int autre_b = open(t.B().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_EQ(flock(autre_b, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(t.ouvrir(nouveau_choix_boitier("origine")),
            "Boîtier pris par un autre logiciel (" + t.B() + ") : fermez-le pour piloter les lampes d'ici");
  close(autre);
  close(autre_b);
  EXPECT_EQ(t.ouvrir(usb("enttec-dmx-usb-pro", t.A(), "")), t.A());
}

TEST(ReseauArtnet, TableDesNoeuds) {
  EtatReseau r(ReglageArtnet{});
  Instant t0 = HorlogeMonotone::now();
  for (int i = 0; i < 64; ++i)
    r.noter_reponse(Ipv4{{10, 0, 0, static_cast<std::uint8_t>(i + 1)}}, ReponseNoeud{}, t0 + std::chrono::seconds(i));
  r.noter_reponse(Ipv4{{10, 0, 0, 1}}, ReponseNoeud{}, t0 + 100s);  // heard again: 10.0.0.2 is now the oldest
  r.noter_reponse(Ipv4{{10, 0, 1, 1}}, ReponseNoeud{}, t0 + 101s);  // the 65th node
  auto liste = r.lister_noeuds(t0 + 101s);
  ASSERT_EQ(liste.size(), 64u);
  EXPECT_TRUE(std::none_of(liste.begin(), liste.end(), [](auto& n) { return n.adresse == "10.0.0.2"; }));
  EXPECT_EQ(liste.back().adresse, "10.0.1.1");

  // One reply per BindIndex, at most 8, sorted.
  Ipv4 a{{192, 168, 0, 9}};
  for (int i : {5, 3, 9, 1, 2, 4, 6, 7, 8, 3}) {
    ReponseNoeud rep;
    rep.indexLiaison = static_cast<std::uint8_t>(i);
    rep.nom = "n" + std::to_string(i);
    rep.sorties = {SortieNoeud{static_cast<std::uint16_t>(i), false}};
    r.noter_reponse(a, rep, t0 + 102s);
  }
  auto n = r.lister_noeuds(t0 + 102s);
  auto it = std::find_if(n.begin(), n.end(), [](auto& x) { return x.adresse == "192.168.0.9"; });
  ASSERT_NE(it, n.end());
  EXPECT_EQ(it->nom, "n1");
  ASSERT_EQ(it->sorties.size(), 8u);  // BindIndex 8 came when 8 were kept: dropped
  EXPECT_EQ(it->sorties[0].univers, 1);
  EXPECT_EQ(it->sorties[7].univers, 9);
  EXPECT_EQ(it->sorties[7].rang, 8u);

  r.elaguer(t0 + 131s);  // 30 s after 10.0.1.1: it goes, 192.168.0.9 stays
  auto reste = r.lister_noeuds(t0 + 131s);
  ASSERT_EQ(reste.size(), 1u);
  EXPECT_EQ(reste[0].vuIlYA, 29u);
}
