// The DMX output as the rest of the program holds it: the record shared by the output thread
// and the box commands, the handle kept for the whole run, the start and the stop at exit.
#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "sortie/catalogue.h"
#include "sortie/choix_actif.h"
#include "sortie/fabrique_artnet.h"
#include "sortie/ports_serie.h"
#include "sortie/reseau_artnet.h"
#include "sortie/secours.h"
#include "sortie/socket_udp.h"
#include "sortie/source_trames.h"

namespace sortie {

// The platform services the output needs, handed in by the host.
struct ServicesSortie {
  std::shared_ptr<PortsSerie> ports;
  std::shared_ptr<ReseauUdp> reseau;
  TrouverAdresseLocale adresse_locale;  // the PC's address on the route to the Internet
  // Asks real-time scheduling for the calling thread (the output thread, at its start).
  std::function<void(const char*)> temps_reel = {};
  // The record a fatal signal's handler reads (none: the output keeps one that nothing reads).
  std::shared_ptr<Secours> secours = {};
};

struct EtatPublie {
  EtatBoitier etat;
  std::optional<std::uint64_t> generationEtat;  // generation of the last opening attempt
};

struct PartageSortie {
  // --- fixed at start ---
  std::filesystem::path dossier;
  std::shared_ptr<const Catalogue> catalogue;
  std::shared_ptr<PortsSerie> ports;
  std::shared_ptr<EtatReseau> reseau;
  std::vector<std::string> nomsFamilles;
  std::uint32_t vitesse = 250000;
  TrouverAdresseLocale adresse_locale;

  // --- under `verrou_choix`: the commands wait for it, the output thread only tries it ---
  std::mutex verrou_choix;
  ChoixActif choix;

  // --- under `verrou_etat`: written by the output thread, read by the commands ---
  std::mutex verrou_etat;
  EtatPublie publie;

  EtatBoitier lire_etat();
};

class SortieBoitier {
 public:
  std::shared_ptr<PartageSortie> partage;
  std::shared_ptr<std::atomic<bool>> arret;
  std::shared_ptr<Secours> secours;  // shared with the output thread and a fatal signal's handler

  // Sets the stop flag and waits for the output thread (it darkens the lamps and closes the
  // box). Runs once; later calls return at once.
  void arreter();

  // Starts the thread with this body (once, by `lancer_sortie`); throws std::system_error.
  void demarrer_fil(std::function<void()> corps);

  ~SortieBoitier();

 private:
  std::mutex verrou_fil_;
  std::optional<std::thread> fil_;
};

// The thread "boitier-dmx" could not be created; what() is "fil du boîtier (" + the system's reason + ")".
class ErreurFilSortie : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the saved choice and the catalogue, builds the two driver families, computes the
// first state and starts the output thread.
std::unique_ptr<SortieBoitier> demarrer_sortie(std::shared_ptr<SourceTrames> source, std::uint32_t vitesse,
                                               const std::filesystem::path& dossier, bool aDesLampes,
                                               ReglageArtnet reglage, ServicesSortie services);

// The saved choice as the output reads it at start (missing, unreadable or invalid files
// handled as the start wants: written anew, retried, set aside).
ChoixBoitier lire_choix_au_demarrage(const std::filesystem::path& dossier, bool aDesLampes);

}  // namespace sortie
