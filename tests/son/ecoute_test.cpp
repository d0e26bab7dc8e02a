// The listening thread's rules on the bench: an injected clock that the test
// moves 20 ms per loop turn, a scripted capture and a recording link. Nothing sleeps.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "commun/temps.h"

#include "aide_ecoute.h"
#include "signaux.h"

using namespace son;
using namespace essai_son;

namespace {

// Drives the listening code step by step through a bench and checks three things: the streams held
// by the fake capture, the state published, and the calls recorded by the link. Sound enters
// through son as queued blocks; prendre_ordres takes them, tour runs one turn at the current time,
// and avancer moves the clock turn by turn. The clock can also be pushed through b.t with no turn
// run, which imitates a busy thread. A test clears the link's calls after starting when its counts
// must cover just what follows. The last test leaves the bench for a real thread and clock.
Banc banc_sortie() {
  Banc b;
  b.capture->ajouter_sortie("sink:spk", "Haut-parleurs", true);
  b.capture->ajouter_micro("source:mic", "Micro interne", true);
  return b;
}

// A beat in the current stream: a quiet warm-up block, then one loud hop captured at `moment`.
void un_temps(Banc& b, double avance_calme = 0) {
  // The quiet blocks come first so that the loud one stands out against a history; the clock can
  // be moved between the two through avance_calme.
  b.son(calme(25));
  b.t += avance_calme;
  b.son(fort());
}

// Turns the bool answer into a marker instead of letting std::get throw, so a wrong kind of answer
// shows up as a plain text mismatch.
std::string texte_de(const ReponseRegler& r) { return std::holds_alternative<std::string>(r) ? std::get<std::string>(r) : "<bool>"; }

}  // namespace

TEST(Ecoute, DemarrerOuvreLaSortieParDefautEtPublie) {
  Banc b = banc_sortie();
  // An empty optional means the start succeeded; a refusal would come back as the text for the
  // user. The 42 must reach the link unchanged, as checked below.
  EXPECT_EQ(b.demarrer(demande_sortie(), {"l1", "l2"}, 42), std::nullopt);
  ASSERT_EQ(b.lien->appels.size(), 1u);
  EXPECT_EQ(b.lien->appels[0].quoi, "demarrer");
  EXPECT_EQ(b.lien->appels[0].valeur, 42);
  EXPECT_EQ(b.capture->flux_ouverts(), 1);
  EXPECT_EQ(b.capture->dernier_flux()->identifiant, "sink:spk");
  auto e = b.publie();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->entree, "sortie");
  EXPECT_EQ(e->appareil, "Haut-parleurs");
  EXPECT_FALSE(e->entendu);
  EXPECT_EQ(e->niveau, 0.0f);
}

TEST(Ecoute, TempsRetardeTireAuPremierTourApresSonMoment) {
  Banc b = banc_sortie();
  ASSERT_EQ(b.demarrer(demande_sortie(200)), std::nullopt);
  b.lien->appels.clear();
  un_temps(b);
  const double capture = b.maintenant();
  // Takes the queued blocks without running a turn, so the beat is detected and waiting before the
  // clock moves.
  b.prendre_ordres();
  // Turns every 1/64 s: the beat fires at the first turn at or after capture + 0.2 s, once.
  while (b.lien->compter("temps") == 0 && b.maintenant() < capture + 1) b.avancer(tour_s);
  // With turns of 0.015625 s and a delay of 0.2 s, the twelfth turn is at 0.1875 s, too early, and
  // the thirteenth at 0.203125 s fires the beat. The upper bound rules out a beat that is one turn
  // late.
  EXPECT_GE(b.maintenant(), capture + 0.2);
  EXPECT_LT(b.maintenant(), capture + 0.2 + tour_s);
  EXPECT_EQ(b.lien->compter("signe"), 0);  // the beat is the sign of its turn
  // Half a second more shows that a fired beat has left the queue and does not fire again.
  b.avancer(0.5);
  EXPECT_EQ(b.lien->compter("temps"), 1);
}

TEST(Ecoute, TempsTropEnRetardJeteSansSigne) {
  Banc b = banc_sortie();
  ASSERT_EQ(b.demarrer(demande_sortie(200)), std::nullopt);
  b.lien->appels.clear();
  un_temps(b);
  b.prendre_ordres();
  // This is 45 turns of 1/64 s in one step. The beat was due at 0.2 s, so the next turn finds it
  // 0.503125 s late, past the point where it is still worth sending.
  b.t += 0.703125;  // the thread was busy until after t + 0.7 s
  b.tour();
  EXPECT_EQ(b.lien->compter("temps"), 0);
  EXPECT_EQ(b.lien->compter("signe"), 0);  // 0.71 s since the last sign: no keep-alive yet
  // The late beat must be removed, not just skipped, or it would stay at the head of the queue.
  EXPECT_TRUE(b.c.ecoute->temps_a_venir.empty());
}

TEST(Ecoute, SigneDeVieChaqueSecondeDansLeSilence) {
  Banc b = banc_sortie();
  ASSERT_EQ(b.demarrer(demande_sortie()), std::nullopt);
  b.lien->appels.clear();
  b.avancer(5.0);
  // One sign per full second: the link needs them even when there is no beat to send.
  EXPECT_EQ(b.lien->compter("signe"), 5);
  EXPECT_EQ(b.lien->compter("temps"), 0);
}

TEST(Ecoute, HuitTempsEnAttenteAuPlus) {
  Banc b = banc_sortie();
  ASSERT_EQ(b.demarrer(demande_sortie(400, 10)), std::nullopt);
  b.son(calme(25));
  for (int i = 0; i < 12; ++i) {
    b.son(fort());
    b.son(calme(14));  // past the refractory gap
  }
  // No turn has run since the start, so no beat could fire and make room: twelve loud hops compete
  // for eight places.
  b.prendre_ordres();
  // Proves that the detector did hear beats, so the size below comes from the cap.
  ASSERT_TRUE(b.c.ecoute->detecteur.dernier_temps_fort.has_value());
  EXPECT_EQ(b.c.ecoute->temps_a_venir.size(), 8u);
}

// Timeline: lost at 3 s, first attempt one turn later, then one attempt per second. essais counts
// the attempts left, from 3 down, and the third failure ends the listening. Each wait is split
// into all but one turn, then the last turn, so that both too early and too late would fail.
TEST(Ecoute, MicroMuetTroisSecondesPuisTroisEssaisEtAbandon) {
  Banc b;
  b.capture->ajouter_micro("source:usb", "Micro USB", true);
  ASSERT_EQ(b.demarrer(demande_micro()), std::nullopt);
  b.lien->appels.clear();
  b.capture->retirer("source:usb");  // unplugged; the facility says nothing
  b.avancer(3.0 - tour_s);
  // Removing the device leaves its stream open; the lack of blocks is what reveals the loss.
  EXPECT_EQ(b.capture->flux_ouverts(), 1);
  b.avancer(tour_s);  // 3 s without a block: lost
  EXPECT_EQ(b.capture->flux_ouverts(), 0);
  ASSERT_TRUE(b.c.ecoute.has_value());
  EXPECT_EQ(b.c.ecoute->essais, 3u);
  b.avancer(tour_s);  // the first reopening, at the next turn: fails
  EXPECT_EQ(b.c.ecoute->essais, 2u);
  b.avancer(1.0 - tour_s);
  EXPECT_EQ(b.c.ecoute->essais, 2u);
  b.avancer(tour_s);  // the second, 1 s later
  ASSERT_TRUE(b.c.ecoute.has_value());
  EXPECT_EQ(b.c.ecoute->essais, 1u);
  b.avancer(1.0 - tour_s);
  EXPECT_TRUE(b.c.ecoute.has_value());
  b.avancer(tour_s);  // the third, 2 s after the first: give up
  EXPECT_FALSE(b.c.ecoute.has_value());
  EXPECT_FALSE(b.publie().has_value());
  EXPECT_EQ(b.lien->compter("arreter"), 1);
  ASSERT_EQ(b.lien->compter("evenement"), 1);
  // The message is the link's last call, so the rhythm is told to stop before the user is told
  // why.
  EXPECT_EQ(b.lien->appels.back().texte,
            "L'écoute s'est arrêtée : le micro ne répond plus. Les lampes reviennent à l'ambiance.");
  EXPECT_TRUE(b.lignes_erreur.empty());  // no stream failure was reported
}

TEST(Ecoute, MicroRevenuSousSonNomEstRepris) {
  Banc b;
  b.capture->ajouter_micro("source:usb", "Micro USB", true);
  b.capture->ajouter_micro("source:int", "Micro interne");
  ASSERT_EQ(b.demarrer(demande_micro()), std::nullopt);
  // Keeps the device's record before retirer takes it off the list, so that the same microphone
  // can come back later.
  auto absent = b.capture->appareils[0];
  b.capture->retirer("source:usb");
  b.avancer(3.0 + tour_s);  // lost, one failed attempt; the other microphone is never taken
  EXPECT_EQ(b.capture->flux_ouverts(), 0);
  // It returns at the end of the list, behind the other microphone, so taking the first one found
  // would pick the wrong device.
  b.capture->appareils.push_back(absent);
  // The first attempt failed one turn after the loss; this second brings the next one, which
  // succeeds.
  b.avancer(1.0);
  EXPECT_EQ(b.capture->flux_ouverts(), 1);
  EXPECT_EQ(b.capture->dernier_flux()->identifiant, "source:usb");
  EXPECT_EQ(b.lien->compter("evenement"), 0);
}

TEST(Ecoute, NouvelleSortieParDefautSuivieEnDeuxSecondes) {
  Banc b = banc_sortie();
  b.capture->ajouter_sortie("sink:casque", "Casque");
  ASSERT_EQ(b.demarrer(demande_sortie()), std::nullopt);
  // Makes entendu true on the old device, otherwise its return to false after the switch would
  // prove nothing.
  b.son(essai_son::carre(44100, 0.5, 0.0));
  b.tour();
  ASSERT_TRUE(b.publie()->entendu);
  b.lien->appels.clear();
  b.capture->defaut_sortie = "sink:casque";  // headphones plugged in
  b.avancer(2.0 + tour_s);  // the check every 2 s, the reopening at the next turn
  EXPECT_EQ(b.capture->flux_ouverts(), 1);
  EXPECT_EQ(b.capture->dernier_flux()->identifiant, "sink:casque");
  EXPECT_EQ(b.publie()->appareil, "Casque");
  EXPECT_FALSE(b.publie()->entendu);  // level and "heard" start again
  EXPECT_EQ(b.publie()->niveau, 0.0f);
  EXPECT_GE(b.lien->compter("signe"), 1);  // a sign right after the switch
  EXPECT_EQ(b.lien->compter("evenement"), 0);
}

// Losses fall at 0, 5, 10, 15, 20 and 25 s, all inside the window. Five are tolerated and each one
// reopens the stream; the sixth ends the listening with a message, even though the device could
// still be opened.
TEST(Ecoute, CinqPertesGardeesLaSixiemeArrete) {
  for (int pertes : {5, 6}) {
    Banc b = banc_sortie();
    ASSERT_EQ(b.demarrer(demande_sortie()), std::nullopt);
    for (int i = 0; i < pertes; ++i) {
      // The error must go to the newest stream, since each loss replaces it and errors from a
      // replaced stream are ignored.
      b.capture->dernier_flux()->erreur("flux coupé");
      b.avancer(5.0);  // reopened at once each time; 30 s in all, within the 60 s window
    }
    EXPECT_EQ(b.lignes_erreur.size(), static_cast<std::size_t>(pertes));
    EXPECT_EQ(b.lignes_erreur[0], "Orvanel, écoute perdue : flux coupé\n");
    EXPECT_EQ(b.c.ecoute.has_value(), pertes == 5) << pertes;
    EXPECT_EQ(b.lien->compter("evenement"), pertes == 6 ? 1 : 0);
    if (pertes == 6) {
      EXPECT_EQ(b.lien->appels.back().texte,
                "L'écoute s'est arrêtée : ce PC ne peut plus écouter le son qu'il joue. Les lampes reviennent à l'ambiance.");
      EXPECT_EQ(b.capture->flux_ouverts(), 0);
    }
  }
}

// With 13 s between losses, the sixth comes at 65 s, when the first is already older than 60 s.
// The window then holds those at 13, 26, 39, 52 and 65 s, five in all, so the limit is not passed
// however long this goes on.
TEST(Ecoute, PertesDePlusDeSoixanteSecondesOubliees) {
  Banc b = banc_sortie();
  ASSERT_EQ(b.demarrer(demande_sortie()), std::nullopt);
  for (int i = 0; i < 8; ++i) {
    b.capture->dernier_flux()->erreur("flux coupé");
    b.avancer(13.0);
  }
  EXPECT_TRUE(b.c.ecoute.has_value());
  EXPECT_LE(b.c.ecoute->pertes.size(), 5u);
}

TEST(Ecoute, ReglerMemeAppareilGardeLHistorique) {
  Banc b = banc_sortie();
  ASSERT_EQ(b.demarrer(demande_sortie(100, 5)), std::nullopt);
  b.son(calme(25));
  b.son(fort());
  b.prendre_ordres();
  // The count and the waiting beat's time are noted before the settings change; a detector built
  // anew would lose the first, a recomputed queue would shift the second.
  const std::uint64_t nombre = b.c.ecoute->detecteur.nombre;
  const double moment = b.c.ecoute->temps_a_venir.at(0).moment;
  b.lien->appels.clear();

  EXPECT_EQ(b.regler(demande_sortie(100, 9)), ReponseRegler(true));
  const ParametresDetecteur p9 = parametres_detecteur(9);
  EXPECT_EQ(b.c.ecoute->detecteur.nombre, nombre);
  EXPECT_EQ(b.c.ecoute->detecteur.ecarts, p9.ecarts);
  EXPECT_EQ(b.c.ecoute->detecteur.rapport, p9.rapport);
  // The floor is relative to the kind of input, so a new setting must be scaled again by the
  // output's own floor.
  EXPECT_EQ(b.c.ecoute->detecteur.plancher, p9.plancher_relatif * plancher_sortie);

  EXPECT_EQ(b.regler(demande_sortie(300, 9)), ReponseRegler(true));
  EXPECT_DOUBLE_EQ(b.c.ecoute->retard, 0.3);
  // The beat was queued with a delay of 0.1 s and keeps it, although retard is now 0.3 s; the new
  // delay applies to later beats.
  EXPECT_EQ(b.c.ecoute->temps_a_venir.at(0).moment, moment);  // waiting beats keep their time
  EXPECT_TRUE(b.lien->appels.empty());  // nothing reopened, no sign
  EXPECT_EQ(b.capture->flux.size(), 1u);
}

TEST(Ecoute, ReglerVersUnMicroRefuseGardeLaSortie) {
  Banc b = banc_sortie();
  // The failure happens while the stream is being built, and its access error must become the text
  // about a refused microphone, not the general one.
  b.capture->appareil("source:mic").echec_construction = "pa_stream_connect_record: Access denied (PA_ERR_ACCESS)";
  ASSERT_EQ(b.demarrer(demande_sortie()), std::nullopt);
  b.lien->appels.clear();
  EXPECT_EQ(texte_de(b.regler(demande_micro())), std::string(texte_micro_refuse) + " Ce PC continue d'écouter comme avant.");
  EXPECT_EQ(b.lien->compter("prolonger"), 1);
  // The extension is the link's first call, so the rhythm is given more time before an opening
  // that may be slow.
  EXPECT_EQ(b.lien->appels[0].valeur, 8.0);
  EXPECT_EQ(b.lien->compter("signe"), 1);
  EXPECT_EQ(b.capture->flux_ouverts(), 1);
  EXPECT_EQ(b.capture->dernier_flux()->identifiant, "sink:spk");
  EXPECT_EQ(b.publie()->entree, "sortie");
  b.son(essai_son::carre(44100, 0.1, 0.0));  // the PC's sound is still heard
  b.tour();
  EXPECT_TRUE(b.publie()->entendu);
}

// A change of device opens the new stream before closing the old one, so a failed opening leaves
// the old one in use. The 250 ms delay belonged to the output and falls to 0 for the microphone,
// and the attempts are back at 3.
TEST(Ecoute, ReglerVersUnAutreAppareil) {
  Banc b = banc_sortie();
  ASSERT_EQ(b.demarrer(demande_sortie(250)), std::nullopt);
  b.lien->appels.clear();
  EXPECT_EQ(b.regler(demande_micro()), ReponseRegler(true));
  EXPECT_EQ(b.capture->journal, (std::vector<std::string>{"ouvre sink:spk", "ouvre source:mic", "ferme sink:spk"}));
  ASSERT_EQ(b.lien->appels.size(), 2u);
  EXPECT_EQ(b.lien->appels[0].quoi, "prolonger");
  EXPECT_EQ(b.lien->appels[1].quoi, "signe");
  EXPECT_EQ(b.publie()->entree, "micro");
  EXPECT_EQ(b.publie()->appareil, "Micro interne");
  EXPECT_EQ(b.c.ecoute->retard, 0.0);
  EXPECT_EQ(b.c.ecoute->essais, 3u);
}

TEST(Ecoute, ReglerTropTardOuOuvertTropTard) {
  {  // the order is already 7 s old: nothing opened
    Banc b = banc_sortie();
    ASSERT_EQ(b.demarrer(demande_sortie()), std::nullopt);
    b.lien->appels.clear();
    // The last argument is the time the order was given. The answer is the bare text here, while
    // the second case, where an opening was tried, adds that the PC goes on listening as before.
    EXPECT_EQ(texte_de(b.regler(demande_micro(std::nullopt, 2), b.t - 7.0)), std::string(texte_trop_lent));
    EXPECT_TRUE(b.lien->appels.empty());
    EXPECT_EQ(b.capture->flux.size(), 1u);
    EXPECT_EQ(b.c.ecoute->detecteur.ecarts, parametres_detecteur(2).ecarts);  // the thresholds apply anyway
  }
  {  // the microphone takes 8 s to open: closed again, the old stream kept
    Banc b = banc_sortie();
    b.capture->appareil("source:mic").duree_ouverture = 8.0;
    ASSERT_EQ(b.demarrer(demande_sortie()), std::nullopt);
    EXPECT_EQ(texte_de(b.regler(demande_micro())), std::string(texte_trop_lent) + " Ce PC continue d'écouter comme avant.");
    // The microphone that opened too late is the one closed; the output's stream is never touched.
    EXPECT_EQ(b.capture->journal, (std::vector<std::string>{"ouvre sink:spk", "ouvre source:mic", "ferme source:mic"}));
    EXPECT_EQ(b.publie()->entree, "sortie");
  }
}

TEST(Ecoute, ReglerSansEcouteOuQuandLePcNeMenePlus) {
  Banc b = banc_sortie();
  // Settings alone do not start a listening: the answer is false and no stream is opened.
  EXPECT_EQ(b.regler(demande_sortie()), ReponseRegler(false));
  EXPECT_TRUE(b.capture->flux.empty());

  ASSERT_EQ(b.demarrer(demande_sortie()), std::nullopt);
  b.lien->pc_mene = false;
  // Once the link says the PC no longer leads, the change is answered with false and the listening
  // closes without any message.
  EXPECT_EQ(b.regler(demande_micro()), ReponseRegler(false));
  EXPECT_FALSE(b.c.ecoute.has_value());
  EXPECT_EQ(b.capture->flux_ouverts(), 0);
  EXPECT_EQ(b.lien->compter("evenement"), 0);
}

// Unlike a change of settings, a new start closes the old stream first, so a failure leaves
// nothing to fall back on: the rhythm is stopped and the published state emptied.
TEST(Ecoute, DemarrerPendantUneEcouteFermeDAbord) {
  Banc b = banc_sortie();
  ASSERT_EQ(b.demarrer(demande_sortie()), std::nullopt);
  // This failure comes after the stream was built, so the journal must show the microphone closed
  // again too.
  b.capture->appareil("source:mic").echec_demarrage = "occupé";
  b.lien->appels.clear();
  EXPECT_EQ(b.demarrer(demande_micro()),
            "Le micro ne répond pas : vérifiez qu'il est branché et qu'aucun autre logiciel ne le garde pour lui.");
  EXPECT_EQ(b.capture->journal,
            (std::vector<std::string>{"ouvre sink:spk", "ferme sink:spk", "ouvre source:mic", "ferme source:mic"}));
  EXPECT_EQ(b.lien->compter("arreter"), 1);
  EXPECT_FALSE(b.c.ecoute.has_value());
  EXPECT_FALSE(b.publie().has_value());
}

TEST(Ecoute, DemarrageDuRythmeRefuseRendLAppareil) {
  Banc b = banc_sortie();
  b.lien->refus_demarrage = "Le rythme n'a pas démarré : la salle a changé pendant qu'il se préparait.";
  // The link's refusal is passed on word for word, and the stream opened before it must be given
  // back.
  EXPECT_EQ(b.demarrer(demande_sortie()), b.lien->refus_demarrage);
  EXPECT_EQ(b.capture->flux_ouverts(), 0);
  EXPECT_EQ(b.lien->compter("arreter"), 1);
  EXPECT_FALSE(b.c.ecoute.has_value());
}

TEST(Ecoute, FluxRemplaceIgnore) {
  Banc b = banc_sortie();
  ASSERT_EQ(b.demarrer(demande_sortie()), std::nullopt);
  auto ancien = b.capture->dernier_flux();
  ASSERT_EQ(b.demarrer(demande_micro()), std::nullopt);  // a new stream, number 2
  ancien->donnees(octets(essai_son::carre(44100, 0.1, 0.0)));
  ancien->erreur("vieux flux");
  // The old stream's block still takes a place in flight; its error does not.
  EXPECT_EQ(b.c.en_vol->load(), 1u);
  b.tour();
  // Dropped blocks must give their place back too, or leftovers from old streams would slowly use
  // up the 400.
  EXPECT_EQ(b.c.en_vol->load(), 0u);  // taken, then dropped
  EXPECT_FALSE(b.publie()->entendu);
  EXPECT_TRUE(b.lignes_erreur.empty());
  EXPECT_TRUE(b.c.ecoute->flux.has_value());
}

TEST(Ecoute, QuatreCentsBlocsEnVolAuPlus) {
  Banc b = banc_sortie();
  ASSERT_EQ(b.demarrer(demande_sortie()), std::nullopt);
  std::vector<float> bloc(64, 0.1f);
  // The last 50 blocks find no place and are lost, since nothing takes orders during the loop.
  for (int i = 0; i < 450; ++i) b.son(bloc);
  EXPECT_EQ(b.c.en_vol->load(), 400u);
  son::OrdreEcoute o;
  // A deadline of now takes an order that is already queued without waiting for one.
  ASSERT_EQ(b.reception.recevoir_avant(o, std::chrono::steady_clock::now()), commun::Reception::recu);
  son::traiter_ordre_ecoute(b.c, std::move(o));
  EXPECT_EQ(b.c.en_vol->load(), 399u);
  b.son(bloc);
  EXPECT_EQ(b.c.en_vol->load(), 400u);
  b.prendre_ordres();
  EXPECT_EQ(b.c.en_vol->load(), 0u);
  // 400 blocks from the first burst and one sent after a place was freed: 401 blocks of 64
  // samples, 25664 in all.
  EXPECT_EQ(b.c.ecoute->detecteur.echantillons_vus, 401u * 64);
}

TEST(Ecoute, EntenduEtSilence) {
  Banc b = banc_sortie();
  ASSERT_EQ(b.demarrer(demande_sortie()), std::nullopt);
  b.avancer(1.5);
  EXPECT_FALSE(b.publie()->entendu);
  // Exact equality works because 1.5 s is 96 turns of 1/64 s, with no rounding in binary.
  EXPECT_EQ(b.publie()->silence, 1.5f);  // from the preparation
  b.son(essai_son::carre(44100, 0.1, -20));
  const double entendu = b.maintenant();
  b.avancer(0.5);
  EXPECT_TRUE(b.publie()->entendu);
  EXPECT_NEAR(b.publie()->silence, b.maintenant() - entendu, 1e-4);
}

TEST(Ecoute, NiveauDeLaJauge) {
  // The cases imply a linear gauge over 90 dB for the output and 60 dB for the microphone: -45 dB
  // gives 1 - 45/90 = 0.5, and -30 dB gives 1 - 30/60 = 0.5. Anything below the range is held at
  // 0.
  struct Cas { Entree entree; double db; float niveau; };
  const Cas cas[] = {
      {Entree::sortie, 0.0, 1.0f},   {Entree::sortie, -45.0, 0.5f}, {Entree::sortie, -95.0, 0.0f},
      {Entree::micro, -30.0, 0.5f},  {Entree::micro, 0.0, 1.0f},    {Entree::micro, -65.0, 0.0f},
  };
  for (const Cas& c : cas) {
    Banc b = banc_sortie();
    ASSERT_EQ(b.demarrer(c.entree == Entree::micro ? demande_micro() : demande_sortie()), std::nullopt);
    b.son(essai_son::carre(44100, 0.2, c.db));
    b.tour();
    EXPECT_NEAR(b.publie()->niveau, c.niveau, 1e-4) << c.db;
  }
  {  // silence: 0
    Banc b = banc_sortie();
    ASSERT_EQ(b.demarrer(demande_sortie()), std::nullopt);
    b.son(std::vector<float>(44100, 0.0f));
    b.tour();
    EXPECT_EQ(b.publie()->niveau, 0.0f);
  }
  EXPECT_EQ(niveau_de(0.0, plancher_sortie), 0.0f);
  // A level that is not a number must read as 0, or it would pass through to the published gauge.
  EXPECT_EQ(niveau_de(std::nan(""), plancher_sortie), 0.0f);
}

TEST(Ecoute, CreteRetombeDeDeuxParSeconde) {
  Banc b = banc_sortie();
  ASSERT_EQ(b.demarrer(demande_sortie()), std::nullopt);
  b.son(essai_son::carre(44100, 0.05, 0.0));
  b.prendre_ordres();
  b.t += 0.125;
  b.tour();
  // The peak starts at 1 and has lost 2 × 0.125 = 0.25.
  EXPECT_NEAR(b.publie()->niveau, 0.75, 1e-6);
  b.t += 0.5;
  b.tour();
  // Another half second would take 1.0 from 0.75, so the level stops at 0 instead of going
  // negative.
  EXPECT_EQ(b.publie()->niveau, 0.0f);
}

TEST(Ecoute, SigneRefuseFermeSansRienDire) {
  Banc b = banc_sortie();
  ASSERT_EQ(b.demarrer(demande_sortie()), std::nullopt);
  b.lien->pc_mene = false;  // the phone took the rhythm over
  // One second brings the first sign of life, and its refusal is how the listening learns that it
  // has lost the lead.
  b.avancer(1.0);
  EXPECT_FALSE(b.c.ecoute.has_value());
  EXPECT_EQ(b.capture->flux_ouverts(), 0);
  EXPECT_EQ(b.lien->compter("evenement"), 0);
  // No stop is sent, because it could end the rhythm now led by someone else.
  EXPECT_EQ(b.lien->compter("arreter"), 0);
}

TEST(Ecoute, ArreterEtQuitter) {
  Banc b = banc_sortie();
  ASSERT_EQ(b.demarrer(demande_sortie()), std::nullopt);
  b.arreter();
  EXPECT_FALSE(b.c.ecoute.has_value());
  EXPECT_FALSE(b.publie().has_value());
  EXPECT_EQ(b.lien->compter("arreter"), 1);
  b.arreter();  // with no listening: the PC rhythm is still told to stop
  EXPECT_EQ(b.lien->compter("arreter"), 2);
  // Started again so that quitting has an open stream to close.
  ASSERT_EQ(b.demarrer(demande_sortie()), std::nullopt);
  EXPECT_FALSE(b.quitter());
  EXPECT_EQ(b.capture->flux_ouverts(), 0);
}

TEST(Ecoute, AppareilsUnNomUneFois) {
  Banc b;
  b.capture->ajouter_sortie("sink:a", "HDMI");
  b.capture->ajouter_sortie("sink:b", "Haut-parleurs", true);
  b.capture->ajouter_micro("source:1", "Micro USB");
  b.capture->ajouter_micro("source:2", "Micro USB", true);  // same name, the default
  b.capture->ajouter_micro("source:3", "Casque Mains Libres");
  // A monitor replays an output, so it must stay out of the microphones even when marked as
  // default.
  b.capture->ajouter("source:spk.monitor", "Moniteur", true).moniteur = true;
  AppareilsEcoute a = b.appareils();
  EXPECT_EQ(a.sortie, "Haut-parleurs");
  // The two devices of the same name become one entry, in the first one's place, which is marked
  // default because the second is. The hands-free headset is the one reported as wireless.
  EXPECT_EQ(a.micros, (std::vector<MicroEcoute>{{"Micro USB", true, false}, {"Casque Mains Libres", false, true}}));
  b.capture->liste_indisponible = true;
  EXPECT_EQ(b.appareils(), AppareilsEcoute{});
}

// The real thread: orders through the channel, the 20 ms wait, the answer to `Quitter`.
TEST(Ecoute, FilReel) {
  auto [envoi, reception] = commun::canal<OrdreEcoute>();
  auto capture = std::make_shared<FausseCapture>(nullptr);
  capture->ajouter_sortie("sink:spk", "Haut-parleurs", true);
  auto lien = std::make_shared<FauxLien>();
  EtatPublie etat = std::make_shared<son::EtatEcoutePartage>();
  // The thread takes the only receiving end, which is what lets the end of this test detect that
  // it has gone.
  lancer_fil_ecoute({std::move(reception), envoi, lien, etat, capture, [] { return commun::secondes_monotones(); }, {}});

  auto [r1, a1] = commun::reponse_unique<AppareilsEcoute>();
  ASSERT_TRUE(envoi.envoyer(Appareils{std::move(r1)}));
  AppareilsEcoute appareils;
  // The five-second limit makes a stuck thread fail the test instead of hanging it.
  ASSERT_EQ(a1.attendre_jusqu_a(appareils, std::chrono::steady_clock::now() + std::chrono::seconds(5)), commun::Reception::recu);
  EXPECT_EQ(appareils.sortie, "Haut-parleurs");

  auto [r2, a2] = commun::reponse_unique<std::monostate>();
  ASSERT_TRUE(envoi.envoyer(Quitter{std::move(r2)}));
  std::monostate fin;
  ASSERT_EQ(a2.attendre_jusqu_a(fin, std::chrono::steady_clock::now() + std::chrono::seconds(5)), commun::Reception::recu);
  // The thread is gone: its receiving end with it.
  for (int i = 0; i < 200 && envoi.envoyer(Arreter{}); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The answer to Quitter can arrive before the receiving end is destroyed, so the loop above
  // allows about a second, 200 waits of 5 ms, for sending to start failing.
  EXPECT_FALSE(envoi.envoyer(Arreter{}));
}
