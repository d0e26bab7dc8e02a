// The disk that fails on demand (disque_en_panne), on which the tests of disks that refuse run:
// every call passes through to its folder, each line of its control file makes the matching call
// fail with that errno from the next call on, and once the file is emptied they all work again.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "aide_coupures.h"
#include "aide_montages.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// The errno of a call that returned `r`, 0 when it worked.
int erreur(long r) { return r < 0 ? errno : 0; }

int ouvrir_le_dossier(const fs::path& dossier) {
  const int fd = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

// The errno of opening the file, then of reading it.
Json ouvrir_et_lire(const fs::path& fichier) {
  const int fd = ::open(fichier.c_str(), O_RDONLY);
  if (fd < 0) return {errno, nullptr};
  char tampon[64];
  const int e = erreur(::read(fd, tampon, sizeof tampon));
  ::close(fd);
  return {0, e};
}

int etat(const fs::path& chemin) {
  struct stat s {};
  return erreur(::stat(chemin.c_str(), &s));
}

// A change that is undone when it worked, so that the calls can be made again.
int renommer_et_revenir(const fs::path& de, const fs::path& vers) {
  const int e = erreur(::rename(de.c_str(), vers.c_str()));
  if (e == 0) ::rename(vers.c_str(), de.c_str());
  return e;
}
int creer_et_retirer(const fs::path& dossier) {
  const int e = erreur(::mkdir(dossier.c_str(), 0755));
  if (e == 0) ::rmdir(dossier.c_str());
  return e;
}

// The calls that the faults aim at, each one's errno (0: it worked).
Json appels(const fs::path& disque) {
  return {{"ouvrir_dossier s", ouvrir_le_dossier(disque / "s")},
          {"etat s", etat(disque / "s")},
          {"etat s/f", etat(disque / "s" / "f")},
          {"ouvrir puis lire b", ouvrir_et_lire(disque / "b")},
          {"ouvrir puis lire c", ouvrir_et_lire(disque / "c")},
          {"renommer b", renommer_et_revenir(disque / "b", disque / "b2")},
          {"renommer vers n", renommer_et_revenir(disque / "c", disque / "n")},
          {"creer_dossier t", creer_et_retirer(disque / "t")},
          {"etat e", etat(disque / "e")},
          {"ouvrir_dossier racine", ouvrir_le_dossier(disque)}};
}

// The calls passed through: a file written, read, renamed, a folder made, the names listed, a
// rename that may not replace, a file removed while open (no trace left).
Json passer(const fs::path& fond, const fs::path& disque) {
  Json v;
  ecrire(disque / "a", "bonjour");
  v["lu"] = contenu(disque / "a");
  v["au fond"] = contenu(fond / "a");
  fs::rename(disque / "a", disque / "b");
  fs::create_directory(disque / "s");
  ecrire(disque / "s" / "f", "f");
  ecrire(disque / "c", "c");
  ecrire(disque / "e", "e");
  const std::string e = (disque / "e").string(), c = (disque / "c").string();
  v["sans remplacer"] = erreur(::renameat2(AT_FDCWD, e.c_str(), AT_FDCWD, c.c_str(), RENAME_NOREPLACE));
  v["echange"] = erreur(::renameat2(AT_FDCWD, e.c_str(), AT_FDCWD, c.c_str(), RENAME_EXCHANGE));
  ecrire(disque / "ouvert", "x");
  const int fd = ::open((disque / "ouvert").c_str(), O_RDONLY);
  fs::remove(disque / "ouvert");
  v["ouvert retire"] = noms_dans(fond);
  ::close(fd);
  v["noms"] = noms_dans(disque);
  v["noms s"] = noms_dans(disque / "s");
  return v;
}

}  // namespace

TEST(DisqueEnPanne, PasseChaqueAppelEtLeRefuseSurDemande) {
  if (const std::string pourquoi = essai::panne_impossible(); !pourquoi.empty())
    GTEST_SKIP() << "the failing disk cannot be had on this machine: " << pourquoi;
  DossierTemporaire dossier;
  const fs::path d = dossier.chemin();
  const fs::path fond = d / "fond", disque = d / "disque", controle = d / "pannes";
  fs::create_directories(fond);
  fs::create_directories(disque);
  const int statut = essai::dans_un_enfant([&] {
    essai::isoler_les_montages();
    essai::monter_en_panne(fond, disque, controle);
    Json v;
    v["passe"] = passer(fond, disque);
    v["sans panne"] = appels(disque);
    essai::poser_panne(controle, "ouvrir_dossier", EIO, "s");
    essai::poser_panne(controle, "lire", EIO, "b");
    essai::poser_panne(controle, "ouvrir", EACCES, "c");
    essai::poser_panne(controle, "renommer", EIO, "b");
    essai::poser_panne(controle, "renommer", ENOSPC, "n");
    essai::poser_panne(controle, "creer_dossier", EROFS, "t");
    essai::poser_panne(controle, "etat", EIO, "e");
    v["en panne"] = appels(disque);
    essai::lever_pannes(controle);
    v["levees"] = appels(disque);
    essai::poser_panne(controle, "ouvrir_dossier", EIO, "");
    v["racine en panne"] = {ouvrir_le_dossier(disque), etat(disque), etat(disque / "b")};
    fs::remove(controle);
    v["sans fichier"] = {ouvrir_le_dossier(disque), etat(disque / "b")};
    essai::demonter(disque);
    std::ofstream(d / "vu.json") << v.dump();
  });
  ASSERT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0)
      << "the child died (status " << statut << "; 90: a mount refused, see the error output)";
  const Json vu = Json::parse(contenu(d / "vu.json"));
  const Json passe = {{"lu", "bonjour"},
                      {"au fond", "bonjour"},
                      {"sans remplacer", EEXIST},
                      {"echange", EINVAL},
                      {"ouvert retire", {"b", "c", "e", "s"}},
                      {"noms", {"b", "c", "e", "s"}},
                      {"noms s", {"f"}}};
  EXPECT_EQ(vu["passe"], passe);
  const Json marche = {{"ouvrir_dossier s", 0},
                       {"etat s", 0},
                       {"etat s/f", 0},
                       {"ouvrir puis lire b", {0, 0}},
                       {"ouvrir puis lire c", {0, 0}},
                       {"renommer b", 0},
                       {"renommer vers n", 0},
                       {"creer_dossier t", 0},
                       {"etat e", 0},
                       {"ouvrir_dossier racine", 0}};
  EXPECT_EQ(vu["sans panne"], marche);
  // A folder that cannot be opened still answers a stat of itself, not a lookup in it.
  const Json en_panne = {{"ouvrir_dossier s", EIO},
                         {"etat s", 0},
                         {"etat s/f", EIO},
                         {"ouvrir puis lire b", {0, EIO}},
                         {"ouvrir puis lire c", {EACCES, nullptr}},
                         {"renommer b", EIO},
                         {"renommer vers n", ENOSPC},
                         {"creer_dossier t", EROFS},
                         {"etat e", EIO},
                         {"ouvrir_dossier racine", 0}};
  EXPECT_EQ(vu["en panne"], en_panne);
  EXPECT_EQ(vu["levees"], marche);
  EXPECT_EQ(vu["racine en panne"], Json({EIO, 0, EIO})) << "the root opened, stat of itself, a lookup in it";
  EXPECT_EQ(vu["sans fichier"], Json({0, 0})) << "a missing control file means no fault";
  EXPECT_EQ(Json(noms_dans(fond)), Json({"b", "c", "e", "s"})) << "the backing folder after the unmount";
}
