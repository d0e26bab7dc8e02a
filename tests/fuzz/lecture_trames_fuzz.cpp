// Feeds arbitrary bytes to the frame-file reader, as "actes/essai.piste.json". The frames
// built must be the steps as the file gives them: each channel the value of its last cell in
// the step, else its value of the step before; the flags of that step's cells only.
#include <algorithm>
#include <array>
#include <cstdint>

#include "aide_fuzz.h"
#include "moteur/trame.h"
#include "spectacle/dossier_actes.h"
#include "spectacle/piste.h"

namespace {

// The frames as they must come out of `TablePas::construire`, built here the plain way.
void verifier_trames(const spectacle::PisteFichier& piste, const spectacle::TablePas& table) {
  fuzz::verifier(table.nombre() == piste.pas.size());
  std::array<std::uint8_t, moteur::NOMBRE_CANAUX> valeurs{};
  for (std::size_t n = 0; n < piste.pas.size(); ++n) {
    std::array<std::uint8_t, moteur::NOMBRE_CANAUX> drapeaux{};
    for (const auto c : piste.pas[n].cellules) {
      valeurs[spectacle::canal_de(c)] = spectacle::valeur_de(c);
      drapeaux[spectacle::canal_de(c)] = spectacle::drapeau_de(c) ? 1 : 0;
    }
    fuzz::verifier(std::equal(valeurs.begin(), valeurs.end(), table.valeurs(n)));
    fuzz::verifier(std::equal(drapeaux.begin(), drapeaux.end(), table.drapeaux(n)));
    fuzz::verifier(table.debut(n) == piste.pas[n].debut && table.duree(n) == piste.pas[n].duree);
    fuzz::verifier(table.pas_commences(table.debut(n)) >= n + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille) {
  const auto texte = fuzz::texte(octets, taille);
  const auto lu = spectacle::lire_pas(texte);
  if (const auto* piste = std::get_if<spectacle::PisteFichier>(&lu)) {
    const auto table = spectacle::TablePas::construire(*piste);
    if (const auto* t = std::get_if<spectacle::TablePas>(&table)) verifier_trames(*piste, *t);
    else fuzz::verifier(std::get<std::string>(table).starts_with("pas "));
  } else {
    fuzz::verifier(!std::get<std::string>(lu).empty());
  }

  fuzz::vider();
  fuzz::ecrire(spectacle::chemin_piste(fuzz::dossier(), "essai"), texte);
  const auto trames = spectacle::lire_trames(fuzz::dossier(), "essai");
  if (!std::holds_alternative<spectacle::PisteFichier>(lu)) fuzz::verifier(trames.index() == 1);
  return 0;
}
