// The command dispatcher and the answering of a call exactly once.
#include "appli/repartiteur.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <utility>

#include "appli/arguments.h"
#include "appli/commande.h"
#include "appli/rattrapage.h"
#include "commun/json/ecriture.h"

namespace appli {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kTachesMax = 16;
constexpr std::size_t kBloquantsMax = 64;
constexpr auto kRepos = 10s;

// The answer channel of one call: answers once, whatever the number of copies; a call left
// unanswered when its last copy goes (a task dropped as the program stops) is failed.
class Reponse {
 public:
  Reponse(std::string_view commande, Repondre repondre)
      : etat_(std::make_shared<Etat>(std::string(commande), std::move(repondre))) {}
  void succes(std::string json) { etat_->donner(true, std::move(json)); }
  void echec(std::string texte) { etat_->donner(false, std::move(texte)); }

 private:
  struct Etat {
    Etat(std::string c, Repondre r) : commande(std::move(c)), repondre(std::move(r)) {}
    ~Etat() {
      donner(false, "Le programme s'arrête : la commande " + commande + " n'a pas abouti.");
    }
    void donner(bool succes, std::string texte) {
      if (donnee.exchange(true)) return;
      try {
        repondre(succes, std::move(texte));
      } catch (...) {
      }
    }
    std::string commande;
    Repondre repondre;
    std::atomic<bool> donnee{false};
  };
  std::shared_ptr<Etat> etat_;
};

// Reads the arguments, runs the body and answers; nothing thrown gets out. A change of files
// cut by a crash that waited for its folders is carried through first, once they are back.
void executer(const Commande& commande, std::string_view arguments_json, Reponse reponse,
              std::shared_ptr<Application> application, std::shared_ptr<PoolTaches> bloquants) {
  try {
    const Arguments arguments(commande.nom, arguments_json);
    Appel appel(commande.nom, arguments, std::move(application), std::move(bloquants));
    if (Appli* appli = appel.appli_si_enregistree()) rattraper_changements(*appli);
    const Resultat r = commande.corps(appel);
    if (r.reussi())
      reponse.succes(r.texte_json() ? *r.texte_json() : json::ecrire_compact(r.valeur()));
    else
      reponse.echec(r.phrase());
  } catch (const ErreurPont& e) {
    reponse.echec(e.what());
  } catch (const std::exception& e) {
    reponse.echec(texte_echec_grave(commande.nom, e.what()));
  } catch (...) {
    reponse.echec(texte_echec_grave(commande.nom, "erreur inconnue"));
  }
}

}  // namespace

std::string texte_echec_grave(std::string_view commande, std::string_view cause) {
  std::string t = "Erreur interne dans la commande ";
  t.append(commande).append(" (").append(cause).append(").");
  return t;
}

Repartiteur::Repartiteur(TableCommandes table, std::shared_ptr<Application> application)
    : table_(std::move(table)), application_(std::move(application)),
      bloquants_(std::make_shared<PoolTaches>(kBloquantsMax, kRepos)),
      taches_(std::make_unique<PoolTaches>(kTachesMax, kRepos)) {}

Repartiteur::~Repartiteur() { taches_.reset(); }

bool Repartiteur::repondre_commande(std::string_view nom, std::string_view arguments_json,
                                    Repondre repondre) {
  const Commande* commande = table_.trouver(nom);
  if (commande == nullptr) return false;
  Reponse reponse(commande->nom, std::move(repondre));
  if (commande->mode == Mode::Synchrone) {
    executer(*commande, arguments_json, std::move(reponse), application_, bloquants_);
    return true;
  }
  // The task owns a copy of everything it reads: the call returns before it runs.
  const Commande copie = *commande;
  const bool lancee = taches_->lancer(
      [copie, texte = std::string(arguments_json), reponse, application = application_,
       bloquants = bloquants_] {
        executer(copie, texte, reponse, application, bloquants);
      });
  if (!lancee)
    reponse.echec(texte_echec_grave(commande->nom, "la tâche ne peut pas démarrer"));
  return true;
}

}  // namespace appli
