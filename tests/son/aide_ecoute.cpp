/*
 * Runs the listening rules on the test's own thread. A request builds an order with a one-shot
 * reply, passes it straight to traiter_ordre_ecoute and collects the answer, while orders arriving
 * through the channel wait until a turn drains them. Everything shares the context `c` and the
 * clock `t`, which moves only when a test advances it.
 */
#include "aide_ecoute.h"

#include <stdexcept>

namespace essai_son {

// The clock and error callbacks hold `this`, and the capture holds the address of `t`, so a bench
// must stay where it was built.
Banc::Banc() {
  auto [e, r] = commun::canal<son::OrdreEcoute>();
  c.envoi = std::move(e);
  reception = std::move(r);
  c.lien = lien;
  c.etat_publie = etat;
  c.capture = capture;
  c.horloge = [this] { return t; };
  c.depart = t;
  c.erreur_standard = [this](std::string_view l) { lignes_erreur.emplace_back(l); };
}

son::ReponseDemarrer Banc::demarrer(const son::DemandeEcoute& d, std::vector<std::string> lampes, std::uint64_t revision) {
  auto [envoi, attente] = commun::reponse_unique<son::ReponseDemarrer>();
  son::traiter_ordre_ecoute(c, son::Demarrer{std::move(envoi), std::move(lampes), d, revision});
  son::ReponseDemarrer r;
  // The deadline is already due, so only an answer given during the call is accepted; a missing
  // one throws instead of blocking the test.
  if (attente.attendre_jusqu_a(r, std::chrono::steady_clock::now()) != commun::Reception::recu)
    throw std::runtime_error("Demarrer sans réponse");
  return r;
}

son::ReponseRegler Banc::regler(const son::DemandeEcoute& d, std::optional<double> moment) {
  auto [envoi, attente] = commun::reponse_unique<son::ReponseRegler>();
  son::traiter_ordre_ecoute(c, son::Regler{std::move(envoi), d, moment.value_or(t)});
  son::ReponseRegler r;
  if (attente.attendre_jusqu_a(r, std::chrono::steady_clock::now()) != commun::Reception::recu)
    throw std::runtime_error("Regler sans réponse");
  return r;
}

son::AppareilsEcoute Banc::appareils() {
  auto [envoi, attente] = commun::reponse_unique<son::AppareilsEcoute>();
  son::traiter_ordre_ecoute(c, son::Appareils{std::move(envoi)});
  son::AppareilsEcoute r;
  if (attente.attendre_jusqu_a(r, std::chrono::steady_clock::now()) != commun::Reception::recu)
    throw std::runtime_error("Appareils sans réponse");
  return r;
}

bool Banc::quitter() {
  auto [envoi, attente] = commun::reponse_unique<std::monostate>();
  return son::traiter_ordre_ecoute(c, son::Quitter{std::move(envoi)});
}

void Banc::arreter() { son::traiter_ordre_ecoute(c, son::Arreter{}); }

void Banc::prendre_ordres() {
  son::OrdreEcoute o;
  while (reception.recevoir_avant(o, std::chrono::steady_clock::now()) == commun::Reception::recu)
    son::traiter_ordre_ecoute(c, std::move(o));
}

// Orders come first because one of them may start or end the listening, which decides whether the
// turn's rules run.
void Banc::tour() {
  prendre_ordres();
  if (c.ecoute) son::veiller_ecoute(c);
}

void Banc::avancer(double duree, double pas) {
  // The small margin keeps rounding from adding a turn. Durations round up to whole steps: 0.1 s
  // at 1/64 s takes 7 turns, or 0.109375 s.
  const double fin = t + duree - 1e-9;
  while (t < fin) {
    t += pas;
    tour();
  }
}

void Banc::son(const std::vector<float>& bloc) {
  auto f = capture->dernier_flux();
  if (!f) throw std::runtime_error("aucun flux");
  f->donnees(octets(bloc));
}

son::DemandeEcoute demande_sortie(double retard_ms, std::optional<double> sensibilite) {
  // A refused request holds the other alternative, so std::get throws.
  return std::get<son::DemandeEcoute>(son::lire_demande_ecoute("sortie", std::nullopt, retard_ms, sensibilite));
}

son::DemandeEcoute demande_micro(std::optional<std::string> nom, std::optional<double> sensibilite) {
  return std::get<son::DemandeEcoute>(son::lire_demande_ecoute("micro", nom, 0, sensibilite));
}

std::vector<float> calme(int pas) {
  std::vector<float> v(static_cast<std::size_t>(pas) * 1024);
  // The sign flips every 8 samples; 1024 holds an even number of such runs, so successive hops
  // join without a break.
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = (i / 8) % 2 ? 0.001f : -0.001f;
  return v;
}

std::vector<float> fort() {
  std::vector<float> v(1024);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = (i / 8) % 2 ? 0.5f : -0.5f;
  return v;
}

}  // namespace essai_son
