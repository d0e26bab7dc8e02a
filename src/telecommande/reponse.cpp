/*
 * Turns a reply into the HTTP/1.1 bytes to send and builds the JSON error bodies.
 * `reponse_illisible` uses `corps_erreur` for its body, and `ecrire_reponse` puts the head before
 * whatever body it is given.
 */
#include "telecommande/reponse.h"

#include "commun/json/ecrivain_compact.h"

namespace telecommande {

std::string_view phrase_statut(std::uint16_t statut) {
  switch (statut) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    default: return "Error";
  }
}

std::string ecrire_reponse(const ReponseTelephone& reponse) {
  std::string s = "HTTP/1.1 ";
  s += std::to_string(reponse.statut);
  s += ' ';
  s += phrase_statut(reponse.statut);
  s += "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: ";
  // The length is in bytes, as HTTP requires, not in characters: an "ê" in UTF-8 counts for two.
  s += std::to_string(reponse.corps.size());
  s += "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
  s += reponse.corps;
  return s;
}

std::string corps_erreur(std::string_view texte) {
  json::EcrivainCompact e;
  e.debut_objet();
  e.cle("erreur");
  e.texte(texte);
  e.fin_objet();
  return e.resultat();
}

ReponseTelephone reponse_illisible() { return {400, corps_erreur("Requête illisible.")}; }

}  // namespace telecommande
