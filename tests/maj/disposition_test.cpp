// The per-user layout: finding it, putting a new version in place from a package, refusing
// hostile or incomplete packages without changing anything, and going back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "aide_maj.h"
#include "maj/disposition.h"
#include "maj/erreur_maj.h"

namespace maj {
namespace {

using namespace essai_maj;
using nlohmann::json;

// <home>/lib/orvanel with 0.14.5 (current) and an older 0.13.0.
class Disposer : public ::testing::Test {
 protected:
  // The link target is the bare name `0.14.5`, relative to the root, which is what `courante()`
  // reads back. 0.13.0 is neither the current version nor the one to go back to, so the removal of
  // old versions has something to take, and `notes` is a folder that is no version and has to
  // survive every operation.
  void SetUp() override {
    racine_ = dossier_ / "lib" / "orvanel";
    for (const char* v : {"0.13.0", "0.14.5"}) ecrire_fichier(racine_ / v / "bin" / "orvanel", "#!/bin/sh\n", fs::perms(0755));
    fs::create_directory_symlink("0.14.5", racine_ / "courante");
    fs::create_directories(racine_ / "notes");
  }
  // Worked out again at each call, from the program's path with the link resolved:
  // `courante/bin/orvanel` becomes `0.14.5/bin/orvanel`. An unrecognised layout throws, so a test
  // never dereferences an empty result.
  Disposition disposition() {
    auto d = disposition_de(fs::canonical(racine_ / "courante" / "bin" / "orvanel"));
    if (!d) throw std::runtime_error("pas de disposition");
    return *d;
  }
  // The archive is built beside `lib`, outside the root, so it cannot show up in
  // `contenu_racine()`.
  std::string paquet(const json& membres) { return faire_paquet(dossier_ / "p.tar.xz", membres); }
  // Reads the text stored in the link without following it, hence a version name and not a full
  // path.
  std::string courante() { return fs::read_symlink(racine_ / "courante").string(); }
  std::vector<std::string> contenu_racine() { return noms_dans(racine_); }

  DossierEssai dossier_;
  fs::path racine_;
};

TEST_F(Disposer, disposition_reconnue_seulement_en_place) {
  const Disposition d = disposition();
  EXPECT_EQ(d.racine, fs::canonical(racine_));
  EXPECT_EQ(d.version, "0.14.5");
  // The path has the right shape, but `courante` names 0.14.5: being a version folder under the
  // root is not enough.
  EXPECT_FALSE(disposition_de(fs::canonical(racine_ / "0.13.0" / "bin" / "orvanel"))) << "not the current one";
  EXPECT_FALSE(disposition_de("/usr/bin/orvanel"));
  // Same root and version, but without the `bin` level.
  EXPECT_FALSE(disposition_de(fs::canonical(racine_) / "0.14.5" / "orvanel"));
  ecrire_fichier(dossier_ / "construction" / "src" / "orvanel", "", fs::perms(0755));
  EXPECT_FALSE(disposition_de(dossier_ / "construction" / "src" / "orvanel")) << "a build tree";
  // Done last, because it breaks the layout the earlier checks rely on. The program's path stays
  // valid; only the nature of `courante` changes.
  fs::remove(racine_ / "courante");
  fs::create_directory(racine_ / "courante");
  EXPECT_FALSE(disposition_de(fs::canonical(racine_ / "0.14.5" / "bin" / "orvanel"))) << "courante is not a link";
}

TEST_F(Disposer, nouvelle_version_mise_en_place_puis_retour) {
  json membres = version_de_paquet("orvanel-0.15.0", "echo nouvelle");
  membres.push_back({{"nom", "orvanel-0.15.0/lib"}, {"type", "dossier"}});
  membres.push_back({{"nom", "orvanel-0.15.0/lib/libx.so.1"}, {"contenu", "x"}});
  // The two kinds of link name their targets differently: a symbolic link from its own folder
  // (`libx.so.1`), a hard link from the top of the archive (`orvanel-0.15.0/lib/libx.so.1`). Both
  // stay inside the package and must be accepted.
  membres.push_back({{"nom", "orvanel-0.15.0/lib/libx.so"}, {"type", "lien"}, {"cible", "libx.so.1"}});
  membres.push_back({{"nom", "orvanel-0.15.0/lib/libx-bis.so"}, {"type", "lien_dur"}, {"cible", "orvanel-0.15.0/lib/libx.so.1"}});
  const MiseEnPlace m = mettre_en_place(disposition(), "0.15.0", paquet(membres));
  EXPECT_EQ(m.nouvelle, "0.15.0");
  EXPECT_EQ(m.ancienne, "0.14.5");
  EXPECT_EQ(courante(), "0.15.0");
  // The package's top folder `orvanel-0.15.0` does not appear in the layout: its content lands
  // directly in the folder named after the version.
  EXPECT_EQ(lire(racine_ / "courante" / "bin" / "orvanel"), "#!/bin/sh\necho nouvelle\n");
  EXPECT_EQ(lire(racine_ / "0.15.0" / "lib" / "libx.so"), "x");
  EXPECT_EQ(contenu_racine(), (std::vector<std::string>{"0.13.0", "0.14.5", "0.15.0", "courante", "notes"}));

  // Keeps the two versions that `m` names, so going back remains possible afterwards; 0.13.0 goes.
  retirer_anciennes(m);
  EXPECT_EQ(contenu_racine(), (std::vector<std::string>{"0.14.5", "0.15.0", "courante", "notes"}));

  // Going back switches the link to `m.ancienne` and also removes the folder of the version being
  // left.
  revenir(m);
  EXPECT_EQ(courante(), "0.14.5");
  EXPECT_EQ(contenu_racine(), (std::vector<std::string>{"0.14.5", "courante", "notes"}));
}

TEST_F(Disposer, paquets_refuses_sans_rien_changer) {
  // Takes the list by value, so `bon` stays intact for the next case and calls can be nested, as
  // "through a link" does to add the link and then a file beneath it.
  const auto avec = [](json membres, json ajout) {
    membres.push_back(std::move(ajout));
    return membres;
  };
  const json bon = version_de_paquet("orvanel-0.15.0");
  struct Cas {
    const char* quoi;
    json membres;
  };
  // Most cases add a fault to the otherwise good `bon`, so the refusal can only come from that
  // addition; those about the program itself build their list from nothing. In "../ deeper" the
  // first `..` cancels `orvanel-0.15.0` and the second leaves the unpacking folder, so a check of
  // the name's beginning alone would miss it.
  const Cas cas[] = {
      {"../", avec(bon, {{"nom", "../evasion"}, {"contenu", "x"}})},
      {"../ deeper", avec(bon, {{"nom", "orvanel-0.15.0/../../evasion"}, {"contenu", "x"}})},
      {"absolute", avec(bon, {{"nom", "/tmp/orvanel-evasion"}, {"contenu", "x"}})},
      {"absolute link", avec(bon, {{"nom", "orvanel-0.15.0/passwd"}, {"type", "lien"}, {"cible", "/etc/passwd"}})},
      {"outward link", avec(bon, {{"nom", "orvanel-0.15.0/haut"}, {"type", "lien"}, {"cible", "../../.."}})},
      {"outward hard link", avec(bon, {{"nom", "orvanel-0.15.0/dur"}, {"type", "lien_dur"}, {"cible", "../x"}})},
      {"through a link", avec(avec(bon, {{"nom", "orvanel-0.15.0/ici"}, {"type", "lien"}, {"cible", "."}}),
                              {{"nom", "orvanel-0.15.0/ici/f"}, {"contenu", "x"}})},
      {"device", avec(bon, {{"nom", "orvanel-0.15.0/disque"}, {"type", "peripherique"}})},
      {"fifo", avec(bon, {{"nom", "orvanel-0.15.0/tube"}, {"type", "fifo"}})},
      {"set-user-id", avec(bon, {{"nom", "orvanel-0.15.0/bin/aide"}, {"mode", 04755}, {"contenu", "x"}})},
      {"set-group-id", avec(bon, {{"nom", "orvanel-0.15.0/bin/aide"}, {"mode", 02755}, {"contenu", "x"}})},
      {"no program", json::array({{{"nom", "orvanel-0.15.0/lisez-moi"}, {"contenu", "x"}}})},
      {"program not executable",
       json::array({{{"nom", "orvanel-0.15.0/bin/orvanel"}, {"mode", 0644}, {"contenu", "x"}}})},
      {"program is a link", json::array({{{"nom", "orvanel-0.15.0/bin/vrai"}, {"mode", 0755}, {"contenu", "x"}},
                                         {{"nom", "orvanel-0.15.0/bin/orvanel"}, {"type", "lien"}, {"cible", "vrai"}}})},
      {"two folders", avec(bon, {{"nom", "autre/f"}, {"contenu", "x"}})},
  };
  // The cases share one layout, so the link and the listing are checked after each one: a leftover
  // is then reported under the case that made it. The listing includes names beginning with a dot,
  // so a forgotten staging folder would show too.
  for (const Cas& c : cas) {
    EXPECT_THROW(mettre_en_place(disposition(), "0.15.0", paquet(c.membres)), ErreurMaj) << c.quoi;
    EXPECT_EQ(courante(), "0.14.5") << c.quoi;
    EXPECT_EQ(contenu_racine(), (std::vector<std::string>{"0.13.0", "0.14.5", "courante", "notes"})) << c.quoi;
  }
  // The listings above cover an escape into the root itself; these look one and two levels higher,
  // and at the absolute path.
  EXPECT_FALSE(fs::exists(racine_.parent_path() / "evasion"));
  EXPECT_FALSE(fs::exists(dossier_ / "evasion"));
  EXPECT_FALSE(fs::exists("/tmp/orvanel-evasion"));
  EXPECT_THROW(mettre_en_place(disposition(), "0.15.0", "pas une archive"), ErreurMaj);
  // The folder `courante` names is never replaced.
  EXPECT_THROW(mettre_en_place(disposition(), "0.14.5", paquet(version_de_paquet("x"))), ErreurMaj);
  // The listing would look the same if the folder had been swapped for another of the same name,
  // so the program's content is read as well.
  EXPECT_EQ(lire(racine_ / "0.14.5" / "bin" / "orvanel"), "#!/bin/sh\n");
  EXPECT_EQ(courante(), "0.14.5");
  EXPECT_EQ(contenu_racine(), (std::vector<std::string>{"0.13.0", "0.14.5", "courante", "notes"}));
}

TEST_F(Disposer, programme_en_marche_reconnu_dans_son_dossier) {
  // Created so that the `0.15` case tests the comparison of names and not a missing folder: `0.15`
  // begins `0.15.0` as text, but is a different folder.
  fs::create_directories(racine_ / "0.15");
  ProgrammeEnMarche programme(racine_ / "0.15.0" / "bin" / "orvanel");
  struct Cas {
    fs::path dossier;
    bool en_marche;
  };
  // The program counts for its own folder and for each one above it, up to the root. The path
  // given may pass through a link and `..`, and a folder that does not exist answers false without
  // an error.
  const Cas cas[] = {
      {racine_ / "0.15.0", true},
      {racine_ / "0.15.0" / "bin", true},
      {racine_, true},
      {racine_ / "courante" / ".." / "0.15.0", true},
      {racine_ / "0.15", false},  // a name that only begins the same way
      {racine_ / "0.14.5", false},
      {racine_ / "absent", false},
  };
  for (const Cas& c : cas) EXPECT_EQ(programme_en_marche_dans(c.dossier), c.en_marche) << c.dossier;
  // Its executable removed while it runs ("… (deleted)"), the folder is still in use.
  fs::remove(racine_ / "0.15.0" / "bin" / "orvanel");
  EXPECT_TRUE(programme_en_marche_dans(racine_ / "0.15.0"));
  // The version folder is still there after the stop, so the answer follows the process and not
  // what is on disk.
  programme.arreter();
  EXPECT_FALSE(programme_en_marche_dans(racine_ / "0.15.0"));
}

// What an installation stopped by a kill leaves: staging folders (during the unpacking, or
// holding a left-over version set aside) and the new version's folder moved in before
// `courante` was switched. The same release then installs.
TEST_F(Disposer, restes_d_une_installation_arretee_remplaces) {
  ecrire_fichier(racine_ / "0.15.0" / "bin" / "orvanel", "#!/bin/sh\necho reste\n", fs::perms(0755));
  // No file of this name is in the package installed below: it would survive if the new content
  // were merged into the old folder.
  ecrire_fichier(racine_ / "0.15.0" / "partiel", "x");
  ecrire_fichier(racine_ / ".arrivee-Ab12Cd" / "orvanel-0.15.0" / "bin" / "orvanel", "#!/bin/sh\n", fs::perms(0755));
  ecrire_fichier(racine_ / ".arrivee-Ef34Gh" / "orvanel-0.15.0.reste" / "bin" / "orvanel", "#!/bin/sh\n");
  fs::create_directories(racine_ / ".arrivee-Ef34Gh" / "orvanel-0.15.0" / "lib");
  // Kept: one that another installation holds, one a running program uses.
  fs::create_directories(racine_ / ".arrivee-tenue");
  // A `flock` lock belongs to the open file, not to the process, so this descriptor conflicts with
  // one the installation opens itself. The test can thus play the other installation from the same
  // process.
  const int tenue = open((racine_ / ".arrivee-tenue").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(tenue, 0);
  ASSERT_EQ(flock(tenue, LOCK_EX), 0);
  // Nobody locks this folder: the running program alone has to keep it.
  ProgrammeEnMarche programme(racine_ / ".arrivee-occupee" / "orvanel");

  const MiseEnPlace m = mettre_en_place(disposition(), "0.15.0", paquet(version_de_paquet("orvanel-0.15.0", "echo nouvelle")));
  // Closing releases the lock, so it must wait until the installation has returned.
  close(tenue);
  EXPECT_EQ(m.nouvelle, "0.15.0");
  EXPECT_EQ(courante(), "0.15.0");
  EXPECT_EQ(lire(racine_ / "0.15.0" / "bin" / "orvanel"), "#!/bin/sh\necho nouvelle\n");
  EXPECT_FALSE(fs::exists(racine_ / "0.15.0" / "partiel"));
  // Only the two free staging folders are gone. The expected names are in sorted order, where the
  // dot comes before the digits.
  EXPECT_EQ(contenu_racine(), (std::vector<std::string>{".arrivee-occupee", ".arrivee-tenue", "0.13.0", "0.14.5",
                                                        "0.15.0", "courante", "notes"}));
}

// A folder a running program uses is never replaced nor removed: not by an installation of its
// version, nor by the removal of old versions, nor by going back.
TEST_F(Disposer, dossier_d_un_programme_en_marche_garde) {
  {
    ProgrammeEnMarche programme(racine_ / "0.15.0" / "bin" / "orvanel");
    // Read once the program is in place, to compare with after the refusal.
    const std::string executable = lire(racine_ / "0.15.0" / "bin" / "orvanel");
    // Caught by hand, not with `EXPECT_THROW`, because the message matters here: it must name the
    // version and the reason.
    try {
      mettre_en_place(disposition(), "0.15.0", paquet(version_de_paquet("orvanel-0.15.0")));
      ADD_FAILURE() << "installed over a running program";
    } catch (const ErreurMaj& e) {
      EXPECT_STREQ(e.what(), "la version ne se met pas en place (0.15.0) : un programme en marche l’utilise");
    }
    EXPECT_EQ(lire(racine_ / "0.15.0" / "bin" / "orvanel"), executable);
    EXPECT_EQ(courante(), "0.14.5");
    EXPECT_EQ(contenu_racine(), (std::vector<std::string>{"0.13.0", "0.14.5", "0.15.0", "courante", "notes"}));
  }
  // The folder came from the running program, not from an installation. It is cleared once that
  // program has ended, so that the next installation of 0.15.0 can succeed.
  fs::remove_all(racine_ / "0.15.0");

  // The program is not called `orvanel`: what counts is the folder it runs from, not its name.
  ProgrammeEnMarche ancienne(racine_ / "0.13.0" / "bin" / "veilleur");
  const MiseEnPlace m = mettre_en_place(disposition(), "0.15.0", paquet(version_de_paquet("orvanel-0.15.0")));
  retirer_anciennes(m);
  EXPECT_EQ(contenu_racine(), (std::vector<std::string>{"0.13.0", "0.14.5", "0.15.0", "courante", "notes"}));
  // Started only after the installation, which would otherwise be refused as above.
  ProgrammeEnMarche nouvelle(racine_ / "0.15.0" / "bin" / "veilleur");
  // The folder in use does not block going back: the link returns to 0.14.5, and only the removal
  // of 0.15.0 is skipped.
  revenir(m);
  EXPECT_EQ(courante(), "0.14.5");
  EXPECT_EQ(contenu_racine(), (std::vector<std::string>{"0.13.0", "0.14.5", "0.15.0", "courante", "notes"}));
}

}  // namespace
}  // namespace maj
