// A scripted sound capture facility (devices, defaults, formats, openings that fail or take
// time, streams whose callbacks the test drives) and a link that records what the listening
// thread asks of the application. Header-only: the command tests use them too.
#pragma once
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "son/capture.h"
#include "son/lien_ecoute.h"

namespace essai_son {

struct AppareilScripte {
  son::Peripherique peripherique;
  bool micro = true;    // a capture device; false: an output
  bool moniteur = false;  // neither (both format queries answer "not supported")
  son::ReponseForme forme = son::FormeSon{44100, 1, son::TypeEchantillon::reel32};
  std::optional<std::string> echec_construction;
  std::optional<std::string> echec_demarrage;
  double duree_ouverture = 0;  // seconds the opening takes: on the bench's clock, else really
};

struct FluxScripte {
  std::string identifiant;
  son::FormeSon forme;
  son::RappelDonnees donnees;
  son::RappelErreur erreur;
  bool demarre = false;
  bool ferme = false;
};

// Its state is behind one lock, so that a real listening thread may use it while the test
// looks; the bench's own tests (one thread) may also touch the fields directly.
class FausseCapture final : public son::Capture {
 public:
  // `horloge`: the bench's clock, moved by an opening's duration; none: openings really wait.
  explicit FausseCapture(double* horloge) : horloge_(horloge) {}

  mutable std::recursive_mutex verrou;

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
  std::shared_ptr<FluxScripte> dernier_flux() const {
    std::lock_guard v(verrou);
    return flux.empty() ? nullptr : flux.back();
  }
  int flux_ouverts() const {
    std::lock_guard v(verrou);
    int n = 0;
    for (auto& f : flux) n += f->demarre && !f->ferme;
    return n;
  }
  std::vector<std::string> lire_journal() const {
    std::lock_guard v(verrou);
    return journal;
  }

  std::optional<std::vector<son::Peripherique>> peripheriques() override {
    std::lock_guard v(verrou);
    if (liste_indisponible) return std::nullopt;
    std::vector<son::Peripherique> r;
    for (auto& a : appareils) r.push_back(a.peripherique);
    return r;
  }
  std::optional<son::Peripherique> defaut_capture() override { return trouver(defaut_micro); }
  std::optional<son::Peripherique> defaut_lecture() override { return trouver(defaut_sortie); }
  son::ReponseForme forme_capture(const son::Peripherique& p) override { return forme(p, true); }
  son::ReponseForme forme_lecture(const son::Peripherique& p) override { return forme(p, false); }
  std::variant<std::unique_ptr<son::FluxCapture>, std::string> construire_flux(const son::Peripherique& p,
                                                                               const son::FormeSon& forme,
                                                                               son::RappelDonnees donnees,
                                                                               son::RappelErreur erreur) override;

 private:
  std::optional<son::Peripherique> trouver(const std::optional<std::string>& id) {
    std::lock_guard v(verrou);
    if (!id) return std::nullopt;
    for (auto& a : appareils)
      if (a.peripherique.identifiant == *id) return a.peripherique;
    return std::nullopt;
  }
  son::ReponseForme forme(const son::Peripherique& p, bool capture) {
    std::lock_guard v(verrou);
    for (auto& a : appareils)
      if (a.peripherique.identifiant == p.identifiant)
        return a.micro == capture && !a.moniteur ? a.forme : son::ReponseForme{son::NonPris{}};
    return std::string("appareil parti");
  }
  double* horloge_;
};

class FluxFaux final : public son::FluxCapture {
 public:
  FluxFaux(std::shared_ptr<FluxScripte> f, std::optional<std::string> echec, FausseCapture* c)
      : f_(std::move(f)), echec_(std::move(echec)), c_(c) {}
  ~FluxFaux() override {
    std::lock_guard v(c_->verrou);
    f_->ferme = true;
    c_->journal.push_back("ferme " + f_->identifiant);
  }
  std::optional<std::string> demarrer() override {
    std::lock_guard v(c_->verrou);
    if (echec_) return echec_;
    f_->demarre = true;
    return std::nullopt;
  }

 private:
  std::shared_ptr<FluxScripte> f_;
  std::optional<std::string> echec_;
  FausseCapture* c_;
};

inline std::variant<std::unique_ptr<son::FluxCapture>, std::string> FausseCapture::construire_flux(
    const son::Peripherique& p, const son::FormeSon& forme, son::RappelDonnees donnees, son::RappelErreur erreur) {
  double duree = 0;
  {
    std::lock_guard v(verrou);
    duree = appareil(p.identifiant).duree_ouverture;
  }
  if (horloge_) *horloge_ += duree;
  else if (duree > 0) std::this_thread::sleep_for(std::chrono::duration<double>(duree));
  std::lock_guard v(verrou);
  AppareilScripte& a = appareil(p.identifiant);
  if (a.echec_construction) return *a.echec_construction;
  auto f = std::make_shared<FluxScripte>(FluxScripte{p.identifiant, forme, std::move(donnees), std::move(erreur), false, false});
  flux.push_back(f);
  journal.push_back("ouvre " + p.identifiant);
  return std::unique_ptr<son::FluxCapture>(std::make_unique<FluxFaux>(f, a.echec_demarrage, this));
}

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

}  // namespace essai_son
