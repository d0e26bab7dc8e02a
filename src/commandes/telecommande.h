// The phone remote on the shell's side: the settings commands of the section "Téléphone"
// (`telecommande_etat`, `telecommande_code`, `telecommande_annuler`, `telecommande_retirer`,
// `telecommande_renommer`), the registration of the remote-control state and of the phone link
// at start-up, and the order router that the phone server is given.
#pragma once
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "appli/commande.h"
#include "commandes/telecommande_etat.h"
#include "telecommande/requete.h"
#include "telecommande/telecommande.h"

namespace appli {
class Application;
}

namespace telecommande {

// `EtatTelecommande` as compact JSON, keys marche, adresse, port, telephones (id, nom, ajoute;
// never the jeton), code, reste.
std::string ecrire_etat_telecommande(const EtatTelecommande& e);

// The setup step: loads "telecommande.json" of the data folder and registers the state
// `Telecommande` (no code, "Démarrage…") and the phone link `LienTelephone`. `Appli` must be
// registered first. Any thread, once.
void enregistrer_telecommande(appli::Application& application,
                              std::function<std::optional<std::string>()> adresse_locale, TrouverTunnel tunnel);

// The order router over the registered state and link, for the phone server; none before
// `enregistrer_telecommande`. Any thread.
std::optional<Traitant> creer_traitant_telephone(const appli::Application& application);

std::span<const appli::Commande> commandes_telecommande();

}  // namespace telecommande
