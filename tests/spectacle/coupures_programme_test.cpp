// The program's core (its setup routine and its real command table, without a window) killed
// with SIGKILL again and again while it changes acts, evenings and the trash; some kills at a
// random moment, others at the appearance of a temporary file or an intent record (inotify).
// After each kill the change cut short is finished and the next start runs; then no act has
// its two files from different versions, no evening names an act that is not in the acts
// folder, no piece act is in no evening, no act is split between the folder and the trash, and
// no intent record is left (temporary files that no record named stay: the next write of each
// empties it).
//
// ORVANEL_COUPURES gives the kills per family (acts, evenings, trash); 7 by default. The long
// run (300 each) is the ctest entry labelled "long", outside `make test` (bench/coupures.sh).
#include <gtest/gtest.h>

#include <signal.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../donnees/aide_dossier.h"
#include "../son/aide_pulse.h"
#include "appli/application.h"
#include "appli/repartiteur.h"
#include "commun/tout_ou_rien.h"
#include "programme/preparation.h"
#include "programme/table_du_programme.h"
#include "soiree/fichier_soiree.h"
#include "son/dossier_musiques.h"
#include "spectacle/dossier_actes.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

enum class Famille { actes, soirees, corbeille };
const char* nom_de(Famille f) { return f == Famille::actes ? "actes" : f == Famille::soirees ? "soirees" : "corbeille"; }

// The program as the child runs it: the setup routine, then commands through the dispatcher.
class Programme {
 public:
  explicit Programme(const fs::path& dossier) : dossier_(dossier) {
    if (auto erreur = appli::preparer_appli(*application_, dossier)) std::_Exit(3);
  }
  Json appeler(std::string_view nom, const Json& arguments) {
    auto promesse = std::make_shared<std::promise<std::pair<bool, std::string>>>();
    auto futur = promesse->get_future();
    if (!repartiteur_.repondre_commande(nom, arguments.dump(), [promesse](bool succes, std::string t) {
          promesse->set_value({succes, std::move(t)});
        }))
      std::_Exit(4);
    const auto [succes, texte] = futur.get();
    if (!succes) return Json();
    return Json::parse(texte, nullptr, false);
  }
  std::vector<std::string> actes(bool morceaux) {
    std::vector<std::string> ids;
    for (const Json& a : appeler("actes", Json::object()))
      if (a.is_object() && (a["id"].get<std::string>().starts_with("morceau-") == morceaux)) ids.push_back(a["id"]);
    return ids;
  }
  std::vector<std::string> soirees() {
    std::vector<std::string> ids;
    for (const Json& s : appeler("soirees", Json::object()))
      if (s.is_object()) ids.push_back(s["id"]);
    return ids;
  }

 private:
  fs::path dossier_;
  std::shared_ptr<appli::Application> application_ = std::make_shared<appli::Application>();
  appli::Repartiteur repartiteur_{appli::table_du_programme(), application_};
};

// A change of cue marks and lanes that carries its version in both files (a muted lane with no
// blocks: the lane rules keep it).
Json version(const std::string& id, std::uint64_t k) {
  const std::string v = "version-" + std::to_string(k);
  return {{"id", id},
          {"nom", "Acte " + v},
          {"reperes", {{{"t", 0.0}, {"nom", v}, {"scene", Json::object()}, {"fondu", 0.0}}}},
          {"voies", {{{"id", "v1"}, {"nom", v}, {"lampes", {"l1"}}, {"muette", true}, {"blocs", Json::array()}}}}};
}

template <class L>
std::string au_hasard(std::mt19937& h, const L& liste) {
  return liste[std::uniform_int_distribution<std::size_t>(0, liste.size() - 1)(h)];
}

// One command of the family, chosen at random.
void un_pas(Programme& p, Famille f, std::mt19937& h, std::uint64_t k) {
  const int de = std::uniform_int_distribution<int>(0, 5)(h);
  const std::vector<std::string> soirees = p.soirees();
  if (f == Famille::actes) {
    const std::vector<std::string> actes = p.actes(false);
    if (actes.size() < 3 || de == 0) {
      const Json a = p.appeler("creer_acte", {{"nom", "Acte"}, {"musique", "a.wav"}});
      if (a.is_object()) p.appeler("modifier_acte", {{"acte", version(a["id"], k)}});
    } else if (de == 1) {
      p.appeler("acte_a_la_corbeille", {{"id", au_hasard(h, actes)}});
    } else {
      p.appeler("modifier_acte", {{"acte", version(au_hasard(h, actes), k)}});
    }
    return;
  }
  if (soirees.empty()) {
    p.appeler("creer_soiree", {{"nom", "Bal"}});
    return;
  }
  const std::string s = au_hasard(h, soirees);
  const Json vue = p.appeler("lire_soiree", {{"id", s}});
  std::vector<std::string> pieces;
  if (vue.is_object())
    for (const Json& m : vue["morceaux"]) pieces.push_back(m["acte"]);
  if (f == Famille::soirees) {
    if (pieces.size() < 4 || de == 0)
      p.appeler("soiree_ajouter", {{"id", s}, {"musiques", {"a.wav", "b.wav"}}, {"apres", nullptr}});
    else if (de == 1)
      p.appeler("soiree_retirer", {{"id", s}, {"acte", au_hasard(h, pieces)}});
    else
      p.appeler("modifier_acte", {{"acte", version(au_hasard(h, pieces), k)}});
    return;
  }
  if (pieces.size() < 3)
    p.appeler("soiree_ajouter", {{"id", s}, {"musiques", {"a.wav", "b.wav", "a.wav"}}, {"apres", nullptr}});
  else if (de < 2)
    p.appeler("acte_a_la_corbeille", {{"id", au_hasard(h, pieces)}});
  else if (de < 4)
    p.appeler("modifier_acte", {{"acte", version(au_hasard(h, pieces), k)}});
  else
    p.appeler("soiree_a_la_corbeille", {{"id", s}});
}

[[noreturn]] void jouer(const fs::path& dossier, Famille f, unsigned graine, int pret) {
  Programme p(dossier);
  (void)!::write(pret, "!", 1);
  std::mt19937 h(graine);
  for (std::uint64_t k = 1;; ++k) un_pas(p, f, h, k);
}

// The program's next start, in a process of its own.
bool redemarrer(const fs::path& dossier) {
  const pid_t enfant = ::fork();
  if (enfant == 0) {
    auto application = std::make_shared<appli::Application>();
    std::_Exit(appli::preparer_appli(*application, dossier) ? 1 : 0);
  }
  int statut = 0;
  ::waitpid(enfant, &statut, 0);
  return WIFEXITED(statut) && WEXITSTATUS(statut) == 0;
}

bool existe(const fs::path& p) { return fs::exists(fs::symlink_status(p)); }

std::vector<std::string> noms(const fs::path& dossier) {
  std::vector<std::string> n;
  std::error_code e;
  for (const auto& f : fs::directory_iterator(dossier, e)) n.push_back(f.path().filename().string());
  return n;
}

// The version mark of the act file's first cue mark and of the lanes file's first lane ("" for
// none: an act just made, or lights made by the preparation).
std::string marque(const std::string& texte, const char* cle) {
  const Json j = Json::parse(texte, nullptr, false);
  if (!j.is_object() || !j.contains(cle) || !j[cle].is_array() || j[cle].empty()) return "";
  const std::string nom = j[cle][0].value("nom", "");
  return nom.starts_with("version-") ? nom : "";
}

struct Constat {
  int versions_melees = 0;
  int soirees_vers_rien = 0;
  int morceaux_orphelins = 0;
  int coupes_en_deux = 0;
  int intentions = 0;   // records, or their own temporary files, left in the data folder
  int temporaires = 0;  // temporary files of acts and evenings that no record named, kept
};

Constat constater(const fs::path& d) {
  Constat c;
  const fs::path actes = d / "actes", corbeille = actes / "corbeille";
  for (const fs::path& dossier : {actes, corbeille})
    for (const std::string& n : noms(dossier)) {
      if (!n.ends_with(".blocs")) continue;
      const std::string id = n.substr(0, n.size() - 6);
      if (!existe(dossier / (id + ".json"))) {
        ++c.coupes_en_deux;
        continue;
      }
      const std::string a = marque(contenu(dossier / (id + ".json")), "reperes");
      const std::string b = marque(contenu(dossier / n), "voies");
      if (a != b) ++c.versions_melees;
    }
  std::set<std::string> nommes;
  for (const soiree::Soiree& s : soiree::lister_soirees(d).soirees)
    for (const soiree::Morceau& m : s.morceaux) {
      nommes.insert(m.acte);
      if (!existe(spectacle::chemin_acte(d, m.acte))) ++c.soirees_vers_rien;
    }
  // A trashed evening's piece left among the acts. An id freed by the trash may be given again
  // within the same second to a new piece of a live evening: that act is not the trashed one.
  for (const std::string& n : noms(d / "soirees" / "corbeille")) {
    const std::optional<soiree::Soiree> s = soiree::decoder_soiree(contenu(d / "soirees" / "corbeille" / n), "x");
    if (s)
      for (const soiree::Morceau& m : s->morceaux)
        if (existe(spectacle::chemin_acte(d, m.acte)) && !nommes.count(m.acte)) ++c.coupes_en_deux;
  }
  for (const std::string& n : noms(actes))
    if (n.starts_with("morceau-") && n.ends_with(".json") && !nommes.count(n.substr(0, n.size() - 5)))
      ++c.morceaux_orphelins;
  for (const std::string& n : noms(d)) c.intentions += n.starts_with("changement-en-cours");
  for (const fs::path& dossier : {actes, d / "soirees"})
    for (const std::string& n : noms(dossier)) c.temporaires += n.ends_with(".nouveau");
  return c;
}

int nombre_de_coupures() {
  const char* n = std::getenv("ORVANEL_COUPURES");
  return n ? std::max(1, std::atoi(n)) : 7;
}

// Waits for the `rang`-th temporary file or intent record to appear, or `attente_ms`.
void attendre_temporaire(int inotify, int rang, int attente_ms) {
  char tampon[4096];
  while (rang > 0) {
    pollfd p{inotify, POLLIN, 0};
    if (::poll(&p, 1, attente_ms) <= 0) return;
    const ssize_t n = ::read(inotify, tampon, sizeof tampon);
    for (ssize_t i = 0; i < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(tampon + i);
      const std::string nom = e->len ? e->name : "";
      if (nom.ends_with(".nouveau") || nom.starts_with("changement-en-cours")) --rang;
      i += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
}

void vider(int inotify) {
  char tampon[4096];
  pollfd p{inotify, POLLIN, 0};
  while (::poll(&p, 1, 0) > 0 && ::read(inotify, tampon, sizeof tampon) > 0) {
  }
}

}  // namespace

TEST(CoupuresProgramme, LesChangementsCoupesSontFinisAuDemarrageSuivant) {
  const int coupures = nombre_de_coupures();
  for (Famille f : {Famille::actes, Famille::soirees, Famille::corbeille}) {
    SCOPED_TRACE(nom_de(f));
    DossierTemporaire d;
    for (const char* sous : {"actes", "soirees", "musiques"}) fs::create_directories(d.chemin() / sous);
    essai::ecrire_tonalites(son::dossier_musiques(d.chemin()) / "a.wav", 1);
    essai::ecrire_tonalites(son::dossier_musiques(d.chemin()) / "b.wav", 1);
    const int inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(inotify, 0);
    for (const fs::path& p : {d.chemin(), d.chemin() / "actes", d.chemin() / "soirees"})
      ASSERT_GE(::inotify_add_watch(inotify, p.c_str(), IN_CREATE | IN_MOVED_TO), 0);
    std::mt19937 hasard(20261215 + static_cast<unsigned>(f));
    Constat total;
    int sur_temporaire = 0, intentions_trouvees = 0, temporaires_trouves = 0;
    for (int tour = 0; tour < coupures; ++tour) {
      int tube[2];
      ASSERT_EQ(::pipe(tube), 0);
      const pid_t enfant = ::fork();
      ASSERT_GE(enfant, 0);
      if (enfant == 0) {
        ::close(tube[0]);
        jouer(d.chemin(), f, hasard(), tube[1]);
      }
      ::close(tube[1]);
      char signe = 0;
      ASSERT_EQ(::read(tube[0], &signe, 1), 1) << "the program did not start";
      ::close(tube[0]);
      vider(inotify);
      if (tour % 2 == 0) {
        ++sur_temporaire;
        attendre_temporaire(inotify, std::uniform_int_distribution<int>(1, 12)(hasard), 3000);
      } else {
        ::usleep(std::uniform_int_distribution<int>(0, 400000)(hasard));
      }
      ::kill(enfant, SIGKILL);
      int statut = 0;
      ::waitpid(enfant, &statut, 0);
      for (const fs::path& p : {d.chemin(), d.chemin() / "actes", d.chemin() / "soirees"})
        for (const std::string& n : noms(p)) {
          intentions_trouvees += n.starts_with("changement-en-cours") && n.ends_with(".json");
          temporaires_trouves += n.ends_with(".nouveau");
        }
      // The roll forward alone leaves no orphan piece (the start's sweep is only for older crashes).
      commun::reprendre_changements(d.chemin());
      const Constat avant_demarrage = constater(d.chemin());
      EXPECT_EQ(avant_demarrage.morceaux_orphelins, 0) << "tour " << tour;
      ASSERT_TRUE(redemarrer(d.chemin()));
      const Constat c = constater(d.chemin());
      EXPECT_EQ(c.versions_melees, 0) << "tour " << tour;
      EXPECT_EQ(c.soirees_vers_rien, 0) << "tour " << tour;
      EXPECT_EQ(c.morceaux_orphelins, 0) << "tour " << tour;
      EXPECT_EQ(c.coupes_en_deux, 0) << "tour " << tour;
      EXPECT_EQ(c.intentions, 0) << "tour " << tour;
      total.versions_melees += c.versions_melees;
      total.soirees_vers_rien += c.soirees_vers_rien;
      total.morceaux_orphelins += c.morceaux_orphelins + avant_demarrage.morceaux_orphelins;
      total.coupes_en_deux += c.coupes_en_deux;
      total.intentions += c.intentions;
      total.temporaires = c.temporaires;
    }
    ::close(inotify);
    const std::size_t actes = noms(d.chemin() / "actes").size(), rangees = noms(d.chemin() / "actes" / "corbeille").size();
    std::printf("coupures %s: %d kills (%d on a temporary file), %d intent records and %d temporary files found "
                "at the kill; after the next start: %d mixed versions, %d evenings naming a missing act, %d orphan "
                "pieces, %d split items, %d intent records; %d temporary files kept at the end; %zu names in actes/, "
                "%zu in its trash\n",
                nom_de(f), coupures, sur_temporaire, intentions_trouvees, temporaires_trouves, total.versions_melees,
                total.soirees_vers_rien, total.morceaux_orphelins, total.coupes_en_deux, total.intentions, total.temporaires, actes,
                rangees);
    std::fflush(stdout);
  }
}
