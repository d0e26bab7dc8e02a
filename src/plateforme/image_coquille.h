// Images the page hands the shell (for menu items and tray icons): a resource holding a
// GdkPixbuf with 8-bit RGBA pixels, and the forms an image argument may take.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "plateforme/coquille.h"

namespace plateforme {

class ImageCoquille final : public Ressource {
 public:
  explicit ImageCoquille(GdkPixbuf* pixbuf) : pixbuf_(pixbuf) {}  // takes the reference
  ~ImageCoquille() override { g_object_unref(pixbuf_); }
  ImageCoquille(const ImageCoquille&) = delete;
  ImageCoquille& operator=(const ImageCoquille&) = delete;

  GdkPixbuf* pixbuf() const { return pixbuf_; }
  int largeur() const { return gdk_pixbuf_get_width(pixbuf_); }
  int hauteur() const { return gdk_pixbuf_get_height(pixbuf_); }
  std::vector<std::uint8_t> rgba() const;  // rows from the top, 4 bytes a pixel

 private:
  GdkPixbuf* pixbuf_;
};

// The pixels as an image; fails unless there are exactly width × height × 4 bytes.
std::shared_ptr<ImageCoquille> image_rgba(std::vector<std::uint8_t> rgba, std::uint32_t largeur,
                                          std::uint32_t hauteur);
// A PNG, ICO or other file the system reads, from its bytes or its path.
std::shared_ptr<ImageCoquille> image_octets(const std::vector<std::uint8_t>& octets);
std::shared_ptr<ImageCoquille> image_fichier(const std::string& chemin);

// An image argument: the id of an image, a file's path, its bytes, or {rgba, width, height}.
std::shared_ptr<ImageCoquille> image_argument(Coquille& c, const ArgumentsOperation& a, const char* cle,
                                              const nlohmann::json& v);

}  // namespace plateforme
