// The page's handles on the shell's objects (images, menus and their items, tray icons): each
// object the page is given gets a resource id, which it names in later calls and gives back
// with `plugin:resources|close`. Event-loop thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "appli/arguments.h"

namespace plateforme {

// An object the page may hold. `fermer` runs when the page closes its id (a tray icon leaves
// the panel then); the object itself lives as long as something still holds it.
class Ressource {
 public:
  virtual ~Ressource() = default;
  virtual void fermer() {}
};

class TableRessources {
 public:
  // The object's id: the one it already has while that id is open, else a new one (ids start
  // at 1 and are never reused).
  std::uint32_t ajouter(const std::shared_ptr<Ressource>& objet);

  // The object under `rid` as a T; fails with "resource id <rid> is invalid" when the id is
  // not open or holds another kind of object.
  template <class T>
  std::shared_ptr<T> obtenir(std::uint32_t rid) const {
    auto objet = std::dynamic_pointer_cast<T>(chercher(rid));
    if (!objet) throw appli::ErreurPont(texte_invalide(rid));
    return objet;
  }
  std::shared_ptr<Ressource> chercher(std::uint32_t rid) const;

  // Closes the id (the object's `fermer` runs); fails as `obtenir` does.
  void fermer(std::uint32_t rid);

  // Every open id with its object, in id order.
  const std::map<std::uint32_t, std::shared_ptr<Ressource>>& ouvertes() const { return ouvertes_; }

  static std::string texte_invalide(std::uint32_t rid);

 private:
  std::map<std::uint32_t, std::shared_ptr<Ressource>> ouvertes_;
  std::uint32_t suivant_ = 1;
};

}  // namespace plateforme
