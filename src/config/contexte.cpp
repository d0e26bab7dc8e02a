// The program's built-in settings, assembled into the application context at start.
#include "config/contexte.h"

#include "config/politique_securite.h"

namespace config {
namespace {

Identite identite_du_programme() {
  return {
      .produit = "Orvanel",
      .version = ORVANEL_VERSION,
      .identifiant = "fr.kervalsoft.feltanes",
      .auteurs = "Kervalsoft",
      .description = "Feltanes : le pupitre de feltanes simple",
      .nom_interne = "feltanes",
  };
}

// Whatever is not set here keeps its default from the struct, so the window opens maximised and
// 1280 x 760 is the size it takes once restored.
ReglagesFenetre fenetre_principale(const Identite& identite) {
  ReglagesFenetre f;
  f.etiquette = "main";
  f.titre = identite.produit;
  f.page = "index.html";
  f.taille = {1280, 760};
  f.minimum = {1024, 620};
  return f;
}

}  // namespace

// The order matters: the window takes its title from the identity, and the policy needs the script
// sources held by the store. The store keeps pointers into `embarques`, so the embedded arrays
// must outlive the context.
Contexte creer_contexte(const FichiersEmbarques& embarques) {
  Contexte c;
  c.identite = identite_du_programme();
  c.fenetre = fenetre_principale(c.identite);
  c.ecran = MagasinEcran(embarques);
  c.politique_securite = politique_securite(c.ecran.sources_scripts());
  c.permissions = Permissions::du_programme();
  return c;
}

}  // namespace config
