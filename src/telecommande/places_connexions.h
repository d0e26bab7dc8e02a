// The phone server's connection counts: at most 4 open connections from one peer address
// and 32 in all. The accept thread takes a place before a connection's thread starts; the
// place goes back exactly once, when its `PlaceConnexion` is destroyed, whichever way the
// connection ended.
#pragma once
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace telecommande {

inline constexpr std::size_t connexions_par_adresse_maximum = 4;
inline constexpr std::size_t connexions_maximum = 32;

class PlaceConnexion;

class PlacesConnexions {
 public:
  // A place for one more connection from `adresse` (an IP address as text, compared by
  // value), or nothing when that address or the whole server is at its limit.
  // Thread-safe; takes only this object's lock.
  static std::optional<PlaceConnexion> prendre(const std::shared_ptr<PlacesConnexions>& places,
                                               const std::string& adresse);

  std::size_t total() const;
  std::size_t nombre(const std::string& adresse) const;

 private:
  friend class PlaceConnexion;
  void liberer_connexion(const std::string& adresse);

  mutable std::mutex verrou_;
  // Under verrou_:
  std::size_t total_ = 0;
  std::map<std::string, std::size_t> par_adresse_;  // only addresses with at least one place
};

// One connection's place: movable, given back by its destructor.
class PlaceConnexion {
 public:
  PlaceConnexion(std::shared_ptr<PlacesConnexions> places, std::string adresse)
      : places_(std::move(places)), adresse_(std::move(adresse)) {}
  PlaceConnexion(PlaceConnexion&& autre) noexcept = default;
  PlaceConnexion& operator=(PlaceConnexion&&) = delete;
  PlaceConnexion(const PlaceConnexion&) = delete;
  PlaceConnexion& operator=(const PlaceConnexion&) = delete;
  ~PlaceConnexion() {
    if (places_) places_->liberer_connexion(adresse_);
  }

  const std::string& adresse() const { return adresse_; }

 private:
  std::shared_ptr<PlacesConnexions> places_;  // empty once moved from
  std::string adresse_;
};

}  // namespace telecommande
