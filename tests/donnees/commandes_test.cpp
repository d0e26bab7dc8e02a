// The document's commands through the real dispatcher, in a real data folder: what the screen
// gets back, what is written, what is refused.
#include <gtest/gtest.h>

#include <regex>

#include "aide_coeur.h"
#include "aide_documents.h"
#include "aide_dossier.h"
#include "commun/json/ecriture.h"
#include "commun/temps.h"
#include "donnees/ecriture_donnees.h"
#include "donnees/lecture_donnees.h"

using namespace donnees;

namespace {

// Sends commands to the core as text and checks each from several sides: the reply, the files in
// the data folder, and what later commands answer. A save is checked first, then written, then
// applied, so a refusal at either of the first two steps must leave the held document as it was. A
// restore reads a dated backup, copies the current file aside and then replaces it. Expected
// values come from the shared small document, the default document and the fixture files, which
// have to agree with each other.
nlohmann::json valeur_de(const Donnees& d) { return donnees_en_valeur(d); }

// A lamp type the check accepts under that id.
nlohmann::json fiche(const std::string& id, const std::string& nom = "Ma lampe") {
  // The JSON library turns a list of pairs that start with a string into an object. The extra
  // braces after "canaux" therefore make an array holding one channel object.
  return {{"id", id}, {"nom", nom}, {"canaux", {{{"nom", "Intensité"}, {"role", "intensite"}}}}};
}

// The command looks for its document under the key `donnees`; without that key the call is refused
// as having invalid arguments.
nlohmann::json enregistrer_args(const nlohmann::json& document) { return {{"donnees", document}}; }

}  // namespace

TEST(CommandesDocument, PremierDemarrage) {
  DossierTemporaire d;
  CoeurEssai coeur(d.chemin() / "fr.kervalsoft.feltanes");
  const Reponse r = coeur.appeler("donnees");
  ASSERT_TRUE(r.succes) << r.texte;
  EXPECT_EQ(r.texte, json::ecrire_compact(valeur_de(donnees_par_defaut())));
  EXPECT_EQ(coeur.appeler("sauvegardes").texte, "[]");
  // The list is empty whether the folder is absent or holds only the box's own file, which
  // `noms_dans` leaves out.
  EXPECT_EQ(noms_dans(d.chemin() / "fr.kervalsoft.feltanes"), std::vector<std::string>{});
}

TEST(CommandesDocument, EnregistrerEcritRangeEtApplique) {
  DossierTemporaire d;
  CoeurEssai coeur(d.chemin());
  nlohmann::json document = valeur_de(petit_document());
  // Whatever version is sent here, the file must come out equal to the fixture, and so carry the
  // default document's version.
  document["version"] = 1;
  // A built-in id, then the same id twice (once with a blank the check trims): only the first
  // of the user's types stays.
  document["profils"] = {fiche("par"), document["profils"][0], fiche("perso-a ", "Autre")};
  // Lamp "l1" has a single copy, so this place for a second one must be gone from both the file
  // and the held document.
  document["plan"]["l1~2"] = {{"x", 0.5}};
  const Reponse r = coeur.appeler_json("enregistrer", enregistrer_args(document));
  ASSERT_TRUE(r.succes) << r.texte;
  EXPECT_EQ(r.texte, "null");
  EXPECT_EQ(contenu(d.chemin() / "donnees.json"), contenu(fixture("petit.json")));
  // One name means that saving makes no backup and leaves no temporary file behind.
  EXPECT_EQ(noms_dans(d.chemin()), std::vector<std::string>{"donnees.json"});
  // `donnees` answers the document held, with all sixteen keys.
  EXPECT_EQ(coeur.appeler("donnees").texte, json::ecrire_compact(valeur_de(petit_document())));
  // The library holds the 13 built-in types, then the user's.
  const nlohmann::json bibliotheque = coeur.appeler("bibliotheque").valeur();
  ASSERT_EQ(bibliotheque.size(), 14u);
  // The built-in types take places 0 to 12, so the user's first type is at 13.
  EXPECT_EQ(bibliotheque[13]["id"], "perso-a");
  EXPECT_EQ(bibliotheque[13]["integree"], false);
  EXPECT_EQ(bibliotheque[0]["integree"], true);
}

TEST(CommandesDocument, EnregistrerUnObjetVideEcritLeDocumentParDefaut) {
  DossierTemporaire d;
  CoeurEssai coeur(d.chemin());
  ASSERT_TRUE(coeur.appeler_json("enregistrer", enregistrer_args(valeur_de(petit_document()))).succes);
  // Missing keys take their default values and not those of the document held: the user's lamp
  // type from the save above is gone, and the library is back to 13.
  ASSERT_TRUE(coeur.appeler("enregistrer", R"({"donnees":{}})").succes);
  EXPECT_EQ(contenu(d.chemin() / "donnees.json"), contenu(fixture("defaut.json")));
  EXPECT_EQ(coeur.appeler("bibliotheque").valeur().size(), 13u);
}

TEST(CommandesDocument, EnregistrerRefuseSansRienChanger) {
  DossierTemporaire d;
  CoeurEssai coeur(d.chemin());
  ASSERT_TRUE(coeur.appeler_json("enregistrer", enregistrer_args(valeur_de(petit_document()))).succes);
  // The small document as answered now; the last part of the test compares with it after a save
  // that fails on disk.
  const std::string avant = coeur.appeler("donnees").texte;
  nlohmann::json document = valeur_de(donnees_par_defaut());
  // Makes this document differ from the one held, so that a failed save that applied it all the
  // same would show.
  document["fondu"] = 5;
  // One refused type stops the whole save, whether it comes first or last in the list, whereas a
  // load or a restore drops it and goes on. A blank inside an id is refused; one at its end is
  // trimmed.
  const struct {
    nlohmann::json profils;
    const char* phrase;
  } refus[] = {
      {{fiche("a", ""), fiche("b")}, "Donnez un nom à la fiche."},
      {{fiche("b"), fiche("a b")}, "Cette fiche n'a pas d'identifiant valable."},
  };
  for (const auto& c : refus) {
    document["profils"] = c.profils;
    const Reponse r = coeur.appeler_json("enregistrer", enregistrer_args(document));
    EXPECT_FALSE(r.succes);
    EXPECT_EQ(r.texte, c.phrase);
  }
  // These fail while the argument is being read, before any lamp type is checked. A number with a
  // decimal point is refused for an integer field even when it is whole, and a document given as
  // an array may hold at most its sixteen fields, so 17 items are too many.
  const struct {
    std::string arguments;
    const char* texte;
  } mauvais[] = {
      {R"({"donnees":{"general":"100"}})",
       "invalid args `donnees` for command `enregistrer`: invalid type: string \"100\", expected f32"},
      {R"({"donnees":{"vitesseBoitier":250000.0}})",
       "invalid args `donnees` for command `enregistrer`: invalid type: floating point `250000.0`, expected u32"},
      {R"({"donnees":[2,[],[],[],{},[],[],2,100,250000,100,[],{},{},{},{},0]})",
       "invalid args `donnees` for command `enregistrer`: invalid length 17, expected fewer elements in array"},
      {R"({"donnees":7})",
       "invalid args `donnees` for command `enregistrer`: invalid type: integer `7`, expected struct Donnees"},
      {"{}", "invalid args `donnees` for command `enregistrer`: command enregistrer missing required key donnees"},
  };
  for (const auto& c : mauvais) {
    const Reponse r = coeur.appeler("enregistrer", c.arguments);
    EXPECT_FALSE(r.succes);
    EXPECT_EQ(r.texte, c.texte);
  }
  // A key given twice in the screen's value: the last one counts, as in any value tree.
  EXPECT_TRUE(coeur.appeler("enregistrer", R"({"donnees":{"version":"x","version":2,"general":1,"general":50}})").succes);
  // The first `version` is text and would be refused if it were read. The repeated keys are
  // settled before types are checked, so `general` ends at 50 and not 1.
  EXPECT_EQ(lire_donnees(contenu(d.chemin() / "donnees.json")).general, 50.0f);
  // Puts the small document back, as the save just above replaced it, so that `avant` again
  // describes what is held.
  ASSERT_TRUE(coeur.appeler_json("enregistrer", enregistrer_args(valeur_de(petit_document()))).succes);
  // The folder cannot take the file: the held document and the file stay as they were.
  std::filesystem::create_directory(d.chemin() / "donnees.json.nouveau");
  // The list still holds the refused type of the last case. Left in, it would stop the save at the
  // check and the write would never be tried.
  document.erase("profils");
  // The save writes "donnees.json.nouveau" first. A folder stands at that name, so the write fails
  // before "donnees.json" is touched and before the document is applied.
  const Reponse r = coeur.appeler_json("enregistrer", enregistrer_args(document));
  EXPECT_FALSE(r.succes);
  EXPECT_EQ(r.texte, "Enregistrement impossible : C'est un dossier");
  EXPECT_EQ(coeur.appeler("donnees").texte, avant);
  EXPECT_EQ(contenu(d.chemin() / "donnees.json"), contenu(fixture("petit.json")));
}

TEST(CommandesDocument, UnFichierIllisiblePasMisDeCoteNEstJamaisRemplace) {
  // A data folder so deep that the set-aside name of "donnees.json" is too long for the
  // system, while "donnees.json.nouveau" still fits: the load cannot move the file aside.
  DossierTemporaire d;
  std::filesystem::path dossier = d.chemin();
  while (dossier.native().size() < 4070 - 200) dossier /= std::string(200, 'd');
  // Brings the folder to exactly 4070 bytes. The temporary name adds 21 with its slash, giving
  // 4091, while the set-aside name adds 34, giving 4104, beyond the 4096 that Linux allows for a
  // path.
  dossier /= std::string(4070 - dossier.native().size() - 1, 'e');
  std::filesystem::create_directories(dossier);
  ecrire(dossier / "donnees.json", "\xC3\x28 pas de l'UTF-8");
  CoeurEssai coeur(dossier);
  // The screen gets the defaults although the unreadable file is still in place, so a plain save
  // would replace the user's data with them.
  EXPECT_EQ(coeur.appeler("donnees").texte, json::ecrire_compact(valeur_de(donnees_par_defaut())));
  const Reponse r = coeur.appeler("enregistrer", R"({"donnees":{}})");
  EXPECT_FALSE(r.succes);
  EXPECT_EQ(r.texte,
            "Enregistrement impossible : le fichier donnees.json, illisible au démarrage, n'a pas pu être mis de côté "
            "(Nom de fichier trop long).");
  EXPECT_EQ(contenu(dossier / "donnees.json"), "\xC3\x28 pas de l'UTF-8");
  // Once the user has taken the file away, saving goes on.
  std::filesystem::rename(dossier / "donnees.json", d.chemin() / "repris.json");
  // The refusal lasts only while the unreadable file is there; the same core accepts the save
  // without being started again.
  EXPECT_TRUE(coeur.appeler("enregistrer", R"({"donnees":{}})").succes);
  EXPECT_EQ(contenu(dossier / "donnees.json"), contenu(fixture("defaut.json")));
}

TEST(CommandesDocument, UnFichierIllisibleMisDeCoteAuDemarrageLaissePlaceAuNouveau) {
  DossierTemporaire d;
  ecrire(d.chemin() / "donnees.json", "{\"lampes\":[{\"id\":\"\xFF\"}]}");
  CoeurEssai coeur(d.chemin());
  ASSERT_TRUE(coeur.appeler("enregistrer", R"({"donnees":{}})").succes);
  const auto noms = noms_dans(d.chemin());
  // The file set aside and the new "donnees.json"; an unreadable file leaves no backup, so there
  // is no "sauvegardes" folder.
  ASSERT_EQ(noms.size(), 2u);
  // 18 is the length of the prefix "donnees.illisible-"; the rest of the name depends on the
  // clock.
  EXPECT_EQ(noms[0], "donnees.illisible-" + noms[0].substr(18));
  EXPECT_EQ(contenu(d.chemin() / noms[0]), "{\"lampes\":[{\"id\":\"\xFF\"}]}");
}

TEST(CommandesDocument, SauvegardesEtRestaurer) {
  DossierTemporaire d;
  const auto sauvegardes = d.chemin() / "sauvegardes";
  std::filesystem::create_directories(sauvegardes);
  ecrire(sauvegardes / "donnees-2025-11-14.json", contenu(fixture("petit.json")));
  ecrire(sauvegardes / "donnees-2025-11-15.json", "pas un document");
  ecrire(sauvegardes / "donnees-2025-11-16.json", "{\"version\":1,\"nom\":\"\xFF\"}");
  ecrire(sauvegardes / "notes.txt", "{}");
  ecrire(d.chemin() / "donnees.json", "{}");
  CoeurEssai coeur(d.chemin());
  // This backup was not written by the test: the core made it at start from the "{}" in
  // "donnees.json".
  const std::string du_jour = "donnees-" + commun::date_du_jour() + ".json";
  // Newest first. The list goes by name alone, so the two unreadable backups are in it and
  // "notes.txt" is not.
  EXPECT_EQ(coeur.appeler("sauvegardes").valeur(),
            nlohmann::json({du_jour, "donnees-2025-11-16.json", "donnees-2025-11-15.json", "donnees-2025-11-14.json"}));

  // The phrase tells which step refused. A name that is not a bare backup name "n'existe pas",
  // even when its path leads to a real backup. A well-formed name whose file is absent or is not
  // valid UTF-8 "n'existe plus". Text that is no document is "illisible".
  const struct {
    const char* nom;
    const char* phrase;
  } refus[] = {
      {"../donnees.json", "Cette copie n'existe pas."},
      {"../sauvegardes/donnees-2025-11-14.json", "Cette copie n'existe pas."},
      {"/etc/passwd", "Cette copie n'existe pas."},
      {"notes.txt", "Cette copie n'existe pas."},
      {"donnees-2099-01-01.json", "Cette copie n'existe plus."},
      {"donnees-2025-11-16.json", "Cette copie n'existe plus."},
      {"donnees-2025-11-15.json", "Cette copie est illisible."},
  };
  for (const auto& c : refus) {
    const Reponse r = coeur.appeler_json("restaurer", nlohmann::json{{"nom", c.nom}});
    EXPECT_FALSE(r.succes) << c.nom;
    EXPECT_EQ(r.texte, c.phrase) << c.nom;
  }
  // The raw string leaves the escape to the JSON reader, which puts a zero byte in the name. That
  // byte stands where a digit of the date belongs, so the name keeps its normal length and is
  // still refused.
  EXPECT_EQ(coeur.appeler("restaurer", std::string(R"({"nom":"donnees-2025-11-1\u0000.json"})")).texte,
            "Cette copie n'existe pas.");
  EXPECT_EQ(contenu(d.chemin() / "donnees.json"), "{}");
  // No refused restore has made a copy of the current file.
  EXPECT_EQ(noms_dans(d.chemin()), (std::vector<std::string>{"donnees.json", "sauvegardes"}));

  const Reponse r = coeur.appeler("restaurer", R"({"nom":"donnees-2025-11-14.json"})");
  ASSERT_TRUE(r.succes) << r.texte;
  EXPECT_EQ(r.texte, json::ecrire_compact(valeur_de(petit_document())));
  // The reply to a restore is the document now held, so the screen can use it without asking
  // again.
  EXPECT_EQ(coeur.appeler("donnees").texte, r.texte);
  EXPECT_EQ(contenu(d.chemin() / "donnees.json"), contenu(fixture("petit.json")));
  // The document in use was copied aside first, byte for byte.
  bool copie = false;
  for (const auto& nom : noms_dans(d.chemin())) {
    // The copy's name carries the clock, so it is found by pattern; its "{}" is what the file held
    // before the restore.
    if (std::regex_match(nom, std::regex(R"(donnees\.avant-reprise-\d+\.json)"))) copie = contenu(d.chemin() / nom) == "{}";
  }
  EXPECT_TRUE(copie);
  EXPECT_EQ(coeur.appeler("bibliotheque").valeur().size(), 14u);
}

TEST(CommandesDocument, RestaurerNeRemplaceJamaisUneCopieAvantReprise) {
  DossierTemporaire d;
  std::filesystem::create_directories(d.chemin() / "sauvegardes");
  ecrire(d.chemin() / "sauvegardes" / "donnees-2025-11-14.json", R"({"version":1,"fondu":3})");
  CoeurEssai coeur(d.chemin());
  // A first restore on a PC where "donnees.json" never existed: nothing is copied.
  ASSERT_TRUE(coeur.appeler("restaurer", R"({"nom":"donnees-2025-11-14.json"})").succes);
  EXPECT_EQ(noms_dans(d.chemin()), (std::vector<std::string>{"donnees.json", "sauvegardes"}));
  // A backup with version 1 is written with version 1.
  EXPECT_EQ(lire_donnees(contenu(d.chemin() / "donnees.json")).version, 1u);
  // Copies already made this second and the next: a new restore adds its own beside them.
  const std::int64_t maintenant = commun::secondes_unix();
  for (std::int64_t s = maintenant; s <= maintenant + 1; ++s) {
    ecrire(d.chemin() / ("donnees.avant-reprise-" + std::to_string(s) + ".json"), "copie " + std::to_string(s));
  }
  // Two restores in a row, possibly within the same second, must each make a copy of their own.
  ASSERT_TRUE(coeur.appeler("restaurer", R"({"nom":"donnees-2025-11-14.json"})").succes);
  ASSERT_TRUE(coeur.appeler("restaurer", R"({"nom":"donnees-2025-11-14.json"})").succes);
  for (std::int64_t s = maintenant; s <= maintenant + 1; ++s) {
    EXPECT_EQ(contenu(d.chemin() / ("donnees.avant-reprise-" + std::to_string(s) + ".json")), "copie " + std::to_string(s));
  }
  int copies = 0;
  for (const auto& nom : noms_dans(d.chemin())) {
    if (nom.starts_with("donnees.avant-reprise-")) {
      ++copies;
      // Leaves out the two copies placed by the test. The others must equal "donnees.json": the
      // first restore had already written this backup there, so each later one copies and writes
      // the same bytes.
      if (!nom.ends_with("-" + std::to_string(maintenant) + ".json") &&
          !nom.ends_with("-" + std::to_string(maintenant + 1) + ".json")) {
        EXPECT_EQ(contenu(d.chemin() / nom), contenu(d.chemin() / "donnees.json")) << nom;
      }
    }
  }
  // The two copies placed by the test and one from each of the last two restores; the first
  // restore had no file to copy.
  EXPECT_EQ(copies, 4);
}

TEST(CommandesDocument, RestaurerEcarteLesFichesRefuseesSansRienEcrireDeCote) {
  DossierTemporaire d;
  std::filesystem::create_directories(d.chemin() / "sauvegardes");
  // Type "b" has no name and is dropped. Lamp "p7" has 2 copies, so the place "p7~3" is pruned and
  // "p7~2" is the one left.
  const nlohmann::json sauvegarde = {{"profils", {fiche("a"), fiche("b", ""), fiche("par")}},
                                     {"lampes", {{{"id", "p7"}, {"nom", "P"}, {"adresse", 1}, {"exemplaires", 2}}}},
                                     {"plan", {{"p7~3", {{"x", 1}}}, {"p7~2", {{"x", 2}}}}}};
  ecrire(d.chemin() / "sauvegardes" / "donnees-2025-11-14.json", sauvegarde.dump());
  CoeurEssai coeur(d.chemin());
  const Reponse r = coeur.appeler("restaurer", R"({"nom":"donnees-2025-11-14.json"})");
  ASSERT_TRUE(r.succes) << r.texte;
  const nlohmann::json v = r.valeur();
  ASSERT_EQ(v["profils"].size(), 2u);
  EXPECT_EQ(v["profils"][0]["id"], "a");
  EXPECT_EQ(v["profils"][1]["id"], "par");  // built-in ids are not looked at by a restore
  EXPECT_EQ(v["plan"].size(), 1u);
  // A load would keep a copy when it drops a type; a restore does not, as the backup itself still
  // holds it. There is no copy of an earlier document either, since "donnees.json" did not exist.
  EXPECT_EQ(noms_dans(d.chemin()), (std::vector<std::string>{"donnees.json", "sauvegardes"}));
}

TEST(CommandesFiches, VerifierEtAdresseLibre) {
  DossierTemporaire d;
  CoeurEssai coeur(d.chemin());
  Reponse r = coeur.appeler_json("verifier_fiche", nlohmann::json{{"profil", fiche("par")}});
  EXPECT_FALSE(r.succes);
  EXPECT_EQ(r.texte, "Cette fiche est livrée avec le logiciel : elle ne se modifie pas. Faites-en une copie.");
  r = coeur.appeler_json("verifier_fiche", nlohmann::json{{"profil", fiche(" par")}});
  ASSERT_TRUE(r.succes) << r.texte;
  EXPECT_EQ(r.valeur()["id"], "par");
  EXPECT_EQ(r.valeur()["integree"], false);
  EXPECT_EQ(coeur.appeler("verifier_fiche", R"({"profil":{"canaux":[{"role":"gobo"}]}})").succes, false);
  // 512 channels fill a whole DMX universe, so they fit only from address 1 and only while no lamp
  // is placed.
  EXPECT_EQ(coeur.appeler("adresse_libre", R"({"canaux":512})").texte, "1");
  // Asking for no channel is a valid call with no address as its answer, whereas 2.5 below is
  // refused as an argument.
  EXPECT_EQ(coeur.appeler("adresse_libre", R"({"canaux":0})").texte, "null");
  EXPECT_FALSE(coeur.appeler("adresse_libre", R"({"canaux":2.5})").succes);
  nlohmann::json document = valeur_de(donnees_par_defaut());
  document["profils"] = {{{"id", "trois"}, {"nom", "Trois"}, {"canaux", {{{"role", "rouge"}}, {{"role", "vert"}}, {{"role", "bleu"}}}}}};
  document["lampes"] = {{{"id", "l1"}, {"nom", "L"}, {"profil", "trois"}, {"adresse", 1}}};
  // The free address is worked out from the document held, so the lamp has to be saved before
  // asking.
  ASSERT_TRUE(coeur.appeler_json("enregistrer", enregistrer_args(document)).succes);
  // The lamp has three channels from address 1 and takes 1 to 3, so the first run of 4 starts at
  // 4. With `sauf` naming that lamp, its channels count as free and the answer is 1; a null `sauf`
  // is the same as none.
  EXPECT_EQ(coeur.appeler("adresse_libre", R"({"canaux":4})").texte, "4");
  EXPECT_EQ(coeur.appeler("adresse_libre", R"({"canaux":4,"sauf":"l1"})").texte, "1");
  EXPECT_EQ(coeur.appeler("adresse_libre", R"({"canaux":4,"sauf":null})").texte, "4");
}
