// The path operations' computations on Linux paths written as text ("/" separates; nothing is
// read from the disk). Each fails with `appli::ErreurPont` where the path has no such part.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plateforme::chemins {

// "." and empty parts dropped, ".." taken back over the previous part (kept at the start of a
// relative path, dropped at the root); an empty result is ".".
std::string normaliser(std::string_view chemin);
// The parts one after another, normalised; an absolute part starts again from it.
std::string joindre(const std::vector<std::string>& parties);
// As `joindre`, from `courant` (an absolute folder).
std::string resoudre(const std::vector<std::string>& parties, const std::string& courant);
// The last part, without `extension` if it ends so.
std::string nom_de_base(std::string_view chemin, std::string_view extension);
std::string dossier_parent(std::string_view chemin);
std::string extension(std::string_view chemin);  // without its dot
bool est_absolu(std::string_view chemin);

}  // namespace plateforme::chemins
