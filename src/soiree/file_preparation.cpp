// The preparation queue's operations, each under its mutex.
#include "soiree/file_preparation.h"

#include <algorithm>

namespace soiree {

void FilePreparation::demander(std::string_view soiree) {
  std::lock_guard verrou(mutex_);
  // Removing before inserting keeps each id once: with A, B, C queued, a request for C gives C, A,
  // B.
  file_.erase(std::remove(file_.begin(), file_.end(), soiree), file_.end());
  file_.emplace_front(soiree);
  // Set under the mutex before notifying: a thread that is not yet waiting finds the flag in
  // `prendre` and does not miss the wake-up.
  reveil_ = true;
  ++demandes_;
  condition_.notify_all();
}

void FilePreparation::reveiller() {
  {
    std::lock_guard verrou(mutex_);
    reveil_ = true;
  }
  condition_.notify_all();
}

void FilePreparation::retirer(std::string_view soiree) {
  std::lock_guard verrou(mutex_);
  // An id that is not queued changes nothing; the request count and the flag stay as they are.
  file_.erase(std::remove(file_.begin(), file_.end(), soiree), file_.end());
}

std::optional<PreparationEnCours> FilePreparation::en_cours() const {
  std::lock_guard verrou(mutex_);
  return en_cours_;
}

void FilePreparation::poser_en_cours(std::optional<PreparationEnCours> en_cours) {
  std::lock_guard verrou(mutex_);
  en_cours_ = std::move(en_cours);
}

void FilePreparation::poser_avancement(std::optional<double> avancement) {
  std::lock_guard verrou(mutex_);
  // Progress that arrives when no piece is set is dropped.
  if (en_cours_) en_cours_->avancement = avancement;
}

std::vector<std::string> FilePreparation::file() const {
  std::lock_guard verrou(mutex_);
  return {file_.begin(), file_.end()};
}

bool FilePreparation::reveil() const {
  std::lock_guard verrou(mutex_);
  return reveil_;
}

}  // namespace soiree
