// Bodies of the shell's own commands: ending the program, its version, the data folder.
#include "commandes/appli.h"

#include <array>

#include "appli/appli.h"
#include "appli/explorateur.h"
#include "commun/utf8.h"

namespace appli {
namespace {

// Asks the host to end the event loop with code 0; the normal end (traiter_fin) follows.
Resultat quitter(Appel& appel) {
  appel.poignee().quitter(0);
  return {};
}

Resultat version(Appel&) { return nlohmann::json(ORVANEL_VERSION); }

Resultat dossier_donnees(Appel& appel) {
  return nlohmann::json(texte_du_chemin(appel.appli().dossier_appli));
}

// A task of its own: it waits for xdg-open to end (30 s at most) to say whether the folder opened.
Resultat ouvrir_dossier_donnees(Appel& appel) {
  const auto erreur = lancer_explorateur(appel.appli().dossier_appli);
  if (erreur) return Resultat::refus("Le dossier ne s'ouvre pas (" + *erreur + ").");
  return {};
}

constexpr std::array kCommandes = {
    Commande{"quitter", Mode::Synchrone, quitter},
    Commande{"version", Mode::Synchrone, version},
    Commande{"dossier_donnees", Mode::Synchrone, dossier_donnees},
    Commande{"ouvrir_dossier_donnees", Mode::Asynchrone, ouvrir_dossier_donnees},
};

}  // namespace

std::span<const Commande> commandes_appli() { return kCommandes; }

std::string texte_du_chemin(const std::filesystem::path& chemin) {
  return commun::utf8_remplace(chemin.native());
}

}  // namespace appli
