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

#include "son/capture.h"
#include "son/ecoute.h"
#include "impression_son.h"

namespace essai_son {

struct AppareilScripte {
  son::Peripherique peripherique;
  bool micro = true;    // a capture device; false: an output
  bool moniteur = false;  // neither (both format queries answer "not supported")
  son::ReponseForme forme = son::FormeSon{44100, 1, son::TypeEchantillon::reel32};
  std::optional<std::string> echec_construction;
  std::optional<std::string> echec_demarrage;
  double duree_ouverture = 0;  // seconds the clock moves while it opens
};

class FausseCapture;

struct FluxScripte {
  std::string identifiant;
  son::FormeSon forme;
  son::RappelDonnees donnees;
  son::RappelErreur erreur;
  bool demarre = false;
  bool ferme = false;
};

class FausseCapture final : public son::Capture {
 public:
  explicit FausseCapture(double* horloge) : horloge_(horloge) {}

  std::vector<AppareilScripte> appareils;
  std::optional<std::string> defaut_micro, defaut_sortie;  // identifiants
  bool liste_indisponible = false;
  std::vector<std::shared_ptr<FluxScripte>> flux;  // every stream built, in order
  std::vector<std::string> journal;                // "ouvre <id>", "ferme <id>"

  AppareilScripte& ajouter(const std::string& id, const std::string& nom, bool micro) {
    AppareilScripte a;
    a.peripherique = son::Peripherique{id, nom, false};
    a.micro = micro;
    appareils.push_back(a);
    return appareils.back();
  }
  void ajouter_micro(const std::string& id, const std::string& nom, bool defaut = false) {
    ajouter(id, nom, true);
    if (defaut) defaut_micro = id;
  }
  void ajouter_sortie(const std::string& id, const std::string& nom, bool defaut = false) {
    ajouter(id, nom, false);
    if (defaut) defaut_sortie = id;
  }
  void retirer(const std::string& id) {
    std::erase_if(appareils, [&](const AppareilScripte& a) { return a.peripherique.identifiant == id; });
  }
  AppareilScripte& appareil(const std::string& id) {
    for (auto& a : appareils)
      if (a.peripherique.identifiant == id) return a;
    throw std::runtime_error("pas d'appareil " + id);
  }
  std::shared_ptr<FluxScripte> dernier_flux() const { return flux.empty() ? nullptr : flux.back(); }
  int flux_ouverts() const {
    int n = 0;
    for (auto& f : flux) n += f->demarre && !f->ferme;
    return n;
  }

  std::optional<std::vector<son::Peripherique>> peripheriques() override;
  std::optional<son::Peripherique> defaut_capture() override { return trouver(defaut_micro); }
  std::optional<son::Peripherique> defaut_lecture() override { return trouver(defaut_sortie); }
  son::ReponseForme forme_capture(const son::Peripherique& p) override;
  son::ReponseForme forme_lecture(const son::Peripherique& p) override;
  std::variant<std::unique_ptr<son::FluxCapture>, std::string> construire_flux(const son::Peripherique& p,
                                                                               const son::FormeSon& forme,
                                                                               son::RappelDonnees donnees,
                                                                               son::RappelErreur erreur) override;

 private:
  std::optional<son::Peripherique> trouver(const std::optional<std::string>& id);
  double* horloge_;
};

// Mono 32-bit real samples as the bytes of a stream in that format.
inline std::vector<std::byte> octets(const std::vector<float>& v) {
  std::vector<std::byte> b(v.size() * sizeof(float));
  std::memcpy(b.data(), v.data(), b.size());
  return b;
}

struct AppelLien {
  std::string quoi;  // "demarrer", "temps", "signe", "prolonger", "arreter", "evenement"
  double valeur = 0;
  std::string texte;
};

class FauxLien final : public son::LienEcoute {
 public:
  std::vector<AppelLien> appels;
  std::optional<std::string> refus_demarrage;
  bool pc_mene = true;  // the PC drives the rhythm: signs and holds answer true

  std::optional<std::string> demarrer_rythme_pc(const std::vector<std::string>& lampes, std::uint64_t r) override {
    appels.push_back({"demarrer", static_cast<double>(r), lampes.empty() ? "" : lampes.front()});
    return refus_demarrage;
  }
  bool signaler_son(bool temps_fort, double force) override {
    appels.push_back({temps_fort ? "temps" : "signe", force, {}});
    return pc_mene;
  }
  bool prolonger_rythme(double x) override {
    appels.push_back({"prolonger", x, {}});
    return pc_mene;
  }
  void arreter_rythme_pc() override { appels.push_back({"arreter", 0, {}}); }
  void signaler_arret_ecoute(const std::string& texte) override { appels.push_back({"evenement", 0, texte}); }

  int compter(const std::string& quoi) const {
    int n = 0;
    for (auto& a : appels) n += a.quoi == quoi;
    return n;
  }
};

inline constexpr double tour_s = 1.0 / 64;

// The bench: a listening context on the fake clock, capture and link.
struct Banc {
  double t = 1000.0;  // the monotonic clock
  std::shared_ptr<FausseCapture> capture = std::make_shared<FausseCapture>(&t);
  std::shared_ptr<FauxLien> lien = std::make_shared<FauxLien>();
  son::EtatPublie etat = std::make_shared<commun::Protege<std::optional<son::EtatEcoute>>>();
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
