// The screen's files built into the program: each stored Brotli-compressed under its path
// ("/index.html"), found by the path the web view asks for, with the policy sources of the
// script files.
#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace config {

// One embedded file: its path with a leading "/", its compressed bytes, its size once
// decompressed.
struct FichierEmbarque {
  std::string_view chemin;
  std::span<const unsigned char> brotli;
  std::size_t taille = 0;
};

// What the build embeds: every file of the screen, and one policy source per script file
// ("'sha256-" + Base64 of the SHA-256 of its uncompressed content + "'").
struct FichiersEmbarques {
  std::span<const FichierEmbarque> fichiers;
  std::span<const std::string_view> sources_scripts;
};

class MagasinEcran {
 public:
  MagasinEcran() = default;
  explicit MagasinEcran(const FichiersEmbarques& embarques);

  // The file served for a requested path: an empty path means "index.html"; a path that is
  // not found is tried with ".html" appended, then with "/index.html" appended, and last
  // "index.html" itself is served. Null only when there is no "index.html" either.
  const FichierEmbarque* trouver(std::string_view chemin_demande) const;

  std::span<const std::string_view> sources_scripts() const { return sources_scripts_; }
  std::size_t nombre() const { return par_chemin_.size(); }

 private:
  const FichierEmbarque* exact(std::string_view cle) const;

  std::map<std::string, const FichierEmbarque*, std::less<>> par_chemin_;
  std::span<const std::string_view> sources_scripts_;
};

// The media type of a file, from its extension ("text/html; charset=utf-8" for ".html");
// "application/octet-stream" for an extension that is not known.
std::string_view type_media(std::string_view chemin);

}  // namespace config
