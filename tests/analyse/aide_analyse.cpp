// Running the peers of the analysis tests.
#include "aide_analyse.h"

#include <cstdio>
#include <cstdlib>

bool executer(const std::string& commande) { return std::system(commande.c_str()) == 0; }

std::string sortie_de(const std::string& commande) {
  std::string texte;
  FILE* f = ::popen(commande.c_str(), "r");
  if (f == nullptr) return texte;
  char tampon[4096];
  std::size_t n;
  while ((n = std::fread(tampon, 1, sizeof tampon, f)) > 0) texte.append(tampon, n);
  ::pclose(f);
  return texte;
}

std::string guillemets(std::string_view argument) {
  std::string q = "'";
  for (const char c : argument) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  q += '\'';
  return q;
}
