// The acts' disk goes away just after the first move of a five-piece evening's trash (a plug
// that flickers): while the user's trash command moves the files, and while the program carries
// the same change through after a crash, its disk just back. Nothing whose folder cannot be
// reached is moved, the change waits with what was done (the command says it is kept), and once
// the disk is back it ends whole at the next command (all five acts in the trash with the
// evening) and no record is left, after a start too.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "aide_coupures.h"
#include "soiree/fichier_soiree.h"
#include "spectacle/dossier_actes.h"

namespace fs = std::filesystem;
using essai::Programme;

namespace {

const std::vector<std::string> kMorceaux = {"morceau-1", "morceau-2", "morceau-3", "morceau-4", "morceau-5"};

struct Cas {
  const char* nom;
  bool point_de_montage;  // the absent disk leaves its folder there, empty
  bool apres_une_coupure;  // the change is carried through after a crash, else made by the command
};

class DossierPerduEnRoute : public ::testing::TestWithParam<Cas> {
 protected:
  void SetUp() override {
    fs::create_directories(disque_ / "actes" / "corbeille");
    fs::create_directory_symlink(disque_ / "actes", d_ / "actes");
    for (const std::string& m : kMorceaux) essai::poser_acte(d_, m, m);
    essai::poser_soiree(d_, kMorceaux);
  }
  void retirer() {
    fs::rename(disque_, absent_);
    if (GetParam().point_de_montage) fs::create_directories(disque_ / "actes");
  }
  void remettre() {
    if (GetParam().point_de_montage) {
      fs::remove(disque_ / "actes");  // fails when something was written under the mount point
      fs::remove(disque_);
    }
    fs::rename(absent_, disque_);
  }
  // Where the five acts are: "actes", "corbeille", or "split" when some are in each.
  std::string actes_dans(const fs::path& actes) const {
    std::vector<std::string> ou;
    for (const std::string& m : kMorceaux)
      for (const char* fin : {".json", ".blocs"})
        ou.push_back(fs::exists(actes / (m + fin)) ? "actes" : fs::exists(actes / "corbeille" / (m + fin)) ? "corbeille" : "?");
    for (const std::string& o : ou)
      if (o != ou.front()) return "split";
    return ou.front();
  }
  std::vector<std::string> enregistrements() const { return essai::restes(d_, essai::intention_ou_la_sienne); }
  bool soiree_rangee() const {
    return !essai::existe(soiree::chemin_soiree(d_, essai::kSoiree)) &&
           essai::existe(d_ / "soirees" / "corbeille" / (essai::kSoiree + ".json"));
  }

  DossierTemporaire dossier_, ailleurs_;
  const fs::path d_ = dossier_.chemin();
  const fs::path disque_ = ailleurs_.chemin() / "disque", absent_ = ailleurs_.chemin() / "disque-absent";
};

TEST_P(DossierPerduEnRoute, LeChangementAttendPuisFinitEntier) {
  const essai::Envoi corbeille{"soiree_a_la_corbeille", {{"id", essai::kSoiree}}};
  if (GetParam().apres_une_coupure) {
    const int statut = essai::dans_un_enfant([&] {
      Programme p(d_);
      p.tuer_apres(0, "intention");
      p.appeler(corbeille);
    });
    ASSERT_TRUE(WIFSIGNALED(statut));
    retirer();  // absent at the start: the change waits
  }
  const int statut = essai::dans_un_enfant([&] {
    Programme p(d_);
    int mouvements = 0;
    const auto flancher = [&] {
      if (++mouvements == 1) retirer();
    };
    if (GetParam().apres_une_coupure) {
      if (enregistrements().size() != 1) ::_exit(3);
      remettre();
      p.appli().apres_mouvement_repris = flancher;
      p.appeler({"apercu", nlohmann::json::object()});  // the catch-up, the disk just back
    } else {
      p.appli().apres_etape_fichiers = [&](std::string_view etape) {
        if (etape == "mouvement") flancher();
      };
      // Told kept, never "ok" with the acts left behind.
      const essai::Reponse r = p.repondre(corbeille);
      if (r.succes || r.texte != "Cette soirée n'est changée qu'en partie : le changement est gardé et sera terminé dès "
                                 "que le disque l'acceptera (Aucun fichier ou dossier de ce nom).")
        ::_exit(4);
    }
    // The first move made, the rest waiting for the disk.
    if (!soiree_rangee() || actes_dans(absent_ / "actes") != "actes") ::_exit(5);
    const std::vector<std::string> r = enregistrements();
    if (r.size() != 1 || !r[0].starts_with("changement-en-attente-")) ::_exit(6);
    if (!p.appeler({"soirees", nlohmann::json::object()})) ::_exit(7);  // still away: still waiting
    if (enregistrements().size() != 1) ::_exit(8);
    remettre();
    p.appeler({"actes", nlohmann::json::object()});
    if (actes_dans(disque_ / "actes") != "corbeille" || !enregistrements().empty()) ::_exit(9);
  });
  ASSERT_TRUE(WIFEXITED(statut)) << "the program died";
  EXPECT_EQ(WEXITSTATUS(statut), 0) << "3: no record waiting; 4: the trash not told kept; 5: more or less than the first "
                                       "move made; 6: no record waiting; 7, 8: the waiting changed; 9: not whole "
                                       "once back";
  essai::redemarrer(d_);
  EXPECT_TRUE(soiree_rangee());
  EXPECT_EQ(actes_dans(disque_ / "actes"), "corbeille");
  EXPECT_EQ(enregistrements(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cas, DossierPerduEnRoute,
    ::testing::Values(Cas{"PendantLaCommandeLienVersRien", false, false}, Cas{"PendantLaCommandePointDeMontage", true, false},
                      Cas{"PendantLaRepriseLienVersRien", false, true}, Cas{"PendantLaReprisePointDeMontage", true, true}),
    [](const auto& info) { return std::string(info.param.nom); });

}  // namespace
