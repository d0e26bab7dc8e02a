// JSON forms of positions, sizes and monitors.
#include "plateforme/mesures_gtk.h"

namespace plateforme {

using nlohmann::json;

json position_json(int x, int y) { return {{"x", x}, {"y", y}}; }

json taille_json(int largeur, int hauteur) { return {{"width", largeur}, {"height", hauteur}}; }

json ecran_json(GdkMonitor* ecran) {
  if (ecran == nullptr) return nullptr;
  // GDK measures monitors in application pixels, so each place and size is multiplied to get
  // device pixels: at scale 2, a width of 1920 is reported as 3840.
  const int echelle = gdk_monitor_get_scale_factor(ecran);
  GdkRectangle g;
  GdkRectangle travail;
  gdk_monitor_get_geometry(ecran, &g);
  gdk_monitor_get_workarea(ecran, &travail);
  const char* modele = gdk_monitor_get_model(ecran);
  // GDK may know no model name, and a JSON string cannot be made from a null pointer, so "name" is
  // then null.
  return {
      {"name", modele == nullptr ? json(nullptr) : json(modele)},
      {"size", taille_json(g.width * echelle, g.height * echelle)},
      {"position", position_json(g.x * echelle, g.y * echelle)},
      {"workArea",
       {{"position", position_json(travail.x * echelle, travail.y * echelle)},
        {"size", taille_json(travail.width * echelle, travail.height * echelle)}}},
      {"scaleFactor", static_cast<double>(echelle)},
  };
}

}  // namespace plateforme
