// Decimal forms of reals: the shortest digits that read back to the same value, laid out in
// plain or exponent notation.
#pragma once
#include <string>

namespace json {

// A real as sign, shortest significant digits ("15" for 1.5e20) and the decimal exponent
// of the first digit (20). Only for finite values.
struct Decimal {
  bool negatif = false;
  std::string chiffres;
  int exposant = 0;
};

Decimal decimal_court(float f);
Decimal decimal_court(double d);

// Plain notation, always with a point and at least one digit after it: "2.0", "0.000001".
std::string notation_ordinaire(const Decimal& d);

// Exponent notation: "1e-7", "1.5e+20" (sign always, no leading zeros).
std::string notation_exposant(const Decimal& d);

// Plain notation when the exponent lies in [min, max], else exponent notation.
std::string notation_bornee(const Decimal& d, int min, int max);

}  // namespace json
