// A JSON value as the reader gives it (members in text order with their duplicates, the
// three kinds of numbers, positions in the text), the reader's failure, and the bridges to
// the value trees of answers and events.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace json {

// A place in a JSON text: 1-based line, and the number of bytes read on that line.
// Line 0 means unknown (a value that did not come from a text).
struct Position {
  std::uint32_t ligne = 0, colonne = 0;
  bool connue() const { return ligne != 0; }
  bool operator==(const Position&) const = default;
};

struct Membre;

struct Valeur {
  // HorsPlage: a number beyond the 64-bit range (its digits in `texte`), which only
  // `analyser_en_differant_la_plage` keeps; no reader takes it as a number.
  enum class Sorte : std::uint8_t {
    Nul, Booleen, Entier /*whole >= 0*/, EntierNegatif, Reel, Texte, Tableau, Objet, HorsPlage
  };
  Sorte sorte = Sorte::Nul;
  bool booleen = false;
  std::uint64_t entier = 0;
  std::int64_t entier_negatif = 0;
  double reel = 0;
  // The nearest 32-bit real of the number as written (read from text, straight from the
  // decimal digits, so that the shortest digits of a 32-bit real always read back to it);
  // a finite number beyond the 32-bit range gives the largest 32-bit real of its sign.
  float reel32 = 0;
  std::string texte;
  std::vector<Valeur> elements;
  std::vector<Membre> membres;
  Position debut;  // where the reader stood just before this value's first character
  Position fin;    // where the reader stood right after this value

  // The last member with that key, or nullptr.
  const Valeur* membre(std::string_view cle) const;

  bool est_nul() const { return sorte == Sorte::Nul; }
  bool est_booleen() const { return sorte == Sorte::Booleen; }
  bool est_entier() const { return sorte == Sorte::Entier || sorte == Sorte::EntierNegatif; }
  bool est_nombre() const { return est_entier() || sorte == Sorte::Reel; }
  bool est_texte() const { return sorte == Sorte::Texte; }
  bool est_tableau() const { return sorte == Sorte::Tableau; }
  bool est_objet() const { return sorte == Sorte::Objet; }
  bool est_hors_plage() const { return sorte == Sorte::HorsPlage; }
  // Any number as a 64-bit real (0 for other kinds).
  double nombre() const;

  static Valeur nul();
  static Valeur de_booleen(bool b);
  static Valeur de_entier(std::uint64_t n);
  static Valeur de_entier_signe(std::int64_t n);  // a negative number keeps the negative kind
  static Valeur de_reel(double r);
  static Valeur de_texte(std::string t);
  static Valeur hors_plage(std::string chiffres);
  // (No default arguments here: Membre is not complete yet.)
  static Valeur tableau();
  static Valeur tableau(std::vector<Valeur> elements);
  static Valeur objet();
  static Valeur objet(std::vector<Membre> membres);
};

struct Membre {
  std::string cle;
  Position fin_cle;  // where the reader stood when it had read the key (and the space after it)
  Valeur valeur;
};

// Equality of content: kinds, values, keys and order; positions are ignored. Two reals are
// equal when their 64-bit values are (so NaN differs from itself).
bool operator==(const Valeur& a, const Valeur& b);
bool operator==(const Membre& a, const Membre& b);

// The reader's failure. what() is the message, followed by " at line L column C" when the
// position is known.
class Erreur : public std::runtime_error {
 public:
  explicit Erreur(std::string message, Position position = {});
  const std::string& message() const { return message_; }
  Position position() const { return position_; }

 private:
  std::string message_;
  Position position_;
};

// A 64-bit real as the nearest 32-bit one; a finite value beyond the 32-bit range gives the
// largest finite 32-bit real of its sign (never an infinity that could not be written back).
float f32_sature(double d);

// Reads a whole JSON text: one value followed only by spaces, tabs, line feeds and carriage
// returns. Strings must be UTF-8; nesting deeper than 128 levels fails. Throws Erreur.
Valeur analyser(std::string_view texte);

// Reads like `analyser`, except that a number beyond the 64-bit range (1e400) does not fail
// the text: it becomes a HorsPlage value, which every reader refuses with "number out of
// range" at its place. So it fails a reading only where a reader takes it, and a key that a
// record skips is skipped whatever its value.
Valeur analyser_en_differant_la_plage(std::string_view texte);

// The deepest nesting of arrays and objects that a reader accepts.
inline constexpr int profondeur_maximale = 128;

// The value as a value tree holds it: of two equal keys only the last one is kept, the keys
// of every object in byte order, no positions.
Valeur comme_arbre(const Valeur& v);

// To and from the value trees of answers and events (objects keyed in byte order). A
// nlohmann value nested deeper than 128 levels fails with "recursion limit exceeded", one
// holding a real that is not finite with "number out of range".
nlohmann::json vers_nlohmann(const Valeur& v);
Valeur depuis_nlohmann(const nlohmann::json& j);

}  // namespace json
