// The analysis cache file: read strictly, tested against the music's stamps, written safely.
#include "analyse/cache_analyse.h"

#include <exception>

#include "analyse/analyse_json.h"
#include "commun/fichiers.h"
#include "commun/utf8.h"

namespace analyse {

std::string nom_de_musique(const std::filesystem::path& chemin_musique) {
  return commun::utf8_remplace(chemin_musique.filename().native());
}

std::filesystem::path chemin_cache_analyse(const std::filesystem::path& chemin_musique, std::string_view nom) {
  std::string fichier(nom);
  fichier += ".analyse";
  return chemin_musique.parent_path() / fichier;
}

std::optional<Analyse> lire_cache_analyse(const std::filesystem::path& chemin_cache) {
  try {
    const commun::FichierLu lu = commun::lire_fichier(chemin_cache);
    if (lu.etat != commun::FichierLu::Etat::Lu) return std::nullopt;
    return lire_analyse(lu.octets);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool cache_valable(const Analyse& cache, std::uint64_t taille, std::string_view empreinte) {
  return cache.format == FORMAT_ANALYSE && cache.pas == PAS_CRETES && cache.taille == taille &&
         cache.empreinte == empreinte;
}

void ecrire_cache_analyse(const std::filesystem::path& chemin_musique, std::string_view nom, const Analyse& a) {
  try {
    // ecrire_sur writes "<cache>.nouveau" opened with O_NOFOLLOW, then renames it.
    (void)commun::ecrire_sur(chemin_cache_analyse(chemin_musique, nom), ecrire_analyse(a));
  } catch (const std::exception&) {
    // The record stands without its cache.
  }
}

}  // namespace analyse
