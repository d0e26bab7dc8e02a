// Feeds arbitrary bytes to the act-file reader, as "actes/essai.json" of a data folder. An act
// read must write a text that reads back to the same text; listing and finding acts must
// never fail and never change the folder, whatever the file holds.
#include <cstdint>

#include "aide_fuzz.h"
#include "commun/json/valeur.h"
#include "spectacle/dossier_actes.h"
#include "spectacle/fichier_acte.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille) {
  const auto texte = fuzz::texte(octets, taille);
  fuzz::vider();
  fuzz::ecrire(spectacle::chemin_acte(fuzz::dossier(), "essai"), texte);
  const std::string avant = fuzz::instantane(fuzz::dossier());

  const auto lu = fuzz::lisible([&] { return spectacle::lire_acte(texte); });
  if (lu) {
    const std::string ecrit = spectacle::texte_acte(*lu);
    fuzz::verifier(spectacle::texte_acte(spectacle::lire_acte(ecrit)) == ecrit);
    (void)spectacle::resume_acte(*lu);
  }

  const auto actes = spectacle::lister_actes(fuzz::dossier());
  fuzz::verifier(actes.size() <= 1 && (actes.size() == 1) == (lu && !lu->id.empty()));
  (void)spectacle::trouver_acte(fuzz::dossier(), "essai");
  (void)spectacle::trouver_acte_a_la_main(fuzz::dossier(), "essai");
  (void)spectacle::lire_entete_acte(fuzz::dossier(), "essai");
  fuzz::verifier(fuzz::instantane(fuzz::dossier()) == avant);
  return 0;
}
