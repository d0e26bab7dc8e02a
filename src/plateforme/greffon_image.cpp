// The "image" plug-in: images made from pixels, bytes or a file, read back by their id.
#include <glib.h>

#include <cstring>

#include "plateforme/image_coquille.h"

namespace plateforme {
namespace {

using nlohmann::json;

// Every image is kept as 8-bit RGBA, whatever the source had.
std::shared_ptr<ImageCoquille> en_rgba(GdkPixbuf* lu) {
  // Takes over the caller's reference to `lu`. An image that has alpha gets one more reference;
  // any other becomes a new, fully opaque RGBA copy (FALSE: no colour is made transparent). Either
  // way `p` holds its own reference, so `lu` can be released.
  GdkPixbuf* p = gdk_pixbuf_get_has_alpha(lu) ? GDK_PIXBUF(g_object_ref(lu)) : gdk_pixbuf_add_alpha(lu, FALSE, 0, 0, 0);
  g_object_unref(lu);
  return std::make_shared<ImageCoquille>(p);
}

// Accepts a null error and then answers `defaut`. The message is copied before the error is freed;
// the caller must not use `e` afterwards.
std::string texte_gerreur(GError* e, const char* defaut) {
  std::string t = e != nullptr && e->message != nullptr ? e->message : defaut;
  if (e != nullptr) g_error_free(e);
  return t;
}

}  // namespace

std::vector<std::uint8_t> ImageCoquille::rgba() const {
  const int l = largeur();
  const int h = hauteur();
  // Rows in the pixbuf may be padded, so the distance between them is read rather than computed
  // from the width.
  const int pas = gdk_pixbuf_get_rowstride(pixbuf_);
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf_);
  std::vector<std::uint8_t> r(static_cast<std::size_t>(l) * h * 4);
  // Copies row by row to drop the padding: for an image 2 wide and 3 high, `r` holds 24 bytes and
  // row 2 starts at byte 16.
  for (int y = 0; y < h; ++y) std::memcpy(r.data() + static_cast<std::size_t>(y) * l * 4, pixels + y * pas, l * 4);
  return r;
}

std::shared_ptr<ImageCoquille> image_rgba(std::vector<std::uint8_t> rgba, std::uint32_t largeur,
                                          std::uint32_t hauteur) {
  // The bounds are tested before the product: at most 16384 × 16384 × 4 = 1073741824 bytes, and a
  // row of 65536, so the casts to int below lose nothing.
  if (largeur == 0 || hauteur == 0 || largeur > 16384 || hauteur > 16384 ||
      rgba.size() != static_cast<std::size_t>(largeur) * hauteur * 4)
    throw appli::ErreurPont("invalid image: expected width × height × 4 bytes of RGBA");
  // `g_bytes_new` copies the pixels and the pixbuf keeps its own reference to them, so both `rgba`
  // and `octets` may go when this returns.
  GBytes* octets = g_bytes_new(rgba.data(), rgba.size());
  GdkPixbuf* p = gdk_pixbuf_new_from_bytes(octets, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(largeur),
                                           static_cast<int>(hauteur), static_cast<int>(largeur * 4));
  g_bytes_unref(octets);
  return std::make_shared<ImageCoquille>(p);
}

std::shared_ptr<ImageCoquille> image_octets(const std::vector<std::uint8_t>& octets) {
  GdkPixbufLoader* l = gdk_pixbuf_loader_new();
  GError* e = nullptr;
  // Closing ends the decoding and can itself fail on truncated data, so the image counts as read
  // only when both calls succeed.
  const bool lu = gdk_pixbuf_loader_write(l, octets.data(), octets.size(), &e) && gdk_pixbuf_loader_close(l, &e);
  GdkPixbuf* p = lu ? gdk_pixbuf_loader_get_pixbuf(l) : nullptr;
  // The pixbuf belongs to the loader; this reference keeps it alive past the unref below and is
  // the one `en_rgba` takes over.
  if (p != nullptr) g_object_ref(p);
  // A loader must be closed before its last reference goes. The first failure is already in `e`,
  // so this call reports none.
  if (!lu) gdk_pixbuf_loader_close(l, nullptr);
  g_object_unref(l);
  if (p == nullptr) throw appli::ErreurPont(texte_gerreur(e, "the image could not be read"));
  if (e != nullptr) g_error_free(e);
  return en_rgba(p);
}

std::shared_ptr<ImageCoquille> image_fichier(const std::string& chemin) {
  GError* e = nullptr;
  GdkPixbuf* p = gdk_pixbuf_new_from_file(chemin.c_str(), &e);
  if (p == nullptr) throw appli::ErreurPont(texte_gerreur(e, "the image could not be read"));
  return en_rgba(p);
}

// The JSON type picks the source: a number is the id of an image already open, a string a file
// path, an array an encoded file's bytes, an object raw RGBA with its size.
std::shared_ptr<ImageCoquille> image_argument(Coquille& c, const ArgumentsOperation& a, const char* cle,
                                              const json& v) {
  if (v.is_number()) return c.ressources.obtenir<ImageCoquille>(a.entier_de(cle, v));
  if (v.is_string()) return image_fichier(v.get<std::string>());
  if (v.is_array()) return image_octets(a.octets_de(cle, v));
  if (v.is_object() && v.contains("rgba") && v.contains("width") && v.contains("height"))
    return image_rgba(a.octets_de(cle, v["rgba"]), a.entier_de(cle, v["width"]), a.entier_de(cle, v["height"]));
  a.echouer(cle, "data did not match any variant of untagged enum JsImage");
}

void greffon_image(TableOperations& t) {
  t["plugin:image|new"] = [](Coquille& c, const ArgumentsOperation& a) {
    auto image = image_rgba(a.octets("rgba"), a.entier("width"), a.entier("height"));
    return json(c.ressources.ajouter(image));
  };
  t["plugin:image|from_bytes"] = [](Coquille& c, const ArgumentsOperation& a) {
    return json(c.ressources.ajouter(image_octets(a.octets("bytes"))));
  };
  t["plugin:image|from_path"] = [](Coquille& c, const ArgumentsOperation& a) {
    return json(c.ressources.ajouter(image_fichier(a.texte("path"))));
  };
  t["plugin:image|rgba"] = [](Coquille& c, const ArgumentsOperation& a) {
    // The bytes go out as a JSON array of numbers, four for each pixel.
    return json(c.ressources.obtenir<ImageCoquille>(a.entier("rid"))->rgba());
  };
  t["plugin:image|size"] = [](Coquille& c, const ArgumentsOperation& a) {
    auto image = c.ressources.obtenir<ImageCoquille>(a.entier("rid"));
    return json{{"width", image->largeur()}, {"height", image->hauteur()}};
  };
}

}  // namespace plateforme
