// The two documents a paired phone reads: `tout` (what it can choose from: ambiances and
// their colours, acts and evenings, rotations, the PC's tunnel address) and `etat` (the room
// as it is now), both carrying the change number `version`. Built afresh at every request,
// keys in byte order, reals written as reals and null when not finite.
//
// Locks, each taken alone: `tout` the document, the evening in play, the document again, then
// what the rotations listing takes; `etat` what the status snapshot takes, the document
// twice, then the current ambiance.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace appli {
struct Appli;
}

namespace telecommande {

// The PC's own address on a 10.77.x.x network, or none.
using TrouverTunnel = std::function<std::optional<std::string>()>;

// The change number: the room's hash (ambiances, their names and colours, lamp ids) plus the
// revision counter of the acts and evenings, modulo 2^32. Takes the document lock.
std::uint32_t empreinte_ambiances(appli::Appli& appli);

// `tout`: {actes, ambiances, rotations, tunnel, version}. Never fails; an evening file that
// cannot be understood is set aside by the listing. `tunnel` may be empty (null then).
nlohmann::json tout_pour_telephone(appli::Appli& appli, const TrouverTunnel& tunnel);

// `etat`: {auRythme, boitier, branche, enCours, eteint, general, lampes, rotations, rythme,
// soiree, spectacle, strobe, version, volume}. Never fails.
nlohmann::json etat_pour_telephone(appli::Appli& appli);

}  // namespace telecommande
