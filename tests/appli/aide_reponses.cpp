// Test helper: recording answer channels and a fake host.
#include "aide_reponses.h"

namespace essai {

appli::Repondre Reponses::canal() {
  std::lock_guard v(verrou_);
  const std::size_t i = appels_.size();
  appels_.emplace_back();
  // The callback keeps the index rather than a reference to the inner vector, because a later
  // `canal()` may reallocate `appels_`. It also keeps `this`, so the recorder must outlive every
  // callback it hands out.
  return [this, i](bool succes, std::string texte) {
    std::lock_guard v(verrou_);
    appels_[i].push_back({succes, std::move(texte)});
    ++total_;
    arrivee_.notify_all();
  };
}

bool Reponses::attendre(std::size_t n) {
  std::unique_lock v(verrou_);
  // The count covers all calls together: with `n` = 3, two answers on call 0 and one on call 1 are
  // enough.
  return arrivee_.wait_for(v, std::chrono::seconds(20), [&] { return total_ >= n; });
}

std::vector<ReponseNotee> Reponses::de(std::size_t i) const {
  std::lock_guard v(verrou_);
  return appels_.at(i);
}

std::size_t Reponses::total() const {
  std::lock_guard v(verrou_);
  return total_;
}

bool HoteEssai::emettre(std::string_view evenement, std::string charge_json) {
  std::lock_guard v(verrou);
  evenements.emplace_back(std::string(evenement), std::move(charge_json));
  return true;
}

void HoteEssai::quitter(int code) {
  std::lock_guard v(verrou);
  codes_fin.push_back(code);
}

}  // namespace essai
