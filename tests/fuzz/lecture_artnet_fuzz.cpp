// Feeds arbitrary datagrams to the Art-Net reply reader and the record of nodes heard. The
// input is a run of datagrams, each as [sender's last address byte][length, 2 bytes][bytes].
// A reply read holds at most four ports and texts safe to show (UTF-8, no control character,
// at most 40 characters); the record keeps at most 64 nodes of at most 8 replies each.
#include <algorithm>
#include <chrono>
#include <cstdint>

#include "aide_fuzz.h"
#include "commun/texte.h"
#include "sortie/paquets_artnet.h"
#include "sortie/reseau_artnet.h"

namespace {

std::size_t caracteres(std::string_view utf8) {
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

void verifier_texte(const std::string& t) {
  fuzz::verifier(commun::utf8_valide(t) && caracteres(t) <= 40);
  for (unsigned char c : t) fuzz::verifier(c >= 0x20 && c != 0x7F);
}

void verifier_reponse(const sortie::ReponseNoeud& r) {
  verifier_texte(r.nom);
  verifier_texte(r.nomLong);
  fuzz::verifier(r.sorties.size() <= 4 && (r.identite.empty() || r.identite.size() == 17));
  for (const auto& s : r.sorties) fuzz::verifier(s.univers < 32768);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille) {
  sortie::EtatReseau etat{sortie::ReglageArtnet{}};
  const auto debut = sortie::HorlogeMonotone::time_point{} + std::chrono::hours(1);
  std::size_t n = 0;
  for (int rang = 0; n + 3 <= taille; ++rang) {
    const sortie::Ipv4 expediteur{{10, 0, 0, octets[n]}};
    const std::size_t longueur = std::min<std::size_t>(octets[n + 1] | (octets[n + 2] << 8), taille - n - 3);
    const std::span<const std::uint8_t> datagramme(octets + n + 3, longueur);
    n += 3 + longueur;
    auto reponse = sortie::lire_artpollreply(datagramme);
    if (!reponse) continue;
    verifier_reponse(*reponse);
    etat.noter_reponse(expediteur, std::move(*reponse), debut + std::chrono::milliseconds(rang));
  }
  const auto noeuds = etat.lister_noeuds(debut + std::chrono::seconds(1));
  fuzz::verifier(noeuds.size() <= sortie::noeuds_max);
  for (const auto& noeud : noeuds) fuzz::verifier(noeud.sorties.size() <= 4 * sortie::reponses_max);
  return 0;
}
