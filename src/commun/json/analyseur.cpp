// The JSON text reader: one pass over the bytes, building a value that keeps members in
// text order (duplicates included), the three kinds of numbers and the positions; failures
// carry the conventional message and the place where the reader stood.
#include <algorithm>
#include <cfloat>
#include <type_traits>
#include <utility>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "commun/json/valeur.h"
#include "commun/texte.h"

namespace json {

namespace {

bool chiffre(char c) { return c >= '0' && c <= '9'; }

int valeur_hexa(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The decimal exponent of the first non-zero digit of a well-formed JSON number; tells an
// underflow (negative) from an overflow when a conversion is out of range.
long exposant_premier_chiffre(std::string_view nombre) {
  std::size_t i = nombre[0] == '-' ? 1 : 0;
  long entiers = 0;
  long premier = 0;
  bool trouve = false;
  for (; i < nombre.size() && chiffre(nombre[i]); ++i, ++entiers) {
    if (!trouve && nombre[i] != '0') trouve = true, premier = -entiers;
  }
  long exposant = trouve ? premier + entiers - 1 : 0;
  if (i < nombre.size() && nombre[i] == '.') {
    for (long decimale = 1; ++i < nombre.size() && chiffre(nombre[i]); ++decimale) {
      if (!trouve && nombre[i] != '0') trouve = true, exposant = -decimale;
    }
  }
  if (i < nombre.size() && (nombre[i] == 'e' || nombre[i] == 'E')) {
    ++i;
    const bool negatif = nombre[i] == '-';
    if (nombre[i] == '-' || nombre[i] == '+') ++i;
    long e = 0;
    for (; i < nombre.size(); ++i) e = std::min(e * 10 + (nombre[i] - '0'), 1'000'000'000L);
    exposant += negatif ? -e : e;
  }
  return exposant;
}

class Analyseur {
 public:
  Analyseur(std::string_view texte, bool differer_la_plage) : t_(texte), differer_la_plage_(differer_la_plage) {}

  Valeur document() {
    sauter_espaces();
    if (fini()) throw erreur_suivant("EOF while parsing a value");
    Valeur v = valeur(0);
    sauter_espaces();
    if (!fini()) throw erreur_suivant("trailing characters");
    return v;
  }

 private:
  std::string_view t_;
  const bool differer_la_plage_;  // a number beyond the 64-bit range becomes HorsPlage
  std::size_t i_ = 0;
  // The line of i_ and the index where it starts: kept up to date by sauter_espaces, the
  // only place where a line break is read in well-formed text.
  std::uint32_t ligne_ = 1;
  std::size_t debut_ligne_ = 0;

  bool fini() const { return i_ >= t_.size(); }
  char courant() const { return t_[i_]; }
  Position ici() const { return {ligne_, static_cast<std::uint32_t>(i_ - debut_ligne_)}; }

  // The position of index j >= debut_ligne_, counting any line break not yet seen.
  Position position_de(std::size_t j) const {
    Position p{ligne_, 0};
    std::size_t debut = debut_ligne_;
    for (std::size_t k = debut_ligne_; k < j; ++k)
      if (t_[k] == '\n') ++p.ligne, debut = k + 1;
    p.colonne = static_cast<std::uint32_t>(j - debut);
    return p;
  }
  // A fault found having read up to i_.
  Erreur erreur_ici(const char* message) const { return Erreur(message, position_de(i_)); }
  // A fault found by looking at the byte at i_ (the position counts it).
  Erreur erreur_suivant(const char* message) const {
    return Erreur(message, position_de(std::min(i_ + 1, t_.size())));
  }

  void sauter_espaces() {
    while (!fini()) {
      const char c = courant();
      if (c == '\n') {
        ++ligne_;
        debut_ligne_ = i_ + 1;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        return;
      }
      ++i_;
    }
  }

  // A value starting at i_ (after white space, not at the end).
  Valeur valeur(int profondeur) {
    const Position debut = ici();
    Valeur v;
    switch (courant()) {
      case 'n': ++i_, mot("ull"); break;
      case 't': ++i_, mot("rue"), v = Valeur::de_booleen(true); break;
      case 'f': ++i_, mot("alse"), v = Valeur::de_booleen(false); break;
      case '-': ++i_, v = nombre(false); break;
      case '"': ++i_, v = Valeur::de_texte(texte()); break;
      case '[': v = tableau(profondeur); break;
      case '{': v = objet(profondeur); break;
      default:
        if (!chiffre(courant())) throw erreur_suivant("expected value");
        v = nombre(true);
    }
    v.debut = debut;
    v.fin = ici();
    return v;
  }

  void mot(std::string_view reste) {
    for (char attendu : reste) {
      if (fini()) throw erreur_ici("EOF while parsing a value");
      if (t_[i_++] != attendu) throw erreur_ici("expected ident");
    }
  }

  void entrer(int profondeur) const {
    if (profondeur + 1 > profondeur_maximale) throw erreur_suivant("recursion limit exceeded");
  }

  // Steps over the closing bracket and hands the container on (moved: the caller owns it).
  Valeur fermer(Valeur& v) {
    ++i_;
    return std::move(v);
  }

  Valeur tableau(int profondeur) {
    entrer(profondeur);
    ++i_;
    Valeur v = Valeur::tableau();
    sauter_espaces();
    if (fini()) throw erreur_suivant("EOF while parsing a list");
    if (courant() == ']') return fermer(v);
    for (;;) {
      v.elements.push_back(valeur(profondeur + 1));
      sauter_espaces();
      if (fini()) throw erreur_suivant("EOF while parsing a list");
      if (courant() == ']') return fermer(v);
      if (courant() != ',') throw erreur_suivant("expected `,` or `]`");
      ++i_;
      sauter_espaces();
      if (fini()) throw erreur_suivant("EOF while parsing a value");
      if (courant() == ']') throw erreur_suivant("trailing comma");
    }
  }

  Valeur objet(int profondeur) {
    entrer(profondeur);
    ++i_;
    Valeur v = Valeur::objet();
    sauter_espaces();
    if (fini()) throw erreur_suivant("EOF while parsing an object");
    if (courant() == '}') return fermer(v);
    if (courant() != '"') throw erreur_suivant("key must be a string");
    for (;;) {
      ++i_;
      Membre m;
      m.cle = texte();
      sauter_espaces();
      m.fin_cle = ici();
      if (fini()) throw erreur_suivant("EOF while parsing an object");
      if (courant() != ':') throw erreur_suivant("expected `:`");
      ++i_;
      sauter_espaces();
      if (fini()) throw erreur_suivant("EOF while parsing a value");
      m.valeur = valeur(profondeur + 1);
      v.membres.push_back(std::move(m));
      sauter_espaces();
      if (fini()) throw erreur_suivant("EOF while parsing an object");
      if (courant() == '}') return fermer(v);
      if (courant() != ',') throw erreur_suivant("expected `,` or `}`");
      ++i_;
      sauter_espaces();
      if (fini()) throw erreur_suivant("EOF while parsing a value");
      if (courant() == '}') throw erreur_suivant("trailing comma");
      if (courant() != '"') throw erreur_suivant("key must be a string");
    }
  }

  // The rest of a string whose opening quote was read.
  std::string texte() {
    std::string sortie;
    std::size_t morceau = i_;
    for (;;) {
      while (!fini() && courant() != '"' && courant() != '\\' && static_cast<unsigned char>(courant()) >= 0x20) ++i_;
      if (fini()) throw erreur_ici("EOF while parsing a string");
      sortie.append(t_.substr(morceau, i_ - morceau));
      const char c = t_[i_++];
      if (c == '"') break;
      if (c != '\\') throw erreur_ici("control character (\\u0000-\\u001F) found while parsing a string");
      echappement(sortie);
      morceau = i_;
    }
    if (!commun::utf8_valide(sortie)) throw erreur_ici("invalid unicode code point");
    return sortie;
  }

  void echappement(std::string& sortie) {
    if (fini()) throw erreur_ici("EOF while parsing a string");
    switch (t_[i_++]) {
      case '"': sortie += '"'; break;
      case '\\': sortie += '\\'; break;
      case '/': sortie += '/'; break;
      case 'b': sortie += '\b'; break;
      case 'f': sortie += '\f'; break;
      case 'n': sortie += '\n'; break;
      case 'r': sortie += '\r'; break;
      case 't': sortie += '\t'; break;
      case 'u': commun::ajouter_utf8(sortie, point_echappe()); break;
      default: throw erreur_ici("invalid escape");
    }
  }

  char32_t quatre_hexa() {
    if (t_.size() - i_ < 4) {
      i_ = t_.size();
      throw erreur_ici("EOF while parsing a string");
    }
    char32_t n = 0;
    for (int k = 0; k < 4; ++k) {
      const int h = valeur_hexa(t_[i_++]);
      if (h < 0) throw erreur_ici("invalid escape");
      n = (n << 4) | static_cast<char32_t>(h);
    }
    return n;
  }

  // The character of a \u escape whose "\u" was read, with its second half when it is a
  // surrogate pair.
  char32_t point_echappe() {
    const char32_t n = quatre_hexa();
    if (n >= 0xDC00 && n <= 0xDFFF) throw erreur_ici("lone leading surrogate in hex escape");
    if (n < 0xD800 || n > 0xDBFF) return n;
    for (char attendu : {'\\', 'u'}) {
      if (fini()) throw erreur_ici("EOF while parsing a string");
      if (t_[i_++] != attendu) throw erreur_ici("unexpected end of hex escape");
    }
    const char32_t n2 = quatre_hexa();
    if (n2 < 0xDC00 || n2 > 0xDFFF) throw erreur_ici("lone leading surrogate in hex escape");
    return 0x10000 + ((n - 0xD800) << 10) + (n2 - 0xDC00);
  }

  // A number whose sign, if any, was read.
  Valeur nombre(bool positif) {
    const std::size_t debut = positif ? i_ : i_ - 1;
    if (fini()) throw erreur_ici("EOF while parsing a value");
    const char premier = t_[i_++];
    if (premier == '0') {
      if (!fini() && chiffre(courant())) throw erreur_suivant("invalid number");
    } else if (chiffre(premier)) {
      while (!fini() && chiffre(courant())) ++i_;
    } else {
      throw erreur_ici("invalid number");
    }
    bool entier = true;
    if (!fini() && courant() == '.') {
      entier = false;
      ++i_;
      if (fini()) throw erreur_suivant("EOF while parsing a value");
      if (!chiffre(courant())) throw erreur_suivant("invalid number");
      while (!fini() && chiffre(courant())) ++i_;
    }
    if (!fini() && (courant() == 'e' || courant() == 'E')) {
      entier = false;
      ++i_;
      if (!fini() && (courant() == '+' || courant() == '-')) ++i_;
      if (fini()) throw erreur_ici("EOF while parsing a value");
      if (!chiffre(t_[i_++])) throw erreur_ici("invalid number");
      while (!fini() && chiffre(courant())) ++i_;
    }
    const std::string_view ecrit = t_.substr(debut, i_ - debut);
    if (entier) {
      if (auto v = nombre_entier(ecrit, positif)) return *v;
    }
    if (differer_la_plage_ && depasse_64_bits(ecrit)) return Valeur::hors_plage(std::string(ecrit));
    Valeur v = Valeur::de_reel(reel<double>(ecrit));
    v.reel32 = reel<float>(ecrit);
    return v;
  }

  // A whole number that fits its integer kind; nothing when it must be a real. "-0" is the
  // real -0.0, and a negative number below the 64-bit range is a real.
  static std::optional<Valeur> nombre_entier(std::string_view ecrit, bool positif) {
    const std::string_view chiffres = positif ? ecrit : ecrit.substr(1);
    std::uint64_t n = 0;
    const auto r = std::from_chars(chiffres.data(), chiffres.data() + chiffres.size(), n);
    if (r.ec != std::errc{}) return std::nullopt;
    if (positif) return Valeur::de_entier(n);
    constexpr std::uint64_t limite = std::uint64_t{1} << 63;
    if (n == 0 || n > limite) return std::nullopt;
    if (n == limite) return Valeur::de_entier_signe(std::numeric_limits<std::int64_t>::min());
    return Valeur::de_entier_signe(-static_cast<std::int64_t>(n));
  }

  // Whether a well-formed number lies beyond the range of 64-bit reals (not merely too small).
  static bool depasse_64_bits(std::string_view ecrit) {
    double r = 0;
    const auto res = std::from_chars(ecrit.data(), ecrit.data() + ecrit.size(), r);
    return res.ec == std::errc::result_out_of_range && exposant_premier_chiffre(ecrit) >= 0;
  }

  // The nearest real of type R. Beyond the 64-bit range the number fails; beyond the 32-bit
  // range a 32-bit real takes the largest finite value of its sign. Too small gives zero.
  template <class R>
  R reel(std::string_view ecrit) const {
    R r = 0;
    const auto res = std::from_chars(ecrit.data(), ecrit.data() + ecrit.size(), r);
    const bool negatif = ecrit[0] == '-';
    if (res.ec == std::errc::result_out_of_range) {
      if (exposant_premier_chiffre(ecrit) < 0) return negatif ? -R{0} : R{0};
      if constexpr (std::is_same_v<R, float>) return negatif ? -FLT_MAX : FLT_MAX;
      throw erreur_ici("number out of range");
    }
    if (res.ec != std::errc{} || !std::isfinite(r)) throw erreur_ici("number out of range");
    return r;
  }
};

}  // namespace

Valeur analyser(std::string_view texte) { return Analyseur(texte, false).document(); }

Valeur analyser_en_differant_la_plage(std::string_view texte) { return Analyseur(texte, true).document(); }

}  // namespace json
