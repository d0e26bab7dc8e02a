// Feeds arbitrary datagrams to the discovery answerer, through a socket that hands them over
// as the system would (the first input byte chooses a sender without an IPv4 address or a
// datagram cut by the buffer). Only a probe from an IPv4 sender, whole, is answered, with the
// answer alone, to its sender's address and port.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "aide_fuzz.h"
#include "telecommande/decouverte.h"

namespace {

struct SocketEssai : sortie::SocketUdp {
  std::vector<std::uint8_t> datagramme;
  sortie::Datagramme entete;
  std::vector<std::pair<std::string, sortie::Ipv4>> envois;

  std::optional<sortie::ErreurReseau> envoyer(std::span<const std::uint8_t> octets, const sortie::Ipv4& adresse,
                                              std::uint16_t port) override {
    fuzz::verifier(port == entete.port);
    envois.emplace_back(std::string(octets.begin(), octets.end()), adresse);
    return std::nullopt;
  }
  std::variant<sortie::Datagramme, sortie::ErreurReseau> recevoir(std::span<std::uint8_t> tampon) override {
    auto d = entete;
    d.taille = std::min(tampon.size(), datagramme.size());
    d.tronque = d.tronque || datagramme.size() > tampon.size();
    std::copy_n(datagramme.begin(), d.taille, tampon.begin());
    return d;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille) {
  if (taille == 0) return 0;
  static const std::string reponse = telecommande::reponse_decouverte("PC d’essai");
  SocketEssai socket;
  socket.datagramme.assign(octets + 1, octets + taille);
  socket.entete.tronque = (octets[0] & 1) != 0;
  if ((octets[0] & 2) == 0) socket.entete.expediteur = sortie::Ipv4{{127, 0, 0, octets[0]}};
  socket.entete.port = static_cast<std::uint16_t>(octets[0] * 257);

  std::array<std::uint8_t, telecommande::taille_datagramme_decouverte> tampon{};
  const bool recu = telecommande::repondre_une_sonde(socket, reponse, tampon);
  const bool entier = !socket.entete.tronque && socket.datagramme.size() <= tampon.size();
  fuzz::verifier(recu == entier);
  const bool sonde = entier && socket.entete.expediteur &&
                     std::string_view(reinterpret_cast<const char*>(octets) + 1, taille - 1).starts_with("FELTANES?");
  fuzz::verifier(socket.envois.size() == (sonde ? 1u : 0u));
  if (sonde) fuzz::verifier(socket.envois[0].first == reponse && socket.envois[0].second == *socket.entete.expediteur);
  return 0;
}
