// The PC's name as the phones see it (greeting and discovery answer).
#pragma once
#include <optional>
#include <string>

namespace telecommande {

// `computername` when given and valid UTF-8 (an empty value stays empty); else "PC".
std::string choisir_nom_du_pc(const std::optional<std::string>& computername);

// The same from the environment variable COMPUTERNAME.
std::string nom_du_pc();

}  // namespace telecommande
