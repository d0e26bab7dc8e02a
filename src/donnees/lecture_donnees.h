// Reading the document: a missing key takes its default, an unknown key is skipped, most
// values are strict and a few keys (`rythme`, `allures`, `synchro`) fall back instead of failing.
#pragma once
#include <string_view>

#include "commun/json/valeur.h"
#include "donnees/donnees.h"

namespace donnees {

// The document from the whole content of a file, read as it is (a byte-order mark is not
// skipped). Throws json::Erreur, whose what() ends with the line and column.
Donnees lire_donnees(std::string_view octets);

// The document from a value: one read from a text (a key given twice fails) or a value tree
// (the argument of `enregistrer`; failures carry no position). Throws json::Erreur.
Donnees lire_donnees_valeur(const json::Valeur& v);

}  // namespace donnees
