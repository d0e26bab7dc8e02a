// Decompressing one embedded screen file with libbrotlidec.
#include "plateforme/brotli.h"

#include <brotli/decode.h>

namespace plateforme {

std::optional<std::string> decompresser(const config::FichierEmbarque& fichier) {
  std::string sortie(fichier.taille, '\0');
  size_t taille = sortie.size();
  // Brotli wants somewhere to write even for an empty file.
  uint8_t vide = 0;
  uint8_t* destination = sortie.empty() ? &vide : reinterpret_cast<uint8_t*>(sortie.data());
  if (BrotliDecoderDecompress(fichier.brotli.size(), fichier.brotli.data(), &taille,
                              destination) != BROTLI_DECODER_RESULT_SUCCESS ||
      taille != fichier.taille)
    return std::nullopt;
  return sortie;
}

}  // namespace plateforme
