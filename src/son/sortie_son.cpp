// "sortie-son", the link, the opening of a music in a sink, and the jumps.
#include "son/sortie_son.h"

#include <cmath>
#include <pthread.h>
#include <thread>

#include "son/dossier_musiques.h"
#include "son/musique.h"

namespace son {

// Opens the audio output on a detached thread that holds it until told to stop, and puts each
// music in a paused sink created from it. The setup and that thread share two small states, a stop
// flag and a one-answer slot, each kept alive by whichever end is left. `demarrer_sortie_son` must
// run first, since its link carries either the output or the text that later openings return.
// Jumps wait on the mixing thread, so `sauter_avec_delai` moves that wait to a thread of its own
// and gives up after a delay.
struct CanalArret::Etat {
  std::mutex verrou;
  std::condition_variable cv;
  bool arret = false;
};

// The channel held until now is told to stop before its state is replaced; otherwise its thread
// would wait forever. Without the self-move test, an object moved onto itself would stop its own
// thread.
CanalArret::Emetteur& CanalArret::Emetteur::operator=(Emetteur&& autre) noexcept {
  if (this != &autre) {
    envoyer();
    etat_ = std::move(autre.etat_);
  }
  return *this;
}

CanalArret::Emetteur::~Emetteur() { envoyer(); }

// A default or moved-from sender has no state and sends nothing. The flag stays set, so a stop
// sent before `attendre` is not lost and a second one changes nothing.
void CanalArret::Emetteur::envoyer() {
  if (!etat_) return;
  {
    std::lock_guard v(etat_->verrou);
    etat_->arret = true;
  }
  etat_->cv.notify_all();
}

void CanalArret::Recepteur::attendre() {
  std::unique_lock v(etat_->verrou);
  etat_->cv.wait(v, [&] { return etat_->arret; });
}

std::pair<CanalArret::Emetteur, CanalArret::Recepteur> CanalArret::creer() {
  auto etat = std::make_shared<Etat>();
  return {Emetteur(etat), Recepteur(etat)};
}

// The abandon test and the storing share one lock: either the setup finds the answer at its last
// look, or the thread gets false and keeps the output to close it.
bool ReponseSortie::repondre(SortieOuTexte reponse) {
  {
    std::lock_guard v(verrou_);
    if (abandon_) return false;
    reponse_ = std::move(reponse);
  }
  cv_.notify_all();
  return true;
}

// Returns a copy, so the answer stays in the slot for a second look. `fini_` cuts the wait short
// when the thread ended without answering.
std::optional<SortieOuTexte> ReponseSortie::attendre(std::chrono::milliseconds delai) {
  std::unique_lock v(verrou_);
  cv_.wait_for(v, delai, [&] { return reponse_.has_value() || fini_; });
  return reponse_;
}

void ReponseSortie::abandonner() {
  std::lock_guard v(verrou_);
  abandon_ = true;
}

void ReponseSortie::fil_termine() {
  {
    std::lock_guard v(verrou_);
    fini_ = true;
  }
  cv_.notify_all();
}

void tenir_sortie_son(std::shared_ptr<SystemeAudio> systeme, std::shared_ptr<ReponseSortie> reponse,
                      CanalArret::Recepteur arret, std::chrono::milliseconds delai) {
  // Declared first so that every way out, an exception included, wakes a setup still waiting.
  // After an answer it changes nothing.
  struct Fin {
    ReponseSortie& r;
    ~Fin() { r.fil_termine(); }
  } fin{*reponse};
  std::shared_ptr<SortieAudio> sortie;
  try {
    auto ouverte = systeme->ouvrir_sortie(delai);
    if (auto* e = std::get_if<Echec>(&ouverte)) {
      reponse->repondre("pas de sortie son (" + e->texte + ")");
      return;
    }
    sortie = std::get<std::shared_ptr<SortieAudio>>(std::move(ouverte));
  } catch (const std::exception& e) {
    // A thrown failure becomes the same kind of text as a returned one, and nothing escapes the
    // detached thread from the opening.
    reponse->repondre(std::string("pas de sortie son (") + e.what() + ")");
    return;
  }
  if (!reponse->repondre(sortie)) {  // the setup gave up waiting: a late answer is closed
    sortie->fermer();
    return;
  }
  arret.attendre();
  sortie->fermer();
}

// The thread's opening delay is shorter than the wait here: 5 s leaves it 4 s, so its own failure
// text can still arrive in time. A wait of 1 s or less is passed on unchanged.
LienSortieSon demarrer_sortie_son(std::shared_ptr<SystemeAudio> systeme, std::chrono::milliseconds attente) {
  LienSortieSon lien;
  if (!systeme) return lien;
  auto [emetteur, recepteur] = CanalArret::creer();
  auto reponse = std::make_shared<ReponseSortie>();
  // The output's own waits end a little before the setup's.
  const auto delai = attente > std::chrono::seconds(1) ? attente - std::chrono::seconds(1) : attente;
  try {
    std::thread fil([systeme, reponse, recepteur = std::move(recepteur), delai]() mutable {
      pthread_setname_np(pthread_self(), "sortie-son");
      tenir_sortie_son(std::move(systeme), std::move(reponse), std::move(recepteur), delai);
    });
    fil.detach();
  } catch (const std::system_error& e) {
    lien.sortie = "sortie son introuvable (" + std::string(e.code().message()) + ")";
    return lien;
  }
  // Left in the local variable, the sender would be destroyed on return and stop the output at
  // once.
  lien.arret = std::move(emetteur);
  if (auto r = reponse->attendre(attente)) {
    lien.sortie = std::move(*r);
  } else {
    // From here a new answer is refused, so the look with no wait below is final.
    reponse->abandonner();
    // An answer that came in between is taken after all.
    if (auto tard = reponse->attendre(std::chrono::milliseconds(0))) lien.sortie = std::move(*tard);
  }
  return lien;
}

OuEchec<MusiqueOuverte> ouvrir_sortie_musique(const LienSortieSon& lien, const std::filesystem::path& chemin) {
  if (auto* texte = std::get_if<std::string>(&lien.sortie)) return Echec{*texte};
  const auto& sortie = std::get<std::shared_ptr<SortieAudio>>(lien.sortie);
  const std::string nom = nom_de_fichier(chemin);
  auto fichier = FichierOuvert::ouvrir(chemin);
  if (std::holds_alternative<Echec>(fichier))
    return Echec{"La musique de cet acte n'est pas sur ce PC (" + nom +
                 ") : remettez-la dans le dossier des musiques."};
  auto source = ouvrir_musique(std::move(std::get<FichierOuvert>(fichier)));
  if (auto* e = std::get_if<Echec>(&source)) return Echec{"musique illisible (" + e->texte + ")"};
  auto& s = std::get<std::unique_ptr<SourceEchantillons>>(source);
  MusiqueOuverte ouverte;
  // Read before the source is moved into the sink.
  if (auto d = s->duree_totale()) ouverte.duree = en_secondes(*d);
  // The sink is created only once the file has opened and decoded, so an unreadable music leaves
  // none on the output.
  auto puits = sortie->creer_puits();
  if (auto* e = std::get_if<Echec>(&puits)) return *e;
  ouverte.puits = std::get<std::shared_ptr<PuitsMusique>>(std::move(puits));
  // Paused before it gets its source, so the sink's flag never says playing while it holds sound.
  ouverte.puits->mettre_en_pause(true);
  ouverte.puits->ajouter_source(std::move(s));
  return ouverte;
}

std::optional<std::string> sauter_musique(PuitsMusique& puits, double position) {
  const double secondes = std::isnan(position) ? 0.0 : std::max(0.0, position);
  // The cap keeps the nanosecond count within 64 bits: 9.0e9 s is 9.0e18 ns, under the limit of
  // about 9.22e18. An infinite position is capped too.
  const auto cible = std::chrono::duration_cast<Duree>(std::chrono::duration<double>(std::min(secondes, 9.0e9)));
  try {
    return puits.ordonner_saut(cible).get();
  } catch (const std::future_error&) {
    return std::nullopt;  // dropped by the output without an answer
  }
}

IssueSaut sauter_avec_delai(std::shared_ptr<PuitsMusique> puits, double position, std::chrono::milliseconds delai) {
  // Shared with the jump thread, which may answer long after this call has returned; the thread
  // also holds the sink.
  auto reponse = std::make_shared<std::promise<std::optional<std::string>>>();
  auto futur = reponse->get_future();
  try {
    std::thread([puits, position, reponse] {
      auto r = sauter_musique(*puits, position);
      reponse->set_value(std::move(r));
    }).detach();
  } catch (const std::system_error&) {
    // No thread started, so the wait is skipped and the call ends like a timeout.
    reponse.reset();
  }
  if (reponse && futur.wait_for(delai) == std::future_status::ready) {
    auto r = futur.get();
    if (!r) return {};
    return {IssueSaut::Sorte::Echoue, std::move(*r)};
  }
  // The order is not withdrawn here; pausing keeps the music from playing on from an uncertain
  // place.
  puits->mettre_en_pause(true);
  return {IssueSaut::Sorte::SansReponse, {}};
}

}  // namespace son
