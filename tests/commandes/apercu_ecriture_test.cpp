/*
 * Checks the exact JSON text written for a status snapshot, comparing whole strings, so key order,
 * spacing and number format all count as much as the values. Snapshots are filled by hand and need
 * no running engine. The first tests write a whole snapshot in one call; the later ones drive the
 * writers of single parts through a compact writer, and the last also builds the rotation list
 * from the engine's form.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "commun/json/ecrivain_compact.h"
#include "commandes/apercu.h"

using namespace lampes;

namespace {

// Leaves zones, x and y at their defaults, which the tests expect to come out as [], null and
// null.
moteur::EtatLampe etat(std::string id, moteur::Couleur3 c, double force) {
  moteur::EtatLampe e;
  e.id = std::move(id);
  e.couleur = c;
  e.force = force;
  return e;
}

}  // namespace

TEST(ApercuEcriture, RienNeJoue) {
  Apercu a;
  a.boitier = "Choisissez votre boîtier.";
  a.boitierCode = "aChoisir";
  // Absent parts keep their key with null, while empty collections stay [] or {}.
  EXPECT_EQ(ecrire_apercu(a),
            R"({"boitier":"Choisissez votre boîtier.","boitierCode":"aChoisir","branche":false,"eteint":false,)"
            R"("lampes":[],"spectacle":null,"auRythme":false,"rythme":null,"rotations":{},"strobe":null,)"
            R"("soiree":null})");
}

TEST(ApercuEcriture, ToutEnJeu) {
  Apercu a;
  a.boitier = "Boîtier branché";
  a.boitierCode = "branche";
  a.branche = true;
  a.eteint = true;
  moteur::EtatLampe lyre = etat("l", {255, 0, 0}, 1.0);
  lyre.x = 0.5;
  // 32768/65535 is just above one half: the expected 0.5000076295109483 shows that doubles are not
  // rounded to a few decimals.
  lyre.y = 32768.0 / 65535.0;
  moteur::EtatLampe barre = etat("b", {10, 20, 30}, 0.2);
  barre.zones = {{20, 40, 60}, {0, 0, 0}};
  a.lampes = {lyre, barre};
  // The values follow the order of the written keys; the 0 is "fin", a real, so it comes out as
  // 0.0, unlike the integer "temps".
  a.spectacle = appli::EtatSpectacle{"perso-1", "Valse", 0, 12.25, 180.5, true, false, true};
  a.auRythme = true;
  // 0.1f must come out as 0.1; widened to double first, it would read 0.10000000149011612.
  a.rythme = RythmeApercu{"pc", 42, appli::EtatEcoute{"micro", "Micro \"USB\"", 0.1f, true, 1.5f}};
  a.rotations = {{"B", {"cercle", "pied"}}, {"a", {"bras1"}}};
  a.strobe = 7.5;
  a.soiree = appli::SoireeEnCours{"soiree-1", "Mariage", 2, 5, "morceau-3", "Titre 3", std::nullopt, false};
  EXPECT_EQ(ecrire_apercu(a),
            R"({"boitier":"Boîtier branché","boitierCode":"branche","branche":true,"eteint":true,)"
            R"("lampes":[{"id":"l","couleur":[255,0,0],"force":1.0,"zones":[],"x":0.5,"y":0.5000076295109483},)"
            R"({"id":"b","couleur":[10,20,30],"force":0.2,"zones":[[20,40,60],[0,0,0]],"x":null,"y":null}],)"
            R"("spectacle":{"id":"perso-1","nom":"Valse","fin":0.0,"position":12.25,"duree":180.5,"joue":true,)"
            R"("finie":false,"feltanes":true},"auRythme":true,)"
            R"("rythme":{"source":"pc","temps":42,"ecoute":{"entree":"micro","appareil":"Micro \"USB\"",)"
            R"("niveau":0.1,"entendu":true,"silence":1.5}},)"
            R"("rotations":{"B":["cercle","pied"],"a":["bras1"]},"strobe":7.5,)"
            R"("soiree":{"id":"soiree-1","nom":"Mariage","rang":2,"total":5,"acte":"morceau-3","titre":"Titre 3",)"
            R"("suivant":null,"finie":false}})");
}

TEST(ApercuEcriture, TelephoneSansEcouteEtSuivant) {
  json::EcrivainCompact e;
  ecrire_rythme_apercu(e, RythmeApercu{"telephone", 0, std::nullopt});
  EXPECT_EQ(e.resultat(), R"({"source":"telephone","temps":0,"ecoute":null})");

  json::EcrivainCompact s;
  // Empty strings stay "", unlike the absent "suivant" above, which gives null.
  ecrire_soiree_apercu(s, appli::SoireeEnCours{"s", "N", 0, 0, "", "", "Suite", true});
  EXPECT_EQ(s.resultat(),
            R"({"id":"s","nom":"N","rang":0,"total":0,"acte":"","titre":"","suivant":"Suite","finie":true})");
}

// A value that is not finite is written as null wherever it stands.
TEST(ApercuEcriture, NonFiniEnNull) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  json::EcrivainCompact e;
  // The next two writers emit a key with its value, so they need an open object; the rhythm and
  // evening writers emit a bare value.
  e.debut_objet();
  ecrire_reel_facultatif(e, "strobe", std::numeric_limits<double>::infinity());
  ecrire_lampes_apercu(e, {etat("z", {0, 0, 0}, nan)});
  e.fin_objet();
  EXPECT_EQ(e.resultat(), R"({"strobe":null,"lampes":[{"id":"z","couleur":[0,0,0],"force":null,"zones":[],"x":null,"y":null}]})");

  json::EcrivainCompact r;
  // Same rule for float fields, here a NaN level and an infinite silence.
  ecrire_rythme_apercu(r, RythmeApercu{"pc", 1, appli::EtatEcoute{"sortie", "", std::nanf(""), false, INFINITY}});
  EXPECT_EQ(r.resultat(),
            R"({"source":"pc","temps":1,"ecoute":{"entree":"sortie","appareil":"","niveau":null,"entendu":false,"silence":null}})");
}

TEST(ApercuEcriture, RotationsEnOrdreDesOctets) {
  // Expected order is by first byte: B (0x42), a (0x61), then 0xC3, with "vide" dropped for its
  // empty list.
  const moteur::Rotations r = {{"a", {"bras1"}}, {"B", {"huit", "pied"}}, {"vide", {}}, {"\xc3\xa9", {"x"}}};
  const RotationsApercu liste = rotations_apercu(r);
  json::EcrivainCompact e;
  ecrire_rotations_apercu(e, liste);
  EXPECT_EQ(e.resultat(), "{\"B\":[\"huit\",\"pied\"],\"a\":[\"bras1\"],\"\xc3\xa9\":[\"x\"]}");
}
