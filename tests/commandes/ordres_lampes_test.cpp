// Full light, blackout, strobe, lamp tests and the guard of the orders that take the lamps.
#include <gtest/gtest.h>

#include "aide_salle.h"
#include "appli/garde_lampes.h"
#include "commandes/ordres_lampes.h"
#include "moteur/plein_feu.h"
#include "moteur/moteur_partage.h"
#include "sortie/sortie_boitier.h"

using namespace essai;

namespace {

const std::string kActe = "Un acte joue : il garde les lampes. Mettez-le en pause ou arrêtez-le d'abord.";
const std::string kSoiree = "La soirée joue : elle garde les lampes. Mettez-la en pause ou arrêtez-la d'abord.";

// The box kept is "sans", tried again: every box order below succeeds without writing a file.
Salle salle_de_trois() {
  return Salle({lampe("b", "rgb3", 1), lampe("a", "lyre", 10)}, {lampe("r", "rgb3", 40)},
               "/nulle-part", sortie_sans_fil(sortie::nouveau_choix_boitier("sans"), sortie::nouveau_choix_boitier("sans")));
}

// What the box output follows: the trial choice and the change counter.
std::pair<std::optional<sortie::ChoixBoitier>, std::uint64_t> choix_boitier(Salle& salle) {
  sortie::PartageSortie& p = *salle.appli().sortie_boitier->partage;
  std::lock_guard g(p.verrou_choix);
  return {p.choix.choixEssai, p.choix.generation};
}

struct Ordre {
  const char* nom;
  const char* arguments;
};

// The orders that take the lamps, and the ones that never refuse.
const Ordre kGardes[] = {
    {"plein_feu", "{}"},
    {"strobe", R"({"vitesse":5})"},
    {"rotation", R"({"lampe":"a","rotation":"cercle"})"},
    {"reperer", R"({"id":"a"})"},
    {"boitier_essayer", R"({"choix":{"version":1,"modele":"sans"}})"},
    {"boitier_essayer", "{}"},  // ending the trial too
    {"boitier_essayer", R"({"choix":null})"},
    {"boitier_choisir", R"({"choix":{"version":1,"modele":"sans"}})"},
};
const Ordre kJamaisRefuses[] = {
    {"appliquer", R"({"scene":{},"fondu":0})"},
    {"eteindre", R"({"eteint":true})"},
    {"eteindre", R"({"eteint":false})"},
    {"strobe", R"({"vitesse":null})"},
    {"strobe", "{}"},
    {"essai", R"({"id":"a","valeurs":[1,2]})"},
    {"essai_brut", R"({"adresse":1,"valeurs":[1]})"},
    {"reperer", R"({"id":null})"},
    {"rythme_arret", "{}"},
    {"general", R"({"valeur":50})"},
    {"boitier_etat", "{}"},
    {"boitier_resume", R"({"lampe":"a"})"},
};

}  // namespace

// What holds the lamps, and which sentence names it: an act whose music plays; the evening's
// sentence while an evening is in play and has not ended.
TEST(GardeLampes, PhraseSelonCeQuiJoue) {
  const struct {
    bool acte_ouvert;
    appli::LectureMusique lecture;
    int soiree;  // 0 none, 1 playing, 2 ended
    const std::string* phrase;  // null: nothing holds the lamps
  } cas[] = {
      {false, {}, 0, nullptr},
      {false, {}, 1, nullptr},
      {true, {3, true, true}, 0, nullptr},     // paused
      {true, {3, false, false}, 0, nullptr},   // music over
      {true, {3, false, true}, 0, &kActe},
      {true, {3, false, true}, 1, &kSoiree},
      {true, {3, false, true}, 2, &kActe},
  };
  for (const auto& c : cas) {
    for (const Ordre& o : kGardes) {
      Salle salle = salle_de_trois();
      if (c.acte_ouvert) salle.ouvrir_acte(c.lecture);
      if (c.soiree) salle.jouer_soiree(c.soiree == 2);
      const std::uint64_t revision = salle.moteur()->revision();
      const auto boitier = choix_boitier(salle);
      const Reponse r = salle.appeler_texte(o.nom, o.arguments);
      if (c.phrase) {
        EXPECT_FALSE(r.succes) << o.nom;
        EXPECT_EQ(r.texte, *c.phrase) << o.nom;
        EXPECT_EQ(choix_boitier(salle), boitier) << o.nom << " " << o.arguments;
        auto m = salle.moteur();
        EXPECT_EQ(m->revision(), revision) << o.nom;
        EXPECT_FALSE(m->strobe().has_value());
        EXPECT_TRUE(m->rotations().empty());
        EXPECT_FALSE(m->repere().has_value());
      } else {
        EXPECT_TRUE(r.succes) << o.nom << ": " << r.texte;
      }
    }
    for (const Ordre& o : kJamaisRefuses) {
      Salle salle = salle_de_trois();
      if (c.acte_ouvert) salle.ouvrir_acte(c.lecture);
      if (c.soiree) salle.jouer_soiree(c.soiree == 2);
      const Reponse r = salle.appeler_texte(o.nom, o.arguments);
      EXPECT_TRUE(r.succes) << o.nom << " " << o.arguments << ": " << r.texte;
    }
  }
}

TEST(PleinFeu, ToutesLesLampesDeLaSalle) {
  Salle salle = salle_de_trois();
  salle.allumer();
  *salle.appli().ambiance_courante.verrouiller() = "a3";
  salle.moteur()->poser_acte(acte_moteur(10));
  salle.moteur()->regler_strobe(6.0);
  salle.moteur()->lancer_rythme(salle.maintenant(), moteur::SourceRythme::telephone, std::nullopt);
  salle.moteur()->eteindre(true);

  const Reponse r = salle.appeler("plein_feu");
  ASSERT_TRUE(r.succes) << r.texte;
  EXPECT_EQ(r.texte, "null");
  EXPECT_EQ(*salle.appli().ambiance_courante.verrouiller(), std::nullopt);
  auto m = salle.moteur();
  EXPECT_EQ(m->scene(), (moteur::Scene{{"a", moteur::reglage_plein_feu()}, {"b", moteur::reglage_plein_feu()}}));
  EXPECT_FALSE(m->joue_un_acte());
  EXPECT_FALSE(m->strobe().has_value());
  EXPECT_FALSE(m->rythme().has_value());
  EXPECT_FALSE(m->eteint());
  EXPECT_TRUE(m->en_fondu());
}

TEST(PleinFeu, ReglageDuPleinFeu) {
  const moteur::Reglage r = moteur::reglage_plein_feu();
  EXPECT_TRUE(r.allumee);
  EXPECT_EQ(r.couleur, (moteur::Couleur{60, 60, 60, 255}));
  EXPECT_EQ(r.force, 100.0f);
  EXPECT_EQ(r.vitesse, 4.0f);
  EXPECT_EQ(r.vitesseMouvement, 3.0f);
  EXPECT_EQ(r.ampleur, 0.5f);
  EXPECT_EQ(r.x, 0.5f);
  EXPECT_EQ(r.y, 0.5f);
  EXPECT_FALSE(r.vitesseBras.has_value());
}

// An empty room: the scene becomes empty and the light goes out over 1 s.
TEST(PleinFeu, SalleSansLampe) {
  Salle salle({}, {});
  ASSERT_TRUE(salle.appeler("plein_feu").succes);
  EXPECT_TRUE(salle.moteur()->scene().empty());
  EXPECT_TRUE(salle.moteur()->en_fondu());
  salle.aller_a(1.0);
  salle.trame();
  EXPECT_FALSE(salle.moteur()->en_fondu());
}

// The blackout stops a rhythm the PC drives, not one a phone drives; the room comes back when
// it is lifted.
TEST(Eteindre, RythmeDuPcOuDuTelephone) {
  for (const auto source : {moteur::SourceRythme::pc, moteur::SourceRythme::telephone}) {
    Salle salle = salle_de_trois();
    salle.allumer();
    salle.moteur()->lancer_rythme(salle.maintenant(), source, std::nullopt);
    const std::uint64_t revision = salle.moteur()->revision();
    ASSERT_TRUE(salle.appeler("eteindre", {{"eteint", true}}).succes);
    {
      auto m = salle.moteur();
      EXPECT_TRUE(m->eteint());
      EXPECT_EQ(m->rythme().has_value(), source == moteur::SourceRythme::telephone);
      EXPECT_EQ(m->revision(), revision + 1);
    }
    ASSERT_TRUE(salle.appeler("eteindre", {{"eteint", false}}).succes);
    EXPECT_FALSE(salle.moteur()->eteint());
  }
  Salle salle = salle_de_trois();
  EXPECT_FALSE(salle.appeler("eteindre", {{"eteint", 1}}).succes);
  EXPECT_FALSE(salle.appeler("eteindre").succes);
}

TEST(Strobe, CadenceBornee) {
  const struct {
    nlohmann::json vitesse;
    double attendu;
  } cas[] = {{0, 1}, {-3, 1}, {30, 12}, {7.5, 7.5}, {12, 12}, {1e300, 12}};
  for (const auto& c : cas) {
    Salle salle = salle_de_trois();
    ASSERT_TRUE(salle.appeler("strobe", {{"vitesse", c.vitesse}}).succes);
    EXPECT_EQ(salle.moteur()->strobe(), c.attendu) << c.vitesse;
  }
}

// On during a blackout lights the room; a second rate only changes the rate; null and an
// absent key stop it; a paused act held by the engine is ended.
TEST(Strobe, MarcheEtArret) {
  Salle salle = salle_de_trois();
  salle.allumer();
  salle.moteur()->eteindre(true);
  salle.moteur()->poser_acte(acte_moteur(10));
  salle.ouvrir_acte({1, true, true});
  ASSERT_TRUE(salle.appeler("strobe", {{"vitesse", 5}}).succes);
  {
    auto m = salle.moteur();
    EXPECT_FALSE(m->eteint());
    EXPECT_FALSE(m->joue_un_acte());
    EXPECT_EQ(m->strobe(), 5.0);
  }
  ASSERT_TRUE(salle.appeler("strobe", {{"vitesse", 9}}).succes);
  EXPECT_EQ(salle.moteur()->strobe(), 9.0);
  EXPECT_FALSE(salle.moteur()->en_fondu());
  ASSERT_TRUE(salle.appeler("strobe", {{"vitesse", nullptr}}).succes);
  EXPECT_FALSE(salle.moteur()->strobe().has_value());
  EXPECT_TRUE(salle.moteur()->en_fondu()) << "the lamps fade back over 0.3 s";
  ASSERT_TRUE(salle.appeler("strobe", {{"vitesse", 2}}).succes);
  ASSERT_TRUE(salle.appeler("strobe").succes);
  EXPECT_FALSE(salle.moteur()->strobe().has_value());
  EXPECT_FALSE(salle.appeler("strobe", {{"vitesse", "5"}}).succes);
}

// The lamp test: set with an id, emptied with a null id; an unknown id is kept as it is.
TEST(Essai, PoseEtArret) {
  Salle salle = salle_de_trois();
  ASSERT_TRUE(salle.appeler("essai", {{"id", "b"}, {"valeurs", {255, 0, 7}}}).succes);
  {
    auto m = salle.moteur();
    ASSERT_TRUE(m->essai().has_value());
    EXPECT_EQ(m->essai()->id, "b");
    EXPECT_EQ(m->essai()->valeurs, (std::vector<std::uint8_t>{255, 0, 7}));
  }
  salle.allumer();
  const moteur::Trame t = salle.trame();
  EXPECT_EQ(t[0], 255);
  EXPECT_EQ(t[2], 7);

  ASSERT_TRUE(salle.appeler("essai", {{"id", nullptr}, {"valeurs", nlohmann::json::array()}}).succes);
  EXPECT_FALSE(salle.moteur()->essai().has_value());
  ASSERT_TRUE(salle.appeler("essai", {{"id", "personne"}, {"valeurs", {1}}}).succes);
  EXPECT_EQ(salle.moteur()->essai()->id, "personne");
}

TEST(Essai, ArgumentsMalFormes) {
  Salle salle = salle_de_trois();
  for (const char* a : {R"({"id":"b","valeurs":[256]})", R"({"id":"b","valeurs":[1.5]})", R"({"id":null})",
                        R"({"id":3,"valeurs":[]})", R"({"id":"b","valeurs":[-1]})"}) {
    const Reponse r = salle.appeler_texte("essai", a);
    EXPECT_FALSE(r.succes) << a;
    EXPECT_NE(r.texte.find("command `essai`"), std::string::npos) << r.texte;
  }
  EXPECT_FALSE(salle.moteur()->essai().has_value());
}

// Before a phone's order: a lamp or raw test is stopped (with the blink) and the screen told;
// nothing runs, or only the blink: nothing happens and nothing is sent.
TEST(ArreterEssai, SeulementQuandUnEssaiTourne) {
  Salle salle = salle_de_trois();
  appli::Application hote_seul;
  hote_seul.poser_hote(salle.hote);

  EXPECT_FALSE(lampes::arreter_essai(salle.appli(), hote_seul));
  salle.moteur()->reperer("a");
  EXPECT_FALSE(lampes::arreter_essai(salle.appli(), hote_seul));
  EXPECT_TRUE(salle.moteur()->repere().has_value());
  EXPECT_TRUE(salle.hote.evenements().empty());

  salle.moteur()->poser_essai_brut(3, {9});
  EXPECT_TRUE(lampes::arreter_essai(salle.appli(), hote_seul));
  {
    auto m = salle.moteur();
    EXPECT_FALSE(m->essai_brut().has_value());
    EXPECT_FALSE(m->repere().has_value());
  }
  salle.moteur()->poser_essai("b", {1});
  EXPECT_TRUE(lampes::arreter_essai(salle.appli(), hote_seul));
  EXPECT_FALSE(salle.moteur()->essai().has_value());
  const auto ev = salle.hote.evenements();
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].first, "telecommande");
  EXPECT_EQ(ev[0].second, R"({"quoi":"essai-arrete"})");
}
