// The motor gait of one lamp (document key `allures`, lamp id to gait): the speed kept for
// each motor or figure, the size of the movements, the reversed sense and the chosen gait of
// each button. Its JSON reading and writings are in allure_json.h.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace moteur {

struct Allure {
  std::map<std::string, float> vitesses;           // motor or figure id -> speed (0 stopped, 1..10)
  std::optional<float> ampleur;                    // size of the movements; absent when never set
  bool sensInverse = false;
  std::map<std::string, std::uint8_t> boutons;     // button id -> rank of the chosen gait
  bool operator==(const Allure&) const = default;  // reals compared as numbers
};

// Lamp id -> gait, ordered by lamp id byte for byte.
using Allures = std::map<std::string, Allure>;

}  // namespace moteur
