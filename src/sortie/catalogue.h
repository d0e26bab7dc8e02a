// The built-in catalogue of box models: the records, the reading of the embedded text, the
// look-ups by id and by USB identifiers, and the JSON forms the commands answer.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace sortie {

enum class Liaison : std::uint8_t { Usb, Reseau };
enum class Statut : std::uint8_t { Essaye, Conforme, PasEncore, Impossible };

struct Essaye {
  std::string le;       // YYYY-MM-DD
  std::string version;  // the program version used for the trial
  bool operator==(const Essaye&) const = default;
};

struct Modele {
  std::string id, marque, nom, court, famille;
  Liaison liaison = Liaison::Usb;
  std::vector<std::string> usb;  // "VVVV:PPPP"
  Statut statut = Statut::PasEncore;
  std::optional<Essaye> essaye;
  std::string reconnaitre, raison, note, source;
  bool operator==(const Modele&) const = default;
};

struct Catalogue {
  std::uint32_t version = 0;
  std::vector<Modele> modeles;
};

extern const std::string_view texte_catalogue_integre;

// Reads a catalogue text; throws json::Erreur (or std::runtime_error) on the first fault.
Catalogue lire_catalogue(std::string_view texte);
// The built-in catalogue, or an empty one (version 0, no model) when its text cannot be read.
Catalogue catalogue_integre();

std::string_view nom_liaison(Liaison l);
std::string_view nom_statut(Statut s);

// A USB id pair (vendor, product).
using IdUsb = std::pair<std::uint16_t, std::uint16_t>;

// "VVVV:PPPP" with four hexadecimal digits on each side (either case); none otherwise.
std::optional<IdUsb> lire_id_usb(std::string_view entree);
std::vector<IdUsb> lire_ids_usb(const Modele& m);
std::string ecrire_id_usb(IdUsb id);  // upper-case "0403:6001"

const Modele* trouver_modele(const Catalogue& c, std::string_view id);
// True when the model can be driven: a family and a status "essaye" or "conforme".
bool est_pilotable(const Modele& m);
// True when the model has a readable USB pair and no other model lists any of its pairs.
bool ids_usb_propres(const Catalogue& c, const Modele& m);

// The model as a JSON value (keys come out in byte order), as `boitier_catalogue` answers it.
nlohmann::json modele_en_valeur(const Modele& m);
// The model as compact JSON text with its keys in declaration order (inside the box description).
void ecrire_modele_compact(const Modele& m, std::string& dans);

}  // namespace sortie
