// A folder that goes away while a change of several files moves them (a disk unplugged, or a plug
// that flickers just as the disk comes back): no move is made whose folder cannot be reached, the
// change stops there as a crash would, and its record waits for the folder with what was done;
// once the folder is back, the change ends whole and no record is left. And the records kept
// waiting as the running program holds them: read once, their names known, their folders watched.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "../donnees/aide_dossier.h"
#include "aide_intention.h"
#include "commun/changements_en_attente.h"
#include "commun/tout_ou_rien.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kActes = {"m1", "m2", "m3", "m4", "m5"};

// How the disk holding the acts folder goes away, and comes back.
struct Absence {
  const char* nom;
  bool point_de_montage;  // the folder stays, empty (the mount point of an absent disk)
};
const std::vector<Absence> kAbsences = {{"the link leads nowhere", false}, {"an empty mount point", true}};

// A data folder whose acts folder is a link to a disk elsewhere; an evening of five pieces.
class DossiersEnChemin : public ::testing::TestWithParam<Absence> {
 protected:
  void SetUp() override {
    fs::create_directories(deplace_ / "corbeille");
    fs::create_directory_symlink(deplace_, d_ / "actes");
    fs::create_directories(d_ / "soirees" / "corbeille");
    for (const std::string& a : kActes) {
      ecrire(deplace_ / (a + ".json"), "acte " + a);
      ecrire(deplace_ / (a + ".blocs"), "pistes " + a);
    }
    ecrire(d_ / "soirees" / "s.json", "soirée");
  }
  void retirer() {
    fs::rename(deplace_, absent_);
    if (GetParam().point_de_montage) fs::create_directory(deplace_);
  }
  void remettre() {
    if (GetParam().point_de_montage) fs::remove(deplace_);
    fs::rename(absent_, deplace_);
  }
  // The evening into its trash, then each piece's act and lanes into the acts' trash, as the
  // evening trash plans it.
  void planifier(commun::ToutOuRien& c) {
    ASSERT_FALSE(c.deplacer(d_ / "soirees" / "s.json", d_ / "soirees" / "corbeille" / "s.json"));
    for (const std::string& a : kActes)
      for (const char* fin : {".json", ".blocs"})
        ASSERT_FALSE(c.deplacer(d_ / "actes" / (a + fin), d_ / "actes" / "corbeille" / (a + fin)));
  }
  // The change planned and its record written in a child process that dies there.
  void couper_avant_les_mouvements() {
    couper_a_l_intention(d_, [this](commun::ToutOuRien& c) { planifier(c); });
  }
  std::vector<std::string> attentes() const {
    std::vector<std::string> r;
    for (const std::string& n : noms_dans(d_))
      if (n.starts_with("changement-en-")) r.push_back(n);
    return r;
  }
  // Where the acts' files are: "actes", "corbeille", or "?" when split or gone.
  std::string actes_dans(const fs::path& dossier) const {
    std::string ou;
    for (const std::string& a : kActes)
      for (const char* fin : {".json", ".blocs"}) {
        const std::string ici = fs::exists(dossier / (a + fin)) ? "actes"
                                : fs::exists(dossier / "corbeille" / (a + fin)) ? "corbeille"
                                                                                  : "?";
        if (ou.empty()) ou = ici;
        if (ou != ici) return "?";
      }
    return ou;
  }
  // The change found whole once the disk is back: the evening and every act in their trash,
  // nothing left of the record.
  void verifier_fini() {
    EXPECT_FALSE(fs::exists(d_ / "soirees" / "s.json"));
    EXPECT_EQ(contenu(d_ / "soirees" / "corbeille" / "s.json"), "soirée");
    EXPECT_EQ(actes_dans(deplace_), "corbeille");
    EXPECT_EQ(contenu(deplace_ / "corbeille" / "m3.blocs"), "pistes m3");
    EXPECT_EQ(attentes(), std::vector<std::string>{});
  }
  // The first move made (the evening in its trash), the acts where they were, the record waiting.
  void verifier_en_attente() {
    EXPECT_EQ(contenu(d_ / "soirees" / "corbeille" / "s.json"), "soirée");
    EXPECT_EQ(actes_dans(absent_), "actes");
    const std::vector<std::string> a = attentes();
    ASSERT_EQ(a.size(), 1u);
    EXPECT_TRUE(a[0].starts_with("changement-en-attente-")) << a[0];
  }

  DossierTemporaire dossier_, disque_;
  const fs::path d_ = dossier_.chemin();
  const fs::path deplace_ = disque_.chemin() / "actes", absent_ = disque_.chemin() / "actes-absent";
};

// After the first move of the evening trash, the acts' disk goes. Before: the remaining moves
// counted as made (their folder gone, or empty), the record went, and the evening stayed in the
// trash with its five acts in the act list for good.
TEST_P(DossiersEnChemin, UnDossierPerduPendantLaRepriseAuDemarrageLaLaisseEnAttente) {
  couper_avant_les_mouvements();
  int mouvements = 0;
  const commun::Reprise r = commun::reprendre_changements(d_, [&] {
    if (++mouvements == 1) retirer();
  });
  EXPECT_EQ(r.changements_finis, 0u);
  EXPECT_EQ(r.changements_en_attente, 1u);
  verifier_en_attente();
  EXPECT_EQ(commun::reprendre_changements(d_).changements_en_attente, 1u);  // the disk still away
  verifier_en_attente();
  remettre();
  EXPECT_EQ(commun::reprendre_changements(d_).changements_finis, 1u);
  verifier_fini();
}

TEST_P(DossiersEnChemin, UnDossierPerduPendantLaRepriseEnCoursDeRouteLaLaisseEnAttente) {
  couper_avant_les_mouvements();
  retirer();
  ASSERT_EQ(commun::reprendre_changements(d_).changements_en_attente, 1u);  // the start: the disk away
  commun::ChangementsEnAttente en_attente(d_);
  ASSERT_TRUE(en_attente.relire());
  remettre();
  ASSERT_TRUE(en_attente.a_tenter());
  int mouvements = 0;
  const commun::Reprise r = en_attente.tenter([&] {
    if (++mouvements == 1) retirer();  // the plug flickers just as the disk comes back
  });
  EXPECT_EQ(r.changements_en_attente, 1u);
  EXPECT_FALSE(en_attente.vide());
  verifier_en_attente();
  remettre();
  ASSERT_TRUE(en_attente.a_tenter());
  EXPECT_EQ(en_attente.tenter().changements_finis, 1u);
  EXPECT_TRUE(en_attente.vide());
  verifier_fini();
}

// A change made while the program runs loses its folder after its first move: it stops there and
// its record waits; the change is told kept, to end once the folder is back. Before: the moves
// left counted as made and the record went.
TEST_P(DossiersEnChemin, UnChangementQuiPerdSonDossierEnCheminAttendSonRetour) {
  {
    int mouvements = 0;
    commun::ToutOuRien c(d_, [&](std::string_view etape) {
      if (etape == "mouvement" && ++mouvements == 1) retirer();
    });
    planifier(c);
    const std::optional<commun::EchecChangement> echec = c.valider();
    ASSERT_TRUE(echec);
    EXPECT_EQ(echec->indice, 1u);
    EXPECT_EQ(echec->cause, commun::message_systeme(ENOENT));
    EXPECT_TRUE(echec->garde);
  }
  verifier_en_attente();
  remettre();
  EXPECT_EQ(commun::reprendre_changements(d_).changements_finis, 1u);
  verifier_fini();
}

// The folder gone before anything moved: nothing is, the failure is told (before: the move
// counted as made and the change as a success), and the change's temporary files go with it.
TEST_P(DossiersEnChemin, UnChangementQuiTrouveSonDossierPartiEchoueSansRienDeplacer) {
  for (bool seul : {true, false}) {
    SCOPED_TRACE(seul ? "one move" : "an act to the trash and the evening written");
    {
      commun::ToutOuRien c(d_);
      ASSERT_FALSE(c.deplacer(d_ / "actes" / "m1.json", d_ / "actes" / "corbeille" / "m1.json"));
      if (!seul) {
        ASSERT_FALSE(c.ecrire(d_ / "soirees" / "s.json", "sans m1"));
      }
      retirer();
      const std::optional<commun::EchecChangement> echec = c.valider();
      ASSERT_TRUE(echec);
      EXPECT_EQ(echec->indice, 0u);
    }
    EXPECT_EQ(contenu(d_ / "soirees" / "s.json"), "soirée");
    EXPECT_FALSE(fs::exists(d_ / "soirees" / "s.json.nouveau"));
    EXPECT_EQ(attentes(), std::vector<std::string>{});
    remettre();
    EXPECT_EQ(actes_dans(deplace_), "actes");
  }
}

INSTANTIATE_TEST_SUITE_P(Absences, DossiersEnChemin, ::testing::ValuesIn(kAbsences),
                         [](const auto& info) { return info.param.point_de_montage ? "PointDeMontage" : "LienVersRien"; });

// The acts' folder with its trash, and the evenings' folder whose trash is a link to that one.
void creer_corbeille_partagee(const fs::path& d) {
  fs::create_directories(d / "actes" / "corbeille");
  fs::create_directories(d / "soirees");
  fs::create_directory_symlink("../actes/corbeille", d / "soirees" / "corbeille");
}

// A record that names one file twice (straight, or through a second name of its folder) finds it
// gone at its second move: the pass that moved it worked in that very folder, so the record is
// carried through, not taken for one whose disk went away.
TEST(DossiersEnChemin, UneIntentionQuiNommeDeuxFoisUnFichierNAttendPas) {
  const std::vector<std::pair<const char*, std::vector<commun::Mouvement>>> cas = {
      {"the same name twice",
       {{"actes/m4.json", "actes/corbeille/m4.json", false, 1, true}, {"actes/m4.json", "actes/n.json", false, 2, true}}},
      {"one file through two names of its folder",
       {{"soirees/corbeille/m3.json", "actes/m3-bis.json", false, 1, true},
        {"actes/corbeille/m3.json", "actes/n.json", false, 2, true}}},
  };
  for (const auto& [nom, mouvements] : cas) {
    SCOPED_TRACE(nom);
    DossierTemporaire dossier;
    const fs::path d = dossier.chemin();
    creer_corbeille_partagee(d);
    ecrire(d / "actes" / "m4.json", "acte");
    ecrire(d / "actes" / "corbeille" / "m3.json", "acte rangé");
    ecrire(d / "changement-en-cours-7.json", commun::texte_intention(mouvements));
    const commun::Reprise r = commun::reprendre_changements(d);
    EXPECT_EQ(r.changements_finis, 1u);
    EXPECT_EQ(r.changements_en_attente, 0u);
    EXPECT_FALSE(fs::exists(d / "actes" / "n.json"));
    EXPECT_FALSE(fs::exists(d / mouvements[0].de));  // moved once
    std::vector<std::string> restes;
    for (const std::string& n : noms_dans(d))
      if (n.starts_with("changement-")) restes.push_back(n);
    EXPECT_EQ(restes, std::vector<std::string>{});
  }
}

// A record never moves a folder, nor a link to one (the trash folders are such names in the acts'
// and evenings folders): its later moves would lose their folders. The move refused, none after it
// is made, not even of another lot after one "not essential": the record waits, to be given up.
TEST(DossiersEnChemin, UneIntentionNeDeplaceJamaisUnDossier) {
  for (const char* corbeille : {"actes/corbeille", "soirees/corbeille"}) {
    SCOPED_TRACE(corbeille);
    DossierTemporaire dossier;
    const fs::path d = dossier.chemin();
    creer_corbeille_partagee(d);
    ecrire(d / "actes" / "m.json", "acte");
    ecrire(d / "changement-en-cours-7.json",
           commun::texte_intention({{corbeille, "actes/ailleurs", false, 1, false},
                                    {"actes/m.json", "actes/corbeille/m.json", false, 2, true}}));
    const commun::Reprise r = commun::reprendre_changements(d);
    EXPECT_EQ(r.changements_finis, 0u);
    EXPECT_EQ(r.changements_en_attente, 1u);
    EXPECT_FALSE(fs::exists(fs::symlink_status(d / "actes" / "ailleurs")));
    EXPECT_EQ(contenu(d / "actes" / "m.json"), "acte");
    EXPECT_TRUE(fs::is_directory(d / "actes" / "corbeille"));
    EXPECT_TRUE(fs::is_symlink(d / "soirees" / "corbeille"));
  }
}

// The records kept waiting as the running program holds them: the names they hold, and a try
// only when their folders changed since the last one.
TEST(ChangementsEnAttente, SaitCeQuIlsNommentEtNeRetenteQueSiLeursDossiersOntChange) {
  DossierTemporaire dossier, disque;
  const fs::path d = dossier.chemin(), deplace = disque.chemin() / "actes";
  fs::create_directories(deplace / "corbeille");
  fs::create_directory_symlink(deplace, d / "actes");
  fs::create_directories(d / "soirees");
  ecrire(deplace / "morceau-1.json", "acte");
  ecrire(d / "soirees" / "soiree-1.json.nouveau", "soirée sans le morceau");
  ecrire(d / "changement-en-attente-100.json",
         commun::texte_intention({{"actes/morceau-1.json", "actes/corbeille/morceau-1.json", false, 1, true},
                                  {"soirees/soiree-1.json.nouveau", "soirees/soiree-1.json", true, 2, true}}));
  commun::ChangementsEnAttente en_attente(d);
  EXPECT_TRUE(en_attente.relire());
  EXPECT_TRUE(en_attente.nomme("actes/morceau-1.json"));
  EXPECT_TRUE(en_attente.nomme("soirees/soiree-1.json.nouveau"));
  EXPECT_FALSE(en_attente.nomme("actes/morceau-2.json"));
  EXPECT_EQ(en_attente.ids_nommes("actes"), std::set<std::string>{"morceau-1"});
  EXPECT_EQ(en_attente.ids_nommes("soirees"), std::set<std::string>{"soiree-1"});

  fs::rename(deplace, disque.chemin() / "absent");
  const auto longtemps = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const fs::path& p : {d, d / "soirees"}) fs::last_write_time(p, longtemps);
  ASSERT_TRUE(en_attente.a_tenter());  // never tried
  EXPECT_EQ(en_attente.tenter().changements_en_attente, 1u);
  EXPECT_FALSE(en_attente.a_tenter());  // nothing changed since
  EXPECT_TRUE(en_attente.relire());
  EXPECT_FALSE(en_attente.a_tenter());

  fs::rename(disque.chemin() / "absent", deplace);
  ASSERT_TRUE(en_attente.a_tenter());
  EXPECT_EQ(en_attente.tenter().changements_finis, 1u);
  EXPECT_TRUE(en_attente.vide());
  EXPECT_FALSE(en_attente.relire());
  EXPECT_EQ(contenu(d / "soirees" / "soiree-1.json"), "soirée sans le morceau");
  EXPECT_TRUE(fs::exists(deplace / "corbeille" / "morceau-1.json"));

  // A record that appears while the program runs (a change that lost its folder) is read.
  ecrire(d / "changement-en-attente-200.json",
         commun::texte_intention({{"soirees/soiree-1.json", "soirees/corbeille/soiree-1.json", false, 1, true}}));
  EXPECT_TRUE(en_attente.relire());
  EXPECT_TRUE(en_attente.nomme("soirees/soiree-1.json"));
}

}  // namespace
