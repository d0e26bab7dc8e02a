// What the fuzz targets share: a check that stops the run, and a scratch folder of their own
// that each input starts from empty.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "commun/json/valeur.h"

namespace fuzz {

// Stops the run (libFuzzer then saves the input) when a property does not hold.
void verifier(bool condition);

std::string_view texte(const std::uint8_t* octets, std::size_t taille);

// A folder under the system's temporary folder, made once per process and emptied by `vider`.
const std::filesystem::path& dossier();
void vider();

void ecrire(const std::filesystem::path& chemin, std::string_view contenu);
std::string lire(const std::filesystem::path& chemin);

// True when a file of `dossier` other than `sauf` holds exactly `contenu`: a file set aside.
bool gardee_a_cote(const std::filesystem::path& dossier, std::string_view contenu,
                   const std::filesystem::path& sauf = {});

// What a strict reader answers, or nothing when it refuses with its own error (which must
// say something); any other failure goes through.
template <class F>
auto lisible(F lire) -> std::optional<decltype(lire())> {
  try {
    return lire();
  } catch (const json::Erreur& e) {
    verifier(*e.what() != '\0');
    return std::nullopt;
  }
}

// Every file under a folder with its bytes, to check that a refused input changed nothing.
std::string instantane(const std::filesystem::path& racine);

}  // namespace fuzz
