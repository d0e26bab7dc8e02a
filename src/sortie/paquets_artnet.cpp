// Art-Net wire formats (protocol version 14): ArtDmx 0x5000, ArtPoll 0x2000, ArtPollReply 0x2100.
#include "sortie/paquets_artnet.h"

#include <algorithm>
#include <cstring>

#include "sortie/texte_artnet.h"

namespace sortie {
namespace {

// Builds the outgoing ArtDmx and ArtPoll packets byte by byte in fixed-size arrays and reads a
// received ArtPollReply into a ReponseNoeud. The builders share ecrire_entete for bytes 0 to 11
// and write the rest themselves; the reader compares the same eight header bytes before it takes
// any field. No state is kept between calls, so the caller holds the ArtDmx sequence.
constexpr std::uint8_t entete[8] = {'A', 'r', 't', '-', 'N', 'e', 't', 0};

template <std::size_t N>
void ecrire_entete(std::array<std::uint8_t, N>& p, std::uint16_t opcode) {
  std::copy(std::begin(entete), std::end(entete), p.begin());
  p[8] = static_cast<std::uint8_t>(opcode & 0xFF);  // OpCode little-endian
  p[9] = static_cast<std::uint8_t>(opcode >> 8);
  p[10] = 0x00;  // protocol version 14, big-endian
  p[11] = 0x0E;
}

std::string identite_mac(std::span<const std::uint8_t> mac) {
  if (std::all_of(mac.begin(), mac.end(), [](std::uint8_t o) { return o == 0; })) return {};
  static constexpr char hex[] = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < mac.size(); ++i) {
    if (i > 0) s += ':';
    s += hex[mac[i] >> 4];
    s += hex[mac[i] & 0xF];
  }
  return s;
}

}  // namespace

std::uint8_t sequence_suivante(std::uint8_t sequence) {
  return sequence == 255 ? 1 : static_cast<std::uint8_t>(sequence + 1);
}

void remplir_artdmx(std::uint8_t sequence, std::uint16_t univers, const Trame& trame, PaquetArtDmx& p) {
  ecrire_entete(p, 0x5000);
  p[12] = sequence;
  p[13] = 0;                                           // Physical
  p[14] = static_cast<std::uint8_t>(univers & 0xFF);   // SubUni
  // Universe 300 is 0x012C: SubUni 0x2C, Net 0x01. The mask drops bit 15, so 32768 would go out as
  // universe 0.
  p[15] = static_cast<std::uint8_t>((univers >> 8) & 0x7F);  // Net
  p[16] = 0x02;                                        // length 512, big-endian
  p[17] = 0x00;
  std::copy(trame.begin(), trame.end(), p.begin() + 18);
}

PaquetArtDmx paquet_artdmx(std::uint8_t sequence, std::uint16_t univers, const Trame& trame) {
  PaquetArtDmx p;
  remplir_artdmx(sequence, univers, trame, p);
  return p;
}

std::array<std::uint8_t, 14> paquet_artpoll_diffusion() {
  std::array<std::uint8_t, 14> p{};
  ecrire_entete(p, 0x2000);
  p[12] = 0x00;  // Flags
  p[13] = 0x00;  // DiagPriority
  return p;
}

std::array<std::uint8_t, 18> paquet_artpoll_cible() {
  std::array<std::uint8_t, 18> p{};
  ecrire_entete(p, 0x2000);
  p[12] = 0x20;  // Flags: targeted mode
  p[13] = 0x00;
  p[14] = 0x7F;  // TargetPortAddressTop 0x7FFF
  p[15] = 0xFF;
  p[16] = 0x00;  // TargetPortAddressBottom 0x0000
  p[17] = 0x00;
  return p;
}

std::optional<ReponseNoeud> lire_artpollreply(std::span<const std::uint8_t> d) {
  // The MAC, the last field read without a further size test, ends at byte 206: 207 bytes keep
  // every fixed offset below in range.
  if (d.size() < 207 || !std::equal(std::begin(entete), std::end(entete), d.begin()) || d[8] != 0x00 ||
      d[9] != 0x21)
    return std::nullopt;
  ReponseNoeud r;
  std::uint8_t net = d[18], sub = d[19];
  // Each per-port field has four entries; a larger announced count would read into the next field.
  int ports = std::min<int>(d[173], 4);
  for (int i = 0; i < ports; ++i) {
    if (!(d[174 + i] & 0x80)) continue;
    SortieNoeud s;
    // Net 1, sub 2 and port nibble 3 give 0x123, universe 291.
    s.univers = static_cast<std::uint16_t>(((net & 0x7F) << 8) | ((sub & 0x0F) << 4) | (d[190 + i] & 0x0F));
    s.emet = (d[182 + i] & 0x80) != 0;
    r.sorties.push_back(s);
  }
  r.identite = identite_mac(d.subspan(201, 6));
  r.nom = lire_reponse_artnet(d.subspan(26, 18));
  r.nomLong = lire_reponse_artnet(d.subspan(44, 64));
  // BindIndex lies past the 207-byte minimum, so a shorter reply counts as index 1.
  r.indexLiaison = d.size() >= 212 ? d[211] : 1;
  return r;
}

}  // namespace sortie
