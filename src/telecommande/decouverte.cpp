/*
 * Answers phones that look for the PC on the local network. The reply text is built once by the
 * caller and handed to the thread's endless loop, which reuses one buffer and calls the
 * single-step function for each datagram.
 */
#include "telecommande/decouverte.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

#include "commun/json/ecrivain_compact.h"

namespace telecommande {

std::string reponse_decouverte(std::string_view nom_pc) {
  json::EcrivainCompact e;
  e.debut_objet();
  e.cle("feltanes");
  e.entier(1);
  e.cle("nom");
  e.texte(nom_pc);
  e.cle("port");
  e.entier(port_telecommande);
  e.fin_objet();
  return e.resultat();
}

bool est_sonde(std::span<const std::uint8_t> octets) {
  static constexpr std::string_view sonde = "FELTANES?";
  // The size test comes first because std::equal would otherwise read past a short datagram.
  return octets.size() >= sonde.size() && std::equal(sonde.begin(), sonde.end(), octets.begin());
}

bool repondre_une_sonde(SocketDecouverte& socket, std::string_view reponse, std::span<std::uint8_t> tampon) {
  const std::optional<SocketDecouverte::Recu> recu = socket.recevoir(tampon);
  if (!recu || recu->tronque) return false;
  // A datagram that is not a probe still counts as a successful receive, so the loop goes on
  // without pausing.
  if (!est_sonde(tampon.first(recu->taille))) return true;
  socket.repondre(std::span(reinterpret_cast<const std::uint8_t*>(reponse.data()), reponse.size()));
  return true;
}

void repondre_decouverte(std::unique_ptr<SocketDecouverte> socket, std::string reponse) {
  std::array<std::uint8_t, taille_datagramme_decouverte> tampon{};
  for (;;) {
    bool recu = false;
    try {
      recu = repondre_une_sonde(*socket, reponse, tampon);
    } catch (...) {
    }
    // An exception leaves `recu` false, so it leads to the same pause as a failed receive and the
    // thread lives on.
    if (!recu) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace telecommande
