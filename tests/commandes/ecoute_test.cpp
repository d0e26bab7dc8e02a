// The rhythm commands and the listening link through the program's dispatcher,
// with the real listening thread on a scripted capture: each text of the failure table, the
// room changed during a slow opening, an opening slower than the 8 s deadline given back.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../son/capture_scriptee.h"
#include "aide_salle.h"
#include "appli/appli.h"
#include "commandes/ecoute.h"
#include "commun/canal.h"
#include "son/capture_son.h"
#include "son/ordre_ecoute.h"

using namespace essai;
using essai_son::FausseCapture;
using Json = nlohmann::json;

namespace {

// Compared whole with the answer of the slow opening, so a change of wording in the program must
// be made here too.
const char* const kTropLent =
    "Le son de ce PC met trop de temps à répondre. Réessayez ; si cela continue, fermez puis relancez Orvanel.";

// Two arguments leave a microphone non-default, so "Micro USB" is the one expected when `micro` is
// null. No argument marks the headset as wireless, yet the device list is expected to report it
// with `sansFil` true.
std::shared_ptr<FausseCapture> capture_salon() {
  auto c = std::make_shared<FausseCapture>(nullptr);
  c->ajouter_sortie("sink:spk", "Haut-parleurs", true);
  c->ajouter_micro("source:usb", "Micro USB", true);
  c->ajouter_micro("source:bt", "Casque mains libres");
  return c;
}

// The last four parameters are `Json` rather than numbers or lists so that a test can send a wrong
// type, such as "abc" for the delay. All five keys are always sent; a test about a missing key has
// to build its object by hand.
Json args(const std::string& entree, Json lampes = Json::array({"a", "b"}), Json retard = 0, Json sensibilite = 5,
          Json micro = nullptr) {
  return {{"entree", entree}, {"micro", micro}, {"lampes", lampes}, {"retard", retard}, {"sensibilite", sensibilite}};
}

// The condition is tested before the deadline, so one that already holds succeeds at once. False
// comes back only when a test has just failed and the time is spent. It serves for effects of the
// listening thread that may land after the command has answered.
bool attendre_que(const std::function<bool()>& condition, double secondes = 5) {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::duration<double>(secondes);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limite) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class Ecoute : public ::testing::Test {
 protected:
  // Must stay declared before `salle`: members are initialised in declaration order, and the room
  // receives this pointer in its constructor. Keeping it here also lets a test script the devices
  // and count the streams.
  std::shared_ptr<FausseCapture> capture = capture_salon();
  Salle salle{{lampe("a", "rgb3", 1), lampe("b", "rgb3", 4), lampe("c", "rgb3", 7)}, {lampe("x", "rgb3", 20)}, "/nulle-part", nullptr, capture};

  // Returns a copy of the rhythm's state, so a value kept by a test does not follow later changes;
  // call again to see them.
  std::optional<moteur::EtatRythme> rythme() { return salle.moteur()->rythme(); }
};

}  // namespace

TEST_F(Ecoute, AppareilsEnJsonDansLOrdreDesCles) {
  Reponse r = salle.appeler_attendu("ecoute_appareils");
  ASSERT_TRUE(r.succes) << r.texte;
  // Compared as text because the order of the keys is part of what is checked; parsing into `Json`
  // would sort them and hide a change.
  EXPECT_EQ(r.texte, R"({"sortie":"Haut-parleurs","micros":[{"nom":"Micro USB","parDefaut":true,"sansFil":false},)"
                     R"({"nom":"Casque mains libres","parDefaut":false,"sansFil":true}]})");
  // A device list that cannot be read gives an empty answer in the usual shape, not an error
  // sentence.
  capture->liste_indisponible = true;
  EXPECT_EQ(salle.appeler_attendu("ecoute_appareils").texte, R"({"sortie":null,"micros":[]})");
}

TEST_F(Ecoute, DebutLanceLeRythmeDuPc) {
  *salle.appli().ambiance_courante.verrouiller() = "soiree";
  // Neither "abc" nor "fort" is a number, yet the start must succeed: a badly typed delay or
  // sensitivity does not refuse the command. Of the five ids, only "a" and "b" remain.
  Reponse r = salle.appeler_attendu("ecoute_debut", args("sortie", Json::array({"b", "a", "b", "inconnue", "x"}), "abc", "fort"));
  ASSERT_TRUE(r.succes) << r.texte;
  EXPECT_EQ(r.texte, "null");
  auto ry = rythme();
  ASSERT_TRUE(ry);
  EXPECT_EQ(ry->source, moteur::SourceRythme::pc);
  EXPECT_EQ(ry->lampes, (std::set<std::string>{"a", "b"}));  // an id given twice counts once; removed lamps do not count
  EXPECT_FALSE(salle.appli().ambiance_courante.verrouiller()->has_value());
  EXPECT_EQ(capture->flux_ouverts(), 1);
  auto apercu = salle.appeler("apercu").valeur();
  EXPECT_EQ(apercu["rythme"]["source"], "pc");
  EXPECT_EQ(apercu["rythme"]["ecoute"]["entree"], "sortie");
  EXPECT_EQ(apercu["rythme"]["ecoute"]["appareil"], "Haut-parleurs");
}

TEST_F(Ecoute, RefusDesArgumentsEtDeLaSalle) {
  struct Cas { Json arguments; std::string texte; };
  const Cas cas[] = {
      {args("Micro"), "Ce choix d'écoute n'existe pas."},
      {args("sortie", Json::array({"x", "inconnue"})), "Choisissez au moins une lampe : sinon rien ne suivrait le rythme."},
      {args("micro", Json::array()), "Choisissez au moins une lampe : sinon rien ne suivrait le rythme."},
  };
  // No rhythm runs here, and `ecoute_regler` still gives the refusal text instead of false, so its
  // arguments are checked before the rhythm is looked at. The second case is not empty as sent: it
  // becomes so once the removed and unknown lamps are dropped.
  for (const Cas& c : cas) {
    EXPECT_EQ(salle.appeler_attendu("ecoute_debut", c.arguments).texte, c.texte) << c.arguments.dump();
    EXPECT_EQ(salle.appeler_attendu("ecoute_regler", c.arguments).texte, c.texte) << c.arguments.dump();
  }
  Reponse r = salle.appeler_attendu("ecoute_debut", Json{{"entree", "sortie"}, {"lampes", {"a"}}});
  EXPECT_FALSE(r.succes);  // the command frame's argument error names the missing one
  EXPECT_NE(r.texte.find("`retard`"), std::string::npos) << r.texte;  // `micro` may be left out, `retard` not
  // `flux` also counts streams since closed, unlike `flux_ouverts()`, so zero shows that no
  // refused order opened a device even briefly.
  EXPECT_EQ(capture->flux.size(), 0u);
}

// `micro` and `sensibilite` may be left out (no microphone named, the usual sensitivity);
// `retard` may not.
TEST_F(Ecoute, MicroEtSensibiliteFacultatifs) {
  // Built by hand because `args` would send `micro` as null and a sensitivity of 5, which is not
  // the same as leaving the keys out.
  const Json sans_facultatifs{{"entree", "sortie"}, {"lampes", {"a"}}, {"retard", 0}};
  Reponse r = salle.appeler_attendu("ecoute_debut", sans_facultatifs);
  ASSERT_TRUE(r.succes) << r.texte;
  EXPECT_EQ(r.texte, "null");
  EXPECT_EQ(rythme()->lampes, (std::set<std::string>{"a"}));
  r = salle.appeler_attendu("ecoute_regler", Json{{"entree", "sortie"}, {"lampes", {"b"}}, {"retard", 0}});
  ASSERT_TRUE(r.succes) << r.texte;
  EXPECT_EQ(r.texte, "true");
  EXPECT_EQ(rythme()->lampes, (std::set<std::string>{"b"}));
}

TEST_F(Ecoute, ActeOuSoireeGardeLesLampes) {
  salle.ouvrir_acte({10, false, true});
  EXPECT_EQ(salle.appeler_attendu("ecoute_debut", args("sortie")).texte,
            "Un acte joue : il garde les lampes. Mettez-le en pause ou arrêtez-le d'abord.");
  // The act opened above is still playing, so both reasons to refuse hold at once and the
  // evening's sentence must win.
  salle.jouer_soiree(false);
  EXPECT_EQ(salle.appeler_attendu("ecoute_debut", args("sortie")).texte,
            "La soirée joue : elle garde les lampes. Mettez-la en pause ou arrêtez-la d'abord.");
  EXPECT_EQ(capture->flux.size(), 0u);
  // `ecoute_regler` does not look at the act: with no PC rhythm it answers false.
  EXPECT_EQ(salle.appeler_attendu("ecoute_regler", args("sortie")).texte, "false");
}

TEST_F(Ecoute, ErreurDuPeripheriqueCommeTexteDuDebut) {
  capture->appareil("source:usb").echec_construction = "Access denied (PA_ERR_ACCESS)";
  // Leaves the USB microphone as the only one, so its failure to open is what decides the answer.
  // The raw device error must come out as the sentence about a refused microphone.
  capture->retirer("source:bt");
  Reponse r = salle.appeler_attendu("ecoute_debut", args("micro"));
  EXPECT_EQ(r.texte, std::string(son::texte_micro_refuse));
  EXPECT_FALSE(rythme());
  capture->retirer("sink:spk");
  EXPECT_EQ(salle.appeler_attendu("ecoute_debut", args("sortie")).texte,
            "Ce PC n'a aucune sortie son à écouter. Essayez avec un micro.");
}

TEST_F(Ecoute, SalleChangeePendantUneOuvertureLente) {
  capture->appareil("source:usb").duree_ouverture = 1.0;
  // The scene is applied about 300 ms into an opening that takes 1 s, so the room changes after
  // the start has been asked for and before the device is ready.
  std::thread scene([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    salle.appeler("appliquer", Json{{"scene", Json::object()}, {"fondu", 0}});
  });
  // Read while the other thread is still in its 300 ms sleep, so it is the revision from before
  // the scene.
  const std::uint64_t avant = salle.moteur()->revision();
  Reponse r = salle.appeler_attendu("ecoute_debut", args("micro"));
  // Joined before the first `ASSERT`: a fatal failure leaves the function, and destroying a thread
  // still joinable would end the whole test program.
  scene.join();
  ASSERT_NE(salle.moteur()->revision(), avant);
  EXPECT_EQ(r.texte, "Le rythme n'a pas démarré : la salle a changé pendant qu'il se préparait.");
  EXPECT_FALSE(rythme());  // the lamps keep the new scene
  EXPECT_TRUE(attendre_que([&] { return capture->flux_ouverts() == 0; }));  // the device given back
}

TEST_F(Ecoute, OuvertureDeDixSecondesAbandonneeAHuitPuisRendue) {
  capture->appareil("sink:spk").duree_ouverture = 10.0;
  const auto debut = std::chrono::steady_clock::now();
  Reponse r = salle.appeler_attendu("ecoute_debut", args("sortie"));
  const double duree = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
  EXPECT_EQ(r.texte, kTropLent);
  // The window around the 8 s deadline rules out both an early failure and an answer that waits
  // for the device at 10 s.
  EXPECT_GE(duree, 7.9);
  EXPECT_LT(duree, 9.0);
  // The late device opens at 10 s, then `Arreter` closes it again and the PC rhythm stops.
  EXPECT_TRUE(attendre_que([&] { return capture->lire_journal().size() == 2; }, 5)) << capture->lire_journal().size();
  EXPECT_EQ(capture->lire_journal(), (std::vector<std::string>{"ouvre sink:spk", "ferme sink:spk"}));
  EXPECT_TRUE(attendre_que([&] { return !rythme(); }));
}

TEST_F(Ecoute, ReglerPendantUneEcouteDuPc) {
  ASSERT_TRUE(salle.appeler_attendu("ecoute_debut", args("sortie")).succes);
  const std::uint64_t revision = salle.moteur()->revision();
  Reponse r = salle.appeler_attendu("ecoute_regler", args("sortie", Json::array({"c"}), 120, 8));
  EXPECT_EQ(r.texte, "true");
  EXPECT_EQ(rythme()->lampes, (std::set<std::string>{"c"}));
  // Changing the lamps or settings of a running rhythm does not count as a change of the room,
  // unlike applying a scene.
  EXPECT_EQ(salle.moteur()->revision(), revision);
  r = salle.appeler_attendu("ecoute_regler", args("micro", Json::array({"a"})));
  EXPECT_EQ(r.texte, "true");
  // Read without waiting: once `ecoute_regler` has answered true, the new device is already the
  // one shown. The single open stream below shows that the output was released in the switch.
  EXPECT_EQ(salle.appeler("apercu").valeur()["rythme"]["ecoute"]["appareil"], "Micro USB");
  EXPECT_EQ(capture->flux_ouverts(), 1);
}

TEST_F(Ecoute, LeTelephoneMeneLeRythme) {
  ASSERT_TRUE(salle.appeler_attendu("ecoute_debut", args("sortie")).succes);
  auto& appli = salle.appli();
  EXPECT_EQ(son::demarrer_rythme(appli, moteur::SourceRythme::telephone, std::vector<std::string>{"b"}, false, 0),
            std::nullopt);
  EXPECT_TRUE(attendre_que([&] { return capture->flux_ouverts() == 0; }));  // the PC stops listening
  EXPECT_EQ(rythme()->source, moteur::SourceRythme::telephone);
  // The total of streams ever created, taken after the PC has stopped listening, so that even a
  // stream opened and closed at once by the next order would show.
  const std::size_t flux = capture->flux.size();
  EXPECT_EQ(salle.appeler_attendu("ecoute_regler", args("micro")).texte, "false");
  EXPECT_EQ(capture->flux.size(), flux);  // nothing sent, nothing opened
  EXPECT_EQ(rythme()->lampes, (std::set<std::string>{"b"}));
  // `rythme_arret` stops it whoever drives it.
  EXPECT_TRUE(salle.appeler("rythme_arret").succes);
  EXPECT_FALSE(rythme());
}

TEST_F(Ecoute, RythmeArretRendLAppareil) {
  ASSERT_TRUE(salle.appeler_attendu("ecoute_debut", args("sortie")).succes);
  EXPECT_EQ(salle.appeler("rythme_arret").texte, "null");
  EXPECT_FALSE(rythme());
  EXPECT_TRUE(attendre_que([&] { return capture->flux_ouverts() == 0; }));
  // The rhythm is gone as soon as the command answers, but the stream and the published listening
  // state are cleared later, hence the two waits.
  EXPECT_TRUE(attendre_que([&] { return !salle.appli().etat_ecoute->verrouiller()->has_value(); }));
}

TEST(EcouteSansFil, LEcouteNeRepondPlus) {
  Salle salle{{lampe("a", "rgb3", 1)}};  // no listening thread: the channel has no receiver
  const char* texte = "L'écoute du son ne répond plus : fermez puis relancez Orvanel.";
  EXPECT_EQ(salle.appeler_attendu("ecoute_appareils").texte, texte);
  EXPECT_EQ(salle.appeler_attendu("ecoute_debut", args("sortie", Json::array({"a"}))).texte, texte);
  // Without a PC rhythm `ecoute_regler` would answer false and never reach the missing thread, so
  // one is started directly on the engine.
  salle.moteur()->lancer_rythme(0, moteur::SourceRythme::pc, std::nullopt);
  EXPECT_EQ(salle.appeler_attendu("ecoute_regler", args("sortie", Json::array({"a"}))).texte, texte);
}

// The link's five operations on the room's engine.
TEST(LienEcoute, OperationsSurLeMoteur) {
  Salle salle{{lampe("a", "rgb3", 1), lampe("b", "rgb3", 4)}};
  auto lien = son::creer_lien_ecoute(salle.application());
  EXPECT_FALSE(lien->signaler_son(false, 0));  // no rhythm
  EXPECT_FALSE(lien->prolonger_rythme(3));
  const std::uint64_t revision = salle.moteur()->revision();
  // Makes the revision just read out of date, as a scene applied during a slow opening would; the
  // start must then be refused.
  salle.moteur()->noter_changement();
  EXPECT_EQ(lien->demarrer_rythme_pc({"a"}, revision),
            "Le rythme n'a pas démarré : la salle a changé pendant qu'il se préparait.");
  const std::uint64_t maintenant = salle.moteur()->revision();
  ASSERT_EQ(lien->demarrer_rythme_pc({"a"}, maintenant), std::nullopt);
  salle.aller_a(10);
  EXPECT_TRUE(lien->signaler_son(false, 0));
  // The activity is a time on the room's clock: a sound without a beat sets it to now, 10, and
  // adds nothing to the beat count.
  EXPECT_EQ(salle.moteur()->rythme()->activite, 10);
  EXPECT_TRUE(lien->signaler_son(true, 0.5));
  EXPECT_EQ(salle.moteur()->rythme()->battements, 1u);
  EXPECT_TRUE(lien->prolonger_rythme(20));  // at most 8 s
  // The clock is still at 10 and the 20 s asked for are cut to 8, giving 18. The negative and NaN
  // extensions that follow return true, since a rhythm runs, but leave 18 in place.
  EXPECT_EQ(salle.moteur()->rythme()->activite, 18);
  EXPECT_TRUE(lien->prolonger_rythme(-5));  // never moves back
  EXPECT_TRUE(lien->prolonger_rythme(std::nan("")));
  EXPECT_EQ(salle.moteur()->rythme()->activite, 18);
  lien->signaler_arret_ecoute("L'écoute s'est arrêtée : le micro ne répond plus. Les lampes reviennent à l'ambiance.");
  auto ev = salle.hote.evenements();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].first, "ecoute");
  EXPECT_EQ(Json::parse(ev[0].second),
            (Json{{"texte", "L'écoute s'est arrêtée : le micro ne répond plus. Les lampes reviennent à l'ambiance."}}));
  // A phone's rhythm is not the PC's to stop.
  salle.moteur()->lancer_rythme(salle.maintenant(), moteur::SourceRythme::telephone, std::nullopt);
  lien->arreter_rythme_pc();
  EXPECT_TRUE(salle.moteur()->rythme());
  // False although a rhythm runs: sound heard by the PC must not feed a rhythm led by the phone.
  EXPECT_FALSE(lien->signaler_son(true, 1));
  salle.moteur()->lancer_rythme(salle.maintenant(), moteur::SourceRythme::pc, std::nullopt);
  lien->arreter_rythme_pc();
  EXPECT_FALSE(salle.moteur()->rythme());
}

TEST(LienEcoute, SansAppli) {
  // No room is ever attached to this application, so each operation has to cope without an engine:
  // the start answers with a sentence, the next two calls return false and the stop does nothing.
  auto application = std::make_shared<appli::Application>();
  auto lien = son::creer_lien_ecoute(application);
  EXPECT_EQ(lien->demarrer_rythme_pc({"a"}, 0), "L'écoute du son ne répond plus : fermez puis relancez Orvanel.");
  EXPECT_FALSE(lien->signaler_son(true, 1));
  EXPECT_FALSE(lien->prolonger_rythme(1));
  lien->arreter_rythme_pc();
  lien->signaler_arret_ecoute("x");  // no host: the emission fails, silently
}
