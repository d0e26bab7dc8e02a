// Loading FFmpeg on first use: the real libraries give every function the decoders call; a
// library that cannot be found, or that lacks a function, gives its French text and no table.
#include <gtest/gtest.h>

#include "son/bibliotheque_ffmpeg.h"

namespace {

TEST(BibliothequeFfmpeg, LesVraiesBibliothequesDonnentChaqueFonction) {
  son::Ffmpeg table;
  EXPECT_EQ(son::charger_ffmpeg(son::fichiers_ffmpeg(), table), std::nullopt);
#define VERIFIER(bibliotheque, nom) EXPECT_NE(table.nom, nullptr) << #nom;
  SON_FONCTIONS_FFMPEG(VERIFIER)
#undef VERIFIER
  EXPECT_EQ(son::ffmpeg_absent(), nullptr);
}

TEST(BibliothequeFfmpeg, CeQuiManqueEstDitEnFrancais) {
  const son::FichiersFfmpeg vrais = son::fichiers_ffmpeg();
  struct Cas {
    std::size_t place;
    std::string fichier;
    std::string texte;
  };
  const Cas cas[] = {
      {0, "libavutil.so.999",
       "décodage de la musique impossible : la bibliothèque libavutil.so.999 de FFmpeg est introuvable (installez "
       "FFmpeg)"},
      {3, "libavformat.so.999",
       "décodage de la musique impossible : la bibliothèque libavformat.so.999 de FFmpeg est introuvable (installez "
       "FFmpeg)"},
      // avutil in avformat's place: the first avformat function is not there.
      {3, vrais[0],
       "décodage de la musique impossible : la bibliothèque " + vrais[0] +
           " de FFmpeg n’a pas la fonction av_find_best_stream"},
  };
  for (const Cas& c : cas) {
    son::FichiersFfmpeg fichiers = vrais;
    fichiers[c.place] = c.fichier;
    son::Ffmpeg table;
    EXPECT_EQ(son::charger_ffmpeg(fichiers, table), c.texte) << c.fichier;
  }
}

}  // namespace
