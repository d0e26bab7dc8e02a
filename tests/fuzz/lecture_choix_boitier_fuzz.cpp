// Feeds arbitrary bytes to the box choice reader at start, as "boitier.json". A choice read
// leaves the file byte for byte, writes a text that reads back to the same text, and opens
// (or refuses) a driver without failing; a file that is not a choice is set aside whole.
#include <cstdint>

#include "aide_fuzz.h"
#include "commun/json/valeur.h"
#include "sortie/catalogue.h"
#include "sortie/choix_actif.h"
#include "sortie/choix_boitier.h"
#include "sortie/sortie_boitier.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille) {
  static const sortie::Catalogue catalogue = sortie::catalogue_integre();
  const auto texte = fuzz::texte(octets, taille);
  fuzz::vider();
  const auto fichier = fuzz::dossier() / sortie::nom_fichier_choix;
  fuzz::ecrire(fichier, texte);

  const auto lu = fuzz::lisible([&] { return sortie::lire_choix_boitier(texte); });
  const auto choix = sortie::lire_choix_au_demarrage(fuzz::dossier(), true);
  if (!lu) {
    fuzz::verifier(choix == sortie::nouveau_choix_boitier(""));
    fuzz::verifier(fuzz::gardee_a_cote(fuzz::dossier(), texte, fichier));
    return 0;
  }
  fuzz::verifier(choix == *lu && fuzz::lire(fichier) == texte);
  const std::string ecrit = sortie::texte_choix_boitier(choix);
  fuzz::verifier(sortie::texte_choix_boitier(sortie::lire_choix_boitier(std::string_view(ecrit))) == ecrit);
  std::string vue;
  sortie::ecrire_choix_boitier_vue(choix, vue);
  fuzz::verifier(sortie::lire_choix_boitier(json::analyser(vue)) == choix);
  (void)sortie::choisir_pilote(choix, catalogue, 250000);
  return 0;
}
