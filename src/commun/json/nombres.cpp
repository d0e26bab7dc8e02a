// Shortest decimal digits of reals (std::to_chars) and their plain or exponent layouts.
#include "commun/json/nombres.h"

#include <charconv>
#include <cstdlib>

namespace json {

namespace {

// Splits the scientific form "-d.ddde±x" that to_chars gives into digits and exponent.
Decimal depuis_scientifique(const char* debut, const char* fin) {
  Decimal d;
  const char* p = debut;
  if (*p == '-') d.negatif = true, ++p;
  for (; p < fin && *p != 'e'; ++p)
    if (*p != '.') d.chiffres += *p;
  // from_chars accepts a minus sign but not a plus, so the plus of "1.5e+20" is stepped over
  // before the exponent is read as 20.
  if (p < fin) {
    ++p;
    std::from_chars(*p == '+' ? p + 1 : p, fin, d.exposant);
  }
  return d;
}

// Called without a precision, to_chars gives the shortest digits that read back to the same R. The
// type therefore matters: 0.1f kept as a float gives "1" with exponent -1, while widened to double
// it would give many more digits.
template <class R>
Decimal decimal_de(R r) {
  char texte[64];
  const auto res = std::to_chars(texte, texte + sizeof texte, r, std::chars_format::scientific);
  return depuis_scientifique(texte, res.ptr);
}

}  // namespace

Decimal decimal_court(float f) { return decimal_de(f); }
Decimal decimal_court(double d) { return decimal_de(d); }

std::string notation_ordinaire(const Decimal& d) {
  std::string s = d.negatif ? "-" : "";
  const int n = static_cast<int>(d.chiffres.size());
  if (d.exposant < 0) {
    s += "0.";
    // "1" with exponent -6 takes five zeros after the point: "0.000001".
    s.append(static_cast<std::size_t>(-d.exposant - 1), '0');
    s += d.chiffres;
  } else if (d.exposant + 1 >= n) {
    s += d.chiffres;
    // "15" with exponent 20 needs 21 digits before the point, so 19 zeros are added.
    s.append(static_cast<std::size_t>(d.exposant + 1 - n), '0');
    s += ".0";
  } else {
    // The point falls inside the digits: "125" with exponent 1 gives "12.5".
    s.append(d.chiffres, 0, static_cast<std::size_t>(d.exposant + 1));
    s += '.';
    s.append(d.chiffres, static_cast<std::size_t>(d.exposant + 1));
  }
  return s;
}

std::string notation_exposant(const Decimal& d) {
  std::string s = d.negatif ? "-" : "";
  s += d.chiffres[0];
  if (d.chiffres.size() > 1) {
    s += '.';
    s.append(d.chiffres, 1);
  }
  s += d.exposant < 0 ? "e-" : "e+";
  s += std::to_string(std::abs(d.exposant));
  return s;
}

std::string notation_bornee(const Decimal& d, int min, int max) {
  if (d.exposant >= min && d.exposant <= max) return notation_ordinaire(d);
  return notation_exposant(d);
}

}  // namespace json
