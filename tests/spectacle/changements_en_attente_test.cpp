// A change of several act and evening files cut by a crash; a start while the disk that holds
// the four folders is absent (the change waits); the disk back while the program runs, and one
// action of the user, itself killed after each of its steps or run to its end; then a start.
// What is left must be what the cut change whole, then the user's action, leave: the action's
// outcome when it was acknowledged (or its own record written), the cut change alone when it was
// killed before; never the waiting change carried through over the user's later work.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <future>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "../son/aide_pulse.h"
#include "aide_coupures.h"
#include "aide_liens.h"
#include "appli/appli.h"
#include "appli/application.h"
#include "appli/repartiteur.h"
#include "programme/preparation.h"
#include "programme/table_du_programme.h"
#include "soiree/fichier_soiree.h"
#include "son/dossier_musiques.h"
#include "spectacle/dossier_actes.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

using essai::Envoi;
using essai::Programme;

// A change of several files, cut by a crash after its first step named `etape` ("intention":
// before any move; "mouvement": after the first move).
struct Coupe {
  const char* nom;
  Envoi appel;
  const char* etape;
  std::string acte;  // the act the user's actions on "the act" take
  bool gestes_d_acte, gestes_de_soiree;
};

// What the user does once the disk is back.
struct Geste {
  const char* nom;
  std::optional<Envoi> appel;  // none: nothing
};

Json modification(const std::string& id, std::optional<std::string> nom, std::optional<std::string> voie) {
  Json acte = {{"id", id}};
  if (nom) acte["nom"] = *nom;
  if (voie) acte["voies"] = {essai::voie_nommee(*voie)};
  return {{"acte", acte}};
}

const std::vector<Coupe>& coupes() {
  static const std::vector<Coupe> liste = {
      {"an act edit cut before any move", {"modifier_acte", modification("perso-1", "Coupé", "Coupée")}, "intention",
       "perso-1", true, false},
      {"an act edit cut after its first move", {"modifier_acte", modification("perso-1", "Coupé", "Coupée")},
       "mouvement", "perso-1", true, false},
      {"a piece edit cut after its first move", {"modifier_acte", modification("morceau-1", "Coupé", "Coupée")},
       "mouvement", "morceau-1", true, true},
      {"an act trash cut before any move", {"acte_a_la_corbeille", {{"id", "perso-1"}}}, "intention", "perso-1", true,
       false},
      {"an act trash cut after its first move", {"acte_a_la_corbeille", {{"id", "perso-1"}}}, "mouvement", "perso-1",
       true, false},
      {"a piece removal cut before any move", {"soiree_retirer", {{"id", essai::kSoiree}, {"acte", "morceau-1"}}},
       "intention", "morceau-1", false, true},
      {"a piece addition cut before any move", {"soiree_ajouter", {{"id", essai::kSoiree}, {"musiques", {"a.wav"}}}},
       "intention", "morceau-1", false, true},
  };
  return liste;
}

std::vector<Geste> gestes(const Coupe& c) {
  std::vector<Geste> g;
  if (c.gestes_d_acte) {
    g.push_back({"edit the act and its lanes", Envoi{"modifier_acte", modification(c.acte, "Neuf", "Neuve")}});
    g.push_back({"edit the act's name only", Envoi{"modifier_acte", modification(c.acte, "Neuf", std::nullopt)}});
    g.push_back({"edit the act's lanes only", Envoi{"modifier_acte", modification(c.acte, std::nullopt, "Neuve")}});
    g.push_back({"trash the act", Envoi{"acte_a_la_corbeille", {{"id", c.acte}}}});
    g.push_back({"edit another act", Envoi{"modifier_acte", modification("perso-2", "Neuf", "Neuve")}});
  }
  if (c.gestes_de_soiree) {
    g.push_back({"rename the evening", Envoi{"modifier_soiree", {{"soiree", {{"id", essai::kSoiree}, {"nom", "Gala"}}}}}});
    if (!c.gestes_d_acte) {
      g.push_back({"remove another piece", Envoi{"soiree_retirer", {{"id", essai::kSoiree}, {"acte", "morceau-2"}}}});
      g.push_back({"trash the evening", Envoi{"soiree_a_la_corbeille", {{"id", essai::kSoiree}}}});
      g.push_back({"add a piece again", Envoi{"soiree_ajouter", {{"id", essai::kSoiree}, {"musiques", {"b.wav"}}}}});
    }
  }
  g.push_back({"nothing", std::nullopt});
  return g;
}

// Two acts, an evening of three pieces, two musics; the four folders links to a disk.
std::vector<fs::path> poser_tout(const fs::path& d, const fs::path& ailleurs) {
  const std::vector<fs::path> cibles = essai::poser_liens(d, ailleurs, essai::quatre_dossiers_en_liens().back());
  essai::poser_acte(d, "perso-1", "Un");
  essai::poser_acte(d, "perso-2", "Deux");
  for (const char* id : {"morceau-1", "morceau-2", "morceau-3"}) essai::poser_acte(d, id, id);
  essai::poser_soiree(d, {"morceau-1", "morceau-2", "morceau-3"});
  fs::create_directories(son::dossier_musiques(d));
  for (const char* m : {"a.wav", "b.wav"}) essai::ecrire_tonalites(son::dossier_musiques(d) / m, 1);
  return cibles;
}

// Runs `travail` in a child; its exit status as a word the test can show.
std::string issue_enfant(const std::function<void()>& travail) {
  const int statut = essai::dans_un_enfant(travail);
  if (WIFSIGNALED(statut)) return "killed by signal " + std::to_string(WTERMSIG(statut));
  return "exit " + std::to_string(WEXITSTATUS(statut));
}

// The cut change run by the program until its step `etape`, where the process dies.
void couper(const fs::path& d, const Coupe& c) {
  EXPECT_EQ(issue_enfant([&] {
              Programme p(d);
              p.tuer_apres(0, c.etape);
              p.appeler(c.appel);
            }),
            "killed by signal 9");
}

// The files of the four folders as the user would see them: each regular file's folder, name
// and bytes, sorted; temporary files left out; the Unix seconds held by new names and ids
// written "T" (they differ from run to run).
std::string photo(const fs::path& d) {
  static const std::regex secondes("[0-9]{9,}(-[0-9]+)?");
  std::vector<std::string> lignes;
  for (const char* dossier : {"actes", "actes/corbeille", "soirees", "soirees/corbeille"}) {
    std::error_code e;
    for (const auto& f : fs::directory_iterator(d / dossier, e)) {
      const std::string nom = f.path().filename().string();
      if (!f.is_regular_file() || essai::temporaire(nom) || nom.ends_with(".copie")) continue;
      lignes.push_back(std::regex_replace(std::string(dossier) + "/" + nom + "\n" + contenu(f.path()), secondes, "T"));
    }
  }
  std::sort(lignes.begin(), lignes.end());
  std::string t;
  for (const std::string& l : lignes) t += l + "\n";
  return t;
}

// What must hold after any start once every folder is back: no record, no empty file, the
// evening naming only acts that are there, and no piece act outside an evening.
void verifier_coherence(const fs::path& d) {
  EXPECT_EQ(essai::restes(d, essai::intention_ou_la_sienne), std::vector<std::string>{});
  for (const char* dossier : {"actes", "actes/corbeille", "soirees", "soirees/corbeille"}) {
    std::error_code e;
    for (const auto& f : fs::directory_iterator(d / dossier, e))
      if (f.is_regular_file()) {
        EXPECT_GT(f.file_size(), 0u) << "empty file " << f.path();
      }
  }
  const fs::path soiree = soiree::chemin_soiree(d, essai::kSoiree);
  const std::vector<std::string> nommes = essai::pieces(soiree);
  for (const std::string& a : nommes)
    EXPECT_TRUE(essai::existe(spectacle::chemin_acte(d, a))) << "the evening names the missing act " << a;
  const std::set<std::string> dans_la_soiree(nommes.begin(), nommes.end());
  for (const spectacle::Acte& a : spectacle::lister_actes(d))
    if (a.id.starts_with("morceau-")) {
      EXPECT_TRUE(dans_la_soiree.count(a.id)) << "the piece act " << a.id << " is in no evening";
    }
}

// The files after the cut change run whole, then the user's action, with no disk ever absent;
// and the steps of the action's own change.
struct Reference {
  std::string photo;
  std::vector<std::string> etapes;
};
Reference reference(const Coupe& c, const Geste& g) {
  DossierTemporaire donnees, ailleurs;
  poser_tout(donnees.chemin(), ailleurs.chemin());
  int tube[2];
  EXPECT_EQ(::pipe(tube), 0);
  EXPECT_EQ(issue_enfant([&] {
              ::close(tube[0]);
              Programme p(donnees.chemin());
              if (!p.appeler(c.appel)) ::_exit(3);
              p.appli().apres_etape_fichiers = [&](std::string_view e) {
                (void)!::write(tube[1], e.data(), e.size());
                (void)!::write(tube[1], "\n", 1);
              };
              if (g.appel) p.appeler(*g.appel);
            }),
            "exit 0");
  ::close(tube[1]);
  std::string lu;
  char tampon[256];
  for (ssize_t n; (n = ::read(tube[0], tampon, sizeof tampon)) > 0;) lu.append(tampon, static_cast<std::size_t>(n));
  ::close(tube[0]);
  Reference r;
  for (std::size_t debut = 0, fin; (fin = lu.find('\n', debut)) != std::string::npos; debut = fin + 1)
    r.etapes.push_back(lu.substr(debut, fin - debut));
  essai::redemarrer(donnees.chemin());
  r.photo = photo(donnees.chemin());
  verifier_coherence(donnees.chemin());
  return r;
}

// The whole story once: the change cut, a start without the disk, the disk back during the run,
// the user's action killed after its step `tuer` (none: run to its end), a start.
std::string jouer(const Coupe& c, const Geste& g, const essai::Absence& absence, std::optional<std::size_t> tuer) {
  DossierTemporaire donnees, ailleurs;
  const fs::path d = donnees.chemin();
  const std::vector<fs::path> cibles = poser_tout(d, ailleurs.chemin());
  couper(d, c);
  absence.retirer(cibles);
  const std::string fin = issue_enfant([&] {
    Programme p(d);
    const std::vector<std::string> gardees = essai::restes(d, essai::intention_ou_la_sienne);
    if (gardees.size() != 1 || !gardees[0].starts_with("changement-en-attente-")) ::_exit(4);
    absence.remettre(cibles);
    if (tuer) p.tuer_apres(*tuer);
    if (g.appel) p.appeler(*g.appel);
  });
  EXPECT_EQ(fin, tuer ? "killed by signal 9" : "exit 0");
  essai::redemarrer(d);
  verifier_coherence(d);
  return photo(d);
}

class ChangementEnAttente : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ChangementEnAttente, NEstJamaisFaitParDessusLeTravailQuiSuit) {
  const Coupe& c = coupes()[GetParam()];
  const std::string seul = reference(c, {"nothing", std::nullopt}).photo;
  const std::vector<essai::Absence> absences = essai::absences();
  for (const Geste& g : gestes(c)) {
    const Reference apres = reference(c, g);
    for (const essai::Absence& absence : absences) {
      SCOPED_TRACE(std::string(c.nom) + ", " + absence.nom + ", then: " + g.nom);
      EXPECT_EQ(jouer(c, g, absence, std::nullopt), apres.photo);
      // How the disk was absent only matters to the start: the action is killed with one of them.
      if (&absence != &absences.front()) continue;
      for (std::size_t k = 0; k < apres.etapes.size(); ++k) {
        SCOPED_TRACE("the action killed after its step " + std::to_string(k + 1) + " (" + apres.etapes[k] + ")");
        const std::string vu = jouer(c, g, absence, k);
        EXPECT_TRUE(vu == apres.photo || vu == seul) << vu << "\nis neither the action whole:\n"
                                                     << apres.photo << "\nnor the action absent:\n"
                                                     << seul;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Coupes, ChangementEnAttente, ::testing::Range<std::size_t>(0, coupes().size()));

}  // namespace
