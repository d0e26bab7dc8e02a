// Feeds arbitrary bytes to the lanes-file reader, as "actes/essai.blocs". What it may do to
// the file is fixed by the state it answers: read, newer or partly understood, the file is
// left byte for byte (and a write is refused unless it was read); unreadable, the same bytes
// are set aside. Lanes read write a file that reads back to the same lanes.
#include <cstdint>

#include "aide_fuzz.h"
#include "spectacle/dossier_actes.h"
#include "spectacle/pistes.h"

namespace {

using spectacle::EtatPistes;

void verifier_ecriture(const spectacle::PistesLues& lues, std::string_view texte) {
  const auto& fichier = spectacle::chemin_blocs(fuzz::dossier(), "essai");
  const auto refus = spectacle::ecrire_pistes(fuzz::dossier(), "essai", lues.voies, lues.compris);
  if (lues.etat != EtatPistes::lu) {
    fuzz::verifier(refus.has_value() && fuzz::lire(fichier) == texte);
    return;
  }
  fuzz::verifier(!refus);
  if (lues.voies.empty() && !std::filesystem::exists(fichier)) return;
  const auto relues = spectacle::lire_pistes(fuzz::dossier(), "essai", 1000);
  fuzz::verifier(relues.etat == EtatPistes::lu);
  fuzz::verifier(spectacle::texte_pistes(relues.voies) == spectacle::texte_pistes(lues.voies));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille) {
  const auto texte = fuzz::texte(octets, taille);
  fuzz::vider();
  const auto fichier = spectacle::chemin_blocs(fuzz::dossier(), "essai");
  fuzz::ecrire(fichier, texte);

  const auto lues = spectacle::lire_pistes(fuzz::dossier(), "essai", 1000);
  fuzz::verifier(lues.etat != EtatPistes::tenu);
  fuzz::verifier(lues.avis.has_value() == (lues.etat != EtatPistes::lu));
  if (lues.etat == EtatPistes::illisible) {
    fuzz::verifier(lues.voies.empty() && !std::filesystem::exists(fichier));
    fuzz::verifier(fuzz::lire(fichier.string() + ".illisible-1000") == texte);
    return 0;
  }
  fuzz::verifier(fuzz::lire(fichier) == texte);
  verifier_ecriture(lues, texte);
  return 0;
}
