// Feeds arbitrary bytes to the analysis cache reader, as "musique.mp3.analyse" beside a music.
// Reading never fails and never touches the file; a record read writes a cache that reads
// back to the same text.
#include <cstdint>

#include "aide_fuzz.h"
#include "analyse/analyse_json.h"
#include "analyse/cache_analyse.h"
#include "commun/texte.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille) {
  const auto texte = fuzz::texte(octets, taille);
  fuzz::vider();
  const auto musique = fuzz::dossier() / "musique.mp3";
  const auto cache = analyse::chemin_cache_analyse(musique, "musique.mp3");
  fuzz::ecrire(cache, texte);

  const auto lue = analyse::lire_cache_analyse(cache);
  fuzz::verifier(fuzz::lire(cache) == texte);
  fuzz::verifier(lue.has_value() == (commun::utf8_valide(texte) && analyse::lire_analyse(texte).has_value()));
  if (!lue) return 0;
  (void)analyse::cache_valable(*lue, taille, lue->empreinte);

  const std::string ecrit = analyse::ecrire_analyse(*lue);
  const auto relue = analyse::lire_analyse(ecrit);
  fuzz::verifier(relue && analyse::ecrire_analyse(*relue) == ecrit);
  analyse::ecrire_cache_analyse(musique, "musique.mp3", *lue);
  const auto du_fichier = analyse::lire_cache_analyse(cache);
  fuzz::verifier(du_fichier && analyse::ecrire_analyse(*du_fichier) == ecrit);
  return 0;
}
