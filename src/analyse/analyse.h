// The analysis of one music file (`Analyse`): its length, a peak byte every 20 ms and its
// beats with their strengths, stamped with the file's size and fingerprint for the cache
// file kept beside the music. A plain value: it owns its text and lists.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace analyse {

// Fields in this order; the keys of the JSON text follow it.
struct Analyse {
  std::uint32_t format = 0;            // version of the record; a computed one holds 1
  std::uint64_t taille = 0;            // size in bytes of the music file when analysed
  std::string empreinte;               // 16 lowercase hexadecimal digits (FNV-1a 64)
  double duree = 0.0;                  // seconds: whole frames decoded ÷ sample rate
  double pas = 0.0;                    // seconds per entry of `cretes`; a computed one holds 0.02
  std::vector<std::uint8_t> cretes;    // peak level per step, 0 silence .. 255 full scale
  std::vector<double> temps;           // beat times in seconds, whole thousandths, increasing
  std::vector<std::uint8_t> forces;    // strength of each beat of `temps`, 89 .. 255
  bool operator==(const Analyse&) const = default;
};

// The step of `cretes` of every computed record, compared exactly by the stamp test.
inline constexpr double PAS_CRETES = 0.02;
// The version of the record this program writes.
inline constexpr std::uint32_t FORMAT_ANALYSE = 1;

}  // namespace analyse
