// The build tool that embeds the screen's files, run on a folder of its own: every file but
// hidden ones, keyed by "/path", and the policy source of each script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

TEST(Embarquer, dossier_absent_refuse) {
  const fs::path sortie = fs::temp_directory_path() / ("embarquer-vide-" + std::to_string(::getpid()) + ".cpp");
  const std::string commande =
      std::string(OUTIL_EMBARQUER) + " /nulle/part '" + sortie.string() + "' 2>/dev/null";
  EXPECT_NE(std::system(commande.c_str()), 0);
  EXPECT_FALSE(fs::exists(sortie));
}

}  // namespace
