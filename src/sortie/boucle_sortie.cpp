// The output loop. It allocates nothing and logs nothing in a steady cycle; a driver or family
// that throws is dropped or ignored, never allowed to end the thread.
#include "sortie/boucle_sortie.h"

#include <pthread.h>
#include <unistd.h>

namespace sortie {

FilSortie::FilSortie(std::vector<std::unique_ptr<FabriquePilote>> familles, std::shared_ptr<PartageSortie> partage,
                     std::shared_ptr<SourceTrames> source, std::shared_ptr<std::atomic<bool>> arret,
                     std::uint64_t generationVue, std::shared_ptr<Metronome> metronome,
                     std::shared_ptr<Secours> secours)
    : familles_(std::move(familles)), partage_(std::move(partage)), source_(std::move(source)),
      arret_(std::move(arret)), metronome_(std::move(metronome)), secours_(std::move(secours)),
      generationVue_(generationVue) {}

// Each cycle starts at its deadline, one period after the previous deadline: a late wake-up
// shortens the next sleep instead of delaying every later frame. A fatal signal's handler
// waits for this thread at most a few cycles: the request is read before each one.
void FilSortie::executer() {
  secours_->commencer(static_cast<int>(::gettid()));
  metronome_->regler_fil();
  Instant echeance = metronome_->maintenant();
  while (!arret_->load() && !secours_->demandee()) {
    try {
      cycle();
    } catch (...) {
      // Only an exhausted memory can land here; the next cycle starts afresh.
    }
    const Instant maintenant = metronome_->maintenant();
    echeance = prochaine_echeance(echeance, maintenant, periode_sortie);
    if (maintenant < echeance) metronome_->attendre_jusqua(echeance);
  }
  if (secours_->demandee())
    secourir();
  else
    arreter();
}

void FilSortie::cycle() {
  Instant t1 = metronome_->maintenant();
  calculer_trame();
  suivre_generation();
  if (pilotePartant_) {
    retirer_partant();
  } else {
    if (!pilote_) tenter_ouverture(t1);
    if (pilote_) envoyer();
  }
  veiller(t1);
}

void FilSortie::calculer_trame() {
  // A failure inside the engine must not freeze the lamps on the last frame: send dark instead.
  try {
    source_->trame_du_moment(trame_);
  } catch (...) {
    trame_ = trame_noire;
  }
}

void FilSortie::suivre_generation() {
  std::unique_lock verrou(partage_->verrou_choix, std::try_to_lock);
  if (!verrou.owns_lock()) return;
  std::uint64_t g = partage_->choix.generation;
  verrou.unlock();
  if (g == generationVue_) return;
  generationVue_ = g;
  if (pilote_) {
    pilotePartant_ = std::move(pilote_);
    tramesRestantes_ = trames_de_retrait;
  }
  derniereOuverture_.reset();
}

void FilSortie::retirer_partant() {
  bool reussi;
  try {
    reussi = !pilotePartant_->envoyer(trame_noire);
  } catch (...) {
    reussi = false;
  }
  --tramesRestantes_;
  if (reussi && tramesRestantes_ > 0) return;
  if (reussi) {
    try {
      pilotePartant_->fermer();
    } catch (...) {
    }
  }
  liberer(pilotePartant_);
}

void FilSortie::tenter_ouverture(Instant t1) {
  if (derniereOuverture_ && t1 - *derniereOuverture_ < delai_reouverture) return;
  std::unique_lock verrou(partage_->verrou_choix, std::try_to_lock);
  if (!verrou.owns_lock()) return;
  std::uint64_t g = partage_->choix.generation;
  ChoixBoitier copie = partage_->choix.effectif();
  verrou.unlock();
  if (g != generationVue_) return;
  derniereOuverture_ = t1;

  EtatBoitier resultat;
  auto choix = choisir_pilote(copie, *partage_->catalogue, partage_->vitesse);
  if (auto* etat = std::get_if<EtatBoitier>(&choix)) {
    resultat = std::move(*etat);
  } else {
    const auto& demande = std::get<DemandeOuverture>(choix);
    FabriquePilote* famille = nullptr;
    for (auto& f : familles_)
      if (f->nom() == demande.famille) { famille = f.get(); break; }
    if (!famille) {
      resultat = EtatBoitier::inconnu();
    } else {
      ResultatOuverture ouverture = EtatBoitier::erreur(std::string(texte_pilote_arrete));
      try {
        ouverture = famille->ouvrir(demande);
      } catch (...) {
      }
      if (auto* etat = std::get_if<EtatBoitier>(&ouverture)) {
        resultat = std::move(*etat);
      } else {
        auto pilote = std::move(std::get<std::unique_ptr<Pilote>>(ouverture));
        try {
          if (!pilote->etat(resultat)) resultat = EtatBoitier::branche(pilote->lieu());
          pilote_ = std::move(pilote);
          secours_->publier(pilote_->issue_de_secours());
        } catch (...) {
          resultat = EtatBoitier::erreur(std::string(texte_pilote_arrete));
        }
      }
    }
  }
  publier_ouverture(resultat, g);
}

void FilSortie::envoyer() {
  // Once an emergency began, no lit frame may follow its dark ones.
  if (!secours_->libre()) return;
  std::optional<std::string> erreur;
  try {
    erreur = pilote_->envoyer(trame_);
  } catch (...) {
    liberer(pilote_);
    publier(EtatBoitier::erreur(std::string(texte_pilote_arrete)));
    return;
  }
  if (erreur) {
    liberer(pilote_);
    publier(EtatBoitier::erreur("envoi coupé (" + *erreur + ")"));
    return;
  }
  try {
    if (pilote_->etat(etat_pilote_)) publier(etat_pilote_);
  } catch (...) {
  }
}

void FilSortie::veiller(Instant t1) {
  for (auto& f : familles_) {
    try {
      f->veiller(t1);
    } catch (...) {
    }
  }
}

void FilSortie::publier(const EtatBoitier& etat) {
  std::lock_guard garde(partage_->verrou_etat);
  if (!(partage_->publie.etat == etat)) partage_->publie.etat = etat;
}

void FilSortie::publier_ouverture(const EtatBoitier& etat, std::uint64_t generation) {
  std::lock_guard garde(partage_->verrou_etat);
  partage_->publie.etat = etat;
  partage_->publie.generationEtat = generation;
}

// At stop every planned frame is sent whatever the results, one period apart.
void FilSortie::envoyer_a_l_arret(Pilote& pilote, const Trame& trame) {
  try {
    (void)pilote.envoyer(trame);
  } catch (...) {
  }
  metronome_->attendre_jusqua(metronome_->maintenant() + periode_sortie);
}

// The dark frames of a stop: what the retiring driver still has to get, or three times the
// final frame `trame_finale` gives the open driver (a stop finds at most one of them: no
// driver opens while one retires).
template <class F>
void FilSortie::envoyer_le_noir(F&& trame_finale) {
  if (pilotePartant_) {
    for (; tramesRestantes_ > 0; --tramesRestantes_) envoyer_a_l_arret(*pilotePartant_, trame_noire);
  }
  if (pilote_) {
    Trame finale;
    trame_finale(finale);
    for (std::uint32_t i = 0; i < trames_de_retrait; ++i) envoyer_a_l_arret(*pilote_, finale);
  }
}

// The normal stop. A fatal signal's handler that comes meanwhile waits for its end; one that
// already sends its own frames is left alone.
void FilSortie::arreter() {
  auto fermer_sans_faute = [](Pilote& p) {
    try {
      p.fermer();
    } catch (...) {
    }
  };
  if (!secours_->prendre()) {
    liberer(pilotePartant_);
    liberer(pilote_);
    return;
  }
  envoyer_le_noir([this](Trame& finale) {
    try {
      source_->trame_eteinte(finale);
    } catch (...) {
      finale = trame_noire;
    }
  });
  secours_->finir();
  for (auto* p : {&pilotePartant_, &pilote_}) {
    if (!*p) continue;
    fermer_sans_faute(**p);
    liberer(*p);
  }
}

// A fatal signal's handler asks for the dark frames: the engine's own when it is free within a
// moment, zeros when it is not (the thread that ended may hold it for good). Nothing is
// closed: the process is ending, and the handler may still use the drivers' descriptors.
void FilSortie::secourir() {
  if (!secours_->prendre()) return;
  envoyer_le_noir([this](Trame& finale) {
    if (!trame_eteinte_sans_attendre(finale)) finale = trame_noire;
  });
  secours_->finir();
  liberer(pilotePartant_);
  liberer(pilote_);
}

bool FilSortie::trame_eteinte_sans_attendre(Trame& trame) {
  for (int essai = 0; essai < essais_moteur_secours; ++essai) {
    try {
      if (source_->trame_eteinte_sans_attendre(trame)) return true;
    } catch (...) {
      return false;
    }
    metronome_->attendre_jusqua(metronome_->maintenant() + std::chrono::milliseconds(1));
  }
  return false;
}

// Releases a driver, unless a fatal signal's handler has begun: its descriptor may be in use
// there, so the driver is kept open until the process ends.
void FilSortie::liberer(std::unique_ptr<Pilote>& pilote) {
  if (!pilote) return;
  if (secours_->retirer(pilote->issue_de_secours()))
    pilote.reset();
  else
    (void)pilote.release();
}

std::unique_ptr<SortieBoitier> lancer_sortie(std::shared_ptr<PartageSortie> partage,
                                             std::vector<std::unique_ptr<FabriquePilote>> familles,
                                             std::shared_ptr<SourceTrames> source,
                                             std::shared_ptr<Metronome> metronome,
                                             std::function<void(const char*)> temps_reel,
                                             std::shared_ptr<Secours> secours) {
  auto sortie = std::make_unique<SortieBoitier>();
  sortie->partage = partage;
  sortie->arret = std::make_shared<std::atomic<bool>>(false);
  sortie->secours = secours ? std::move(secours) : std::make_shared<Secours>();
  std::uint64_t generation;
  {
    std::lock_guard garde(partage->verrou_choix);
    generation = partage->choix.generation;
  }
  auto fil = std::make_shared<FilSortie>(std::move(familles), partage, std::move(source), sortie->arret, generation,
                                         std::move(metronome), sortie->secours);
  try {
    sortie->demarrer_fil([fil, temps_reel = std::move(temps_reel)] {
      pthread_setname_np(pthread_self(), "boitier-dmx");
      if (temps_reel) temps_reel("boitier-dmx");
      fil->executer();
    });
  } catch (const std::system_error& e) {
    throw ErreurFilSortie(std::string("fil du boîtier (") + e.what() + ")");
  }
  return sortie;
}

}  // namespace sortie
