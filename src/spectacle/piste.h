// The frame file of an act prepared channel by channel ("actes/<id>.piste.json", never
// written by the program) and the frames the engine plays from it.
//
// The file: {"pas": steps} (other keys ignored, `pas` required once) or [steps]. Each step is
// [start, duration, cells] (any numbers, then an array); each cell [channel index 0..65535,
// value 0..255, flag 0..255]. Anything else makes the file damaged.
//
// The steps build one full 512-channel image each: a step sets the channels its cells name
// (the later cell wins), every other channel keeps its value from the step before (0 before
// the first); flags start cleared at each step.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "moteur/trame.h"

namespace spectacle {

// One step as read: a cell is one word, channel index in bits 0-15, value in bits 16-23,
// flag in bits 24-31 (set when the word is 0x1000000 or more).
struct PasLu {
  double debut = 0;
  double duree = 0;
  std::vector<std::uint32_t> cellules;
};
struct PisteFichier {
  std::vector<PasLu> pas;
};

inline constexpr std::uint16_t canal_de(std::uint32_t cellule) { return cellule & 0xFFFF; }
inline constexpr std::uint8_t valeur_de(std::uint32_t cellule) { return (cellule >> 16) & 0xFF; }
inline constexpr bool drapeau_de(std::uint32_t cellule) { return cellule >= 0x1000000; }

// The step list of a frame file's text, before any check of order, length or channel; or the
// reader's message. Streams the text: no value tree is built.
std::variant<PisteFichier, std::string> lire_pas(std::string_view texte);

// The frames of a prepared act: per step its start, its length, its 512 values and its 512
// flags (0 or 1), in step order. Built once, never changed.
class TablePas {
 public:
  std::size_t nombre() const { return debuts_.size(); }
  double debut(std::size_t n) const { return debuts_[n]; }
  double duree(std::size_t n) const { return durees_[n]; }
  const std::uint8_t* valeurs(std::size_t n) const { return valeurs_.data() + n * moteur::NOMBRE_CANAUX; }
  const std::uint8_t* drapeaux(std::size_t n) const { return drapeaux_.data() + n * moteur::NOMBRE_CANAUX; }
  // The number of steps whose start is at most `position` (binary search).
  std::size_t pas_commences(double position) const;

  // Steps in order: "pas <n> : début ou durée impossible" for a duration not above 0 or a
  // start before the previous one; "pas <n> : canal <index + 1> hors de l'univers" for a
  // channel index above 511. Steps counted from 1. Throws std::bad_alloc when it does not fit.
  static std::variant<TablePas, std::string> construire(const PisteFichier& piste);

 private:
  std::vector<double> debuts_, durees_;
  std::vector<std::uint8_t> valeurs_, drapeaux_;
};

// The frames of the act `id`: "feltanes de l'acte illisibles (<cause>)" when the file cannot
// be read, "feltanes de l'acte abîmées (<reader's message>)" when it is not a frame file (or
// does not fit in memory), or a step's sentence.
std::variant<std::shared_ptr<const TablePas>, std::string> lire_trames(const std::filesystem::path& dossier,
                                                                      std::string_view id);

}  // namespace spectacle
