// The program's one audio output and its music sinks: the thread "sortie-son"
// that opens the output and holds it, the link kept in `Appli`, the opening of a music in a
// paused sink, and jumps that never block their caller more than 3 s.
#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "son/ou_echec.h"
#include "son/puits_musique.h"
#include "son/sortie_audio.h"

namespace son {

// The stop channel of "sortie-son": a message, or the sending end dropped, ends the thread.
class CanalArret {
 public:
  struct Etat;
  class Emetteur {
   public:
    Emetteur() = default;
    explicit Emetteur(std::shared_ptr<Etat> etat) : etat_(std::move(etat)) {}
    Emetteur(Emetteur&&) noexcept = default;
    Emetteur& operator=(Emetteur&& autre) noexcept;
    ~Emetteur();
    void envoyer();

   private:
    std::shared_ptr<Etat> etat_;
  };
  class Recepteur {
   public:
    explicit Recepteur(std::shared_ptr<Etat> etat) : etat_(std::move(etat)) {}
    void attendre();  // until a message or the sender gone

   private:
    std::shared_ptr<Etat> etat_;
  };
  static std::pair<Emetteur, Recepteur> creer();
};

// What "sortie-son" answers: the output, or why there is none.
using SortieOuTexte = std::variant<std::shared_ptr<SortieAudio>, std::string>;

// The sound output link kept in `Appli`: the stop sender of "sortie-son", and the output or
// the text that every music opening then fails with.
struct LienSortieSon {
  CanalArret::Emetteur arret;
  SortieOuTexte sortie = std::string("sortie son introuvable");
};

// The one-answer channel from "sortie-son" to the setup; the setup may stop listening
// (`abandonner`), and then a late answer closes its output at once.
class ReponseSortie {
 public:
  // "sortie-son": answers once; false when no one listens any more.
  bool repondre(SortieOuTexte reponse);
  // The setup: the answer, or nothing after `delai` (or when the thread ended without one).
  std::optional<SortieOuTexte> attendre(std::chrono::milliseconds delai);
  void abandonner();
  void fil_termine();

 private:
  std::mutex verrou_;
  std::condition_variable cv_;
  std::optional<SortieOuTexte> reponse_;
  bool abandon_ = false, fini_ = false;
};

// Body of the thread "sortie-son": opens the output (`systeme`, at most `delai`), answers
// it, or "pas de sortie son (<description>)" and ends; then holds it until the stop channel
// says so, and closes it.
void tenir_sortie_son(std::shared_ptr<SystemeAudio> systeme, std::shared_ptr<ReponseSortie> reponse,
                      CanalArret::Recepteur arret, std::chrono::milliseconds delai);

// The setup's step: starts "sortie-son" and waits for its answer at most
// `attente` (5 s: a hung sound server must not block the start); on no answer the link holds
// "sortie son introuvable" and a late answer is closed. Without a system (a core given no
// audio facility) the link holds "sortie son introuvable".
LienSortieSon demarrer_sortie_son(std::shared_ptr<SystemeAudio> systeme,
                                  std::chrono::milliseconds attente = std::chrono::seconds(5));

// A music opened for playing: its sink (paused) and its length in seconds when known.
struct MusiqueOuverte {
  std::shared_ptr<PuitsMusique> puits;
  std::optional<double> duree;
};

// Opens a music file (already resolved in the music folder) in a new paused sink:
// the link's text; "La musique de cet acte n'est pas sur ce PC (<name>) : remettez-la dans
// le dossier des musiques."; "musique illisible (<decoder's text>)"; "sortie son (…)".
OuEchec<MusiqueOuverte> ouvrir_sortie_musique(const LienSortieSon& lien, const std::filesystem::path& chemin);

// Body of a jump thread: jumps to max(position, 0) (not a number: 0) and answers nothing on
// success, or the failure text.
std::optional<std::string> sauter_musique(PuitsMusique& puits, double position);

// The starter's side: the jump runs on a short-lived unnamed thread and is awaited at most
// `delai`. No answer in time (or the thread could not answer): the sink is paused and
// `SansReponse` comes back; the caller says its own sentence.
struct IssueSaut {
  enum class Sorte { Reussi, Echoue, SansReponse };
  Sorte sorte = Sorte::Reussi;
  std::string texte;  // when Echoue
};
IssueSaut sauter_avec_delai(std::shared_ptr<PuitsMusique> puits, double position,
                            std::chrono::milliseconds delai = std::chrono::seconds(3));

}  // namespace son
