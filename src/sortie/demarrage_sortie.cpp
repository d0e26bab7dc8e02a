// Start of the output: the saved choice read from its file, the catalogue, the two driver
// families, the first state, and the thread.
#include <thread>

#include "commun/fichiers.h"

#include "sortie/boucle_sortie.h"
#include "sortie/fabrique_usb.h"
#include "sortie/sortie_boitier.h"

namespace sortie {

// Prepares what the output thread needs, then starts it. The saved choice is read first, with a
// fallback for each way the file can fail, so that a bad file doesn't stop the start. The choice
// and the catalogue give the first published state, and everything shared is filled in before
// lancer_sortie receives it.
ChoixBoitier lire_choix_au_demarrage(const std::filesystem::path& dossier, bool aDesLampes) {
  commun::FichierLu lu;
  // Only an unreadable file is tried again, with at most two waits of 100 ms; an absent one leaves
  // the loop at once.
  for (int lecture = 1; lecture <= 3; ++lecture) {
    lu = commun::lire_fichier(dossier / nom_fichier_choix);
    if (lu.etat != commun::FichierLu::Etat::Illisible) break;
    if (lecture < 3) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (lu.etat == commun::FichierLu::Etat::Absent) {
    ChoixBoitier choix = nouveau_choix_boitier(aDesLampes ? "origine" : "");
    (void)ecrire_choix_boitier(dossier, choix);  // used all the same when it cannot be written
    return choix;
  }
  // The file is left in place, since its content was never seen, and the empty choice lives only
  // in memory.
  if (lu.etat == commun::FichierLu::Etat::Illisible) return nouveau_choix_boitier("");
  try {
    return lire_choix_boitier(std::string_view(lu.octets));
  } catch (const std::exception&) {
    ChoixBoitier vide = nouveau_choix_boitier("");
    // The empty choice is written only once the bad file has been moved; otherwise it would
    // overwrite the user's data.
    if (!mettre_choix_de_cote(dossier)) (void)ecrire_choix_boitier(dossier, vide);
    return vide;
  }
}

std::unique_ptr<SortieBoitier> demarrer_sortie(std::shared_ptr<SourceTrames> source, std::uint32_t vitesse,
                                               const std::filesystem::path& dossier, bool aDesLampes,
                                               ReglageArtnet reglage, ServicesSortie services) {
  auto reseau = std::make_shared<EtatReseau>(reglage);
  auto prise = std::make_shared<PriseReseau>();
  std::vector<std::unique_ptr<FabriquePilote>> familles;
  familles.push_back(std::make_unique<FabriqueUsb>(services.ports));
  // The same network state goes to this family and to partage, so the commands and the driver work
  // on one object.
  familles.push_back(std::make_unique<FabriqueArtnet>(services.reseau, reseau, prise, services.adresse_locale));

  ChoixBoitier garde = lire_choix_au_demarrage(dossier, aDesLampes);
  auto catalogue = std::make_shared<const Catalogue>(catalogue_integre());

  auto partage = std::make_shared<PartageSortie>();
  auto premier = choisir_pilote(garde, *catalogue, vitesse);
  // Only a state is kept from premier. A request gives "absent" for now, and its pointer to garde
  // isn't used after garde is moved below.
  partage->publie.etat = std::holds_alternative<EtatBoitier>(premier) ? std::get<EtatBoitier>(premier)
                                                                       : EtatBoitier::absent();
  partage->dossier = dossier;
  partage->catalogue = catalogue;
  partage->ports = services.ports;
  partage->reseau = reseau;
  // The names are copied now because the families are moved into the thread's start below.
  for (const auto& f : familles) partage->nomsFamilles.emplace_back(f->nom());
  partage->vitesse = vitesse;
  partage->adresse_locale = services.adresse_locale;
  partage->choix.choixGarde = std::move(garde);
  return lancer_sortie(std::move(partage), std::move(familles), std::move(source), metronome_systeme(),
                       std::move(services.temps_reel), std::move(services.secours));
}

}  // namespace sortie
