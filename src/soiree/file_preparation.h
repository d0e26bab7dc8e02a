// The preparation queue (`FilePreparation`): the evenings waiting for the preparation thread,
// most recent request first, its request count and wake-up flag, and the piece being prepared
// (`PreparationEnCours`) that every evening view reads. Its mutex is a leaf: nothing else is
// locked while it is held, and it is never held across a file access or an analysis.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace soiree {

struct PreparationEnCours {
  std::string soiree;
  std::string acte;
  std::optional<double> avancement;  // the analysis's progress, 0 to 1, when known
  bool operator==(const PreparationEnCours&) const = default;
};

class FilePreparation {
 public:
  // Puts the evening at the head (once), counts a request, sets the wake-up flag and wakes
  // every waiting thread. Any thread.
  void demander(std::string_view soiree);
  // Sets the wake-up flag and wakes every waiting thread; the queue stays. Any thread.
  void reveiller();
  // Takes the evening out of the queue. The preparation thread only.
  void retirer(std::string_view soiree);
  // A copy of the piece being prepared. Any thread.
  std::optional<PreparationEnCours> en_cours() const;

  // What one pass of the preparation thread starts from.
  struct Etat {
    std::vector<std::string> file;
    std::uint64_t demandes = 0;
  };
  // With `attendre`, waits until the wake-up flag is set or `delai` has passed since the wait
  // began, then clears the flag; without, does not wait and leaves the flag. The preparation
  // thread only.
  template <class Duree>
  Etat prendre(bool attendre, Duree delai) {
    std::unique_lock verrou(mutex_);
    if (attendre) {
      condition_.wait_for(verrou, delai, [this] { return reveil_; });
      reveil_ = false;
    }
    return Etat{std::vector<std::string>(file_.begin(), file_.end()), demandes_};
  }
  // Sets, updates and removes the piece being prepared. The preparation thread only.
  void poser_en_cours(std::optional<PreparationEnCours> en_cours);
  void poser_avancement(std::optional<double> avancement);

  // For the tests: the queue, head first, and the wake-up flag.
  std::vector<std::string> file() const;
  bool reveil() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable condition_;
  std::deque<std::string> file_;                  // under mutex_, each id once
  std::uint64_t demandes_ = 0;                    // under mutex_
  std::optional<PreparationEnCours> en_cours_;    // under mutex_
  bool reveil_ = false;                           // under mutex_
};

}  // namespace soiree
