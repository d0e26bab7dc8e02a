// Feeds arbitrary datagrams to the discovery answerer, through a socket that hands them over
// as the system would (the first input byte chooses a failed receive or a datagram cut by the
// buffer). Only a whole probe is answered, with the answer alone, to the datagram's sender.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "aide_fuzz.h"
#include "telecommande/decouverte.h"
#include "telecommande/socket_decouverte.h"

namespace {

struct SocketEssai : telecommande::SocketDecouverte {
  std::vector<std::uint8_t> datagramme;
  bool echec = false;
  bool tronque = false;
  std::vector<std::string> envois;

  std::optional<Recu> recevoir(std::span<std::uint8_t> tampon) override {
    if (echec) return std::nullopt;
    Recu r;
    r.taille = std::min(tampon.size(), datagramme.size());
    r.tronque = tronque || datagramme.size() > tampon.size();
    std::copy_n(datagramme.begin(), r.taille, tampon.begin());
    return r;
  }
  void repondre(std::span<const std::uint8_t> octets) override { envois.emplace_back(octets.begin(), octets.end()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille) {
  if (taille == 0) return 0;
  static const std::string reponse = telecommande::reponse_decouverte("PC d’essai");
  SocketEssai socket;
  socket.datagramme.assign(octets + 1, octets + taille);
  socket.tronque = (octets[0] & 1) != 0;
  socket.echec = (octets[0] & 6) == 6;

  std::array<std::uint8_t, telecommande::taille_datagramme_decouverte> tampon{};
  const bool recu = telecommande::repondre_une_sonde(socket, reponse, tampon);
  const bool entier = !socket.echec && !socket.tronque && socket.datagramme.size() <= tampon.size();
  fuzz::verifier(recu == entier);
  const bool sonde = entier && std::string_view(reinterpret_cast<const char*>(octets) + 1, taille - 1).starts_with("FELTANES?");
  fuzz::verifier(socket.envois.size() == (sonde ? 1u : 0u));
  if (sonde) fuzz::verifier(socket.envois[0] == reponse);
  return 0;
}
