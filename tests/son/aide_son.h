// Test helpers of the sound subsystem: temporary folders, commands run without a shell
// string, fixtures made by sox, lame, flac and ffmpeg (each made once per test program), and
// the reference decode of `ffmpeg -f s16le`.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace essai {

class Dossier {
 public:
  Dossier();
  ~Dossier();
  Dossier(const Dossier&) = delete;
  Dossier& operator=(const Dossier&) = delete;
  const std::filesystem::path& chemin() const { return chemin_; }
  std::filesystem::path operator/(std::string_view nom) const { return chemin_ / std::string(nom); }

 private:
  std::filesystem::path chemin_;
};

// Runs a program with its arguments (no shell); answers its exit code. Standard output goes
// to `sortie` when given.
int lancer(const std::vector<std::string>& arguments, const std::filesystem::path& sortie = {});

void ecrire(const std::filesystem::path& chemin, std::string_view octets);
std::string lire(const std::filesystem::path& chemin);

// The fixtures, made once per test program in a shared temporary folder:
// 6 s at 44100 Hz, stereo, a rising sweep on the left, another on the right, as WAV, FLAC,
// MP3 (lame, 128 kb/s, with its LAME header), M4A (ffmpeg's AAC) and M4A with ALAC.
// "balayage.wav", ".flac", ".mp3", ".m4a", "balayage_alac.m4a"
std::filesystem::path fixture(std::string_view nom);

// The reference decode: `ffmpeg -i f -f s16le -` (the file's own rate and channels).
std::vector<std::int16_t> decode_ffmpeg(const std::filesystem::path& fichier);

}  // namespace essai
