// Files, child processes and absent disks for the tests of changes cut by a crash.
#include "aide_coupures.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <memory>
#include <optional>

#include "appli/application.h"
#include "programme/preparation.h"
#include "programme/table_du_programme.h"
#include "soiree/fichier_soiree.h"
#include "spectacle/fichier_acte.h"
#include "spectacle/pistes.h"

namespace fs = std::filesystem;

namespace essai {

spectacle::Acte acte_pose(const std::string& id, const std::string& nom) {
  spectacle::Acte a;
  a.id = id;
  a.nom = nom;
  a.musique = "m.wav";
  a.duree = 4;
  a.aLaMain = true;
  return a;
}

std::vector<spectacle::Voie> voies_posees(const std::string& nom) {
  spectacle::Voie v;
  v.id = "v1";
  v.nom = nom;
  v.lampes = {"l1"};
  v.muette = true;  // kept without blocks
  return {v};
}

void poser_acte(const fs::path& d, const std::string& id, const std::string& nom) {
  ASSERT_FALSE(spectacle::ecrire_acte(d, acte_pose(id, nom)));
  // Reached only when the act was written: a failed ASSERT returns from this helper, though not
  // from the test that called it.
  ASSERT_FALSE(spectacle::ecrire_pistes(d, id, voies_posees(nom)));
}

void poser_soiree(const fs::path& d, const std::vector<std::string>& actes) {
  soiree::Soiree s = soiree::nouvelle_soiree();
  s.id = kSoiree;
  s.nom = "Bal";
  for (const std::string& a : actes) s.morceaux.push_back(soiree::Morceau{a, 4, false, false, false, std::nullopt});
  ASSERT_FALSE(soiree::ecrire_soiree(d, s));
}

std::vector<std::string> pieces(const fs::path& fichier) {
  const std::optional<soiree::Soiree> s = soiree::decoder_soiree(contenu(fichier), kSoiree);
  // Stays empty when the evening cannot be decoded, so a caller cannot tell that from an evening
  // without pieces.
  std::vector<std::string> a;
  if (s)
    for (const soiree::Morceau& m : s->morceaux) a.push_back(m.acte);
  return a;
}

// The link itself is looked at, not its target: a link that leads nowhere still counts as
// existing, which matters while the disk is absent.
bool existe(const fs::path& p) { return fs::exists(fs::symlink_status(p)); }

nlohmann::json voie_nommee(const std::string& nom) {
  // The pairs become a JSON object because each starts with a string. `json::array()` is needed
  // for the empty list, which bare braces cannot express.
  return {{"id", "v1"}, {"nom", nom}, {"lampes", {"l1"}}, {"muette", true}, {"blocs", nlohmann::json::array()}};
}

Programme::Programme(const fs::path& dossier) {
  // Status 2 tells the waiting parent that the setup failed, without unwinding into the test
  // framework.
  if (appli::preparer_appli(application_, dossier)) ::_exit(2);
  // The handle's deleter does nothing, since the application is a member of this object and ends
  // with it. The handle is made only after the setup, so the setup finds no shared owner.
  poignee_ = std::shared_ptr<appli::Application>(&application_, [](appli::Application*) {});
  repartiteur_ = std::make_unique<appli::Repartiteur>(appli::table_du_programme(), poignee_);
}

Reponse Programme::repondre(const Envoi& a) {
  // Shared with the callback, so the promise lives as long as whichever side needs it last.
  auto promesse = std::make_shared<std::promise<Reponse>>();
  auto futur = promesse->get_future();
  // A name the program does not know gets no answer: it is told as a refusal.
  if (!repartiteur_->repondre_commande(a.commande, a.arguments.dump(), [promesse](bool succes, std::string texte) {
        promesse->set_value(Reponse{succes, std::move(texte)});
      }))
    return Reponse{false, "command " + a.commande + " not found"};
  // Waits here until the callback has set the answer.
  return futur.get();
}

void Programme::tuer_apres(std::size_t k, std::string nom) {
  // `n` lives inside the lambda and counts only the steps that pass the name filter: with `k` = 2
  // and a name, two steps of that name go by and the third kills. SIGKILL cannot be caught, so no
  // destructor runs and no buffer is flushed, as in a real crash.
  appli().apres_etape_fichiers = [n = std::size_t{0}, k, nom](std::string_view etape) mutable {
    if (!nom.empty() && etape != nom) return;
    if (n++ == k) ::raise(SIGKILL);
  };
}

int dans_un_enfant(const std::function<void()>& travail) {
  const pid_t enfant = ::fork();
  if (enfant == 0) {
    try {
      travail();
    } catch (...) {
      ::_exit(98);  // never back into the test framework from a child
    }
    ::_exit(0);
  }
  int statut = 0;
  ::waitpid(enfant, &statut, 0);
  // This is the raw status from `waitpid`: decode it with WIFEXITED and WEXITSTATUS, or
  // WIFSIGNALED for a child killed by `tuer_apres`.
  return statut;
}

void redemarrer(const fs::path& dossier) {
  const int statut = dans_un_enfant([&] {
    // Owned by a shared handle from the start, unlike the member in `Programme`. The process then
    // ends as soon as the setup returns, without destroying it.
    auto application = std::make_shared<appli::Application>();
    ::_exit(appli::preparer_appli(*application, dossier) ? 1 : 0);
  });
  ASSERT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0);
}

std::vector<std::string> restes(const fs::path& d, const std::function<bool(const std::string&)>& garder) {
  std::vector<std::string> r;
  for (const fs::path& dossier : {d, d / "actes", d / "soirees"}) {
    std::error_code e;
    // With the error code, a folder that is missing or behind a dead link gives an empty range
    // instead of throwing, so it adds no names.
    for (const auto& f : fs::directory_iterator(dossier, e)) {
      const std::string nom = f.path().filename().string();
      if (garder(nom)) r.push_back(nom);
    }
  }
  return r;
}

bool intention_ou_la_sienne(const std::string& nom) { return nom.starts_with("changement-en-"); }
bool temporaire(const std::string& nom) { return nom.ends_with(".nouveau"); }

namespace {

// Renames the folder that holds the targets, for instance `disque` to `disque-absent`, and the
// links into it then lead nowhere. The list must not be empty, and the targets must share one
// parent, as only the first one's is moved.
void retirer_disque(const std::vector<fs::path>& cibles) {
  fs::rename(cibles.front().parent_path(), cibles.front().parent_path().string() + "-absent");
}
void remettre_disque(const std::vector<fs::path>& cibles) {
  fs::rename(cibles.front().parent_path().string() + "-absent", cibles.front().parent_path());
}
// Each target is set aside under "-absent" and an empty folder takes its name, so the links still
// resolve but show nothing.
void vider_points_de_montage(const std::vector<fs::path>& cibles) {
  for (auto it = cibles.rbegin(); it != cibles.rend(); ++it)
    if (fs::exists(*it)) {
      fs::rename(*it, it->string() + "-absent");
      fs::create_directory(*it);
    }
}
void remonter_points_de_montage(const std::vector<fs::path>& cibles) {
  for (const fs::path& c : cibles)
    if (fs::exists(c.string() + "-absent")) {
      // Removes only an empty folder: it throws if something was written there while the disk was
      // away, so such a write does not go unnoticed.
      fs::remove(c);
      fs::rename(c.string() + "-absent", c);
    }
}

}  // namespace

std::vector<Absence> absences() {
  return {{"links to nothing", retirer_disque, remettre_disque},
          {"empty mount points", vider_points_de_montage, remonter_points_de_montage}};
}

}  // namespace essai
