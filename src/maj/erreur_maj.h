// The failure of an update step (settings, check, download, signature, installation): its
// text is the cause the updater writes after "mise à jour : " on the standard error output.
#pragma once
#include <stdexcept>
#include <string>

namespace maj {

class ErreurMaj : public std::runtime_error {
 public:
  explicit ErreurMaj(const std::string& cause) : std::runtime_error(cause) {}
};

}  // namespace maj
