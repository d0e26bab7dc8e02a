// Reading a listening request from the rhythm commands' arguments.
#include "son/demande_ecoute.h"

#include <algorithm>
#include <cmath>

#include "commun/utf8.h"
#include "commun/texte.h"

namespace son {
namespace {

// The first `n` characters (code points) of a text, untrimmed; a byte that does not start a
// well-formed character counts as one character.
std::string premiers_caracteres(const std::string& texte, std::size_t n) {
  std::size_t i = 0, vus = 0;
  while (i < texte.size() && vus < n) {
    auto c = commun::decoder_utf8(texte, i);
    i += c ? c->longueur : 1;
    ++vus;
  }
  return texte.substr(0, i);
}

}  // namespace

double retard_borne(double retard) { return std::isfinite(retard) ? std::clamp(retard, 0.0, 400.0) : 0.0; }

std::string_view nom_entree(Entree entree) { return entree == Entree::micro ? "micro" : "sortie"; }

std::variant<DemandeEcoute, std::string> lire_demande_ecoute(std::string_view entree,
                                                             const std::optional<std::string>& micro,
                                                             double retard, std::optional<double> sensibilite) {
  DemandeEcoute d;
  d.parametres = parametres_detecteur(sensibilite);
  if (entree == "sortie") {
    d.entree = Entree::sortie;
    d.retard = retard_borne(retard);
    return d;
  }
  if (entree == "micro") {
    d.entree = Entree::micro;
    d.retard = 0;
    if (micro && !commun::couper_texte(*micro, 1).empty()) d.micro = premiers_caracteres(*micro, 200);
    return d;
  }
  return std::string(texte_choix_inconnu);
}

}  // namespace son
