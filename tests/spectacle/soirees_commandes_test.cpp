// The evenings' file commands through the program's dispatcher, in a temporary data folder with
// two declared lamps: creating, listing, reading, adding pieces, editing, removing, redoing the
// synchro and the trash; and one pass of the preparation on a real music.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "aide_theatre.h"
#include "commandes/soiree_preparation.h"
#include "soiree/fichier_soiree.h"
#include "son/dossier_musiques.h"
#include "spectacle/dossier_actes.h"

namespace fs = std::filesystem;
using essai::Theatre;

namespace {

// Drives the commands by name through t.appeler, then checks three things: the answer, the files
// on disk and the revision counter. The helpers use EXPECT, not ASSERT, because they return a
// value; on failure they give back an empty one and the test goes on.
class Soirees : public ::testing::Test {
 protected:
  Theatre t{nullptr};
  fs::path soirees() const { return t.dossier() / "soirees"; }
  nlohmann::json creer(const std::string& nom = "Bal") {
    const auto r = t.appeler("creer_soiree", {{"nom", nom}});
    EXPECT_TRUE(r.succes) << r.texte;
    return r.succes ? r.valeur() : nlohmann::json();
  }
  // A null "apres", the default, puts the new pieces at the end.
  nlohmann::json ajouter(const std::string& id, const nlohmann::json& musiques, const nlohmann::json& apres = nullptr) {
    const auto r = t.appeler("soiree_ajouter", {{"id", id}, {"musiques", musiques}, {"apres", apres}});
    EXPECT_TRUE(r.succes) << r.texte;
    return r.succes ? r.valeur() : nlohmann::json();
  }
  // Reads the evening straight from its file, not through "lire_soiree", which can also put the
  // evening in the preparation queue. Tests can so see what was saved without disturbing the
  // queue.
  soiree::Soiree fichier(const std::string& id) {
    auto lue = soiree::lire_fichier_soiree(t.dossier(), id);
    EXPECT_TRUE(std::holds_alternative<soiree::Soiree>(lue));
    return std::holds_alternative<soiree::Soiree>(lue) ? std::get<soiree::Soiree>(lue) : soiree::Soiree{};
  }
  // Act ids in the order of the view. They identify the pieces, since the same music may appear
  // several times in an evening.
  std::vector<std::string> actes_de(const nlohmann::json& vue) {
    std::vector<std::string> a;
    for (const auto& m : vue["morceaux"]) a.push_back(m["acte"]);
    return a;
  }
  std::uint32_t revision() { return t.appli().compteur_revision.load(); }
};

}  // namespace

TEST_F(Soirees, CreerDonneUneSoireeVideAuxChoixDuDocument) {
  // Set before the creation, so that the new evening has a value to take over that can be told
  // from the one set later.
  t.appli().donnees_courantes.verrouiller()->synchro.intensite = "forte";
  const auto r = t.appeler("creer_soiree", {{"nom", "  Bal  "}});
  ASSERT_TRUE(r.succes) << r.texte;
  const std::string id = r.valeur()["id"];
  EXPECT_EQ(r.texte, "{\"id\":\"" + id +
                         "\",\"nom\":\"Bal\",\"choix\":{\"style\":\"chaleureux\",\"couleurs\":[],\"intensite\":\"forte\","
                         "\"mouvements\":true,\"sans\":[],\"variante\":0},\"fin\":\"lampes\",\"morceaux\":[],"
                         "\"modifiable\":true,\"avis\":null}");
  // rfind with position 0 is a prefix test: it gives 0 only when the id starts with "soiree-".
  EXPECT_EQ(id.rfind("soiree-", 0), 0u);
  // The document changes after the creation, yet the file must still say "forte": the evening
  // keeps its own copy of the choices.
  t.appli().donnees_courantes.verrouiller()->synchro.intensite = "douce";
  EXPECT_EQ(fichier(id).choix.intensite, "forte");
  EXPECT_EQ(revision(), 1u);

  const std::string deux = creer()["id"];
  const std::string trois = creer()["id"];
  // The "-2" and "-3" endings are checked only when the new id starts with the first one. An id
  // with another base needs no ending, so the test does not depend on how fast the three creations
  // run.
  if (deux.rfind(id, 0) == 0) {
    EXPECT_EQ(deux, id + "-2");
    if (trois.rfind(id, 0) == 0) {
      EXPECT_EQ(trois, id + "-3");
    }
  }
  // A no-break space counts as blank too, so this name is empty once trimmed.
  const auto vide = t.appeler("creer_soiree", {{"nom", " \u00a0 "}});
  EXPECT_FALSE(vide.succes);
  EXPECT_EQ(vide.texte, "Donnez un nom à la soirée.");
  // A name that is too long is cut to 60 characters, not refused.
  EXPECT_EQ(creer(std::string(70, 'n'))["nom"], std::string(60, 'n'));
}

TEST_F(Soirees, LaListeEtSonAvis) {
  EXPECT_EQ(t.appeler("soirees").texte, "[]");
  // An absent folder is an empty list, not a fault, so no notice is sent.
  EXPECT_TRUE(t.hote.evenements().empty());
  soiree::Soiree s = soiree::nouvelle_soiree();
  s.id = "soiree-1";
  s.nom = "Une";
  // No act files exist for these pieces. The total of 3.5 in the list is the sum of the durations
  // stored in the evening, 1.5 and 2.0.
  s.morceaux = {{"morceau-1", 1.5}, {"morceau-2", 2.0}};
  ASSERT_EQ(soiree::ecrire_soiree(t.dossier(), s), std::nullopt);
  ::ecrire(soirees() / "soiree-2.json", "[]");
  ::ecrire(soirees() / "soiree-3.json", "{");
  // The two other files, one holding a JSON array and one cut short, are left out of the list and
  // together raise one notice.
  const auto r = t.appeler("soirees");
  EXPECT_EQ(r.texte, R"([{"id":"soiree-1","nom":"Une","morceaux":2,"duree":3.5}])");
  const auto ev = t.hote.evenements();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].first, "soiree");
  EXPECT_EQ(ev[0].second,
            R"({"quoi":"avis","texte":"Une soirée était illisible : son fichier est gardé à côté, dans le dossier des soirées."})");
}

TEST_F(Soirees, AjouterEcritUnActeParMusiqueAvecSaLumiereDAttente) {
  t.poser_musique("01 - Ouverture.wav", 2);
  t.poser_musique("Valse_lente.wav", 2);
  ::ecrire(son::dossier_musiques(t.dossier()) / "casse.mp3", "pas une musique");
  const std::string id = creer()["id"];
  // Titles come from the file names: the leading number and the extension go, and the underscore
  // becomes a space. The broken file does not stop the others; it becomes a piece too, in state
  // "illisible" and with an error text.
  const auto vue = ajouter(id, {"01 - Ouverture.wav", "Valse_lente.wav", "casse.mp3"});
  ASSERT_EQ(vue["morceaux"].size(), 3u);
  EXPECT_EQ(vue["morceaux"][0]["titre"], "Ouverture");
  EXPECT_EQ(vue["morceaux"][0]["etat"], "attente");
  EXPECT_EQ(vue["morceaux"][1]["titre"], "Valse lente");
  EXPECT_EQ(vue["morceaux"][2]["etat"], "illisible");
  EXPECT_FALSE(vue["morceaux"][2]["erreur"].is_null());
  const std::vector<std::string> actes = actes_de(vue);
  EXPECT_NE(actes[0], actes[1]);
  // Each piece, even the one whose music cannot be read, gets an act of its own that can be opened
  // at once. It has a single "Attente" marker lighting both declared lamps at half strength, and
  // no lanes file yet.
  for (const std::string& a : actes) {
    ASSERT_EQ(a.rfind("morceau-", 0), 0u) << a;
    const auto acte = spectacle::trouver_acte(t.dossier(), a);
    ASSERT_TRUE(acte.has_value()) << a;
    ASSERT_EQ(acte->reperes.size(), 1u);
    EXPECT_EQ(acte->reperes[0].nom, "Attente");
    EXPECT_EQ(acte->reperes[0].scene.size(), 2u);
    EXPECT_EQ(acte->reperes[0].scene.at("l1").force, 50.0f);
    EXPECT_FALSE(fs::exists(spectacle::chemin_blocs(t.dossier(), a)));
  }
  const soiree::Soiree s = fichier(id);
  ASSERT_EQ(s.morceaux.size(), 3u);
  EXPECT_GT(s.morceaux[0].duree, 1.9);
  EXPECT_TRUE(s.morceaux[2].illisible);
  // The evening is queued once, by its own id, not once per piece.
  EXPECT_EQ(t.appli().file_preparation.file(), std::vector<std::string>{id});

  // Where new pieces go.
  const std::tuple<nlohmann::json, std::size_t> places[] = {{-1, 0}, {0, 1}, {50, 5}, {nullptr, 6}};
  for (const auto& [apres, place] : places) {
    const auto v = ajouter(id, {"Valse_lente.wav"}, apres);
    const auto tous = actes_de(v);
    const auto nouveau = fichier(id).morceaux[place].acte;
    EXPECT_EQ(tous[place], nouveau) << apres;
    // The new act id must be fresh: the same music is added again each time, and reusing an act
    // would make this count 2.
    EXPECT_EQ(std::count(tous.begin(), tous.end(), nouveau), 1);
  }
  // Adding one to the largest 64-bit integer would overflow, so this index must be brought within
  // the list before it is used. The piece is simply added, as the eighth.
  const auto max = t.appeler("soiree_ajouter", {{"id", id}, {"musiques", {"Valse_lente.wav"}},
                                                {"apres", std::numeric_limits<std::int64_t>::max()}});
  ASSERT_TRUE(max.succes) << max.texte;
  EXPECT_EQ(max.valeur()["morceaux"].size(), 8u);

  // The batch is accepted or refused as a whole. The first name is valid, but the second leaves
  // the music folder, so neither is added and the count stays at 8.
  const auto hors = t.appeler("soiree_ajouter", {{"id", id}, {"musiques", {"Valse_lente.wav", "../x.wav"}}});
  EXPECT_EQ(hors.texte, "Cette musique n'est pas dans le dossier des musiques.");
  EXPECT_EQ(fichier(id).morceaux.size(), 8u);
}

TEST_F(Soirees, TropDeMorceaux) {
  t.poser_musique("a.wav", 1);
  soiree::Soiree s = soiree::nouvelle_soiree();
  s.id = "soiree-1";
  // 298 pieces plus two reach exactly 300, which is still accepted; the next single piece is
  // refused.
  for (int i = 0; i < 298; ++i) s.morceaux.push_back({"morceau-x" + std::to_string(i)});
  ASSERT_EQ(soiree::ecrire_soiree(t.dossier(), s), std::nullopt);
  ASSERT_TRUE(t.appeler("soiree_ajouter", {{"id", "soiree-1"}, {"musiques", {"a.wav", "a.wav"}}}).succes);
  const auto r = t.appeler("soiree_ajouter", {{"id", "soiree-1"}, {"musiques", {"a.wav"}}});
  EXPECT_EQ(r.texte, "Trop de morceaux dans cette soirée (300 au plus).");
}

TEST_F(Soirees, ModifierRenommeRangeEtChoisit) {
  t.poser_musique("a.wav", 1);
  const std::string id = creer()["id"];
  const auto actes = actes_de(ajouter(id, {"a.wav", "a.wav", "a.wav"}));
  const std::string avant = ::contenu(soirees() / (id + ".json"));
  const std::uint32_t r0 = revision();
  // A request with just the id changes nothing, so the file keeps its bytes and the revision does
  // not move.
  const auto seul = t.appeler("modifier_soiree", {{"soiree", {{"id", id}}}});
  ASSERT_TRUE(seul.succes) << seul.texte;
  EXPECT_EQ(::contenu(soirees() / (id + ".json")), avant);
  EXPECT_EQ(revision(), r0);

  // An order must name each piece exactly once. These fail in turn for a missing piece, for a
  // repeat that has the right length but leaves one out, and for an unknown act. The file must
  // stay as it was after each refusal.
  const nlohmann::json refus[] = {
      {{"id", id}, {"ordre", {actes[0], actes[1]}}},
      {{"id", id}, {"ordre", {actes[0], actes[1], actes[1]}}},
      {{"id", id}, {"ordre", {actes[0], actes[1], "autre"}}},
  };
  for (const auto& m : refus)
    EXPECT_EQ(t.appeler("modifier_soiree", {{"soiree", m}}).texte,
              "L'ordre reçu ne correspond pas à cette soirée : rouvrez-la.");
  EXPECT_EQ(t.appeler("modifier_soiree", {{"soiree", {{"id", id}, {"nom", "   "}}}}).texte, "Donnez un nom à la soirée.");
  EXPECT_EQ(::contenu(soirees() / (id + ".json")), avant);

  // An unknown value for "fin" does not fail the request. "Noir" with a capital is ignored and
  // "lampes" stays, while the name and the order in the same request are applied.
  const auto r = t.appeler("modifier_soiree",
                           {{"soiree", {{"id", id}, {"nom", " Gala "}, {"ordre", {actes[2], actes[0], actes[1]}},
                                        {"fin", "Noir"}}}});
  ASSERT_TRUE(r.succes) << r.texte;
  EXPECT_EQ(actes_de(r.valeur()), (std::vector<std::string>{actes[2], actes[0], actes[1]}));
  EXPECT_EQ(fichier(id).nom, "Gala");
  EXPECT_EQ(fichier(id).fin, "lampes");
  EXPECT_EQ(revision(), r0 + 1);
  ASSERT_TRUE(t.appeler("modifier_soiree", {{"soiree", {{"id", id}, {"fin", "noir"}, {"choix", {{"style", "fete"}}}}}}).succes);
  EXPECT_EQ(fichier(id).fin, "noir");
  EXPECT_EQ(fichier(id).choix.style, "fete");
  // Changing the ending and the style is saved but leaves the revision alone, unlike the renaming
  // and reordering above.
  EXPECT_EQ(revision(), r0 + 1);
  EXPECT_FALSE(t.appeler("modifier_soiree", {{"soiree", {{"id", nullptr}}}}).succes);
}

TEST_F(Soirees, RefaireLaSynchroEtRetirerUnMorceau) {
  t.poser_musique("a.wav", 1);
  const std::string id = creer()["id"];
  const auto actes = actes_de(ajouter(id, {"a.wav", "a.wav", "a.wav"}));
  soiree::Soiree s = fichier(id);
  // Puts the three pieces in three different states, directly in the file: synchro done, retouched
  // by hand, and failed with an error.
  s.morceaux[0].synchro = true;
  s.morceaux[1].retouche = true;
  s.morceaux[2].erreur = "trop court";
  ASSERT_EQ(soiree::ecrire_soiree(t.dossier(), s), std::nullopt);
  // One unknown act refuses the whole request. The first piece is valid, but the file must still
  // equal s, with its synchro flag in place.
  EXPECT_EQ(t.appeler("soiree_synchro", {{"id", id}, {"actes", {actes[0], "inconnu"}}, {"retouches", false}}).texte,
            "Ce morceau n'est plus dans la soirée.");
  EXPECT_EQ(fichier(id), s);
  // Null "actes" means the whole evening. The finished and the failed pieces go back to waiting,
  // while the retouched one is spared because "retouches" is false.
  const auto r = t.appeler("soiree_synchro", {{"id", id}, {"actes", nullptr}, {"retouches", false}});
  ASSERT_TRUE(r.succes) << r.texte;
  EXPECT_EQ(r.valeur()["morceaux"][0]["etat"], "attente");
  EXPECT_EQ(r.valeur()["morceaux"][1]["etat"], "retouche");
  EXPECT_EQ(r.valeur()["morceaux"][2]["etat"], "attente");

  // A hand-edited file may name an act of the show page: it goes to the trash too.
  t.poser_fichier("perso-9.json", R"({"id":"perso-9","nom":"Perso","musique":"a.wav","duree":1})");
  s = fichier(id);
  s.morceaux.push_back({"perso-9"});
  ASSERT_EQ(soiree::ecrire_soiree(t.dossier(), s), std::nullopt);
  // Removing a piece moves its act file into the "corbeille" folder under the same name; it is not
  // deleted.
  for (const std::string& a : {actes[1], std::string("perso-9")}) {
    const auto retire = t.appeler("soiree_retirer", {{"id", id}, {"acte", a}});
    ASSERT_TRUE(retire.succes) << retire.texte;
    EXPECT_FALSE(fs::exists(spectacle::chemin_acte(t.dossier(), a))) << a;
    EXPECT_TRUE(fs::exists(t.actes() / "corbeille" / (a + ".json"))) << a;
  }
  EXPECT_EQ(actes_de(t.appeler("lire_soiree", {{"id", id}}).valeur()), (std::vector<std::string>{actes[0], actes[2]}));
  // Asking twice is refused, because the piece has already left the evening.
  EXPECT_EQ(t.appeler("soiree_retirer", {{"id", id}, {"acte", actes[1]}}).texte, "Ce morceau n'est plus dans la soirée.");
  // Its act already gone, a piece still leaves.
  fs::remove(spectacle::chemin_acte(t.dossier(), actes[2]));
  EXPECT_TRUE(t.appeler("soiree_retirer", {{"id", id}, {"acte", actes[2]}}).succes);
}

TEST_F(Soirees, LaCorbeilleGardeChaqueFichier) {
  t.poser_musique("a.wav", 1);
  soiree::Soiree s = soiree::nouvelle_soiree();
  s.id = "soiree-1";
  s.nom = "Une";
  ASSERT_EQ(soiree::ecrire_soiree(t.dossier(), s), std::nullopt);
  const auto actes = actes_de(ajouter("soiree-1", {"a.wav"}));
  t.poser_fichier("perso-9.json", R"({"id":"perso-9","nom":"Perso","musique":"a.wav","duree":1})");
  s = fichier("soiree-1");
  s.morceaux.push_back({"perso-9"});
  // This piece has no act file. The evening must still go to the trash, with the acts that do
  // exist.
  s.morceaux.push_back({"morceau-disparu"});
  ASSERT_EQ(soiree::ecrire_soiree(t.dossier(), s), std::nullopt);
  const std::uint32_t r0 = revision();
  const auto r = t.appeler("soiree_a_la_corbeille", {{"id", "soiree-1"}});
  ASSERT_TRUE(r.succes) << r.texte;
  EXPECT_EQ(r.texte, "null");
  // The evening and its acts leave together, yet the revision rises by just one.
  EXPECT_EQ(revision(), r0 + 1);
  EXPECT_TRUE(fs::exists(soirees() / "corbeille" / "soiree-1.json"));
  EXPECT_TRUE(fs::exists(t.actes() / "corbeille" / (actes[0] + ".json")));
  EXPECT_TRUE(fs::exists(t.actes() / "corbeille" / "perso-9.json"));
  EXPECT_EQ(t.appeler("soiree_a_la_corbeille", {{"id", "soiree-1"}}).texte, "Cette soirée est introuvable.");

  // The same id twice more within a second: three files in the trash, none replaced.
  for (const char* nom : {"Deux", "Trois"}) {
    s = soiree::nouvelle_soiree();
    s.id = "soiree-1";
    s.nom = nom;
    ASSERT_EQ(soiree::ecrire_soiree(t.dossier(), s), std::nullopt);
    ASSERT_TRUE(t.appeler("soiree_a_la_corbeille", {{"id", "soiree-1"}}).succes);
  }
  // The files are told apart by their contents, so the test does not depend on the names given to
  // the second and third.
  std::vector<std::string> noms;
  for (const auto& e : fs::directory_iterator(soirees() / "corbeille")) noms.push_back(::contenu(e.path()));
  ASSERT_EQ(noms.size(), 3u);
  std::size_t deux = 0, trois = 0;
  for (const auto& c : noms) {
    // Adds 1 for each file that holds the name, so a total of 1 means that the evening was kept
    // once, neither lost nor doubled.
    deux += c.find("\"Deux\"") != std::string::npos;
    trois += c.find("\"Trois\"") != std::string::npos;
  }
  EXPECT_EQ(deux, 1u);
  EXPECT_EQ(trois, 1u);
}

TEST_F(Soirees, LireMetEnFileSeulementQuandUnMorceauAttend) {
  soiree::Soiree s = soiree::nouvelle_soiree();
  s.id = "soiree-1";
  // Both pieces carry a flag that means there is nothing to prepare, so reading this evening must
  // leave the queue empty.
  s.morceaux = {{"morceau-1", 0, true}, {"morceau-2", 0, false, true}};
  ASSERT_EQ(soiree::ecrire_soiree(t.dossier(), s), std::nullopt);
  ASSERT_TRUE(t.appeler("lire_soiree", {{"id", "soiree-1"}}).succes);
  EXPECT_TRUE(t.appli().file_preparation.file().empty());
  // With no flag set, this piece is waiting. Its act file does not exist, so the view says
  // "introuvable", but the evening is queued all the same.
  s.morceaux.push_back({"morceau-3"});
  ASSERT_EQ(soiree::ecrire_soiree(t.dossier(), s), std::nullopt);
  const auto r = t.appeler("lire_soiree", {{"id", "soiree-1"}});
  ASSERT_TRUE(r.succes);
  EXPECT_EQ(r.valeur()["morceaux"][2]["etat"], "introuvable");
  EXPECT_EQ(t.appli().file_preparation.file(), std::vector<std::string>{"soiree-1"});
  // Ids with a slash or a dot get the same answer as an unknown one, so the caller has one case to
  // handle.
  for (const char* id : {"a/b", "a.b", "x"})
    EXPECT_EQ(t.appeler("lire_soiree", {{"id", id}}).texte, "Cette soirée est introuvable.");
}

TEST_F(Soirees, LaPreparationDonneSesLumieresAUnMorceau) {
  t.poser_musique("longue.wav", 14);
  const std::string id = creer()["id"];
  const std::string acte = actes_de(ajouter(id, {"longue.wav"}))[0];
  soiree::EtatPreparation etat;
  etat.attendre = false;
  // Runs one pass directly in the test, so its results can be checked on the next lines without
  // waiting for another thread.
  soiree::passe_preparation(t.appli(), t.application(), etat);
  const soiree::Soiree s = fichier(id);
  ASSERT_EQ(s.morceaux.size(), 1u);
  EXPECT_TRUE(s.morceaux[0].synchro) << (s.morceaux[0].erreur ? *s.morceaux[0].erreur : "");
  EXPECT_NEAR(s.morceaux[0].duree, 14.0, 0.05);
  const auto a = spectacle::trouver_acte(t.dossier(), acte);
  ASSERT_TRUE(a.has_value());
  // The waiting light must be gone. The act may have no markers at all, so the size is tested
  // before the first one is looked at.
  EXPECT_TRUE(a->reperes.empty() || a->reperes[0].nom != "Attente");
  std::vector<std::string> soirees_ev;
  for (const auto& [nom, charge] : t.hote.evenements())
    if (nom == "soiree") soirees_ev.push_back(charge);
  // Other events may be sent as well, so the list is filtered by name and just its first and last
  // entries are compared: "preparation" at the start, "pret" at the end. At least two are needed,
  // or both checks would look at the same event.
  ASSERT_GE(soirees_ev.size(), 2u);
  EXPECT_EQ(soirees_ev.front(), R"({"acte":")" + acte + R"(","avancement":null,"etat":"preparation","quoi":"preparation","soiree":")" + id + "\"}");
  EXPECT_EQ(soirees_ev.back(), R"({"acte":")" + acte + R"(","avancement":null,"etat":"pret","quoi":"preparation","soiree":")" + id + "\"}");
  EXPECT_FALSE(etat.attendre);
  // Once the pass is over, no evening may remain marked as in progress.
  EXPECT_FALSE(t.appli().file_preparation.en_cours().has_value());
}
