// What the shell reads of the act, the evening and the rehearsal in play, whatever plays them:
// the open act's name, lengths and music output, and the evening's current piece; and what a
// saved change of an act tells them. The show, the evenings and the rehearsal provide the
// implementations; `Appli` holds one of each, or none.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "spectacle/contenu_acte.h"
#include "spectacle/pistes.h"

namespace json {
class EcrivainCompact;
}
namespace spectacle {
struct Acte;
struct ActePrepare;
}  // namespace spectacle
namespace repetition {
struct Repetition;
}
namespace soiree {
struct SoireeJouee;
}

namespace appli {

// The music output of the open act, read at one moment.
struct LectureMusique {
  double position = 0;          // seconds played (whole seconds + nanoseconds / 10^9)
  bool en_pause = true;
  bool son_en_attente = false;  // sound still queued to play
};

// The open act. Its methods are called with `Appli::acte_en_jeu` locked; `lecture` takes the
// music output's own lock for the time of the reading.
class ActeEnJeu {
 public:
  virtual ~ActeEnJeu() = default;
  virtual const std::string& id() const = 0;
  virtual const std::string& nom() const = 0;
  virtual double fin() const = 0;    // end of lights in seconds, 0 when none
  virtual double duree() const = 0;  // as opened, or as an analysis of its music measured it
  virtual LectureMusique lecture() const = 0;
  // The bare file name of its music in the music folder.
  virtual const std::string& musique() const = 0;
  // Sets `duree` to the exact length an analysis of its music found (seconds, > 0). In memory
  // only: no act file is written; every later answer carrying the open act reports it.
  virtual void poser_duree(double duree) = 0;
  // The prepared act behind it when the show opened it; none for other implementations.
  virtual spectacle::ActePrepare* prepare() { return nullptr; }
};

// The play state of the open act as the snapshot and the rehearsal write it.
struct EtatSpectacle {
  std::string id;
  std::string nom;
  double fin = 0;
  double position = 0;
  double duree = 0;
  bool joue = false;      // not paused and sound queued
  bool finie = false;     // no sound queued
  bool feltanes = false;  // the engine holds an act, so the lamps follow it
  bool operator==(const EtatSpectacle&) const = default;
};

// Compact object, keys id, nom, fin, position, duree, joue, finie, feltanes.
void ecrire_etat_spectacle(json::EcrivainCompact& e, const EtatSpectacle& s);

// The evening in play as the snapshot shows it.
struct SoireeEnCours {
  std::string id;
  std::string nom;
  std::size_t rang = 0;    // the current piece in the playlist, from 0
  std::size_t total = 0;   // entries of the playlist
  std::string acte;        // the current piece's act id, empty when none
  std::string titre;       // the current piece's title, empty when none
  std::optional<std::string> suivant;  // the title of the next playable piece
  bool finie = false;
  bool operator==(const SoireeEnCours&) const = default;
};

// The evening in play. Its methods are called with `Appli::soiree_en_jeu` locked.
class SoireeEnJeu {
 public:
  virtual ~SoireeEnJeu() = default;
  virtual SoireeEnCours en_cours() const = 0;
  // The evening has ended: its last piece's music is over and the engine let go of its act.
  virtual bool finie() const = 0;
  // A saved change of the act `acte.id`: every playlist entry of it takes the new name, and
  // the piece opened ahead for it (if any) takes the new act (keeping its own length), lanes,
  // state and content. Called with the evening slot held; takes no other lock.
  virtual void acte_modifie(const spectacle::Acte& acte, const std::vector<spectacle::Voie>& voies,
                            spectacle::EtatPistes etat, const spectacle::ContenuPartage& contenu) = 0;
  // The record behind it when the evenings installed it; none for other implementations.
  virtual soiree::SoireeJouee* jouee() { return nullptr; }
};

// The rehearsal, while one is open. Its methods are called with `Appli::repetition` locked.
class RepetitionEnJeu {
 public:
  virtual ~RepetitionEnJeu() = default;
  // The id of the act it plays.
  virtual const std::string& id_acte() const = 0;
  // A saved change of its act: the new name, and the new content handed to its own engine.
  virtual void acte_modifie(const std::string& nom, const spectacle::ContenuPartage& contenu) = 0;
  // The room's act starts playing: its music pauses and it is marked interrupted.
  virtual void couper() = 0;
  // The rehearsal record behind it when the rehearsal commands opened it; none otherwise.
  virtual repetition::Repetition* repetition() { return nullptr; }
};

}  // namespace appli
