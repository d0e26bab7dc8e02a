// Feeds arbitrary bytes to the lamp-type reader, as the document's "profils" (a list of types)
// and as the one type `verifier_fiche` receives. Types read must write a text that reads back
// to the same text, through the file layout and through the value tree the screen gets; the
// check must answer a type or a refusal, never fail.
#include <cstdint>

#include "aide_fuzz.h"
#include "commun/json/ecriture.h"
#include "commun/json/valeur.h"
#include "lampes/commandes_fiches.h"
#include "lampes/controle_fiche.h"
#include "lampes/profil_json.h"

namespace {

std::string texte_fiches(const std::vector<lampes::Profil>& fiches) {
  json::Ecrivain e;
  lampes::ecrire_fiches(e, fiches);
  return e.resultat();
}

void verifier_aller_retour(const std::vector<lampes::Profil>& fiches) {
  const std::string texte = texte_fiches(fiches);
  fuzz::verifier(texte_fiches(lampes::lire_fiches(json::analyser(texte))) == texte);
  const auto arbre = json::depuis_nlohmann(lampes::fiches_en_valeur(fiches));
  fuzz::verifier(texte_fiches(lampes::lire_fiches(arbre)) == texte);
}

void verifier_controle(const std::vector<lampes::Profil>& fiches) {
  for (const auto& f : fiches) {
    const auto verifiee = lampes::verifier_fiche(f);
    fuzz::verifier(verifiee.acceptee() != !verifiee.refus.empty());
  }
  const auto gardees = lampes::garder_fiches_valables(fiches);
  fuzz::verifier(gardees.size() <= fiches.size());
  verifier_aller_retour(gardees);
  (void)lampes::ecrire_bibliotheque(lampes::construire_bibliotheque(gardees));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille) {
  json::Valeur v;
  try {
    v = json::analyser(fuzz::texte(octets, taille));
  } catch (const json::Erreur&) {
    return 0;
  }
  const auto fiches = fuzz::lisible([&] {
    return v.sorte == json::Valeur::Sorte::Objet ? std::vector{lampes::lire_fiche(v)} : lampes::lire_fiches(v);
  });
  if (!fiches) return 0;
  verifier_aller_retour(*fiches);
  verifier_controle(*fiches);
  return 0;
}
