// Applying a scene through the dispatcher: fade bounds, the rhythm's store-only road, the
// current ambiance, the blackout and the act.
#include <gtest/gtest.h>

#include "aide_salle.h"
#include "moteur/moteur_partage.h"

using namespace essai;

namespace {

const moteur::Couleur kRouge{255, 0, 0, 0};
const moteur::Couleur kBleu{0, 0, 255, 0};

// Three RGB lamps A (channels 1-3), B (4-6), C (7-9), lit in red.
class Appliquer : public ::testing::Test {
 protected:
  Appliquer() {
    rouge = {{"A", reglage(kRouge)}, {"B", reglage(kRouge)}, {"C", reglage(kRouge)}};
    EXPECT_TRUE(appliquer(rouge, 0).succes);
    salle.allumer();
  }
  Reponse appliquer(const moteur::Scene& s, double fondu, nlohmann::json ambiance = nullptr) {
    nlohmann::json a = {{"scene", scene_en_json(s)}, {"fondu", fondu}};
    if (!ambiance.is_null()) a["ambiance"] = ambiance;
    return salle.appeler("appliquer", a);
  }
  moteur::Scene avec(moteur::Scene s, const std::string& id, moteur::Couleur c) {
    s[id] = reglage(c);
    return s;
  }
  // Channel `canal` (1-based) of the frame at engine time t.
  int canal(double t, std::size_t canal) {
    salle.aller_a(t);
    return salle.trame()[canal - 1];
  }

  Salle salle{{lampe("A", "rgb3", 1), lampe("B", "rgb3", 4), lampe("C", "rgb3", 7)}};
  moteur::Scene rouge;
};

}  // namespace

TEST_F(Appliquer, RepondNullEtPrendLaScene) {
  EXPECT_EQ(canal(salle.maintenant(), 1), 255);
  const Reponse r = appliquer(avec(rouge, "A", kBleu), 0);
  EXPECT_TRUE(r.succes);
  EXPECT_EQ(r.texte, "null");
  EXPECT_EQ(canal(salle.maintenant(), 1), 0);
  EXPECT_EQ(canal(salle.maintenant(), 3), 255);
}

// The fade is bounded to 0..30 s, and 0.01 s or less means no fade at all.
TEST_F(Appliquer, FonduBorne) {
  const struct {
    double fondu;
    bool fondu_attendu;
    double duree;
  } cas[] = {{-5, false, 0}, {0.005, false, 0}, {0.01, false, 0}, {2, true, 2}, {90, true, 30}};
  double t = salle.maintenant();
  moteur::Couleur couleur = kRouge;
  for (const auto& c : cas) {
    couleur = couleur == kRouge ? kBleu : kRouge;
    ASSERT_TRUE(appliquer(avec(rouge, "A", couleur), c.fondu).succes);
    EXPECT_EQ(salle.moteur()->en_fondu(), c.fondu_attendu) << c.fondu;
    const int fin = couleur[0];
    if (c.fondu_attendu) {
      const int milieu = canal(t + c.duree / 2, 1);
      EXPECT_GT(milieu, 50) << c.fondu;
      EXPECT_LT(milieu, 205) << c.fondu;
      EXPECT_NE(canal(t + c.duree * 0.9, 1), fin) << c.fondu;
    }
    EXPECT_EQ(canal(t + c.duree, 1), fin) << c.fondu;
    t += c.duree + 1;
    salle.aller_a(t);
  }
}

// While the rhythm follows A and B, a change of C alone is stored at once and the rhythm
// goes on; a change of A stops it and fades the whole scene in.
TEST_F(Appliquer, RythmeSurUnEnsembleDeLampes) {
  const double t = salle.maintenant() + 1;
  salle.aller_a(t);
  salle.moteur()->lancer_rythme(t, moteur::SourceRythme::pc, std::vector<std::string>{"A", "B"});
  salle.aller_a(t + 1);
  salle.trame();  // the rhythm's own fade is over
  const std::uint64_t avant = salle.moteur()->revision();

  const moteur::Scene c_bleu = avec(rouge, "C", kBleu);
  ASSERT_TRUE(appliquer(c_bleu, 3).succes);
  {
    auto m = salle.moteur();
    EXPECT_TRUE(m->rythme().has_value());
    EXPECT_EQ(m->scene(), c_bleu);
    EXPECT_FALSE(m->en_fondu());
    EXPECT_EQ(m->revision(), avant + 1);
  }
  EXPECT_EQ(canal(t + 1, 9), 255) << "taken at once, without the fade";

  ASSERT_TRUE(appliquer(avec(c_bleu, "A", kBleu), 3).succes);
  auto m = salle.moteur();
  EXPECT_FALSE(m->rythme().has_value());
  EXPECT_TRUE(m->en_fondu());
}

TEST_F(Appliquer, RythmeSurToutesLesLampesSArreteAuMoindreChangement) {
  const double t = salle.maintenant();
  salle.moteur()->lancer_rythme(t, moteur::SourceRythme::telephone, std::nullopt);
  ASSERT_TRUE(appliquer(avec(rouge, "C", kBleu), 1).succes);
  EXPECT_FALSE(salle.moteur()->rythme().has_value());
}

// The very scene the engine has: the rhythm goes on; without rhythm it fades to itself.
// A lamp removed from the scene counts as changed.
TEST_F(Appliquer, MemeSceneEtLampeRetiree) {
  const double t = salle.maintenant();
  salle.moteur()->lancer_rythme(t, moteur::SourceRythme::pc, std::vector<std::string>{"A"});
  ASSERT_TRUE(appliquer(rouge, 1).succes);
  EXPECT_TRUE(salle.moteur()->rythme().has_value());

  moteur::Scene sans_a = rouge;
  sans_a.erase("A");
  ASSERT_TRUE(appliquer(sans_a, 1).succes);
  EXPECT_FALSE(salle.moteur()->rythme().has_value());

  salle.aller_a(t + 5);
  salle.trame();
  ASSERT_FALSE(salle.moteur()->en_fondu());
  ASSERT_TRUE(appliquer(sans_a, 1).succes);
  EXPECT_TRUE(salle.moteur()->en_fondu());
}

// A scene sent with an ambiance id stops the rhythm even when nothing changed; the current
// ambiance follows each call, and a call without an id (absent or null) clears it.
TEST_F(Appliquer, AmbianceCourante) {
  salle.moteur()->lancer_rythme(salle.maintenant(), moteur::SourceRythme::pc, std::vector<std::string>{"A"});
  ASSERT_TRUE(appliquer(rouge, 1, "a17").succes);
  EXPECT_FALSE(salle.moteur()->rythme().has_value());
  EXPECT_EQ(*salle.appli().ambiance_courante.verrouiller(), "a17");

  ASSERT_TRUE(salle.appeler("appliquer", {{"scene", scene_en_json(rouge)}, {"fondu", 0}, {"ambiance", nullptr}}).succes);
  EXPECT_EQ(*salle.appli().ambiance_courante.verrouiller(), std::nullopt);
  ASSERT_TRUE(appliquer(rouge, 1, "a18").succes);
  ASSERT_TRUE(appliquer(rouge, 1).succes);
  EXPECT_EQ(*salle.appli().ambiance_courante.verrouiller(), std::nullopt);
}

TEST_F(Appliquer, RalumeApresLeNoir) {
  ASSERT_TRUE(salle.appeler("eteindre", {{"eteint", true}}).succes);
  EXPECT_TRUE(salle.moteur()->eteint());
  ASSERT_TRUE(appliquer(rouge, 0).succes);
  EXPECT_FALSE(salle.moteur()->eteint());
}

// A paused act is let go at once; an act whose music plays keeps the lamps, and the call is
// never refused.
TEST_F(Appliquer, ActeEnPauseLacheActeQuiJoueGarde) {
  salle.moteur()->poser_acte(acte_moteur(40));
  salle.ouvrir_acte({12, true, true});
  ASSERT_TRUE(appliquer(rouge, 0).succes);
  EXPECT_FALSE(salle.moteur()->joue_un_acte());

  salle.moteur()->poser_acte(acte_moteur(40));
  salle.ouvrir_acte({12, false, true});
  const Reponse r = appliquer(avec(rouge, "B", kBleu), 0);
  EXPECT_TRUE(r.succes);
  EXPECT_TRUE(salle.moteur()->joue_un_acte());
  EXPECT_EQ(salle.moteur()->scene().at("B").couleur, kBleu);

  // With an ambiance id the same holds.
  EXPECT_TRUE(appliquer(rouge, 0, "a1").succes);
  EXPECT_TRUE(salle.moteur()->joue_un_acte());
}

TEST_F(Appliquer, ArgumentsMalFormes) {
  const struct {
    const char* arguments;
  } cas[] = {
      {R"({"fondu":1})"},
      {R"({"scene":{},"fondu":"1"})"},
      {R"({"scene":{},"fondu":1,"ambiance":3})"},
      {R"({"scene":[],"fondu":1})"},
      {R"({"scene":{"A":{"couleur":[1,2,3]}},"fondu":1})"},
  };
  for (const auto& c : cas) {
    const Reponse r = salle.appeler_texte("appliquer", c.arguments);
    EXPECT_FALSE(r.succes) << c.arguments;
    EXPECT_NE(r.texte.find("command `appliquer`"), std::string::npos) << r.texte;
  }
  EXPECT_EQ(salle.moteur()->scene(), rouge) << "nothing changed";
}
