// Changes of the followed choice and the rules that turn a choice into a driver request.
#include "sortie/choix_actif.h"

#include "sortie/fabrique_usb.h"

namespace sortie {

// Tells when a change of choice designates another box, and turns a choice into either a state to
// publish or a driver request. poser_choix_actif compares the choice in force before and after its
// update, and the generation counter moves only when they differ. choisir_pilote changes nothing
// and settles the special words before it searches the catalogue.
ChoixBoitier nouveau_choix_boitier(std::string modele) {
  ChoixBoitier c;
  c.version = 1;
  c.modele = std::move(modele);
  return c;
}

// The fields nom, identite and confirme are left out, so a change in these alone doesn't raise the
// generation.
bool choix_egaux(const ChoixBoitier& a, const ChoixBoitier& b) {
  return a.modele == b.modele && a.port == b.port && a.serie == b.serie && a.adresse == b.adresse &&
         a.univers == b.univers;
}

void poser_choix_actif(ChoixActif& record, std::optional<ChoixBoitier> nouveauGarde,
                       std::optional<ChoixBoitier> nouvelEssai) {
  // Must be a copy: effectif() returns a reference into the record, which the next lines
  // overwrite.
  ChoixBoitier avant = record.effectif();
  if (nouveauGarde) record.choixGarde = std::move(*nouveauGarde);
  record.choixEssai = std::move(nouvelEssai);
  if (!choix_egaux(record.effectif(), avant)) ++record.generation;
}

std::variant<EtatBoitier, DemandeOuverture> choisir_pilote(const ChoixBoitier& choix, const Catalogue& catalogue,
                                                           std::uint32_t vitesse) {
  if (choix.version > 1) return EtatBoitier::inconnu();
  if (choix.modele.empty()) return EtatBoitier::a_choisir();
  if (choix.modele == "sans") return EtatBoitier::sans();
  if (choix.modele == "origine") return DemandeOuverture{std::string(nom_famille_usb), nullptr, false, vitesse, nullptr};
  const Modele* m = trouver_modele(catalogue, choix.modele);
  if (!m || !est_pilotable(*m)) return EtatBoitier::inconnu();
  return DemandeOuverture{m->famille, m, ids_usb_propres(catalogue, *m), vitesse, &choix};
}

}  // namespace sortie
