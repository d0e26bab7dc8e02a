// The screen's files as the build embedded them: every file of ui/ is there under its path,
// decompresses to its exact bytes (the page: with its scripts loaded as one join), and every
// script has its policy source.
#include "plateforme/ecran_embarque.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "config/contexte.h"
#include "plateforme/brotli.h"

namespace plateforme {
namespace {

namespace fs = std::filesystem;
const fs::path dossier_ui = fs::path(DOSSIER_TESTS).parent_path() / "ui";

std::string lire(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::string source_sha256(const std::string& contenu) {
  unsigned char h[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(h, reinterpret_cast<const unsigned char*>(contenu.data()), contenu.size());
  char b64[sodium_base64_ENCODED_LEN(sizeof h, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, h, sizeof h, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(b64) + "'";
}

TEST(EcranEmbarque, chaque_fichier_de_ui_a_l_identique) {
  ASSERT_GE(sodium_init(), 0);
  const config::FichiersEmbarques embarques = fichiers_embarques();
  const config::MagasinEcran magasin(embarques);
  std::set<std::string> sources_attendues;
  std::size_t fichiers = 0;
  for (const auto& e : fs::recursive_directory_iterator(dossier_ui)) {
    if (!e.is_regular_file() || e.path().filename().string().starts_with('.')) continue;
    ++fichiers;
    const std::string chemin = "/" + fs::relative(e.path(), dossier_ui).generic_string();
    const config::FichierEmbarque* f = magasin.trouver(chemin);
    ASSERT_NE(f, nullptr) << chemin;
    ASSERT_EQ(f->chemin, chemin);
    const std::string contenu = lire(e.path());
    EXPECT_LT(f->brotli.size(), std::max<std::size_t>(contenu.size(), 64)) << chemin;
    // The page is served loading the join of its scripts (checked below).
    if (chemin != "/index.html") {
      EXPECT_EQ(decompresser(*f), contenu) << chemin;
    }
    if (chemin.ends_with(".js")) sources_attendues.insert(source_sha256(contenu));
  }
  const config::FichierEmbarque* paquet = magasin.trouver("/paquet.js");
  ASSERT_NE(paquet, nullptr);
  sources_attendues.insert(source_sha256(*decompresser(*paquet)));
  EXPECT_EQ(embarques.fichiers.size(), fichiers + 1);
  const std::set<std::string> sources(embarques.sources_scripts.begin(), embarques.sources_scripts.end());
  EXPECT_EQ(sources, sources_attendues);
  for (const std::string& s : sources) EXPECT_EQ(s.size(), 53u) << s;
}

// The page served loads one script, /paquet.js, where ui/index.html loads its scripts: the
// join holds those scripts, in the page's order, separated by "\n;\n" (as tests/ui/charger.mjs
// joins them); the rest of the page is ui/index.html byte for byte.
TEST(EcranEmbarque, la_page_charge_ses_scripts_joints_dans_son_ordre) {
  const std::string source = lire(dossier_ui / "index.html");
  const std::regex balise(R"re(\n *<script src="([^"]+)"></script>)re");
  std::vector<std::string> scripts;
  for (auto i = std::sregex_iterator(source.begin(), source.end(), balise); i != std::sregex_iterator(); ++i)
    scripts.push_back((*i)[1].str());
  ASSERT_GT(scripts.size(), 30u);
  EXPECT_EQ(scripts.front(), "icones.js");
  EXPECT_EQ(scripts.back(), "maj.js");

  std::string attendu;
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    if (i > 0) attendu += "\n;\n";
    attendu += lire(dossier_ui / scripts[i]);
  }
  const config::MagasinEcran magasin(fichiers_embarques());
  const config::FichierEmbarque* paquet = magasin.trouver("/paquet.js");
  ASSERT_NE(paquet, nullptr);
  EXPECT_EQ(decompresser(*paquet), attendu);

  // The page: the first tag names the join, the others are gone, nothing else moves.
  const std::size_t premier = source.find("<script src=\"" + scripts.front() + "\"></script>");
  const std::string dernier_tag = "<script src=\"" + scripts.back() + "\"></script>\n";
  const std::size_t fin = source.find(dernier_tag) + dernier_tag.size();
  ASSERT_NE(premier, std::string::npos);
  const std::string page_attendue = source.substr(0, premier) + "<script src=\"paquet.js\"></script>\n" + source.substr(fin);
  const config::FichierEmbarque* page = magasin.trouver("/index.html");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(decompresser(*page), page_attendue);
}

TEST(EcranEmbarque, la_page_et_sa_politique) {
  const config::Contexte c = config::creer_contexte(fichiers_embarques());
  const config::FichierEmbarque* page = c.ecran.trouver("");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->chemin, "/index.html");
  for (std::string_view s : c.ecran.sources_scripts())
    EXPECT_NE(c.politique_securite.find(s), std::string::npos) << s;
}

TEST(EcranEmbarque, octets_abimes_refuses) {
  const unsigned char abime[] = {0x1b, 0x03, 0x00, 0xff, 0xff};
  EXPECT_FALSE(decompresser({"/x", abime, 4}).has_value());
  // Well-formed bytes whose size is not the recorded one.
  const config::FichierEmbarque page = *config::MagasinEcran(fichiers_embarques()).trouver("");
  EXPECT_FALSE(decompresser({page.chemin, page.brotli, page.taille + 1}).has_value());
  EXPECT_FALSE(decompresser({page.chemin, page.brotli, page.taille - 1}).has_value());
}

}  // namespace
}  // namespace plateforme
