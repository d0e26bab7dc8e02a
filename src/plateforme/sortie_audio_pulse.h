// The audio output on PulseAudio: one playback stream of 32-bit floats on the default sink at
// its rate and channels (else each other sink in turn), a 40 ms target buffer with latency
// adjustment and interpolated timing; its write callback runs the core's mixer. A stream that
// fails (sink unloaded, server restarted) is opened again on the default sink at most every
// 2 s; the sinks keep their sources meanwhile, and their pending jumps run once sound flows.
// `SystemeAudioPulse` is the platform service: it holds the one connection, which the sound
// capture shares.
#pragma once
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plateforme/connexion_pulse.h"
#include "son/mixeur.h"
#include "son/sortie_audio.h"

namespace plateforme {

class SortieAudioPulse final : public son::SortieAudio {
 public:
  // Opens the stream; waits at most `delai` for it to play. Fails with the facility's text.
  static son::OuEchec<std::shared_ptr<SortieAudioPulse>> ouvrir(std::shared_ptr<ConnexionPulse> connexion,
                                                                std::chrono::milliseconds delai);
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
  static void recu_serveur(pa_context* c, const pa_server_info* i, void* moi);
  static void recu_puits(pa_context* c, const pa_sink_info* i, int fin, void* moi);
  static void etat_flux(pa_stream* s, void* moi);
  static void ecrire(pa_stream* s, std::size_t octets, void* moi);
  static void tic(pa_mainloop_api* api, pa_time_event* e, const struct timeval* tv, void* moi);
  static void sous_alimente(pa_stream* s, void* moi);

  const std::shared_ptr<ConnexionPulse> connexion_;
  std::atomic<std::size_t> sous_alimentations_{0};
  son::Mixeur mixeur_;  // its own locks; `remplir` on the mainloop thread only

  // Under the connection's lock:
  Etat etat_ = Etat::Repos;
  std::string erreur_;
  pa_operation* operation_ = nullptr;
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
};

class SystemeAudioPulse final : public son::SystemeAudio {
 public:
  son::OuEchec<std::shared_ptr<son::SortieAudio>> ouvrir_sortie(std::chrono::milliseconds delai) override;
  // The one connection, opened at the first call (at most `delai`), shared by output and
  // capture; a failed opening is tried again at the next call. Any thread.
  son::OuEchec<std::shared_ptr<ConnexionPulse>> connexion(std::chrono::milliseconds delai);

 private:
  std::mutex verrou_;
  std::shared_ptr<ConnexionPulse> connexion_;  // under verrou_
};

}  // namespace plateforme
