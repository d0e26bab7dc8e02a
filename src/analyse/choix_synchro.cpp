// The synchro choices: default, normalisation and equality with the default.
#include "analyse/choix_synchro.h"

#include <algorithm>
#include <string_view>

namespace analyse {

namespace {

constexpr std::size_t MAX_COULEURS = 4;
constexpr std::size_t MAX_SANS = 64;

bool parmi(const std::string& texte, std::initializer_list<std::string_view> noms) {
  return std::find(noms.begin(), noms.end(), texte) != noms.end();
}

// Removes every element equal to an earlier one, then keeps the first `maximum`.
template <class T>
void dedoublonner(std::vector<T>& l, std::size_t maximum) {
  std::vector<T> uniques;
  for (T& e : l)
    if (std::find(uniques.begin(), uniques.end(), e) == uniques.end()) uniques.push_back(std::move(e));
  if (uniques.size() > maximum) uniques.resize(maximum);
  l = std::move(uniques);
}

}  // namespace

ChoixSynchro choix_synchro_par_defaut() { return ChoixSynchro{}; }

void ranger_choix_synchro(ChoixSynchro& c) {
  if (!parmi(c.style, {"chaleureux", "fete", "elegant", "perso"})) c.style = "chaleureux";
  if (!parmi(c.intensite, {"douce", "normale", "forte"})) c.intensite = "normale";
  dedoublonner(c.couleurs, MAX_COULEURS);
  if (c.style == "perso" && c.couleurs.size() < 2) c.style = "chaleureux";
  dedoublonner(c.sans, MAX_SANS);
}

bool synchro_par_defaut(const ChoixSynchro& c) { return c == choix_synchro_par_defaut(); }

}  // namespace analyse
