// The listening thread "ecoute-son": it owns the capture stream, turns blocks
// into beats and a level, fires the beats into the rhythm through `LienEcoute` at their
// capture time plus the delay, keeps the device alive (reopening, following the default
// output) and publishes what it hears. Everything reaches it on its order channel.
//
// Who touches what: `ContexteEcoute` and its `EcouteEnCours` belong to the listening thread
// alone; `etat_publie` is shared under its own (leaf) lock; `en_vol` is atomic, shared with
// the capture callbacks. The thread never locks the engine and holds no lock across a device
// opening or a wait on the channel. Times are seconds since `depart` on the injected clock.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "son/capture_son.h"
#include "son/detecteur_temps.h"
#include "son/etat_ecoute.h"
#include "son/lien_ecoute.h"
#include "son/ordre_ecoute.h"

namespace son {

struct TempsAVenir {
  double moment = 0;  // capture time + delay
  double force = 0;
};

// One PC listening. The first nine fields are those `preparer_detecteur` resets.
struct EcouteEnCours {
  DetecteurTemps detecteur;
  std::optional<double> entendu_a;      // last hop louder than `plancher_entree`
  std::deque<TempsAVenir> temps_a_venir;  // at most 8
  double retard = 0;                    // seconds
  double dernier_signe = 0;             // last `signaler_son`
  double niveau_a = 0;                  // moment of `niveau_crete`
  double debut = 0;                     // when this detector was prepared
  double plancher_entree = 0;
  float niveau_crete = 0;               // held peak of the gauge, 0..1
  std::optional<FluxEcoute> flux;       // none while the stream is lost
  std::string appareil;                 // kept while the stream is lost
  std::deque<double> pertes;            // losses at most 60 s old
  DemandeEcoute demande;
  double reessai_a = 0;                 // next reopening attempt while `flux` is none
  double verification_a = 0;           // next check of the default output (`sortie`)
  std::uint32_t essais = 0;             // reopening attempts left
};

struct ContexteEcoute {
  EnvoiEcoute envoi;  // cloned into each stream's callbacks
  std::optional<EcouteEnCours> ecoute;
  double depart = 0;  // the thread's start on `horloge`
  std::shared_ptr<LienEcoute> lien;
  EtatPublie etat_publie;
  std::shared_ptr<std::atomic<std::uint64_t>> en_vol = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::uint64_t numero_flux = 0;
  // The platform's services: the capture facility, the monotonic
  // clock, and the standard error output (one line per lost stream).
  std::shared_ptr<Capture> capture;
  Horloge horloge;
  std::function<void(std::string_view)> erreur_standard;

  // Seconds since `depart`.
  double maintenant() const;
  ContexteCapture contexte_capture();
};

inline constexpr double attente_tour = 0.020;       // the wait bound while listening
inline constexpr double limite_reglage = 7.0;       // a `Regler` this old does not switch devices
inline constexpr double attente_micro_muet = 3.0;   // no block for this long: the microphone is lost
inline constexpr double periode_verification = 2.0; // default-output check (`sortie`)
inline constexpr double retard_temps_max = 0.5;     // a beat later than this is dropped
inline constexpr std::size_t temps_a_venir_max = 8;
inline constexpr std::size_t pertes_max = 5;        // a 6th loss within 60 s ends the listening
inline constexpr double fenetre_pertes = 60.0;
inline constexpr std::uint32_t essais_reouverture = 3;
inline constexpr double prolongation_changement = 8.0;

inline constexpr std::string_view texte_trop_lent =
    "Le son de ce PC met trop de temps à répondre. Réessayez ; si cela continue, fermez puis relancez Orvanel.";
inline constexpr std::string_view suite_comme_avant = " Ce PC continue d'écouter comme avant.";
inline constexpr std::string_view texte_abandon_micro =
    "L'écoute s'est arrêtée : le micro ne répond plus. Les lampes reviennent à l'ambiance.";
inline constexpr std::string_view texte_abandon_sortie =
    "L'écoute s'est arrêtée : ce PC ne peut plus écouter le son qu'il joue. Les lampes reviennent à l'ambiance.";
inline constexpr std::string_view debut_ligne_perte = "Orvanel, écoute perdue : ";

// The thread's body: orders until `Quitter` or the channel's closing. Catches
// everything: a failure ends the thread, and the commands then read it as gone.
void boucle_ecoute(ContexteEcoute& contexte, ReceptionEcoute& reception);
// One order; false ends the thread (only `Quitter`).
bool traiter_ordre_ecoute(ContexteEcoute& contexte, OrdreEcoute ordre);
// The rest of a loop turn while listening: due beats and keep-alive, reopening, watching
// the stream, publishing.
void veiller_ecoute(ContexteEcoute& contexte);

// Resets the listening fields beside a fresh detector for a stream at rate f.
void preparer_detecteur(EcouteEnCours& ecoute, Entree entree, std::uint32_t f, double retard_ms,
                        const ParametresDetecteur& parametres, double maintenant);
void fermer_ecoute(const EtatPublie& etat_publie, std::optional<EcouteEnCours>& ecoute);
void abandonner_ecoute(ContexteEcoute& contexte);
// Records a loss; false when it ended the listening (6th within 60 s).
bool flux_perdu(ContexteEcoute& contexte, double maintenant);
void publier_etat_ecoute(const EtatPublie& etat_publie, const EcouteEnCours& ecoute, double maintenant);

// The level gauge of a hop's raw energy: -60..0 dB for a microphone, -90..0 dB for the PC's
// sound, as 0..1.
float niveau_de(double energie, double plancher_entree);

// What the setup routine hands to the thread.
struct DepartEcoute {
  ReceptionEcoute reception;
  EnvoiEcoute envoi;
  std::shared_ptr<LienEcoute> lien;
  EtatPublie etat_publie;
  std::shared_ptr<Capture> capture;
  Horloge horloge;
  std::function<void(std::string_view)> erreur_standard;
  std::function<void(const char*)> temps_reel = {};  // asked at the thread's start, when given
};

// Starts the detached thread "ecoute-son"; throws `std::system_error` when it cannot be made.
void lancer_fil_ecoute(DepartEcoute depart);

}  // namespace son
