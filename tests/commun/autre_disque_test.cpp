// A change of act files on a disk (the acts folder a link to it) is cut by a crash after its first
// move; the disk is unplugged and another one is mounted at its mount point: empty, holding a copy
// of the acts taken before the change, or a copy of some of the files the change moves. No start
// carries the change through on that other disk nor sets it aside: it waits, and nothing is written
// there. Once the right disk is back, the change ends whole. Two changes: an act edit (its new text
// in place, its new lanes not), and an evening trashed (the evening in its trash, its pieces not
// yet). Before, on FUSE mounts (id 0, inodes handed out in a fixed order) the other disk passed for
// the right one by its identity, and on any disk a copy passed by its files' names, or by their
// bytes: the pieces copied were trashed there, the others skipped as gone for good, and the real
// disk came back with its pieces named by no evening. Real disks, each mounted in a private mount
// namespace: FAT through fusefat, NTFS through ntfs-3g, and ext4 on a loop device, whose identity
// tells two disks apart.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "../donnees/aide_dossier.h"
#include "aide_intention.h"
#include "commun/tout_ou_rien.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// How a disk of one kind is made and mounted.
struct Sorte {
  const char* nom;
  std::vector<std::string> formater;  // the image's path follows
  std::vector<std::string> monter;    // the image's path and the mount point follow
  bool demon;                         // the mount runs as long as this process (a FUSE daemon)
};

const std::vector<Sorte> kSortes = {
    {"FAT through fusefat", {"mkfs.vfat"}, {"fusefat", "-f", "-o", "rw+"}, true},
    {"NTFS through ntfs-3g", {"mkntfs", "-F", "-Q"}, {"ntfs-3g", "-o", "no_detach"}, true},
    {"ext4 on a loop device", {"mkfs.ext4", "-q"}, {"mount", "-o", "loop"}, false},
};

using Fichiers = std::map<std::string, std::string>;

// What the other disk holds in its acts folder.
struct Autre {
  const char* nom;
  Fichiers actes;
};

// A change cut after its first move: the acts on the disk before it, the change, what the acts
// folder holds once it is cut and once it ended, and the other disks put in the disk's place.
struct Changement {
  const char* nom;
  Fichiers avant;
  std::function<void(const fs::path& d, commun::ToutOuRien& c)> planifier;
  Fichiers coupe, fini, corbeille;  // the acts folder cut and ended, its trash ended
  std::vector<Autre> autres;
};

const Fichiers kActe = {{"a.json", "acte"}, {"a.blocs", "voies"}};
const Fichiers kMorceaux = {{"p1.json", "acte p1"}, {"p1.blocs", "voies p1"}, {"p2.json", "acte p2"},
                            {"p2.blocs", "voies p2"}, {"p3.json", "acte p3"}, {"p3.blocs", "voies p3"}};

const std::vector<Changement> kChangements = {
    {"an act edited", kActe,
     [](const fs::path& d, commun::ToutOuRien& c) {
       if (c.ecrire(d / "actes" / "a.json", "acte neuf") || c.ecrire(d / "actes" / "a.blocs", "voies neuves"))
         ::_exit(2);
     },
     {{"a.json", "acte neuf"}, {"a.blocs", "voies"}, {"a.blocs.nouveau", "voies neuves"}},
     {{"a.json", "acte neuf"}, {"a.blocs", "voies neuves"}}, {},
     {{"an empty disk", {}}, {"a copy of the acts before the change", kActe}}},
    {"an evening trashed", kMorceaux,
     [](const fs::path& d, commun::ToutOuRien& c) {
       if (c.deplacer(d / "soirees" / "s.json", d / "soirees" / "corbeille" / "s.json")) ::_exit(2);
       for (const auto& [nom, texte] : kMorceaux)
         if (c.deplacer(d / "actes" / nom, d / "actes" / "corbeille" / nom)) ::_exit(2);
     },
     kMorceaux, {}, kMorceaux,
     {{"a copy of one piece's two files", {{"p1.json", "acte p1"}, {"p1.blocs", "voies p1"}}},
      {"a copy of the acts before the change", kMorceaux}}},
};

// Starts a program with its output thrown away; its process, or -1.
pid_t lancer(const std::vector<std::string>& arguments) {
  const pid_t p = ::fork();
  if (p != 0) return p;
  const int nul = ::open("/dev/null", O_WRONLY);
  ::dup2(nul, 1);
  ::dup2(nul, 2);
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

int attendre(pid_t p) {
  int statut = 0;
  if (p < 0 || ::waitpid(p, &statut, 0) != p) return -1;
  return WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
}

bool executer(const std::vector<std::string>& arguments) { return attendre(lancer(arguments)) == 0; }

bool programme_present(const std::string& nom) {
  return executer({"sh", "-c", "command -v \"$0\"", nom});
}

// The files of a folder but the marks of changes under way.
std::map<std::string, std::string> fichiers(const fs::path& dossier) {
  std::map<std::string, std::string> f;
  for (const auto& e : fs::directory_iterator(dossier))
    if (e.is_regular_file() && !est_une_marque(e.path().filename().string()))
      f[e.path().filename().string()] = contenu(e.path());
  return f;
}

// A disk image of one kind and the mount point it goes to, in this process's mount namespace.
class Disque {
 public:
  Disque(const Sorte& sorte, fs::path image, fs::path point)
      : sorte_(sorte), image_(std::move(image)), point_(std::move(point)) {}

  bool formater(const std::map<std::string, std::string>& actes) {
    {
      std::ofstream(image_).close();
    }
    fs::resize_file(image_, 16 << 20);
    std::vector<std::string> f = sorte_.formater;
    f.push_back(image_.string());
    if (!executer(f) || !monter()) return false;
    fs::create_directory(point_ / "actes");  // made first on every disk: FUSE gives it the same inode on each
    for (const auto& [nom, texte] : actes) ecrire(point_ / "actes" / nom, texte);
    return demonter();
  }

  bool monter() {
    struct stat avant;
    if (::stat(point_.c_str(), &avant) != 0) return false;
    std::vector<std::string> m = sorte_.monter;
    m.push_back(image_.string());
    m.push_back(point_.string());
    demon_ = lancer(m);
    if (!sorte_.demon && attendre(std::exchange(demon_, -1)) != 0) return false;
    for (int i = 0; i < 2000; ++i) {  // up to 20 s for the daemon to mount it
      struct stat s;
      if (::stat(point_.c_str(), &s) == 0 && s.st_dev != avant.st_dev) return monte_ = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  bool demonter() {
    bool fait = !monte_;
    for (int i = 0; i < 200 && !fait; ++i) {  // up to 2 s while the daemon still holds it
      fait = ::umount2(point_.c_str(), 0) == 0;
      if (!fait) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    monte_ = !fait;
    if (demon_ > 0) attendre(std::exchange(demon_, -1));
    return fait;
  }

 private:
  const Sorte& sorte_;
  fs::path image_, point_;
  pid_t demon_ = -1;
  bool monte_ = false;
};

// The reasons this machine cannot run the rows, none when it can.
std::string manques() {
  if (::geteuid() != 0) return "il faut être root pour monter des disques";
  if (!fs::exists("/dev/fuse")) return "/dev/fuse est absent";
  for (const char* p : {"fusefat", "mkfs.vfat", "ntfs-3g", "mkntfs", "mkfs.ext4", "mount"})
    if (!programme_present(p)) return std::string(p) + " est absent (scripts/dependances.sh l'installe)";
  return "";
}

// One row in a child process in a private mount namespace; what it saw, as JSON, written to
// `note`. Exit 7: no private mount namespace here; 6: a disk could not be made or mounted.
void jouer(const Sorte& sorte, const Changement& changement, const Autre& autre, const fs::path& racine,
           const fs::path& note) {
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(7);
  const fs::path point = racine / "point", d = racine / "donnees";
  fs::create_directories(point);
  fs::create_directories(d / "soirees" / "corbeille");
  ecrire(d / "soirees" / "s.json", "soirée p1 p2 p3");
  Disque bon(sorte, racine / "bon.img", point), autre_disque(sorte, racine / "autre.img", point);
  const auto echouer = [&] {
    bon.demonter();
    autre_disque.demonter();
    ::_exit(6);
  };
  if (!bon.formater(changement.avant) || !autre_disque.formater(autre.actes) || !bon.monter()) echouer();
  fs::create_directory_symlink(point / "actes", d / "actes");
  fs::create_directories(d / "actes" / "corbeille");
  couper_a(d, "mouvement", [&](commun::ToutOuRien& c) { changement.planifier(d, c); });
  Json vu;
  vu["coupe"] = fichiers(point / "actes");
  if (!bon.demonter() || !autre_disque.monter()) echouer();
  for (int demarrage = 0; demarrage < 2; ++demarrage) {
    const commun::Reprise r = commun::reprendre_changements(d);
    vu["autre"].push_back({{"finis", r.changements_finis}, {"ecartes", r.intentions_ecartees},
                           {"attente", r.changements_en_attente}});
  }
  vu["autre_apres"] = fichiers(point / "actes");
  vu["autre_corbeille"] = fs::exists(point / "actes" / "corbeille") ? Json(fichiers(point / "actes" / "corbeille")) : Json();
  if (!autre_disque.demonter() || !bon.monter()) echouer();
  const commun::Reprise r = commun::reprendre_changements(d);
  vu["bon"] = {
      {"finis", r.changements_finis}, {"ecartes", r.intentions_ecartees}, {"attente", r.changements_en_attente}};
  vu["bon_apres"] = fichiers(point / "actes");
  vu["bon_corbeille"] = fichiers(point / "actes" / "corbeille");
  vu["marques"] = marques_sous(d);
  vu["restes"] = Json::array();
  for (const std::string& n : noms_dans(d))
    if (n.starts_with("changement-")) vu["restes"].push_back(n);
  bon.demonter();
  std::ofstream(note) << vu.dump();
  ::_exit(0);
}

struct Rangee {
  const Sorte* sorte;
  const Changement* changement;
  const Autre* autre;
};
std::vector<Rangee> rangees() {
  std::vector<Rangee> r;
  for (const Sorte& s : kSortes)
    for (const Changement& c : kChangements)
      for (const Autre& a : c.autres) r.push_back({&s, &c, &a});
  return r;
}

class AutreDisque : public ::testing::TestWithParam<std::size_t> {};

TEST_P(AutreDisque, NePassePasPourLeDisqueAbsent) {
  const Rangee rangee = rangees()[GetParam()];
  const Changement& changement = *rangee.changement;
  SCOPED_TRACE(std::string(rangee.sorte->nom) + ", " + changement.nom + ", " + rangee.autre->nom);
  if (const std::string manque = manques(); !manque.empty()) GTEST_SKIP() << manque;
  DossierTemporaire dossier;
  const fs::path note = dossier.chemin() / "vu.json";
  const pid_t enfant = ::fork();
  if (enfant == 0) {
    try {
      jouer(*rangee.sorte, changement, *rangee.autre, dossier.chemin(), note);
    } catch (...) {
      ::_exit(98);  // never back into the test framework from a child
    }
  }
  int statut = 0;
  ::waitpid(enfant, &statut, 0);
  ASSERT_TRUE(WIFEXITED(statut)) << statut;
  if (WEXITSTATUS(statut) == 7) GTEST_SKIP() << "unshare -m n'est pas permis ici";
  ASSERT_EQ(WEXITSTATUS(statut), 0) << "6: a disk could not be made or mounted; 98: an exception";
  const Json vu = Json::parse(contenu(note));
  const Json attend = {{"finis", 0}, {"ecartes", 0}, {"attente", 1}};
  EXPECT_EQ(vu["coupe"], Json(changement.coupe));
  EXPECT_EQ(vu["autre"], Json::array({attend, attend})) << "the other disk passed for the absent one";
  EXPECT_EQ(vu["autre_apres"], Json(rangee.autre->actes)) << "written on the other disk";
  EXPECT_EQ(vu["autre_corbeille"], Json()) << "a trash made on the other disk";
  EXPECT_EQ(vu["bon"], Json({{"finis", 1}, {"ecartes", 0}, {"attente", 0}}));
  EXPECT_EQ(vu["bon_apres"], Json(changement.fini)) << "not whole";
  EXPECT_EQ(vu["bon_corbeille"], Json(changement.corbeille)) << "not whole";
  EXPECT_EQ(vu["restes"], Json::array());
  EXPECT_EQ(vu["marques"], Json::array());
}

INSTANTIATE_TEST_SUITE_P(Disques, AutreDisque, ::testing::Range<std::size_t>(0, rangees().size()));

}  // namespace
