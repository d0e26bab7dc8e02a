// Test helper: an answer channel that records every answer of every call, and a fake host.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "appli/coeur.h"

namespace essai {

struct ReponseNotee {
  bool succes;
  std::string texte;
};

// Collects answers; each `canal()` is the channel of one call, numbered in order.
class Reponses {
 public:
  appli::Repondre canal();
  // Waits until `n` answers in all have come, at most 20 s; false when they did not.
  bool attendre(std::size_t n);
  // All answers of call `i`, in the order they came.
  std::vector<ReponseNotee> de(std::size_t i) const;
  std::size_t total() const;

 private:
  mutable std::mutex verrou_;
  std::condition_variable arrivee_;
  std::vector<std::vector<ReponseNotee>> appels_;
  std::size_t total_ = 0;
};

// Records what the core asks of the host.
class HoteEssai : public appli::Hote {
 public:
  bool emettre(std::string_view evenement, std::string charge_json) override;
  void quitter(int code) override;

  std::mutex verrou;
  std::vector<std::pair<std::string, std::string>> evenements;
  std::vector<int> codes_fin;
};

}  // namespace essai
