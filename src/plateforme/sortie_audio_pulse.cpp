// The PulseAudio output: choosing the sink, the stream, its write callback, reopening.
#include "plateforme/sortie_audio_pulse.h"

#include <sys/time.h>

#include <cstdio>
#include <optional>

namespace plateforme {
namespace {

constexpr auto periode_tic = std::chrono::milliseconds(500);
constexpr auto intervalle_reouverture = std::chrono::seconds(2);
// tlength: PulseAudio's default would be about 2 s; 40 ms ran dry under load.
constexpr pa_usec_t tampon_vise_us = 200000;
// The ring: the largest format (8 channels at 192 kHz) for a quarter of a second.
constexpr std::size_t echantillons_anneau = 192000 / 4 * 8;
// An underrun right after our own flush or uncork is the queue filling again, not a shortage.
constexpr auto apres_vidage = std::chrono::milliseconds(500);
constexpr auto intervalle_signalement = std::chrono::seconds(60);

struct timeval dans(std::chrono::microseconds d) {
  struct timeval tv;
  pa_gettimeofday(&tv);
  pa_timeval_add(&tv, static_cast<pa_usec_t>(d.count()));
  return tv;
}

// The latency the server last told, and when it held: the frames it had not read yet of all
// those written (the write index counts ours as they go), plus its sink's own delay. Not
// libpulse's interpolated latency: after a start or a flush on a busy PC its interpolated
// clock runs ahead of the sound, never goes back, and reads 0 for seconds. Nothing when the
// server has not told since the last flush, or when it is not playing (filling up, underrun).
struct LatenceDite {
  double secondes;
  std::chrono::steady_clock::time_point quand;
};
std::optional<LatenceDite> latence_dite(pa_stream* f) {
  const pa_timing_info* ti = pa_stream_get_timing_info(f);
  if (ti == nullptr || ti->write_index_corrupt || ti->read_index_corrupt || !ti->playing) return std::nullopt;
  // The read index was the server's when it answered, a transport time after `timestamp`
  // (when the question left): that much of the queue had gone by then.
  const std::int64_t en_attente = std::max<std::int64_t>(0, ti->write_index - ti->read_index);
  const double secondes = (static_cast<double>(pa_bytes_to_usec(static_cast<std::uint64_t>(en_attente), pa_stream_get_sample_spec(f))) +
                           static_cast<double>(ti->sink_usec) - static_cast<double>(ti->transport_usec)) / 1e6;
  struct timeval maintenant;
  pa_gettimeofday(&maintenant);
  const pa_usec_t age = pa_timeval_cmp(&ti->timestamp, &maintenant) < 0 ? pa_timeval_diff(&maintenant, &ti->timestamp) : 0;
  return LatenceDite{secondes, std::chrono::steady_clock::now() - std::chrono::microseconds(age)};
}

}  // namespace

SortieAudioPulse::SortieAudioPulse(std::shared_ptr<ConnexionPulse> connexion)
    : connexion_(std::move(connexion)), anneau_(echantillons_anneau) {}

SortieAudioPulse::~SortieAudioPulse() { fermer(); }

son::OuEchec<std::shared_ptr<SortieAudioPulse>> SortieAudioPulse::ouvrir(std::shared_ptr<ConnexionPulse> connexion,
                                                                         std::chrono::milliseconds delai,
                                                                         std::function<void(const char*)> temps_reel) {
  std::shared_ptr<SortieAudioPulse> s(new SortieAudioPulse(std::move(connexion)));
  s->fil_mixage_ = std::thread([m = s.get(), temps_reel] { m->boucle_mixage(temps_reel); });
  {
    auto v = s->connexion_->verrouiller();
    // The write callback runs on the mainloop thread: on a busy PC an ordinary thread can be
    // kept off the processor longer than the server's queue lasts.
    s->connexion_->demander_temps_reel(std::move(temps_reel));
    s->commencer();
    const struct timeval tv = dans(periode_tic);
    s->tic_ = s->connexion_->api()->time_new(s->connexion_->api(), &tv, &SortieAudioPulse::tic, s.get());
  }
  const bool fini = s->connexion_->attendre(delai, [&] { return s->etat_ == Etat::Pret || s->etat_ == Etat::Echoue; });
  std::string texte;
  {
    auto v = s->connexion_->verrouiller();
    if (fini && s->etat_ == Etat::Pret) return s;
    texte = fini ? s->erreur_ : pa_strerror(PA_ERR_TIMEOUT);
  }
  s->fermer();
  return son::Echec{texte};
}

void SortieAudioPulse::fermer() {
  {
    auto v = connexion_->verrouiller();
    if (etat_ == Etat::Ferme) return;
    etat_ = Etat::Ferme;
    if (tic_ != nullptr) connexion_->api()->time_free(tic_);
    tic_ = nullptr;
    liberer_flux();
  }
  arret_.store(true);
  mixeur_.changements().reveil.signaler();
  if (fil_mixage_.joinable() && fil_mixage_.get_id() != std::this_thread::get_id()) fil_mixage_.join();
  mixeur_.fermer();
}

son::FormatFlux SortieAudioPulse::format() const {
  auto v = connexion_->verrouiller();
  return format_;
}

std::string SortieAudioPulse::nom_puits_pulse() const {
  auto v = connexion_->verrouiller();
  return nom_puits_;
}

bool SortieAudioPulse::joue() const {
  auto v = connexion_->verrouiller();
  return etat_ == Etat::Pret;
}

void SortieAudioPulse::liberer_flux() {
  if (operation_ != nullptr) {
    pa_operation_cancel(operation_);
    pa_operation_unref(operation_);
    operation_ = nullptr;
  }
  deconnecter_flux();
  pret_.store(false);
  mixeur_.flux_arrete();
}

// The stream's callbacks and pending answers dropped with it: nothing calls back once it is let go.
void SortieAudioPulse::deconnecter_flux() {
  rappels_.annuler();
  if (flux_ == nullptr) return;
  pa_stream_set_state_callback(flux_, nullptr, nullptr);
  pa_stream_set_write_callback(flux_, nullptr, nullptr);
  pa_stream_set_underflow_callback(flux_, nullptr, nullptr);
  pa_stream_disconnect(flux_);
  pa_stream_unref(flux_);
  flux_ = nullptr;
}

// The opening, first: the server's default sink, then the list of sinks.
void SortieAudioPulse::commencer() {
  liberer_flux();
  dernier_essai_ = std::chrono::steady_clock::now();
  candidats_.clear();
  defaut_.clear();
  if (!connexion_->pret()) {
    echouer(connexion_->derniere_erreur());
    return;
  }
  generation_ = connexion_->generation();
  etat_ = Etat::Recherche;
  operation_ = pa_context_get_server_info(connexion_->contexte(), &SortieAudioPulse::recu_serveur, this);
  if (operation_ == nullptr) echouer(connexion_->derniere_erreur());
}

void SortieAudioPulse::recu_serveur(pa_context* c, const pa_server_info* i, void* moi) {
  auto* s = static_cast<SortieAudioPulse*>(moi);
  if (s->operation_ != nullptr) pa_operation_unref(s->operation_);
  s->operation_ = nullptr;
  if (i == nullptr || i->default_sink_name == nullptr || *i->default_sink_name == '\0') {
    s->echouer(pa_strerror(PA_ERR_NOENTITY));  // no default device: no other is tried
    return;
  }
  s->defaut_ = i->default_sink_name;
  s->operation_ = pa_context_get_sink_info_list(c, &SortieAudioPulse::recu_puits, s);
  if (s->operation_ == nullptr) s->echouer(s->connexion_->derniere_erreur());
}

void SortieAudioPulse::recu_puits(pa_context*, const pa_sink_info* i, int fin, void* moi) {
  auto* s = static_cast<SortieAudioPulse*>(moi);
  if (fin < 0) {
    if (s->operation_ != nullptr) pa_operation_unref(s->operation_);
    s->operation_ = nullptr;
    s->echouer(s->connexion_->derniere_erreur());
    return;
  }
  if (i != nullptr) {
    PuitsPulse p{i->name, i->sample_spec, i->channel_map};
    if (p.nom == s->defaut_) s->candidats_.insert(s->candidats_.begin(), std::move(p));
    else s->candidats_.push_back(std::move(p));
    return;
  }
  if (s->operation_ != nullptr) pa_operation_unref(s->operation_);
  s->operation_ = nullptr;
  if (s->candidats_.empty() || s->candidats_.front().nom != s->defaut_) {
    s->echouer(pa_strerror(PA_ERR_NOENTITY));
    return;
  }
  s->essayer(0);
}

// Then a stream on candidate `indice`, at its rate and channels.
void SortieAudioPulse::essayer(std::size_t indice) {
  deconnecter_flux();
  if (indice >= candidats_.size()) {
    echouer(erreur_.empty() ? pa_strerror(PA_ERR_NOENTITY) : erreur_);
    return;
  }
  candidat_ = indice;
  const PuitsPulse& p = candidats_[indice];
  pa_sample_spec echantillonnage{PA_SAMPLE_FLOAT32NE, p.echantillonnage.rate, p.echantillonnage.channels};
  pa_channel_map carte = p.carte;
  if (!pa_channel_map_valid(&carte) || carte.channels != echantillonnage.channels)
    pa_channel_map_init_extend(&carte, echantillonnage.channels, PA_CHANNEL_MAP_DEFAULT);
  flux_ = pa_stream_new(connexion_->contexte(), "Orvanel", &echantillonnage, &carte);
  if (flux_ == nullptr) {
    erreur_ = connexion_->derniere_erreur();
    essayer(indice + 1);
    return;
  }
  format_ = {echantillonnage.rate, echantillonnage.channels};
  nom_puits_ = p.nom;
  pa_buffer_attr attributs;
  attributs.maxlength = static_cast<std::uint32_t>(-1);
  attributs.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(tampon_vise_us, &echantillonnage));
  attributs.prebuf = static_cast<std::uint32_t>(-1);
  attributs.minreq = static_cast<std::uint32_t>(-1);
  attributs.fragsize = static_cast<std::uint32_t>(-1);
  pa_stream_set_state_callback(flux_, &SortieAudioPulse::etat_flux, this);
  pa_stream_set_write_callback(flux_, &SortieAudioPulse::ecrire, this);
  pa_stream_set_underflow_callback(flux_, &SortieAudioPulse::sous_alimente, this);
  const auto drapeaux = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE);
  etat_ = Etat::Connexion;
  if (pa_stream_connect_playback(flux_, p.nom.c_str(), &attributs, drapeaux, nullptr, nullptr) < 0) {
    erreur_ = connexion_->derniere_erreur();
    essayer(indice + 1);
  }
}

void SortieAudioPulse::echouer(std::string texte) {
  erreur_ = std::move(texte);
  etat_ = Etat::Echoue;
  connexion_->reveiller();
}

void SortieAudioPulse::etat_flux(pa_stream* f, void* moi) {
  auto* s = static_cast<SortieAudioPulse*>(moi);
  switch (pa_stream_get_state(f)) {
    case PA_STREAM_READY:
      s->etat_ = Etat::Pret;
      s->erreur_.clear();
      s->bouche_ = false;
      s->nouveau_flux_ = true;
      s->vidage_en_cours_.store(false);
      s->pret_.store(true);
      s->mixeur_.changements().reveil.signaler();
      s->connexion_->reveiller();
      break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
      s->erreur_ = s->connexion_->derniere_erreur();
      if (s->etat_ == Etat::Connexion) {
        s->essayer(s->candidat_ + 1);  // this sink refused: the next one
      } else {
        s->pret_.store(false);
        s->mixeur_.flux_arrete();  // it played and died: reopened by the tic
        s->echouer(s->erreur_);
      }
      break;
    default:
      break;
  }
}

// Copies what the ring holds, never more than asked; the stream time of the first frame and
// the latency (when the server has told it) go to the ear.
void SortieAudioPulse::ecrire(pa_stream* f, std::size_t octets, void* moi) {
  auto* s = static_cast<SortieAudioPulse*>(moi);
  if (s->bouche_) return;
  if (s->nouveau_flux_ || !s->pret_.load()) {  // the mixing thread writes once it has started the stream
    s->affame_.store(true);
    return;
  }
  const std::size_t taille_image = sizeof(float) * s->format_.canaux;
  const std::size_t images = octets / taille_image;
  if (images == 0) return;
  if (s->tampon_.size() < images * s->format_.canaux) s->tampon_.resize(images * s->format_.canaux);
  const double debut = static_cast<double>(s->anneau_.lues()) / s->format_.frequence;
  const std::size_t n = s->anneau_.lire(s->tampon_.data(), images);
  if (n < images) s->affame_.store(true);
  if (n == 0) {
    s->mixeur_.changements().reveil.signaler();  // the mixing thread writes as soon as it has mixed
    return;
  }
  auto horloge = s->mixeur_.horloge();
  if (const auto l = latence_dite(f)) horloge->noter(debut, l->secondes, l->quand);
  pa_stream_write(f, s->tampon_.data(), n * taille_image, nullptr, 0, PA_SEEK_RELATIVE);
  horloge->avancer(debut + static_cast<double>(n) / s->format_.frequence);
  s->mixeur_.changements().reveil.signaler();
}

void SortieAudioPulse::sous_alimente(pa_stream*, void* moi) {
  auto* s = static_cast<SortieAudioPulse*>(moi);
  if (std::chrono::steady_clock::now() - s->vide_a_ < apres_vidage) return;
  s->sous_alimentations_.fetch_add(1);
}

void SortieAudioPulse::vidage_fait(pa_stream*, int, void* moi) {
  auto* s = static_cast<SortieAudioPulse*>(moi);
  s->vidage_en_cours_.store(false);
  s->mixeur_.changements().reveil.signaler();
}

// At most one line a minute, with the count since the last one.
void SortieAudioPulse::signaler_sous_alimentations(std::chrono::steady_clock::time_point maintenant) {
  const std::size_t n = sous_alimentations_.load();
  if (n == signalees_ || (signale_a_ && maintenant - *signale_a_ < intervalle_signalement)) return;
  std::fprintf(stderr, "Orvanel, sortie son : le son a manqué %zu fois (serveur de son privé de processeur ?)\n",
               n - signalees_);
  signalees_ = n;
  signale_a_ = maintenant;
}

void SortieAudioPulse::tic(pa_mainloop_api* api, pa_time_event* e, const struct timeval*, void* moi) {
  auto* s = static_cast<SortieAudioPulse*>(moi);
  s->signaler_sous_alimentations(std::chrono::steady_clock::now());
  const bool nouveau_contexte = s->generation_ != s->connexion_->generation();
  const bool a_refaire = s->etat_ == Etat::Echoue || (nouveau_contexte && s->etat_ != Etat::Repos);
  if (a_refaire && s->connexion_->pret() &&
      std::chrono::steady_clock::now() - s->dernier_essai_ >= intervalle_reouverture)
    s->commencer();
  const struct timeval tv = dans(periode_tic);
  api->time_restart(e, &tv);
}

son::OuEchec<std::shared_ptr<ConnexionPulse>> SystemeAudioPulse::connexion(std::chrono::milliseconds delai) {
  std::lock_guard v(verrou_);
  if (connexion_) return connexion_;
  auto c = ConnexionPulse::ouvrir("Orvanel", delai);
  if (auto* e = std::get_if<son::Echec>(&c)) return *e;
  connexion_ = std::get<std::shared_ptr<ConnexionPulse>>(c);
  return connexion_;
}

son::OuEchec<std::shared_ptr<son::SortieAudio>> SystemeAudioPulse::ouvrir_sortie(std::chrono::milliseconds delai) {
  const auto debut = std::chrono::steady_clock::now();
  auto c = connexion(delai);
  if (auto* e = std::get_if<son::Echec>(&c)) return *e;
  const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(delai - (std::chrono::steady_clock::now() - debut));
  auto s = SortieAudioPulse::ouvrir(std::get<std::shared_ptr<ConnexionPulse>>(c), std::max(reste, std::chrono::milliseconds(1)),
                                    temps_reel_);
  if (auto* e = std::get_if<son::Echec>(&s)) return *e;
  return std::shared_ptr<son::SortieAudio>(std::get<std::shared_ptr<SortieAudioPulse>>(s));
}

}  // namespace plateforme
