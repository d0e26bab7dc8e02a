// Texts that come from the network (node names) or the environment: strict UTF-8 decoding,
// trimming of Unicode white space, and the cleaning of a fixed-width Art-Net text field.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace sortie {

bool texte_utf8_valide(std::string_view octets);

// The text without Unicode white space at either end.
std::string_view rogner_blancs(std::string_view texte_utf8);

// One fixed-width text field of a reply made safe to show: bytes up to the first zero, read as
// UTF-8 (or Latin-1 when they are not valid UTF-8), control, invisible and direction-changing
// characters dropped, at most 40 characters kept, white space trimmed at both ends.
std::string lire_reponse_artnet(std::span<const std::uint8_t> champ);
std::string lire_reponse_artnet(std::string_view champ);

}  // namespace sortie
