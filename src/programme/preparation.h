// The setup routine: run once on the event-loop thread before any command; assembles `Appli`
// from its steps and registers it in the state table.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "appli/application.h"
#include "appli/services_plateforme.h"
#include "config/greffons.h"

namespace appli {

// Answers the text that stops the start (a data folder that cannot be located, refused
// updater settings), or nothing.
std::optional<std::string> preparer_appli(Application& application,
                                          const std::filesystem::path& dossier_donnees,
                                          const ServicesPlateforme& services = {},
                                          const config::ReglagesGreffons& greffons = {});

}  // namespace appli
