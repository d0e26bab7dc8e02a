// The steps of one analysis in order, under the process-wide analysis lock.
#include "analyse/calcul_analyse.h"

#include <mutex>
#include <system_error>

#include "analyse/cache_analyse.h"
#include "analyse/empreinte.h"
#include "son/musique.h"

namespace analyse {

namespace {

// The analysis lock: one for the whole process, whoever analyses. A synchronisation point,
// not state: it guards the cache files and keeps two decodings from running at once. Never
// destroyed: an analysis on a detached pool thread may still hold it while the process ends.
std::mutex& verrou_analyse() {
  static std::mutex* const verrou = new std::mutex;
  return *verrou;
}

}  // namespace

std::string musique_illisible(std::string_view nom) {
  std::string phrase = "Cette musique ne se lit pas (";
  phrase += nom;
  phrase += ") : choisissez un MP3, un WAV, un M4A ou un FLAC.";
  return phrase;
}

son::OuEchec<Analyse> calculer_analyse(const std::filesystem::path& chemin, const Avancement& avancement,
                                       const OuvreurMusique& ouvrir) {
  const std::lock_guard garde(verrou_analyse());
  const std::string nom = nom_de_musique(chemin);
  const son::Echec illisible{musique_illisible(nom)};

  std::error_code erreur;
  const std::uintmax_t taille = std::filesystem::file_size(chemin, erreur);
  if (erreur) return illisible;
  const std::optional<std::string> empreinte = empreinte_musique(chemin, taille);
  if (!empreinte) return illisible;

  if (auto cache = lire_cache_analyse(chemin_cache_analyse(chemin, nom));
      cache && cache_valable(*cache, taille, *empreinte)) {
    return std::move(*cache);
  }

  auto fichier = son::FichierOuvert::ouvrir(chemin);
  if (son::texte_echec(fichier)) return illisible;
  auto source = ouvrir(std::move(std::get<son::FichierOuvert>(fichier)));
  if (son::texte_echec(source)) return illisible;

  Analyse a = lire_signal(*std::get<std::unique_ptr<son::SourceEchantillons>>(source), avancement);
  std::get<std::unique_ptr<son::SourceEchantillons>>(source).reset();  // closes the music file
  a.format = FORMAT_ANALYSE;
  a.taille = taille;
  a.empreinte = *empreinte;
  a.pas = PAS_CRETES;
  ecrire_cache_analyse(chemin, nom, a);
  return a;
}

son::OuEchec<Analyse> calculer_analyse(const std::filesystem::path& chemin, const Avancement& avancement) {
  return calculer_analyse(chemin, avancement, son::ouvrir_musique);
}

}  // namespace analyse
