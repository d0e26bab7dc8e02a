// The three Art-Net packets this program speaks: ArtDmx (sent), ArtPoll (sent, broadcast
// and targeted forms) and ArtPollReply (read into a node's reply).
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sortie/trame.h"

namespace sortie {

inline constexpr std::uint16_t port_artnet = 6454;
inline constexpr std::size_t taille_artdmx = 530;
using PaquetArtDmx = std::array<std::uint8_t, taille_artdmx>;

// The next ArtDmx sequence number: 1 after 0 and after 255, so 0 is never sent.
std::uint8_t sequence_suivante(std::uint8_t sequence);

// Fills an ArtDmx packet in place for universe 0..32767 (the 15-bit Port-Address).
void remplir_artdmx(std::uint8_t sequence, std::uint16_t univers, const Trame& trame, PaquetArtDmx& paquet);
PaquetArtDmx paquet_artdmx(std::uint8_t sequence, std::uint16_t univers, const Trame& trame);

std::array<std::uint8_t, 14> paquet_artpoll_diffusion();
std::array<std::uint8_t, 18> paquet_artpoll_cible();

struct SortieNoeud {
  std::uint16_t univers = 0;  // the port's 15-bit Port-Address
  bool emet = false;          // the node says it sends DMX on that port
  bool operator==(const SortieNoeud&) const = default;
};

struct ReponseNoeud {
  std::string nom;       // ShortName, cleaned
  std::string nomLong;   // LongName, cleaned
  std::string identite;  // MAC as 00:1a:2b:3c:4d:5e, or empty when all zero
  std::vector<SortieNoeud> sorties;  // at most 4
  std::uint8_t indexLiaison = 1;     // BindIndex
};

// An ArtPollReply datagram read into a reply; none when it is not one (too short, wrong
// header or OpCode). The sender's address is checked by the caller.
std::optional<ReponseNoeud> lire_artpollreply(std::span<const std::uint8_t> datagramme);

}  // namespace sortie
