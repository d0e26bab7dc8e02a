// What the room's lamps can turn, and the toggle with its exclusions, through the dispatcher.
#include <gtest/gtest.h>

#include "aide_salle.h"
#include "moteur/moteur_partage.h"

using namespace essai;

namespace {

class Rotations : public ::testing::Test {
 protected:
  // One toggle; answers the JSON answer or the refusal.
  std::string tourner(const std::string& lampe, const std::string& rotation) {
    const Reponse r = salle.appeler("rotation", {{"lampe", lampe}, {"rotation", rotation}});
    return r.texte;
  }
  std::vector<std::string> liste(const std::string& lampe) {
    auto m = salle.moteur();
    const auto it = m->rotations().find(lampe);
    return it == m->rotations().end() ? std::vector<std::string>{} : it->second;
  }

  Salle salle{{lampe("lyre", "lyre", 1), lampe("mini", "mini4", 20), lampe("par", "par", 60),
               lampe("deux", "doubleHead", 80)}};
};

}  // namespace

TEST_F(Rotations, PossiblesDesLampesQuiTournent) {
  Salle s({lampe("z", "inconnu", 1), lampe("p", "par", 1), lampe("l", "lyre", 20), lampe("m", "mini4", 40)});
  const Reponse r = s.appeler("rotations_possibles");
  ASSERT_TRUE(r.succes);
  EXPECT_EQ(r.texte,
            R"([{"id":"l","nom":"Lampe l","possibles":[{"id":"gaucheDroite","nom":"Gauche-droite","sorte":"moteur"},)"
            R"({"id":"hautBas","nom":"Haut-bas","sorte":"moteur"},{"id":"cercle","nom":"Cercle","sorte":"figure"},)"
            R"({"id":"huit","nom":"En huit","sorte":"figure"},{"id":"hasard","nom":"Au hasard","sorte":"figure"}]},)"
            R"({"id":"m","nom":"Lampe m","possibles":[{"id":"pied","nom":"Le pied tourne","sorte":"moteur"},)"
            R"({"id":"bras1","nom":"Bras 1","sorte":"moteur"},{"id":"bras2","nom":"Bras 2","sorte":"moteur"},)"
            R"({"id":"bras3","nom":"Bras 3","sorte":"moteur"},{"id":"bras4","nom":"Bras 4","sorte":"moteur"},)"
            R"({"id":"brasVague","nom":"Bras en vague","sorte":"figure"},)"
            R"({"id":"brasCiseaux","nom":"Bras en ciseaux","sorte":"figure"}]}])");

  Salle sans_moteur({lampe("p", "par", 1), lampe("g", "gradateur1", 20)});
  EXPECT_EQ(sans_moteur.appeler("rotations_possibles").texte, "[]");
}

// The head's axes and figures exclude each other; an axis leaves the other axis running.
TEST_F(Rotations, ExclusionsDeLaTete) {
  const std::pair<const char*, std::vector<std::string>> pas[] = {
      {"gaucheDroite", {"gaucheDroite"}},
      {"cercle", {"cercle"}},
      {"hautBas", {"hautBas"}},
      {"gaucheDroite", {"hautBas", "gaucheDroite"}},
      {"huit", {"huit"}},
      {"hasard", {"hasard"}},
  };
  for (const auto& [id, attendue] : pas) {
    EXPECT_EQ(tourner("lyre", id), "true") << id;
    EXPECT_EQ(liste("lyre"), attendue) << id;
  }
}

// Arms run together; a dance removes them and runs alone; the other dance replaces it; an arm
// removes the dance. The foot runs alongside anything.
TEST_F(Rotations, ExclusionsDesBrasEtDuPied) {
  const std::pair<const char*, std::vector<std::string>> pas[] = {
      {"pied", {"pied"}},
      {"bras1", {"pied", "bras1"}},
      {"bras2", {"pied", "bras1", "bras2"}},
      {"brasVague", {"pied", "brasVague"}},
      {"brasCiseaux", {"pied", "brasCiseaux"}},
      {"bras1", {"pied", "bras1"}},
  };
  for (const auto& [id, attendue] : pas) {
    EXPECT_EQ(tourner("mini", id), "true") << id;
    EXPECT_EQ(liste("mini"), attendue) << id;
  }
}

// Toggling a running rotation off answers false and keeps the others in their order; a lamp
// whose list went empty keeps an empty entry.
TEST_F(Rotations, ArretDUneRotation) {
  for (const char* id : {"deuxTetes", "gaucheDroite", "hautBas"}) EXPECT_EQ(tourner("deux", id), "true");
  EXPECT_EQ(tourner("deux", "gaucheDroite"), "false");
  EXPECT_EQ(liste("deux"), (std::vector<std::string>{"deuxTetes", "hautBas"}));
  EXPECT_EQ(tourner("deux", "huit"), "true");
  EXPECT_EQ(liste("deux"), (std::vector<std::string>{"deuxTetes", "huit"}));
  EXPECT_EQ(tourner("deux", "deuxTetes"), "false");
  EXPECT_EQ(tourner("deux", "huit"), "false");
  EXPECT_TRUE(liste("deux").empty());
}

TEST_F(Rotations, Refus) {
  EXPECT_EQ(tourner("lyre", "cercle"), "true");
  const struct {
    const char* lampe;
    const char* rotation;
    const char* phrase;
  } cas[] = {
      {"absente", "cercle", "Cette lampe n'existe plus."},
      {"par", "cercle", "Cette lampe ne sait pas faire cette rotation."},
      {"lyre", "pied", "Cette lampe ne sait pas faire cette rotation."},
      {"lyre", "deuxTetes", "Cette lampe ne sait pas faire cette rotation."},
      {"lyre", "Cercle", "Cette lampe ne sait pas faire cette rotation."},
  };
  for (const auto& c : cas) {
    const Reponse r = salle.appeler("rotation", {{"lampe", c.lampe}, {"rotation", c.rotation}});
    EXPECT_FALSE(r.succes);
    EXPECT_EQ(r.texte, c.phrase) << c.lampe << " " << c.rotation;
  }
  EXPECT_EQ(liste("lyre"), (std::vector<std::string>{"cercle"}));
  EXPECT_FALSE(salle.moteur()->rotations().contains("par"));
  EXPECT_FALSE(salle.appeler("rotation", {{"lampe", "lyre"}}).succes);
  EXPECT_FALSE(salle.appeler("rotation", {{"lampe", 3}, {"rotation", "cercle"}}).succes);
}

// A refused rotation still ends an act the engine held (its music not playing).
TEST_F(Rotations, UnActeLacheEstFiniMemeSurRefus) {
  salle.moteur()->poser_acte(acte_moteur(20));
  EXPECT_EQ(tourner("absente", "cercle"), "Cette lampe n'existe plus.");
  auto m = salle.moteur();
  EXPECT_FALSE(m->joue_un_acte());
  EXPECT_TRUE(m->en_fondu());
}
