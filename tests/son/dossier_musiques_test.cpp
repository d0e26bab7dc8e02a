// The music folder: extension test, name check, listing and copies, the
// issue's faults included (NUL refused while control characters are legal names, ":" and "\"
// in a copied name, equal size with other bytes, concurrent copies, a music never replaced).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <set>
#include <thread>

#include "aide_son.h"
#include "commun/minuscules.h"
#include "son/dossier_musiques.h"

using essai::Dossier;
using essai::ecrire;
using essai::lire;
namespace fs = std::filesystem;

namespace {

fs::path musiques(const Dossier& d) { return d / "musiques"; }

std::vector<std::string> noms_du_dossier(const fs::path& dossier) {
  std::vector<std::string> noms;
  for (const auto& e : fs::directory_iterator(dossier)) noms.push_back(e.path().filename().string());
  std::sort(noms.begin(), noms.end());
  return noms;
}

}  // namespace

TEST(EstUneMusique, ParExtension) {
  struct Cas {
    const char* chemin;
    bool musique;
  };
  const Cas cas[] = {
      {"Chanson.MP3", true},       {"chanson.Flac", true},    {"a.b.wav", true},       {"x.m4a", true},
      {"/data/dos/x.mp3", true},   {"..mp3", true},           {"dos/x.mp3/", true},
      {"chanson.mp3.copie", false}, {".mp3", false},          {"chanson.", false},     {"chanson", false},
      {".", false},                {"..", false},             {"", false},             {"chanson.mp4", false},
      {"chanson.mp33", false},     {"chanson.\xC3\x89mp3", false},
      // Capitals outside A to Z never match: the Kelvin sign K and the long s are not "k"/"s".
      {"x.fla\xE2\x84\xAA", false}, {"x.wa\xC5\xBF", false},
      {"x.\xFFmp3", false},  // an extension that is not valid Unicode
  };
  for (const auto& c : cas) EXPECT_EQ(son::est_une_musique(c.chemin), c.musique) << c.chemin;
}

TEST(CheminDeMusique, RefusEtAcceptation) {
  Dossier d;
  fs::create_directories(musiques(d) / "sous");
  fs::create_directories(musiques(d) / "x.mp3");
  ecrire(musiques(d) / "Chanson.mp3", "abc");
  ecrire(musiques(d) / "notes.txt", "abc");
  for (const char* nom : {"Chan\tson.mp3", "Chan\x7Fson.mp3", "Chan\xC2\x85son.mp3"}) ecrire(musiques(d) / nom, "abc");
  ecrire(musiques(d) / "sous" / "chanson.mp3", "abc");
  ecrire(d / "dehors.mp3", "abc");
  fs::create_symlink(d / "dehors.mp3", musiques(d) / "lien.mp3");
  using namespace std::string_view_literals;
  struct Cas {
    std::string_view nom;
    bool accepte;
  };
  const Cas cas[] = {
      {"Chanson.mp3", true},
      {"notes.txt", true},   // any regular file: the extension is not tested here
      {"lien.mp3", true},    // links are followed
      {"", false},
      {".", false},
      {"..", false},
      {"sous/chanson.mp3", false},
      {"sous\\chanson.mp3", false},
      {"C:chanson.mp3", false},
      {"sous", false},       // a subfolder
      {"x.mp3", false},      // a subfolder with a music's name
      {"absente.mp3", false},
      {"../dehors.mp3", false},
      // A name the system call would cut at the NUL: "Chanson.mp3" exists.
      {"Chanson.mp3\0.txt"sv, false},
      {"Chanson.mp3\n", false},  // no such file
      // Control characters are legal in a Linux file name: such a music can be played.
      {"Chan\tson.mp3", true},
      {"Chan\x7Fson.mp3", true},
      {"Chan\xC2\x85son.mp3", true},  // a C1 control character
  };
  for (const auto& c : cas) {
    const auto r = son::chemin_de_musique(d.chemin(), c.nom);
    if (c.accepte) {
      ASSERT_TRUE(std::holds_alternative<fs::path>(r)) << c.nom;
      EXPECT_EQ(std::get<fs::path>(r), musiques(d) / std::string(c.nom));
    } else {
      ASSERT_NE(son::texte_echec(r), nullptr) << c.nom;
      EXPECT_EQ(*son::texte_echec(r), "Cette musique n'est pas dans le dossier des musiques.");
    }
  }
}

TEST(ListerMusiques, TriSansCasseEtFiltre) {
  Dossier d;
  EXPECT_TRUE(son::lister_musiques(d.chemin()).empty());  // no folder yet: an empty list
  fs::create_directories(musiques(d) / "x.mp3");
  for (const char* n : {"b.mp3", "A.wav", "C.flac", "notes.txt", "\xC3\x89" "cho.mp3", "zz.m4a", "a.mp3",
                        "b.mp3.copie", "\xFF" "bad.mp3"})
    ecrire(musiques(d) / n, "x");
  fs::create_symlink(musiques(d) / "zz.m4a", musiques(d) / "lien.flac");
  fs::create_symlink(musiques(d) / "absent", musiques(d) / "casse.flac");
  const auto noms = son::lister_musiques(d.chemin());
  // By lower-case keys: "é" (0xC3 0xA9) after every ASCII letter; the invalid byte became
  // U+FFFD (0xEF 0xBF 0xBD), last. "x.mp3" (a folder), "notes.txt", the ".copie" and the
  // broken link are left out.
  const std::vector<std::string> attendu = {"a.mp3", "A.wav", "b.mp3", "C.flac", "lien.flac", "zz.m4a",
                                            "\xC3\x89" "cho.mp3", "\xEF\xBF\xBD" "bad.mp3"};
  EXPECT_EQ(noms, attendu);
}

TEST(ListerMusiques, ClesEgalesGardentLOrdreDuDossier) {
  std::vector<std::string> noms = {"b.mp3", "A.mp3", "a.mp3", "B.mp3"};
  son::trier_sans_casse(noms);
  EXPECT_EQ(noms, (std::vector<std::string>{"A.mp3", "a.mp3", "b.mp3", "B.mp3"}));
  std::vector<std::string> prefixe = {"ab", "a", "\xC4\xB0" "x", "i"};  // İ lowers to "i̇"
  son::trier_sans_casse(prefixe);
  EXPECT_EQ(prefixe, (std::vector<std::string>{"a", "ab", "i", "\xC4\xB0" "x"}));
}

TEST(Minuscules, CorrespondanceComplete) {
  EXPECT_EQ(commun::en_minuscules("\xC3\x89" "CHO"), "\xC3\xA9" "cho");
  EXPECT_EQ(commun::en_minuscules("\xC4\xB0"), "i\xCC\x87");          // İ: two code points
  EXPECT_EQ(commun::en_minuscules("\xE2\x84\xAA"), "k");              // Kelvin sign
  EXPECT_EQ(commun::en_minuscules("\xCE\xA3\xCE\x91"), "\xCF\x83\xCE\xB1");  // ΣΑ → σα
  EXPECT_EQ(commun::en_minuscules("a\xFF" "B"), "a\xFF" "b");         // a stray byte kept
}

TEST(CopierMusique, ErreursDuTableau) {
  Dossier d;
  ecrire(d / "notes.txt", "x");
  auto r = son::copier_musique(d.chemin(), d / "notes.txt");
  EXPECT_EQ(*son::texte_echec(r), "Choisissez une musique MP3, WAV, M4A ou FLAC.");
  r = son::copier_musique(d.chemin(), d / "absente.mp3");
  EXPECT_EQ(*son::texte_echec(r), "Musique illisible (Aucun fichier ou dossier de ce nom)");
  // The data folder is a file: the music folder cannot be created; the system's text alone.
  ecrire(d / "fichier", "x");
  ecrire(d / "a.mp3", "x");
  r = son::copier_musique(d / "fichier", d / "a.mp3");
  EXPECT_EQ(*son::texte_echec(r), "Un élément du chemin n'est pas un dossier");
}

TEST(CopierMusique, NomsEtNumeros) {
  struct Cas {
    const char* source;           // the outside file's name
    const char* contenu;
    std::vector<std::pair<const char*, const char*>> deja;  // already in the folder
    const char* attendu;
    bool copie;                   // a new file appears
  };
  const Cas cas[] = {
      {"Chanson.mp3", "abc", {}, "Chanson.mp3", true},
      {"Chanson.mp3", "abc", {{"Chanson.mp3", "abc"}}, "Chanson.mp3", false},          // same bytes
      {"Chanson.mp3", "abcd", {{"Chanson.mp3", "abc"}}, "Chanson (2).mp3", true},       // other size
      {"Chanson.mp3", "abd", {{"Chanson.mp3", "abc"}}, "Chanson (2).mp3", true},        // same size, other bytes
      {"Chanson.mp3", "abd", {{"Chanson.mp3", "abc"}, {"Chanson (2).mp3", "abd"}}, "Chanson (2).mp3", false},
      {"Chanson.mp3", "xyz", {{"Chanson.mp3", "abc"}, {"Chanson (2).mp3", "abd"}}, "Chanson (3).mp3", true},
      {"live.2019.mp3", "abcd", {{"live.2019.mp3", "abc"}}, "live.2019 (2).mp3", true},
      {"a:b.mp3", "abc", {}, "a_b.mp3", true},      // ":" is legal on Linux, refused by the name check
      {"a\\b.mp3", "abc", {}, "a_b.mp3", true},
      {"a\tb.mp3", "abc", {}, "a\tb.mp3", true},  // a control character is kept: the name check takes it
      {"\xFF" "x.mp3", "abc", {}, "\xEF\xBF\xBD" "x.mp3", true},
  };
  for (const auto& c : cas) {
    Dossier d;
    fs::create_directories(musiques(d));
    for (const auto& [nom, contenu] : c.deja) ecrire(musiques(d) / nom, contenu);
    fs::create_directories(d / "dehors");
    ecrire(d / "dehors" / c.source, c.contenu);
    const auto avant = noms_du_dossier(musiques(d));
    const auto r = son::copier_musique(d.chemin(), d / "dehors" / c.source);
    ASSERT_TRUE(std::holds_alternative<std::string>(r)) << c.source << ": " << *son::texte_echec(r);
    EXPECT_EQ(std::get<std::string>(r), c.attendu) << c.source;
    EXPECT_EQ(lire(musiques(d) / c.attendu), c.contenu);
    EXPECT_EQ(noms_du_dossier(musiques(d)).size(), avant.size() + (c.copie ? 1 : 0)) << c.source;
    for (const auto& [nom, contenu] : c.deja) EXPECT_EQ(lire(musiques(d) / nom), contenu) << "replaced " << nom;
    // The copy's name passes the name check: it can be played.
    EXPECT_TRUE(std::holds_alternative<fs::path>(son::chemin_de_musique(d.chemin(), c.attendu)));
  }
}

TEST(CopierMusique, FichierDuDossierLuiMeme) {
  Dossier d;
  fs::create_directories(musiques(d));
  ecrire(musiques(d) / "Chanson.mp3", "abc");
  const auto r = son::copier_musique(d.chemin(), musiques(d) / "Chanson.mp3");
  EXPECT_EQ(std::get<std::string>(r), "Chanson.mp3");
  EXPECT_EQ(noms_du_dossier(musiques(d)), std::vector<std::string>{"Chanson.mp3"});
}

TEST(CopierMusique, CopieLaisseeEnPlaceRemplacee) {
  Dossier d;
  fs::create_directories(musiques(d));
  ecrire(musiques(d) / "Chanson.mp3.copie", "un reste d'une copie ratée");
  ecrire(d / "Chanson.mp3", "abc");
  const auto r = son::copier_musique(d.chemin(), d / "Chanson.mp3");
  EXPECT_EQ(std::get<std::string>(r), "Chanson.mp3");
  EXPECT_EQ(noms_du_dossier(musiques(d)), std::vector<std::string>{"Chanson.mp3"});
  EXPECT_EQ(lire(musiques(d) / "Chanson.mp3"), "abc");
}

// The copy's temporary name held by something that is not a copy running now: a FIFO (which
// an opening would wait on for ever), a second name of a file elsewhere, a link. The name goes,
// the music is copied, and nothing elsewhere is written.
TEST(CopierMusique, NomTemporairePrisParAutreChoseQuUneCopie) {
  const std::vector<std::pair<const char*, std::function<void(const fs::path&, const fs::path&)>>> cas = {
      {"a FIFO", [](const fs::path& t, const fs::path&) { ASSERT_EQ(::mkfifo(t.c_str(), 0600), 0); }},
      {"a second name of a file elsewhere",
       [](const fs::path& t, const fs::path& dehors) { ASSERT_EQ(::link(dehors.c_str(), t.c_str()), 0); }},
      {"a link to a file elsewhere", [](const fs::path& t, const fs::path& dehors) { fs::create_symlink(dehors, t); }},
  };
  for (const auto& [nom, poser] : cas) {
    SCOPED_TRACE(nom);
    Dossier d;
    fs::create_directories(musiques(d));
    ecrire(d / "garde", "à garder");
    ecrire(d / "Chanson.mp3", "abc");
    poser(musiques(d) / "Chanson.mp3.copie", d / "garde");
    auto copie = std::async(std::launch::async, [&] { return son::copier_musique(d.chemin(), d / "Chanson.mp3"); });
    if (copie.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << "the copy waits on its temporary name";
      ::close(::open((musiques(d) / "Chanson.mp3.copie").c_str(), O_WRONLY | O_NONBLOCK));
    }
    const auto r = copie.get();
    ASSERT_TRUE(std::holds_alternative<std::string>(r));
    EXPECT_EQ(std::get<std::string>(r), "Chanson.mp3");
    EXPECT_EQ(noms_du_dossier(musiques(d)), std::vector<std::string>{"Chanson.mp3"});
    EXPECT_EQ(lire(musiques(d) / "Chanson.mp3"), "abc");
    EXPECT_EQ(lire(d / "garde"), "à garder");
  }
}

TEST(CopierMusique, CopiesSimultanees) {
  // Eight threads copy the same file: one music, the same name for all. Eight others copy
  // eight different files of one name: eight musics, each holding its own bytes.
  Dossier d;
  const std::string gros(1 << 20, 'm');
  ecrire(d / "Meme.mp3", gros);
  std::vector<std::string> noms(8);
  {
    std::vector<std::thread> fils;
    for (int i = 0; i < 8; ++i)
      fils.emplace_back([&, i] { noms[i] = std::get<std::string>(son::copier_musique(d.chemin(), d / "Meme.mp3")); });
    for (auto& f : fils) f.join();
  }
  for (const auto& n : noms) EXPECT_EQ(n, "Meme.mp3");
  for (int i = 0; i < 8; ++i) {
    fs::create_directories(d / std::to_string(i));
    ecrire(d / std::to_string(i) / "Autre.mp3", std::string(100000 + i, static_cast<char>('a' + i)));
  }
  {
    std::vector<std::thread> fils;
    for (int i = 0; i < 8; ++i)
      fils.emplace_back([&, i] {
        noms[i] = std::get<std::string>(son::copier_musique(d.chemin(), d / std::to_string(i) / "Autre.mp3"));
      });
    for (auto& f : fils) f.join();
  }
  std::set<std::string> distincts(noms.begin(), noms.end());
  EXPECT_EQ(distincts.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(lire(musiques(d) / noms[i]), std::string(100000 + i, static_cast<char>('a' + i)));
  EXPECT_EQ(noms_du_dossier(musiques(d)).size(), 9u);  // no ".copie" left
}
