// Master level, gaits, raw tests, the identify blink, stopping the rhythm and the starting
// ambiances, through the dispatcher.
#include <gtest/gtest.h>

#include "aide_salle.h"
#include "moteur/moteur_partage.h"

using namespace essai;

TEST(General, NiveauBorne) {
  Salle salle({lampe("a", "rgb3", 1)});
  const struct {
    nlohmann::json valeur;
    double maitre;
  } cas[] = {{150, 1.0}, {-20, 0.0}, {37.5, 0.375}, {100, 1.0}, {0, 0.0}};
  for (const auto& c : cas) {
    ASSERT_TRUE(salle.appeler("general", {{"valeur", c.valeur}}).succes);
    EXPECT_EQ(salle.moteur()->maitre(), c.maitre) << c.valeur;
  }
  const Reponse r = salle.appeler_texte("general", R"({"valeur":"50"})");
  EXPECT_FALSE(r.succes);
  EXPECT_NE(r.texte.find("`valeur`"), std::string::npos) << r.texte;
  EXPECT_EQ(salle.moteur()->maitre(), 0.0);
}

// A changed gait of a lamp with a running rotation fades 0.5 s once; the same gait again
// does not; a lamp without rotation changes its gait without a fade.
TEST(Allure, UnSeulFonduPourLaMemeAllure) {
  Salle salle({lampe("l", "lyre", 1), lampe("m", "mini4", 20)});
  ASSERT_EQ(salle.appeler("rotation", {{"lampe", "l"}, {"rotation", "cercle"}}).texte, "true");
  salle.aller_a(2);
  salle.trame();
  ASSERT_FALSE(salle.moteur()->en_fondu());

  const nlohmann::json allure = {{"vitesses", {{"cercle", 7}}}, {"ampleur", 0.8}};
  ASSERT_TRUE(salle.appeler("allure", {{"lampe", "l"}, {"allure", allure}}).succes);
  EXPECT_TRUE(salle.moteur()->en_fondu());
  EXPECT_EQ(salle.moteur()->allures().at("l").vitesses.at("cercle"), 7.0f);
  salle.aller_a(2.5);
  salle.trame();
  ASSERT_FALSE(salle.moteur()->en_fondu()) << "the fade lasts 0.5 s";

  ASSERT_TRUE(salle.appeler("allure", {{"lampe", "l"}, {"allure", allure}}).succes);
  EXPECT_FALSE(salle.moteur()->en_fondu());

  ASSERT_TRUE(salle.appeler("allure", {{"lampe", "m"}, {"allure", {{"sensInverse", true}}}}).succes);
  EXPECT_FALSE(salle.moteur()->en_fondu());
  EXPECT_TRUE(salle.moteur()->allures().at("m").sensInverse);

  // An empty object is the default gait; an array gives the keys in order.
  ASSERT_TRUE(salle.appeler("allure", {{"lampe", "m"}, {"allure", nlohmann::json::object()}}).succes);
  EXPECT_EQ(salle.moteur()->allures().at("m"), moteur::Allure{});
  ASSERT_TRUE(salle.appeler_texte("allure", R"({"lampe":"m","allure":[{},0.3,true]})").succes);
  EXPECT_EQ(salle.moteur()->allures().at("m").ampleur, 0.3f);
  EXPECT_TRUE(salle.moteur()->allures().at("m").sensInverse);
}

TEST(Allure, LampeAbsente) {
  Salle salle({lampe("l", "lyre", 1), lampe("z", "inconnu", 30)});
  for (const char* id : {"absente", "z"}) {
    const Reponse r = salle.appeler("allure", {{"lampe", id}, {"allure", nlohmann::json::object()}});
    EXPECT_FALSE(r.succes);
    EXPECT_EQ(r.texte, "Cette lampe n'existe plus.");
  }
  EXPECT_TRUE(salle.moteur()->allures().empty());
  EXPECT_FALSE(salle.appeler("allure", {{"lampe", "l"}, {"allure", 3}}).succes);
  EXPECT_FALSE(salle.appeler_texte("allure", R"({"lampe":"l","allure":[{},0.3,true,{},5]})").succes);
}

TEST(EssaiBrut, Limites) {
  Salle salle({});
  salle.allumer();
  // From channel 510 on: 510, 511 and 512 written, the fourth value dropped.
  ASSERT_TRUE(salle.appeler("essai_brut", {{"adresse", 510}, {"valeurs", {11, 12, 13, 14}}}).succes);
  moteur::Trame t = salle.trame();
  EXPECT_EQ(t[509], 11);
  EXPECT_EQ(t[510], 12);
  EXPECT_EQ(t[511], 13);
  EXPECT_EQ(t[508], 0);

  // Only the first 64 of 100 values are kept.
  std::vector<int> cent(100, 200);
  ASSERT_TRUE(salle.appeler("essai_brut", {{"adresse", 1}, {"valeurs", cent}}).succes);
  EXPECT_EQ(salle.moteur()->essai_brut()->valeurs.size(), 64u);
  t = salle.trame();
  EXPECT_EQ(t[63], 200);
  EXPECT_EQ(t[64], 0);

  // Address 0 or null clears; 70000 fails before the body runs.
  for (const nlohmann::json& adresse : {nlohmann::json(0), nlohmann::json(nullptr)}) {
    ASSERT_TRUE(salle.appeler("essai_brut", {{"adresse", 1}, {"valeurs", {1}}}).succes);
    ASSERT_TRUE(salle.appeler("essai_brut", {{"adresse", adresse}, {"valeurs", nlohmann::json::array()}}).succes);
    EXPECT_FALSE(salle.moteur()->essai_brut().has_value()) << adresse;
  }
  ASSERT_TRUE(salle.appeler("essai_brut", {{"adresse", 7}, {"valeurs", {1}}}).succes);
  const Reponse r = salle.appeler("essai_brut", {{"adresse", 70000}, {"valeurs", {1}}});
  EXPECT_FALSE(r.succes);
  EXPECT_NE(r.texte.find("`adresse`"), std::string::npos) << r.texte;
  EXPECT_EQ(salle.moteur()->essai_brut()->premier, 6u);
}

// The blink lasts until 4 s after the last call with an id; null stops it, even while an act
// holds the lamps, when an id is refused.
TEST(Reperer, DureeEtArret) {
  Salle salle({lampe("a", "rgb3", 1)});
  salle.aller_a(10);
  ASSERT_TRUE(salle.appeler("reperer", {{"id", "a"}}).succes);
  salle.aller_a(13);
  ASSERT_TRUE(salle.appeler("reperer", {{"id", "a"}}).succes);
  EXPECT_EQ(salle.moteur()->repere()->fin, 17.0);
  ASSERT_TRUE(salle.appeler("reperer", {{"id", "personne"}}).succes) << "an unknown id lights nothing";

  salle.ouvrir_acte({5, false, true});
  const Reponse r = salle.appeler("reperer", {{"id", "a"}});
  EXPECT_FALSE(r.succes);
  EXPECT_EQ(r.texte, "Un acte joue : il garde les lampes. Mettez-le en pause ou arrêtez-le d'abord.");
  EXPECT_EQ(salle.moteur()->repere()->id, "personne");
  ASSERT_TRUE(salle.appeler("reperer", {{"id", nullptr}}).succes);
  EXPECT_FALSE(salle.moteur()->repere().has_value());
  ASSERT_TRUE(salle.appeler("reperer").succes);
}

// Whatever drives the rhythm, it stops with a 1 s fade; the change counter goes up even when
// no rhythm runs, without a new fade.
TEST(RythmeArret, ArreteEtCompte) {
  Salle salle({lampe("a", "rgb3", 1)});
  salle.allumer();
  salle.moteur()->lancer_rythme(salle.maintenant(), moteur::SourceRythme::telephone, std::nullopt);
  salle.aller_a(salle.maintenant() + 1);
  salle.trame();
  const std::uint64_t revision = salle.moteur()->revision();
  ASSERT_EQ(salle.appeler("rythme_arret").texte, "null");
  {
    auto m = salle.moteur();
    EXPECT_FALSE(m->rythme().has_value());
    EXPECT_TRUE(m->en_fondu());
    EXPECT_EQ(m->revision(), revision + 1);
  }
  salle.aller_a(salle.maintenant() + 1);
  salle.trame();
  ASSERT_TRUE(salle.appeler("rythme_arret").succes);
  EXPECT_FALSE(salle.moteur()->en_fondu());
  EXPECT_EQ(salle.moteur()->revision(), revision + 2);
}

TEST(AmbiancesDeDepartCommande, LampesDuDocument) {
  Salle salle({lampe("b", "rgb3", 1), lampe("a", "lyre", 10)}, {lampe("r", "rgb3", 40)});
  const Reponse r = salle.appeler("ambiances_de_depart");
  ASSERT_TRUE(r.succes);
  const nlohmann::json v = r.valeur();
  ASSERT_EQ(v.size(), 9u);
  EXPECT_EQ(v[0]["id"], "depart-plein-feu");
  EXPECT_EQ(v[1]["scene"].size(), 1u) << "the moving lamp has no setting in Accueil, the removed one none at all";
  EXPECT_EQ(r.texte.substr(0, 59), R"([{"id":"depart-plein-feu","nom":"Plein feu","scene":{"a":{")");
}
