/*
 * Exercises the file helpers on a real folder: writing through a temporary file, making private
 * folders, moving without replacing, setting aside under a free name and reading. Failures come
 * back as French text and success as an empty optional, so a test compares the exact sentence and
 * then looks at the disk to see what was kept. The last two tests need no folder: they check which
 * names may serve as a path component, and the wording given to system error numbers.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>

#include <gtest/gtest.h>

#include "commun/fichiers.h"

namespace fs = std::filesystem;

namespace {

class Fichiers : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's in place, hence a string that can be modified.
    // If it fails, the test body is skipped and dossier_ stays empty, so the removal in TearDown
    // finds nothing.
    std::string modele = (fs::temp_directory_path() / "orvanel-fichiers-XXXXXX").string();
    ASSERT_NE(::mkdtemp(modele.data()), nullptr);
    dossier_ = modele;
  }
  void TearDown() override { fs::remove_all(dossier_); }

  // A file that can't be opened gives an empty string, the same as an empty file, so absence is
  // checked separately with fs::exists.
  static std::string contenu(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // The stream is a temporary: it is flushed and closed at the end of the statement, so the text
  // is on hand for the next line.
  static void poser(const fs::path& p, const std::string& texte) { std::ofstream(p, std::ios::binary) << texte; }

  fs::path dossier_;
};

}  // namespace

TEST_F(Fichiers, EcrireSurRemplaceSansLaisserLeTemporaire) {
  const auto chemin = dossier_ / "donnees.json";
  EXPECT_EQ(commun::ecrire_sur(chemin, "premier"), std::nullopt);
  // The length is given because the text holds a zero byte: 6 letters, the zero and "!" make 8,
  // where a plain literal would stop at 6.
  EXPECT_EQ(commun::ecrire_sur(chemin, std::string("second\0!", 8)), std::nullopt);
  EXPECT_EQ(contenu(chemin), std::string("second\0!", 8));
  EXPECT_FALSE(fs::exists(dossier_ / "donnees.json.nouveau"));
  // A temporary file left by an earlier failure is emptied and used again.
  poser(dossier_ / "donnees.json.nouveau", "reste d'un essai beaucoup plus long");
  // The leftover is longer than these 5 bytes, so a write that didn't empty it first would leave
  // its tail in the result.
  EXPECT_EQ(commun::ecrire_sur(chemin, "trois"), std::nullopt);
  EXPECT_EQ(contenu(chemin), "trois");
  EXPECT_FALSE(fs::exists(dossier_ / "donnees.json.nouveau"));
}

TEST_F(Fichiers, EcrireSurQuiEchoueLaisseLeFichier) {
  const auto chemin = dossier_ / "donnees.json";
  poser(chemin, "ancien");
  // A folder under the temporary name makes the write fail before the real file is touched.
  fs::create_directory(dossier_ / "donnees.json.nouveau");
  EXPECT_EQ(commun::ecrire_sur(chemin, "nouveau"), "C'est un dossier");
  EXPECT_EQ(contenu(chemin), "ancien");

  // A link planted under the temporary name is not followed.
  fs::remove(dossier_ / "donnees.json.nouveau");
  poser(dossier_ / "cible", "cible");
  fs::create_symlink(dossier_ / "cible", dossier_ / "donnees.json.nouveau");
  EXPECT_TRUE(commun::ecrire_sur(chemin, "nouveau").has_value());
  EXPECT_EQ(contenu(dossier_ / "cible"), "cible");
  EXPECT_EQ(contenu(chemin), "ancien");

  EXPECT_EQ(commun::ecrire_sur(dossier_ / "absent" / "x.json", "x"), "Aucun fichier ou dossier de ce nom");
}

TEST_F(Fichiers, CreerDossiersPrives) {
  // With this mask a folder made with the usual rights would end at 0755, so finding 0700 shows
  // that the call restricts them itself. The mask belongs to the whole process and is put back
  // before the checks.
  const mode_t ancien = ::umask(022);
  const auto profond = dossier_ / "a" / "b" / "c";
  EXPECT_EQ(commun::creer_dossiers(profond), std::nullopt);
  // Joining an empty path adds a final slash, which must not be taken for one more folder to make.
  EXPECT_EQ(commun::creer_dossiers(profond / ""), std::nullopt);  // already there
  ::umask(ancien);
  for (const auto& d : {dossier_ / "a", dossier_ / "a" / "b", profond}) {
    struct stat etat;
    ASSERT_EQ(::stat(d.c_str(), &etat), 0);
    EXPECT_EQ(etat.st_mode & 0777, 0700u) << d;
  }
  poser(dossier_ / "fichier", "x");
  EXPECT_EQ(commun::creer_dossiers(dossier_ / "fichier" / "d"), "Un élément du chemin n'est pas un dossier");
}

// A folder of ours that another program made open to others is made private; the rights of
// its owner stay as they were, and what it holds is left alone.
TEST_F(Fichiers, DossierPriveResserre) {
  // The expected rights are the owner's bits alone: 0555 gives 0500, and write permission is not
  // added.
  const struct {
    mode_t avant, apres;
  } cas[] = {{0755, 0700}, {0777, 0700}, {0750, 0700}, {0711, 0700}, {0700, 0700}, {0500, 0500}, {0555, 0500}};
  for (const auto& c : cas) {
    const auto d = dossier_ / "donnees";
    fs::create_directory(d);
    // The file goes in before the rights are set, since 0500 or 0555 would keep an ordinary user
    // from creating it.
    poser(d / "f", "x");
    ::chmod((d / "f").c_str(), 0644);
    ::chmod(d.c_str(), c.avant);
    EXPECT_EQ(commun::creer_dossier_prive(d), std::nullopt) << std::oct << c.avant;
    struct stat etat;
    ASSERT_EQ(::stat(d.c_str(), &etat), 0);
    EXPECT_EQ(etat.st_mode & 07777, c.apres) << std::oct << c.avant;
    ASSERT_EQ(::stat((d / "f").c_str(), &etat), 0);
    EXPECT_EQ(etat.st_mode & 0777, 0644u);
    ::chmod(d.c_str(), 0700);
    // An ordinary user can't delete f from a folder left at 0500, which is why 0700 was set again
    // just before.
    fs::remove_all(d);
  }
  // An empty mask filters nothing, so any right granted to others at creation would show, on the
  // parent as well.
  const mode_t ancien = ::umask(0);
  EXPECT_EQ(commun::creer_dossier_prive(dossier_ / "neuf" / "donnees"), std::nullopt);
  ::umask(ancien);
  for (const auto& d : {dossier_ / "neuf", dossier_ / "neuf" / "donnees"}) {
    struct stat etat;
    ASSERT_EQ(::stat(d.c_str(), &etat), 0);
    EXPECT_EQ(etat.st_mode & 0777, 0700u) << d;
  }
  poser(dossier_ / "fichier", "x");
  EXPECT_EQ(commun::creer_dossier_prive(dossier_ / "fichier"), "Un élément du chemin n'est pas un dossier");
}

TEST_F(Fichiers, DeplacerNeRemplaceJamais) {
  poser(dossier_ / "a", "A");
  poser(dossier_ / "b", "B");
  // A plain rename would silently replace b; here the move is refused and both files keep their
  // text.
  EXPECT_EQ(commun::deplacer_sans_remplacer(dossier_ / "a", dossier_ / "b"), "Le fichier existe déjà");
  EXPECT_EQ(contenu(dossier_ / "a"), "A");
  EXPECT_EQ(contenu(dossier_ / "b"), "B");
  EXPECT_EQ(commun::deplacer_sans_remplacer(dossier_ / "a", dossier_ / "c"), std::nullopt);
  EXPECT_FALSE(fs::exists(dossier_ / "a"));
  EXPECT_EQ(contenu(dossier_ / "c"), "A");
}

TEST_F(Fichiers, MiseDeCoteSousLePremierNomLibre) {
  poser(dossier_ / "donnees.illisible-1797206400.json", "ancien");
  // The number goes between the stem and the extension and starts at 2, the bare name counting as
  // the first.
  EXPECT_EQ(commun::nom_libre(dossier_, "donnees.illisible-1797206400", ".json"),
            dossier_ / "donnees.illisible-1797206400-2.json");
  EXPECT_EQ(commun::nom_libre(dossier_, "donnees.illisible-1", ".json"), dossier_ / "donnees.illisible-1.json");

  // Each file holds the name it should receive, so its content proves which one was moved. The
  // first round takes -2, which leaves -3 for the second.
  for (const char* attendu : {"donnees.illisible-1797206400-2.json", "donnees.illisible-1797206400-3.json"}) {
    poser(dossier_ / "donnees.json", attendu);
    const auto r = commun::mettre_de_cote(dossier_ / "donnees.json", dossier_, "donnees.illisible-1797206400", ".json");
    ASSERT_EQ(r.echec, std::nullopt);
    EXPECT_EQ(r.chemin, dossier_ / attendu);
    EXPECT_EQ(contenu(r.chemin), attendu);
  }
  EXPECT_EQ(contenu(dossier_ / "donnees.illisible-1797206400.json"), "ancien");
  EXPECT_FALSE(fs::exists(dossier_ / "donnees.json"));

  const auto absent = commun::mettre_de_cote(dossier_ / "absent", dossier_, "x", ".json");
  EXPECT_EQ(absent.echec, "Aucun fichier ou dossier de ce nom");
}

// A FIFO or a second name of a file elsewhere under the temporary file's name loses the name:
// the write neither waits (a FIFO nobody reads) nor writes anywhere else (a FIFO someone reads,
// the file elsewhere). A link there is refused without being followed, whatever it leads to.
TEST_F(Fichiers, LeTemporaireNEstQuUnFichierASoi) {
  const fs::path chemin = dossier_ / "acte.json", temporaire = dossier_ / "acte.json.nouveau",
                 dehors = dossier_ / "dehors";
  struct Cas {
    const char* nom;
    std::function<void()> poser_temporaire;
    commun::EchecFichier attendu;
  };
  // Set only by the case that opens a reader; the loop closes it and returns it to -1, so later
  // cases skip the FIFO check.
  int lecteur = -1;
  const commun::EchecFichier lien = "Trop de liens symboliques";
  const std::vector<Cas> cas = {
      {"a FIFO nobody reads", [&] { ASSERT_EQ(::mkfifo(temporaire.c_str(), 0600), 0); }, std::nullopt},
      {"a FIFO someone reads",
       [&] {
         ASSERT_EQ(::mkfifo(temporaire.c_str(), 0600), 0);
         // Without O_NONBLOCK this open would itself wait for a writer.
         lecteur = ::open(temporaire.c_str(), O_RDONLY | O_NONBLOCK);
       },
       std::nullopt},
      {"a second name of a file elsewhere", [&] { ASSERT_EQ(::link(dehors.c_str(), temporaire.c_str()), 0); },
       std::nullopt},
      {"a link to a file elsewhere", [&] { fs::create_symlink(dehors, temporaire); }, lien},
      {"a link to a FIFO", [&] {
         ASSERT_EQ(::mkfifo((dossier_ / "fifo").c_str(), 0600), 0);
         fs::create_symlink(dossier_ / "fifo", temporaire);
       }, lien},
      {"a link to nothing", [&] { fs::create_symlink(dossier_ / "rien", temporaire); }, lien},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    poser(chemin, "ancien");
    poser(dehors, "dehors");
    c.poser_temporaire();
    // The write runs on another thread so that one stuck on a FIFO is reported after 30 seconds
    // instead of hanging the test.
    auto ecriture = std::async(std::launch::async, [&] { return commun::ecrire_sur(chemin, "nouveau"); });
    if (ecriture.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << "the write waits on the temporary file";
      // Opening the reading end releases a writer blocked in its open. It stays open until the
      // write has ended, so the writer doesn't lose its reader midway.
      const int debloque = ::open(temporaire.c_str(), O_RDONLY | O_NONBLOCK);
      ecriture.wait();
      ::close(debloque);
    }
    EXPECT_EQ(ecriture.get(), c.attendu);
    EXPECT_EQ(contenu(chemin), c.attendu ? "ancien" : "nouveau");
    EXPECT_EQ(contenu(dehors), "dehors");
    // symlink_status looks at the link itself; following it would make the link to nothing seem
    // absent. After a success the temporary name is gone, after a refusal the link is still there.
    EXPECT_EQ(fs::exists(fs::symlink_status(temporaire)), c.attendu.has_value());
    if (lecteur >= 0) {
      char octet;
      // Zero means end of file with nothing queued; a single byte of the text would make read
      // return 1.
      EXPECT_EQ(::read(lecteur, &octet, 1), 0) << "the text went into the FIFO";
      ::close(lecteur);
      lecteur = -1;
    }
    // The next case creates its own entry under these names and would fail if they were taken.
    // Removing an absent one is not an error.
    fs::remove(temporaire);
    fs::remove(dossier_ / "fifo");
  }
}

TEST_F(Fichiers, LireFichierDistingueAbsentEtIllisible) {
  const auto absent = commun::lire_fichier(dossier_ / "donnees.json");
  EXPECT_EQ(absent.etat, commun::FichierLu::Etat::Absent);

  const std::string octets("\xEF\xBB\xBF{}\0\xFF", 6);
  poser(dossier_ / "donnees.json", octets);
  const auto lu = commun::lire_fichier(dossier_ / "donnees.json");
  EXPECT_EQ(lu.etat, commun::FichierLu::Etat::Lu);
  EXPECT_EQ(lu.octets, octets);

  // A FIFO in a file's place reads as empty at once, whoever writes to it or not.
  ASSERT_EQ(::mkfifo((dossier_ / "fifo.json").c_str(), 0600), 0);
  auto lecture = std::async(std::launch::async, [&] { return commun::lire_fichier(dossier_ / "fifo.json"); });
  if (lecture.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    // Opening and closing a writer, as below, lets a blocked reader reach the end of the file, so
    // the test can finish.
    ADD_FAILURE() << "the reading waits on the FIFO";
    ::close(::open((dossier_ / "fifo.json").c_str(), O_WRONLY | O_NONBLOCK));
  }
  const auto fifo = lecture.get();
  EXPECT_EQ(fifo.etat, commun::FichierLu::Etat::Lu);
  EXPECT_EQ(fifo.octets, "");

  fs::create_directory(dossier_ / "dossier");
  // Unlike Absent, Illisible means that the name exists but its bytes can't be had, and the reason
  // comes with it.
  const auto illisible = commun::lire_fichier(dossier_ / "dossier");
  EXPECT_EQ(illisible.etat, commun::FichierLu::Etat::Illisible);
  EXPECT_EQ(illisible.erreur, "C'est un dossier");
}

TEST(CheminsSurs, ComposantsRefuses) {
  struct Cas {
    std::string nom;
    bool sur;
  };
  // Only "." and ".." are special among dotted names, so "..." passes. The backslash is refused
  // although Linux allows it in a file name, and the explicit length 3 keeps the zero byte inside
  // the string.
  const Cas cas[] = {
      {"l1a2b3", true},
      {"perso-kx9", true},
      {"Ma lampe été", true},
      {"...", true},
      {"", false},
      {".", false},
      {"..", false},
      {"a/b", false},
      {"/", false},
      {"a\\b", false},
      {std::string("a\0b", 3), false},
      {"a\nb", false},
      {"a\x7f", false},
      {"a\xC2\x85", false},  // a control character beyond ASCII
  };
  for (const auto& c : cas) EXPECT_EQ(commun::composant_sur(c.nom), c.sur) << c.nom;
}

// What the system says of a failure reaches the user inside a French sentence: in French too,
// and a value the program has no words for is named by its number.
TEST(MessageSysteme, EnFrancais) {
  EXPECT_EQ(commun::message_systeme(ENOENT), "Aucun fichier ou dossier de ce nom");
  EXPECT_EQ(commun::message_systeme(ENOSPC), "Plus de place sur le disque");
  EXPECT_EQ(commun::message_systeme(EROFS), "Le disque est en lecture seule");
  EXPECT_EQ(commun::message_systeme(EACCES), "Permission refusée");
  // No Linux error has this number, so the fallback wording is used.
  EXPECT_EQ(commun::message_systeme(4095), "Erreur du système n° 4095");
}
