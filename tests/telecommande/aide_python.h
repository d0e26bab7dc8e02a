// Runs a small Python 3 program and gives back what it printed: the reference for the hashes
// and the proof, computed by Python's own library.
#pragma once
#include <string>
#include <vector>

// The lines printed by `python3 -c programme` under PYTHONHASHSEED=0.
std::vector<std::string> lignes_python(const std::string& programme);
