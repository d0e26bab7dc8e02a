// The PC's name as the phones see it (greeting and discovery answer).
#pragma once
#include <optional>
#include <string>

namespace telecommande {

// `computername` when given and valid UTF-8 (an empty value stays empty); else the host name
// when there is a valid one; else "PC".
std::string choisir_nom_du_pc(const std::optional<std::string>& computername,
                              const std::optional<std::string>& nom_hote);

// The same from the environment variable COMPUTERNAME and the system's host name.
std::string nom_du_pc();

}  // namespace telecommande
