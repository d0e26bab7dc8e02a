// An act as stored (`Acte`): one music file with lights laid along it. A hand-made act carries
// cue marks (its lanes live in a lanes file beside it); a prepared act has a frame file
// beside it and carries the songs of its music.
#pragma once
#include <string>
#include <vector>

#include "spectacle/repere.h"

namespace spectacle {

struct Chanson {
  double debut = 0;
  std::string nom;
  bool operator==(const Chanson&) const = default;
};

// Fields in the order of the keys of every written form.
struct Acte {
  std::string id;
  std::string nom;
  std::string musique;           // bare file name in the music folder
  std::vector<Chanson> chansons;
  double fin = 0;                // where the lights end; 0: with the music
  double duree = 0;              // the music's length when the act was made
  std::vector<Repere> reperes;
  bool aLaMain = false;          // never read from a file: no frame file beside it
  bool operator==(const Acte&) const = default;
};

// A deep copy of an act, every field.
inline Acte copier_acte(const Acte& acte) { return acte; }

// The header of an act file: what the evenings need of it, read without the rest.
struct Entete {
  std::string id;
  std::string nom;
  std::string musique;
  double duree = 0;
  bool operator==(const Entete&) const = default;
};

// The prefix of the ids of evening pieces.
inline constexpr std::string_view PREFIXE_MORCEAU = "morceau-";

// True when the id begins with the eight bytes "morceau-" (case-sensitive).
bool est_un_morceau(std::string_view id);

}  // namespace spectacle
