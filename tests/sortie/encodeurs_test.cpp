// The wire formats against literal bytes: the DMX USB Pro message, ArtDmx with its sequence,
// both ArtPoll forms, the reading of ArtPollReply, and the dark frames an emergency sends.
#include <gtest/gtest.h>

#include <vector>

#include "sortie/message_usb_pro.h"
#include "sortie/paquets_artnet.h"
#include "sortie/secours.h"

using namespace sortie;

namespace {
// The values step by 7 and wrap at 256, so neighbouring channels always differ and a shift by one
// place shows. The first is 3 and the last 252.
Trame trame_rampe() {
  Trame t;
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return t;
}
}  // namespace

TEST(MessageUsbPro, TrameNoireOctetParOctet) {
  auto m = message_usb_pro(trame_noire);
  // The length is sent low byte first: 0x01, 0x02 is 0x0201, or 513, which is the DMX start code
  // 0x00 and 512 channels. With four bytes before the start code and one closing byte the message
  // has 518.
  std::vector<std::uint8_t> attendu = {0x7E, 0x06, 0x01, 0x02, 0x00};
  attendu.insert(attendu.end(), 512, 0x00);
  attendu.push_back(0xE7);
  ASSERT_EQ(attendu.size(), 518u);
  EXPECT_EQ(std::vector<std::uint8_t>(m.begin(), m.end()), attendu);
}

TEST(MessageUsbPro, CanauxDansLOrdre) {
  Trame t = trame_rampe();
  auto m = message_usb_pro(t);
  // Five bytes come before the first channel, so channel n is at index n + 4 and the closing byte
  // at 517.
  EXPECT_EQ(m[5], t[0]);      // channel 1
  EXPECT_EQ(m[516], t[511]);  // channel 512
  EXPECT_EQ(m[517], 0xE7);
}

TEST(ArtDmx, EnteteEtDonnees) {
  Trame t = trame_rampe();
  auto p = paquet_artdmx(1, 0x1234, t);
  // Byte order varies within the header: the operation code 0x5000 and the universe 0x1234 go low
  // byte first, the version 14 and the length 0x0200 (512) high byte first.
  const std::uint8_t entete[18] = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x50, 0x00, 0x0E,
                                   0x01, 0x00, 0x34, 0x12, 0x02, 0x00};
  for (int i = 0; i < 18; ++i) EXPECT_EQ(p[i], entete[i]) << "octet " << i;
  EXPECT_EQ(p.size(), 530u);
  EXPECT_TRUE(std::equal(t.begin(), t.end(), p.begin() + 18));
}

TEST(ArtDmx, UniversEnSubUniEtNet) {
  struct Cas { std::uint16_t univers; std::uint8_t sub, net; };
  // The universe splits into a low byte and a high one: 0x1234 gives 0x34 and 0x12. The highest,
  // 32767, gives 0xFF and 0x7F.
  for (auto c : {Cas{0, 0, 0}, Cas{1, 1, 0}, Cas{0x1234, 0x34, 0x12}, Cas{32767, 0xFF, 0x7F}}) {
    auto p = paquet_artdmx(1, c.univers, trame_noire);
    EXPECT_EQ(p[14], c.sub) << c.univers;
    EXPECT_EQ(p[15], c.net) << c.univers;
  }
}

TEST(ArtDmx, SequenceSautZero) {
  std::uint8_t s = 0;
  std::vector<int> vues;
  // Each result is fed back as the next input. In Art-Net a sequence of 0 tells the receiver not
  // to check the order, so the counter must go from 255 to 1.
  for (int i = 0; i < 257; ++i) vues.push_back(s = sequence_suivante(s));
  EXPECT_EQ(vues[0], 1);
  EXPECT_EQ(vues[253], 254);
  EXPECT_EQ(vues[254], 255);
  EXPECT_EQ(vues[255], 1);  // the 256th packet starts again at 1
  EXPECT_EQ(std::count(vues.begin(), vues.end(), 0), 0);
}

TEST(ArtPoll, DeuxFormes) {
  auto d = paquet_artpoll_diffusion();
  std::array<std::uint8_t, 14> attendu_d = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x20, 0x00, 0x0E, 0x00, 0x00};
  EXPECT_EQ(d, attendu_d);
  auto c = paquet_artpoll_cible();
  // The targeted form sets flag 0x20 and adds the range of universes asked for, upper bound first:
  // 0x7FFF down to 0x0000, which covers them all.
  std::array<std::uint8_t, 18> attendu_c = {'A', 'r', 't', '-', 'N', 'e', 't', 0,    0x00,
                                            0x20, 0x00, 0x0E, 0x20, 0x00, 0x7F, 0xFF, 0x00, 0x00};
  EXPECT_EQ(c, attendu_c);
}

namespace {
// The smallest reply that is recognised: the rest is zero, so a test sets only the bytes it is
// about. Copying eight characters takes in the zero that ends "Art-Net".
std::vector<std::uint8_t> reponse(std::size_t taille = 239) {
  std::vector<std::uint8_t> r(taille, 0);
  const char* e = "Art-Net";
  std::copy(e, e + 8, r.begin());
  r[8] = 0x00;
  r[9] = 0x21;
  return r;
}
// Writes no closing zero and checks no bounds: the text must fit in the reply, and a shorter name
// ends at the zeros already there.
void poser(std::vector<std::uint8_t>& r, std::size_t pos, std::string_view texte) {
  std::copy(texte.begin(), texte.end(), r.begin() + pos);
}
}  // namespace

TEST(ArtPollReply, ChampsLus) {
  auto r = reponse();
  r[18] = 0x81;  // Net: bit 7 ignored
  r[19] = 0x12;  // Sub: low nibble
  r[173] = 2;
  r[174] = 0x80;  // port 0 output
  r[175] = 0xC0;  // port 1 output (and input)
  r[182] = 0x80;  // port 0 sends
  r[190] = 0x03;
  r[191] = 0xF4;
  poser(r, 26, "Noeud 1");
  poser(r, 44, "Noeud numero un");
  const std::uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  std::copy(mac, mac + 6, r.begin() + 201);
  r[211] = 3;
  auto lu = lire_artpollreply(r);
  ASSERT_TRUE(lu);
  EXPECT_EQ(lu->nom, "Noeud 1");
  EXPECT_EQ(lu->nomLong, "Noeud numero un");
  EXPECT_EQ(lu->identite, "00:1a:2b:3c:4d:5e");
  EXPECT_EQ(lu->indexLiaison, 3);
  ASSERT_EQ(lu->sorties.size(), 2u);
  // The universe is put together from three parts: net 0x81 without bit 7 is 1, sub is 2, and the
  // low half of 0x03 is 3, giving 0x0123. For the second port 0xF4 gives 4.
  EXPECT_EQ(lu->sorties[0], (SortieNoeud{0x0123, true}));
  EXPECT_EQ(lu->sorties[1], (SortieNoeud{0x0124, false}));
}

TEST(ArtPollReply, TaillesEtEntetes) {
  auto court = reponse(211);
  auto lu = lire_artpollreply(court);
  ASSERT_TRUE(lu);
  EXPECT_EQ(lu->indexLiaison, 1);  // no BindIndex byte: 1
  EXPECT_EQ(lu->identite, "");     // an all-zero MAC is no identity
  // 207 bytes is the least accepted, because the MAC takes up bytes 201 to 206.
  EXPECT_FALSE(lire_artpollreply(reponse(206)));
  EXPECT_TRUE(lire_artpollreply(reponse(207)));
  auto autre = reponse();
  autre[9] = 0x20;  // an ArtPoll, not a reply
  EXPECT_FALSE(lire_artpollreply(autre));
  auto entete = reponse();
  entete[7] = '!';
  EXPECT_FALSE(lire_artpollreply(entete));
}

TEST(ArtPollReply, NombreDePorts) {
  auto r = reponse();
  // A count of six is cut to four, the number of entries each port table has.
  r[173] = 6;
  for (int i = 0; i < 4; ++i) r[174 + i] = 0x80;
  EXPECT_EQ(lire_artpollreply(r)->sorties.size(), 4u);
  r[173] = 0;
  EXPECT_TRUE(lire_artpollreply(r)->sorties.empty());
  r[173] = 4;
  r[175] = 0x40;  // an input only
  // All four ports are counted, but the second has no output bit and is left out of the list.
  EXPECT_EQ(lire_artpollreply(r)->sorties.size(), 3u);
}

TEST(ArtPollReply, NomsPleinsEtLongs) {
  auto r = reponse();
  // The name fills its field up to byte 43, and the long name starts at 44. Without a stop at 18
  // characters the reading would run on into it.
  poser(r, 26, "ABCDEFGHIJKLMNOPQR");  // 18 bytes, no zero
  std::string long_(64, 'x');
  poser(r, 44, long_);
  auto lu = lire_artpollreply(r);
  EXPECT_EQ(lu->nom, "ABCDEFGHIJKLMNOPQR");
  // The long name field has 64 bytes, but only the first 40 characters are kept.
  EXPECT_EQ(lu->nomLong, std::string(40, 'x'));
}

// The emergency's frames are built from bytes prepared when the box opened, by a signal's
// handler: whole, dark, and for Art-Net in the box's universe with the sequence going on from
// the last packet the driver sent (0 never sent).
TEST(TrameDeSecours, UsbProNoireOctetParOctet) {
  IssueSecours issue;
  // The descriptor 7 is just a number here: the test builds frames and sends none, so nothing has
  // to be open.
  preparer_issue_usb(issue, 7);
  EXPECT_EQ(issue.voie, VoieSecours::serie);
  EXPECT_EQ(issue.fd, 7);
  std::vector<std::uint8_t> attendu = {0x7E, 0x06, 0x01, 0x02, 0x00};
  attendu.insert(attendu.end(), 512, 0x00);
  attendu.push_back(0xE7);
  TamponSecours tampon;
  std::uint8_t sequence = 0;
  // The same buffer is used three times, and the message must come out whole each time.
  for (int i = 0; i < 3; ++i) {
    auto octets = trame_de_secours(issue, sequence, tampon);
    EXPECT_EQ(std::vector<std::uint8_t>(octets.begin(), octets.end()), attendu) << i;
  }
}

TEST(TrameDeSecours, ArtDmxNoireSuitLaSequenceDuPilote) {
  IssueSecours issue;
  preparer_issue_artdmx(issue, 9, Ipv4{{127, 0, 0, 1}}, 6454, 0x1234);
  EXPECT_EQ(issue.voie, VoieSecours::datagramme);
  EXPECT_EQ(issue.fd, 9);
  EXPECT_EQ(issue.adresse, (Ipv4{{127, 0, 0, 1}}));
  EXPECT_EQ(issue.port, 6454);
  // The last sequence the driver sent, then the three that must follow: after 254 come 255, 1 and
  // 2.
  struct Cas { std::uint8_t derniere; std::array<std::uint8_t, 3> suivantes; };
  for (auto c : {Cas{0, {1, 2, 3}}, Cas{254, {255, 1, 2}}, Cas{255, {1, 2, 3}}}) {
    std::uint8_t sequence = c.derniere;
    TamponSecours tampon;
    for (std::uint8_t attendue : c.suivantes) {
      auto octets = trame_de_secours(issue, sequence, tampon);
      std::vector<std::uint8_t> attendu = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x50, 0x00, 0x0E,
                                           attendue, 0x00, 0x34, 0x12, 0x02, 0x00};
      attendu.insert(attendu.end(), 512, 0x00);
      EXPECT_EQ(std::vector<std::uint8_t>(octets.begin(), octets.end()), attendu)
          << "after " << int(c.derniere) << ", sequence " << int(attendue);
      // The caller's counter is moved on by the call itself, so the next frame carries on from it.
      EXPECT_EQ(sequence, attendue);
    }
  }
}
