// Art-Net to a box on loopback, inside a private network namespace: ArtDmx packets from the
// real output thread, the targeted poll, replies filling the node table and the box state,
// another program holding port 6454, unreachable boxes, and the dark frames at exit.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "aide_sortie.h"
#include "plateforme/reseau_udp_linux.h"
#include "sortie/boucle_sortie.h"
#include "sortie/fabrique_artnet.h"
#include "sortie/fabrique_usb.h"

using namespace sortie;
using namespace std::chrono_literals;

namespace {

// Returns a UDP socket bound to the given address and port, or -1 when the bind is refused; the
// caller closes it. Port 0 lets the kernel pick a free port, as the answering box below does.
int lier(const char* adresse, std::uint16_t port) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  inet_pton(AF_INET, adresse, &sa.sin_addr);
  if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// One datagram and its sender's IPv4 address as dotted text. The sender's port is not kept.
struct Paquet {
  std::vector<std::uint8_t> octets;
  std::string de;
};

// Waits at most `delai` for one datagram and answers nothing on a timeout or an error. A delay of
// 0 takes only what is already queued, which is how a test empties the socket.
std::optional<Paquet> recevoir(int fd, std::chrono::milliseconds delai) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(delai.count())) <= 0) return std::nullopt;
  // Larger than the 530, 18 and 14 byte packets the tests tell apart. The buffer is then cut to
  // the length received, because the tests recognise a packet's kind by its size alone.
  std::vector<std::uint8_t> t(2048);
  sockaddr_in de{};
  socklen_t l = sizeof de;
  ssize_t n = recvfrom(fd, t.data(), t.size(), 0, reinterpret_cast<sockaddr*>(&de), &l);
  if (n < 0) return std::nullopt;
  t.resize(static_cast<std::size_t>(n));
  char texte[INET_ADDRSTRLEN];
  inet_ntop(AF_INET, &de.sin_addr, texte, sizeof texte);
  return Paquet{t, texte};
}

// Builds a 239-byte reply, zero everywhere except in the fields set here. `nom` goes in at byte 26
// with no length check, so keep it short: the zeros after it end the name.
std::vector<std::uint8_t> artpollreply(std::string_view nom) {
  std::vector<std::uint8_t> r(239, 0);
  // The explicit length keeps the final zero, which is part of the identifier; built from the
  // literal alone, the view would stop after seven characters.
  std::string_view e("Art-Net\0", 8);
  std::copy(e.begin(), e.end(), r.begin());
  // Byte 8 stays 0, so the two bytes read low byte first give 0x2100, the opcode of an
  // ArtPollReply.
  r[9] = 0x21;
  r[19] = 0x02;  // Sub 2
  r[173] = 1;
  r[174] = 0x80;
  r[182] = 0x80;
  // Joined with the 2 in byte 19, this 3 makes universe 0x23, the value the first test expects in
  // the node table.
  r[190] = 0x03;
  std::copy(nom.begin(), nom.end(), r.begin() + 26);
  const std::uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  std::copy(mac, mac + 6, r.begin() + 201);
  r[211] = 1;
  return r;
}

// The datagram leaves from the address `fd` is bound to, which is how a test chooses which box
// seems to speak. The result of the send is ignored: a failure would show only when a later wait
// runs out.
void envoyer_a(int fd, const std::vector<std::uint8_t>& octets, const char* adresse, std::uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  inet_pton(AF_INET, adresse, &sa.sin_addr);
  sendto(fd, octets.data(), octets.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
}

Catalogue catalogue_reseau() {
  Catalogue c;
  Modele m;
  m.id = "art-net";
  m.famille = "art-net";
  m.liaison = Liaison::Reseau;
  m.statut = Statut::Conforme;
  c.modeles.push_back(m);
  return c;
}

// Holds what the test and the output thread share. The constructor fills the choice and the
// catalogue first, then `lancer` starts the output; `sortie` is null until then. Being declared
// last, `sortie` is destroyed before the objects above it.
struct BancReseau {
  std::shared_ptr<essai::SourceEssai> source = std::make_shared<essai::SourceEssai>();
  std::shared_ptr<PartageSortie> partage = std::make_shared<PartageSortie>();
  std::shared_ptr<EtatReseau> reseau = std::make_shared<EtatReseau>(ReglageArtnet{ipv4_boucle, 6454, 6454});
  std::unique_ptr<SortieBoitier> sortie;

  BancReseau(const char* adresse, std::uint16_t univers) {
    auto choix = nouveau_choix_boitier("art-net");
    choix.adresse = adresse;
    choix.univers = univers;
    choix.nom = "Boitier choisi";
    partage->choix.choixGarde = choix;
    partage->catalogue = std::make_shared<const Catalogue>(catalogue_reseau());
    partage->reseau = reseau;
  }
  void lancer() {
    // The listing is never filled, so the USB family runs beside Art-Net without any port to find.
    auto ports = std::make_shared<essai::PortsEssai>();
    std::vector<std::unique_ptr<FabriquePilote>> familles;
    familles.push_back(std::make_unique<FabriqueUsb>(ports));
    familles.push_back(std::make_unique<FabriqueArtnet>(std::make_shared<plateforme::ReseauUdpLinux>(), reseau,
                                                        std::make_shared<PriseReseau>(), [] { return std::nullopt; }));
    sortie = lancer_sortie(partage, std::move(familles), source);
  }
  // Samples the published state every 5 ms until `condition` holds. A state that lasts less than
  // that can be missed, so wait only for states that stay.
  bool attendre(const std::function<bool(const EtatBoitier&)>& condition, std::chrono::milliseconds delai) {
    auto fin = std::chrono::steady_clock::now() + delai;
    while (std::chrono::steady_clock::now() < fin) {
      if (condition(partage->lire_etat())) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  // Waits until the output thread has begun its cycle `n`: each cycle computes its frame
  // before it opens the box when needed, sends and publishes the state, so the `n - 1` before
  // it are done. False after `delai`.
  bool attendre_cycles(int n, std::chrono::milliseconds delai) {
    auto fin = std::chrono::steady_clock::now() + delai;
    while (source->calculs.load() < n) {
      if (std::chrono::steady_clock::now() >= fin) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }
};

// A macro because GTEST_SKIP returns from the function it is written in: inside a helper it would
// leave only the helper and the test would go on. Use it before opening any socket, since a socket
// stays in the network namespace where it was created.
#define ENTRER_ESPACE_PRIVE()                                                 \
  do {                                                                        \
    std::string raison;                                                       \
    if (!essai::entrer_espace_reseau_prive(raison)) GTEST_SKIP() << raison;   \
  } while (0)

}  // namespace

TEST(ArtnetBoucle, TramesSondageReponsesEtNoirFinal) {
  ENTRER_ESPACE_PRIVE();
  // Bound before the output starts, so that the very first frame is caught: the sequence check
  // below counts from 1.
  int boitier = lier("127.0.0.2", 6454);
  ASSERT_GE(boitier, 0);
  BancReseau banc("127.0.0.2", 0x0123);
  banc.lancer();

  std::vector<std::vector<std::uint8_t>> dmx;
  bool sondage_cible = false, diffusion = false;
  auto fin = std::chrono::steady_clock::now() + 2s;
  // Stops early only once both five frames and the targeted poll have come, in whichever order;
  // otherwise the two seconds run out and the assertions below decide.
  while (std::chrono::steady_clock::now() < fin && (dmx.size() < 5 || !sondage_cible)) {
    auto p = recevoir(boitier, 200ms);
    if (!p) continue;
    EXPECT_EQ(p->de, "127.0.0.1");
    // An ArtDmx packet is 18 header bytes plus 512 channels, hence 530.
    if (p->octets.size() == 530) dmx.push_back(p->octets);
    else if (p->octets.size() == 18) sondage_cible = true;
    else if (p->octets.size() == 14) diffusion = true;
  }
  ASSERT_GE(dmx.size(), 5u);
  EXPECT_TRUE(sondage_cible);
  EXPECT_FALSE(diffusion);  // a PC on loopback broadcasts nothing
  for (std::size_t i = 0; i < dmx.size(); ++i) {
    const auto& d = dmx[i];
    // The first packet must carry 1, the next 2, and so on, so one lost or swapped packet fails
    // the check.
    EXPECT_EQ(d[12], i + 1) << "sequence";
    // Universe 0x0123 travels low byte first: 0x23 in byte 14, then 0x01 in byte 15.
    EXPECT_EQ(d[14], 0x23);
    EXPECT_EQ(d[15], 0x01);
    EXPECT_EQ(d[18 + 2], 0xAA);  // channel 3 of the engine's frame
  }
  EXPECT_TRUE(banc.attendre([](const EtatBoitier& e) { return e.sorte == EtatBoitier::Sorte::Reseau && e.code == 0; }, 1s));

  // The box answers: it enters the node table and the state says it answers, under its own name.
  int repondeur = lier("127.0.0.2", 0);
  // The reply comes from the box's address but from a port other than 6454, and must still be
  // credited to that box.
  envoyer_a(repondeur, artpollreply("Noeud\x1b[2J essai"), "127.0.0.1", 6454);
  ASSERT_TRUE(banc.attendre([](const EtatBoitier& e) { return e.code == 1; }, 2s));
  auto etat = banc.partage->lire_etat();
  // The name sent by the box replaces "Boitier choisi". Its escape byte is dropped and the
  // printable "[2J" stays, so a name cannot pass a control sequence on to a terminal.
  EXPECT_EQ(texte_etat_boitier(etat), "Boîtier réseau Noeud[2J essai (127.0.0.2) : il répond");
  auto noeuds = banc.reseau->lister_noeuds(HorlogeMonotone::now());
  ASSERT_EQ(noeuds.size(), 1u);
  EXPECT_EQ(noeuds[0].adresse, "127.0.0.2");
  EXPECT_EQ(noeuds[0].identite, "00:1a:2b:3c:4d:5e");
  ASSERT_EQ(noeuds[0].sorties.size(), 1u);
  // The reply leaves its net byte at 0, so the node lists 0x23 although the frames go to 0x0123.
  // The box counts as answering all the same.
  EXPECT_EQ(noeuds[0].sorties[0].univers, 0x23);
  EXPECT_EQ(banc.reseau->prise().sorte, EtatPrise::Sorte::Ecoute);

  // Empties the queue so that what is read next dates from around the stop. Lit frames can still
  // slip in before the stop, which is why only the last three packets are compared.
  while (recevoir(boitier, 0ms)) {
  }
  banc.sortie->arreter();
  std::vector<std::vector<std::uint8_t>> derniers;
  while (auto p = recevoir(boitier, 100ms))
    if (p->octets.size() == 530) derniers.push_back(p->octets);
  // Must stay an assertion that ends the test: with fewer than three packets the unsigned
  // subtraction below would wrap around.
  ASSERT_GE(derniers.size(), 3u);
  auto noire = essai::trame_eteinte_essai();
  for (std::size_t i = derniers.size() - 3; i < derniers.size(); ++i)
    EXPECT_TRUE(std::equal(noire.begin(), noire.end(), derniers[i].begin() + 18)) << i;
  close(repondeur);
  close(boitier);
}

TEST(ArtnetBoucle, PortTenuParUnAutreLogiciel) {
  ENTRER_ESPACE_PRIVE();
  int autre = lier("0.0.0.0", 6454);  // another program holds the port on every address
  ASSERT_GE(autre, 0);
  BancReseau banc("127.0.0.1", 1);
  banc.lancer();
  // Frames still go out (to the other program, here the box's address), from another port.
  std::optional<Paquet> p;
  // A poll may arrive before the first frame, so the loop reads on until a packet has the size of
  // a frame.
  auto fin = std::chrono::steady_clock::now() + 2s;
  while (std::chrono::steady_clock::now() < fin && (!p || p->octets.size() != 530)) p = recevoir(autre, 200ms);
  ASSERT_TRUE(p && p->octets.size() == 530);
  EXPECT_TRUE(banc.attendre([](const EtatBoitier& e) { return e.code == 2; }, 1s));
  EXPECT_EQ(banc.reseau->prise().sorte, EtatPrise::Sorte::Sourde);
  EXPECT_EQ(nom_etat_boitier(banc.partage->lire_etat()), "reseauSourd");
  banc.sortie->arreter();
  close(autre);
}

TEST(ArtnetBoucle, BoitierInjoignableNEstPasUnePanne) {
  ENTRER_ESPACE_PRIVE();
  // Only loopback exists here: sending to 10.1.2.3 fails with "network unreachable".
  BancReseau banc("10.1.2.3", 0);
  banc.lancer();
  // The box opened and about 300 ms of frames sent to it, each refused by the network.
  ASSERT_TRUE(banc.attendre_cycles(10, 10s)) << "the output thread computed " << banc.source->calculs.load() << " frames";
  // Ten computed frames mean nine finished cycles, so this state was published after several
  // refused sends. It must still be the plain network state with code 0, not an error.
  auto etat = banc.partage->lire_etat();
  EXPECT_EQ(etat.sorte, EtatBoitier::Sorte::Reseau) << texte_etat_boitier(etat);
  EXPECT_EQ(etat.code, 0);
  banc.sortie->arreter();
}

// Calls the factory directly, with no output thread and no private namespace.
TEST(ArtnetBoucle, ChoixGardeInutilisable) {
  struct Cas { const char* adresse; std::uint16_t univers; const char* texte; };
  // The second address is stored with spaces around it and the message shows it trimmed. 32768 is
  // the first universe past the limit, 32 767.
  const Cas cas[] = {
      {"pas une adresse", 0, "Boîtier : aucune adresse valable n'est gardée pour ce boîtier réseau : choisissez-le de nouveau"},
      {" 10.0.0.255 ", 0, "Boîtier : l'adresse gardée (10.0.0.255) ne désigne pas un boîtier : choisissez-le de nouveau"},
      {"8.8.8.8", 0, "Boîtier : l'adresse gardée (8.8.8.8) n'est pas sur le réseau de ce PC : rien ne lui est envoyé"},
      {"10.0.0.5", 32768, "Boîtier : l'univers gardé (32768) dépasse 32 767 : choisissez le boîtier de nouveau"},
  };
  auto reseau = std::make_shared<EtatReseau>(ReglageArtnet{ipv4_boucle, 6454, 6454});
  FabriqueArtnet famille(std::make_shared<plateforme::ReseauUdpLinux>(), reseau, std::make_shared<PriseReseau>(),
                         [] { return std::nullopt; });
  Modele m;
  m.id = "art-net";
  for (const auto& c : cas) {
    ChoixBoitier choix = nouveau_choix_boitier("art-net");
    choix.adresse = c.adresse;
    choix.univers = c.univers;
    // The request points to `m` and `choix`, so both must outlive the call to `ouvrir`.
    DemandeOuverture d{"art-net", &m, false, 250000, &choix};
    auto r = famille.ouvrir(d);
    ASSERT_TRUE(std::holds_alternative<EtatBoitier>(r)) << c.adresse;
    EXPECT_EQ(texte_etat_boitier(std::get<EtatBoitier>(r)), c.texte);
  }
  EXPECT_EQ(reseau->prise().sorte, EtatPrise::Sorte::Aucune);  // refused before any socket
}
