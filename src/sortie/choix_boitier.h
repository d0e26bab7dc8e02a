// The user's box choice and its file "boitier.json": the record, its reading (file text or
// a command's JSON value), its writing, the dated names of set-aside and "avant" copies.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "commun/fichiers.h"

#include <nlohmann/json.hpp>

#include "commun/json/valeur.h"

namespace sortie {

struct ChoixBoitier {
  std::uint32_t version = 0;
  std::string modele;  // "" none chosen, "sans", "origine", or a catalogue model id
  std::string port;
  std::string serie;
  std::string adresse;
  std::uint16_t univers = 0;
  std::string nom;
  std::string identite;
  std::string confirme;  // YYYY-MM-DD, or empty
  bool operator==(const ChoixBoitier&) const = default;
};

// Version 1, that model, every other field empty, universe 0.
ChoixBoitier nouveau_choix_boitier(std::string modele);

// True when both designate the same box: model, port, serial, address and universe.
bool choix_egaux(const ChoixBoitier& a, const ChoixBoitier& b);

// Reading: an object by key (unknown keys skipped, a key twice is an error) or an array by
// position; wrong kinds and out-of-range numbers are errors. Throws json::Erreur.
ChoixBoitier lire_choix_boitier(std::string_view texte_fichier);
ChoixBoitier lire_choix_boitier(const json::Valeur& valeur);
ChoixBoitier lire_choix_boitier(const nlohmann::json& valeur);

inline constexpr std::string_view nom_fichier_choix = "boitier.json";

// The text of "boitier.json": keys in byte order, empty texts left out except "modele",
// "univers" only with an address, two-space indent, no final line break.
std::string texte_choix_boitier(const ChoixBoitier& c);
// Writes "boitier.json" safely (temporary file, flushed to disk, renamed, folder flushed);
// answers the system's message on a failure.
commun::EchecFichier ecrire_choix_boitier(const std::filesystem::path& dossier, const ChoixBoitier& c);

// "{prefixe}-{s}.json", or "{prefixe}-{s}-{n}.json" (n = 2, 3, …) when that name is taken.
std::filesystem::path nom_date_libre(const std::filesystem::path& dossier, std::string_view prefixe);

// Copies "boitier.json" to a free "boitier.avant-{s}.json" (never replacing a file). No file: nothing.
commun::EchecFichier garder_choix_avant(const std::filesystem::path& dossier);
// Moves "boitier.json" to a free "boitier.illisible-{s}.json" (never replacing a file).
commun::EchecFichier mettre_choix_de_cote(const std::filesystem::path& dossier);

// The screen form: all nine keys in declaration order (compact JSON text appended).
void ecrire_choix_boitier_vue(const ChoixBoitier& c, std::string& dans);

}  // namespace sortie
