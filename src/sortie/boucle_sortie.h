// The body of the output thread "boitier-dmx": every 33 ms a frame from the engine to the
// open driver, openings and reopenings, retiring the old driver, the families' periodic
// call, and at stop the dark frames. The cycles keep a fixed schedule on the injected clock.
// When a fatal signal's handler asks (sortie/secours.h), the thread sends its dark frames at
// once instead of its cycles, and keeps every driver open.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "sortie/metronome.h"
#include "sortie/pilote.h"
#include "sortie/secours.h"
#include "sortie/sortie_boitier.h"

namespace sortie {

inline constexpr auto periode_sortie = std::chrono::milliseconds(33);
inline constexpr auto delai_reouverture = std::chrono::seconds(2);
inline constexpr std::uint32_t trames_de_retrait = 3;
// In an emergency the engine is tried this many times, 1 ms apart, before zeros go instead.
inline constexpr int essais_moteur_secours = 20;

class FilSortie {
 public:
  FilSortie(std::vector<std::unique_ptr<FabriquePilote>> familles, std::shared_ptr<PartageSortie> partage,
            std::shared_ptr<SourceTrames> source, std::shared_ptr<std::atomic<bool>> arret, std::uint64_t generationVue,
            std::shared_ptr<Metronome> metronome, std::shared_ptr<Secours> secours);

  // Runs cycles until the stop flag is set, then the stop; or, when a fatal signal's handler
  // asks, the emergency's dark frames. Never throws.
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
  void secourir();
  template <class F>
  void envoyer_le_noir(F&& trame_finale);
  bool trame_eteinte_sans_attendre(Trame& trame);
  void envoyer_a_l_arret(Pilote& pilote, const Trame& trame);
  void liberer(std::unique_ptr<Pilote>& pilote);
  void publier(const EtatBoitier& etat);
  void publier_ouverture(const EtatBoitier& etat, std::uint64_t generation);

  // --- owned by the output thread ---
  std::vector<std::unique_ptr<FabriquePilote>> familles_;
  std::shared_ptr<PartageSortie> partage_;
  std::shared_ptr<SourceTrames> source_;
  std::shared_ptr<std::atomic<bool>> arret_;
  std::shared_ptr<Metronome> metronome_;
  std::shared_ptr<Secours> secours_;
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
// given) for real-time scheduling. `secours` is the record a fatal signal's handler reads (a
// record of its own when none). Throws ErreurFilSortie when the thread cannot be created.
std::unique_ptr<SortieBoitier> lancer_sortie(std::shared_ptr<PartageSortie> partage,
                                             std::vector<std::unique_ptr<FabriquePilote>> familles,
                                             std::shared_ptr<SourceTrames> source,
                                             std::shared_ptr<Metronome> metronome = metronome_systeme(),
                                             std::function<void(const char*)> temps_reel = {},
                                             std::shared_ptr<Secours> secours = {});

}  // namespace sortie
