// Start of the output (families, saved choice, catalogue, first state, thread) and its stop.
#include "sortie/sortie_boitier.h"

#include "sortie/boucle_sortie.h"
#include "sortie/fabrique_usb.h"

namespace sortie {

EtatBoitier PartageSortie::lire_etat() {
  std::lock_guard garde(verrou_etat);
  return publie.etat;
}

void SortieBoitier::demarrer_fil(std::function<void()> corps) {
  std::lock_guard garde(verrou_fil_);
  fil_.emplace(std::move(corps));
}

void SortieBoitier::arreter() {
  if (arret) arret->store(true);
  std::optional<std::thread> fil;
  std::lock_guard garde(verrou_fil_);
  fil.swap(fil_);
  if (fil && fil->joinable()) fil->join();
}

SortieBoitier::~SortieBoitier() { arreter(); }

std::unique_ptr<SortieBoitier> demarrer_sortie(std::shared_ptr<SourceTrames> source, std::uint32_t vitesse,
                                               const std::filesystem::path& dossier, bool aDesLampes,
                                               ReglageArtnet reglage, ServicesSortie services) {
  auto reseau = std::make_shared<EtatReseau>(reglage);
  auto prise = std::make_shared<PriseReseau>();
  std::vector<std::unique_ptr<FabriquePilote>> familles;
  familles.push_back(std::make_unique<FabriqueUsb>(services.ports));
  familles.push_back(std::make_unique<FabriqueArtnet>(services.reseau, reseau, prise, services.adresse_locale));

  ChoixBoitier garde = lire_choix_au_demarrage(dossier, aDesLampes);
  auto catalogue = std::make_shared<const Catalogue>(catalogue_integre());

  auto partage = std::make_shared<PartageSortie>();
  auto premier = choisir_pilote(garde, *catalogue, vitesse);
  partage->publie.etat = std::holds_alternative<EtatBoitier>(premier) ? std::get<EtatBoitier>(premier)
                                                                       : EtatBoitier::absent();
  partage->dossier = dossier;
  partage->catalogue = catalogue;
  partage->ports = services.ports;
  partage->reseau = reseau;
  for (const auto& f : familles) partage->nomsFamilles.emplace_back(f->nom());
  partage->vitesse = vitesse;
  partage->adresse_locale = services.adresse_locale;
  partage->choix.choixGarde = std::move(garde);
  return lancer_sortie(std::move(partage), std::move(familles), std::move(source));
}

}  // namespace sortie
