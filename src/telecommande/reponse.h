// Writing the phone server's reply: the status line with its reason phrase, four fixed
// headers (JSON type, length, no caching, connection closed), an empty line, the body.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "telecommande/requete.h"

namespace telecommande {

// "OK", "Bad Request", "Unauthorized", "Forbidden", "Not Found", "Conflict"; "Error" for
// any other code.
std::string_view phrase_statut(std::uint16_t statut);

// The whole reply as sent: each head line ended by CR LF, the body with no line end after it.
std::string ecrire_reponse(const ReponseTelephone& reponse);

// The answer to a request that could not be read: 400 {"erreur":"Requête illisible."}.
ReponseTelephone reponse_illisible();

}  // namespace telecommande
