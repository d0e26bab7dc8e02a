// Decompressing one embedded screen file.
#pragma once

#include <optional>
#include <string>

#include "config/magasin_ecran.h"

namespace plateforme {

// The file's original bytes; nothing when its compressed bytes do not decode to exactly its
// recorded size.
std::optional<std::string> decompresser(const config::FichierEmbarque& fichier);

}  // namespace plateforme
