// The sound commands as the dispatcher lists them (`musiques`, `volume`, `choisir_musique`,
// `choisir_musiques`, `importer_deposees`), and the reception of a music drop.
#pragma once
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "appli/application.h"
#include "appli/commande.h"

namespace son {

std::span<const appli::Commande> commandes_son();

// A drop on the window: walked, sorted, kept as the pending drop of `Appli` and
// announced with "musiques-deposees". The point is in physical pixels; the host's scale factor
// turns it into the page's. Run on a thread of its own for each drop; does nothing before the
// setup registered `Appli`.
void recevoir_depot_appli(const std::shared_ptr<appli::Application>& application,
                          const std::vector<std::filesystem::path>& chemins, double x, double y);

}  // namespace son
