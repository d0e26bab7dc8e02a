// The audio output on PulseAudio: one playback stream of 32-bit floats on the default sink at
// its rate and channels (else each other sink in turn), a 200 ms target buffer (a busy
// machine may leave the server without a processor for longer than 40 ms) with latency
// adjustment and interpolated timing. A mixing thread "mixage-son" runs the core's mixer ahead
// into a ring; the write callback only copies from the ring. Control stays instant: a pause of
// the only playing music corks the stream (the queued sound waits for the resumption), a
// jump, a stop or any other change flushes the queue and mixes again from what is heard. An
// underrun is told on the error output at most once a minute, with the count. A stream that
// fails (sink unloaded, server restarted) is opened again on the default sink at most every
// 2 s; the sinks keep their sources meanwhile, and their pending jumps run once sound flows.
// `SystemeAudioPulse` is the platform service: it holds the one connection, which the sound
// capture shares.
#pragma once
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <functional>
#include <thread>

#include "plateforme/connexion_pulse.h"
#include "plateforme/rappels_pulse.h"
#include "son/anneau_son.h"
#include "son/mixeur.h"
#include "son/sortie_audio.h"

namespace plateforme {

class SortieAudioPulse final : public son::SortieAudio {
 public:
  // Opens the stream; waits at most `delai` for it to play. Fails with the facility's text.
  // `temps_reel` is called on the mixing thread when it starts (its scheduling request), and
  // once on the connection's mainloop thread.
  static son::OuEchec<std::shared_ptr<SortieAudioPulse>> ouvrir(std::shared_ptr<ConnexionPulse> connexion,
                                                                std::chrono::milliseconds delai,
                                                                std::function<void(const char*)> temps_reel = {});
  ~SortieAudioPulse() override;

  son::OuEchec<std::shared_ptr<son::PuitsMusique>> creer_puits() override { return mixeur_.creer_puits(); }
  void fermer() override;

  // The stream's format and the sink it plays on (for tests and the status); under no lock of ours.
  son::FormatFlux format() const;
  std::string nom_puits_pulse() const;
  bool joue() const;
  // Times the server ran out of sound to play (underruns) since the opening.
  std::size_t sous_alimentations() const { return sous_alimentations_.load(); }

 private:
  explicit SortieAudioPulse(std::shared_ptr<ConnexionPulse> connexion);

  // ---- Mixing thread ----
  void boucle_mixage(const std::function<void(const char*)>& temps_reel);
  void synchroniser();  // takes the connection's lock
  void pousser();       // takes the connection's lock: the callback ran dry, write what is ready
  void ecrire_demande();  // under the lock: what the server asked for and was not given, from the ring
  void remettre_a_zero(const son::Mixeur::EtatPuits& e, std::chrono::steady_clock::time_point maintenant);  // under the lock
  void boucher(bool bouche, std::chrono::steady_clock::time_point maintenant);  // under the lock

  struct PuitsPulse {
    std::string nom;
    pa_sample_spec echantillonnage;
    pa_channel_map carte;
  };
  enum class Etat { Repos, Recherche, Connexion, Pret, Echoue, Ferme };

  // ---- Under the connection's lock (mainloop thread, or a holder of the lock) ----
  void commencer();
  void essayer(std::size_t indice);
  void echouer(std::string texte);
  void liberer_flux();
  void deconnecter_flux();
  static void recu_serveur(pa_context* c, const pa_server_info* i, void* moi);
  static void recu_puits(pa_context* c, const pa_sink_info* i, int fin, void* moi);
  static void etat_flux(pa_stream* s, void* moi);
  static void ecrire(pa_stream* s, std::size_t octets, void* moi);
  static void tic(pa_mainloop_api* api, pa_time_event* e, const struct timeval* tv, void* moi);
  static void sous_alimente(pa_stream* s, void* moi);
  static void vidage_fait(pa_stream* s, int reussi, void* moi);
  static void debouche(pa_stream* s, int reussi, void* moi);
  void signaler_sous_alimentations(std::chrono::steady_clock::time_point maintenant);

  const std::shared_ptr<ConnexionPulse> connexion_;
  std::atomic<std::size_t> sous_alimentations_{0};
  son::Mixeur mixeur_;  // its own locks; its mixing side on the mixing thread only
  son::AnneauSon anneau_;  // written by the mixing thread, read by the write callback
  std::atomic<bool> arret_{false};
  std::atomic<bool> pret_{false};     // a stream plays: the mixing thread may mix
  std::atomic<bool> affame_{false};   // the callback found the ring short
  // A flush sent and not yet acknowledged: nothing is mixed meanwhile, so a jump is carried
  // out only once the server takes orders again (a frozen server leaves it pending)
  std::atomic<bool> vidage_en_cours_{false};
  std::thread fil_mixage_;

  // Mixing thread:
  std::uint64_t changements_vus_ = 0;
  bool bouche_mixage_ = false;  // the stream was corked at the last look
  son::FormatFlux format_mixage_;
  std::vector<float> bloc_;

  // Under the connection's lock:
  Etat etat_ = Etat::Repos;
  std::string erreur_;
  pa_operation* operation_ = nullptr;
  RappelsPulse rappels_;  // the stream's flush and uncork, whose answers call back
  pa_stream* flux_ = nullptr;
  unsigned generation_ = 0;  // the context the stream was made on
  std::string defaut_;
  std::vector<PuitsPulse> candidats_;
  std::size_t candidat_ = 0;
  son::FormatFlux format_;
  std::string nom_puits_;
  std::chrono::steady_clock::time_point dernier_essai_{};
  pa_time_event* tic_ = nullptr;
  std::vector<float> tampon_;
  bool bouche_ = false;               // the stream is corked
  bool nouveau_flux_ = false;         // a stream became ready: the mixing thread starts it afresh
  std::vector<std::uint64_t> joueurs_;  // the sinks whose sound the queue holds (corked: waiting)
  std::chrono::steady_clock::time_point vide_a_{};  // the last flush (its underrun is ours)
  std::size_t signalees_ = 0;         // underruns already told
  std::optional<std::chrono::steady_clock::time_point> signale_a_;
};

class SystemeAudioPulse final : public son::SystemeAudio {
 public:
  explicit SystemeAudioPulse(std::function<void(const char*)> temps_reel = {}) : temps_reel_(std::move(temps_reel)) {}
  son::OuEchec<std::shared_ptr<son::SortieAudio>> ouvrir_sortie(std::chrono::milliseconds delai) override;
  // The one connection, opened at the first call (at most `delai`), shared by output and
  // capture; a failed opening is tried again at the next call. Any thread.
  son::OuEchec<std::shared_ptr<ConnexionPulse>> connexion(std::chrono::milliseconds delai);

 private:
  const std::function<void(const char*)> temps_reel_;
  std::mutex verrou_;
  std::shared_ptr<ConnexionPulse> connexion_;  // under verrou_
};

}  // namespace plateforme
