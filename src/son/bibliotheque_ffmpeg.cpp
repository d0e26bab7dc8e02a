// Loading FFmpeg's libraries by their sonames and taking the decoders' functions from them.
#include "son/bibliotheque_ffmpeg.h"

#include <dlfcn.h>

namespace son {
namespace {

std::string soname(const char* nom, int majeure) { return "lib" + std::string(nom) + ".so." + std::to_string(majeure); }

std::string texte_absent(const std::string& fichier) {
  return "décodage de la musique impossible : la bibliothèque " + fichier +
         " de FFmpeg est introuvable (installez FFmpeg)";
}

std::string texte_incomplet(const std::string& fichier, const char* fonction) {
  return "décodage de la musique impossible : la bibliothèque " + fichier + " de FFmpeg n’a pas la fonction " +
         fonction;
}

struct Chargement {
  Ffmpeg table;
  std::optional<std::string> absent;
};

const Chargement& chargement() {
  static const Chargement c = [] {
    Chargement c;
    c.absent = charger_ffmpeg(fichiers_ffmpeg(), c.table);
    // FFmpeg's own messages would go to the standard error output: its failures come back
    // to the decoders as values.
    if (!c.absent) c.table.av_log_set_level(AV_LOG_QUIET);
    return c;
  }();
  return c;
}

}  // namespace

FichiersFfmpeg fichiers_ffmpeg() {
  return {soname("avutil", LIBAVUTIL_VERSION_MAJOR), soname("swresample", LIBSWRESAMPLE_VERSION_MAJOR),
          soname("avcodec", LIBAVCODEC_VERSION_MAJOR), soname("avformat", LIBAVFORMAT_VERSION_MAJOR)};
}

// Each library is opened on its own (RTLD_LOCAL) and each function is taken from the one that
// holds it.
std::optional<std::string> charger_ffmpeg(const FichiersFfmpeg& fichiers, Ffmpeg& table) {
  enum { avutil, swresample, avcodec, avformat };
  std::array<void*, 4> poignees{};
  for (std::size_t i = 0; i < fichiers.size(); ++i) {
    poignees[i] = dlopen(fichiers[i].c_str(), RTLD_NOW | RTLD_LOCAL);
    if (poignees[i] == nullptr) return texte_absent(fichiers[i]);
  }
#define SON_LIER_FFMPEG(bibliotheque, nom)                                                  \
  table.nom = reinterpret_cast<decltype(&::nom)>(dlsym(poignees[bibliotheque], #nom));       \
  if (table.nom == nullptr) return texte_incomplet(fichiers[bibliotheque], #nom);
  SON_FONCTIONS_FFMPEG(SON_LIER_FFMPEG)
#undef SON_LIER_FFMPEG
  return std::nullopt;
}

const std::string* ffmpeg_absent() {
  const Chargement& c = chargement();
  return c.absent ? &*c.absent : nullptr;
}

const Ffmpeg& ffmpeg() { return chargement().table; }

}  // namespace son
