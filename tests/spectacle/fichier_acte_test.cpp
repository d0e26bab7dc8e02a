// Act files as written: the exact bytes, the compact form, dated copies, new ids, the trash,
// and ids from files that must never become paths outside the acts folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "../donnees/aide_dossier.h"
#include "commun/json/valeur.h"
#include "commun/temps.h"
#include "spectacle/dossier_actes.h"
#include "spectacle/fichier_acte.h"

using namespace spectacle;
namespace fs = std::filesystem;

namespace {

// The expected bytes are kept in files of the test tree, so a change of the written format shows
// up as a difference from them.
std::string attendu(const std::string& nom) { return contenu(fs::path(DOSSIER_TESTS) / "spectacle/attendus" / nom); }

moteur::Reglage rouge() {
  moteur::Reglage r;
  r.allumee = true;
  r.couleur = {255, 0, 0, 0};
  r.force = 100;
  return r;
}

// An act with every key, texts that need escapes and reals of every form.
Acte acte_complet() {
  Acte a;
  a.id = "perso-1797206400";
  // Quotes, a backslash, an accented letter, a newline, a tab and a bare control character: each
  // must survive writing and reading back.
  a.nom = "Valse \"lente\" \\ é\n\t\x01";
  a.musique = "valse.mp3";
  a.chansons = {{0, "Ouverture"}, {61.25, "Final"}};
  a.fin = 180;
  a.duree = 183.5;
  Repere r1;
  // Placed before the mark at 0.1: the round trip below expects the same order, so neither writing
  // nor reading sorts the cue marks.
  r1.t = 1.5;
  r1.nom = "Entrée";
  r1.scene = {{"z-lampe", rouge()}, {"a-lampe", moteur::Reglage{}}};
  r1.fondu = 2;
  Repere r2;
  r2.t = 0.1;
  a.reperes = {r1, r2};
  a.aLaMain = true;
  return a;
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own temporary
// folder, in which the acts folder does not exist yet.
class Dossier : public ::testing::Test {
 protected:
  fs::path actes() const { return d_.chemin() / "actes"; }
  // Creates the parent folders first, so a name such as "copies/c.json" can be laid without
  // preparing the subfolder.
  void poser(const std::string& nom, const std::string& texte) {
    fs::create_directories((actes() / nom).parent_path());
    ecrire(actes() / nom, texte);
  }
  DossierTemporaire d_;
};

}  // namespace

TEST(FichierActe, OctetsDuFichierEtDuResume) {
  const Acte a = acte_complet();
  EXPECT_EQ(texte_acte(a), attendu("acte_complet.json"));
  EXPECT_EQ(resume_acte(a), attendu("resume_acte.txt"));
  EXPECT_EQ(resumes_actes({}), "[]");
  // Summaries are joined by a bare comma, without a space, in the order given.
  EXPECT_EQ(resumes_actes({a, a}), "[" + resume_acte(a) + "," + resume_acte(a) + "]");
  // Read back, it is the same act but for `aLaMain`, which is never taken from a file.
  Acte relu = lire_acte(texte_acte(a));
  EXPECT_FALSE(relu.aLaMain);
  relu.aLaMain = true;
  EXPECT_EQ(relu, a);
}

TEST_F(Dossier, EcrireCreeLeDossierEtGardeUneCopieParJour) {
  Acte a = acte_complet();
  // An empty optional means success; a failure comes back as the sentence to show.
  ASSERT_EQ(ecrire_acte(d_.chemin(), a), std::nullopt);
  EXPECT_EQ(contenu(actes() / "perso-1797206400.json"), attendu("acte_complet.json"));
  EXPECT_FALSE(fs::exists(actes() / "copies"));  // a first write has nothing to copy

  // Kept before the second write, because the day's copy must hold what the file contained before
  // its first replacement that day.
  const std::string premier = contenu(actes() / "perso-1797206400.json");
  a.nom = "Deux";
  ASSERT_EQ(ecrire_acte(d_.chemin(), a), std::nullopt);
  // The third write finds a copy already dated today and leaves it alone: the copy still holds the
  // first text, not "Deux".
  a.nom = "Trois";
  ASSERT_EQ(ecrire_acte(d_.chemin(), a), std::nullopt);
  const std::string aujourd_hui = "perso-1797206400-" + commun::date_du_jour() + ".json";
  EXPECT_EQ(noms_dans(actes() / "copies"), std::vector<std::string>{aujourd_hui});
  EXPECT_EQ(contenu(actes() / "copies" / aujourd_hui), premier);

  // The next day keeps a second copy; a lanes file is copied under its own extension.
  copier_du_jour(d_.chemin(), actes() / "perso-1797206400.json", "2099-01-02");
  poser("perso-1797206400.blocs", "{}");
  copier_du_jour(d_.chemin(), actes() / "perso-1797206400.blocs", "2099-01-02");
  // A source that does not exist is passed over: the list below gains no copy for it.
  copier_du_jour(d_.chemin(), actes() / "absent.blocs", "2099-01-02");
  EXPECT_EQ(noms_dans(actes() / "copies"),
            (std::vector<std::string>{aujourd_hui, "perso-1797206400-2099-01-02.blocs",
                                      "perso-1797206400-2099-01-02.json"}));
  // This copy was taken after the third write, so it holds the act named "Trois", while today's
  // copy holds the first version.
  EXPECT_EQ(contenu(actes() / "copies/perso-1797206400-2099-01-02.json"), texte_acte(a));
  // No file under the .nouveau name may stay behind once the writes have succeeded.
  EXPECT_FALSE(fs::exists(actes() / "perso-1797206400.json.nouveau"));
}

TEST_F(Dossier, NouveauxIdentifiants) {
  constexpr std::int64_t T = 1797206400;
  EXPECT_EQ(nouvel_id_acte(d_.chemin(), "perso", T), "perso-1797206400");
  // Negative seconds are brought up to 0, which keeps a second dash out of the id.
  EXPECT_EQ(nouvel_id_acte(d_.chemin(), "perso", -5), "perso-0");
  // Either extension takes an id: the .json takes the plain one and the .blocs takes "-2", so the
  // next free id is "-3".
  poser("perso-1797206400.json", "{}");
  poser("perso-1797206400-2.blocs", "{}");
  // Neither a frame file, a copy nor the trash makes an id taken.
  poser("perso-1797206400-3.piste.json", "{}");
  poser("copies/perso-1797206400-3.json", "{}");
  poser("corbeille/perso-1797206400-3.json", "{}");
  EXPECT_EQ(nouvel_id_acte(d_.chemin(), "perso", T), "perso-1797206400-3");
  // The prefix is part of the id, so the files laid for "perso" take nothing from "morceau".
  EXPECT_EQ(nouvel_id_acte(d_.chemin(), "morceau", T), "morceau-1797206400");
}

TEST_F(Dossier, CorbeilleSansJamaisRemplacer) {
  constexpr std::int64_t T = 1797206400;
  struct Cas {
    const char* id;
    bool avec_blocs;
    std::vector<std::string> attendus_en_plus;
  };
  // The order of the rows matters: the trash is not emptied between them, and each row meets the
  // names left by the earlier ones. Both files of an act always get the same new stem.
  const Cas cas[] = {
      {"perso-1", true, {"perso-1.blocs", "perso-1.json"}},
      // Already in the trash (as .json, then as .blocs): the id and the seconds, then "-2".
      {"perso-1", false, {"perso-1-1797206400.json"}},
      {"perso-1", true, {"perso-1-1797206400-2.blocs", "perso-1-1797206400-2.json"}},
      {"perso-2", false, {"perso-2.json"}},
  };
  std::vector<std::string> dans_la_corbeille;
  for (const Cas& c : cas) {
    poser(std::string(c.id) + ".json", "{\"id\":\"" + std::string(c.id) + "\"}");
    if (c.avec_blocs) poser(std::string(c.id) + ".blocs", "{}");
    ASSERT_EQ(ranger_acte(d_.chemin(), c.id, T), std::nullopt) << c.id;
    dans_la_corbeille.insert(dans_la_corbeille.end(), c.attendus_en_plus.begin(), c.attendus_en_plus.end());
    // The running list is sorted again after each row because the folder's names are compared in
    // order.
    std::sort(dans_la_corbeille.begin(), dans_la_corbeille.end());
    EXPECT_EQ(noms_dans(actes() / "corbeille"), dans_la_corbeille);
  }
  // Both files of each act have left the folder; only the trash itself remains.
  EXPECT_EQ(noms_dans(actes()), std::vector<std::string>{"corbeille"});
  EXPECT_EQ(ranger_acte(d_.chemin(), "perso-3", T), "Impossible de ranger l'acte (Aucun fichier ou dossier de ce nom)");
  // A file where the trash folder should be: the same sentence around the system's text.
  DossierTemporaire autre;
  fs::create_directories(autre.chemin() / "actes");
  ecrire(autre.chemin() / "actes/corbeille", "");
  ecrire(autre.chemin() / "actes/perso-1.json", "{}");
  EXPECT_EQ(ranger_acte(autre.chemin(), "perso-1", T), "Impossible de ranger l'acte (Un élément du chemin n'est pas un dossier)");
  // The refused move must leave the act where it was, or the user would lose it from the list.
  EXPECT_TRUE(fs::exists(autre.chemin() / "actes/perso-1.json"));
}

TEST_F(Dossier, UnIdentifiantVenuDUnFichierNeSortJamaisDuDossier) {
  poser("evade.json", R"({"id":"../x","nom":"Évadé"})");
  poser("espace.json", R"({"id":"a b","nom":"Espace"})");
  const std::vector<Acte> actes_lus = lister_actes(d_.chemin());
  // The ids come from the text, not from the file names, so evade.json is listed as "../x".
  // Listing only reads, but the calls below build a path from the id and must refuse it.
  ASSERT_EQ(actes_lus.size(), 2u);  // listed under the ids written inside
  EXPECT_EQ(actes_lus[0].id, "../x");
  for (const char* id : {"../x", "a b"}) {
    EXPECT_EQ(trouver_acte(d_.chemin(), id), std::nullopt) << id;
    EXPECT_EQ(lire_entete_acte(d_.chemin(), id), std::nullopt) << id;
  }
  Acte a = actes_lus[0];
  EXPECT_EQ(ecrire_acte(d_.chemin(), a), "Enregistrement de l'acte impossible (identifiant d'acte invalide)");
  EXPECT_EQ(ranger_acte(d_.chemin(), "../x", 5), "Impossible de ranger l'acte (identifiant d'acte invalide)");
  // Joined to the acts folder, "../x" would lead to x.json beside it; nothing may appear there,
  // and the refused trashing creates no trash folder either.
  EXPECT_EQ(noms_dans(d_.chemin()), std::vector<std::string>{"actes"});
  EXPECT_EQ(noms_dans(actes()), (std::vector<std::string>{"espace.json", "evade.json"}));
}

TEST_F(Dossier, ListerEtTrouver) {
  poser("b.json", R"({"id":"perso-2","nom":"Deux"})");
  // The stored false is ignored: this act comes out below without a star, so as hand-made.
  poser("perso-1.json", R"({"id":"perso-1","aLaMain":false})");
  poser("perso-1b.json", R"({"id":"perso-1"})");
  poser("prepare.json", R"({"id":"prepare","aLaMain":true})");
  // The frame file beside prepare.json is what makes that act not hand-made, despite the true
  // written in it.
  poser("prepare.piste.json", "{}");
  // From here to sans-id.json, none may be listed: an upper-case extension, a .nouveau name, files
  // in subfolders and a text without an id.
  poser("MAJ.JSON", R"({"id":"maj"})");
  poser("x.json.nouveau", R"({"id":"nouveau"})");
  poser("copies/c.json", R"({"id":"copie"})");
  poser("corbeille/c.json", R"({"id":"jete"})");
  poser("sans-id.json", R"({"nom":"Sans"})");
  poser("seul.json", R"({"id":"seul"})");
  const std::vector<Acte> l = lister_actes(d_.chemin());
  std::vector<std::string> ids;
  for (const Acte& a : l) ids.push_back(a.id + (a.aLaMain ? "" : "*"));
  // Sorted by id rather than by file name, since perso-2 comes from b.json; two files holding the
  // same id are both listed.
  EXPECT_EQ(ids, (std::vector<std::string>{"perso-1", "perso-1", "perso-2", "prepare*", "seul"}));
  EXPECT_EQ(l.back(), (Acte{"seul", "", "", {}, 0, 0, {}, true}));
  // Found through the listing when its own file does not hold it.
  ASSERT_TRUE(trouver_acte(d_.chemin(), "perso-2"));
  EXPECT_EQ(trouver_acte(d_.chemin(), "perso-2")->nom, "Deux");
  EXPECT_EQ(trouver_acte(d_.chemin(), "nouveau"), std::nullopt);
  // A missing folder gives an empty list, not an error.
  EXPECT_EQ(lister_actes(d_.chemin() / "absent"), std::vector<Acte>{});

  // The cue marks here have a form the full reading refuses, yet the header is still read: it
  // needs only the id, name, music and duration.
  poser("entete.json", R"({"id":"entete","nom":"Titre","musique":"m.flac","duree":12,"reperes":{"bad":1}})");
  EXPECT_EQ(lire_entete_acte(d_.chemin(), "entete"), (Entete{"entete", "Titre", "m.flac", 12}));
  // The header is refused when the id inside differs from the file name, when a key it reads
  // appears twice, or when the duration is a string.
  poser("autre.json", R"({"id":"pas-autre"})");
  poser("double.json", R"({"id":"double","duree":1,"duree":2})");
  poser("texte.json", R"({"id":"texte","duree":"12"})");
  for (const char* id : {"autre", "double", "texte", "absent"})
    EXPECT_EQ(lire_entete_acte(d_.chemin(), id), std::nullopt) << id;
}

// A number beyond the 64-bit range under a key nobody reads, at any depth, is skipped with it:
// the act is listed, found and its header read. Under a key that is read it still fails.
TEST_F(Dossier, UnNombreHorsPlageSousUneCleInconnueNeCacheRien) {
  poser("perso-1.json", R"({"id":"perso-1","nom":"Un","futur":1e400})");
  // Unknown keys at several depths: at the top, inside an array, in a cue mark, in a lamp's
  // setting and in a song.
  poser("perso-2.json", R"({"id":"perso-2","futur":[-1e999,{"x":1E+309}],"duree":3,)"
                        R"("reperes":[{"t":1,"plus":2e308,"scene":{"l":{"force":50,"neuf":9e999}}}],)"
                        R"("chansons":[{"debut":0,"nom":"a","fin":1e400}]})");
  // Here the oversized number sits under a key that is read, as in perso-4 below; each of those
  // acts fails alone and the others stay listed.
  poser("perso-3.json", R"({"id":"perso-3","duree":1e400})");
  poser("perso-4.json", R"({"id":"perso-4","reperes":[{"t":1e400}]})");
  std::vector<std::string> ids;
  for (const Acte& a : lister_actes(d_.chemin())) ids.push_back(a.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"perso-1", "perso-2"}));
  ASSERT_TRUE(trouver_acte(d_.chemin(), "perso-2"));
  EXPECT_EQ(trouver_acte(d_.chemin(), "perso-2")->reperes.size(), 1u);
  EXPECT_EQ(lire_entete_acte(d_.chemin(), "perso-1"), (Entete{"perso-1", "Un", "", 0}));
  EXPECT_EQ(lire_entete_acte(d_.chemin(), "perso-3"), std::nullopt);
  EXPECT_EQ(trouver_acte(d_.chemin(), "perso-3"), std::nullopt);
}

TEST(FichierActe, LectureRefuseLesFormesQuiNeSontPasDesObjets) {
  // In turn: arrays where objects are due, a repeated key, a song without its name, and a text
  // where a number is due.
  for (const char* texte : {R"({"reperes":[[1.5,"a"]]})", R"({"chansons":[[0,"a"]]})", R"([["x"]])",
                            R"({"reperes":[{"t":1,"t":2}]})", R"({"chansons":[{"debut":0}]})",
                            R"({"reperes":[{"scene":{"l":{"force":"fort"}}}]})"})
    EXPECT_THROW(lire_acte(texte), json::Erreur) << texte;
  // Blanks around the object are accepted, and aLaMain may hold a value of any shape because it is
  // skipped, not read.
  EXPECT_NO_THROW(lire_acte(" \t\r\n{\"id\":\"x\",\"aLaMain\":{\"a\":[1]}} \n"));
}
