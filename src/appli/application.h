// The application handle: the host, and the state table where the setup routine registers
// the shared states (one value per type, the first registration kept). Threads and commands
// keep a copy of the handle and look a state up at each use.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <typeindex>

#include <nlohmann/json.hpp>

#include "appli/coeur.h"

namespace appli {

struct Appli;

class Application : public std::enable_shared_from_this<Application> {
 public:
  // Registers `valeur` as the state of type T. Answers false, dropping `valeur`, when a
  // state of that type is already registered (the first one stays). Any thread.
  template <class T>
  bool enregistrer(std::shared_ptr<T> valeur) {
    std::lock_guard verrou(verrou_);
    return etats_.try_emplace(std::type_index(typeid(T)), std::move(valeur)).second;
  }

  // The registered state of type T, or null before it is registered. Any thread.
  template <class T>
  std::shared_ptr<T> trouver() const {
    std::lock_guard verrou(verrou_);
    const auto it = etats_.find(std::type_index(typeid(T)));
    return it == etats_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }

  std::shared_ptr<Appli> trouver_appli() const;

  // The host, given once by the setup routine; null before. Any thread.
  void poser_hote(Hote& hote);
  Hote* hote() const;

  // Sends an event to the screen with its payload written as compact JSON. Answers false
  // when it could not be handed to the page, or when there is no host yet. Any thread.
  bool emettre(std::string_view evenement, const nlohmann::json& charge) const;

  // Closes the road to the host for good: once it returns, no emission is under way, every
  // later `emettre` drops its event silently (answering false) and `hote()` answers null. The
  // run's end calls it first, so that threads never stopped cannot reach a host that is being
  // torn down. Any thread.
  void fermer_emissions();

 private:
  mutable std::mutex verrou_;
  std::map<std::type_index, std::shared_ptr<void>> etats_;  // under verrou_
  Hote* hote_ = nullptr;                                     // under verrou_
  // Held shared by each emission while it talks to the host, alone by `fermer_emissions`.
  mutable std::shared_mutex verrou_emissions_;
  bool emissions_fermees_ = false;  // under verrou_emissions_
};

}  // namespace appli
