// Writing the document: the text of "donnees.json" in its exact layout, written safely, and
// the value tree that the command `donnees` answers.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commun/fichiers.h"
#include "donnees/donnees.h"

namespace donnees {

inline constexpr std::string_view NOM_FICHIER_DONNEES = "donnees.json";

// The file's text: the keys in declaration order, `allures` only when the map holds an
// entry, `synchro` only when the choice differs from the default; no final line break.
std::string texte_donnees(const Donnees& d);

// Creates the data folder if needed, writes "donnees.json.nouveau", flushes it to the disk,
// moves it over "donnees.json" and flushes the folder. Answers the system's message on failure;
// "donnees.json" is then as it was.
commun::EchecFichier ecrire_donnees(const std::filesystem::path& dossier, const Donnees& d);

// All sixteen keys, every object's keys in byte order, 32-bit reals as their 64-bit values.
nlohmann::json donnees_en_valeur(const Donnees& d);

}  // namespace donnees
