// The open act as the screen sees it (`ActeOuvert`): the act's fields, its lanes and what the
// lanes state allows; in its two JSON forms: a command's answer (compact, keys in declaration
// order) and a value placed in an event payload (keys in byte order at every depth).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "spectacle/acte.h"
#include "spectacle/pistes.h"
#include "spectacle/voie.h"

namespace spectacle {

struct ActeOuvert {
  Acte acte;  // id, nom, musique, chansons, fin, duree, reperes, aLaMain
  std::vector<Voie> voies;
  bool voiesModifiables = false;
  std::optional<std::string> voiesFigees;
  std::optional<std::string> avis;
  bool operator==(const ActeOuvert&) const = default;
};

// The act with its lanes: `voiesModifiables` for a hand-made act whose lanes state is `lu` or
// `illisible`; `voiesFigees` the state's sentence for a hand-made act whose lanes are newer,
// partly understood or held; `avis` as given.
ActeOuvert completer_acte_ouvert(Acte acte, std::vector<Voie> voies, EtatPistes etat, std::optional<std::string> avis);

// First form: compact text, keys id, nom, musique, chansons, fin, duree, reperes, aLaMain,
// voies, voiesModifiables, voiesFigees, avis.
std::string repondre_acte_ouvert(const ActeOuvert& a);

// Second form: a value tree, keys in byte order.
nlohmann::json convertir_acte_ouvert(const ActeOuvert& a);
nlohmann::json convertir_reperes(const std::vector<Repere>& reperes);
// Sets the key "blocs" of a lane's object value.
void convertir_blocs(const std::vector<Bloc>& blocs, nlohmann::json& objet);

}  // namespace spectacle
