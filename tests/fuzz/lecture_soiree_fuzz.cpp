// Feeds arbitrary bytes to the evening-file reader, as "soirees/essai.json". An evening read
// leaves its file byte for byte and writes a text that reads back to the same text (a newer
// one is never written over); a file that is not an evening is set aside with its bytes.
#include <cstdint>

#include "aide_fuzz.h"
#include "commun/texte.h"
#include "soiree/fichier_soiree.h"

namespace {

void verifier_ecriture(const soiree::Soiree& s, std::string_view texte) {
  const auto fichier = soiree::chemin_soiree(fuzz::dossier(), "essai");
  const std::string ecrit = soiree::texte_soiree(s);
  const auto relue = soiree::decoder_soiree(ecrit, "essai");
  fuzz::verifier(relue && soiree::texte_soiree(*relue) == ecrit);

  const auto refus = soiree::ecrire_soiree(fuzz::dossier(), s, "2026-01-01");
  if (s.format > 1) {
    fuzz::verifier(refus == soiree::kSoireePlusRecente && fuzz::lire(fichier) == texte);
    return;
  }
  // What is written is the evening in this version's format.
  fuzz::verifier(!refus);
  auto actuelle = s;
  actuelle.format = 1;
  const auto apres = soiree::lire_fichier_soiree(fuzz::dossier(), "essai");
  fuzz::verifier(std::holds_alternative<soiree::Soiree>(apres));
  fuzz::verifier(soiree::texte_soiree(std::get<soiree::Soiree>(apres)) == soiree::texte_soiree(actuelle));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille) {
  const auto texte = fuzz::texte(octets, taille);
  fuzz::vider();
  const auto fichier = soiree::chemin_soiree(fuzz::dossier(), "essai");
  fuzz::ecrire(fichier, texte);

  const auto lue = soiree::lire_fichier_soiree(fuzz::dossier(), "essai");
  if (const auto* refus = std::get_if<std::string>(&lue)) {
    if (*refus == soiree::kSoireeIntrouvable) {
      fuzz::verifier(!commun::utf8_valide(texte) && fuzz::lire(fichier) == texte);
      return 0;
    }
    fuzz::verifier(*refus == soiree::kSoireeIllisible && !std::filesystem::exists(fichier));
    const auto liste = soiree::lister_soirees(fuzz::dossier());
    fuzz::verifier(liste.soirees.empty() && !liste.avis);
    fuzz::verifier(fuzz::gardee_a_cote(soiree::dossier_soirees(fuzz::dossier()), texte));
    return 0;
  }
  const auto& s = std::get<soiree::Soiree>(lue);
  fuzz::verifier(s.id == "essai" && fuzz::lire(fichier) == texte);
  fuzz::verifier(soiree::lister_soirees(fuzz::dossier()).soirees.size() == 1);
  verifier_ecriture(s, texte);
  return 0;
}
