// Colours as the effects make them: the eight-colour table of random choices, the flash
// white, random colour steps, the hue circle, per-byte mixing and how a white channel
// looks once mixed into red, green and blue.
#pragma once
#include <array>
#include <cstdint>

namespace moteur {

// Red, green, blue, white.
using Couleur4 = std::array<std::uint8_t, 4>;
// Red, green, blue as a lamp is seen.
using Couleur3 = std::array<std::uint8_t, 3>;

inline constexpr std::array<Couleur4, 8> TABLE_COULEURS{{
    {255, 0, 0, 0},
    {255, 70, 0, 0},
    {255, 200, 0, 0},
    {0, 255, 0, 0},
    {0, 200, 255, 0},
    {0, 0, 255, 0},
    {150, 0, 255, 0},
    {255, 30, 120, 20},
}};

// The screen palette's white: storm flashes, strobe, identify blink.
inline constexpr Couleur4 COULEUR_ECLAIR{60, 60, 60, 255};

// The index in the table of step k of the sequence `graine`; two consecutive steps never
// give the same index.
std::uint8_t tirer_indice(std::uint64_t graine, std::int64_t k);
// The colour of that index.
Couleur4 tirer_couleur(std::uint64_t graine, std::int64_t k);

// A hue (any real, taken modulo 1) as a full colour with white 0.
Couleur4 teinte_en_couleur(double teinte);

// a + (b − a)·w per byte, rounded and clamped.
Couleur4 melanger_couleurs(const Couleur4& a, const Couleur4& b, double w);

// How a lamp with a white channel looks: warm white added to red, green, blue.
Couleur3 melanger_blanc(std::uint8_t r, std::uint8_t v, std::uint8_t b, std::uint8_t w);

}  // namespace moteur
