// A music sink: jump orders carried out on the mixing thread, the source converted to the
// stream's channels and rate (libswresample when the rates differ), the volume applied, and
// the map from stream time to source time that tells the position heard.
#include "son/puits_musique.h"

#include <algorithm>
#include <cmath>

#include "son/bibliotheque_ffmpeg.h"

namespace son {
namespace {

// Adds a source's sound to the output and remembers, in at most 256 spans, which source time each
// stretch of stream time carried. For each block, mixer carries out a waiting jump, lets go of a
// source whose end was heard, has produire fill sortie_, adds it at the volume and notes the
// spans. Readers turn the clock's heard time into a position through those spans, and rembobiner
// uses them to go back after a flush. Where these locks nest, the order is verrou_source_,
// verrou_saut_, verrou_position_.
constexpr std::size_t troncons_gardes = 256;

double secondes(Duree d) { return std::chrono::duration<double>(d).count(); }

// Only a resampler that exists needs FFmpeg to free it: a sink that never resampled never
// loads it.
void liberer(SwrContext*& swr) {
  // swr_free also sets the pointer to null, which the tests on swr_ rely on.
  if (swr != nullptr) ffmpeg().swr_free(&swr);
}

// Source frames into the stream's channel count, as floats: same count copied; one channel
// given to every output channel; to one output channel, the mean; otherwise the first
// channels, the missing ones silent.
void vers_canaux(std::span<const std::int16_t> bloc, std::size_t sc, std::size_t oc, std::size_t images, float* dest) {
  // Brings 16-bit samples into -1 to just under 1: 16384 becomes 0.5.
  constexpr float echelle = 1.0f / 32768.0f;
  for (std::size_t f = 0; f < images; ++f) {
    const std::int16_t* s = bloc.data() + f * sc;
    float* d = dest + f * oc;
    if (sc == oc) {
      for (std::size_t c = 0; c < oc; ++c) d[c] = s[c] * echelle;
    } else if (sc == 1) {
      for (std::size_t c = 0; c < oc; ++c) d[c] = s[0] * echelle;
    } else if (oc == 1) {
      float somme = 0;
      for (std::size_t c = 0; c < sc; ++c) somme += s[c];
      d[0] = somme * echelle / static_cast<float>(sc);
    } else {
      for (std::size_t c = 0; c < oc; ++c) d[c] = c < sc ? s[c] * echelle : 0.0f;
    }
  }
}

}  // namespace

PuitsMusique::PuitsMusique(std::shared_ptr<const HorlogeFlux> horloge, std::shared_ptr<ChangementsMixage> changements,
                           std::uint64_t numero)
    : horloge_(std::move(horloge)), changements_(std::move(changements)), numero_(numero) {}

// A sink dropped while it plays is a stop: what it queued must not be heard.
PuitsMusique::~PuitsMusique() {
  if (!pause_.load() && sources_en_file() > 0) signaler();
  liberer(swr_);
}

// Answers 1 until the end has been heard, not merely decoded: with the end at 12.0 s of stream
// time, it is still 1 when 11.8 s is heard. A negative fin_flux_ means that the end is not known
// yet.
std::size_t PuitsMusique::sources_en_file() const {
  if (en_file_.load() == 0) return 0;
  double fin;
  {
    std::lock_guard v(verrou_position_);
    fin = fin_flux_;
  }
  if (fin >= 0 && horloge_->entendu(std::chrono::steady_clock::now()) >= fin) return 0;
  return 1;
}

float PuitsMusique::volume() const {
  std::lock_guard v(verrou_volume_);
  return volume_;
}

void PuitsMusique::poser_volume(float volume) {
  std::lock_guard v(verrou_volume_);
  volume_ = volume;
}

void PuitsMusique::regler_volume(float volume) {
  if (std::isnan(volume)) return;
  const float actuel = this->volume();
  // From 0.5, a volume of 0.5005 changes nothing and 0.502 is stored.
  if (std::fabs(actuel - volume) > 0.001f) poser_volume(volume);
}

double PuitsMusique::lire_position() {
  const double h = horloge_->entendu(std::chrono::steady_clock::now());
  std::lock_guard v(verrou_position_);
  return position_entendue(h);
}

// Called under verrou_position_. Until the stream reaches flux_base_ the answer is the jump's
// target, even while older sound is still heard. Otherwise the search starts from the newest span:
// one that maps stream 10.0 to 10.5 onto source 3.0 to 3.5 gives 3.2 for h = 10.2.
double PuitsMusique::position_entendue(double h) const {
  if (h < flux_base_ || troncons_.empty()) return position_base_;
  if (h < troncons_.front().flux_debut) return troncons_.front().source_debut;
  for (auto t = troncons_.rbegin(); t != troncons_.rend(); ++t) {
    if (t->flux_debut > h) continue;
    if (h >= t->flux_fin) return t->source_fin;
    // The length divided by is above zero: noter_troncon refuses empty spans, and rembobiner
    // shortens only a span that starts before h.
    const double part = (h - t->flux_debut) / (t->flux_fin - t->flux_debut);
    return t->source_debut + part * (t->source_fin - t->source_debut);
  }
  return position_base_;
}

void PuitsMusique::ajouter_source(std::unique_ptr<SourceEchantillons> source) {
  std::lock_guard v(verrou_source_);
  source_ = std::move(source);
  en_file_.store(source_ ? 1 : 0);
}

std::future<std::optional<std::string>> PuitsMusique::ordonner_saut(Duree cible) {
  std::promise<std::optional<std::string>> reponse;
  auto futur = reponse.get_future();
  std::lock_guard v(verrou_saut_);
  // Tested under verrou_saut_ because fin_de_source sets en_file_ to 0 before taking that lock: an
  // order is either turned away here, answered as a success, or found and answered there.
  if (sources_en_file() == 0) {
    reponse.set_value(std::nullopt);
    return futur;
  }
  if (ordre_) ordre_->reponse.set_value(std::nullopt);  // replaced: answered with success
  ordre_ = Ordre{cible, std::move(reponse)};
  signaler();
  return futur;
}

void PuitsMusique::abandonner_saut(const std::string& texte) {
  std::lock_guard v(verrou_saut_);
  if (ordre_) ordre_->reponse.set_value(texte);
  ordre_.reset();
}

bool PuitsMusique::saut_en_attente() {
  std::lock_guard v(verrou_saut_);
  return ordre_.has_value();
}

void PuitsMusique::rembobiner(double h) {
  std::lock_guard s(verrou_source_);
  double place;
  {
    std::lock_guard v(verrou_position_);
    // Read before the spans are cut, since it depends on them. With h = 4.6 and a last span of
    // stream 4.5 to 5.0 over source 1.5 to 2.0, the place is 1.6 and the span ends at 4.6.
    place = position_entendue(h);
    while (!troncons_.empty() && troncons_.back().flux_debut >= h) troncons_.pop_back();
    if (!troncons_.empty() && troncons_.back().flux_fin > h) {
      Troncon& t = troncons_.back();
      t.source_fin = place;
      t.flux_fin = h;
    }
    if (flux_base_ > h) flux_base_ = h;  // a jump not heard yet: its target is the place
    if (fin_flux_ > h) fin_flux_ = -1;    // its end not heard yet: mixed again
  }
  // Within 0.1 ms the source is already there, as after a pause, and no seek is made.
  if (!source_ || std::fabs(temps_source() - place) < 1e-4) return;
  if (source_->se_placer(std::chrono::duration_cast<Duree>(std::chrono::duration<double>(place)))) return;
  // The resampler still holds samples from before the move, which would be heard at the new place.
  liberer(swr_);
  base_source_ = place;
  fourni_ = 0;
  decodage_fini_ = false;
}

void PuitsMusique::mixer(float* sortie, std::size_t images, const FormatFlux& format, double debut_flux) {
  std::lock_guard v(verrou_source_);
  // The jump comes before the release: it clears decodage_fini_, so a source that has ended is
  // kept and plays again.
  executer_saut(debut_flux);
  lacher_source_si_entendue();
  const double source_debut = temps_source();
  const double fin_flux = debut_flux + static_cast<double>(images) / format.frequence;
  if (pause_vue_ || !source_) {
    // A still span keeps the position in place while stream time goes on.
    noter_troncon(debut_flux, fin_flux, source_debut, source_debut);
    return;
  }
  const std::size_t faits = produire(images, format);
  const float vol = volume();
  const std::size_t n = faits * format.canaux;
  for (std::size_t i = 0; i < n; ++i) sortie[i] += sortie_[i] * vol;
  const double source_fin = temps_source();
  const double flux_fin = debut_flux + static_cast<double>(faits) / format.frequence;
  if (faits > 0) noter_troncon(debut_flux, flux_fin, source_debut, source_fin);
  // The rest of the block is silence: with 300 frames made out of 480, the position stands still
  // over the last 180.
  if (faits < images) noter_troncon(flux_fin, fin_flux, source_fin, source_fin);
  if (decodage_fini_) noter_fin(flux_fin);
}

void PuitsMusique::noter_fin(double flux_fin) {
  std::lock_guard v(verrou_position_);
  // Only the first end counts. mixer calls this again for each block while the source waits to be
  // heard out, and a later value would keep pushing the end ahead of the ear.
  if (fin_flux_ < 0) fin_flux_ = flux_fin;
}

void PuitsMusique::lacher_source_si_entendue() {
  if (!decodage_fini_ || en_file_.load() == 0 || sources_en_file() > 0) return;
  fin_de_source();
}

void PuitsMusique::executer_saut(double debut_flux) {
  std::optional<Ordre> ordre;
  {
    std::lock_guard v(verrou_saut_);
    if (!ordre_) return;
    // The order is taken out so that the seek runs without verrou_saut_, and ordonner_saut need
    // not wait for it.
    ordre.swap(ordre_);
  }
  std::optional<std::string> echec;
  if (source_) echec = source_->se_placer(ordre->cible);
  liberer(swr_);
  base_source_ = secondes(ordre->cible);
  fourni_ = 0;
  decodage_fini_ = false;  // a jump brings an ended source back into play
  {
    std::lock_guard v(verrou_position_);
    position_base_ = base_source_;
    flux_base_ = debut_flux;
    fin_flux_ = -1;
    // The old spans lead to places before the jump; without them position_entendue falls back on
    // position_base_.
    troncons_.clear();
  }
  if (echec) echec = "impossible d'aller à cet endroit (" + *echec + ")";
  // Answered last, so that whoever waits on the future already finds the new position.
  ordre->reponse.set_value(std::move(echec));
}

// Source time of the next frame to come out: what was fed in, less what the resampler still holds.
// With a base of 10 s, 0.5 s fed and 441 frames held at 44100 Hz, it is 10.49 s.
double PuitsMusique::temps_source() const {
  double t = base_source_ + fourni_;
  if (swr_ != nullptr && swr_entree_ > 0)
    t -= static_cast<double>(ffmpeg().swr_get_delay(swr_, swr_entree_)) / swr_entree_;
  return t;
}

// Fills sortie_ from its start and returns the frames made; fewer than asked means that the source
// has ended or was let go.
std::size_t PuitsMusique::produire(std::size_t images, const FormatFlux& format) {
  const std::size_t oc = format.canaux;
  if (sortie_.size() < images * oc) sortie_.resize(images * oc);
  std::size_t faits = 0;
  // A null input would tell the resampler that the stream is over, so draining it midway takes a
  // valid pointer with a count of 0. The pointer is taken after the resize, which may move the
  // buffer.
  const std::uint8_t* rien[1] = {reinterpret_cast<const std::uint8_t*>(sortie_.data())};
  while (faits < images && source_ && !decodage_fini_) {
    auto* sortie = reinterpret_cast<std::uint8_t*>(sortie_.data() + faits * oc);
    const int reste = static_cast<int>(images - faits);
    // The count is an upper bound, so the conversion may still give nothing; the loop then goes on
    // to read more input.
    if (swr_ != nullptr && ffmpeg().swr_get_out_samples(swr_, 0) > 0) {  // what the resampler still holds
      const int k = ffmpeg().swr_convert(swr_, &sortie, reste, rien, 0);
      if (k > 0) {
        faits += static_cast<std::size_t>(k);
        continue;
      }
    }
    const std::size_t sc_avant = std::max<std::size_t>(1, source_->nombre_canaux());
    const std::uint32_t sr_avant = std::max<std::uint32_t>(1, source_->frequence_echantillons());
    // Enough input for the frames left, plus one for the rounding down: 480 frames at 48000 Hz
    // from a 44100 Hz source ask for 441 + 1.
    const std::size_t voulues =
        sr_avant == format.frequence ? images - faits
                                     : (images - faits) * sr_avant / format.frequence + 1;
    const auto bloc = source_->bloc_suivant(voulues * sc_avant);
    if (bloc.empty()) {
      if (swr_ != nullptr) {
        const int k = ffmpeg().swr_convert(swr_, &sortie, reste, nullptr, 0);  // the resampler's tail
        if (k > 0) faits += static_cast<std::size_t>(k);
      }
      decodage_fini_ = true;  // the source stays until its end is heard: a flush may want it again
      break;
    }
    // Asked again after the read, as the block may differ in channels or rate from what the
    // request was sized for.
    const std::size_t sc = std::max<std::size_t>(1, source_->nombre_canaux());
    const std::uint32_t sr = std::max<std::uint32_t>(1, source_->frequence_echantillons());
    const std::size_t lues = bloc.size() / sc;
    if (sr == format.frequence) {
      if (swr_ != nullptr) {  // the rate came back to the stream's: the resampler is done
        // temps_source needs the resampler's delay, so it is called before the resampler is freed.
        base_source_ = temps_source();
        fourni_ = 0;
        liberer(swr_);
      }
      const std::size_t prises = std::min(lues, images - faits);
      vers_canaux(bloc, sc, oc, prises, sortie_.data() + faits * oc);
      faits += prises;
      fourni_ += static_cast<double>(lues) / sr;
      continue;
    }
    if (swr_ == nullptr || swr_entree_ != sr || swr_sortie_ != format.frequence || swr_canaux_ != oc) {
      if (swr_ != nullptr) {
        base_source_ = temps_source();
        fourni_ = 0;
      }
      liberer(swr_);
      if (ffmpeg_absent() != nullptr) {
        fin_de_source();  // without FFmpeg no rate can be converted: the music cannot be played
        break;
      }
      // One layout serves both sides: vers_canaux has already set the channel count, which leaves
      // only the rate to convert.
      AVChannelLayout disposition;
      ffmpeg().av_channel_layout_default(&disposition, static_cast<int>(oc));
      if (ffmpeg().swr_alloc_set_opts2(&swr_, &disposition, AV_SAMPLE_FMT_FLT, static_cast<int>(format.frequence), &disposition,
                              AV_SAMPLE_FMT_FLT, static_cast<int>(sr), 0, nullptr) < 0 ||
          ffmpeg().swr_init(swr_) < 0) {
        ffmpeg().av_channel_layout_uninit(&disposition);
        liberer(swr_);
        fin_de_source();  // a rate the resampler refuses: the music cannot be played
        break;
      }
      ffmpeg().av_channel_layout_uninit(&disposition);
      swr_entree_ = sr;
      swr_sortie_ = format.frequence;
      swr_canaux_ = static_cast<std::uint16_t>(oc);
    }
    if (entree_.size() < lues * oc) entree_.resize(lues * oc);
    vers_canaux(bloc, sc, oc, lues, entree_.data());
    const std::uint8_t* entree[1] = {reinterpret_cast<const std::uint8_t*>(entree_.data())};
    // All the frames fed are counted, even those that find no room in the output: the resampler
    // keeps them and temps_source takes them off.
    fourni_ += static_cast<double>(lues) / sr;
    const int k = ffmpeg().swr_convert(swr_, &sortie, reste, entree, static_cast<int>(lues));
    if (k > 0) faits += static_cast<std::size_t>(k);
  }
  return faits;
}

// Called with verrou_source_ held. A jump still waiting is answered as a success, since no source
// is left to move.
void PuitsMusique::fin_de_source() {
  source_.reset();
  decodage_fini_ = false;
  en_file_.store(0);
  std::lock_guard v(verrou_saut_);
  if (ordre_) ordre_->reponse.set_value(std::nullopt);
  ordre_.reset();
}

void PuitsMusique::noter_troncon(double flux_debut, double flux_fin, double source_debut, double source_fin) {
  // An empty span would make position_entendue divide by zero.
  if (flux_fin <= flux_debut) return;
  std::lock_guard v(verrou_position_);
  // Without this merging, a pause mixed in blocks of 10 ms would use up the 256 spans in 2.56 s
  // and push out those that came before it.
  if (!troncons_.empty()) {
    Troncon& dernier = troncons_.back();
    // Still time: one span.
    if (dernier.source_debut == dernier.source_fin && source_debut == source_fin &&
        dernier.source_fin == source_debut && dernier.flux_fin == flux_debut) {
      dernier.flux_fin = flux_fin;
      return;
    }
  }
  troncons_.push_back({flux_debut, flux_fin, source_debut, source_fin});
  if (troncons_.size() > troncons_gardes) troncons_.pop_front();
}

}  // namespace son
