// The decoding pass of an analysis, in the order of its steps: channel count, rate and length
// asked once; frames mixed, peaks kept, blocks of 4096 judged by the detector; progress after
// each block and once at the end.
#include "analyse/lecture_analyse.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "son/musique.h"

namespace analyse {

namespace {

// The number of samples asked of the source at a time (any size gives the same frames).
constexpr std::size_t ECHANTILLONS_PAR_LECTURE = 8192;

std::uint8_t octet_arrondi(double x) {
  return static_cast<std::uint8_t>(std::clamp(std::round(x), 0.0, 255.0));
}

// The running state of the pass: the partial frame, the counts and the lists.
class Passe {
 public:
  Passe(std::uint16_t canaux, std::uint32_t frequence, std::optional<double> longueur, const Avancement& avancement)
      : canaux_(canaux <= 1 ? 1 : canaux), frequence_(frequence == 0 ? 1 : frequence),
        longueur_(longueur), avancement_(avancement), detection_(preparer_detection(frequence_)) {
    bloc_.reserve(TAILLE_BLOC_ANALYSE);
  }

  void echantillon(std::int16_t s) {
    somme_ += static_cast<float>(s) * 0x1p-15f;
    if (++dans_trame_ < canaux_) return;
    trame(somme_ / static_cast<float>(canaux_));
    somme_ = 0.0f;
    dans_trame_ = 0;
  }

  Analyse finir() {
    fermer_pas();
    detecter_bloc(detection_, bloc_);
    bloc_.clear();
    signaler();
    Analyse a;
    a.duree = static_cast<double>(trames_) / static_cast<double>(frequence_);
    a.cretes = std::move(cretes_);
    a.temps = std::move(detection_.temps);
    a.forces = std::move(detection_.forces);
    return a;
  }

 private:
  // The step of frame F is floor(F·50 / R); it is divided out only when F reaches the first
  // frame of a later step. Frames come in order, so a step's frames are consecutive: its peak
  // round(|m| × 255) is taken once, from its loudest |m| (the rounding does not change which
  // frame is loudest).
  void trame(float m) {
    if (trames_ >= debut_pas_suivant_) {
      fermer_pas();
      pas_ = trames_ * 50 / frequence_;
      debut_pas_suivant_ = ((pas_ + 1) * frequence_ + 49) / 50;
      if (pas_ + 1 + 9 * static_cast<std::uint64_t>(detection_.temps.size()) > OCTETS_MAX_ANALYSE)
        throw std::length_error("l'analyse dépasse 64 Mio en mémoire");
      if (pas_ >= cretes_.size()) cretes_.resize(static_cast<std::size_t>(pas_) + 1, 0);
      pas_ouvert_ = true;
    }
    plus_fort_ = std::max(plus_fort_, std::fabs(m));
    bloc_.push_back(m);
    ++trames_;
    if (bloc_.size() == TAILLE_BLOC_ANALYSE) {
      detecter_bloc(detection_, bloc_);
      bloc_.clear();
      signaler();
    }
  }

  void fermer_pas() {
    if (!pas_ouvert_) return;
    auto& crete = cretes_[static_cast<std::size_t>(pas_)];
    crete = std::max(crete, octet_arrondi(static_cast<double>(plus_fort_) * 255.0));
    plus_fort_ = 0.0f;
    pas_ouvert_ = false;
  }

  void signaler() {
    if (!avancement_) return;
    if (longueur_ && *longueur_ > 0) {
      const double fait = static_cast<double>(trames_) / static_cast<double>(frequence_) / *longueur_;
      avancement_(std::min(1.0, fait));
    } else {
      avancement_(std::nullopt);
    }
  }

  const std::uint16_t canaux_;
  const std::uint32_t frequence_;
  const std::optional<double> longueur_;
  const Avancement& avancement_;
  DetectionTemps detection_;
  std::vector<float> bloc_;
  std::vector<std::uint8_t> cretes_;
  std::uint64_t trames_ = 0;  // F
  std::uint64_t pas_ = 0;     // the step of the last frame
  std::uint64_t debut_pas_suivant_ = 0;
  bool pas_ouvert_ = false;
  float plus_fort_ = 0.0f;  // the loudest |m| of the open step
  float somme_ = 0.0f;
  std::uint16_t dans_trame_ = 0;
};

}  // namespace

DetectionTemps preparer_detection(std::uint32_t frequence) {
  const son::ParametresDetecteur p = son::parametres_detecteur(5);
  DetectionTemps d;
  d.frequence = frequence == 0 ? 1 : frequence;
  d.detecteur = son::creer_detecteur(d.frequence, p.ecarts, p.rapport, p.plancher_relatif * son::plancher_micro);
  return d;
}

void detecter_bloc(DetectionTemps& d, std::span<const float> bloc) {
  const std::uint64_t pas = d.detecteur.taille_pas;
  son::ajouter_bloc(d.detecteur, bloc, [&](std::size_t, const son::JugementPas& j) {
    if (j.temps_fort) {
      const double secondes = static_cast<double>(d.pas_faits * pas) / static_cast<double>(d.frequence);
      d.temps.push_back(std::round(secondes * 1000.0) / 1000.0);
      d.forces.push_back(octet_arrondi(j.force * 255.0));
    }
    ++d.pas_faits;
  });
}

Analyse lire_signal(son::SourceEchantillons& source, const Avancement& avancement) {
  const std::uint16_t canaux = source.nombre_canaux();
  const std::uint32_t frequence = source.frequence_echantillons();
  std::optional<double> longueur;
  if (const auto t = source.duree_totale()) longueur = son::en_secondes(*t);
  Passe passe(canaux, frequence, longueur, avancement);
  for (;;) {
    const std::span<const std::int16_t> lus = source.bloc_suivant(ECHANTILLONS_PAR_LECTURE);
    if (lus.empty()) break;
    for (const std::int16_t s : lus) passe.echantillon(s);
  }
  return passe.finir();
}

}  // namespace analyse
