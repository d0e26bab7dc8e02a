// The real output thread driving a box on a pty: exact 518-byte messages, the box state,
// reopening after the box is unplugged, the three zero frames to a retired box, the dark
// frames at exit, and the thread surviving a failing engine or driver.
#include <gtest/gtest.h>

#include <algorithm>

#include "aide_sortie.h"
#include "sortie/boucle_sortie.h"
#include "sortie/choix_actif.h"
#include "sortie/fabrique_usb.h"

using namespace sortie;
using namespace std::chrono_literals;

namespace {

Catalogue catalogue_essai() {
  Catalogue c;
  c.version = 1;
  Modele propre;
  propre.id = "eurolite-pro";
  propre.famille = "dmx-usb-pro";
  propre.usb = {"04D8:FA63"};
  propre.statut = Statut::Conforme;
  c.modeles.push_back(propre);
  return c;
}

struct Banc {
  essai::DossierTemporaire dossier;
  std::shared_ptr<essai::PortsEssai> ports = std::make_shared<essai::PortsEssai>();
  std::shared_ptr<essai::SourceEssai> source = std::make_shared<essai::SourceEssai>();
  std::unique_ptr<essai::BoitierPty> boitier;
  std::shared_ptr<PartageSortie> partage = std::make_shared<PartageSortie>();
  std::unique_ptr<SortieBoitier> sortie;

  explicit Banc(std::string modele) {
    boitier = std::make_unique<essai::BoitierPty>(dossier.chemin() / "ttyUSB-essai");
    brancher();
    partage->catalogue = std::make_shared<const Catalogue>(catalogue_essai());
    partage->ports = ports;
    partage->choix.choixGarde = nouveau_choix_boitier(std::move(modele));
  }
  void brancher() { ports->poser({PortUsb{boitier->chemin().string(), "A1B2", 0x04D8, 0xFA63}}); }
  void lancer(std::vector<std::unique_ptr<FabriquePilote>> familles = {}) {
    if (familles.empty()) familles.push_back(std::make_unique<FabriqueUsb>(ports));
    sortie = lancer_sortie(partage, std::move(familles), source);
  }
  EtatBoitier etat() { return partage->lire_etat(); }
  bool attendre_etat(EtatBoitier::Sorte s, std::chrono::milliseconds delai) {
    auto fin = std::chrono::steady_clock::now() + delai;
    while (std::chrono::steady_clock::now() < fin) {
      if (etat().sorte == s) return true;
      std::this_thread::sleep_for(5ms);
    }
    return etat().sorte == s;
  }
  void choisir(std::string modele) {
    std::lock_guard g(partage->verrou_choix);
    poser_choix_actif(partage->choix, nouveau_choix_boitier(std::move(modele)), std::nullopt);
  }
};

Trame contenu(const MessageUsbPro& m) {
  Trame t;
  std::copy_n(m.begin() + 5, 512, t.begin());
  return t;
}

bool cadre_valide(const MessageUsbPro& m) {
  return m[0] == 0x7E && m[1] == 0x06 && m[2] == 0x01 && m[3] == 0x02 && m[4] == 0x00 && m[517] == 0xE7;
}

}  // namespace

TEST(FilSortie, MessagesExactsPuisTroisTramesSombresALaFin) {
  Banc banc("eurolite-pro");
  banc.lancer();
  ASSERT_GE(banc.boitier->attendre_messages(6, 3s), 6u);
  EXPECT_EQ(banc.etat(), EtatBoitier::branche(banc.boitier->chemin().string()));

  banc.sortie->arreter();
  std::this_thread::sleep_for(50ms);
  auto recus = banc.boitier->messages();
  EXPECT_EQ(banc.boitier->octets_recus() % 518, 0u);  // whole messages only
  ASSERT_GE(recus.size(), 9u);
  int precedent = 0;
  for (std::size_t i = 0; i + 3 < recus.size(); ++i) {
    ASSERT_TRUE(cadre_valide(recus[i].message)) << i;
    Trame t = contenu(recus[i].message);
    EXPECT_EQ(t[2], 0xAA);
    int numero = t[0] << 8 | t[1];
    EXPECT_GT(numero, precedent);  // frames from the engine, in order
    precedent = numero;
  }
  // At exit: the engine forced dark, its frame sent three times, 33 ms apart.
  EXPECT_EQ(banc.source->eteintes.load(), 1);
  for (std::size_t i = recus.size() - 3; i < recus.size(); ++i) {
    EXPECT_TRUE(cadre_valide(recus[i].message));
    EXPECT_EQ(contenu(recus[i].message), essai::trame_eteinte_essai()) << i;
  }
  // The thread sleeps 33 ms after each of them before the next (seen from the sending side).
  auto ecritures = banc.ports->ecritures();
  ASSERT_EQ(ecritures.size(), recus.size());
  EXPECT_GE(ecritures[ecritures.size() - 2] - ecritures[ecritures.size() - 3], 33ms);
  EXPECT_GE(ecritures[ecritures.size() - 1] - ecritures[ecritures.size() - 2], 33ms);
}

TEST(FilSortie, RouvreApresDebranchement) {
  Banc banc("eurolite-pro");
  banc.lancer();
  ASSERT_GE(banc.boitier->attendre_messages(3, 3s), 3u);

  banc.ports->poser({});
  banc.boitier->debrancher();
  ASSERT_TRUE(banc.attendre_etat(EtatBoitier::Sorte::Erreur, 2s));
  EXPECT_EQ(banc.etat().texte.rfind("envoi coupé (", 0), 0u) << banc.etat().texte;
  ASSERT_TRUE(banc.attendre_etat(EtatBoitier::Sorte::Absent, 4s));

  banc.boitier->brancher();
  banc.brancher();
  std::size_t avant = banc.boitier->messages().size();
  ASSERT_TRUE(banc.attendre_etat(EtatBoitier::Sorte::Branche, 4s));
  EXPECT_GT(banc.boitier->attendre_messages(avant + 3, 3s), avant + 2);
  EXPECT_EQ(banc.ports->ouverts().size(), 2u);  // opened once, reopened once
}

TEST(FilSortie, TroisTramesNullesAuBoitierRetire) {
  Banc banc("eurolite-pro");
  banc.lancer();
  ASSERT_GE(banc.boitier->attendre_messages(3, 3s), 3u);
  banc.choisir("sans");
  ASSERT_TRUE(banc.attendre_etat(EtatBoitier::Sorte::Sans, 2s));
  std::this_thread::sleep_for(200ms);
  auto recus = banc.boitier->messages();
  ASSERT_GE(recus.size(), 3u);
  std::size_t nulles = 0;
  while (nulles < recus.size() && contenu(recus[recus.size() - 1 - nulles].message) == trame_noire) ++nulles;
  EXPECT_EQ(nulles, 3u);
  banc.sortie->arreter();
  EXPECT_EQ(banc.boitier->messages().size(), recus.size());  // closed: nothing at exit
  EXPECT_EQ(banc.source->eteintes.load(), 0);                 // no driver open: not darkened
}

TEST(FilSortie, CalculQuiEchoueEnvoieLeNoir) {
  Banc banc("eurolite-pro");
  banc.lancer();
  ASSERT_GE(banc.boitier->attendre_messages(2, 3s), 2u);
  banc.source->lever = true;
  std::this_thread::sleep_for(150ms);
  auto n = banc.boitier->messages().size();
  ASSERT_GE(banc.boitier->attendre_messages(n + 2, 2s), n + 2);
  EXPECT_EQ(contenu(banc.boitier->messages()[n + 1].message), trame_noire);
  banc.source->lever = false;
  ASSERT_GE(banc.boitier->attendre_messages(n + 6, 2s), n + 6);
  EXPECT_EQ(contenu(banc.boitier->messages().back().message)[2], 0xAA);
  EXPECT_EQ(banc.etat().sorte, EtatBoitier::Sorte::Branche);
}

TEST(FilSortie, VerrouDuChoixTenuLongtempsSansRetarderLesTrames) {
  Banc banc("eurolite-pro");
  banc.lancer();
  ASSERT_GE(banc.boitier->attendre_messages(2, 3s), 2u);
  std::size_t avant;
  {
    std::lock_guard g(banc.partage->verrou_choix);
    avant = banc.boitier->messages().size();
    std::this_thread::sleep_for(500ms);
    EXPECT_GE(banc.boitier->messages().size(), avant + 8);
  }
}

TEST(FilSortie, SansBoitierRienNEstEnvoye) {
  Banc banc("sans");
  banc.lancer();
  ASSERT_TRUE(banc.attendre_etat(EtatBoitier::Sorte::Sans, 1s));
  std::this_thread::sleep_for(100ms);
  banc.sortie->arreter();
  EXPECT_EQ(banc.boitier->octets_recus(), 0u);
  EXPECT_EQ(banc.source->eteintes.load(), 0);
  EXPECT_GT(banc.source->calculs.load(), 0);  // frames computed all the same
}

namespace {

// A driver family whose drivers fail in the ways a broken driver can.
struct Comptes {
  std::atomic<int> ouvertures{0}, envois{0}, fermetures{0};
};
class PiloteFautif final : public Pilote {
 public:
  PiloteFautif(Comptes& c, int panne) : c_(c), panne_(panne) {}
  std::optional<std::string> envoyer(const Trame&) override {
    if (++c_.envois > panne_) throw std::logic_error("panne");
    return std::nullopt;
  }
  std::string lieu() const override { return "fautif"; }
  bool etat(EtatBoitier&) override { return false; }
  void fermer() override { ++c_.fermetures; }

 private:
  Comptes& c_;
  int panne_;
};
class FamilleFautive final : public FabriquePilote {
 public:
  FamilleFautive(Comptes& c, int panne) : c_(c), panne_(panne) {}
  std::string_view nom() const override { return "dmx-usb-pro"; }
  ResultatOuverture ouvrir(const DemandeOuverture&) override {
    if (++c_.ouvertures == 2) throw std::runtime_error("ouverture ratée");
    return std::make_unique<PiloteFautif>(c_, panne_);
  }
  void veiller(Instant) override { throw std::runtime_error("veille ratée"); }

 private:
  Comptes& c_;
  int panne_;
};

}  // namespace

TEST(FilSortie, PiloteQuiLeveEstRepris) {
  Banc banc("origine");
  Comptes comptes;
  std::vector<std::unique_ptr<FabriquePilote>> familles;
  familles.push_back(std::make_unique<FamilleFautive>(comptes, 3));
  banc.lancer(std::move(familles));
  ASSERT_TRUE(banc.attendre_etat(EtatBoitier::Sorte::Erreur, 2s));
  EXPECT_EQ(banc.etat().texte, texte_pilote_arrete);
  // The second opening throws, the third opens again: each 2 s after the previous attempt.
  auto fin = std::chrono::steady_clock::now() + 6s;
  while (comptes.ouvertures < 3 && std::chrono::steady_clock::now() < fin) std::this_thread::sleep_for(10ms);
  EXPECT_GE(comptes.ouvertures.load(), 3);
  EXPECT_EQ(comptes.fermetures.load(), 0);  // a driver dropped after a failure is not closed
  banc.sortie->arreter();
}

#include "moteur/moteur_partage.h"
#include "sortie/source_moteur.h"

TEST(FilSortie, MoteurReelSansLampesPuisNoirALaFin) {
  // An engine of an empty room: its frames and its forced-dark frame are all zero.
  auto partage = std::make_shared<moteur::MoteurPartage>(
      moteur::Moteur({}, {}, 1.0, [] { return 0.5; }));
  {
    auto m = partage->verrouiller();
    m->eteindre(false);
  }
  SourceMoteur source(partage);
  Trame t{};
  t[0] = 9;
  source.trame_du_moment(t);
  EXPECT_EQ(t, trame_noire);
  source.trame_eteinte(t);
  EXPECT_EQ(t, trame_noire);
  EXPECT_TRUE(partage->verrouiller()->noir() >= 1.0);  // forced dark at once
}
