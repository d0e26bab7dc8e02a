// The mix: the live sinks taken under the list's lock, then mixed without it.
#include "son/mixeur.h"

#include <algorithm>

namespace son {

// Holds the sinks by weak pointers, so that their users decide how long they live, and sums the
// live ones into the output. Each pass on the mixing thread takes them into vivants_, works on
// them without verrou_, then clears vivants_ so as not to keep them alive. ecrit_ is the start
// time of the next block: mixer_bloc moves it on and rembobiner sets it back.
OuEchec<std::shared_ptr<PuitsMusique>> Mixeur::creer_puits() {
  std::lock_guard v(verrou_);
  if (ferme_) return Echec{"sortie son (la sortie son est fermée)"};
  auto puits = std::make_shared<PuitsMusique>(horloge_, changements_, ++numeros_);
  puits_.push_back(puits);
  return puits;
}

void Mixeur::fermer() {
  std::vector<std::shared_ptr<PuitsMusique>> restants;
  {
    std::lock_guard v(verrou_);
    ferme_ = true;
    for (auto& p : puits_)
      if (auto vivant = p.lock()) restants.push_back(std::move(vivant));
    puits_.clear();
  }
  // Done after verrou_ is released, because it is a leaf lock and abandonner_saut takes the sink's
  // own.
  for (auto& p : restants) p->abandonner_saut("sortie son fermée");
  horloge_->arreter();
}

void Mixeur::remplir(float* sortie, std::size_t images, const FormatFlux& format, double latence) {
  horloge_->noter(ecrit_, latence, std::chrono::steady_clock::now());
  adopter_pauses();
  mixer_bloc(sortie, images, format);
  horloge_->avancer(ecrit_);
}

void Mixeur::prendre_vivants() {
  vivants_.clear();
  std::lock_guard v(verrou_);
  std::erase_if(puits_, [](const std::weak_ptr<PuitsMusique>& p) { return p.expired(); });
  for (auto& p : puits_)
    if (auto vivant = p.lock()) vivants_.push_back(std::move(vivant));
}

void Mixeur::mixer_bloc(float* sortie, std::size_t images, const FormatFlux& format) {
  // Sinks add to what is there, so the block must start silent.
  std::fill(sortie, sortie + images * format.canaux, 0.0f);
  prendre_vivants();
  for (auto& p : vivants_) p->mixer(sortie, images, format, ecrit_);
  vivants_.clear();  // a sink whose last holder let go ends here, on the mixing thread
  // 480 frames at 48000 Hz move it on by 0.01 s.
  ecrit_ += static_cast<double>(images) / format.frequence;
}

Mixeur::EtatPuits Mixeur::etat_puits() {
  EtatPuits e;
  prendre_vivants();
  for (auto& p : vivants_) {
    if (p->saut_en_attente()) e.saut = true;
    if (!p->a_source()) e.finis.push_back(p->numero());
    else (p->joue_vu() ? e.joueurs : e.en_pause).push_back(p->numero());
  }
  vivants_.clear();
  return e;
}

void Mixeur::adopter_pauses() {
  prendre_vivants();
  for (auto& p : vivants_) p->adopter_pause();
  vivants_.clear();
}

void Mixeur::rembobiner(double h) {
  prendre_vivants();
  for (auto& p : vivants_) p->rembobiner(h);
  vivants_.clear();
  ecrit_ = h;
}

void Mixeur::flux_arrete() { horloge_->arreter(); }

}  // namespace son
