// What a command is to the dispatcher: a name, a mode and a body; and what a body receives
// (`Appel`: its arguments, the shared state, the application handle, the blocking pool) and
// gives back (`Resultat`: a JSON answer or one French sentence).
#pragma once

#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "appli/application.h"
#include "appli/arguments.h"
#include "appli/pool_taches.h"

namespace appli {

struct Appli;

// A body's outcome: a JSON value (JSON null for a command that answers nothing), or a refusal
// or failure as one French sentence, which is the whole failure text.
class Resultat {
 public:
  Resultat() = default;  // answers nothing
  Resultat(nlohmann::json valeur) : valeur_(std::move(valeur)) {}  // implicit: `return valeur;`
  static Resultat refus(std::string phrase) {
    Resultat r;
    r.phrase_ = std::move(phrase);
    return r;
  }
  // An answer already written as compact JSON text, for answers whose keys keep a declared
  // order rather than the byte order of a value tree.
  static Resultat ecrit(std::string texte_json) {
    Resultat r;
    r.texte_json_ = std::move(texte_json);
    return r;
  }
  bool reussi() const { return !phrase_.has_value(); }
  const nlohmann::json& valeur() const { return valeur_; }
  const std::optional<std::string>& texte_json() const { return texte_json_; }
  const std::string& phrase() const { return *phrase_; }

 private:
  nlohmann::json valeur_;
  std::optional<std::string> texte_json_;
  std::optional<std::string> phrase_;
};

// A body's refusal, or its answer of nothing.
inline Resultat repondre(std::optional<std::string> refus) {
  if (refus) return Resultat::refus(std::move(*refus));
  return Resultat();
}

// The outcome of work handed to the pool of blocking threads: its value, or the cause text
// when it ended abnormally (an exception, or the program stopping).
template <class T>
struct Issue {
  std::optional<T> valeur;
  std::string cause;
  bool reussi() const { return valeur.has_value(); }
};

// One call as its body sees it. Only for the length of the call.
class Appel {
 public:
  Appel(std::string_view nom, const Arguments& arguments, std::shared_ptr<Application> application,
        std::shared_ptr<PoolTaches> bloquants)
      : nom_(nom), arguments_(arguments), application_(std::move(application)),
        bloquants_(std::move(bloquants)) {}

  std::string_view nom() const { return nom_; }
  const Arguments& arguments() const { return arguments_; }

  // The shared state (the command's "state"); fails with the bridge's state-not-managed text
  // before the setup routine registered it. Taken before the JSON arguments.
  Appli& appli();
  // The same, or null before the setup routine registered it (never fails).
  Appli* appli_si_enregistree();
  // The application handle (the command's "handle"): host, events, state table. Fails with the
  // bridge's text before the setup routine gave the host. Taken before the JSON arguments.
  Application& poignee();
  // A copy of the handle for work that outlives the call (threads, tasks).
  std::shared_ptr<Application> copie_poignee() const { return application_; }

  // Runs `travail` (no argument, answers a non-void value) on the pool of blocking threads
  // and waits for it. For the bodies of asynchronous commands (mode A+P).
  template <class F>
  Issue<std::invoke_result_t<F&>> bloquer(F travail);

 private:
  std::string_view nom_;
  const Arguments& arguments_;
  std::shared_ptr<Application> application_;
  std::shared_ptr<PoolTaches> bloquants_;
  std::shared_ptr<Appli> appli_;  // kept for the length of the call once looked up
};

// S: the body runs during the dispatcher call, on the calling thread. A: a task of the
// asynchronous runner. A+P: a task that hands its heavy work to the blocking pool (`bloquer`).
enum class Mode { Synchrone, Asynchrone, AsynchroneBloquant };

using Corps = Resultat (*)(Appel&);

struct Commande {
  std::string_view nom;  // 5 to 22 bytes
  Mode mode;
  Corps corps;
};

template <class F>
Issue<std::invoke_result_t<F&>> Appel::bloquer(F travail) {
  using T = std::invoke_result_t<F&>;
  static_assert(!std::is_void_v<T>, "blocking work answers a value");
  auto promesse = std::make_shared<std::promise<T>>();
  auto futur = promesse->get_future();
  auto fonction = std::make_shared<F>(std::move(travail));
  const bool lance = bloquants_->lancer([promesse, fonction] {
    try {
      promesse->set_value((*fonction)());
    } catch (...) {
      promesse->set_exception(std::current_exception());
    }
  });
  if (!lance) return {std::nullopt, "le programme s'arrête"};
  try {
    return {futur.get(), {}};
  } catch (const std::exception& e) {
    return {std::nullopt, e.what()};
  } catch (...) {
    return {std::nullopt, "travail interrompu"};
  }
}

}  // namespace appli
