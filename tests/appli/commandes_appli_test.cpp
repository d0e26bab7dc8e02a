// The core as the host sees it: the setup, the program's table and the shell's own commands.
#include "appli/coeur.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "aide_reponses.h"
#include "appli/explorateur.h"
#include "commandes/appli.h"
#include "programme/table_du_programme.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A fresh temporary folder, removed at the end.
struct DossierTemporaire {
  fs::path chemin;
  DossierTemporaire() {
    // Kept in a modifiable string because `mkdtemp` replaces the six X in place with the name it
    // creates.
    std::string modele = (fs::temp_directory_path() / "orvanel-appli-XXXXXX").string();
    chemin = ::mkdtemp(modele.data());
  }
  ~DossierTemporaire() {
    // The overload with an error code is used so that a failed removal does not throw out of the
    // destructor.
    std::error_code e;
    fs::remove_all(chemin, e);
  }
};

// Each test gets a new fixture, so answers and call numbers start from zero. The core is declared
// after the recorder and the host and is therefore destroyed before them, while what it refers to
// still exists.
class Coeur : public ::testing::Test {
 protected:
  essai::ReponseNotee appeler(std::string_view nom, std::string_view arguments = "{}") {
    const std::size_t avant = reponses.total();
    EXPECT_TRUE(coeur->repondre_commande(nom, arguments, reponses.canal())) << nom;
    // Checked right after the call, with no wait: one answer exactly must have come on the calling
    // thread or at least before the return. Commands that answer later go through `appeler_tache`.
    EXPECT_EQ(reponses.total(), avant + 1) << nom << " answers before returning";
    // `appels` must advance in step with `canal()`, because it is the number of the channel just
    // made. A test that calls `canal()` by itself and then uses this helper would read the wrong
    // call.
    const auto r = reponses.de(appels++);
    // A call without an answer gives a recognisable failure value, so the test goes on to its own
    // assertions rather than reading an empty list.
    return r.empty() ? essai::ReponseNotee{false, "<none>"} : r.back();
  }
  // A command that answers from a task of its own: its answer is awaited (20 s at most).
  essai::ReponseNotee appeler_tache(std::string_view nom) {
    const std::size_t avant = reponses.total();
    EXPECT_TRUE(coeur->repondre_commande(nom, "{}", reponses.canal())) << nom;
    // The wait is on the total of all calls, so it fits one pending command at a time; with two,
    // the answer of the other could end it.
    EXPECT_TRUE(reponses.attendre(avant + 1)) << nom << " does not answer";
    const auto r = reponses.de(appels++);
    return r.empty() ? essai::ReponseNotee{false, "<none>"} : r.back();
  }
  // `ASSERT_EQ` leaves this helper only, so after a failed setup the body of the test still runs.
  void preparer(const fs::path& dossier) { ASSERT_EQ(coeur->preparer(hote, dossier), std::nullopt); }

  essai::Reponses reponses;
  essai::HoteEssai hote;
  std::unique_ptr<appli::Coeur> coeur = appli::creer_coeur();
  std::size_t appels = 0;
  DossierTemporaire temporaire;
};

TEST_F(Coeur, SansDossierDeDonneesLeDemarrageEchoue) {
  const auto erreur = coeur->preparer(hote, fs::path());
  ASSERT_TRUE(erreur.has_value());
  // The failed setup registers no state. The command name is still taken afterwards, but the
  // answer is the missing-state text rather than a path.
  EXPECT_EQ(*erreur, "Le dossier des données de Orvanel est introuvable.");
  EXPECT_EQ(appeler("dossier_donnees").texte,
            "state not managed for field `state` on command `dossier_donnees`");
}

TEST_F(Coeur, LaPreparationNeSeFaitQuUneFois) {
  preparer(temporaire.chemin / "premier");
  // The second call must also report success, yet leave the first folder in place, as the answer
  // below shows.
  preparer(temporaire.chemin / "second");
  EXPECT_EQ(nlohmann::json::parse(appeler("dossier_donnees").texte),
            (temporaire.chemin / "premier").string());
}

TEST_F(Coeur, VersionRepondMemeAvantLaPreparation) {
  const auto r = appeler("version");
  EXPECT_TRUE(r.succes);
  // Answers are JSON texts, hence the quotes inside the expected string.
  EXPECT_EQ(r.texte, R"("0.14.5")");
}

TEST_F(Coeur, QuitterDemandeLaFinAvecLeCodeZeroEtRepondNull) {
  preparer(temporaire.chemin);
  // The unknown key checks that a command without arguments does not refuse extra ones.
  const auto r = appeler("quitter", R"({"ignore":1})");
  EXPECT_TRUE(r.succes);
  EXPECT_EQ(r.texte, "null");
  // Comparing the whole list proves both the code and that the host was asked once.
  EXPECT_EQ(hote.codes_fin, std::vector<int>{0});
  coeur->traiter_fin();
  coeur->traiter_fin();  // runs once, whichever way the run ends
}

TEST_F(Coeur, LesNomsVoisinsDesCommandesNeSontPasPris) {
  // Names one letter short, one letter long, in capitals or with a prefix: the lookup must match
  // the whole name, case included.
  for (std::string_view nom :
       {"quitte", "quitterr", "versio", "versions", "dossier_donnee", "dossier_donneesx",
        "ouvrir_dossier_donnee", "ouvrir_dossier_donneess", "QUITTER", "plugin:quitter"}) {
    EXPECT_FALSE(coeur->repondre_commande(nom, "{}", reponses.canal())) << nom;
  }
  // A refused name must leave its channel unused; `false` is the whole reply.
  EXPECT_EQ(reponses.total(), 0u);
}

TEST_F(Coeur, LaTableDuProgrammeNeTientQueLesCommandesConstruites) {
  const auto table = appli::table_du_programme();
  // The names below are checked for presence only, so this count is what reveals an added command.
  // It has to change together with the table.
  EXPECT_EQ(table.taille(), 79u);
  for (std::string_view nom : {"quitter", "version", "dossier_donnees", "ouvrir_dossier_donnees", "donnees",
                               "enregistrer", "sauvegardes", "restaurer", "bibliotheque", "verifier_fiche",
                               "adresse_libre", "boitier_etat", "boitier_essayer", "boitier_choisir",
                               "boitier_catalogue", "boitier_reseau", "boitier_resume", "appliquer", "plein_feu",
                               "eteindre", "strobe", "essai", "rotations_possibles", "rotation", "apercu", "general",
                               "allure", "essai_brut", "reperer", "ambiances_de_depart", "rythme_arret",
                               "analyser_musique", "proposer_synchro", "musiques", "volume", "choisir_musique",
                               "choisir_musiques", "importer_deposees", "ecoute_appareils", "ecoute_debut",
                               "ecoute_regler", "actes", "en_attente", "refus_en_attente", "abandonner_attente", "creer_acte",
                               "acte_a_la_corbeille", "modifier_acte",
                               "essayer_acte", "ouvrir_acte", "lecture", "arret", "aller_a", "suivre_acte",
                               "ajouter_repere", "maj_verifier", "maj_installer", "repetition_ouvrir",
                               "repetition_etat", "repetition_lecture", "repetition_aller", "repetition_volume",
                               "repetition_fermer", "soirees", "creer_soiree", "lire_soiree", "modifier_soiree",
                               "soiree_retirer", "soiree_synchro", "soiree_ajouter", "soiree_jouer",
                               "soiree_suivant", "soiree_precedent", "soiree_a_la_corbeille"})
    EXPECT_NE(table.trouver(nom), nullptr) << nom;
}

TEST_F(Coeur, DossierDonneesRendLeCheminEntierEnTexte) {
  // Accents, a double space and parentheses must survive the passage through JSON unchanged.
  const fs::path dossier = temporaire.chemin / "Données de Zoé  (été)";
  preparer(dossier);
  const auto r = appeler("dossier_donnees");
  ASSERT_TRUE(r.succes) << r.texte;
  EXPECT_EQ(nlohmann::json::parse(r.texte), dossier.string());
}

TEST_F(Coeur, UnCheminQuiNEstPasDuTexteEstMontreAvecLeCaractereDeRemplacement) {
  // The literals are split because a hexadecimal escape takes every hex digit that follows, and
  // `b` is one. The byte E9 announces a longer UTF-8 sequence that `b` cannot continue, so E9
  // alone is replaced by U+FFFD (EF BF BD) and `b` is kept.
  EXPECT_EQ(appli::texte_du_chemin("/home/a\xE9" "b/\xFF"), "/home/a\xEF\xBF\xBD" "b/\xEF\xBF\xBD");
  preparer(temporaire.chemin / "caf\xE9");
  const auto r = appeler("dossier_donnees");
  ASSERT_TRUE(r.succes) << r.texte;
  EXPECT_EQ(nlohmann::json::parse(r.texte), temporaire.chemin.string() + "/caf\xEF\xBF\xBD");
}

// Puts a directory first on PATH for the length of a test.
struct CheminProgrammes {
  // Copied before the constructor changes the variable, since the pointer from `getenv` may no
  // longer be valid after `setenv`.
  std::string ancien = std::getenv("PATH") ? std::getenv("PATH") : "";
  explicit CheminProgrammes(const fs::path& premier) {
    ::setenv("PATH", (premier.string() + ":" + ancien).c_str(), 1);
  }
  ~CheminProgrammes() { ::setenv("PATH", ancien.c_str(), 1); }
};

// The arguments of each run of the fake file manager, once `n` runs have ended (20 s at most).
std::vector<std::vector<std::string>> lancements(const fs::path& journaux, std::size_t n) {
  std::vector<std::vector<std::string>> runs;
  // 2000 turns of 10 ms make the 20 s. When they run out, the list is returned shorter than `n`,
  // so callers check its size.
  for (int essai = 0; essai < 2000 && runs.size() < n; ++essai) {
    std::this_thread::sleep_for(10ms);
    // Each turn reads the whole directory again; without this, runs seen earlier would be counted
    // twice.
    runs.clear();
    for (const auto& f : fs::directory_iterator(journaux)) {
      // A run still being written has this suffix; the script renames its file once complete, so
      // partial arguments are never read.
      if (f.path().extension() == ".tmp") continue;
      std::ifstream lu(f.path());
      std::vector<std::string> lignes;
      for (std::string l; std::getline(lu, l);) lignes.push_back(l);
      runs.push_back(lignes);
    }
  }
  return runs;
}

TEST_F(Coeur, OuvrirDossierDonneesLanceLeGestionnaireAvecLeDossierPourSeulArgument) {
  const fs::path bin = temporaire.chemin / "bin";
  const fs::path journaux = temporaire.chemin / "journaux";
  fs::create_directory(bin);
  fs::create_directory(journaux);
  // A descriptor of this program that the file manager must not inherit.
  const int temoin = ::open(journaux.c_str(), O_RDONLY | O_DIRECTORY);
  // Above the standard streams, which a child normally has anyway. It is opened without the
  // close-on-exec flag, so it would reach the file manager unless the launcher stops it.
  ASSERT_GE(temoin, 3);
  {
    // Writes its arguments, one per line, to a file of its own, then moves it into place;
    // the line "fd-herite" tells that it got the descriptor above.
    std::ofstream s(bin / "xdg-open");
    // `$$` is the process number of the shell: it gives the two runs separate files and lets the
    // script look up its own descriptors under `/proc`.
    s << "#!/bin/sh\n"
         "f='" << journaux.string() << "/run.'$$\n"
         "{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done\n"
         "  [ -e /proc/$$/fd/" << temoin << " ] && echo fd-herite; } > \"$f.tmp\"\n"
         "mv \"$f.tmp\" \"$f\"\n";
  }
  // The block above has closed the file by now; Linux refuses to execute a file that is still open
  // for writing.
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  const CheminProgrammes chemin(bin);

  // Spaces, a quote, `;`, `$(...)` and `*` would be split or expanded if the path went through a
  // shell command line. Only a path passed as one plain argument comes back identical.
  const fs::path dossier = temporaire.chemin / "Mes données  d'été; $(echo non) *";
  preparer(dossier);
  for (int i = 0; i < 2; ++i) {
    const auto r = appeler_tache("ouvrir_dossier_donnees");
    EXPECT_TRUE(r.succes) << r.texte;
    EXPECT_EQ(r.texte, "null");
  }
  const auto runs = lancements(journaux, 2);
  ASSERT_EQ(runs.size(), 2u);
  // Equality with a one-element list also covers the descriptor: an inherited one would add the
  // line `fd-herite` as a second element.
  for (const auto& arguments : runs) EXPECT_EQ(arguments, std::vector<std::string>{dossier.string()});
  ::close(temoin);
}

TEST_F(Coeur, SansGestionnaireDeFichiersLaCommandeEchoueAvecLaCauseDuSysteme) {
  // An empty directory as the whole PATH makes `xdg-open` impossible to find, even where it is
  // installed.
  const fs::path vide = temporaire.chemin / "vide";
  fs::create_directory(vide);
  const std::string ancien = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", vide.c_str(), 1);
  preparer(temporaire.chemin);
  const auto r = appeler_tache("ouvrir_dossier_donnees");
  ::setenv("PATH", ancien.c_str(), 1);
  EXPECT_FALSE(r.succes);
  const std::string debut = "Le dossier ne s'ouvre pas (", fin = ").";
  // Strictly greater, so the cause between the parentheses cannot be empty; it also keeps the
  // `substr` positions below within the text. The cause comes from the system, so just the words
  // around it are compared.
  ASSERT_GT(r.texte.size(), debut.size() + fin.size()) << r.texte;
  EXPECT_EQ(r.texte.substr(0, debut.size()), debut);
  EXPECT_EQ(r.texte.substr(r.texte.size() - fin.size()), fin);
}

// A file manager that cannot open the folder is said so, in words for each of xdg-open's
// failure codes, also when it takes seconds to give up; one still running after the wait
// counts as opened (its end is not awaited).
TEST_F(Coeur, UnGestionnaireQuiNOuvrePasLeDossierLeDit) {
  const fs::path bin = temporaire.chemin / "bin";
  fs::create_directory(bin);
  const auto ecrire_xdg_open = [&](const std::string& corps) {
    // The temporary stream closes at the end of this statement, before the script is made
    // executable and run. Each call replaces the previous script.
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\n" << corps << "\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  };
  const CheminProgrammes chemin(bin);
  preparer(temporaire.chemin);

  ecrire_xdg_open("echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3");
  const auto r = appeler_tache("ouvrir_dossier_donnees");
  EXPECT_FALSE(r.succes);
  EXPECT_EQ(r.texte, "Le dossier ne s'ouvre pas (aucun programme n'est installé pour ouvrir un dossier).");

  // A desktop that looks for a file manager for a while before it gives up.
  ecrire_xdg_open("sleep 5; exit 4");
  // The five seconds must fit within both the launcher's default wait and the 20 s of the helper;
  // a shorter default would turn this failure into a success.
  const auto lente = appeler_tache("ouvrir_dossier_donnees");
  EXPECT_FALSE(lente.succes);
  EXPECT_EQ(lente.texte, "Le dossier ne s'ouvre pas (le gestionnaire de fichiers n'a pas pu l'ouvrir).");

  // The launcher is called directly here, so the causes come without the sentence the command puts
  // around them. Code 9 stands for those without words of their own, where the number itself is
  // given.
  const std::vector<std::pair<int, std::optional<std::string>>> codes = {
      {0, std::nullopt},
      {1, "xdg-open n'a pas compris sa commande"},
      {2, "le dossier est introuvable"},
      {4, "le gestionnaire de fichiers n'a pas pu l'ouvrir"},
      {9, "xdg-open a échoué avec le code 9"},
  };
  for (const auto& [code, cause] : codes) {
    ecrire_xdg_open("exit " + std::to_string(code));
    EXPECT_EQ(appli::lancer_explorateur(temporaire.chemin), cause) << code;
  }
  ecrire_xdg_open("kill -TERM $$");
  // A process ended by a signal has no exit code, so it needs its own message; TERM is signal 15.
  EXPECT_EQ(appli::lancer_explorateur(temporaire.chemin), "xdg-open s'est arrêté sur le signal 15");

  ecrire_xdg_open("sleep 2; exit 4");
  // The wait of 200 ms ends well before the script's two seconds, so the later exit code 4 is not
  // seen and no cause is returned.
  EXPECT_EQ(appli::lancer_explorateur(temporaire.chemin, 200ms), std::nullopt);
}

}  // namespace
