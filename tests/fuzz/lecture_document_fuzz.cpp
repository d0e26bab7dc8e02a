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

bool document(std::string_view octets) {
  try {
    (void)donnees::lire_donnees(octets);
    return true;
  } catch (const json::Erreur& e) {
    fuzz::verifier(*e.what() != '\0');
    return false;
  }
}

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
    fuzz::verifier(!document(texte) || !commun::utf8_valide(texte));
    bool garde = false;
    for (const auto& e : std::filesystem::directory_iterator(fuzz::dossier()))
      garde = garde || fuzz::lire(e.path()) == texte;
    fuzz::verifier(garde && charge.donnees == donnees::donnees_par_defaut());
  }
  return 0;
}
