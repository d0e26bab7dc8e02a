// Feeds arbitrary bytes to the load at start, as "donnees.json" of a data folder. A file that
// is not a document must come out set aside byte for byte; a document read must write a text
// that reads back to the same text, and its value tree (what the screen gets and sends back
// to `enregistrer`) must read to that same text too.
#include <cstdint>

#include "aide_fuzz.h"
#include "commun/json/valeur.h"
#include "commun/texte.h"
#include "donnees/chargement.h"
#include "donnees/ecriture_donnees.h"
#include "donnees/lecture_donnees.h"

namespace {

void verifier_aller_retour(const donnees::Donnees& d) {
  const std::string texte = donnees::texte_donnees(d);
  fuzz::verifier(donnees::texte_donnees(donnees::lire_donnees(texte)) == texte);
  const auto arbre = json::depuis_nlohmann(donnees::donnees_en_valeur(d));
  fuzz::verifier(donnees::texte_donnees(donnees::lire_donnees_valeur(arbre)) == texte);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille) {
  const auto texte = fuzz::texte(octets, taille);
  fuzz::vider();
  const auto fichier = fuzz::dossier() / donnees::NOM_FICHIER_DONNEES;
  fuzz::ecrire(fichier, texte);

  const auto charge = donnees::charger_donnees(fuzz::dossier());
  if (std::filesystem::exists(fichier)) {
    // Read: the file is left as it was.
    fuzz::verifier(fuzz::lire(fichier) == texte);
    verifier_aller_retour(charge.donnees);
  } else {
    // Refused: the same bytes, under another name, and nothing else read.
    fuzz::verifier(!fuzz::lisible([&] { return donnees::lire_donnees(texte); }) || !commun::utf8_valide(texte));
    fuzz::verifier(fuzz::gardee_a_cote(fuzz::dossier(), texte) && charge.donnees == donnees::donnees_par_defaut());
  }
  return 0;
}
