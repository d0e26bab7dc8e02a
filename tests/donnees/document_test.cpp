// The document record: its exact file text, the reading rules (forms, defaults, strict and
// tolerant keys, messages), the value form and the safe write.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <limits>

#include "aide_documents.h"
#include "aide_dossier.h"
#include "commun/json/ecriture.h"
#include "donnees/ecriture_donnees.h"
#include "donnees/lecture_donnees.h"

using namespace donnees;

namespace {

// The reader's message for a text, or "" when it reads.
std::string erreur_lecture(std::string_view texte) {
  // Only json::Erreur becomes text; an exception of another type escapes and fails the calling
  // test instead of passing for a message.
  try {
    lire_donnees(texte);
    return "";
  } catch (const json::Erreur& e) {
    return e.what();
  }
}

// Takes the path of a document already held as a tree. There is no source text behind the values,
// so these messages have no "at line … column …" ending.
std::string erreur_valeur(const nlohmann::json& v) {
  try {
    lire_donnees_valeur(json::depuis_nlohmann(v));
    return "";
  } catch (const json::Erreur& e) {
    return e.what();
  }
}

}  // namespace

// The fixtures pin the layout to the byte, so a change in spacing, key order or number format
// fails here even if the file would still read correctly.
TEST(DocumentFichier, DefautEtPetitDocumentOctetPourOctet) {
  EXPECT_EQ(texte_donnees(donnees_par_defaut()), contenu(fixture("defaut.json")));
  EXPECT_EQ(texte_donnees(petit_document()), contenu(fixture("petit.json")));
  // Read back, each gives the same document and the same bytes.
  EXPECT_EQ(lire_donnees(contenu(fixture("defaut.json"))), donnees_par_defaut());
  EXPECT_EQ(lire_donnees(contenu(fixture("petit.json"))), petit_document());
}

// A default document writes 14 keys. "allures" and "synchro" are added at the end, in that order,
// so the count goes 14, 15, 16 as each gets something to say.
TEST(DocumentFichier, AlluresEtSynchroSeulementQuandIlsPortentQuelqueChose) {
  Donnees d = donnees_par_defaut();
  const auto cles = [](const Donnees& doc) {
    std::vector<std::string> noms;
    for (const auto& m : json::analyser(texte_donnees(doc)).membres) noms.push_back(m.cle);
    return noms;
  };
  EXPECT_EQ(cles(d).size(), 14u);
  EXPECT_EQ(cles(d).back(), "rythme");
  // One entry is enough, even with every field at its default: what counts is that the map is not
  // empty.
  d.allures["l1"] = moteur::Allure{};
  EXPECT_EQ(cles(d).back(), "allures");
  // The default is true, so this single change makes the synchro record differ from its default
  // and appear in the file.
  d.synchro.mouvements = false;
  EXPECT_EQ(cles(d).size(), 16u);
  EXPECT_EQ(cles(d).back(), "synchro");
  // Each key is left out on its own: without allures, synchro moves up from index 15 to index 14.
  d.allures.clear();
  EXPECT_EQ(cles(d)[14], "synchro");
}

// JSON has no notation for infinity or NaN. Infinities come back as the largest 32-bit real with
// their sign, and NaN as 0. The test spreads them over top-level fields, the listening choice, the
// scene, a mood's own scene and the plan, so a real written by another route would show.
TEST(DocumentFichier, UnReelNonFiniNeRendJamaisLeFichierIllisible) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Donnees d = petit_document();
  d.fondu = inf;
  d.general = nan;
  d.volume = -inf;
  d.rythme.retard = inf;
  d.scene["l1"].force = inf;
  d.scene["l1"].x = nan;
  d.ambiances[0].scene["l1"].vitesseMouvement = -inf;
  d.plan["l1"].y = inf;
  const Donnees relu = lire_donnees(texte_donnees(d));
  const float max = std::numeric_limits<float>::max();
  EXPECT_EQ(relu.fondu, max);
  EXPECT_EQ(relu.general, 0.0f);
  EXPECT_EQ(relu.volume, -max);
  // The whole record is compared because rythme is read tolerantly: a delay that could not be read
  // would not raise an error but would silently put the default choice in place of "micro", {"l2"}
  // and 7.
  EXPECT_EQ(relu.rythme, (ChoixRythme{"micro", "", {"l2"}, max, 7}));
  EXPECT_EQ(relu.scene.at("l1").force, max);
  EXPECT_EQ(relu.scene.at("l1").x, 0.0f);
  EXPECT_EQ(relu.ambiances[0].scene.at("l1").vitesseMouvement, -max);
  EXPECT_EQ(relu.plan.at("l1").y, max);
  // The value form that the screen sends back holds numbers there too.
  const Donnees depuis_valeur = lire_donnees_valeur(json::depuis_nlohmann(donnees_en_valeur(d)));
  // Both forms must replace the same values in the same way, or a document would change depending
  // on whether it came from the file or from the screen.
  EXPECT_EQ(depuis_valeur, relu);
  // A number written beyond the 32-bit range is kept as the largest 32-bit real.
  EXPECT_EQ(lire_donnees(R"({"fondu":1e39,"plan":{"p":{"x":-1e300}}})").plan.at("p").x, -max);
}

// An empty object and an empty array both mean "all defaults", and blanks around or inside them
// are ignored.
TEST(DocumentLecture, FormesEtDefauts) {
  EXPECT_EQ(lire_donnees("{}"), donnees_par_defaut());
  EXPECT_EQ(lire_donnees(" [ ] \r\n\t"), donnees_par_defaut());
  Donnees trois = donnees_par_defaut();
  trois.version = 3;
  EXPECT_EQ(lire_donnees("[3]"), trois);
  // Unknown keys are skipped whatever they hold, even when repeated. A repeated known key is an
  // error, as the first case of MessagesDesFautes shows.
  EXPECT_EQ(lire_donnees(R"({"inconnue":1,"inconnue":{"x":[]},"version":3})"), trois);
  // An integer literal is accepted for a real field. The reverse is refused: 250000.0 does not
  // read as the unsigned vitesseBoitier.
  EXPECT_EQ(lire_donnees(R"({"general":50})").general, 50.0f);
  EXPECT_EQ(lire_donnees(R"({"vitesseBoitier":250000})").vitesseBoitier, 250000u);
  // The version is stored as read, even above the default of 2; reading does not reject or adjust
  // it.
  EXPECT_EQ(lire_donnees(R"({"version":7})").version, 7u);
  // The array form gives the values in declaration order.
  const Donnees tableau = lire_donnees(R"([1,[],[],[],{},[],[],0.5,20,57600,10])");
  EXPECT_EQ(tableau.version, 1u);
  EXPECT_EQ(tableau.fondu, 0.5f);
  EXPECT_EQ(tableau.general, 20.0f);
  EXPECT_EQ(tableau.vitesseBoitier, 57600u);
  EXPECT_EQ(tableau.volume, 10.0f);
}

TEST(DocumentLecture, MessagesDesFautes) {
  // The column is that of the last character read when the fault is found. In the first case the
  // second "version" key closes at column 22; in the short colour, the bracket that ends the three
  // numbers is at column 41. Empty text gives column 0, since nothing was read. In the last case
  // 16 values fill the record and the 17th, the 0 at column 54, is the extra one.
  const struct {
    const char* texte;
    const char* message;
  } cas[] = {
      {R"({"version":2,"version":2})", "duplicate field `version` at line 1 column 22"},
      {R"({"general":"100"})", "invalid type: string \"100\", expected f32 at line 1 column 16"},
      {R"({"vitesseBoitier":250000.0})", "invalid type: floating point `250000.0`, expected u32 at line 1 column 26"},
      {R"({"version":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 13"},
      {R"({"fondu":null})", "invalid type: null, expected f32 at line 1 column 13"},
      {R"({"couleurs":[{"nom":"a","couleur":[1,2,3]}]})", "invalid length 3, expected an array of length 4 at line 1 column 41"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {" \n ", "EOF while parsing a value at line 2 column 1"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"7", "invalid type: integer `7`, expected struct Donnees at line 1 column 1"},
      {"[2,[],[],[],{},[],[],2,100,250000,100,[],{},{},{},{},0]", "trailing characters at line 1 column 54"},
  };
  for (const auto& c : cas) EXPECT_EQ(erreur_lecture(c.texte), c.message) << c.texte;
}

// The same 17 values as in the last text case give another message here: the tree reader knows the
// full length and reports it, while the text reader stops at the first extra value.
TEST(DocumentLecture, ValeurArbre) {
  EXPECT_EQ(erreur_valeur(nlohmann::json::array({2, {}, {}, {}, nlohmann::json::object(), {}, {}, 2, 100, 250000, 100, {},
                                                 nlohmann::json::object(), nlohmann::json::object(),
                                                 nlohmann::json::object(), nlohmann::json::object(), 0})),
            "invalid length 17, expected fewer elements in array");
  EXPECT_EQ(erreur_valeur({{"general", "100"}}), "invalid type: string \"100\", expected f32");
  // The round trip is exact: a 32-bit real widened to 64 bits narrows back to the same value.
  EXPECT_EQ(lire_donnees_valeur(json::depuis_nlohmann(donnees_en_valeur(petit_document()))), petit_document());
}

TEST(DocumentLecture, ClesTolerantes) {
  const Donnees d = lire_donnees(R"({"rythme":{"entree":"micro","retard":"5"},"allures":[],
    "synchro":{"style":12,"variante":3},"lampes":[{"id":"a","nom":"A","adresse":1,"exemplaires":3.9},
    {"id":"b","nom":"B","adresse":2,"exemplaires":-4},{"id":"c","nom":"C","adresse":3,"exemplaires":40},
    {"id":"d","nom":"D","adresse":4,"exemplaires":"2"}]})");
  // One bad part, the delay given as a string, drops the whole listening choice, including its
  // valid "micro".
  EXPECT_EQ(d.rythme, choix_rythme_par_defaut());
  EXPECT_TRUE(d.allures.empty());
  // Synchro is tolerant field by field instead: the numeric style falls back to its default while
  // the variant beside it is kept.
  EXPECT_EQ(d.synchro.style, "chaleureux");
  EXPECT_EQ(d.synchro.variante, 3u);
  std::vector<int> copies;
  for (const auto& l : d.lampes) copies.push_back(l.exemplaires);
  // The copy count is cut to an integer, then held between 1 and 16: 3.9 gives 3, -4 gives 1 and
  // 40 gives 16. A string is not converted, so "2" gives 1.
  EXPECT_EQ(copies, (std::vector<int>{3, 1, 16, 1}));
  // A key given twice inside a tolerant value keeps the last one, without an error.
  EXPECT_EQ(lire_donnees(R"({"rythme":{"sensibilite":2,"sensibilite":9}})").rythme.sensibilite, 9);
  EXPECT_EQ(lire_donnees(R"({"rythme":7})").rythme, choix_rythme_par_defaut());
}

// The value form differs from the file in two ways: its keys are sorted, because nlohmann::json
// keeps objects in key order, and allures and synchro are present even at their defaults, which
// makes 16 keys rather than 14.
TEST(DocumentValeur, SeizeClesEnOrdreDOctetsEtReels64Bits) {
  const nlohmann::json v = donnees_en_valeur(donnees_par_defaut());
  std::vector<std::string> cles;
  for (const auto& [cle, valeur] : v.items()) cles.push_back(cle);
  EXPECT_EQ(cles, (std::vector<std::string>{"allures", "ambiances", "corbeille", "couleurs", "fondu", "general", "lampes",
                                            "lampesRetirees", "plan", "profils", "rythme", "scene", "synchro", "version",
                                            "vitesseBoitier", "volume"}));
  EXPECT_EQ(json::ecrire_compact(v),
            R"({"allures":{},"ambiances":[],"corbeille":[],"couleurs":[],"fondu":2.0,"general":100.0,"lampes":[],)"
            R"("lampesRetirees":[],"plan":{},"profils":[],"rythme":{"entree":"sortie","micro":"","retard":0.0,"sans":[],)"
            R"("sensibilite":5},"scene":{},"synchro":{"couleurs":[],"intensite":"normale","mouvements":true,"sans":[],)"
            R"("style":"chaleureux","variante":0},"version":2,"vitesseBoitier":250000,"volume":100.0})");
  // The 32-bit 0.1 is widened to 64 bits before it is written, so the digits of its real stored
  // value appear. Rounding to 0.1 here would change the value form.
  EXPECT_EQ(json::ecrire_compact(donnees_en_valeur(petit_document())["fondu"]), "0.10000000149011612");
}

TEST(DocumentEcriture, DossierCreeFichierRemplaceSansReste) {
  DossierTemporaire d;
  // Neither "a" nor the folder below it exists yet, so the write has to create the whole path.
  const auto dossier = d.chemin() / "a" / "fr.kervalsoft.feltanes";
  // ecrire_donnees returns an error message or nothing, so false means success.
  ASSERT_FALSE(ecrire_donnees(dossier, petit_document()));
  // The exact listing also proves that the temporary file is gone after a successful write.
  EXPECT_EQ(noms_dans(dossier), std::vector<std::string>{"donnees.json"});
  struct stat etat;
  ASSERT_EQ(::stat(dossier.c_str(), &etat), 0);
  // The folder that holds the document is open to its owner alone.
  EXPECT_EQ(etat.st_mode & 0777, 0700u);
  const std::string premier = contenu(dossier / "donnees.json");
  ASSERT_FALSE(ecrire_donnees(dossier, petit_document()));
  EXPECT_EQ(contenu(dossier / "donnees.json"), premier);
  ASSERT_FALSE(ecrire_donnees(dossier, donnees_par_defaut()));
  EXPECT_EQ(contenu(dossier / "donnees.json"), contenu(fixture("defaut.json")));
  EXPECT_EQ(noms_dans(dossier), std::vector<std::string>{"donnees.json"});
}

TEST(DocumentEcriture, EchecRendLeMessageDuSystemeEtLaisseLeFichier) {
  DossierTemporaire d;
  // This first write puts in place the content that the failed write below must leave untouched.
  ASSERT_FALSE(ecrire_donnees(d.chemin(), petit_document()));
  // Something that is not a file where the temporary file goes: the write cannot start.
  std::filesystem::create_directory(d.chemin() / "donnees.json.nouveau");
  const auto echec = ecrire_donnees(d.chemin(), donnees_par_defaut());
  ASSERT_TRUE(echec);
  EXPECT_EQ(*echec, "C'est un dossier");
  // New content goes to donnees.json.nouveau before it takes the place of donnees.json, so a
  // failure at that first step leaves the previous document whole.
  EXPECT_EQ(contenu(d.chemin() / "donnees.json"), contenu(fixture("petit.json")));
  // A data folder that cannot be created: nothing is written.
  ecrire(d.chemin() / "fichier", "x");
  // "fichier" is a plain file, so no folder can be made beneath it. The failure comes back as a
  // message, not as an exception.
  const auto sous_fichier = ecrire_donnees(d.chemin() / "fichier" / "dossier", donnees_par_defaut());
  ASSERT_TRUE(sous_fichier);
  EXPECT_EQ(*sous_fichier, "Un élément du chemin n'est pas un dossier");
}
