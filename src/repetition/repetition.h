// A rehearsal (`Repetition`): one act played on this PC only, by an engine of its own that no
// box output ever sees, its music on a sink of the PC's sound output. Everything here is called
// with the rehearsal slot locked (the slot guards the whole record, its engine included); the
// music sink is shared with the engine's act and with jump threads, and its pause flag, queued
// count and position are the sink's own thread-safe members.
#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "moteur/moteur.h"
#include "son/puits_musique.h"
#include "spectacle/contenu_acte.h"

namespace repetition {

inline constexpr const char* kAucuneRepetition = "Aucune répétition en cours.";
inline constexpr const char* kSpectacleEnSalle =
    "Un spectacle joue dans la salle : sa musique passe par ce PC. Mettez-le en pause ou arrêtez-le d'abord.";
inline constexpr const char* kMusiqueMuette =
    "La musique ne répond plus (sortie son débranchée ?) : rouvrez la répétition.";

struct Repetition {
  moteur::Moteur moteur;              // owned; never handed to the box output
  spectacle::ContenuPartage contenu;  // what the engine plays, kept to hand it a new music
  std::string id_acte;
  std::string nom;
  std::string musique;  // bare file name in the music folder
  double fin = 0;       // end of lights in seconds; 0 or less: none
  double duree = 0;     // length of the music in seconds
  std::shared_ptr<son::PuitsMusique> sortie;  // the engine's act holds a second reference
  double volume = 0.5;                        // 0..1
  bool coupee = false;                        // paused because the room's act plays
};

// A volume of the screen (0 to 100) as 0..1; not a finite number gives 0.
double convertir_volume(double valeur);

// Not paused and sound still queued.
bool joue(const son::PuitsMusique& sortie);
// No sound queued any more: the music has played to its end.
bool epuisee(const son::PuitsMusique& sortie);
// Run out, or the act's end (when it has one) reached at `position`.
bool au_bout(const Repetition& r, double position);

// Where a jump asked to `position` goes: kept within 0 and the act's end (its length when it
// has no end); only above 0 when neither is known.
double cible_du_saut(const Repetition& r, double position);

// The engine plays the rehearsal's content on `sortie` from now on, and the rehearsal keeps
// that music (the old one is released).
void brancher_musique_repetition(Repetition& r, std::shared_ptr<son::PuitsMusique> sortie);

// Computes the rehearsal's lights now (its music at volume 0 while `muette`) and answers the
// lamps read back from that frame.
std::vector<moteur::EtatLampe> calculer_trame_repetition(Repetition& r, bool muette);

// The room's act starts playing: the music pauses and the rehearsal is marked interrupted.
void couper(Repetition& r);

// A saved change of the act: its new name, and its new content taken by the engine in place,
// the music going on. Gives back the content to release after the slot is unlocked.
spectacle::ContenuPartage changer_acte(Repetition& r, const std::string& nom, spectacle::ContenuPartage contenu);

// Jumps the music to `position` on a short-lived thread of its own, awaited at most `delai`
// (no lock may be held meanwhile). Nothing on success; the jump's own refusal; "impossible
// d'aller à cet endroit (<cause>)" when the thread cannot start; `kMusiqueMuette` (the music
// paused) when no answer came in time.
std::optional<std::string> aller_a_repetition(std::shared_ptr<son::PuitsMusique> sortie, double position,
                                              std::chrono::milliseconds delai = std::chrono::seconds(3));

}  // namespace repetition
