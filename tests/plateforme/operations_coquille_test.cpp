// The pure parts of the shell operations: reading their arguments with the bridge's texts, the
// page's resource ids, and the path computations.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "plateforme/arguments_operation.h"
#include "plateforme/chemins_coquille.h"
#include "plateforme/table_ressources.h"

namespace plateforme {
namespace {

// The failure text of `f`, or "" when it succeeds.
template <class F>
std::string echec(F f) {
  // Only ErreurPont becomes text; an exception of another type escapes and fails the calling test.
  try {
    f();
  } catch (const appli::ErreurPont& e) {
    return e.what();
  }
  return "";
}

TEST(ArgumentsOperation, chaque_sorte_lue_ou_refusee_avec_son_texte) {
  // One set of arguments serves every case: "grand" is 2^32, one more than a u32 holds, and "trop"
  // has 256, one more than a u8 holds.
  const ArgumentsOperation a("set_fullscreen",
                             R"({"value": true, "n": 3, "f": 2.5, "s": "x", "nul": null,
                                 "octets": [0, 255], "trop": [256], "textes": ["a", "b"], "grand": 4294967296})");
  EXPECT_TRUE(a.booleen("value"));
  EXPECT_EQ(a.entier("n"), 3u);
  EXPECT_EQ(a.reel("f"), 2.5);
  EXPECT_EQ(a.texte("s"), "x");
  // For an optional read, a key holding null and an absent key both give nullopt.
  EXPECT_EQ(a.texte_facultatif("nul"), std::nullopt);
  EXPECT_EQ(a.booleen_facultatif("absent"), std::nullopt);
  EXPECT_EQ(a.octets("octets"), (std::vector<std::uint8_t>{0, 255}));
  EXPECT_EQ(a.textes("textes"), (std::vector<std::string>{"a", "b"}));

  // Failing reads with their exact texts. A required key holding null is reported as missing, not
  // as a wrong type. In a list the element is judged: 256 is a number but out of range, hence
  // "invalid value", while reading "octets" as texts meets a number where a string is due.
  const struct {
    std::function<void()> lire;
    const char* texte;
  } cas[] = {
      {[&] { a.booleen("absent"); },
       "invalid args `absent` for command `set_fullscreen`: command set_fullscreen missing required key absent"},
      {[&] { a.booleen("nul"); },
       "invalid args `nul` for command `set_fullscreen`: command set_fullscreen missing required key nul"},
      {[&] { a.booleen("s"); }, "invalid args `s` for command `set_fullscreen`: invalid type: expected a boolean"},
      {[&] { a.texte("n"); }, "invalid args `n` for command `set_fullscreen`: invalid type: expected a string"},
      {[&] { a.entier("f"); }, "invalid args `f` for command `set_fullscreen`: invalid type: expected u32"},
      {[&] { a.entier("grand"); }, "invalid args `grand` for command `set_fullscreen`: invalid type: expected u32"},
      {[&] { a.reel("s"); }, "invalid args `s` for command `set_fullscreen`: invalid type: expected a number"},
      {[&] { a.octets("trop"); }, "invalid args `trop` for command `set_fullscreen`: invalid value: expected u8"},
      {[&] { a.textes("octets"); }, "invalid args `octets` for command `set_fullscreen`: invalid type: expected a string"},
  };
  for (const auto& c : cas) EXPECT_EQ(echec(c.lire), c.texte);
}

TEST(ArgumentsOperation, texte_illisible_ou_autre_qu_un_objet_ne_donne_aucun_argument) {
  for (const char* texte : {"", "pas du json", "[1]", "null", "3"})
    EXPECT_EQ(echec([&] { ArgumentsOperation("is_x", texte).booleen("value"); }),
              "invalid args `value` for command `is_x`: command is_x missing required key value")
        << texte;
}

// Counts its closings in an integer owned by the test, which must outlive the object.
struct Objet : Ressource {
  explicit Objet(int* fermetures) : fermetures(fermetures) {}
  void fermer() override { ++*fermetures; }
  int* fermetures;
};
// A second kind, used to show that obtenir checks the type and not only the id.
struct Autre : Ressource {};

TEST(TableRessources, ids_donnes_cherches_et_fermes) {
  TableRessources t;
  int fermetures = 0;
  auto a = std::make_shared<Objet>(&fermetures);
  auto b = std::make_shared<Autre>();
  EXPECT_EQ(t.ajouter(a), 1u);
  EXPECT_EQ(t.ajouter(b), 2u);
  EXPECT_EQ(t.ajouter(a), 1u);  // an object keeps its open id
  EXPECT_EQ(t.obtenir<Objet>(1), a);
  EXPECT_EQ(echec([&] { t.obtenir<Objet>(2); }), "resource id 2 is invalid");  // another kind
  EXPECT_EQ(echec([&] { t.obtenir<Objet>(7); }), "resource id 7 is invalid");

  // Closing calls fermer() once and frees the id; a second close is refused like an unknown id.
  t.fermer(1);
  EXPECT_EQ(fermetures, 1);
  EXPECT_EQ(echec([&] { t.fermer(1); }), "resource id 1 is invalid");
  EXPECT_EQ(echec([&] { t.obtenir<Objet>(1); }), "resource id 1 is invalid");
  EXPECT_EQ(a.use_count(), 1);       // the table let go
  EXPECT_EQ(t.ajouter(a), 3u);       // ids are never reused
  // Ids 2 and 3 remain: `b`, and `a` under its new id.
  EXPECT_EQ(t.ouvertes().size(), 2u);
}

TEST(Chemins, calculs_lexicaux) {
  using namespace chemins;
  // A ".." cancels the name before it. With no name left it stays in a relative path and vanishes
  // at the root: "a/../.." gives "..", "/../a" gives "/a". In "../a/../../b" the second ".."
  // removes a and the third is kept, giving "../../b".
  const struct {
    const char* chemin;
    const char* normal;
  } normaux[] = {
      {"", "."}, {".", "."}, {"/", "/"}, {"a/./b//c/", "a/b/c"}, {"a/../..", ".."},
      {"/../a", "/a"}, {"/a/b/../c", "/a/c"}, {"../a/../../b", "../../b"},
  };
  for (const auto& c : normaux) EXPECT_EQ(normaliser(c.chemin), c.normal) << c.chemin;

  // The joined path is normalised and empty parts are skipped; an absolute part discards
  // everything before it.
  EXPECT_EQ(joindre({"a", "b/../c", "", "d.txt"}), "a/c/d.txt");
  EXPECT_EQ(joindre({"a", "/b", "c"}), "/b/c");
  EXPECT_EQ(joindre({}), ".");
  // Relative parts are placed under the given folder: /dossier/x/../y becomes /dossier/y. An
  // absolute part makes the folder irrelevant.
  EXPECT_EQ(resoudre({"x", "../y"}, "/dossier"), "/dossier/y");
  EXPECT_EQ(resoudre({"/abs"}, "/dossier"), "/abs");

  EXPECT_EQ(nom_de_base("/a/b.tar.gz", ""), "b.tar.gz");
  EXPECT_EQ(nom_de_base("/a/b.tar.gz", ".gz"), "b.tar");
  EXPECT_EQ(nom_de_base("a/b/", ""), "b");
  // A suffix equal to the whole name is kept, so the result is not empty.
  EXPECT_EQ(nom_de_base(".gz", ".gz"), ".gz");
  EXPECT_EQ(dossier_parent("/a/b"), "/a");
  EXPECT_EQ(dossier_parent("/a"), "/");
  // A lone relative name has an empty parent, which is an answer; "/" and "" have none and fail
  // below.
  EXPECT_EQ(dossier_parent("a"), "");
  EXPECT_EQ(extension("/a/b.tar.gz"), "gz");
  EXPECT_TRUE(est_absolu("/x"));
  EXPECT_FALSE(est_absolu("x/"));

  EXPECT_EQ(echec([] { nom_de_base("/", ""); }), "Could not get file name");
  EXPECT_EQ(echec([] { nom_de_base("a/..", ""); }), "Could not get file name");
  EXPECT_EQ(echec([] { dossier_parent("/"); }), "Could not get parent");
  EXPECT_EQ(echec([] { dossier_parent(""); }), "Could not get parent");
  EXPECT_EQ(echec([] { extension("/a/b"); }), "Could not get extension");
  // A leading dot belongs to the name, so ".cache" has no extension.
  EXPECT_EQ(echec([] { extension("/a/.cache"); }), "Could not get extension");
}

}  // namespace
}  // namespace plateforme
