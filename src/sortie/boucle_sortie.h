// The body of the output thread "boitier-dmx": every 33 ms a frame from the engine to the
// open driver, openings and reopenings, retiring the old driver, the families' periodic
// call, and at stop the dark frames. The cycles keep a fixed schedule on the injected clock.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "sortie/metronome.h"
#include "sortie/pilote.h"
#include "sortie/sortie_boitier.h"

namespace sortie {

inline constexpr auto periode_sortie = std::chrono::milliseconds(33);
inline constexpr auto delai_reouverture = std::chrono::seconds(2);
inline constexpr std::uint32_t trames_de_retrait = 3;

class FilSortie {
 public:
  FilSortie(std::vector<std::unique_ptr<FabriquePilote>> familles, std::shared_ptr<PartageSortie> partage,
            std::shared_ptr<SourceTrames> source, std::shared_ptr<std::atomic<bool>> arret, std::uint64_t generationVue,
            std::shared_ptr<Metronome> metronome);

  // Runs cycles until the stop flag is set, then the stop. Never throws.
  void executer();

 private:
  void cycle();
  void calculer_trame();
  void suivre_generation();
  void retirer_partant();
  void tenter_ouverture(Instant t1);
  void envoyer();
  void veiller(Instant t1);
  void arreter();
  void envoyer_a_l_arret(Pilote& pilote, const Trame& trame);
  void publier(const EtatBoitier& etat);
  void publier_ouverture(const EtatBoitier& etat, std::uint64_t generation);

  // --- owned by the output thread ---
  std::vector<std::unique_ptr<FabriquePilote>> familles_;
  std::shared_ptr<PartageSortie> partage_;
  std::shared_ptr<SourceTrames> source_;
  std::shared_ptr<std::atomic<bool>> arret_;
  std::shared_ptr<Metronome> metronome_;
  std::optional<Instant> derniereOuverture_;
  std::unique_ptr<Pilote> pilote_;
  std::unique_ptr<Pilote> pilotePartant_;
  std::uint32_t tramesRestantes_ = 0;
  std::uint64_t generationVue_;
  Trame trame_{};
  EtatBoitier etat_pilote_;  // reused for the driver's own state after each send
};

// Starts the thread "boitier-dmx" with these families (the real ones, or others in tests),
// paced by `metronome` (the system's, or a test's); the thread first asks `temps_reel` (when
// given) for real-time scheduling. Throws ErreurFilSortie when the thread cannot be created.
std::unique_ptr<SortieBoitier> lancer_sortie(std::shared_ptr<PartageSortie> partage,
                                             std::vector<std::unique_ptr<FabriquePilote>> familles,
                                             std::shared_ptr<SourceTrames> source,
                                             std::shared_ptr<Metronome> metronome = metronome_systeme(),
                                             std::function<void(const char*)> temps_reel = {});

}  // namespace sortie
