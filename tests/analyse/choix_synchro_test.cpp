#include "analyse/choix_synchro.h"

#include <gtest/gtest.h>

#include "commun/json/ecrivain_compact.h"
#include "commun/json/ecriture.h"

using namespace analyse;

TEST(ChoixSynchro, DefautEtEgalite) {
  const ChoixSynchro d = choix_synchro_par_defaut();
  EXPECT_EQ(d.style, "chaleureux");
  EXPECT_EQ(d.intensite, "normale");
  EXPECT_TRUE(d.mouvements);
  EXPECT_TRUE(d.couleurs.empty());
  EXPECT_TRUE(d.sans.empty());
  EXPECT_EQ(d.variante, 0u);
  EXPECT_TRUE(synchro_par_defaut(d));
  ChoixSynchro c = d;
  c.variante = 1;
  EXPECT_FALSE(synchro_par_defaut(c));
  c = d;
  c.couleurs = {{1, 2, 3, 4}};
  EXPECT_FALSE(synchro_par_defaut(c));
  c = d;
  c.style = "Fete";
  ranger_choix_synchro(c);
  EXPECT_TRUE(synchro_par_defaut(c));
}

TEST(ChoixSynchro, Ranger) {
  const Couleur A{1, 0, 0, 0}, B{2, 0, 0, 0}, C{3, 0, 0, 0}, D{4, 0, 0, 0}, E{5, 0, 0, 0};
  struct Cas {
    const char* nom;
    ChoixSynchro entree;
    ChoixSynchro attendu;
  };
  auto choix = [](std::string style, std::vector<Couleur> couleurs, std::string intensite = "normale") {
    ChoixSynchro c;
    c.style = std::move(style);
    c.couleurs = std::move(couleurs);
    c.intensite = std::move(intensite);
    return c;
  };
  const std::vector<Cas> cas = {
      {"style inconnu", choix("fête", {}), choix("chaleureux", {})},
      {"intensite vide", choix("fete", {}, ""), choix("fete", {})},
      {"perso une couleur", choix("perso", {A}), choix("chaleureux", {A})},
      {"perso doublon", choix("perso", {A, A}), choix("chaleureux", {A})},
      {"perso deux couleurs", choix("perso", {A, B}), choix("perso", {A, B})},
      {"doublons puis quatre", choix("elegant", {A, B, A, C, D, E}, "forte"), choix("elegant", {A, B, C, D}, "forte")},
  };
  for (const auto& c : cas) {
    ChoixSynchro r = c.entree;
    ranger_choix_synchro(r);
    EXPECT_EQ(r, c.attendu) << c.nom;
    ranger_choix_synchro(r);
    EXPECT_EQ(r, c.attendu) << c.nom << " (second call)";
  }
  ChoixSynchro s;
  for (int i = 0; i < 70; ++i) s.sans.push_back("l" + std::to_string(i));
  s.sans.insert(s.sans.begin() + 1, "l0");
  ranger_choix_synchro(s);
  ASSERT_EQ(s.sans.size(), 64u);
  EXPECT_EQ(s.sans[1], "l1");
  EXPECT_EQ(s.sans.back(), "l63");
}

namespace {

ChoixSynchro lire(std::string_view texte) { return lire_choix_synchro(json::analyser(texte)); }

}  // namespace

TEST(ChoixSynchroJson, ValeursQuiDonnentLeDefaut) {
  for (const char* t : {"null", "5", "\"perso\"", "[]", "{}", "true", R"({"style":"Fete","intensite":""})",
                        R"({"style":"fête","mouvements":"non","variante":-1})", R"({"Style":"fete"})"})
    EXPECT_TRUE(synchro_par_defaut(lire(t))) << t;
}

TEST(ChoixSynchroJson, LectureChampParChamp) {
  const ChoixSynchro c = lire(
      R"({"style":"perso","couleurs":[[1,2,3],[1,2,3,4,5],[256,0,0,0],[1.0,0,0,0],"x",null,[-1,0,0,0],[1,2,3,4],[5,6,7,8]],)"
      R"("intensite":"forte","mouvements":false,"sans":["a",5,"",null,"a","b"],"variante":7,"inconnu":1})");
  EXPECT_EQ(c.style, "perso");
  EXPECT_EQ(c.couleurs, (std::vector<Couleur>{{1, 2, 3, 4}, {5, 6, 7, 8}}));
  EXPECT_EQ(c.intensite, "forte");
  EXPECT_FALSE(c.mouvements);
  EXPECT_EQ(c.sans, (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(c.variante, 7u);

  struct Cas { const char* variante; std::uint32_t attendu; };
  const Cas cas[] = {{"4294967296", 4294967295u}, {"4294967295", 4294967295u}, {"-1", 0}, {"2.0", 0},
                     {"1e2", 0}, {"\"3\"", 0}, {"18446744073709551616", 0}, {"12", 12}};
  for (const auto& v : cas)
    EXPECT_EQ(lire(std::string(R"({"variante":)") + v.variante + "}").variante, v.attendu) << v.variante;
  EXPECT_EQ(lire(R"({"style":"fete","style":"elegant"})").style, "elegant");
  EXPECT_EQ(lire(R"({"style":"perso","couleurs":[[1,2,3,4]]})").style, "chaleureux");
  EXPECT_THROW(lire(R"({"style":)"), json::Erreur);
}

TEST(ChoixSynchroJson, Ecriture) {
  ChoixSynchro c;
  c.style = "perso";
  c.couleurs = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  c.sans = {"l1"};
  c.variante = 3;
  json::Ecrivain e;
  e.debut_objet();
  ecrire_choix_synchro(e, "synchro", c);
  e.fin_objet();
  EXPECT_EQ(e.resultat(), R"({
  "synchro": {
    "style": "perso",
    "couleurs": [
      [
        1,
        2,
        3,
        4
      ],
      [
        5,
        6,
        7,
        8
      ]
    ],
    "intensite": "normale",
    "mouvements": true,
    "sans": [
      "l1"
    ],
    "variante": 3
  }
})");
  EXPECT_EQ(lire_choix_synchro(*json::analyser(e.resultat()).membre("synchro")), c);

  json::EcrivainCompact compact;
  compact.debut_objet();
  ecrire_choix_synchro(compact, "choix", choix_synchro_par_defaut());
  compact.fin_objet();
  EXPECT_EQ(compact.resultat(),
            R"({"choix":{"style":"chaleureux","couleurs":[],"intensite":"normale","mouvements":true,"sans":[],"variante":0}})");

  nlohmann::json document = nlohmann::json::object();
  convertir_choix_synchro(document, c);
  EXPECT_EQ(json::ecrire_compact(document),
            R"({"synchro":{"couleurs":[[1,2,3,4],[5,6,7,8]],"intensite":"normale","mouvements":true,"sans":["l1"],)"
            R"("style":"perso","variante":3}})");
  EXPECT_EQ(lire_choix_synchro(json::depuis_nlohmann(document["synchro"])), c);
}
