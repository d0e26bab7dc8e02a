// Backup names and the listing of the backups folder.
#include "donnees/sauvegardes.h"

#include <algorithm>
#include <functional>

namespace donnees {

namespace {

// Builds backup names, recognises them, and lists those found in the backups folder. The builder
// does not check its date, so a name made from anything but ten characters shaped like DDDD-DD-DD
// is skipped by the listing.
bool est_chiffre(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool est_une_sauvegarde(std::string_view nom) {
  constexpr std::string_view debut = "donnees-";
  constexpr std::string_view fin = ".json";
  // 23 is 8 for the prefix, 10 for the date and 5 for the ending; the exact size also keeps the
  // date slice below at ten characters.
  if (nom.size() != 23 || !nom.starts_with(debut) || !nom.ends_with(fin)) return false;
  const std::string_view date = nom.substr(debut.size(), 10);
  for (std::size_t i = 0; i < date.size(); ++i) {
    const bool tiret_attendu = i == 4 || i == 7;
    if (tiret_attendu ? date[i] != '-' : !est_chiffre(date[i])) return false;
  }
  return true;
}

std::string nom_sauvegarde(std::string_view date) {
  std::string nom = "donnees-";
  nom += date;
  nom += ".json";
  return nom;
}

std::vector<std::string> lister_sauvegardes(const std::filesystem::path& dossier_donnees) {
  std::vector<std::string> noms;
  std::error_code erreur;
  std::filesystem::directory_iterator it(dossier_donnees / DOSSIER_SAUVEGARDES, erreur);
  // A folder not yet created ends here too, with an empty list.
  if (erreur) return noms;
  for (const std::filesystem::directory_iterator fin; it != fin; it.increment(erreur)) {
    if (erreur) break;
    std::string nom = it->path().filename().string();
    if (est_une_sauvegarde(nom)) noms.push_back(std::move(nom));
  }
  // Fixed-width names with the year first make descending text order the same as newest first.
  std::sort(noms.begin(), noms.end(), std::greater<>());
  return noms;
}

}  // namespace donnees
