// A bench for the listening thread's rules: an injected clock the test moves, a scripted
// capture facility (devices, defaults, formats, openings that fail or take time, streams whose
// callbacks the test drives), a link that records what the thread asks of the application,
// and the order channel the thread reads, drained by the test turn by turn.
#pragma once
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture_scriptee.h"
#include "son/capture.h"
#include "son/ecoute.h"
#include "impression_son.h"

namespace essai_son {

inline constexpr double tour_s = 1.0 / 64;

// The bench: a listening context on the fake clock, capture and link.
struct Banc {
  double t = 1000.0;  // the monotonic clock
  std::shared_ptr<FausseCapture> capture = std::make_shared<FausseCapture>(&t);
  std::shared_ptr<FauxLien> lien = std::make_shared<FauxLien>();
  son::EtatPublie etat = std::make_shared<son::EtatEcoutePartage>();
  son::ReceptionEcoute reception;
  son::ContexteEcoute c;
  std::vector<std::string> lignes_erreur;

  Banc();

  // The thread's answer to each order, given at once (the bench runs the rules inline).
  son::ReponseDemarrer demarrer(const son::DemandeEcoute& d, std::vector<std::string> lampes = {"a"},
                                std::uint64_t revision = 7);
  son::ReponseRegler regler(const son::DemandeEcoute& d, std::optional<double> moment = std::nullopt);
  son::AppareilsEcoute appareils();
  bool quitter();
  void arreter();

  // Takes every order waiting on the channel (blocks, losses) as the thread would.
  void prendre_ordres();
  // One loop turn: waiting orders, then the rules of a turn while listening.
  void tour();
  // Moves the clock by `duree` in loop turns of 1/64 s (under the 20 ms bound, and exact in
  // binary so that moments compare as written).
  void avancer(double duree, double pas = tour_s);
  // Sends a block through the current stream's data callback, captured now.
  void son(const std::vector<float>& bloc);
  std::optional<son::EtatEcoute> publie() const { return *etat->verrouiller(); }
  double maintenant() const { return t - c.depart; }
};

son::DemandeEcoute demande_sortie(double retard_ms = 0, std::optional<double> sensibilite = std::nullopt);
son::DemandeEcoute demande_micro(std::optional<std::string> nom = std::nullopt,
                                 std::optional<double> sensibilite = std::nullopt);

// `pas` hops of quiet alternating samples (±0.001) at 44100 Hz.
std::vector<float> calme(int pas);
// One hop of loud samples (±0.5) at 44100 Hz.
std::vector<float> fort();

}  // namespace essai_son
