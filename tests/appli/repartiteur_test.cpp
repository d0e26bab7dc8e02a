// The dispatcher over a table of test commands: matching, answering exactly once, the modes,
// argument failures, refusals and hard failures.
#include "appli/repartiteur.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

#include "aide_reponses.h"
#include "appli/appli.h"
#include "commun/protege.h"

namespace {

using appli::Appel;
using appli::Commande;
using appli::Mode;
using appli::Resultat;

// A shared state of the tests, registered like `Appli`.
struct EtatEssai {
  // `casser_verrou` breaks this lock by throwing while it holds it, and `lire_verrou` then shows
  // what later callers get.
  commun::Protege<int> valeur{0};
  std::promise<void> feu;
  // Built from `feu`, so it must stay declared after it: members are initialised in declaration
  // order.
  std::shared_future<void> attente = feu.get_future().share();
};

// Turns the thread's identity into an integer, so that it can travel as a JSON argument and be
// compared by `en_tache`.
std::uint64_t numero_du_fil() { return std::hash<std::thread::id>()(std::this_thread::get_id()); }

// Reads `a` before `b`, and this order can be seen from outside: when both are bad, the failure
// names `a`.
Resultat lire_deux(Appel& appel) {
  const std::string a = appel.arguments().texte("a");
  const std::uint64_t b = appel.arguments().compte("b");
  return nlohmann::json{{"a", a}, {"b", b}};
}
Resultat refuser(Appel&) { return Resultat::refus("Ce n'est pas possible."); }
Resultat rien(Appel&) { return {}; }
Resultat tomber(Appel&) { throw std::runtime_error("panne du corps"); }
// The call to `appli()` matters for its failure alone: with no `Appli` registered the command ends
// there, and `true` is answered only once there is one.
Resultat lire_etat(Appel& appel) {
  (void)appel.appli();
  return nlohmann::json(true);
}
Resultat casser_verrou(Appel& appel) {
  auto etat = appel.poignee().trouver<EtatEssai>();
  // The guard is still alive when the exception leaves the function, so it is destroyed by the
  // unwinding. That is the situation `lire_verrou` is later expected to report as a broken lock.
  auto g = etat->valeur.verrouiller();
  *g = 1;
  throw std::runtime_error("panne sous le verrou");
}
Resultat lire_verrou(Appel& appel) {
  auto etat = appel.poignee().trouver<EtatEssai>();
  return nlohmann::json(*etat->valeur.verrouiller());
}
// Tells whether it runs on the caller's thread (given as `appelant`) or on another one.
Resultat en_tache(Appel& appel) {
  // `x` is read before `appelant`, so a call with a bad `x` and no `appelant` at all fails on `x`.
  const std::string x = appel.arguments().texte("x");
  const bool ailleurs = appel.arguments().compte("appelant") != numero_du_fil();
  return nlohmann::json(x + (ailleurs ? " (tâche)" : " (appelant)"));
}
// Holds its thread until the test sets `feu`, which keeps the call unanswered for as long as the
// test wants.
Resultat attendre_feu(Appel& appel) {
  appel.poignee().trouver<EtatEssai>()->attente.wait();
  return nlohmann::json("parti");
}
// `bloquer` hands back either a value or the cause of a failure, so `valeur` is dereferenced only
// after `reussi()`.
Resultat calcul_lourd(Appel& appel) {
  const std::uint64_t n = appel.arguments().compte("n");
  auto issue = appel.bloquer([n] { return n * 2; });
  if (!issue.reussi()) return Resultat::refus("Calcul interrompu (" + issue.cause + ").");
  return nlohmann::json(*issue.valeur);
}
Resultat calcul_en_panne(Appel& appel) {
  // The explicit `int` is needed: a body that only throws would be deduced as returning void, and
  // there would be no value to turn into JSON below. The exception's text comes back as
  // `issue.cause`.
  auto issue = appel.bloquer([]() -> int { throw std::runtime_error("disque illisible"); });
  if (!issue.reussi()) return Resultat::refus("Calcul interrompu (" + issue.cause + ").");
  return nlohmann::json(*issue.valeur);
}

constexpr std::array kCommandes = {
    Commande{"lire_deux", Mode::Synchrone, lire_deux},
    Commande{"refuser", Mode::Synchrone, refuser},
    Commande{"rien_du_tout", Mode::Synchrone, rien},
    Commande{"tomber", Mode::Synchrone, tomber},
    Commande{"lire_etat", Mode::Synchrone, lire_etat},
    Commande{"casser_verrou", Mode::Synchrone, casser_verrou},
    Commande{"lire_verrou", Mode::Synchrone, lire_verrou},
};
constexpr std::array kTaches = {
    Commande{"en_tache", Mode::Asynchrone, en_tache},
    Commande{"attendre_feu", Mode::Asynchrone, attendre_feu},
    Commande{"calcul_lourd", Mode::AsynchroneBloquant, calcul_lourd},
    Commande{"calcul_en_panne", Mode::AsynchroneBloquant, calcul_en_panne},
};

// Members are destroyed in reverse order, so the dispatcher goes first, before the application,
// the host and the recorder it may still be using.
class Repartiteur : public ::testing::Test {
 protected:
  Repartiteur() { application->poser_hote(hote); }

  // Calls the command and answers whether it was taken; the answers go to `reponses`.
  bool appeler(std::string_view nom, std::string_view arguments = "{}") {
    return repartiteur.repondre_commande(nom, arguments, reponses.canal());
  }
  // The only answer of call `i`.
  essai::ReponseNotee seule(std::size_t i) {
    // The count check is not fatal, so an unanswered call gets a placeholder instead of reading
    // the front of an empty list. An answer given twice fails the check too.
    const auto r = reponses.de(i);
    EXPECT_EQ(r.size(), 1u) << "call " << i;
    return r.empty() ? essai::ReponseNotee{false, "<none>"} : r.front();
  }

  essai::Reponses reponses;  // outlives the dispatcher, which may answer as it goes
  essai::HoteEssai hote;
  std::shared_ptr<appli::Application> application = std::make_shared<appli::Application>();
  appli::Repartiteur repartiteur{appli::TableCommandes({kCommandes, kTaches}), application};
};

// Near misses of real names: a letter less, a letter more, another case, a bare prefix, a prefix
// added. The empty name, `lire` (4 letters) and the 23-letter name also fall outside the lengths a
// table accepts.
TEST_F(Repartiteur, UnNomAUneLettrePresNEstPasUneCommande) {
  for (std::string_view nom : {"lire_deu", "lire_deuxx", "lire_deuX", "Lire_deux", "", "lire",
                               "calcul_en_panne_calcul_", "plugin:lire_deux"}) {
    EXPECT_FALSE(appeler(nom)) << nom;
  }
  // An untaken name must leave its channel unused, since the caller learns of it from the returned
  // `false`.
  EXPECT_EQ(reponses.total(), 0u);
  EXPECT_TRUE(appeler("lire_deux", R"({"a":"x","b":1})"));
}

TEST_F(Repartiteur, UneCommandeSynchroneRepondAvantDeRendreLaMain) {
  ASSERT_TRUE(appeler("lire_deux", R"({"b":7,"a":"été"})"));
  ASSERT_TRUE(appeler("refuser"));
  ASSERT_TRUE(appeler("rien_du_tout"));
  // Nothing is awaited before this count: the three answers must already be there when the calls
  // return.
  EXPECT_EQ(reponses.total(), 3u);
  const auto a = seule(0);
  EXPECT_TRUE(a.succes);
  // Compared as parsed JSON, so the order of the keys in the answer does not matter here.
  EXPECT_EQ(nlohmann::json::parse(a.texte), (nlohmann::json{{"a", "été"}, {"b", 7}}));
  EXPECT_FALSE(seule(1).succes);
  EXPECT_EQ(seule(1).texte, "Ce n'est pas possible.");
  EXPECT_TRUE(seule(2).succes);
  EXPECT_EQ(seule(2).texte, "null");
}

TEST_F(Repartiteur, LePremierArgumentIllisibleArreteLAppelEtNommeSaCle) {
  appeler("lire_deux", R"({"a":5,"b":-1})");
  appeler("lire_deux", R"({"a":"x","b":2.5})");
  appeler("lire_deux", R"({"a":"x"})");
  // `rfind(text, 0) == 0` is a test of the prefix: what follows "invalid type" is left open. Here
  // `b` is bad as well (-1), but `a` is read first and is the one named.
  EXPECT_EQ(seule(0).texte.rfind("invalid args `a` for command `lire_deux`: invalid type", 0), 0u)
      << seule(0).texte;
  EXPECT_EQ(seule(1).texte.rfind("invalid args `b` for command `lire_deux`: invalid type", 0), 0u)
      << seule(1).texte;
  EXPECT_EQ(seule(2).texte,
            "invalid args `b` for command `lire_deux`: command lire_deux missing required key b");
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(seule(i).succes);
}

TEST_F(Repartiteur, UnEtatNonEnregistreEchoueAvecLeTexteDuPont) {
  appeler("lire_etat");
  EXPECT_EQ(seule(0).texte, "state not managed for field `state` on command `lire_etat`");
  // Registered after the dispatcher was built and had already answered: the state is looked up at
  // each call, so the same command now succeeds.
  application->enregistrer(std::make_shared<appli::Appli>(appli::DepartAppli{"/tmp"}));
  appeler("lire_etat");
  EXPECT_TRUE(seule(1).succes);
}

TEST_F(Repartiteur, UnCorpsQuiTombeOuUnVerrouCasseDonnentUnEchecGraveSansArreterLeProgramme) {
  application->enregistrer(std::make_shared<EtatEssai>());
  appeler("tomber");
  appeler("casser_verrou");
  appeler("lire_verrou");
  appeler("lire_verrou");
  EXPECT_EQ(seule(0).texte, "Erreur interne dans la commande tomber (panne du corps).");
  EXPECT_EQ(seule(1).texte, "Erreur interne dans la commande casser_verrou (panne sous le verrou).");
  // The expected text is built from the same exception type the lock throws, so the test does not
  // repeat its wording.
  const std::string casse = appli::texte_echec_grave("lire_verrou", commun::VerrouCasse().what());
  EXPECT_EQ(seule(2).texte, casse);
  EXPECT_EQ(seule(3).texte, casse);  // never repaired
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(seule(i).succes);
}

// Sixty calls, fifteen of each of four kinds, are sent without waiting in between. Their answers
// may come in any order, but are looked up by the index of the call.
TEST_F(Repartiteur, LesCommandesAsynchronesRepondentChacuneUneFois) {
  constexpr std::size_t kAppels = 60;
  const std::string ici = R"({"x":"a","appelant":)" + std::to_string(numero_du_fil()) + "}";
  for (std::size_t i = 0; i < kAppels; ++i) {
    switch (i % 4) {
      case 0: appeler("en_tache", ici); break;
      case 1: appeler("en_tache", R"({"x":1})"); break;          // bad argument
      case 2: appeler("calcul_lourd", R"({"n":21})"); break;
      case 3: appeler("calcul_en_panne"); break;
    }
  }
  // Waiting for sixty answers does not prove one per call, as a double could hide a missing one.
  // `seule` checks that below, call by call.
  ASSERT_TRUE(reponses.attendre(kAppels));
  for (std::size_t i = 0; i < kAppels; ++i) {
    const auto r = seule(i);
    switch (i % 4) {
      case 0:
        EXPECT_TRUE(r.succes);
        // The delimiter `x` is needed because the text itself contains `)"`, which would end a
        // plain raw string.
        EXPECT_EQ(r.texte, R"x("a (tâche)")x");
        break;
      case 1:
        EXPECT_FALSE(r.succes);
        EXPECT_EQ(r.texte.rfind("invalid args `x` for command `en_tache`: invalid type", 0), 0u);
        break;
      case 2:
        EXPECT_TRUE(r.succes);
        EXPECT_EQ(r.texte, "42");
        break;
      case 3:
        EXPECT_FALSE(r.succes);
        EXPECT_EQ(r.texte, "Calcul interrompu (disque illisible).");
        break;
    }
  }
}

TEST_F(Repartiteur, UneCommandeAsynchroneRendLaMainEtRepondDepuisSaTache) {
  auto etat = std::make_shared<EtatEssai>();
  application->enregistrer(etat);
  ASSERT_TRUE(appeler("attendre_feu"));
  // The call is taken although its arguments are not JSON: for an asynchronous command, `true`
  // says that the name is known, not that the arguments are good.
  ASSERT_TRUE(appeler("en_tache", "pas du json"));  // its bad argument is the task's to report
  // The one answer awaited can only be that of the second call, because the first is held by
  // `feu`. The second must therefore run without waiting for the first to end.
  ASSERT_TRUE(reponses.attendre(1));
  EXPECT_TRUE(reponses.de(0).empty());  // still waiting in its task
  const auto r = seule(1);
  EXPECT_FALSE(r.succes);
  EXPECT_EQ(r.texte.rfind("invalid args `x` for command `en_tache`: ", 0), 0u) << r.texte;
  etat->feu.set_value();
  ASSERT_TRUE(reponses.attendre(2));
  EXPECT_EQ(seule(0).texte, R"("parti")");
}

// The accepted lengths run from 5 to 22: the names of 4 and 23 letters are refused, while those of
// exactly 5 and 22 pass.
TEST(TableCommandes, RefuseUnNomHorsDesLongueursOuDonneDeuxFois) {
  constexpr std::array court = {Commande{"abcd", Mode::Synchrone, rien}};
  constexpr std::array long_ = {Commande{"abcdefghijklmnopqrstuvw", Mode::Synchrone, rien}};
  constexpr std::array bornes = {Commande{"abcde", Mode::Synchrone, rien},
                                 Commande{"abcdefghijklmnopqrstuv", Mode::Synchrone, rien}};
  EXPECT_THROW(appli::TableCommandes({court}), std::logic_error);
  EXPECT_THROW(appli::TableCommandes({long_}), std::logic_error);
  // Each table is valid by itself; it is the same name coming from two tables that is refused.
  EXPECT_THROW(appli::TableCommandes({bornes, bornes}), std::logic_error);
  const appli::TableCommandes t({bornes, kCommandes});
  // Joins 2 and 7 commands, so 9. The longest accepted name must also be found, not merely stored.
  EXPECT_EQ(t.taille(), bornes.size() + kCommandes.size());
  EXPECT_NE(t.trouver("abcdefghijklmnopqrstuv"), nullptr);
}

}  // namespace
