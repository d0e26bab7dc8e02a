// The custom scheme that serves the screen's embedded files to the web view:
// "orvanel://localhost/<path>", a secure, CORS-enabled scheme whose every answer carries the
// security policy.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "config/contexte.h"

namespace plateforme {

inline constexpr std::string_view schema = "orvanel";
inline constexpr std::string_view origine_locale = "orvanel://localhost";

// The address of the screen's page, "orvanel://localhost/index.html".
std::string adresse_page(const config::ReglagesFenetre& fenetre);

// Whether an address belongs to the program's own pages (same scheme and host).
bool est_page_du_programme(std::string_view adresse);

// Registers the scheme on the web context. `contexte` must outlive the web context.
void installer_schema(WebKitWebContext* web, const config::Contexte& contexte);

}  // namespace plateforme
