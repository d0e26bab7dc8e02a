// Lamp types in JSON: reading (object or array form, strict values, the button's lenient
// `allures` and `aide`), the file and compact forms in declaration order, and the value
// form of answers.
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commun/json/valeur.h"
#include "lampes/profil.h"

namespace lampes {

// One lamp type. The value may come from a text (duplicates kept: a key of a record given
// twice fails, with its position) or be a value tree. Throws json::Erreur.
Profil lire_fiche(const json::Valeur& v);
// The document's `profils`: an array whose elements all read; one failure fails the list.
std::vector<Profil> lire_fiches(const json::Valeur& v);

// Writes one lamp type as an object, keys in declaration order; a button's `allures` only
// when it has gaits, its `aide` only when not empty. `E` is json::Ecrivain (file layout) or
// json::EcrivainCompact.
template <class E>
void ecrire_fiche(E& e, const Profil& p);
// The same keys inside an object that the caller opened and closes.
template <class E>
void ecrire_membres_fiche(E& e, const Profil& p);
template <class E>
void ecrire_fiches(E& e, const std::vector<Profil>& fiches);  // an array
template <class E>
void ecrire_poses(E& e, const std::vector<Pose>& poses);
template <class E>
void ecrire_crans(E& e, const std::vector<Cran>& roue);

// Value form (objects keyed in byte order), with the same omissions.
nlohmann::json fiche_en_valeur(const Profil& p);
nlohmann::json fiches_en_valeur(const std::vector<Profil>& fiches);
nlohmann::json forme_en_valeur(FormeLampe f);
nlohmann::json canaux_en_valeur(const std::vector<Canal>& canaux);
nlohmann::json roue_en_valeur(const std::vector<Cran>& roue);
nlohmann::json motifs_en_valeur(const std::vector<Motif>& motifs);
nlohmann::json boutons_en_valeur(const std::vector<Bouton>& boutons);
nlohmann::json poses_en_valeur(const std::vector<Pose>& poses);

}  // namespace lampes
