// Build tool: embeds every file of the screen's folder into one generated C++ source, each
// Brotli-compressed under its path ("/index.html"), with the policy source
// "'sha256-<Base64>'" of every script file's uncompressed content.
// The page's scripts are also joined, in the page's order, into one file ("/paquet.js"), and
// the page is served loading that file alone: the page then starts in one script load instead
// of forty. ui/index.html and the separate scripts stay the source, and stay embedded.
//   embarquer <screen folder> <generated .cpp>
#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Fichier {
  std::string chemin;  // "/" + the path below the folder, with "/" separators
  std::string contenu;
};

std::string lire(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + p.string());
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Hidden files (editor leftovers, ".gitkeep") are not part of the screen.
bool cache(const fs::path& relatif) {
  for (const fs::path& part : relatif)
    if (part.string().starts_with('.')) return true;
  return false;
}

std::vector<Fichier> lister(const fs::path& dossier) {
  std::vector<Fichier> fichiers;
  for (const auto& e : fs::recursive_directory_iterator(dossier)) {
    if (!e.is_regular_file()) continue;
    const fs::path relatif = fs::relative(e.path(), dossier);
    if (cache(relatif)) continue;
    fichiers.push_back({"/" + relatif.generic_string(), lire(e.path())});
  }
  std::sort(fichiers.begin(), fichiers.end(),
            [](const Fichier& a, const Fichier& b) { return a.chemin < b.chemin; });
  return fichiers;
}

// The page's scripts joined: the file that the page loads in their place, and the text that
// separates two scripts (as tests/ui/charger.mjs joins them: a script that ends in a line
// comment or without a semicolon cannot run into the next one).
constexpr const char* nom_paquet = "paquet.js";
constexpr const char* entre_scripts = "\n;\n";

// The page's script tags must each be `<script src="NAME"></script>` alone on its line, NAME a
// file of the folder (a relative path that does not start with "."), and must follow each
// other with nothing but blank lines between: then joining them changes neither their order
// nor what part of the page each one sees. Anything else stops the build rather than join
// scripts wrongly.
struct Balises {
  std::size_t debut = 0, fin = 0;  // from the first tag's line to the end of the last one's
  std::string retrait;             // the first tag's indentation
  std::vector<std::string> chemins;
};

std::optional<Balises> balises_scripts(const std::string& page) {
  static const std::regex ligne_script(R"re(^([ \t]*)<script src="([^"/:?#.][^":?#]*)"></script>[ \t]*$)re");
  std::optional<Balises> b;
  std::size_t debut_ligne = 0;
  bool entre = true;  // only blank lines since the last tag
  while (debut_ligne < page.size()) {
    std::size_t fin_ligne = page.find('\n', debut_ligne);
    fin_ligne = fin_ligne == std::string::npos ? page.size() : fin_ligne + 1;
    std::string ligne = page.substr(debut_ligne, fin_ligne - debut_ligne);
    if (!ligne.empty() && ligne.back() == '\n') ligne.pop_back();
    if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
    std::smatch m;
    const bool blanche = ligne.find_first_not_of(" \t") == std::string::npos;
    if (std::regex_match(ligne, m, ligne_script)) {
      if (b && !entre) throw std::runtime_error("index.html: its scripts are not together, they cannot be joined");
      if (!b) b = Balises{debut_ligne, fin_ligne, m[1].str(), {}};
      b->fin = fin_ligne;
      b->chemins.push_back(m[2].str());
      entre = true;
    } else if (ligne.find("<script") != std::string::npos) {
      throw std::runtime_error("index.html: a script tag other than <script src=\"NAME\"></script> on its own line");
    } else if (!blanche) {
      entre = false;
    }
    debut_ligne = fin_ligne;
  }
  return b;
}

// Joins the page's scripts into "/paquet.js" and serves the page loading that file alone.
void joindre_scripts(std::vector<Fichier>& fichiers) {
  auto trouver = [&](const std::string& chemin) {
    return std::find_if(fichiers.begin(), fichiers.end(), [&](const Fichier& f) { return f.chemin == chemin; });
  };
  const auto page = trouver("/index.html");
  if (page == fichiers.end()) return;
  const std::optional<Balises> b = balises_scripts(page->contenu);
  if (!b) return;
  if (trouver(std::string("/") + nom_paquet) != fichiers.end())
    throw std::runtime_error(std::string("the screen's folder has its own ") + nom_paquet);
  std::string paquet;
  for (std::size_t i = 0; i < b->chemins.size(); ++i) {
    const auto script = trouver("/" + b->chemins[i]);
    if (script == fichiers.end()) throw std::runtime_error("index.html loads " + b->chemins[i] + ", which is missing");
    if (i > 0) paquet += entre_scripts;
    paquet += script->contenu;
  }
  page->contenu = page->contenu.substr(0, b->debut) + b->retrait + "<script src=\"" + nom_paquet +
                  "\"></script>\n" + page->contenu.substr(b->fin);
  fichiers.push_back({std::string("/") + nom_paquet, std::move(paquet)});
  std::sort(fichiers.begin(), fichiers.end(),
            [](const Fichier& a, const Fichier& c) { return a.chemin < c.chemin; });
}

std::string compresser(const std::string& brut) {
  size_t taille = BrotliEncoderMaxCompressedSize(brut.size());
  if (taille == 0) taille = brut.size() + 1024;
  std::string sortie(taille, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             brut.size(), reinterpret_cast<const uint8_t*>(brut.data()), &taille,
                             reinterpret_cast<uint8_t*>(sortie.data())))
    throw std::runtime_error("Brotli compression failed");
  sortie.resize(taille);
  return sortie;
}

std::string source_sha256(const std::string& contenu) {
  unsigned char empreinte[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(empreinte, reinterpret_cast<const unsigned char*>(contenu.data()),
                     contenu.size());
  char base64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(base64, sizeof base64, empreinte, sizeof empreinte,
                    sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(base64) + "'";
}

// A C++ string literal; paths are plain text, but quotes, backslashes and control
// characters are escaped all the same.
std::string litteral(const std::string& t) {
  std::string s = "\"";
  for (unsigned char c : t) {
    if (c == '"' || c == '\\') {
      s += '\\';
      s += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char o[8];
      std::snprintf(o, sizeof o, "\\%03o", c);
      s += o;
    } else {
      s += static_cast<char>(c);
    }
  }
  return s + "\"";
}

void ecrire_octets(std::ostream& out, const std::string& octets) {
  static const char hex[] = "0123456789abcdef";
  for (size_t i = 0; i < octets.size(); ++i) {
    const auto c = static_cast<unsigned char>(octets[i]);
    out << "0x" << hex[c >> 4] << hex[c & 15] << (i % 20 == 19 ? ",\n" : ",");
  }
}

std::string generer(const std::vector<Fichier>& fichiers) {
  std::ostringstream out;
  out << "// Generated by outils/embarquer from the screen's folder: do not edit.\n"
         "#include \"config/magasin_ecran.h\"\n#include \"plateforme/ecran_embarque.h\"\n\n"
         "namespace {\n";
  for (size_t i = 0; i < fichiers.size(); ++i) {
    out << "// " << fichiers[i].chemin << "\nconst unsigned char f" << i << "[] = {\n";
    const std::string compresse = compresser(fichiers[i].contenu);
    ecrire_octets(out, compresse);
    out << "};\n";
  }
  out << "const config::FichierEmbarque fichiers[] = {\n";
  for (size_t i = 0; i < fichiers.size(); ++i)
    out << "  {" << litteral(fichiers[i].chemin) << ", f" << i << ", " << fichiers[i].contenu.size()
        << "u},\n";
  if (fichiers.empty()) out << "  {\"\", {}, 0u},\n";
  out << "};\nconst std::string_view sources[] = {\n";
  size_t scripts = 0;
  for (const Fichier& f : fichiers)
    if (f.chemin.ends_with(".js") || f.chemin.ends_with(".mjs")) {
      out << "  " << litteral(source_sha256(f.contenu)) << ",\n";
      ++scripts;
    }
  if (scripts == 0) out << "  \"\",\n";
  out << "};\n}  // namespace\n\nnamespace plateforme {\n"
         "config::FichiersEmbarques fichiers_embarques() {\n"
      << "  return {std::span(fichiers, " << fichiers.size() << "), std::span(sources, " << scripts
      << ")};\n}\n}  // namespace plateforme\n";
  return out.str();
}

// Written through a temporary file, so that an interrupted build leaves no half source.
void ecrire(const fs::path& sortie, const std::string& texte) {
  const fs::path temporaire = sortie.string() + ".nouveau";
  {
    std::ofstream f(temporaire, std::ios::binary | std::ios::trunc);
    f << texte;
    if (!f.flush()) throw std::runtime_error("cannot write " + temporaire.string());
  }
  fs::rename(temporaire, sortie);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: embarquer <screen folder> <generated .cpp>\n";
    return 2;
  }
  try {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
    const fs::path dossier = argv[1];
    if (!fs::is_directory(dossier)) throw std::runtime_error(dossier.string() + " is not a folder");
    std::vector<Fichier> fichiers = lister(dossier);
    joindre_scripts(fichiers);
    ecrire(argv[2], generer(fichiers));
  } catch (const std::exception& e) {
    std::cerr << "embarquer: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
