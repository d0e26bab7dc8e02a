// The request reader: a counting limiter and a small buffer over the source, then the
// request line, the head and the body, in that order.
#include "telecommande/lecture_requete.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commun/texte.h"

namespace telecommande {
namespace {

// The source behind the 32768-byte limiter and the 8192-byte buffer.
class LecteurTamponne {
 public:
  explicit LecteurTamponne(SourceOctets& source) : source_(source), tampon_(taille_tampon_requete) {}

  // Bytes up to and including the first LF, or up to the end of what the limiter lets
  // through; nothing when the source fails.
  std::optional<std::string> lire_ligne() {
    std::string ligne;
    for (;;) {
      if (!remplir()) return std::nullopt;
      if (debut_ == fin_) return ligne;
      const char* d = tampon_.data() + debut_;
      const char* f = tampon_.data() + fin_;
      const char* lf = std::find(d, f, '\n');
      const char* jusqua = lf == f ? f : lf + 1;
      ligne.append(d, jusqua);
      debut_ += static_cast<std::size_t>(jusqua - d);
      if (lf != f) return ligne;
    }
  }

  // Exactly `n` bytes, or nothing when the source fails or ends first.
  std::optional<std::string> lire_exactement(std::size_t n) {
    std::string octets;
    octets.reserve(n);
    while (octets.size() < n) {
      if (!remplir() || debut_ == fin_) return std::nullopt;
      const std::size_t pris = std::min(n - octets.size(), fin_ - debut_);
      octets.append(tampon_.data() + debut_, pris);
      debut_ += pris;
    }
    return octets;
  }

  bool tampon_vide() const { return debut_ == fin_; }

 private:
  // Refills an empty buffer; false when the source fails. An empty buffer afterwards means
  // the end: of the connection, or of what the limiter lets through.
  bool remplir() {
    if (debut_ != fin_ || restant_ == 0) return true;
    const std::size_t demande = std::min(tampon_.size(), restant_);
    const auto lus = source_.lire(std::span<char>(tampon_.data(), demande));
    if (!lus) return false;
    const std::size_t n = std::min(*lus, demande);
    restant_ -= n;
    debut_ = 0;
    fin_ = n;
    return true;
  }

  SourceOctets& source_;
  std::vector<char> tampon_;
  std::size_t debut_ = 0, fin_ = 0;
  std::size_t restant_ = octets_requete_maximum;
};

// The words of a valid UTF-8 line, split at runs of Unicode white space.
std::vector<std::string_view> mots(std::string_view ligne) {
  std::vector<std::string_view> resultat;
  std::size_t i = 0, debut_mot = 0;
  bool dans_mot = false;
  while (i < ligne.size()) {
    const auto lu = commun::decoder_utf8(ligne, i);
    const std::size_t longueur = lu ? lu->longueur : 1;
    const bool espace = lu && commun::espace_unicode(lu->point);
    if (espace && dans_mot) resultat.push_back(ligne.substr(debut_mot, i - debut_mot));
    if (!espace && !dans_mot) debut_mot = i;
    dans_mot = !espace;
    i += longueur;
  }
  if (dans_mot) resultat.push_back(ligne.substr(debut_mot));
  return resultat;
}

std::string_view sans_fin_de_ligne(std::string_view ligne) {
  while (!ligne.empty() && (ligne.back() == '\n' || ligne.back() == '\r')) ligne.remove_suffix(1);
  return ligne;
}

std::string en_minuscules_ascii(std::string_view texte) {
  std::string s(texte);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The request line into method, path and parameters; false with fewer than two words.
bool lire_ligne_requete(std::string_view ligne, RequeteTelephone& requete) {
  const auto m = mots(ligne);
  if (m.size() < 2) return false;
  requete.methode = std::string(m[0]);
  const std::string_view cible = m[1];
  const std::size_t question = cible.find('?');
  requete.chemin = std::string(cible.substr(0, question));
  if (question != std::string_view::npos) requete.parametres = std::string(cible.substr(question + 1));
  return true;
}

struct Entete {
  std::optional<std::uint64_t> longueur;  // 0 when absent
  bool invalide = false;
};

// One header line (without its line end) applied to the request and the head's state.
void lire_entete(std::string_view ligne, RequeteTelephone& requete, Entete& entete) {
  const std::size_t deux_points = ligne.find(':');
  if (deux_points == std::string_view::npos) return;
  const std::string nom = en_minuscules_ascii(commun::rogner_espaces(ligne.substr(0, deux_points)));
  const std::string_view valeur = commun::rogner_espaces(ligne.substr(deux_points + 1));
  if (nom == "x-jeton") {
    if (!valeur.empty()) requete.jeton = std::string(valeur);
  } else if (nom == "content-length") {
    entete.longueur = lire_longueur_contenu(valeur);
    if (!entete.longueur) entete.invalide = true;
  }
}

}  // namespace

std::optional<std::uint64_t> lire_longueur_contenu(std::string_view valeur) {
  if (!valeur.empty() && valeur.front() == '+') valeur.remove_prefix(1);
  if (valeur.empty() || valeur.front() < '0' || valeur.front() > '9') return std::nullopt;
  std::uint64_t n = 0;
  const auto [fin, erreur] = std::from_chars(valeur.data(), valeur.data() + valeur.size(), n);
  if (erreur != std::errc() || fin != valeur.data() + valeur.size()) return std::nullopt;
  return n;
}

LectureRequete lire_requete(SourceOctets& source) {
  LecteurTamponne lecteur(source);
  RequeteTelephone requete;
  const auto premiere = lecteur.lire_ligne();
  if (!premiere || !commun::utf8_valide(*premiere) || !lire_ligne_requete(*premiere, requete)) return {};
  std::uint64_t longueur = 0;
  for (;;) {
    const auto ligne = lecteur.lire_ligne();
    if (!ligne || ligne->empty() || !commun::utf8_valide(*ligne)) return {};
    const std::string_view contenu = sans_fin_de_ligne(*ligne);
    if (contenu.empty()) break;
    Entete entete;
    lire_entete(contenu, requete, entete);
    if (entete.invalide) return {};
    if (entete.longueur) longueur = *entete.longueur;
  }
  if (longueur > longueur_corps_maximum) return {};
  auto corps = lecteur.lire_exactement(static_cast<std::size_t>(longueur));
  if (!corps) return {};
  requete.corps = std::move(*corps);
  return {std::move(requete), !lecteur.tampon_vide()};
}

}  // namespace telecommande
