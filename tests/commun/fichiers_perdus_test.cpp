// A change of several act and evening files, cut by a crash, whose files the user then partly
// removes by hand while the acts' disk is away. While the disk is away the change waits, nothing
// moved, whatever is gone from the folders that are there. Once it is back, the moves whose files
// are gone for good are skipped and the rest is made: an evening trashed still takes its pieces to
// the acts' trash, a piece removed still leaves its evening, and a piece broken by hand (one of
// its files gone) does not keep the others from the trash: what is left of it goes there too, so
// that no piece stays in the acts folder named by no evening. An act whose new text or lanes the
// user removed is left as it is; where new pieces would land without the evening that names them
// (or an evening naming a piece that is gone), or nothing would be left to move, the change is
// set aside and nothing moves. Before, one piece broken by hand set the whole change aside: the
// other pieces stayed in the acts folder, named by no evening.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../donnees/aide_dossier.h"
#include "aide_intention.h"
#include "commun/tout_ou_rien.h"

namespace fs = std::filesystem;

namespace {

// A change as the program plans it, relative to the data folder `d`.
using Plan = std::function<void(const fs::path& d, commun::ToutOuRien& c)>;

void deplacer(commun::ToutOuRien& c, const fs::path& d, const std::string& de, const std::string& vers) {
  if (c.deplacer(d / de, d / vers)) ::_exit(2);
}
void ecrire_nouveau(commun::ToutOuRien& c, const fs::path& d, const std::string& chemin, const std::string& texte) {
  if (c.ecrire(d / chemin, texte)) ::_exit(2);
}

const std::vector<std::string> kMorceaux = {"p1", "p2", "p3"};

// The evening into its trash, then each piece's act file and lanes into the acts' trash.
void ranger_soiree(const fs::path& d, commun::ToutOuRien& c) {
  deplacer(c, d, "soirees/s.json", "soirees/corbeille/s.json");
  for (const std::string& p : kMorceaux) {
    deplacer(c, d, "actes/" + p + ".json", "actes/corbeille/" + p + ".json");
    deplacer(c, d, "actes/" + p + ".blocs", "actes/corbeille/" + p + ".blocs");
  }
}
// The piece p1 into the acts' trash, and the evening written without it.
void retirer_morceau(const fs::path& d, commun::ToutOuRien& c) {
  deplacer(c, d, "actes/p1.json", "actes/corbeille/p1.json");
  deplacer(c, d, "actes/p1.blocs", "actes/corbeille/p1.blocs");
  ecrire_nouveau(c, d, "soirees/s.json", "soirée p2 p3");
}
// The act a: its new text and its new lanes.
void modifier_acte(const fs::path& d, commun::ToutOuRien& c) {
  ecrire_nouveau(c, d, "actes/a.json", "acte a neuf");
  ecrire_nouveau(c, d, "actes/a.blocs", "voies a neuves");
}
// Two new pieces, then the evening that names them.
void ajouter_morceaux(const fs::path& d, commun::ToutOuRien& c) {
  ecrire_nouveau(c, d, "actes/n1.json", "acte n1");
  ecrire_nouveau(c, d, "actes/n2.json", "acte n2");
  ecrire_nouveau(c, d, "soirees/s.json", "soirée p1 p2 p3 n1 n2");
}

struct Rangee {
  const char* nom;
  Plan plan;
  const char* coupe;                  // the step the crash cuts it at: "intention", or "mouvement"
  int fois;                           // the how-manyth time it reaches that step
  std::vector<std::string> retires;   // removed by hand (relative to the data folder)
  bool finie;                         // else set aside, nothing moved
  std::map<std::string, std::string> attendus;  // once it ends: path → content ("" for no file)
};

const std::vector<Rangee>& rangees() {
  static const std::vector<Rangee> liste = {
      {"an evening trashed, its trash removed by hand after the evening went into it", ranger_soiree, "mouvement", 1,
       {"soirees/corbeille"}, true,
       {{"actes/p1.json", ""}, {"actes/corbeille/p1.json", "acte p1"}, {"actes/corbeille/p3.blocs", "voies p3"}}},
      {"an evening trashed whose evening file was removed by hand", ranger_soiree, "intention", 1, {"soirees/s.json"},
       true, {{"actes/p2.json", ""}, {"actes/corbeille/p2.json", "acte p2"}, {"actes/corbeille/p2.blocs", "voies p2"}}},
      {"an evening trashed one of whose pieces was removed by hand", ranger_soiree, "intention", 1,
       {"actes/p2.json", "actes/p2.blocs"}, true,
       {{"soirees/corbeille/s.json", "soirée p1 p2 p3"}, {"actes/corbeille/p1.json", "acte p1"},
        {"actes/corbeille/p3.json", "acte p3"}, {"actes/corbeille/p2.json", ""}}},
      {"a piece removed whose act files were removed by hand", retirer_morceau, "intention", 1,
       {"actes/p1.json", "actes/p1.blocs"}, true,
       {{"soirees/s.json", "soirée p2 p3"}, {"soirees/s.json.nouveau", ""}, {"actes/corbeille/p1.json", ""}}},
      {"an evening trashed, one of its pieces' act file removed by hand but not its lanes", ranger_soiree,
       "intention", 1, {"actes/p2.json"}, true,
       {{"soirees/corbeille/s.json", "soirée p1 p2 p3"}, {"actes/corbeille/p1.json", "acte p1"},
        {"actes/corbeille/p2.blocs", "voies p2"}, {"actes/corbeille/p3.blocs", "voies p3"}, {"actes/p2.blocs", ""}}},
      {"an evening trashed, cut once a piece's act file went, then that piece's lanes removed by hand",
       ranger_soiree, "mouvement", 2, {"actes/p1.blocs"}, true,
       {{"soirees/corbeille/s.json", "soirée p1 p2 p3"}, {"actes/corbeille/p1.json", "acte p1"},
        {"actes/corbeille/p2.json", "acte p2"}, {"actes/corbeille/p3.blocs", "voies p3"}, {"actes/p2.json", ""},
        {"actes/p3.blocs", ""}, {"actes/corbeille/p1.blocs", ""}}},
      {"a piece removed whose lanes were removed by hand", retirer_morceau, "intention", 1, {"actes/p1.blocs"}, true,
       {{"soirees/s.json", "soirée p2 p3"}, {"actes/corbeille/p1.json", "acte p1"}, {"actes/p1.json", ""}}},
      {"an act edited whose new lanes were removed by hand", modifier_acte, "intention", 1, {"actes/a.blocs.nouveau"},
       false, {}},
      {"an act edited whose new lanes were removed by hand after its text was moved", modifier_acte, "mouvement", 1,
       {"actes/a.blocs.nouveau"}, false, {}},
      {"pieces added whose evening and its new text were removed by hand", ajouter_morceaux, "intention", 1,
       {"soirees/s.json", "soirees/s.json.nouveau"}, false, {}},
      {"pieces added one of whose new acts was removed by hand", ajouter_morceaux, "intention", 1,
       {"actes/n2.json.nouveau"}, false, {}},
      {"a piece removed whose evening's new text was removed by hand", retirer_morceau, "intention", 1,
       {"soirees/s.json.nouveau"}, false, {}},
  };
  return liste;
}

// Every file under the data folder (the acts' link followed) but the records: path → content.
std::map<std::string, std::string> photo(const fs::path& d) {
  std::map<std::string, std::string> f;
  for (auto it = fs::recursive_directory_iterator(d, fs::directory_options::follow_directory_symlink);
       it != fs::recursive_directory_iterator(); ++it) {
    const std::string relatif = it->path().lexically_relative(d).string();
    if (it->is_regular_file() && !relatif.starts_with("changement-")) f[relatif] = contenu(it->path());
  }
  return f;
}

std::vector<std::string> enregistrements(const fs::path& d) {
  std::vector<std::string> r;
  for (const std::string& n : noms_dans(d))
    if (n.starts_with("changement-")) r.push_back(n);
  return r;
}

class FichiersPerdus : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FichiersPerdus, AttendantLeDisquePuisSauteCeQuiEstPerduSiToutResteEntier) {
  const Rangee& r = rangees()[GetParam()];
  SCOPED_TRACE(r.nom);
  DossierTemporaire dossier, disque;
  const fs::path d = dossier.chemin(), actes = disque.chemin() / "actes", absent = disque.chemin() / "actes-absent";
  fs::create_directories(actes / "corbeille");
  fs::create_directory_symlink(actes, d / "actes");
  fs::create_directories(d / "soirees" / "corbeille");
  for (const std::string a : {"p1", "p2", "p3", "a"}) {
    ecrire(actes / (a + ".json"), "acte " + a);
    ecrire(actes / (a + ".blocs"), "voies " + a);
  }
  ecrire(d / "soirees" / "s.json", "soirée p1 p2 p3");
  couper_a(d, r.coupe, [&](commun::ToutOuRien& c) { r.plan(d, c); }, r.fois);
  for (const std::string& f : r.retires) ASSERT_TRUE(fs::remove_all(d / f)) << f;
  const std::map<std::string, std::string> avant = photo(d);

  // The acts' disk away: the change waits, nothing moved.
  fs::rename(actes, absent);
  for (int demarrage = 0; demarrage < 2; ++demarrage) {
    const commun::Reprise attente = commun::reprendre_changements(d);
    EXPECT_EQ(attente.changements_en_attente, 1u);
    EXPECT_EQ(attente.changements_finis + attente.intentions_ecartees, 0u) << "while the acts' disk is away";
  }
  fs::rename(absent, actes);
  EXPECT_EQ(photo(d), avant) << "moved while the acts' disk was away";

  // Back: it ends whole, or is set aside with nothing moved.
  const commun::Reprise fin = commun::reprendre_changements(d);
  EXPECT_EQ(fin.changements_finis, r.finie ? 1u : 0u);
  EXPECT_EQ(fin.intentions_ecartees, r.finie ? 0u : 1u);
  EXPECT_EQ(fin.changements_en_attente, 0u);
  if (!r.finie) {
    EXPECT_EQ(photo(d), avant) << "a change set aside moved files";
    return;
  }
  EXPECT_EQ(enregistrements(d), std::vector<std::string>{});
  const std::map<std::string, std::string> apres = photo(d);
  for (const auto& [chemin, texte] : r.attendus) {
    const auto trouve = apres.find(chemin);
    EXPECT_EQ(trouve == apres.end() ? "" : trouve->second, texte) << chemin;
  }
  for (const auto& [chemin, texte] : apres) EXPECT_FALSE(chemin.ends_with(".nouveau")) << chemin << " stays";
  EXPECT_EQ(marques_sous(d), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Rangees, FichiersPerdus, ::testing::Range<std::size_t>(0, rangees().size()));

}  // namespace
