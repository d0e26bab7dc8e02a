// The analysis record's JSON text, the strict cache reading, the stamp test and the cache
// writing, on real files of a temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "aide_analyse.h"
#include "analyse/analyse_json.h"
#include "analyse/cache_analyse.h"

namespace {

namespace fs = std::filesystem;
using analyse::Analyse;

Analyse exemple() {
  Analyse a;
  a.format = 1;
  a.taille = 4096;
  a.empreinte = "00ff00ff00ff00ff";
  a.duree = 215.0;
  a.pas = 0.02;
  a.cretes = {0, 17, 255};
  // In binary, 0.1 + 0.2 is not the same real as 0.3, so this value shows whether writing keeps
  // every digit needed to read it back equal.
  a.temps = {0.464, 1.0, 0.1 + 0.2};
  a.forces = {89, 200, 255};
  return a;
}

// Serves both as the expected output and as input to the reader. Whole reals keep their ".0" while
// integers have none, and no line feed ends the text.
const std::string TEXTE_EXEMPLE =
    R"({"format":1,"taille":4096,"empreinte":"00ff00ff00ff00ff","duree":215.0,"pas":0.02,)"
    R"("cretes":[0,17,255],"temps":[0.464,1.0,0.30000000000000004],"forces":[89,200,255]})";

TEST(EcrireAnalyse, CompactDansLOrdreDesChamps) {
  EXPECT_EQ(analyse::ecrire_analyse(exemple()), TEXTE_EXEMPLE);
  // An empty record still writes all its keys, with empty lists as "[]".
  EXPECT_EQ(analyse::ecrire_analyse(Analyse{}),
            R"({"format":0,"taille":0,"empreinte":"","duree":0.0,"pas":0.0,"cretes":[],"temps":[],"forces":[]})");
}

// Writing doesn't fail on a NaN, but the result is one-way: the reader refuses a null `duree`, as
// the table of forms below shows.
TEST(EcrireAnalyse, ReelNonFiniEcritNull) {
  Analyse a = exemple();
  a.duree = std::numeric_limits<double>::quiet_NaN();
  EXPECT_NE(analyse::ecrire_analyse(a).find(R"("duree":null,)"), std::string::npos);
}

TEST(LireAnalyse, RelitCeQuiEstEcrit) {
  EXPECT_EQ(analyse::lire_analyse(TEXTE_EXEMPLE), exemple());
  Analyse a = exemple();
  a.duree = 1.0 / 3.0;
  // These reach the smallest positive double, a very large one and an ordinary fraction, so both
  // exponent forms and plain decimals must survive the round trip.
  a.temps = {5e-324, 1e300, 123456.789};
  // 2^64-1 has no exact double, so this would come back changed if the size passed through a real
  // on its way.
  a.taille = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(analyse::lire_analyse(analyse::ecrire_analyse(a)), a);
}

// Each text, and whether it is read; what it reads to is checked below for the tolerated forms.
TEST(LireAnalyse, FormesAccepteesEtRefusees) {
  struct Cas {
    const char* texte;
    bool lu;
  };
  // A known key given twice is refused even with equal values, while an unknown one may repeat.
  // Integer fields refuse a decimal point, a sign and values one past their range (4294967296 for
  // `format`), yet real fields accept a whole number such as 2. The array form refuses a ninth
  // value, the record having eight fields. An invalid UTF-8 byte spoils the text even after the
  // closing brace.
  const Cas cas[] = {
      {R"( {"format":1} )", true},
      {"\t\r\n[1,2]\n", true},
      {R"({"autre":[1,{"x":null}],"format":1,"autre":2})", true},  // unknown keys skipped
      {R"({"temps":[1,2]})", true},
      {R"({"duree":2,"pas":1e-2})", true},
      {"{}", true},
      {"[]", true},
      {R"({"format":1,"format":1})", false},
      {R"({"cretes":[],"cretes":[]})", false},
      {R"({"forces":[300]})", false},
      {R"({"forces":[-1]})", false},
      {R"({"cretes":[1.0]})", false},
      {R"({"temps":[null]})", false},
      {R"({"temps":null})", false},
      {R"({"duree":null})", false},
      {R"({"duree":"1"})", false},
      {R"({"format":-1})", false},
      {R"({"format":4294967296})", false},
      {R"({"format":1.0})", false},
      {R"({"taille":18446744073709551616})", false},
      {R"({"empreinte":5})", false},
      {"[1,2,\"e\",1,0.02,[],[],[],9]", false},
      {R"({"format":1} x)", false},
      {R"({"format":1}{})", false},
      {"", false},
      {"null", false},
      {"1", false},
      {"\"analyse\"", false},
      {"{\"empreinte\":\"\xff\"}", false},
      {"{\"format\":1}\xff", false},
  };
  for (const Cas& c : cas) EXPECT_EQ(analyse::lire_analyse(c.texte).has_value(), c.lu) << c.texte;
}

TEST(LireAnalyse, ValeursParDefautEtFormeTableau) {
  const auto sans_cretes = analyse::lire_analyse(
      R"({"format":1,"taille":9,"empreinte":"e","duree":3,"pas":0.02,"temps":[1,2],"forces":[1,2]})");
  ASSERT_TRUE(sans_cretes);
  EXPECT_TRUE(sans_cretes->cretes.empty());
  EXPECT_EQ(sans_cretes->temps, (std::vector<double>{1.0, 2.0}));
  EXPECT_EQ(sans_cretes->duree, 3.0);

  // In array form values fill the fields in declaration order, and a short array leaves the
  // remaining ones at their defaults.
  const auto court = analyse::lire_analyse(R"([1,9,"e"])");
  ASSERT_TRUE(court);
  Analyse attendu;
  attendu.format = 1;
  attendu.taille = 9;
  attendu.empreinte = "e";
  EXPECT_EQ(*court, attendu);
}

TEST(TestDesTampons, SeulsFormatPasTailleEtEmpreinteComptent) {
  const Analyse a = exemple();
  EXPECT_TRUE(analyse::cache_valable(a, 4096, "00ff00ff00ff00ff"));
  // The changed fields are absurd on purpose, with a negative length and one beat against three
  // strengths: the stamp test must not look at them.
  Analyse autre = a;
  autre.duree = -1;
  autre.cretes.clear();
  autre.temps = {9};
  EXPECT_TRUE(analyse::cache_valable(autre, 4096, "00ff00ff00ff00ff"));

  // Each refusal alters a single stamp: the size by one byte, then the fingerprint's letter case,
  // then its length by one digit.
  EXPECT_FALSE(analyse::cache_valable(a, 4097, "00ff00ff00ff00ff"));
  EXPECT_FALSE(analyse::cache_valable(a, 4096, "00FF00FF00FF00FF"));
  EXPECT_FALSE(analyse::cache_valable(a, 4096, "00ff00ff00ff00f"));
  // Starting again from `a` leaves `format` as the only difference.
  autre = a;
  autre.format = 2;
  EXPECT_FALSE(analyse::cache_valable(autre, 4096, "00ff00ff00ff00ff"));
  // The next 64-bit real above 0.02, as written in a file.
  const auto pres = analyse::lire_analyse(
      R"({"format":1,"taille":4096,"empreinte":"00ff00ff00ff00ff","pas":0.020000000000000004})");
  ASSERT_TRUE(pres);
  // Confirms that reading kept the neighbouring real apart from 0.02, so the refusal that follows
  // comes from an exact comparison of the step, without tolerance.
  EXPECT_EQ(pres->pas, std::nextafter(0.02, 1.0));
  EXPECT_FALSE(analyse::cache_valable(*pres, 4096, "00ff00ff00ff00ff"));
}

TEST(FichierCache, NomEtPlaceACoteDeLaMusique) {
  EXPECT_EQ(analyse::chemin_cache_analyse("/d/musiques/chanson.mp3", "chanson.mp3"),
            fs::path("/d/musiques/chanson.mp3.analyse"));
  EXPECT_EQ(analyse::nom_de_musique("/d/musiques/chanson.mp3"), "chanson.mp3");
  // The invalid byte becomes U+FFFD, three bytes in UTF-8. The literals are split because a
  // hexadecimal escape would otherwise take the following "b" as one more digit.
  EXPECT_EQ(analyse::nom_de_musique("/d/musiques/a\xff" "b.mp3"), "a\xEF\xBF\xBD" "b.mp3");
}

TEST(FichierCache, EcritPuisRelit) {
  DossierTemporaire d;
  const fs::path musique = d.chemin() / "chanson.mp3";
  ecrire(musique, "son");
  const fs::path cache = d.chemin() / "chanson.mp3.analyse";
  EXPECT_FALSE(analyse::lire_cache_analyse(cache));

  // Unreadable content gives the same empty answer as the missing file above, and it must not
  // prevent the write that follows from replacing it.
  ecrire(cache, "ancien contenu illisible");
  EXPECT_FALSE(analyse::lire_cache_analyse(cache));
  analyse::ecrire_cache_analyse(musique, "chanson.mp3", exemple());
  EXPECT_EQ(contenu(cache), TEXTE_EXEMPLE);
  EXPECT_EQ(analyse::lire_cache_analyse(cache), exemple());
  // The temporary name must be gone once the write succeeds, leaving only the music and its cache.
  EXPECT_FALSE(fs::exists(d.chemin() / "chanson.mp3.analyse.nouveau"));
  EXPECT_EQ(contenu(musique), "son");
  EXPECT_FALSE(analyse::lire_cache_analyse(d.chemin()));  // a folder
}

TEST(FichierCache, EcritureImpossibleSilencieuse) {
  DossierTemporaire d;
  const fs::path musique = d.chemin() / "chanson.mp3";
  ecrire(musique, "son de la musique");
  // A link in place of the temporary file is never followed: the music stays whole.
  fs::create_symlink(musique, d.chemin() / "chanson.mp3.analyse.nouveau");
  // The call returns nothing and must not throw, so failure shows only in the folder: no cache
  // appears and the music keeps its bytes.
  analyse::ecrire_cache_analyse(musique, "chanson.mp3", exemple());
  EXPECT_EQ(contenu(musique), "son de la musique");
  EXPECT_FALSE(fs::exists(d.chemin() / "chanson.mp3.analyse"));

  if (::geteuid() != 0) {  // root writes into a read-only folder
    const fs::path lecture_seule = d.chemin() / "ro";
    fs::create_directory(lecture_seule);
    ecrire(lecture_seule / "m.wav", "x");
    // Read and execute rights still let the music be opened but forbid creating a file beside it.
    // They are set after the music is written, which would otherwise fail too.
    fs::permissions(lecture_seule, fs::perms::owner_read | fs::perms::owner_exec);
    analyse::ecrire_cache_analyse(lecture_seule / "m.wav", "m.wav", exemple());
    EXPECT_FALSE(fs::exists(lecture_seule / "m.wav.analyse"));
  }
}

}  // namespace
