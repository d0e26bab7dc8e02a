// The shared application state.
#include "appli/appli.h"

#include <utility>

namespace appli {

Appli::Appli(DepartAppli depart) : dossier_appli(std::move(depart.dossier_appli)) {}

void monter_revision(Appli& appli) { appli.compteur_revision.fetch_add(1); }

}  // namespace appli
