/*
 * Checks the answers given to the screen: a submitted sheet accepted or refused, the whole
 * library, and a free address. Sheets and the library are produced both as text and as a JSON
 * value. The text is compared literally, which fixes the key order, then parsed and compared with
 * the value, so the two writers must change together.
 */
#include "lampes/commandes_fiches.h"

#include <gtest/gtest.h>

#include "commun/json/ecriture.h"
#include "commun/json/lecture.h"
#include "lampes/profil_json.h"

using namespace lampes;

namespace {

Profil fiche(std::string id) {
  Profil p;
  p.id = std::move(id);
  p.nom = "Ma lampe";
  // The laser is channel 2 and comes out blocked, which the button test relies on.
  p.canaux = {{"Rouge", RoleCanal::rouge, 0, 0}, {"Laser", RoleCanal::laser, 0, 0}};
  return p;
}

}  // namespace

// The built-in ids are compared with the id as given, before the rest of the check: an empty "par"
// gets the built-in message, not one about its channels. " par" differs from "par", so it passes
// and is trimmed afterwards. A space inside an id is refused.
TEST(VerifierFiche, RefusDesIdsIntegresAvantLeControle) {
  const std::string integree =
      "Cette fiche est livrée avec le logiciel : elle ne se modifie pas. Faites-en une copie.";
  Profil par = fiche("par");
  par.canaux.clear();  // would also be refused by the check
  EXPECT_EQ(verifier_fiche(par).refus, integree);
  const FicheVerifiee blanc = verifier_fiche(fiche(" par"));
  ASSERT_TRUE(blanc.acceptee()) << blanc.refus;
  EXPECT_EQ(blanc.fiche->profil.id, "par");
  EXPECT_FALSE(blanc.fiche->integree);
  EXPECT_EQ(verifier_fiche(fiche("a b")).refus, "Cette fiche n'a pas d'identifiant valable.");
}

TEST(VerifierFiche, ReponseEcran) {
  Profil p = fiche("perso-1");
  p.roue = {{"b", 20, {}}, {"a", 10, {}}};
  // The button comes back changed: its id "cercle", also that of a rotation figure, becomes
  // "bouton1", and its setting for channel 2, the blocked laser, is dropped, leaving channel 1 at
  // 200. Its empty speeds and help are not written at all.
  p.boutons = {{"cercle", "Tourne", {{1, 200}, {2, 9}}, {}, ""}};
  const FicheVerifiee v = verifier_fiche(p);
  ASSERT_TRUE(v.acceptee());
  std::string texte;
  ecrire_fiche_ecran(*v.fiche, texte);
  EXPECT_EQ(texte,
            R"({"id":"perso-1","marque":"","nom":"Ma lampe","note":"","forme":"projecteur",)"
            R"("canaux":[{"nom":"Rouge","role":"rouge","zone":0,"repos":0},{"nom":"Laser","role":"laser","zone":0,"repos":0}],)"
            R"("roue":[{"nom":"a","valeur":10,"couleur":[0,0,0,0]},{"nom":"b","valeur":20,"couleur":[0,0,0,0]}],)"
            R"("motifs":[],"boutons":[{"id":"bouton1","nom":"Tourne","canaux":[{"canal":1,"valeur":200}]}],)"
            R"("integree":false,"bloques":[false,true],)"
            R"("capacites":{"couleur":"libre","roue":[],"motifs":[],"zones":0,"pointe":false,"bras":0,)"
            R"("rotations":[{"id":"bouton1","nom":"Tourne","sorte":"bouton"}],"sens":false,)"
            R"("moteurs":[{"id":"bouton1","nom":"Tourne","sorte":"bouton"}],"allures":[]}})");
  EXPECT_EQ(nlohmann::json::parse(texte), fiche_ecran_en_valeur(*v.fiche));
}

TEST(Bibliotheque, ReponseDeLaCommande) {
  // The sheet "par" has a built-in id and is left out, so "perso-1" lands at index 13, right after
  // the built-in ones.
  const BibliothequeFiches b = construire_bibliotheque({fiche("perso-1"), fiche("par")});
  const std::string texte = ecrire_bibliotheque(b);
  const nlohmann::json valeur = bibliotheque_en_valeur(b);
  EXPECT_EQ(nlohmann::json::parse(texte), valeur);
  ASSERT_EQ(valeur.size(), 14u);
  for (std::size_t i = 0; i < 13; ++i) EXPECT_TRUE(valeur[i]["integree"].get<bool>()) << i;
  EXPECT_FALSE(valeur[13]["integree"].get<bool>());
  EXPECT_EQ(valeur[13]["id"], "perso-1");
  // Searching backwards from position 0 can match only at the start, so this tests a prefix. It
  // runs into the second sheet to cover the separator between entries.
  EXPECT_EQ(texte.rfind(
                R"([{"id":"gradateur1","marque":"Générique","nom":"Lampe simple — 1 canal",)"
                R"("note":"Un seul canal : l'intensité. Projecteur blanc, guirlande sur gradateur…","forme":"projecteur",)"
                R"("canaux":[{"nom":"Intensité","role":"intensite","zone":0,"repos":0}],"roue":[],"motifs":[],"boutons":[],)"
                R"("integree":true,"bloques":[false],"capacites":{"couleur":"aucune","roue":[],"motifs":[],"zones":0,)"
                R"("pointe":false,"bras":0,"rotations":[],"sens":false,"moteurs":[],"allures":[]}},{"id":"rgb3",)",
                0),
            0u);
  const nlohmann::json& dh = valeur[12];
  EXPECT_EQ(dh["capacites"]["allures"][0],
            (nlohmann::json{{"bouton", "deuxTetes"},
                            {"noms", {"lente", "moyenne", "rapide"}},
                            {"defaut", 1},
                            {"aide", dh["boutons"][0]["aide"]}}));
  EXPECT_EQ(construire_bibliotheque({}).fiches.size(), 13u);
}

// A missing address becomes JSON null, not 0 or an absent answer.
TEST(AdresseLibre, ReponseNombreOuNull) {
  const BibliothequeFiches b = construire_bibliotheque({});
  EXPECT_EQ(adresse_libre_en_valeur(512, {}, {}, b, std::nullopt), 1);
  EXPECT_TRUE(adresse_libre_en_valeur(0, {}, {}, b, std::nullopt).is_null());
}
