// The fingerprint of a music file: 64-bit FNV-1a over its size and its first and last
// 65536 bytes, so that a changed file is told apart without reading it whole.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace analyse {

// FNV-1a, 64 bits: from `depart`, for each byte h = (h ^ b) * 0x100000001b3 (mod 2^64).
inline constexpr std::uint64_t FNV_DEPART = 0xcbf29ce484222325ULL;
std::uint64_t fnv1a(std::string_view octets, std::uint64_t depart = FNV_DEPART);

// The fingerprint of the file at `chemin` whose size the caller has just read (`taille`):
// the 8 bytes of `taille` (least significant first), then the first 65536 bytes (or fewer at
// the end of the file), then, when `taille` > 65536, the 65536 bytes from
// max(65536, taille − 65536) up to 65536 bytes or the end. Written as 16 lowercase
// hexadecimal digits. Nothing when the file cannot be opened, read or positioned (an
// interrupted read is repeated).
std::optional<std::string> empreinte_musique(const std::filesystem::path& chemin, std::uint64_t taille);

}  // namespace analyse
