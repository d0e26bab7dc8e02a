// Evening files in a temporary data folder: the file's exact bytes, the tolerant reading, the
// cleaning, the dated copy, the set-aside of files that cannot be understood (never over an
// earlier one), the listing with its one notice, and the ids.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <limits>

#include "../donnees/aide_dossier.h"
#include "soiree/fichier_soiree.h"
#include "soiree/soiree.h"

namespace fs = std::filesystem;
using namespace soiree;

namespace {

// The flags stay false and the error stays empty, so a piece read from a file can be compared
// whole with this one; 0 is also the duration a rejected value falls back to.
Morceau morceau(std::string acte, double duree = 0) {
  Morceau m;
  m.acte = std::move(acte);
  m.duree = duree;
  return m;
}

// The id is passed beside the text, so the result carries "soiree-1" whatever the JSON says. A
// refused text records a failure and gives a default evening, which lets the rest of the test run.
Soiree lire(std::string_view texte) {
  std::optional<Soiree> s = decoder_soiree(texte, "soiree-1");
  EXPECT_TRUE(s.has_value()) << texte;
  return s.value_or(Soiree{});
}

}  // namespace

// Both directions are held to the same literal: writing must give these exact bytes, and reading
// them must give back an equal evening. A change of key order, indentation or number style
// therefore fails here, even if the program could still read its own files.
TEST(FichierSoiree, LeTexteEstCeluiDuFormat) {
  Soiree s = nouvelle_soiree();
  s.id = "soiree-1";
  s.nom = "Bal d'été";
  s.fin = "noir";
  // 180 is whole and must still be written 180.0, while 12.5 stays as it is. The first piece has
  // no error and shows null; the second shows the text form.
  s.morceaux = {morceau("morceau-1", 180), morceau("morceau-2", 12.5)};
  s.morceaux[1].synchro = true;
  s.morceaux[1].erreur = "trop court";
  const std::string attendu = R"({
  "format": 1,
  "id": "soiree-1",
  "nom": "Bal d'été",
  "choix": {
    "style": "chaleureux",
    "couleurs": [],
    "intensite": "normale",
    "mouvements": true,
    "sans": [],
    "variante": 0
  },
  "fin": "noir",
  "morceaux": [
    {
      "acte": "morceau-1",
      "duree": 180.0,
      "synchro": false,
      "retouche": false,
      "illisible": false,
      "erreur": null
    },
    {
      "acte": "morceau-2",
      "duree": 12.5,
      "synchro": true,
      "retouche": false,
      "illisible": false,
      "erreur": "trop court"
    }
  ]
})";
  EXPECT_EQ(texte_soiree(s), attendu);
  const Soiree relue = lire(attendu);
  EXPECT_EQ(relue, s);
}

// No row makes the reading fail; a bad value costs only its own field. A missing format counts as
// 1, while one that is present but is not an unsigned 32-bit integer gives 0, so the two cases
// stay distinct.
TEST(FichierSoiree, LaLectureEstTolerante) {
  struct Cas {
    const char* texte;
    std::uint32_t format;
    const char* nom;
    const char* fin;
    std::size_t morceaux;
  };
  // 4294967296 is 2^32, one past the largest 32-bit value, hence 0; 1.0 is refused because it is
  // not written as an integer. When a key comes twice the last one wins, so "A" then "B" gives
  // "B". In the row of five objects, the empty act, the repeated "a" and the number 3 are dropped,
  // leaving "a" and "b".
  const Cas cas[] = {
      {R"({})", 1, "", "lampes", 0},
      {R"({"format": 2, "nom": "  Bal  ", "fin": "noir"})", 2, "Bal", "noir", 0},
      {R"({"format": 1.0})", 0, "", "lampes", 0},
      {R"({"format": -1, "nom": 5, "fin": "Noir"})", 0, "", "lampes", 0},
      {R"({"format": "1", "nom": null, "fin": null})", 0, "", "lampes", 0},
      {R"({"format": 4294967296})", 0, "", "lampes", 0},
      {R"({"nom": "A", "nom": "B", "id": "autre"})", 1, "B", "lampes", 0},
      {R"({"morceaux": {"acte": "x"}})", 1, "", "lampes", 0},
      {R"({"morceaux": [1, "x", null, ["a"], {"acte": "b"}, ["c", 1, true, false, false, null, 7]]})", 1, "", "lampes", 2},
      {R"({"morceaux": [{"acte": "a"}, {"acte": ""}, {"acte": "a"}, {"acte": 3}, {"acte": "b"}]})", 1, "", "lampes", 2},
      // A number beyond the 64-bit range never fails the reading: skipped under an unknown
      // key, of the wrong type under a known one.
      {R"({"nom": "A", "futur": 1e400, "format": -1e999, "choix": {"variante": 1e400, "x": [2e308]}})", 0, "A", "lampes", 0},
      {R"({"morceaux": [{"acte": "a", "duree": 1e400, "plus": 1e400}, ["b", -1e400]]})", 1, "", "lampes", 2},
  };
  for (const Cas& c : cas) {
    const Soiree s = lire(c.texte);
    EXPECT_EQ(s.format, c.format) << c.texte;
    // One row carries "id": "autre" and must still come out as "soiree-1": the caller's id
    // outranks the one in the text.
    EXPECT_EQ(s.id, "soiree-1") << c.texte;
    EXPECT_EQ(s.nom, c.nom) << c.texte;
    EXPECT_EQ(s.fin, c.fin) << c.texte;
    EXPECT_EQ(s.morceaux.size(), c.morceaux) << c.texte;
  }
  EXPECT_EQ(lire(R"({"morceaux": [{"acte": "a", "duree": 1e400}]})").morceaux.at(0).duree, 0.0);
}

// Each field falls back alone, so piece "b" loses its quoted duration and numeric error but keeps
// retouche. The third piece uses the array form, whose positions are act, duration, synchro,
// retouche, illisible, error.
TEST(FichierSoiree, LesChampsDUnMorceauPrennentLeurDefautSurUnMauvaisType) {
  const Soiree s = lire(R"({"morceaux": [
      {"acte": "a", "duree": -3, "synchro": 1, "erreur": "   "},
      {"acte": "b", "duree": "12", "retouche": true, "erreur": 5},
      ["c", 7.25, true, false, true, " garde "]]})");
  ASSERT_EQ(s.morceaux.size(), 3u);
  EXPECT_EQ(s.morceaux[0], morceau("a"));
  Morceau b = morceau("b");
  b.retouche = true;
  EXPECT_EQ(s.morceaux[1], b);
  Morceau c = morceau("c", 7.25);
  c.synchro = true;
  // Only a blank error counts as no error; one with text in it keeps its surrounding spaces,
  // unlike the evening's name, which is trimmed.
  c.illisible = true;
  c.erreur = " garde ";
  EXPECT_EQ(s.morceaux[2], c);
  // JSON has no way to write NaN or infinity, so these two go straight to normaliser_soiree, which
  // must turn them into 0 as well.
  Soiree n = nouvelle_soiree();
  n.morceaux = {morceau("a", std::nan("")), morceau("b", std::numeric_limits<double>::infinity())};
  normaliser_soiree(n);
  EXPECT_EQ(n.morceaux[0].duree, 0.0);
  EXPECT_EQ(n.morceaux[1].duree, 0.0);
}

// Trimming has to happen on both sides of the cut. Without its three leading spaces the first name
// has 59 + 1 + 10 = 70 characters; cutting at 60 leaves the 59 letters and a space, and that space
// must go too.
TEST(FichierSoiree, LeNomEstCoupeA60CaracteresSansEspaceFinal) {
  Soiree s = nouvelle_soiree();
  s.nom = "   " + std::string(59, 'e') + " " + std::string(10, 'x');
  normaliser_soiree(s);
  EXPECT_EQ(s.nom, std::string(59, 'e'));
  s.nom = std::string(70, 'x');
  normaliser_soiree(s);
  EXPECT_EQ(s.nom, std::string(60, 'x'));
  // The no-break space counts as blank too, so a name made only of such characters ends up empty.
  s.nom = "\u00a0 \t ";
  normaliser_soiree(s);
  EXPECT_EQ(s.nom, "");
}

// The acts are all different, so it is the limit and not the removal of duplicates that drops five
// of them. The first 300 are kept in order, which makes number 299 the last.
TEST(FichierSoiree, TroisCentsMorceauxAuPlus) {
  Soiree s = nouvelle_soiree();
  for (int i = 0; i < 305; ++i) s.morceaux.push_back(morceau("morceau-" + std::to_string(i)));
  normaliser_soiree(s);
  ASSERT_EQ(s.morceaux.size(), 300u);
  EXPECT_EQ(s.morceaux.back().acte, "morceau-299");
}

// An id becomes part of a file name, so dots and slashes are refused, and ".." with them. Length
// runs from 1 to 80 inclusive, and the accented letter shows that only ASCII letters pass.
TEST(FichierSoiree, LesIdentifiants) {
  EXPECT_TRUE(est_un_id_de_soiree("soiree-1797206400-2"));
  EXPECT_TRUE(est_un_id_de_soiree("A_b-9"));
  EXPECT_TRUE(est_un_id_de_soiree(std::string(80, 'a')));
  for (const std::string& id : {std::string(), std::string(81, 'a'), std::string("a.b"), std::string("a/b"),
                               std::string("soirée"), std::string("a b"), std::string("..")})
    EXPECT_FALSE(est_un_id_de_soiree(id)) << id;
}

// GoogleTest builds a new fixture for each test, so each one starts with its own data folder, in
// which "soirees" does not exist yet.
class Dossier : public ::testing::Test {
 protected:
  fs::path soirees() const { return dossier_.chemin() / "soirees"; }
  const fs::path& dossier() const { return dossier_.chemin(); }
  // Writes the bytes without going through ecrire_soiree, which lets a test place content that
  // function refuses or would not produce.
  void poser(const std::string& nom, std::string_view texte) {
    fs::create_directories(soirees());
    ecrire(soirees() / nom, texte);
  }
  // The act's name is derived from the id, so no two evenings share a piece and a search by act
  // can match only one: "soiree-10" owns "morceau-soiree-10".
  Soiree une(const std::string& id) {
    Soiree s = nouvelle_soiree();
    s.id = id;
    s.nom = "Soirée " + id;
    s.morceaux = {morceau("morceau-" + id, 10)};
    return s;
  }
  DossierTemporaire dossier_;
};

TEST_F(Dossier, EcrireCreeLeDossierEtReliteLaMemeSoiree) {
  EXPECT_EQ(std::get<std::string>(lire_fichier_soiree(dossier(), "soiree-1")), kSoireeIntrouvable);
  EXPECT_TRUE(lister_soirees(dossier()).soirees.empty());
  Soiree s = une("soiree-1");
  // A format of 0 is not kept: the file is written as format 1, which is why the expected value is
  // changed before the comparison.
  s.format = 0;
  ASSERT_EQ(ecrire_soiree(dossier(), s), std::nullopt);
  const auto lue = lire_fichier_soiree(dossier(), "soiree-1");
  ASSERT_TRUE(std::holds_alternative<Soiree>(lue));
  s.format = 1;
  EXPECT_EQ(std::get<Soiree>(lue), s);
  // No day was given to ecrire_soiree, so no copy is made; the ".nouveau" file must not outlive a
  // successful save either.
  EXPECT_FALSE(fs::exists(soirees() / "copies"));
  EXPECT_FALSE(fs::exists(soirees() / "soiree-1.json.nouveau"));
}

// The first save finds no file to copy. The second copies the file before replacing it, and the
// third finds that day's copy already there and leaves it. The copy thus holds the state before
// the day's changes, not the last but one version.
TEST_F(Dossier, UneCopieParJourAvantLaPremiereEcriture) {
  Soiree s = une("soiree-1");
  ASSERT_EQ(ecrire_soiree(dossier(), s, "2026-12-14"), std::nullopt);
  const std::string premier = contenu(soirees() / "soiree-1.json");
  s.nom = "Deux";
  ASSERT_EQ(ecrire_soiree(dossier(), s, "2026-12-14"), std::nullopt);
  s.nom = "Trois";
  ASSERT_EQ(ecrire_soiree(dossier(), s, "2026-12-14"), std::nullopt);
  EXPECT_EQ(noms_dans(soirees() / "copies"), std::vector<std::string>{"soiree-1-2026-12-14.json"});
  EXPECT_EQ(contenu(soirees() / "copies" / "soiree-1-2026-12-14.json"), premier);
  EXPECT_EQ(std::get<Soiree>(lire_fichier_soiree(dossier(), "soiree-1")).nom, "Trois");
}

// Rewriting a file of format 2 could lose what this version does not know, so the save is refused
// and the bytes on disk must stay identical.
TEST_F(Dossier, UneSoireePlusRecenteSeLitMaisNeSEcritPas) {
  poser("soiree-1.json", R"({"format": 2, "nom": "Future", "morceaux": [["morceau-1", 3]]})");
  const std::string avant = contenu(soirees() / "soiree-1.json");
  const Soiree s = std::get<Soiree>(lire_fichier_soiree(dossier(), "soiree-1"));
  EXPECT_EQ(s.format, 2u);
  EXPECT_EQ(ecrire_soiree(dossier(), s), std::string(kSoireePlusRecente));
  EXPECT_EQ(contenu(soirees() / "soiree-1.json"), avant);
  Soiree mauvaise = une("a.b");
  EXPECT_EQ(ecrire_soiree(dossier(), mauvaise), std::string(kSoireeIntrouvable));
}

// The same name is filled and set aside four times: valid JSON that is not an evening, nothing at
// all, then a cut object. As the moments may fall in the same second, the time alone cannot keep
// the names apart.
TEST_F(Dossier, UnFichierIncomprisEstMisDeCoteSansJamaisEnRemplacerUnAutre) {
  for (const char* texte : {"[1]", "\"texte\"", "", "{\"nom\": "}) {
    poser("soiree-1.json", texte);
    EXPECT_EQ(std::get<std::string>(lire_fichier_soiree(dossier(), "soiree-1")), kSoireeIllisible) << texte;
    EXPECT_FALSE(fs::exists(soirees() / "soiree-1.json")) << texte;
  }
  // Four set-asides within the same second or so: four files, none lost.
  std::size_t ecartes = 0;
  for (const auto& e : fs::directory_iterator(soirees()))
    if (e.path().filename().string().rfind("soiree-1.json.illisible-", 0) == 0) ++ecartes;
  EXPECT_EQ(ecartes, 4u);

  poser("soiree-2.json", "nul");
  poser("soiree-3.json", "[]");
  // A fixed moment forces the clash: the first file takes the plain suffix and the second gets
  // "-2", each with its own content.
  ecarter_soiree_illisible(soirees() / "soiree-2.json", 1797206400);
  poser("soiree-2.json", "nul encore");
  ecarter_soiree_illisible(soirees() / "soiree-2.json", 1797206400);
  EXPECT_EQ(contenu(soirees() / "soiree-2.json.illisible-1797206400"), "nul");
  EXPECT_EQ(contenu(soirees() / "soiree-2.json.illisible-1797206400-2"), "nul encore");
}

// The byte 0xff cannot occur in UTF-8. Such a file is reported as not found rather than
// unreadable, so it is neither moved aside nor mentioned in the listing's notice.
TEST_F(Dossier, UnFichierQuiNEstPasDeLUtf8EstIntrouvableEtReste) {
  poser("soiree-1.json", "{\"nom\": \"\xff\"}");
  EXPECT_EQ(std::get<std::string>(lire_fichier_soiree(dossier(), "soiree-1")), kSoireeIntrouvable);
  EXPECT_TRUE(fs::exists(soirees() / "soiree-1.json"));
  const ListeSoirees liste = lister_soirees(dossier());
  EXPECT_TRUE(liste.soirees.empty());
  EXPECT_FALSE(liste.avis.has_value());
  EXPECT_TRUE(fs::exists(soirees() / "soiree-1.json"));
}

TEST_F(Dossier, LaListeTrieLesIdsEtNeDonneQuUnAvis) {
  for (const char* id : {"soiree-11", "soiree-1-2", "soiree-1", "soiree-10"}) ASSERT_EQ(ecrire_soiree(dossier(), une(id)), std::nullopt);
  poser("soiree-5.json", "[1]");
  poser("soiree-6.json", "pas du json");
  poser("soiree-7.JSON", "{}");
  poser("a.b.json", "{}");
  poser("soiree-8.txt", "{}");
  fs::create_directories(soirees() / "soiree-9.json");
  const ListeSoirees liste = lister_soirees(dossier());
  std::vector<std::string> ids;
  for (const Soiree& s : liste.soirees) ids.push_back(s.id);
  // The order is that of the bytes, not of the numbers: "-" sorts before "0", so "soiree-1-2"
  // comes ahead of "soiree-10".
  EXPECT_EQ(ids, (std::vector<std::string>{"soiree-1", "soiree-1-2", "soiree-10", "soiree-11"}));
  EXPECT_EQ(liste.avis, std::string(kSoireeIllisible));
  EXPECT_FALSE(fs::exists(soirees() / "soiree-5.json"));
  EXPECT_FALSE(fs::exists(soirees() / "soiree-6.json"));
  EXPECT_TRUE(fs::exists(soirees() / "soiree-7.JSON"));
  // The first listing moved the two bad files aside, so a second one has nothing left to report.
  EXPECT_FALSE(lister_soirees(dossier()).avis.has_value());

  const SoireeVue v = vue_de_soiree(liste.soirees[0]);
  EXPECT_EQ(v.morceaux, 1u);
  EXPECT_EQ(v.duree, 10.0);
  EXPECT_EQ(soiree_du_morceau(dossier(), "morceau-soiree-10")->id, "soiree-10");
  EXPECT_FALSE(soiree_du_morceau(dossier(), "morceau-absent").has_value());
}
