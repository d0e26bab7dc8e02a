// FFmpeg behind `SourceEchantillons`: a reader (the AVIOContext over the file, the format
// context, the codec context of the chosen track), the current block of 16-bit samples and
// the jump by the output's timeline.
#include "son/decodeur_ffmpeg.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavutil/intreadwrite.h>
#include <libavutil/opt.h>
}

#include "son/bibliotheque_ffmpeg.h"

namespace son {
namespace {

std::string texte_ffmpeg(int erreur) {
  std::array<char, AV_ERROR_MAX_STRING_SIZE> tampon{};
  ffmpeg().av_strerror(erreur, tampon.data(), tampon.size());
  return tampon.data();
}

// The file as FFmpeg reads it: explicit offsets (pread), so that two readers over one file
// (a fresh opening for a jump to 0 while the old one is kept) never disturb each other.
struct EntreeFichier {
  int fd = -1;
  std::int64_t position = 0;
};

int lire_paquet_fichier(void* opaque, std::uint8_t* tampon, int taille) {
  auto* e = static_cast<EntreeFichier*>(opaque);
  for (;;) {
    const ssize_t n = ::pread(e->fd, tampon, static_cast<std::size_t>(taille), e->position);
    if (n < 0) {
      if (errno == EINTR) continue;
      return AVERROR(errno);
    }
    if (n == 0) return AVERROR_EOF;
    e->position += n;
    return static_cast<int>(n);
  }
}

std::int64_t chercher_fichier(void* opaque, std::int64_t decalage, int origine) {
  auto* e = static_cast<EntreeFichier*>(opaque);
  origine &= ~AVSEEK_FORCE;
  struct stat etat;
  switch (origine) {
    case AVSEEK_SIZE:
      if (::fstat(e->fd, &etat) != 0) return AVERROR(errno);
      return etat.st_size;
    case SEEK_SET:
      e->position = decalage;
      return e->position;
    case SEEK_CUR:
      e->position += decalage;
      return e->position;
    case SEEK_END:
      if (::fstat(e->fd, &etat) != 0) return AVERROR(errno);
      e->position = etat.st_size + decalage;
      return e->position;
    default:
      return AVERROR(EINVAL);
  }
}

// One opening of the file: FFmpeg's objects, freed together.
struct Lecteur {
  EntreeFichier entree;
  AVIOContext* avio = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* paquet = nullptr;
  int piste = -1;
  AVRational base{1, 1};
  int frequence_piste = 0;
  bool avec_preroulage = false;     // a lossy codec: seek 0.3 s early
  std::int64_t decalage = 0;        // timeline of output sample 0, in `base` units
  bool decalage_note = false;       // taken from the first packet of the track
  bool flux_vide = false;           // the end reached and the decoder drained

  Lecteur() = default;
  Lecteur(const Lecteur&) = delete;
  Lecteur& operator=(const Lecteur&) = delete;
  ~Lecteur() {
    ffmpeg().av_packet_free(&paquet);
    ffmpeg().avcodec_free_context(&codec);
    ffmpeg().avformat_close_input(&format);
    if (avio != nullptr) ffmpeg().av_freep(&avio->buffer);
    ffmpeg().avio_context_free(&avio);
  }
};

struct Ouverture {
  std::unique_ptr<Lecteur> lecteur;
  std::optional<Duree> duree;
};

OuEchec<Ouverture> ouvrir_lecteur(int fd, SorteDecodeur sorte) {
  if (const std::string* absent = ffmpeg_absent()) return Echec{*absent};
  auto l = std::make_unique<Lecteur>();
  l->entree.fd = fd;
  const int taille = sorte == SorteDecodeur::General ? 8192 : 32768;
  auto* tampon = static_cast<std::uint8_t*>(ffmpeg().av_malloc(static_cast<std::size_t>(taille)));
  if (tampon == nullptr) return Echec{texte_ffmpeg(AVERROR(ENOMEM))};
  l->avio = ffmpeg().avio_alloc_context(tampon, taille, 0, &l->entree, lire_paquet_fichier, nullptr, chercher_fichier);
  if (l->avio == nullptr) {
    ffmpeg().av_free(tampon);
    return Echec{texte_ffmpeg(AVERROR(ENOMEM))};
  }
  l->format = ffmpeg().avformat_alloc_context();
  if (l->format == nullptr) return Echec{texte_ffmpeg(AVERROR(ENOMEM))};
  l->format->pb = l->avio;
  l->format->flags |= AVFMT_FLAG_CUSTOM_IO;
  if (int r = ffmpeg().avformat_open_input(&l->format, nullptr, nullptr, nullptr); r < 0) return Echec{texte_ffmpeg(r)};

  // The lengths the file declares, before the stream information may estimate others.
  std::vector<std::int64_t> durees;
  for (unsigned i = 0; i < l->format->nb_streams; ++i) durees.push_back(l->format->streams[i]->duration);

  if (sorte == SorteDecodeur::Musique) {
    for (unsigned i = 0; i < l->format->nb_streams; ++i) {
      const AVCodecParameters* p = l->format->streams[i]->codecpar;
      if (p->codec_type == AVMEDIA_TYPE_AUDIO && p->codec_id != AV_CODEC_ID_NONE) {
        l->piste = static_cast<int>(i);
        break;
      }
    }
    if (l->piste < 0) return Echec{"aucune piste de son"};
  } else {
    if (int r = ffmpeg().avformat_find_stream_info(l->format, nullptr); r < 0) return Echec{texte_ffmpeg(r)};
    const int r = ffmpeg().av_find_best_stream(l->format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (r < 0) return Echec{texte_ffmpeg(r)};
    l->piste = r;
  }
  for (unsigned i = 0; i < l->format->nb_streams; ++i)
    if (static_cast<int>(i) != l->piste) l->format->streams[i]->discard = AVDISCARD_ALL;

  const AVStream* st = l->format->streams[l->piste];
  l->base = st->time_base;
  l->frequence_piste = st->codecpar->sample_rate;
  Ouverture o;
  const std::int64_t d = l->piste < static_cast<int>(durees.size()) ? durees[l->piste] : AV_NOPTS_VALUE;
  if (d != AV_NOPTS_VALUE && d >= 0 && l->base.num > 0 && l->base.den > 0)
    o.duree = Duree(ffmpeg().av_rescale_q(d, l->base, AVRational{1, 1000000000}));

  const AVCodec* decodeur = ffmpeg().avcodec_find_decoder(st->codecpar->codec_id);
  if (decodeur == nullptr) return Echec{texte_ffmpeg(AVERROR_DECODER_NOT_FOUND)};
  const AVCodecDescriptor* descripteur = ffmpeg().avcodec_descriptor_get(st->codecpar->codec_id);
  l->avec_preroulage = descripteur != nullptr && (descripteur->props & AV_CODEC_PROP_LOSSY) != 0;
  l->codec = ffmpeg().avcodec_alloc_context3(decodeur);
  if (l->codec == nullptr) return Echec{texte_ffmpeg(AVERROR(ENOMEM))};
  if (int r = ffmpeg().avcodec_parameters_to_context(l->codec, st->codecpar); r < 0) return Echec{texte_ffmpeg(r)};
  l->codec->pkt_timebase = st->time_base;
  l->codec->thread_count = 1;
  if (int r = ffmpeg().avcodec_open2(l->codec, decodeur, nullptr); r < 0) return Echec{texte_ffmpeg(r)};
  l->paquet = ffmpeg().av_packet_alloc();
  if (l->paquet == nullptr) return Echec{texte_ffmpeg(AVERROR(ENOMEM))};
  o.lecteur = std::move(l);
  return o;
}

// The samples trimmed at the start of a packet (AV_PKT_DATA_SKIP_SAMPLES), or 0.
std::int64_t echantillons_omis(const AVPacket* p) {
  std::size_t taille = 0;
  const std::uint8_t* d = ffmpeg().av_packet_get_side_data(p, AV_PKT_DATA_SKIP_SAMPLES, &taille);
  if (d == nullptr || taille < 4) return 0;
  return static_cast<std::int64_t>(AV_RL32(d));
}

class DecodeurFfmpeg final : public SourceEchantillons {
 public:
  DecodeurFfmpeg(FichierOuvert fichier, SorteDecodeur sorte, Ouverture o)
      : fichier_(std::move(fichier)), sorte_(sorte), lecteur_(std::move(o.lecteur)), duree_(o.duree) {}
  ~DecodeurFfmpeg() override {
    ffmpeg().av_frame_free(&trame_);
    ffmpeg().av_frame_free(&garde_);
    ffmpeg().swr_free(&swr_);
    ffmpeg().av_channel_layout_uninit(&swr_canaux_);
  }

  // What `ouvrir_decodeur` checks after the opening: the first block.
  bool premier_bloc() {
    trame_ = ffmpeg().av_frame_alloc();
    if (trame_ == nullptr) return false;
    return decoder_paquet() || pcm_sans_echantillon();
  }

  std::optional<std::int16_t> echantillon_suivant() override {
    while (position_ >= ecrits_)
      if (!decoder_paquet()) return std::nullopt;
    return donnees_[position_++];
  }

  std::span<const std::int16_t> bloc_suivant(std::size_t maximum) override {
    while (position_ >= ecrits_)
      if (!decoder_paquet()) return {};
    const std::size_t n = std::min(maximum, ecrits_ - position_);
    std::span<const std::int16_t> bloc(donnees_ + position_, n);
    position_ += n;
    return bloc;
  }

  std::size_t taille_bloc() const override { return ecrits_; }
  std::uint16_t nombre_canaux() const override { return canaux_; }
  std::uint32_t frequence_echantillons() const override { return frequence_; }
  std::optional<Duree> duree_totale() const override { return duree_; }

  std::optional<std::string> se_placer(Duree cible) override;

 private:
  bool decoder_paquet();
  // A raw PCM track of the general decoder that ends before its first sample (a WAV whose
  // data chunk is empty) is a music of no sample, not a damaged file: it opens, already at
  // its end, with the rate and channels of its header.
  bool pcm_sans_echantillon();
  // Reads and decodes until one frame of the track comes out: 0, the end (AVERROR_EOF), or the
  // first failure (any other code). Failures count against the bad-packet rule in
  // `decoder_paquet`; a jump gives up on the first.
  int trame_suivante(Lecteur& l);
  // The frame into the block: interleaved 16-bit at its own rate and channels.
  // Interleaved 16-bit frames are not copied: the block is the frame itself, kept in `garde_`.
  bool convertir(AVFrame* f);

  // The block as it is, put aside while a jump may still fail.
  struct Bloc {
    std::vector<std::int16_t> tampon;
    std::size_t ecrits, position;
    std::uint32_t frequence;
    std::uint16_t canaux;
  };
  Bloc garder() {
    return {std::vector<std::int16_t>(donnees_, donnees_ + ecrits_), ecrits_, position_, frequence_, canaux_};
  }
  void rendre(Bloc b) {
    tampon_ = std::move(b.tampon);
    donnees_ = tampon_.data();
    ecrits_ = b.ecrits;
    position_ = b.position;
    frequence_ = b.frequence;
    canaux_ = b.canaux;
  }

  FichierOuvert fichier_;
  SorteDecodeur sorte_;
  std::unique_ptr<Lecteur> lecteur_;
  std::optional<Duree> duree_;
  AVFrame* trame_ = nullptr;
  SwrContext* swr_ = nullptr;
  // The format swr_ converts from.
  int swr_format_ = -1, swr_frequence_ = 0;
  AVChannelLayout swr_canaux_{};

  std::vector<std::int16_t> tampon_;   // converted samples
  AVFrame* garde_ = nullptr;           // or the decoded frame itself (interleaved 16-bit)
  const std::int16_t* donnees_ = nullptr;  // the block: in tampon_ or in garde_
  std::size_t ecrits_ = 0;
  std::size_t position_ = 0;
  std::uint32_t frequence_ = 44100;
  std::uint16_t canaux_ = 1;
};

int DecodeurFfmpeg::trame_suivante(Lecteur& l) {
  for (;;) {
    int r = ffmpeg().avcodec_receive_frame(l.codec, trame_);
    if (r == 0) {
      if (trame_->nb_samples > 0) return 0;
      ffmpeg().av_frame_unref(trame_);
      continue;
    }
    if (r != AVERROR(EAGAIN)) return r;  // AVERROR_EOF once drained, or a decoding failure
    if (l.flux_vide) return AVERROR_EOF;
    r = ffmpeg().av_read_frame(l.format, l.paquet);
    if (r < 0) {  // the end, or a read failure: what the decoder still holds comes out
      l.flux_vide = true;
      ffmpeg().avcodec_send_packet(l.codec, nullptr);
      continue;
    }
    if (l.paquet->stream_index != l.piste) {
      ffmpeg().av_packet_unref(l.paquet);
      continue;
    }
    if (!l.decalage_note) {
      l.decalage_note = true;
      const std::int64_t debut = l.paquet->pts != AV_NOPTS_VALUE ? l.paquet->pts
                                 : l.paquet->dts != AV_NOPTS_VALUE ? l.paquet->dts : 0;
      const std::int64_t omis = echantillons_omis(l.paquet);
      l.decalage = debut + (omis > 0 && l.frequence_piste > 0
                                ? ffmpeg().av_rescale_q(omis, AVRational{1, l.frequence_piste}, l.base) : 0);
    }
    r = ffmpeg().avcodec_send_packet(l.codec, l.paquet);
    ffmpeg().av_packet_unref(l.paquet);
    if (r < 0 && r != AVERROR(EAGAIN)) return r;
  }
}

bool DecodeurFfmpeg::decoder_paquet() {
  for (int mauvais = 0;;) {
    const int r = trame_suivante(*lecteur_);
    if (r == 0) {
      const bool ok = convertir(trame_);
      ffmpeg().av_frame_unref(trame_);
      if (ok) return true;
    } else if (r == AVERROR_EOF) {
      return false;
    }
    if (mauvais == 3) return false;  // the fourth failure in a row ends the music
    ++mauvais;
  }
}

bool DecodeurFfmpeg::pcm_sans_echantillon() {
  const AVCodecParameters* p = lecteur_->format->streams[lecteur_->piste]->codecpar;
  if (sorte_ != SorteDecodeur::General || p->codec_id < AV_CODEC_ID_PCM_S16LE ||
      p->codec_id >= AV_CODEC_ID_ADPCM_IMA_QT)
    return false;
  if (p->sample_rate > 0) frequence_ = static_cast<std::uint32_t>(p->sample_rate);
  if (p->ch_layout.nb_channels > 0 && p->ch_layout.nb_channels <= 65535)
    canaux_ = static_cast<std::uint16_t>(p->ch_layout.nb_channels);
  return true;
}

bool DecodeurFfmpeg::convertir(AVFrame* f) {
  const int canaux = f->ch_layout.nb_channels;
  if (canaux <= 0 || canaux > 65535 || f->sample_rate <= 0) return false;
  const std::size_t n = static_cast<std::size_t>(f->nb_samples) * static_cast<std::size_t>(canaux);
  const int frequence = f->sample_rate;
  if (f->format == AV_SAMPLE_FMT_S16) {
    if (garde_ == nullptr && (garde_ = ffmpeg().av_frame_alloc()) == nullptr) return false;
    ffmpeg().av_frame_unref(garde_);
    ffmpeg().av_frame_move_ref(garde_, f);
    donnees_ = reinterpret_cast<const std::int16_t*>(garde_->data[0]);
  } else {
    if (tampon_.size() < n) tampon_.resize(n);
    if (swr_ == nullptr || swr_format_ != f->format || swr_frequence_ != f->sample_rate ||
        ffmpeg().av_channel_layout_compare(&swr_canaux_, &f->ch_layout) != 0) {
      ffmpeg().swr_free(&swr_);
      auto* disposition = const_cast<AVChannelLayout*>(&f->ch_layout);
      if (ffmpeg().swr_alloc_set_opts2(&swr_, disposition, AV_SAMPLE_FMT_S16, f->sample_rate, disposition,
                              static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr) < 0 ||
          ffmpeg().swr_init(swr_) < 0) {
        ffmpeg().swr_free(&swr_);
        return false;
      }
      swr_format_ = f->format;
      swr_frequence_ = f->sample_rate;
      ffmpeg().av_channel_layout_uninit(&swr_canaux_);
      ffmpeg().av_channel_layout_copy(&swr_canaux_, &f->ch_layout);
    }
    auto* sortie = reinterpret_cast<std::uint8_t*>(tampon_.data());
    const int faits = ffmpeg().swr_convert(swr_, &sortie, f->nb_samples, const_cast<const std::uint8_t**>(f->extended_data),
                                  f->nb_samples);
    if (faits < 0) return false;
    donnees_ = tampon_.data();
    ecrits_ = static_cast<std::size_t>(faits) * static_cast<std::size_t>(canaux);
    position_ = 0;
    frequence_ = static_cast<std::uint32_t>(f->sample_rate);
    canaux_ = static_cast<std::uint16_t>(canaux);
    return true;
  }
  ecrits_ = n;
  position_ = 0;
  frequence_ = static_cast<std::uint32_t>(frequence);
  canaux_ = static_cast<std::uint16_t>(canaux);
  return true;
}

std::optional<std::string> DecodeurFfmpeg::se_placer(Duree cible) {
  const std::size_t canaux = canaux_ == 0 ? 1 : canaux_;
  const std::size_t decalage_canal = position_ % canaux;
  constexpr Duree une_ms = std::chrono::milliseconds(1);
  constexpr Duree preroulage = std::chrono::milliseconds(300);
  if (cible < Duree::zero()) cible = Duree::zero();
  if (duree_ && cible + une_ms >= *duree_) cible = *duree_ >= une_ms ? *duree_ - une_ms : Duree::zero();

  Bloc ancien = garder();
  Lecteur& l = *lecteur_;
  const int frequence = l.frequence_piste > 0 ? l.frequence_piste : static_cast<int>(frequence_);
  const std::int64_t cible_ech = ffmpeg().av_rescale_rnd(cible.count(), frequence, 1000000000, AV_ROUND_DOWN);
  if (cible == Duree::zero() || (l.avec_preroulage && cible < preroulage)) {
    // A fresh opening, decoded forward from the start: exactly what a straight decode gives
    // (also where a pre-roll would reach before the start).
    auto o = ouvrir_lecteur(fichier_.fd(), sorte_);
    if (auto* e = std::get_if<Echec>(&o)) return e->texte;
    auto precedent = std::exchange(lecteur_, std::move(std::get<Ouverture>(o).lecteur));
    std::int64_t debut = 0;
    for (;;) {
      const int r = trame_suivante(*lecteur_);
      const std::int64_t n = r == 0 ? trame_->nb_samples : 0;
      const bool ok = r == 0 && convertir(trame_);
      ffmpeg().av_frame_unref(trame_);
      if (!ok) {
        lecteur_ = std::move(precedent);
        rendre(std::move(ancien));
        return texte_ffmpeg(r != 0 ? r : AVERROR_INVALIDDATA);
      }
      if (debut + n > cible_ech) break;
      debut += n;
    }
    const std::size_t saut = static_cast<std::size_t>(cible_ech - debut);
    position_ = std::min(ecrits_, saut * canaux_ + decalage_canal);
    return std::nullopt;
  }

  const std::int64_t cible_ts = l.decalage + ffmpeg().av_rescale_q_rnd(cible_ech, AVRational{1, frequence}, l.base,
                                                              static_cast<AVRounding>(AV_ROUND_DOWN));
  const std::int64_t demande = cible_ts - (l.avec_preroulage ? ffmpeg().av_rescale_q(3, AVRational{1, 10}, l.base) : 0);
  if (int r = ffmpeg().avformat_seek_file(l.format, l.piste, INT64_MIN, demande, demande, 0); r < 0) return texte_ffmpeg(r);
  ffmpeg().avcodec_flush_buffers(l.codec);
  l.flux_vide = false;
  for (;;) {
    const int r = trame_suivante(l);
    if (r != 0) {
      rendre(std::move(ancien));
      return texte_ffmpeg(r);
    }
    std::int64_t pts = trame_->pts != AV_NOPTS_VALUE ? trame_->pts : trame_->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) {
      ffmpeg().av_frame_unref(trame_);
      rendre(std::move(ancien));
      return "position inconnue après le saut";
    }
    const std::int64_t debut = ffmpeg().av_rescale_q_rnd(pts - l.decalage, l.base, AVRational{1, trame_->sample_rate},
                                                static_cast<AVRounding>(AV_ROUND_NEAR_INF));
    if (debut + trame_->nb_samples <= cible_ech) {
      ffmpeg().av_frame_unref(trame_);
      continue;
    }
    const bool ok = convertir(trame_);
    ffmpeg().av_frame_unref(trame_);
    if (!ok) {
      rendre(std::move(ancien));
      return texte_ffmpeg(AVERROR_INVALIDDATA);
    }
    const std::size_t saut = static_cast<std::size_t>(std::max<std::int64_t>(0, cible_ech - debut));
    position_ = std::min(ecrits_, saut * canaux_ + decalage_canal);
    return std::nullopt;
  }
}

}  // namespace

OuEchec<std::unique_ptr<SourceEchantillons>> ouvrir_decodeur(FichierOuvert fichier, SorteDecodeur sorte) {
  try {
    auto o = ouvrir_lecteur(fichier.fd(), sorte);
    if (auto* e = std::get_if<Echec>(&o)) return *e;
    auto source = std::make_unique<DecodeurFfmpeg>(std::move(fichier), sorte, std::move(std::get<Ouverture>(o)));
    if (!source->premier_bloc()) return Echec{"aucun son dans ce fichier"};
    return std::unique_ptr<SourceEchantillons>(std::move(source));
  } catch (const std::exception&) {
    return Echec{"décodeur en échec"};
  }
}

}  // namespace son
