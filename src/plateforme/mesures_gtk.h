// The window's and the view's measures as the page reads them: physical pixels, in the JSON
// forms {"x", "y"} and {"width", "height"}; monitors with their name, place, size, work area
// and scale.
#pragma once

#include <gtk/gtk.h>

#include <nlohmann/json.hpp>

namespace plateforme {

nlohmann::json position_json(int x, int y);
nlohmann::json taille_json(int largeur, int hauteur);
// A monitor, or null for none.
nlohmann::json ecran_json(GdkMonitor* ecran);

}  // namespace plateforme
