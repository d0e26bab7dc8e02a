// The decoder choice by the file's first bytes, the opening, and the length for the imports.
#include "son/musique.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "commun/fichiers.h"
#include "son/dossier_musiques.h"

namespace son {
namespace {

// Reads from `debut` until `n` bytes are read or the file ends; the count read, or the errno
// as a negative number.
long lire_au_plus(int fd, unsigned char* tampon, std::size_t n, off_t debut) {
  std::size_t lu = 0;
  while (lu < n) {
    // pread leaves the descriptor's own offset alone, so choosing a decoder does not move the
    // place where the file is read next.
    const ssize_t r = ::pread(fd, tampon + lu, n - lu, debut + static_cast<off_t>(lu));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -errno;
    }
    if (r == 0) break;
    lu += static_cast<std::size_t>(r);
  }
  return static_cast<long>(lu);
}

// Checks no length: the caller must hold at least as many bytes as the text, hence the tests on
// the count read before each call.
bool egal(const unsigned char* octets, const char* texte) { return std::memcmp(octets, texte, std::strlen(texte)) == 0; }

}  // namespace

double en_secondes(Duree d) {
  // The whole seconds are split off first: 2.5 s gives 2 + 500000000 / 1e9.
  const auto secondes = std::chrono::duration_cast<std::chrono::seconds>(d);
  return static_cast<double>(secondes.count()) + static_cast<double>((d - secondes).count()) / 1e9;
}

OuEchec<SorteDecodeur> choisir_decodeur(const FichierOuvert& fichier) {
  std::array<unsigned char, 12> tete{};
  const long n = lire_au_plus(fichier.fd(), tete.data(), tete.size(), 0);
  if (n < 0) return Echec{commun::message_systeme(static_cast<int>(-n))};
  if (n >= 8 && egal(tete.data() + 4, "ftyp")) return SorteDecodeur::Musique;
  if (n < 4) return SorteDecodeur::General;
  if (n >= 10 && egal(tete.data(), "ID3")) {
    // Each byte gives its low 7 bits: 0, 0, 2, 1 make 2 * 128 + 1 = 257, so the audio is looked
    // for at 267, or at 277 with the footer flag.
    const long taille = (static_cast<long>(tete[6] & 0x7F) << 21) | (static_cast<long>(tete[7] & 0x7F) << 14) |
                        (static_cast<long>(tete[8] & 0x7F) << 7) | static_cast<long>(tete[9] & 0x7F);
    const long audio = taille + ((tete[5] & 16) != 0 ? 20 : 10);
    std::array<unsigned char, 4> marque{};
    const long m = lire_au_plus(fichier.fd(), marque.data(), marque.size(), audio);
    if (m < 0) return Echec{commun::message_systeme(static_cast<int>(-m))};
    // A tag that claims to reach past the end of the file leaves fewer than 4 bytes to read, which
    // gives General and not an error.
    return m == 4 && egal(marque.data(), "fLaC") ? SorteDecodeur::Musique : SorteDecodeur::General;
  }
  return egal(tete.data(), "fLaC") ? SorteDecodeur::Musique : SorteDecodeur::General;
}

OuEchec<std::unique_ptr<SourceEchantillons>> ouvrir_musique(FichierOuvert fichier) {
  const auto sorte = choisir_decodeur(fichier);
  if (auto* e = std::get_if<Echec>(&sorte)) return *e;
  return ouvrir_decodeur(std::move(fichier), std::get<SorteDecodeur>(sorte));
}

OuEchec<std::optional<double>> duree_musique(const std::filesystem::path& chemin) {
  const std::string nom = nom_de_fichier(chemin);
  auto fichier = FichierOuvert::ouvrir(chemin);
  if (std::holds_alternative<Echec>(fichier)) return Echec{"Musique introuvable (" + nom + ")."};
  auto source = ouvrir_musique(std::move(std::get<FichierOuvert>(fichier)));
  // The cause found by ouvrir_musique is dropped for this one text, be it a read failure or a
  // decoder's refusal.
  if (std::holds_alternative<Echec>(source))
    return Echec{"Cette musique ne se lit pas (" + nom + ") : choisissez un MP3, un WAV, un M4A ou un FLAC."};
  const auto duree = std::get<std::unique_ptr<SourceEchantillons>>(source)->duree_totale();
  // An empty optional is a success: the file opened, but its length is unknown.
  if (!duree) return std::optional<double>{};
  return std::optional<double>{en_secondes(*duree)};
}

}  // namespace son
