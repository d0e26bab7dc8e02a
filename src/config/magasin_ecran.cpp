// Looking up the screen's embedded files by the path the web view asks for, and their media
// types.
#include "config/magasin_ecran.h"

#include <array>
#include <utility>

namespace config {

MagasinEcran::MagasinEcran(const FichiersEmbarques& embarques)
    : sources_scripts_(embarques.sources_scripts) {
  // The map copies each path but only points at the file entry, so the array behind the span must
  // outlive this store and its copies. Of two entries with the same path, emplace keeps the first.
  for (const FichierEmbarque& f : embarques.fichiers) par_chemin_.emplace(std::string(f.chemin), &f);
}

const FichierEmbarque* MagasinEcran::exact(std::string_view cle) const {
  auto i = par_chemin_.find(cle);
  return i == par_chemin_.end() ? nullptr : i->second;
}

const FichierEmbarque* MagasinEcran::trouver(std::string_view chemin_demande) const {
  while (chemin_demande.starts_with('/')) chemin_demande.remove_prefix(1);
  if (chemin_demande.empty()) return exact("/index.html");

  std::string cle = "/";
  cle.append(chemin_demande);
  // For "aide" this tries "/aide", "/aide.html", then "/aide/index.html". An unknown path
  // therefore yields the index page rather than null, and a caller cannot tell a missing file from
  // the result alone.
  for (std::string_view suffixe : {"", ".html", "/index.html"})
    if (const FichierEmbarque* f = exact(cle + std::string(suffixe))) return f;
  return exact("/index.html");
}

std::string_view type_media(std::string_view chemin) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 19> types{{
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".wasm", "application/wasm"},
      {".glb", "model/gltf-binary"},
  }};
  const std::size_t barre = chemin.rfind('/');
  // Only the last path segment is searched, so the dot in "/v1.2/notes" is not taken for an
  // extension.
  const std::string_view nom = barre == std::string_view::npos ? chemin : chemin.substr(barre + 1);
  const std::size_t point = nom.rfind('.');
  if (point != std::string_view::npos) {
    // The extension runs from the last dot, which it includes: "a.min.js" gives ".js". The
    // comparison is case-sensitive, so ".PNG" falls through to the default type.
    const std::string_view extension = nom.substr(point);
    for (const auto& [ext, type] : types)
      if (ext == extension) return type;
  }
  return "application/octet-stream";
}

}  // namespace config
