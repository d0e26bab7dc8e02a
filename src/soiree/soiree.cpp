// Evening records: the default evening, ids, waiting pieces and look-ups.
#include "soiree/soiree.h"

namespace soiree {

// Stateless helpers shared by the evening code: sentences built around a cause, a blank evening,
// the check on ids, and questions asked of a list of pieces. The list functions read what they are
// given and change nothing.
std::string echec_enregistrement_soiree(std::string_view cause) {
  return "Enregistrement de la soirée impossible (" + std::string(cause) + ")";
}

std::string changement_garde_soiree(std::string_view cause) {
  return "Cette soirée n'est changée qu'en partie : le changement est gardé et sera terminé dès que le disque "
         "l'acceptera (" + std::string(cause) + ").";
}

Soiree nouvelle_soiree() {
  Soiree s;
  s.choix = analyse::choix_synchro_par_defaut();
  return s;
}

bool est_un_id_de_soiree(std::string_view id) {
  if (id.empty() || id.size() > 80) return false;
  for (const char c : id) {
    const bool lettre = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool chiffre = c >= '0' && c <= '9';
    // Bytes of accented letters fall outside these ranges and are refused, as are dots and
    // slashes, so an accepted id stays a single file name component.
    if (!lettre && !chiffre && c != '-' && c != '_') return false;
  }
  return true;
}

// A recorded error ends the wait too, so a failed piece is not tried again while `erreur` is set.
bool attend_preparation(const Morceau& m) { return !m.synchro && !m.erreur && !m.retouche && !m.illisible; }

std::optional<std::size_t> trouver_morceau(const std::vector<Morceau>& morceaux, std::string_view acte) {
  for (std::size_t i = 0; i < morceaux.size(); ++i)
    if (morceaux[i].acte == acte) return i;
  return std::nullopt;
}

double duree_totale(const std::vector<Morceau>& morceaux) {
  double somme = 0;
  for (const Morceau& m : morceaux) somme += m.duree;
  return somme;
}

}  // namespace soiree
