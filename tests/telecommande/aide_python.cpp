/*
 * Writes the program to a script in the temporary folder, runs it with python3 and cuts its
 * standard output into lines. The process id in the name keeps two test processes apart; calls
 * within one process share the file, so they must not overlap.
 */
#include "aide_python.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

std::vector<std::string> lignes_python(const std::string& programme) {
  const std::filesystem::path script =
      std::filesystem::temp_directory_path() / ("orvanel-essai-" + std::to_string(getpid()) + ".py");
  {
    // The enclosing block closes the file, so the text is flushed before python3 reads it.
    std::ofstream f(script);
    f << programme;
  }
  const std::string commande = "PYTHONHASHSEED=0 python3 " + script.string();
  FILE* sortie = popen(commande.c_str(), "r");
  if (sortie == nullptr) throw std::runtime_error("python3 ne démarre pas");
  std::string texte;
  char tampon[4096];
  std::size_t n = 0;
  while ((n = fread(tampon, 1, sizeof tampon, sortie)) > 0) texte.append(tampon, n);
  pclose(sortie);
  std::filesystem::remove(script);
  std::vector<std::string> lignes;
  std::istringstream flux(texte);
  for (std::string l; std::getline(flux, l);) lignes.push_back(l);
  return lignes;
}
