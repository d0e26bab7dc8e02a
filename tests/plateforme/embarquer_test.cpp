// The build tool that embeds the screen's files, run on a folder of its own: every file but
// hidden ones, keyed by "/path", and the policy source of each script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

namespace {

namespace fs = std::filesystem;

void ecrire(const fs::path& p, const std::string& texte) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << texte;
}

TEST(Embarquer, fichiers_chemins_et_sources) {
  const fs::path dossier = fs::temp_directory_path() / ("embarquer-" + std::to_string(::getpid()));
  fs::remove_all(dossier);
  ecrire(dossier / "ui" / "vide.js", "");
  ecrire(dossier / "ui" / "vendor" / "lib.js", "abc");
  ecrire(dossier / "ui" / "style.css", "body{}");
  ecrire(dossier / "ui" / ".cache" / "x.js", "secret");
  ecrire(dossier / "ui" / ".swp", "x");
  const fs::path sortie = dossier / "sortie.cpp";
  const std::string commande =
      std::string(OUTIL_EMBARQUER) + " '" + (dossier / "ui").string() + "' '" + sortie.string() + "'";
  ASSERT_EQ(std::system(commande.c_str()), 0);

  std::ifstream f(sortie);
  const std::string texte{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  for (const char* attendu : {"{\"/style.css\", f0, 6u}", "{\"/vendor/lib.js\", f1, 3u}",
                              "{\"/vide.js\", f2, 0u}",
                              // SHA-256 of "abc" and of nothing, standard Base64.
                              "\"'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='\"",
                              "\"'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='\"",
                              "std::span(fichiers, 3), std::span(sources, 2)"})
    EXPECT_NE(texte.find(attendu), std::string::npos) << attendu;
  EXPECT_EQ(texte.find("secret"), std::string::npos);
  EXPECT_EQ(texte.find(".cache"), std::string::npos);
  EXPECT_EQ(texte.find(".swp"), std::string::npos);
  fs::remove_all(dossier);
}

// Runs the tool on `dossier`/ui; answers its exit status and what it wrote.
std::pair<int, std::string> embarquer(const fs::path& dossier) {
  const fs::path sortie = dossier / "sortie.cpp";
  const std::string commande = std::string(OUTIL_EMBARQUER) + " '" + (dossier / "ui").string() + "' '" +
                               sortie.string() + "' 2>/dev/null";
  const int statut = std::system(commande.c_str());
  std::ifstream f(sortie);
  return {statut, std::string{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()}};
}

// The page's scripts are joined in the page's order into /paquet.js, which the page served
// loads alone; the scripts stay embedded as they are, and the join has its policy source.
TEST(Embarquer, scripts_de_la_page_joints) {
  const fs::path dossier = fs::temp_directory_path() / ("embarquer-paquet-" + std::to_string(::getpid()));
  fs::remove_all(dossier);
  ecrire(dossier / "ui" / "index.html",
         "<body>\n  <p>x</p>\n  <script src=\"b.js\"></script>\n\n  <script src=\"a.js\"></script>\n</body>\n");
  ecrire(dossier / "ui" / "a.js", "a");
  ecrire(dossier / "ui" / "b.js", "b");
  const auto [statut, texte] = embarquer(dossier);
  ASSERT_EQ(statut, 0);
  // The page: 62 bytes, the two tags become one; the join "b\n;\na": 5 bytes, b first.
  for (const char* attendu : {"{\"/index.html\", f2, 62u}", "{\"/paquet.js\", f3, 5u}", "{\"/a.js\", f0, 1u}",
                              "{\"/b.js\", f1, 1u}", "std::span(fichiers, 4), std::span(sources, 3)",
                              // SHA-256 of "b\n;\na".
                              "\"'sha256-i+xj5Y+eTPgLvlMtswvSnX6RHHq1ynSvV9iE//l+fms='\""})
    EXPECT_NE(texte.find(attendu), std::string::npos) << attendu;
  fs::remove_all(dossier);
}

// Scripts that cannot be joined without changing the page stop the build.
TEST(Embarquer, scripts_impossibles_a_joindre_refuses) {
  const fs::path dossier = fs::temp_directory_path() / ("embarquer-refus-" + std::to_string(::getpid()));
  for (const char* page : {
           "<script src=\"a.js\"></script>\n<p>entre</p>\n<script src=\"b.js\"></script>\n",  // apart
           "<script src=\"a.js\"></script>\n<script type=\"module\" src=\"b.js\"></script>\n",  // a module
           "<script src=\"a.js\"></script>\n<script src=\"absent.js\"></script>\n",  // missing file
           "<script src=\"a.js\"></script>\n<script src=\"paquet.js\"></script>\n",  // the join's own name
       }) {
    fs::remove_all(dossier);
    ecrire(dossier / "ui" / "index.html", page);
    ecrire(dossier / "ui" / "a.js", "a");
    ecrire(dossier / "ui" / "b.js", "b");
    if (std::string_view(page).find("paquet.js") != std::string_view::npos) ecrire(dossier / "ui" / "paquet.js", "p");
    const auto [statut, texte] = embarquer(dossier);
    EXPECT_NE(statut, 0) << page;
    EXPECT_TRUE(texte.empty()) << page;
  }
  fs::remove_all(dossier);
}

TEST(Embarquer, dossier_absent_refuse) {
  const fs::path sortie = fs::temp_directory_path() / ("embarquer-vide-" + std::to_string(::getpid()) + ".cpp");
  const std::string commande =
      std::string(OUTIL_EMBARQUER) + " /nulle/part '" + sortie.string() + "' 2>/dev/null";
  EXPECT_NE(std::system(commande.c_str()), 0);
  EXPECT_FALSE(fs::exists(sortie));
}

}  // namespace
