/*
 * Gives each fuzz input a per-process scratch folder to write in, read back and compare. A target
 * calls `vider`, writes its input with `ecrire`, runs the reader under test, then checks the disk
 * with `lire`, `gardee_a_cote` or two `instantane` texts.
 */
#include "aide_fuzz.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace fuzz {

void verifier(bool condition) {
  if (!condition) std::abort();
}

// A view, not a copy: it lasts only as long as the input's bytes.
std::string_view texte(const std::uint8_t* octets, std::size_t taille) {
  return {reinterpret_cast<const char*>(octets), taille};
}

const std::filesystem::path& dossier() {
  static const std::filesystem::path d = [] {
    auto p = std::filesystem::temp_directory_path() / ("orvanel-fuzz-" + std::to_string(::getpid()));
    // A killed process may have left a folder under the same, reused process number.
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    std::atexit([] { std::error_code e; std::filesystem::remove_all(dossier(), e); });
    return p;
  }();
  return d;
}

void vider() {
  for (const auto& e : std::filesystem::directory_iterator(dossier())) std::filesystem::remove_all(e.path());
}

void ecrire(const std::filesystem::path& chemin, std::string_view contenu) {
  std::filesystem::create_directories(chemin.parent_path());
  std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
  f.write(contenu.data(), static_cast<std::streamsize>(contenu.size()));
}

std::string lire(const std::filesystem::path& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  // A file that cannot be opened reads as empty text.
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

bool gardee_a_cote(const std::filesystem::path& dossier, std::string_view contenu,
                   const std::filesystem::path& sauf) {
  // Looks at direct children only; the default empty `sauf` excludes none.
  for (const auto& e : std::filesystem::directory_iterator(dossier))
    if (e.path() != sauf && e.is_regular_file() && lire(e.path()) == contenu) return true;
  return false;
}

std::string instantane(const std::filesystem::path& racine) {
  std::vector<std::string> lignes;
  for (const auto& e : std::filesystem::recursive_directory_iterator(racine)) {
    std::string ligne = e.path().lexically_relative(racine).string();
    // Links are tested first, since `is_regular_file` follows them and would record the target's
    // bytes instead.
    if (e.is_symlink()) ligne += " -> " + std::filesystem::read_symlink(e.path()).string();
    else if (e.is_regular_file()) ligne += "\n" + lire(e.path());
    lignes.push_back(std::move(ligne));
  }
  // Directory order is unspecified, so unsorted snapshots of an unchanged folder could differ.
  std::sort(lignes.begin(), lignes.end());
  std::ostringstream sortie;
  for (const auto& l : lignes) sortie << l << '\0';
  return sortie.str();
}

}  // namespace fuzz
