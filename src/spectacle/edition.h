// The file side of a change of a hand-made act: what the change makes of the act and its
// lanes, what must be written, and the writing. The shell's side (the open act, the engine,
// the rehearsal, the evening in play) is the caller's. Takes no lock.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "spectacle/acte.h"
#include "spectacle/modification.h"
#include "spectacle/pistes.h"

namespace commun {
class ToutOuRien;
}

namespace spectacle {

// The lanes of the open act and the state they were read in, when the act changed is open.
struct VoiesOuvertes {
  std::vector<Voie> voies;
  EtatPistes etat = EtatPistes::lu;
};

// A change decided, before anything is written.
struct Changement {
  Acte acte;                  // the new act: new name, cleaned cue marks
  std::vector<Voie> voies;    // the lanes after the change
  EtatPistes etat;            // the state in force
  bool ecrire_acte = false;   // the name or the cue marks differ from the stored act
  bool ecrire_voies = false;  // the cleaned lanes differ from the lanes file's
  bool renomme = false;
};

// Whether the open act's lanes stand in for the lanes file's: only when the file, read in
// state `fichier`, gave none to go by (set aside or held). Otherwise they need not be fetched.
bool voies_ouvertes_en_vigueur(EtatPistes fichier);

// Decides a change of `acte` (as found on file), from the lanes file as read now and the open
// act's lanes when it is open. Refuses lanes while the file is held or the lanes in force are
// newer, partly understood or held, and lanes beyond the size limits; a refused change
// decides nothing (a new name with refused lanes is not kept either). The change's lists and
// the open act's lanes are taken over, not copied.
std::variant<Changement, std::string> decider_changement(const Acte& acte, Modification m, const PistesLues& fichier,
                                                         std::optional<VoiesOuvertes> ouvertes);

// Writes what the change needs: the act file, then the lanes file. The first refusal is the
// answer; the act file written before a refused lanes file stays written. `deja_compris`: the
// lanes file's bytes as the strict reading just made found them (`PistesLues::compris`).
// Both files change together: a crash between the two moves is finished at the next start, and
// a lanes file the disk does not take after the act file moved keeps the change waiting
// (`changement_garde_acte`) until the disk accepts it.
std::optional<std::string> enregistrer_changement(const std::filesystem::path& dossier, const Changement& c,
                                                  std::string_view deja_compris = {});
// `joindre` plans more files into the same change after the act's and lanes' (not when the
// lanes are refused). A refusal it gives when the act or its lanes are to be written stops the
// change before anything is written and is the answer: they never change without what it plans.
// Alone, its refusal is silent.
using Joindre = std::function<std::optional<std::string>(commun::ToutOuRien&)>;
std::optional<std::string> enregistrer_changement(commun::ToutOuRien& changement, const std::filesystem::path& dossier,
                                                  const Changement& c, std::string_view deja_compris = {},
                                                  const Joindre& joindre = {});

// The refusal of lanes sent while the lanes in force are newer, partly understood or held.
std::string refus_voies_figees(EtatPistes etat);

// A new name: white space trimmed at both ends, cut to 60 characters; empty keeps `ancien`.
std::string nom_nettoye(const std::string& recu, const std::string& ancien);

}  // namespace spectacle
