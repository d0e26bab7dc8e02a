// Dropped music: the walk of dropped files and folders, the sort of what was
// found, the one pending drop kept in `Appli` under a new drop number, and the check that a
// drop asked for is still that one, within 120 s.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commun/protege.h"

namespace son {

using InstantMonotone = std::chrono::steady_clock::time_point;

// The payload of "musiques-deposees".
struct Depot {
  std::uint32_t depot = 0;
  std::vector<std::string> musiques;  // file names of the music paths kept, in order
  std::vector<std::string> refusees;  // file names of the refused files, sorted
  std::optional<double> x, y;         // the drop point in the page's logical pixels
};

// The one pending drop (a slot in `Appli`, under its own leaf lock).
struct DepotEnAttente {
  std::uint32_t numero = 0;
  InstantMonotone moment{};
  std::vector<std::filesystem::path> chemins;  // at most 300
};
using EmplacementDepot = commun::Protege<std::optional<DepotEnAttente>>;

inline constexpr std::size_t maximum_depot = 300;
inline constexpr auto duree_depot = std::chrono::seconds(120);

// Walks one item at `profondeur` (0 for a dropped item): folders opened down to depth 3,
// musics appended to `musiques`, other files' names to `refusees` (hidden files,
// "desktop.ini" and "thumbs.db" skipped without a word).
void parcourir_depot(const std::filesystem::path& chemin, int profondeur, std::vector<std::filesystem::path>& musiques,
                     std::vector<std::string>& refusees);

// The sort of a drop: musics sorted by lower-case file name then by path, duplicates dropped,
// 300 kept; refused names sorted by lower case, duplicates right after their twin dropped,
// 300 kept.
void trier_depot(std::vector<std::filesystem::path>& musiques, std::vector<std::string>& refusees);

// Receives a drop: walks and sorts it, takes the next number from `compteur`,
// puts it in `emplacement` at `maintenant`, and answers the payload to announce. The point is
// divided by `echelle` (the window's scale factor); a result that is not finite is null.
Depot recevoir_depot(const std::vector<std::filesystem::path>& chemins, double x, double y, double echelle,
                     std::atomic<std::uint32_t>& compteur, EmplacementDepot& emplacement, InstantMonotone maintenant);

// The pending drop's paths when it is drop `numero` and at most 120 s old at `maintenant`
// (exactly 120 s still passes); nothing otherwise. The slot is left as it is.
std::optional<std::vector<std::filesystem::path>> depot_accepte(EmplacementDepot& emplacement, std::uint32_t numero,
                                                                InstantMonotone maintenant);

inline constexpr const char* refus_depot_ancien =
    "Ces musiques ont été déposées il y a trop longtemps : déposez-les à nouveau.";

}  // namespace son
