// The real output thread driving a box on a pty, stepped cycle by cycle on a test clock: exact
// 518-byte messages, the fixed 33 ms schedule, the box state, reopening after the box is
// unplugged, the three zero frames to a retired box, the dark frames at exit, and the thread
// surviving a failing engine or driver.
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

// The output thread on its test clock: each test steps through the cycles it needs.
struct Banc {
  essai::DossierTemporaire dossier;
  std::shared_ptr<essai::PortsEssai> ports = std::make_shared<essai::PortsEssai>();
  std::shared_ptr<essai::SourceEssai> source = std::make_shared<essai::SourceEssai>();
  std::shared_ptr<essai::MetronomeEssai> metronome = std::make_shared<essai::MetronomeEssai>();
  std::unique_ptr<essai::BoitierPty> boitier;
  std::shared_ptr<PartageSortie> partage = std::make_shared<PartageSortie>();
  std::unique_ptr<SortieBoitier> sortie;

  explicit Banc(std::string modele) {
    boitier = std::make_unique<essai::BoitierPty>(dossier.chemin() / "ttyUSB-essai");
    brancher();
    ports->noter_avec([m = metronome] { return m->maintenant(); });
    partage->catalogue = std::make_shared<const Catalogue>(catalogue_essai());
    partage->ports = ports;
    partage->choix.choixGarde = nouveau_choix_boitier(std::move(modele));
  }
  ~Banc() { arreter(); }
  void brancher() { ports->poser({PortUsb{boitier->chemin().string(), "A1B2", 0x04D8, 0xFA63}}); }
  // Starts the thread and lets it run its first cycle.
  void lancer(std::vector<std::unique_ptr<FabriquePilote>> familles = {}) {
    if (familles.empty()) familles.push_back(std::make_unique<FabriqueUsb>(ports));
    sortie = lancer_sortie(partage, std::move(familles), source, metronome);
    ASSERT_TRUE(metronome->premier_cycle());
  }
  void cycles(int n) { ASSERT_TRUE(metronome->cycles(n)); }
  // The stop as at exit: the flag first, then the thread runs its stop without waiting for the test.
  void arreter() {
    if (!sortie) return;
    sortie->arret->store(true);
    metronome->liberer();
    sortie->arreter();
  }
  EtatBoitier etat() { return partage->lire_etat(); }
  void choisir(std::string modele) {
    std::lock_guard g(partage->verrou_choix);
    poser_choix_actif(partage->choix, nouveau_choix_boitier(std::move(modele)), std::nullopt);
  }
  // The messages the box received once `n` came in (the thread sleeps, so no more are on the way).
  std::vector<essai::Recu> messages(std::size_t n) {
    boitier->attendre_messages(n, 3s);
    return boitier->messages();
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
  banc.cycles(5);
  ASSERT_EQ(banc.messages(6).size(), 6u);  // one frame a cycle, the first in the opening cycle
  EXPECT_EQ(banc.etat(), EtatBoitier::branche(banc.boitier->chemin().string()));

  banc.arreter();
  auto recus = banc.messages(9);
  EXPECT_EQ(banc.boitier->octets_recus() % 518, 0u);  // whole messages only
  ASSERT_EQ(recus.size(), 9u);
  for (std::size_t i = 0; i < 6; ++i) {
    ASSERT_TRUE(cadre_valide(recus[i].message)) << i;
    Trame t = contenu(recus[i].message);
    EXPECT_EQ(t[2], 0xAA);
    EXPECT_EQ(t[0] << 8 | t[1], static_cast<int>(i) + 1);  // frames from the engine, in order
  }
  // At exit: the engine forced dark, its frame sent three times, 33 ms apart.
  EXPECT_EQ(banc.source->eteintes.load(), 1);
  for (std::size_t i = 6; i < 9; ++i) {
    EXPECT_TRUE(cadre_valide(recus[i].message));
    EXPECT_EQ(contenu(recus[i].message), essai::trame_eteinte_essai()) << i;
  }
  auto ecritures = banc.ports->ecritures();
  ASSERT_EQ(ecritures.size(), 9u);
  for (std::size_t i = 1; i < 6; ++i) EXPECT_EQ(ecritures[i] - ecritures[i - 1], 33ms) << i;
  EXPECT_EQ(ecritures[7] - ecritures[6], 33ms);
  EXPECT_EQ(ecritures[8] - ecritures[7], 33ms);
  EXPECT_EQ(banc.metronome->echeances().back() - ecritures[8], 33ms);  // and after the last one
}

TEST(FilSortie, CadenceFixeMalgreLesReveilsTardifs) {
  Banc banc("eurolite-pro");
  banc.lancer();
  const Instant t0 = banc.ports->ecritures().at(0);
  // Woken 10 ms, then 20 ms late: the next deadlines stay on the 33 ms grid.
  banc.metronome->reveil_tardif(10ms);
  banc.cycles(1);
  banc.metronome->reveil_tardif(20ms);
  banc.cycles(1);
  banc.cycles(1);
  auto echeances = banc.metronome->echeances();
  ASSERT_EQ(echeances.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(echeances[i] - t0, (i + 1) * 33ms) << i;

  // 40 ms late (between one and two periods): the frame missed leaves at once, then on the grid.
  banc.metronome->reveil_tardif(40ms);
  banc.cycles(1);
  echeances = banc.metronome->echeances();
  ASSERT_EQ(echeances.size(), 5u);
  EXPECT_EQ(echeances[4] - t0, 6 * 33ms);
  auto ecritures = banc.ports->ecritures();
  ASSERT_EQ(ecritures.size(), 6u);
  EXPECT_EQ(ecritures[4] - t0, 4 * 33ms + 40ms);
  EXPECT_EQ(ecritures[5], ecritures[4]);

  // Stalled for 100 ms: no burst to catch up; a frame at once, and a new grid from there.
  banc.metronome->reveil_tardif(100ms);
  banc.cycles(1);
  echeances = banc.metronome->echeances();
  ecritures = banc.ports->ecritures();
  ASSERT_EQ(ecritures.size(), 8u);
  EXPECT_EQ(ecritures[6] - t0, 6 * 33ms + 100ms);
  EXPECT_EQ(ecritures[7], ecritures[6]);
  ASSERT_EQ(echeances.size(), 6u);
  EXPECT_EQ(echeances[5] - ecritures[7], 33ms);
  EXPECT_EQ(banc.messages(8).size(), 8u);
}

TEST(FilSortie, RouvreApresDebranchement) {
  Banc banc("eurolite-pro");
  banc.lancer();  // opened at the first cycle, 0 ms
  banc.cycles(1);
  ASSERT_EQ(banc.messages(2).size(), 2u);

  banc.ports->poser({});
  banc.boitier->debrancher();
  banc.cycles(1);  // 66 ms: the send fails
  EXPECT_EQ(banc.etat().sorte, EtatBoitier::Sorte::Erreur);
  EXPECT_EQ(banc.etat().texte.rfind("envoi coupé (", 0), 0u) << banc.etat().texte;
  // No new opening before 2 s have passed since the last attempt (cycle 61 is the first at 2 s).
  banc.cycles(58);
  EXPECT_EQ(banc.etat().sorte, EtatBoitier::Sorte::Erreur);
  banc.cycles(1);
  EXPECT_EQ(banc.etat().sorte, EtatBoitier::Sorte::Absent);

  banc.boitier->brancher();
  banc.brancher();
  banc.cycles(60);
  EXPECT_EQ(banc.etat().sorte, EtatBoitier::Sorte::Absent);
  EXPECT_EQ(banc.ports->ouverts().size(), 1u);
  banc.cycles(1);  // 2 s after the attempt that found nothing
  EXPECT_EQ(banc.etat().sorte, EtatBoitier::Sorte::Branche);
  EXPECT_EQ(banc.ports->ouverts().size(), 2u);  // opened once, reopened once
  banc.cycles(1);
  // The reopened box gets its first frame in the opening cycle, then one a cycle.
  EXPECT_EQ(banc.messages(4).size(), 4u);
}

TEST(FilSortie, TroisTramesNullesAuBoitierRetire) {
  Banc banc("eurolite-pro");
  banc.lancer();
  banc.cycles(2);
  banc.choisir("sans");
  banc.cycles(3);  // three cycles: one zero frame each, then the old box is closed
  auto recus = banc.messages(6);
  ASSERT_EQ(recus.size(), 6u);
  for (std::size_t i = 3; i < 6; ++i) EXPECT_EQ(contenu(recus[i].message), trame_noire) << i;
  EXPECT_EQ(banc.etat().sorte, EtatBoitier::Sorte::Branche);  // no opening while one retires
  banc.cycles(1);  // the new choice, at once
  EXPECT_EQ(banc.etat().sorte, EtatBoitier::Sorte::Sans);
  banc.arreter();
  EXPECT_EQ(banc.ports->ecritures().size(), 6u);  // closed: nothing at exit
  EXPECT_EQ(banc.source->eteintes.load(), 0);  // no driver open: not darkened
}

TEST(FilSortie, CalculQuiEchoueEnvoieLeNoir) {
  Banc banc("eurolite-pro");
  banc.lancer();
  banc.source->lever = true;
  banc.cycles(1);
  banc.source->lever = false;
  banc.cycles(1);
  auto recus = banc.messages(3);
  ASSERT_EQ(recus.size(), 3u);
  EXPECT_EQ(contenu(recus[1].message), trame_noire);
  EXPECT_EQ(contenu(recus[2].message)[2], 0xAA);
  EXPECT_EQ(banc.etat().sorte, EtatBoitier::Sorte::Branche);
}

TEST(FilSortie, VerrouDuChoixTenuLongtempsSansRetarderLesTrames) {
  Banc banc("eurolite-pro");
  banc.lancer();
  {
    std::lock_guard g(banc.partage->verrou_choix);
    banc.cycles(15);  // half a second of cycles while a command holds the choice
    EXPECT_EQ(banc.messages(16).size(), 16u);
  }
}

TEST(FilSortie, SansBoitierRienNEstEnvoye) {
  Banc banc("sans");
  banc.lancer();
  EXPECT_EQ(banc.etat().sorte, EtatBoitier::Sorte::Sans);
  banc.cycles(3);
  banc.arreter();
  EXPECT_EQ(banc.boitier->octets_recus(), 0u);
  EXPECT_EQ(banc.source->eteintes.load(), 0);
  EXPECT_EQ(banc.source->calculs.load(), 4);  // frames computed all the same, one a cycle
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
  banc.lancer(std::move(familles));  // opened at 0 ms; its fourth send throws
  banc.cycles(3);
  EXPECT_EQ(banc.etat().sorte, EtatBoitier::Sorte::Erreur);
  EXPECT_EQ(banc.etat().texte, texte_pilote_arrete);
  // The second opening throws, the third opens again: each 2 s after the previous attempt.
  banc.cycles(57);
  EXPECT_EQ(comptes.ouvertures.load(), 1);
  banc.cycles(1);
  EXPECT_EQ(comptes.ouvertures.load(), 2);
  EXPECT_EQ(banc.etat().texte, texte_pilote_arrete);
  banc.cycles(61);
  EXPECT_EQ(comptes.ouvertures.load(), 3);
  EXPECT_EQ(comptes.fermetures.load(), 0);  // a driver dropped after a failure is not closed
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
