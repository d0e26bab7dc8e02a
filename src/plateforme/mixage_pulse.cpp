// The PulseAudio output's mixing thread "mixage-son": it keeps the ring ahead of the server
// and makes the queued sound follow the sinks' changes (cork for a pause, flush for the rest).
//
// It never spins: it sleeps on the mixer's wake-up (raised by a change, and by the write
// callback each time it takes frames), at most 100 ms. The locks it takes are the sinks' and
// the ear's (leaves with priority inheritance), and the connection's lock only to act on the
// stream: at a change (a user's action) and when the write callback found the ring short. That
// lock is PulseAudio's threaded main loop's, a recursive mutex with priority inheritance of its
// own (its waits are FUTEX_LOCK_PI): the main loop thread, which holds it only while it runs
// callbacks, then runs at the mixing thread's priority.
#include <pthread.h>

#include <algorithm>
#include <cmath>

#include "plateforme/sortie_audio_pulse.h"

namespace plateforme {
namespace {

constexpr auto attente_max = std::chrono::milliseconds(100);

// Every element of `a` is in `b`.
bool inclus(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
  return std::all_of(a.begin(), a.end(), [&](std::uint64_t x) { return std::find(b.begin(), b.end(), x) != b.end(); });
}

void lacher(pa_operation* o) {
  if (o != nullptr) pa_operation_unref(o);
}

}  // namespace

void SortieAudioPulse::boucle_mixage(const std::function<void(const char*)>& temps_reel) {
  pthread_setname_np(pthread_self(), "mixage-son");
  if (temps_reel) temps_reel("mixage-son");
  auto& changements = mixeur_.changements();
  bool actif = false;  // the ring was set for the stream that plays
  while (!arret_.load()) {
    const std::uint32_t vu = changements.reveil.valeur();
    if (!pret_.load()) {
      actif = false;
      changements.reveil.attendre(vu, attente_max);
      continue;
    }
    const std::uint64_t c = changements.compte.load(std::memory_order_acquire);
    if (c != changements_vus_) {
      changements_vus_ = c;
      synchroniser();
      actif = true;
      continue;
    }
    const std::size_t bloc = std::max<std::uint32_t>(1, format_mixage_.frequence / 100);  // 10 ms
    if (actif && !bouche_mixage_ && !vidage_en_cours_.load() && anneau_.place() >= bloc) {
      bloc_.resize(bloc * format_mixage_.canaux);
      mixeur_.mixer_bloc(bloc_.data(), bloc, format_mixage_);
      anneau_.ecrire(bloc_.data(), bloc);
      if (affame_.exchange(false)) pousser();
      continue;
    }
    changements.reveil.attendre(vu, attente_max);
  }
}

// Looks at the sinks after a change. A new stream, a jump, or any change of the sinks that
// play other than a pause of all of them: the queue is flushed and mixed again from what is
// heard. A pause of every sink whose sound is queued: the stream is corked, the queue kept;
// their resumption uncorks it.
void SortieAudioPulse::synchroniser() {
  auto v = connexion_->verrouiller();
  if (etat_ != Etat::Pret || flux_ == nullptr) return;
  const auto maintenant = std::chrono::steady_clock::now();
  mixeur_.adopter_pauses();
  const son::Mixeur::EtatPuits e = mixeur_.etat_puits();
  // A music heard to its end left nothing in the queue: no reason to flush it.
  std::erase_if(joueurs_, [&](std::uint64_t n) { return std::find(e.finis.begin(), e.finis.end(), n) != e.finis.end(); });
  if (nouveau_flux_ || e.saut) {
    remettre_a_zero(e, maintenant);
  } else if (e.joueurs.empty()) {
    const bool en_attente = inclus(joueurs_, e.en_pause);  // the queued sound's sinks are all paused
    if (!joueurs_.empty() && !en_attente) remettre_a_zero(e, maintenant);  // one of them stopped
    else if (!joueurs_.empty()) boucher(true, maintenant);
  } else if (inclus(e.joueurs, joueurs_) && inclus(joueurs_, e.joueurs)) {
    boucher(false, maintenant);
  } else {
    remettre_a_zero(e, maintenant);
  }
  bouche_mixage_ = bouche_;
}

void SortieAudioPulse::remettre_a_zero(const son::Mixeur::EtatPuits& e, std::chrono::steady_clock::time_point maintenant) {
  auto horloge = mixeur_.horloge();
  // From the first frame not heard yet: the place a reader was told is never taken back.
  const auto premiere = static_cast<std::uint64_t>(std::ceil(horloge->figer(maintenant) * format_.frequence));
  const double h = static_cast<double>(premiere) / format_.frequence;
  mixeur_.rembobiner(h);
  format_mixage_ = format_;
  anneau_.repartir(premiere, format_.canaux, format_.frequence / 4);
  if (!nouveau_flux_) {
    vidage_en_cours_.store(true);
    rappels_.garder(pa_stream_flush(flux_, vidage_fait, this));
  }
  if (bouche_) lacher(pa_stream_cork(flux_, 0, nullptr, nullptr));
  bouche_ = false;
  nouveau_flux_ = false;
  horloge->reprendre_a(h, maintenant);
  vide_a_ = maintenant;
  joueurs_ = e.joueurs;
  affame_.store(true);  // the emptied queue takes what is mixed as soon as it is
}

void SortieAudioPulse::boucher(bool bouche, std::chrono::steady_clock::time_point maintenant) {
  if (bouche == bouche_) return;
  bouche_ = bouche;
  vide_a_ = maintenant;
  // Corked: what is heard stops at once.
  if (bouche) {
    lacher(pa_stream_cork(flux_, 1, nullptr, nullptr));
    mixeur_.horloge()->suspendre(maintenant);
    return;
  }
  // Nothing is written while corked, and a request the server sent as the cork was on its way
  // is never sent again: the sound it asked for goes first, else a queue left below the
  // server's start threshold would keep the stream silent after the uncork.
  ecrire_demande();
  // Uncorked: it goes on once the server has taken the order (a busy server takes it late, and
  // the position must not run ahead of the sound).
  rappels_.garder(pa_stream_cork(flux_, 0, debouche, this));
}

void SortieAudioPulse::debouche(pa_stream*, int, void* moi) {  // mainloop thread, under the connection's lock
  auto* s = static_cast<SortieAudioPulse*>(moi);
  if (!s->bouche_) s->mixeur_.horloge()->relancer(std::chrono::steady_clock::now());
}

void SortieAudioPulse::pousser() {
  auto v = connexion_->verrouiller();
  if (etat_ != Etat::Pret || flux_ == nullptr) return;
  ecrire_demande();
}

void SortieAudioPulse::ecrire_demande() {
  const std::size_t n = pa_stream_writable_size(flux_);
  if (n != static_cast<std::size_t>(-1) && n > 0) ecrire(flux_, n, this);
}

}  // namespace plateforme
