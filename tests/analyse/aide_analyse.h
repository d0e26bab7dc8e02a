// Helpers of the analysis tests: running the real peers (python3, sox, lame, flac, ffmpeg,
// aubio) and reading what they print.
#pragma once
#include <string>
#include <string_view>

#include "../donnees/aide_dossier.h"

// Runs a shell command line built by the test (never from outside input); true on exit 0.
bool executer(const std::string& commande);
// What the command prints on its standard output ("" when it cannot run).
std::string sortie_de(const std::string& commande);
// The argument quoted for the shell.
std::string guillemets(std::string_view argument);
