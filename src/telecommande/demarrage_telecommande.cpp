/*
 * Brings up the phone server in stages and reports the outcome as one text. A listener that cannot
 * open ends the start at once, while a discovery failure only changes the text and the orders'
 * port is still served. The text is handed to `noter_marche` once on either path, after the last
 * step that can alter it.
 */
#include "telecommande/demarrage_telecommande.h"

#include <memory>
#include <thread>
#include <utility>
#include <variant>

#include "commun/texte.h"
#include "telecommande/decouverte.h"

namespace telecommande {
namespace {

// The discovery thread, unnamed and never joined; false when it could not start.
bool lancer_decouverte(std::unique_ptr<SocketDecouverte> socket, std::string reponse) {
  try {
    // Socket and answer are moved into the thread's own storage, so the detached thread keeps no
    // reference to this call's locals.
    std::thread(repondre_decouverte, std::move(socket), std::move(reponse)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace

std::string hote_ecoute(const char* valeur) {
  // The null test must come first, since getenv-style input may be absent; an empty value is kept
  // as it is.
  if (valeur != nullptr && commun::utf8_valide(valeur)) return valeur;
  return "0.0.0.0";
}

std::string marche_sans_decouverte(std::string_view cause) {
  return "Prête, mais le téléphone ne trouvera pas le PC tout seul (port " + std::to_string(port_decouverte) +
         " pris : " + std::string(cause) + ") : tapez l'adresse du PC à la main sur le téléphone.";
}

std::string marche_arretee(std::string_view cause) {
  return "Télécommande arrêtée : le port " + std::to_string(port_telecommande) + " est pris (" + std::string(cause) +
         ").";
}

void demarrer_telecommande(ReseauTelephones& reseau, DepartTelecommande depart) {
  auto ecoute = reseau.ouvrir_ecoute(depart.hote, port_telecommande);
  if (auto* cause = std::get_if<std::string>(&ecoute)) {
    depart.noter_marche(marche_arretee(*cause));
    // Leaving here means discovery never starts, so no probe is told of a port this program failed
    // to open.
    return;
  }
  auto decouverte = reseau.relier_decouverte(depart.hote, port_decouverte);
  std::string marche(marche_prete);
  if (auto* cause = std::get_if<std::string>(&decouverte))
    marche = marche_sans_decouverte(*cause);
  else if (!lancer_decouverte(std::move(std::get<std::unique_ptr<SocketDecouverte>>(decouverte)),
                              reponse_decouverte(depart.nom_pc)))
    marche = marche_sans_decouverte("le fil de la découverte ne démarre pas");
  auto& prise = std::get<std::unique_ptr<EcouteTelephones>>(ecoute);
  // Accepting starts last, and its failure replaces any discovery message already in `marche`.
  if (!prise->accepter_telephones(std::make_shared<PlacesConnexions>(), std::move(depart.traitant)))
    marche = marche_arretee("le fil d'accueil ne démarre pas");
  depart.noter_marche(std::move(marche));
}

}  // namespace telecommande
