// Feeds arbitrary bytes to the paired phones' file reader at start, as "telecommande.json".
// A list read leaves the file byte for byte and writes a file that loads to the same list; a
// file that does not parse loads no phone and is set aside whole.
#include <cstdint>

#include "aide_fuzz.h"
#include "commun/json/valeur.h"
#include "telecommande/telephones.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille) {
  const auto texte = fuzz::texte(octets, taille);
  fuzz::vider();
  const auto fichier = fuzz::dossier() / telecommande::kNomFichierTelephones;
  fuzz::ecrire(fichier, texte);

  const auto lue = fuzz::lisible([&] { return telecommande::lire_telephones(texte); });
  const auto chargee = telecommande::charger_telephones(fichier, 1000);
  if (!lue) {
    fuzz::verifier(chargee.empty() && !std::filesystem::exists(fichier));
    fuzz::verifier(fuzz::lire(fuzz::dossier() / "telecommande.illisible-1000.json") == texte);
    return 0;
  }
  fuzz::verifier(chargee == *lue && fuzz::lire(fichier) == texte);
  fuzz::verifier(telecommande::lire_telephones(telecommande::texte_telephones(chargee)) == chargee);
  fuzz::verifier(!telecommande::ecrire_telephones(fichier, chargee));
  fuzz::verifier(telecommande::charger_telephones(fichier, 1000) == chargee);
  return 0;
}
