// What the system says of a failed file operation, in French as every text the user reads: the
// sentences the program shows put it after their own words ("Impossible de ranger l'acte (…)").
#pragma once
#include <string>

namespace commun {

// The French description of an errno value ("Aucun fichier ou dossier de ce nom" for ENOENT);
// a value without one of its own is named by its number.
std::string message_systeme(int numero);

}  // namespace commun
