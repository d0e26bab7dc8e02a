// The emergency's dark frames and the handshake's transitions.
#include "sortie/secours.h"

#include <algorithm>

namespace sortie {

// Prepares a dark packet for the open box and settles whether the output thread or the signal
// handler sends it. The preparers do the framing ahead of time, so trame_de_secours only copies
// bytes and advances a sequence. The handshake moves etat_ by compare-and-exchange, so when both
// sides try at once only one wins a given transition.
void preparer_issue_usb(IssueSecours& issue, int fd) {
  issue.voie = VoieSecours::serie;
  issue.fd = fd;
  MessageUsbPro message;
  remplir_message_usb_pro(trame_noire, message);
  std::copy(message.begin(), message.end(), issue.octets.begin());
  issue.taille = message.size();
}

void preparer_issue_artdmx(IssueSecours& issue, int fd, const Ipv4& adresse, std::uint16_t port,
                           std::uint16_t univers) {
  issue.voie = VoieSecours::datagramme;
  issue.fd = fd;
  issue.adresse = adresse;
  issue.port = port;
  PaquetArtDmx paquet;
  remplir_artdmx(0, univers, trame_noire, paquet);  // the sequence is set at each sending
  std::copy(paquet.begin(), paquet.end(), issue.octets.begin());
  issue.taille = paquet.size();
}

std::span<const std::uint8_t> trame_de_secours(const IssueSecours& issue, std::uint8_t& sequence,
                                               TamponSecours& tampon) {
  const std::size_t n = std::min(issue.taille, tampon.size());
  std::copy(issue.octets.begin(), issue.octets.begin() + static_cast<std::ptrdiff_t>(n), tampon.begin());
  // Byte 12 is the ArtDmx sequence; in a serial message it is ordinary content and must stay as
  // prepared.
  if (issue.voie == VoieSecours::datagramme && n > 12) {
    sequence = sequence_suivante(sequence);
    tampon[12] = sequence;
  }
  return {tampon.data(), n};
}

void Secours::commencer(int fil) {
  fil_.store(fil);
  // Only a finished handshake is freed: a request or a takeover by the handler survives a thread
  // start.
  Etat fini = Etat::fait;
  etat_.compare_exchange_strong(fini, Etat::libre);
}

void Secours::publier(const IssueSecours* issue) { issue_.store(issue); }

// The handler marks itself before it reads the issue, and this withdraws the issue before it
// reads the mark: either the handler finds no issue, or this finds the mark.
bool Secours::retirer(const IssueSecours* issue) {
  // The exchange overwrites its expected value on failure, hence the local copy. An issue
  // published since for another driver stays in place.
  const IssueSecours* attendue = issue;
  issue_.compare_exchange_strong(attendue, nullptr);
  return !gestionnaire_.load();
}

bool Secours::prendre() {
  Etat e = Etat::demande;
  if (etat_.compare_exchange_strong(e, Etat::par_le_fil)) return true;
  e = Etat::libre;
  return etat_.compare_exchange_strong(e, Etat::par_le_fil);
}

void Secours::finir() {
  // If the handler took over by force meanwhile, its state is left alone.
  Etat e = Etat::par_le_fil;
  etat_.compare_exchange_strong(e, Etat::fait);
}

Secours::Etat Secours::demander() {
  Etat e = Etat::libre;
  if (etat_.compare_exchange_strong(e, Etat::demande)) return Etat::demande;
  // The failed exchange has put the state found into e.
  return e;
}

bool Secours::reprendre(bool de_force) {
  Etat e = Etat::demande;
  if (etat_.compare_exchange_strong(e, Etat::par_le_gestionnaire)) return true;
  if (!de_force) return false;
  // A forced handler has interrupted the output thread, which cannot go on to finish, so even
  // par_le_fil is taken over. A failed exchange reloads e; only fait ends the loop without taking.
  while (e != Etat::fait) {
    if (etat_.compare_exchange_weak(e, Etat::par_le_gestionnaire)) return true;
  }
  return false;
}

}  // namespace sortie
