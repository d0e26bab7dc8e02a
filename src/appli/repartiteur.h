// The command dispatcher: finds the command by name, reads its arguments and runs its body,
// at once on the calling thread or as a task, and answers the call exactly once.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "appli/application.h"
#include "appli/coeur.h"
#include "appli/pool_taches.h"
#include "appli/table_commandes.h"

namespace appli {

// The text of a hard failure: a body that threw, or a lock found broken.
std::string texte_echec_grave(std::string_view commande, std::string_view cause);

class Repartiteur {
 public:
  Repartiteur(TableCommandes table, std::shared_ptr<Application> application);
  // Stops the task runner, then the blocking pool; calls whose task never ran are answered
  // with a failure.
  ~Repartiteur();
  Repartiteur(const Repartiteur&) = delete;
  Repartiteur& operator=(const Repartiteur&) = delete;

  // False, without answering, for a name that is not in the table. Otherwise answers through
  // `repondre` exactly once: before returning for a synchronous command, from a task for an
  // asynchronous one (its arguments are read by the task). Called on the event-loop thread.
  bool repondre_commande(std::string_view nom, std::string_view arguments_json, Repondre repondre);

 private:
  TableCommandes table_;
  std::shared_ptr<Application> application_;
  std::shared_ptr<PoolTaches> bloquants_;  // blocking work of the A+P commands
  std::unique_ptr<PoolTaches> taches_;     // asynchronous commands; declared last, stopped first
};

}  // namespace appli
