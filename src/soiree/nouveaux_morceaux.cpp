// Titles of new pieces and their place in the evening.
#include "soiree/nouveaux_morceaux.h"

#include <algorithm>
#include <vector>

#include "commun/texte.h"

namespace soiree {

namespace {

// Plain ASCII ranges, so the answer depends neither on the locale nor on the sign of char.
bool alphanumerique_ascii(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string_view sans_extension(std::string_view nom) {
  const std::size_t point = nom.rfind('.');
  // A name whose only dot comes first, such as ".mp3", is kept whole rather than emptied.
  if (point == std::string_view::npos || point == 0) return nom;
  const std::string_view extension = nom.substr(point + 1);
  // Only one to five ASCII letters or digits count as an extension: "Valse.flac" gives "Valse",
  // but "Mr. Smith" stays, its last part holding a space.
  if (extension.empty() || extension.size() > 5) return nom;
  if (!std::all_of(extension.begin(), extension.end(), alphanumerique_ascii)) return nom;
  return nom.substr(0, point);
}

// The words separated by Unicode white space, joined by single spaces.
std::string mots_joints(std::string_view texte) {
  std::string sortie;
  bool espace_en_attente = false;
  for (std::size_t i = 0; i < texte.size();) {
    const auto lu = commun::decoder_utf8(texte, i);
    // A byte that does not decode is copied alone, so the loop still advances.
    const std::size_t longueur = lu ? lu->longueur : 1;
    if (lu && commun::espace_unicode(lu->point)) {
      // The space is only noted here and written when another word follows, which leaves none at
      // either end.
      espace_en_attente = !sortie.empty();
    } else {
      if (espace_en_attente) sortie += ' ';
      espace_en_attente = false;
      sortie.append(texte.substr(i, longueur));
    }
    i += longueur;
  }
  return sortie;
}

std::string_view sans_espaces_au_debut(std::string_view texte) {
  std::size_t i = 0;
  while (i < texte.size()) {
    const auto lu = commun::decoder_utf8(texte, i);
    if (!lu || !commun::espace_unicode(lu->point)) break;
    i += lu->longueur;
  }
  return texte.substr(i);
}

// The title without a leading track number ("03 - ", "12. "), when something follows it.
std::string_view sans_numero(std::string_view texte) {
  std::size_t chiffres = 0;
  while (chiffres < texte.size() && texte[chiffres] >= '0' && texte[chiffres] <= '9') ++chiffres;
  // Four digits are taken as part of the title: "1999 - Live" stays whole.
  if (chiffres < 1 || chiffres > 3) return texte;
  const std::string_view apres = sans_espaces_au_debut(texte.substr(chiffres));
  if (apres.empty() || (apres[0] != '-' && apres[0] != '.')) return texte;
  const std::string_view reste = sans_espaces_au_debut(apres.substr(1));
  // "03 - Valse" gives "Valse", while "12." has nothing after the dot and is kept.
  return reste.empty() ? texte : reste;
}

}  // namespace

std::string titre_de_musique(std::string_view nom) {
  std::string texte(sans_extension(nom));
  // Done before the words are joined, so that runs of underscores shrink to one space:
  // "03_-_Ma__valse.mp3" becomes "03 - Ma valse", then "Ma valse".
  std::replace(texte.begin(), texte.end(), '_', ' ');
  texte = mots_joints(texte);
  const std::string titre = commun::couper_texte(commun::premiers_caracteres(sans_numero(texte), 60), 60);
  // "___.mp3" leaves no word, so the title falls back on the name as given, extension included.
  if (titre.empty()) return commun::premiers_caracteres(nom, 60);
  return titre;
}

std::size_t index_d_insertion(std::optional<std::int64_t> apres, std::size_t n) {
  if (!apres) return n;
  if (*apres < 0 || n == 0) return 0;
  // With n at 3, `apres` 0 gives 1, and both 2 and 9 give 3. The empty list has already returned,
  // so n - 1 cannot wrap, and limiting before adding 1 avoids an overflow.
  const std::uint64_t dernier = n - 1;
  return static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(*apres), dernier)) + 1;
}

}  // namespace soiree
