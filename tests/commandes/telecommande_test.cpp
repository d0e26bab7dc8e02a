// The phone remote over a real room: the documents `tout` and `etat` (golden texts), the link's
// operations with the events the screen receives, the settings commands through the program's
// dispatcher, and the order router over the registered state and link.
#include <cstdlib>

#include <gtest/gtest.h>

#include "../donnees/aide_dossier.h"
#include "aide_salle.h"
#include "appli/soiree_jouee_en_jeu.h"
#include "commandes/telecommande.h"
#include "commandes/telecommande_lien.h"
#include "commun/json/ecriture.h"
#include "moteur/moteur_partage.h"
#include "soiree/fichier_soiree.h"
#include "spectacle/fichier_acte.h"
#include "telecommande/empreinte_ambiances.h"
#include "telecommande/id_soiree_telephone.h"
#include "telecommande/nom_du_pc.h"

using namespace essai;

namespace telecommande {
namespace {

// `fin` is where the act ends, and 0 leaves it to the music's length: with fin 95.5 and duree 300
// the phone reads 95.5, with fin 0 and duree 200.25 it reads 200.25.
spectacle::Acte acte(std::string id, std::string nom, double fin, double duree) {
  spectacle::Acte a;
  a.id = std::move(id);
  a.nom = std::move(nom);
  a.musique = "musique.mp3";
  a.fin = fin;
  a.duree = duree;
  return a;
}

class Telecommande_ : public ::testing::Test {
 protected:
  // The members are built before this body runs, so the room already exists. The inner block gives
  // the document's lock back before the remote is registered.
  Telecommande_() {
    {
      auto d = salle.appli().donnees_courantes.verrouiller();
      d->ambiances = {{"amb-1", "Soir", {{"r", reglage({0, 0, 0, 100})}, {"b", reglage({255, 0, 0, 255})}}},
                      {"amb-2", "Vide", {}}};
      d->corbeille = {{"amb-3", "Jetée", {}}};
      d->general = 57;
      d->volume = 80;
    }
    // The two functions stand in for the lookup of the PC's addresses, so the tests do not depend
    // on the machine's network. The first is read back as "adresse" in the settings, the second as
    // "tunnel" in `tout`.
    enregistrer_telecommande(*salle.application(), [] { return std::optional<std::string>("192.168.1.20"); },
                             [] { return std::optional<std::string>("10.77.3.2"); });
    // The link can be found only once the registration above has put it in the application.
    lien = salle.application()->trouver<LienTelephone>();
  }

  std::string tout() { return json::ecrire_compact(lien->tout_pour_telephone()); }
  std::string etat() { return json::ecrire_compact(lien->etat_pour_telephone()); }
  // The number the phone should read, worked out from the document as it is at the time of the
  // call. A test that changes ambiances or lamps must call it after the change.
  std::uint32_t version(std::uint32_t revision = 0) {
    auto d = salle.appli().donnees_courantes.verrouiller();
    return numero_de_version(empreinte_salle(d->ambiances, d->lampes), revision);
  }
  // Keeps the payloads sent under "telecommande", in order of arrival. Nothing empties the list,
  // so each expectation in a test covers what was sent since its start.
  std::vector<std::string> evenements() {
    std::vector<std::string> e;
    for (const auto& [nom, charge] : salle.hote.evenements())
      if (nom == "telecommande") e.push_back(charge);
    return e;
  }

  // Declared before the room, which takes its path: the folder is created first and destroyed
  // last.
  DossierTemporaire dossier;
  Salle salle{{lampe("r", "rgb3", 1), lampe("b", "barre4", 10), lampe("l", "lyre", 30)}, {}, dossier.chemin()};
  std::shared_ptr<LienTelephone> lien;
};

TEST_F(Telecommande_, ToutAvecActesSoireesEtSoireeEnJeu) {
  const auto& d = dossier.chemin();
  ASSERT_EQ(spectacle::ecrire_acte(d, acte("b-fin", "Finale", 95.5, 300)), std::nullopt);
  ASSERT_EQ(spectacle::ecrire_acte(d, acte("a-valse", "Valse", 0, 200.25)), std::nullopt);
  // An act whose id starts with "morceau-" is not listed on its own; it shows up below only as a
  // piece of the evening.
  ASSERT_EQ(spectacle::ecrire_acte(d, acte("morceau-x", "Un", 0, 180)), std::nullopt);
  soiree::Soiree mariage = soiree::nouvelle_soiree();
  mariage.id = "mariage";
  mariage.nom = "Mariage";
  // The evening's own entry adds up these saved durations: 180 + 60.5 + 30 = 270.5.
  mariage.morceaux = {{"morceau-x", 180}, {"morceau-y", 60.5}, {"morceau-z", 30}};
  ASSERT_EQ(soiree::ecrire_soiree(d, mariage), std::nullopt);
  soiree::Soiree bal = soiree::nouvelle_soiree();
  bal.id = "bal";
  bal.nom = "Bal";
  ASSERT_EQ(soiree::ecrire_soiree(d, bal), std::nullopt);
  soiree::SoireeJouee jouee;
  jouee.id = "mariage";
  jouee.nom = "Mariage";
  // These pieces give the entries with a rank. The second has false as its last field and is left
  // out, but the others keep their places: "3. Trois" carries the index 2. Its 30.25 s comes from
  // here, not from the 30 s saved in the file.
  jouee.morceaux = {{"morceau-x", "Un", "", 180, true}, {"morceau-y", "Deux", "", 60.5, false},
                    {"morceau-z", "Trois", "", 30.25, true}};
  jouee.finie = true;  // a finished evening still lists its pieces
  *salle.appli().soiree_en_jeu.verrouiller() = std::make_unique<appli::SoireeJoueeEnJeu>(std::move(jouee));
  salle.appli().compteur_revision = 5;

  nlohmann::json t = nlohmann::json::parse(tout());
  // The rotations are checked against the command's answer and then taken out, which keeps the
  // golden text below to the other keys.
  EXPECT_EQ(t["rotations"], salle.appeler("rotations_possibles").valeur());
  EXPECT_FALSE(t["rotations"].empty());
  t.erase("rotations");
  // Parsing sorted the keys by name, so this text does not show the order in which they were sent.
  // In "amb-1" the colour of b comes before that of r, although r was given first. The fourth
  // value of the settings lightens the colour: 255 appears as d8 and 100 as 55.
  EXPECT_EQ(json::ecrire_compact(t),
            R"({"actes":[{"aLaMain":true,"duree":200.25,"id":"a-valse","nom":"Valse"},)"
            R"({"aLaMain":true,"duree":95.5,"id":"b-fin","nom":"Finale"},)"
            R"({"aLaMain":false,"duree":0.0,"id":"soiree:bal","nom":"Soirée · Bal"},)"
            R"({"aLaMain":false,"duree":270.5,"id":"soiree:mariage","nom":"Soirée · Mariage"},)"
            R"({"aLaMain":false,"duree":180.0,"id":"soiree:mariage:0","nom":"Mariage · 1. Un"},)"
            R"({"aLaMain":false,"duree":30.25,"id":"soiree:mariage:2","nom":"Mariage · 3. Trois"}],)"
            R"("ambiances":[{"couleurs":["#ffd8d8","#555555"],"id":"amb-1","nom":"Soir"},)"
            R"({"couleurs":[],"id":"amb-2","nom":"Vide"}],"tunnel":"10.77.3.2","version":)" +
                std::to_string(version(5)) + "}");
}

TEST_F(Telecommande_, ToutSansRienEtVersion) {
  salle.appli().donnees_courantes.verrouiller()->ambiances.clear();
  const nlohmann::json t = nlohmann::json::parse(tout());
  // With nothing to list, the phone still gets an empty array, never null or a missing key.
  EXPECT_EQ(t["actes"], nlohmann::json::array());
  EXPECT_EQ(t["ambiances"], nlohmann::json::array());
  // Without ambiances the number depends on the lamp ids and the revision only.
  EXPECT_EQ(t["version"], numero_de_version(empreinte_salle({}, salle.appli().donnees_courantes.verrouiller()->lampes), 0));
  // The revision is added to the fingerprint, so one step up raises the number by exactly 1, and
  // both documents must show the same number.
  monter_revision(salle.appli());
  EXPECT_EQ(nlohmann::json::parse(tout())["version"], t["version"].get<std::uint32_t>() + 1);
  EXPECT_EQ(nlohmann::json::parse(etat())["version"], t["version"].get<std::uint32_t>() + 1);
}

TEST_F(Telecommande_, EtatQuandRienNeJoue) {
  // A fade of 0 puts the scene in place at once, so the snapshot below shows plain red and not a
  // value on the way to it.
  salle.appeler("appliquer", {{"scene", scene_en_json({{"r", reglage({255, 0, 0, 0})}})}, {"fondu", 0}});
  salle.allumer();
  salle.appli().donnees_courantes.verrouiller()->lampes[1].nom = "Barre du fond";
  // A lamp of the snapshot that the document no longer holds is named by its id.
  salle.appli().donnees_courantes.verrouiller()->lampes.pop_back();
  // The lamps as the snapshot gives them, named from the document.
  const nlohmann::json apercu = salle.appeler("apercu").valeur()["lampes"];
  // The second name is the one changed just above. The third is the bare id, since the last lamp
  // has left the document while the engine still shows it.
  const char* const noms[] = {"Lampe r", "Barre du fond", "l"};
  std::string lampes;
  for (std::size_t i = 0; i < 3; ++i) {
    const nlohmann::json& a = apercu[i];
    // Colour and force are copied from the snapshot, so the test requires `etat` to agree with
    // `apercu` without fixing the values of each lamp.
    lampes += (i ? "," : "") + json::ecrire_compact({{"couleur", a["couleur"]}, {"force", a["force"]}, {"id", a["id"]}, {"nom", noms[i]}});
  }
  // Checks the snapshot itself; otherwise a mistake shared by both answers would go unseen.
  EXPECT_EQ(apercu[0]["couleur"], (nlohmann::json{255, 0, 0}));
  // 57.0 and 80.0 are the levels the fixture wrote in the document. What is not running is written
  // as null, except the rotations, which are an empty object.
  EXPECT_EQ(etat(), R"({"auRythme":false,"boitier":"Sans boîtier : rien n'est envoyé aux lampes","branche":false,)"
                    R"("enCours":null,"eteint":false,"general":57.0,"lampes":[)" + lampes + "]," +
                    R"("rotations":{},"rythme":null,"soiree":null,"spectacle":null,"strobe":null,"version":)" +
                        std::to_string(version()) + R"(,"volume":80.0})");
}

TEST_F(Telecommande_, EtatAvecActeSoireeRythmeEtStrobe) {
  // The order matters. The ambiance comes first so that the rhythm has something to clear, and the
  // act is opened last, because a playing act refuses the ambiance, the rhythm, the strobe and the
  // rotation.
  ASSERT_EQ(lien->telephone_ambiance("amb-1"), std::nullopt);
  ASSERT_EQ(lien->telephone_rythme_lampes(std::vector<std::string>{"r"}), std::nullopt);
  ASSERT_TRUE(lien->signaler_son_telephone(true, 0.5));
  ASSERT_EQ(lien->telephone_strobe(30.0), std::nullopt);
  ASSERT_EQ(std::get<bool>(lien->telephone_rotation("l", "cercle")), true);
  salle.ouvrir_acte({12.5, false, true});
  nlohmann::json e = nlohmann::json::parse(etat());
  EXPECT_EQ(e["enCours"], nullptr) << "starting the rhythm clears the current ambiance";
  // The single sound reported above with true counts as one beat, hence "temps" 1.
  EXPECT_EQ(e["rythme"], (nlohmann::json{{"ecoute", nullptr}, {"source", "telephone"}, {"temps", 1}}));
  // The phone asked for 30; the strobe is limited to 12.
  EXPECT_EQ(e["strobe"], 12.0);
  EXPECT_EQ(e["rotations"], (nlohmann::json{{"l", {"cercle"}}}));
  EXPECT_EQ(json::ecrire_compact(e["spectacle"]),
            R"({"duree":200.5,"feltanes":false,"finie":false,"id":"perso-1","joue":true,"nom":"Valse","position":12.5})");
  EXPECT_EQ(e["soiree"], nullptr);

  // The open act is the evening's current piece: the evening's form.
  salle.jouer_soiree(false);
  *salle.appli().acte_en_jeu.verrouiller() =
      std::make_unique<ActeEssai>("morceau-2", "Deux", appli::LectureMusique{3.0, true, true});
  e = nlohmann::json::parse(etat());
  // The rank counts from 0 in the id and from 1 in the name: the second of three pieces is
  // "soiree:soiree-1:1" and "2/3 · Deux". The reading set above is paused at 3.0 s, so "joue" is
  // false.
  EXPECT_EQ(json::ecrire_compact(e["spectacle"]),
            R"({"duree":200.5,"feltanes":false,"finie":false,"id":"soiree:soiree-1:1","joue":false,"nom":"2/3 · Deux","position":3.0})");
  EXPECT_EQ(json::ecrire_compact(e["soiree"]),
            R"({"acte":"morceau-2","finie":false,"id":"soiree-1","nom":"Mariage","rang":1,"suivant":"Trois","titre":"Deux","total":3})");
  salle.jouer_soiree(true);
  e = nlohmann::json::parse(etat());
  // Once the evening is finished, the id names the evening as a whole and drops the rank of the
  // piece.
  EXPECT_EQ(e["spectacle"]["id"], "soiree:soiree-1");
  EXPECT_EQ(e["spectacle"]["finie"], true);
}

TEST_F(Telecommande_, AmbianceGeneralEtVolume) {
  EXPECT_EQ(lien->telephone_ambiance("amb-3"), "Cette ambiance n'existe plus.") << "the trash is not searched";
  // A refused ambiance sends no event, so the screen has nothing to follow.
  EXPECT_TRUE(evenements().empty());
  ASSERT_EQ(lien->telephone_ambiance("amb-1"), std::nullopt);
  EXPECT_EQ(salle.appli().donnees_courantes.verrouiller()->scene.size(), 2u);
  EXPECT_EQ(*salle.appli().ambiance_courante.verrouiller(), "amb-1");
  EXPECT_EQ(nlohmann::json::parse(etat())["enCours"], "amb-1");
  // The engine takes the level as given, while the event carries it rounded to a whole number,
  // halves going up: 33.5 is sent as 34.0 and 49.5 as 50.0. With 0.4 the screen is told 0.0
  // although the engine holds 0.004.
  lien->telephone_general(33.5);
  lien->telephone_volume(49.5);
  lien->telephone_general(0.4);
  EXPECT_DOUBLE_EQ(salle.moteur()->maitre(), 0.004);
  EXPECT_DOUBLE_EQ(salle.moteur()->volume(), 0.495);
  // The document keeps the rounded volume, unlike the engine, which holds 0.495.
  EXPECT_EQ(salle.appli().donnees_courantes.verrouiller()->volume, 50.0f);
  EXPECT_EQ(evenements(), (std::vector<std::string>{R"({"id":"amb-1","quoi":"ambiance"})",
                                                    R"({"quoi":"general","valeur":34.0})",
                                                    R"({"quoi":"volume","valeur":50.0})",
                                                    R"({"quoi":"general","valeur":0.0})"}));
}

// A level of -0 (the JSON "-0", or a negative value that rounds to it) is written 0.0, in the
// event as in the state read by the phone, even when the document already holds -0.
TEST_F(Telecommande_, UnZeroNegatifSEcritZero) {
  lien->telephone_general(-0.0);
  lien->telephone_volume(-0.0);
  // The payloads are compared as text, because as numbers -0.0 and 0.0 are equal and the sign
  // would go unnoticed.
  EXPECT_EQ(evenements(), (std::vector<std::string>{R"({"quoi":"general","valeur":0.0})",
                                                    R"({"quoi":"volume","valeur":0.0})"}));
  {
    auto d = salle.appli().donnees_courantes.verrouiller();
    // Writing to the document directly goes round the link, so the -0 really is there when `etat`
    // reads it.
    d->general = -0.0f;
    d->volume = -0.0f;
  }
  const std::string e = etat();
  EXPECT_NE(e.find(R"("general":0.0,)"), std::string::npos) << e;
  EXPECT_NE(e.find(R"("volume":0.0})"), std::string::npos) << e;
}

TEST_F(Telecommande_, UnActeQuiJoueGardeLesLampes) {
  // A lamp test is started before the act opens, so that the first order from the phone finds one
  // to stop.
  ASSERT_TRUE(salle.appeler("essai", {{"id", "r"}, {"valeurs", {255, 0, 0}}}).succes);
  salle.ouvrir_acte({0, false, true});
  const std::string garde = "Un acte joue : il garde les lampes. Mettez-le en pause ou arrêtez-le d'abord.";
  EXPECT_EQ(lien->telephone_ambiance("amb-1"), garde);
  // The ambiance was refused, yet the lamp test has ended and the screen is told so.
  EXPECT_EQ(evenements(), std::vector<std::string>{R"({"quoi":"essai-arrete"})"});
  EXPECT_EQ(lien->telephone_strobe(5.0), garde);
  EXPECT_EQ(lien->telephone_strobe(std::nullopt), std::nullopt) << "stopping the strobe is never refused";
  EXPECT_EQ(lien->telephone_rythme_lampes(std::nullopt), garde);
  // The rotation answers either a bool, the new state of the toggle, or a string with the refusal;
  // std::get throws if the other one is held.
  EXPECT_EQ(std::get<std::string>(lien->telephone_rotation("l", "cercle")), garde);
  EXPECT_EQ(evenements().size(), 1u) << "no lamp test ran any more";
}

TEST_F(Telecommande_, RythmeDuPcLaisseTranquille) {
  // While the PC drives the rhythm, the phone's sound reports answer false and its stop changes
  // nothing and sends no event.
  salle.moteur()->lancer_rythme(0, moteur::SourceRythme::pc, std::nullopt);
  EXPECT_FALSE(lien->signaler_son_telephone(false, 0));
  EXPECT_FALSE(lien->signaler_son_telephone(true, 1));
  lien->telephone_rythme_arret();
  EXPECT_TRUE(salle.moteur()->rythme().has_value());
  EXPECT_TRUE(evenements().empty());
  // Asking for the rhythm from the phone takes it over from the PC. From here on the same reports
  // answer true and the same stop works.
  ASSERT_EQ(lien->telephone_rythme_lampes(std::nullopt), std::nullopt);
  EXPECT_TRUE(lien->signaler_son_telephone(false, 0));
  lien->telephone_rythme_arret();
  EXPECT_FALSE(salle.moteur()->rythme().has_value());
  EXPECT_EQ(evenements(), (std::vector<std::string>{R"({"actif":true,"quoi":"rythme"})", R"({"actif":false,"quoi":"rythme"})"}));
}

TEST_F(Telecommande_, OuvrirLireEtAllerSansActe) {
  EXPECT_EQ(lien->telephone_aller(10), "Choisissez d'abord un acte.");
  EXPECT_EQ(lien->telephone_lecture(true), "Choisissez d'abord un acte.");
  EXPECT_EQ(lien->telephone_lecture(false), "Choisissez d'abord un acte.");
  EXPECT_EQ(lien->telephone_ouvrir("inconnu"), "Cet acte est introuvable.");
  // "+2" is read as a rank, so the evening looked for is "absente".
  EXPECT_EQ(lien->telephone_ouvrir("soiree:absente:+2"), "Cette soirée est introuvable.");
  // An empty name after the prefix still asks for an evening, hence the sentence about evenings
  // and not the one about acts.
  EXPECT_EQ(lien->telephone_ouvrir("soiree:"), "Cette soirée est introuvable.");
  // Stopping with no act open is neither refused nor announced.
  lien->telephone_arret();
  EXPECT_TRUE(evenements().empty());
}

TEST(SoireeDemandee, LectureDesIds) {
  // The part after the second colon is a rank only if it reads entirely as a number that fits 64
  // unsigned bits, with a plus sign allowed; otherwise it stays in the id. 18446744073709551615 is
  // the largest rank, and one more is kept as text. An id with a further colon, like "a:b:3", is
  // not split.
  const struct {
    const char* id;
    std::optional<SoireeDemandee> attendu;
  } cas[] = {
      {"perso-1", std::nullopt},
      {"soiree:bal", SoireeDemandee{"bal", std::nullopt}},
      {"soiree:bal:2", SoireeDemandee{"bal", 2}},
      {"soiree:bal:+2", SoireeDemandee{"bal", 2}},
      {"soiree:bal:-2", SoireeDemandee{"bal:-2", std::nullopt}},
      {"soiree:bal:+", SoireeDemandee{"bal:+", std::nullopt}},
      {"soiree:bal:", SoireeDemandee{"bal:", std::nullopt}},
      {"soiree:bal:18446744073709551616", SoireeDemandee{"bal:18446744073709551616", std::nullopt}},
      {"soiree:bal:18446744073709551615", SoireeDemandee{"bal", 18446744073709551615ULL}},
      {"soiree:a:b:3", SoireeDemandee{"a:b:3", std::nullopt}},
      {"soiree:", SoireeDemandee{"", std::nullopt}},
  };
  for (const auto& c : cas) {
    const auto lu = lire_soiree_demandee(c.id);
    // Must stop the test on a mismatch, since the lines below read both optionals.
    ASSERT_EQ(lu.has_value(), c.attendu.has_value()) << c.id;
    if (!lu) continue;
    EXPECT_EQ(lu->id, c.attendu->id) << c.id;
    EXPECT_EQ(lu->rang, c.attendu->rang) << c.id;
  }
}

TEST(NomDuPc, VariableOuPC) {
  // The host name never stands in: without a usable COMPUTERNAME the phones see "PC".
  EXPECT_EQ(choisir_nom_du_pc(std::string("SALLE")), "SALLE");
  EXPECT_EQ(choisir_nom_du_pc(std::string("Salle des fêtes")), "Salle des fêtes");
  // An empty name is kept as it is; only a missing or unreadable one becomes "PC".
  EXPECT_EQ(choisir_nom_du_pc(std::string("")), "");
  // A lone 0xff byte is not valid UTF-8.
  EXPECT_EQ(choisir_nom_du_pc(std::string("\xff")), "PC");
  EXPECT_EQ(choisir_nom_du_pc(std::nullopt), "PC");
  const char* avant = std::getenv("COMPUTERNAME");
  // The value is copied at once, because the pointer from getenv may no longer hold after the
  // environment is changed below.
  const std::optional<std::string> garde = avant ? std::optional<std::string>(avant) : std::nullopt;
  ::unsetenv("COMPUTERNAME");
  EXPECT_EQ(nom_du_pc(), "PC");
  ::setenv("COMPUTERNAME", "BAL", 1);
  EXPECT_EQ(nom_du_pc(), "BAL");
  // The environment belongs to the whole process, so the variable goes back to what it was, or is
  // removed if it was not set, before other tests run.
  if (garde)
    ::setenv("COMPUTERNAME", garde->c_str(), 1);
  else
    ::unsetenv("COMPUTERNAME");
}

TEST_F(Telecommande_, CommandesDesReglages) {
  Reponse r = salle.appeler("telecommande_etat");
  ASSERT_TRUE(r.succes) << r.texte;
  EXPECT_EQ(r.texte, R"({"marche":"Démarrage…","adresse":"192.168.1.20","port":47800,"telephones":[],"code":null,"reste":0})");
  r = salle.appeler("telecommande_code");
  ASSERT_TRUE(r.succes);
  const nlohmann::json e = r.valeur();
  ASSERT_TRUE(e["code"].is_string());
  EXPECT_EQ(e["code"].get<std::string>().size(), 6u);
  // The state is read in the answer that creates the code, so the full 300 s remain.
  EXPECT_EQ(e["reste"], 300);
  EXPECT_EQ(salle.appeler("telecommande_annuler").texte, "null");
  // Cancelling again with no code left is accepted like the first time.
  EXPECT_EQ(salle.appeler("telecommande_annuler").texte, "null");
  EXPECT_EQ(salle.appeler("telecommande_etat").valeur()["code"], nullptr);
  EXPECT_EQ(salle.appeler("telecommande_retirer", {{"id", "x"}}).texte, "Ce téléphone n'est plus dans la liste.");
  // A name made of a control character alone counts as empty. The id "x" is unknown too, so the
  // name is checked before the phone is looked for.
  EXPECT_EQ(salle.appeler("telecommande_renommer", {{"id", "x"}, {"nom", "\x01"}}).texte, "Donnez un nom au téléphone.");
  EXPECT_FALSE(salle.appeler("telecommande_retirer").succes);

  // A phone pairs through the router, is renamed and removed on the PC.
  salle.appeler("telecommande_code");
  // The code made earlier was cancelled, so a new one is needed; it is read back from the state,
  // where the screen finds it.
  const std::string code = salle.appeler("telecommande_etat").valeur()["code"];
  const std::optional<Traitant> traitant = creer_traitant_telephone(*salle.application());
  ASSERT_TRUE(traitant);
  // The request gives method, path, an empty field, body, the PC's address, the phone's address
  // and the jeton, which is absent because the phone has none before pairing. The event below
  // repeats the phone's address.
  const ReponseTelephone paire =
      (*traitant)({"POST", "/appairer", "", nlohmann::json{{"code", code}, {"nom", "Essai"}}.dump(), "192.168.1.20",
                   "192.168.1.77", std::nullopt});
  ASSERT_EQ(paire.statut, 200) << paire.corps;
  const nlohmann::json p = nlohmann::json::parse(paire.corps);
  EXPECT_EQ(evenements().back(), R"({"adresse":"192.168.1.77","nom":"Essai","quoi":"appaire"})");
  const std::string liste = salle.appeler("telecommande_etat").texte;
  EXPECT_EQ(liste.find(p["jeton"].get<std::string>()), std::string::npos) << "the jeton never reaches the screen";
  EXPECT_NE(liste.find(R"("telephones":[{"id":")" + p["id"].get<std::string>() + R"(","nom":"Essai","ajoute":)"),
            std::string::npos);
  // Kept in a variable because the same request is sent twice: accepted while the phone is paired,
  // answered 401 once it has been removed.
  const RequeteTelephone lire_etat{"GET", "/etat", "", "", "192.168.1.20", "192.168.1.77", p["jeton"].get<std::string>()};
  const ReponseTelephone etat_lu = (*traitant)(lire_etat);
  EXPECT_EQ(etat_lu.statut, 200);
  // The router passes on the link's text unchanged.
  EXPECT_EQ(etat_lu.corps, etat());
  // The spaces around the name are trimmed: " Salle " is listed as "Salle".
  EXPECT_EQ(salle.appeler("telecommande_renommer", {{"id", p["id"]}, {"nom", " Salle "}}).texte, "null");
  EXPECT_EQ(salle.appeler("telecommande_etat").valeur()["telephones"][0]["nom"], "Salle");
  EXPECT_EQ(salle.appeler("telecommande_retirer", {{"id", p["id"]}}).texte, "null");
  EXPECT_EQ((*traitant)(lire_etat).statut, 401);
}

TEST_F(Telecommande_, OrdreDuTelephoneAllumeLaSalle) {
  salle.appli().compteur_revision = 0;
  auto tc = salle.application()->trouver<Telecommande>();
  tc->faire_code();
  const std::optional<Traitant> traitant = creer_traitant_telephone(*salle.application());
  // Neither a name nor an address comes with this request: pairing still succeeds, the phone is
  // called "Téléphone" and the address stays empty.
  const ReponseTelephone paire = (*traitant)(
      {"POST", "/appairer", "", nlohmann::json{{"code", *tc->etat().code}}.dump(), "127.0.0.1", "", std::nullopt});
  const std::string jeton = nlohmann::json::parse(paire.corps)["jeton"];
  EXPECT_EQ(evenements().back(), R"({"adresse":"","nom":"Téléphone","quoi":"appaire"})");
  const ReponseTelephone r =
      (*traitant)({"POST", "/ambiance", "", R"({"id":"amb-1"})", "127.0.0.1", "127.0.0.1", jeton});
  EXPECT_EQ(r.statut, 200);
  EXPECT_EQ(r.corps, R"({"ok":true})");
  salle.allumer();
  const nlohmann::json e = nlohmann::json::parse(etat());
  EXPECT_EQ(e["enCours"], "amb-1");
  // Lamp r comes first and "amb-1" holds a setting for it, so a force above 0 shows that the order
  // went from the router through the link and the engine to the lamps.
  EXPECT_GT(e["lampes"][0]["force"].get<double>(), 0.0);
}

}  // namespace
}  // namespace telecommande
