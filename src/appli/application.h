// The application handle: the host, and the state table where the setup routine registers
// the shared states (one value per type, the first registration kept). Threads and commands
// keep a copy of the handle and look a state up at each use.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string_view>
#include <typeindex>
#include <vector>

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
  // The same, dropped when `encore` (when not empty) answers false right before the host hands it
  // to the page (`Hote::emettre_si`). Any thread.
  bool emettre_si(std::string_view evenement, const nlohmann::json& charge, std::function<bool()> encore) const;

  // The window's scale factor as the host gives it; 1 without a host, or once the road to it
  // is closed. Any thread.
  double facteur_echelle() const;

  // Asks the host to end the run with `code`; nothing without a host, or once the road to it
  // is closed (the run is ending already). Any thread.
  void quitter(int code) const;

  // Shows one of the host's file dialogs and waits for the user (`DialoguesFichiers::choisir`),
  // the host held for the whole wait: a host answers its open dialogs before the run's end
  // closes the road. `montre` is false when no dialog could be shown: no host, the road
  // closed, or a host without dialogs. Never from the event-loop thread.
  struct ChoixFichiers {
    bool montre = false;
    std::optional<std::vector<DialoguesFichiers::Entree>> entrees;  // nothing: closed without a choice
  };
  ChoixFichiers choisir_fichiers(const DialoguesFichiers::Demande& demande) const;

  // Closes the road to the host for good: once it returns, no emission, scale-factor read,
  // exit request or file dialog is under way, every later `emettre` drops its event silently (answering
  // false) and `hote()` answers null. The run's end calls it first, so that threads never
  // stopped cannot reach a host that is being torn down. Any thread.
  void fermer_emissions();

 private:
  // Calls `f(hote)` while the road is open, the host held for the call's length; else
  // answers `sans_hote`.
  template <class F, class R>
  R par_l_hote(F f, R sans_hote) const;

  mutable std::mutex verrou_;
  std::map<std::type_index, std::shared_ptr<void>> etats_;  // under verrou_
  Hote* hote_ = nullptr;                                     // under verrou_
  // Held shared by each call that reaches the host (emission, scale factor, exit request, file
  // dialog), alone by `fermer_emissions`.
  mutable std::shared_mutex verrou_emissions_;
  // Set before `fermer_emissions` waits for the lock alone, and read by every call before it
  // takes the lock: the lock favours the calls that share it, so without this, threads that
  // keep emitting could keep the closing waiting for ever.
  std::atomic<bool> emissions_fermees_{false};
};

}  // namespace appli
