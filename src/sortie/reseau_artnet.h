// What the Art-Net side shares: the listening setting, the table of nodes heard and the
// socket's outcome that commands read (`EtatReseau`), and the socket with the active box that
// the family and its drivers share (`PriseReseau`). Lock order: PriseReseau before EtatReseau.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sortie/adresse_ipv4.h"
#include "sortie/paquets_artnet.h"
#include "sortie/pilote.h"
#include "sortie/socket_udp.h"

namespace sortie {

struct ReglageArtnet {
  Ipv4 adresseEcoute = ipv4_nulle;
  std::uint16_t portEcoute = port_artnet;
  std::uint16_t portBoitier = port_artnet;
};

struct EtatPrise {
  enum class Sorte : std::uint8_t { Aucune, Ecoute, Sourde, Fermee };
  Sorte sorte = Sorte::Aucune;
  std::string erreur;  // Fermee: the system's text
};
std::string_view mot_etat_prise(const EtatPrise& p);  // "aucune", "ecoute", "sourde", "fermee"

struct NoeudEntendu {
  Ipv4 adresse;
  Instant vu;
  std::vector<ReponseNoeud> reponses;  // at most 8, by BindIndex
};

struct SortieListee {
  std::uint32_t rang = 0;  // 1-based over all the node's replies
  std::uint16_t univers = 0;
  bool emet = false;
};

struct NoeudReseau {
  std::string adresse, nom, nomLong, identite;
  std::vector<SortieListee> sorties;
  std::uint64_t vuIlYA = 0;
};

inline constexpr std::size_t noeuds_max = 64;
inline constexpr std::size_t reponses_max = 8;

// Every method takes the record's lock for one short step.
class EtatReseau {
 public:
  explicit EtatReseau(ReglageArtnet reglage) : reglage(reglage) {}
  const ReglageArtnet reglage;

  void noter_reponse(const Ipv4& expediteur, ReponseNoeud reponse, Instant maintenant);
  void elaguer(Instant maintenant);  // drops nodes not heard for 30 s
  void prolonger_recherche(Instant maintenant);  // keeps the search open 10 s more
  bool recherche_ouverte(Instant maintenant) const;

  EtatPrise prise() const;
  void poser_prise(EtatPrise p);

  // Name and identity of the first reply of the node at that address, when it has one.
  std::optional<std::pair<std::string, std::string>> trouver_noeud(const Ipv4& adresse) const;
  // Same name, into `nom` (capacity reused); false when none.
  bool nom_du_noeud(const Ipv4& adresse, std::string& nom) const;
  std::optional<Instant> vu(const Ipv4& adresse) const;
  std::vector<NoeudReseau> lister_noeuds(Instant maintenant) const;
  // Another address where a node with that identity was heard less than 10 s ago, while the
  // node at `adresse` was not: the last one heard.
  std::optional<Ipv4> nouvelle_adresse(const Ipv4& adresse, const std::string& identite, Instant maintenant) const;

 private:
  mutable std::mutex verrou_;
  std::vector<NoeudEntendu> noeuds_;
  EtatPrise prise_;
  std::optional<Instant> finRecherche_;
};

// The one UDP socket of the program and the newest open network box.
struct PriseReseau {
  std::mutex verrou;
  // --- under `verrou` ---
  std::optional<std::pair<std::uint64_t, Ipv4>> boitierActif;  // (numero, adresse)
  std::optional<Instant> dernierTour;
  std::unique_ptr<SocketUdp> prise;
  bool portPris = false;
};

// Opens or rebinds the socket (caller holds `prise.verrou`) and records the outcome in `etat`.
void ouvrir_prise_artnet(ReseauUdp& reseau, EtatReseau& etat, PriseReseau& prise);

}  // namespace sortie
