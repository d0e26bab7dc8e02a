// Set-aside files and copies that never replace anything.
#include "donnees/copies_de_cote.h"

#include <system_error>

#include "donnees/ecriture_donnees.h"

namespace donnees {

namespace {

// Writes content to a side file first, then moves it to its final name, so that name never shows a
// half-written text. A failure travels as a filled optional and success as an empty one, which is
// why each step returns early when its result tests true. The side copy is removed when the move
// fails.
std::filesystem::path nom_copie(std::filesystem::path chemin) {
  chemin += ".copie";
  return chemin;
}

void effacer(const std::filesystem::path& chemin) {
  std::error_code ignoree;
  std::filesystem::remove(chemin, ignoree);
}

}  // namespace

std::string debut_date(std::string_view prefixe, std::int64_t secondes) {
  std::string debut(prefixe);
  // A negative clock counts as 0, so -5 gives "<prefixe>0" and no minus sign enters the name.
  debut += std::to_string(secondes < 0 ? 0 : secondes);
  return debut;
}

commun::EchecFichier mettre_de_cote_illisible(const std::filesystem::path& dossier, std::int64_t secondes) {
  return commun::mettre_de_cote(dossier / NOM_FICHIER_DONNEES, dossier, debut_date("donnees.illisible-", secondes),
                                ".json")
      .echec;
}

commun::EchecFichier ecrire_sans_remplacer(const std::filesystem::path& chemin, std::string_view contenu) {
  const auto copie = nom_copie(chemin);
  if (auto echec = commun::ecrire_sur(copie, contenu)) return echec;
  if (auto echec = commun::deplacer_sans_remplacer(copie, chemin)) {
    effacer(copie);
    std::error_code erreur;
    // The move fails when the name is taken, which is success here. The link itself is examined,
    // not its target, so a dangling link also counts as a taken name.
    if (std::filesystem::exists(std::filesystem::symlink_status(chemin, erreur))) return std::nullopt;
    return echec;
  }
  return std::nullopt;
}

commun::MiseDeCote ecrire_sous_nom_libre(const std::filesystem::path& dossier, std::string_view debut,
                                         std::string_view fin, std::string_view contenu) {
  std::string nom(debut);
  nom += fin;
  // The copy bears the first name wanted, even when the move then settles on a numbered one.
  const auto copie = nom_copie(dossier / nom);
  if (auto echec = commun::ecrire_sur(copie, contenu)) return commun::MiseDeCote{{}, std::move(echec)};
  auto mise = commun::mettre_de_cote(copie, dossier, debut, fin);
  if (mise.echec) effacer(copie);
  return mise;
}

}  // namespace donnees
