// The lamps of the room: the lamp record, its copies and their places on the plan.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lampes {

struct LampeLue {
  std::string id;
  std::string nom;
  std::string profil;            // id of its lamp type; may name a type the library lacks
  std::uint16_t adresse = 0;     // DMX start address of its first channel
  std::uint8_t exemplaires = 1;  // 1 to 16 identical lamps on the same address
  bool operator==(const LampeLue&) const = default;
};

// A place on the plan: fractions of the plan's width and height, kept as given.
struct Position {
  float x = 0;
  float y = 0;
  bool operator==(const Position&) const = default;
};

// Place key → place, in byte order of the keys.
using Plan = std::map<std::string, Position>;

constexpr std::uint8_t MAX_EXEMPLAIRES = 16;

// The key of copy `exemplaire` (counted from 1) of a lamp: its id, then "~" and k from 2 on.
std::string cle_de_place(std::string_view id, unsigned exemplaire);

// The older built-in model ids that the file form writes under `modele` as well.
bool est_ancien_modele(std::string_view profil);

// Drops the copy keys whose lamp exists in neither list or has fewer copies than the
// key's number; every other key stays untouched.
void elaguer_plan(Plan& plan, const std::vector<LampeLue>& lampes, const std::vector<LampeLue>& retirees);

}  // namespace lampes
