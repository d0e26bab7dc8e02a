// Documents the tests share: a small document that uses every key of the file.
#pragma once
#include <filesystem>
#include <string>

#include "donnees/donnees.h"

// A small document holding every key: two lamps (one an older model, one with copies), a
// removed lamp, a user's lamp type with a button and gaits, a scene of two lamps given out
// of order, an ambiance and a trashed one, a fade of 0.1, a kept colour, plan places, a
// listening choice, a gait and a synchro choice that differs from the default.
donnees::Donnees petit_document();

// The fixture file of that name beside the tests.
std::filesystem::path fixture(const std::string& nom);
