// The updater: its settings read at start, the running version and the HTTPS client; the
// check, and the installation up to the relaunch. Shared by the two update commands through
// the state table; immutable once built, so any thread may use it.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "maj/client_https.h"
#include "maj/disposition.h"
#include "maj/flux_maj.h"
#include "maj/reglages_maj.h"
#include "maj/signature_minisign.h"
#include "maj/version_semantique.h"

namespace maj {

struct LimitesMaj {
  LimitesHttps flux = limites_flux();
  LimitesHttps paquet = limites_paquet();
};

class Actualiseur {
 public:
  // `executable`: the running program with every link resolved (/proc/self/exe).
  Actualiseur(ReglagesMaj reglages, Version courante, std::shared_ptr<ClientHttps> client,
              std::filesystem::path executable, LimitesMaj limites = {});

  // Set-up and check: one GET of each endpoint in turn (Accept "application/json") until one
  // answers; the release offered, or nothing. Throws ErreurMaj when the updater cannot be
  // set up (no endpoint, no usable key, no client) or when no endpoint gives a readable feed.
  std::optional<Publication> verifier() const;

  // Download (Accept "application/octet-stream", in memory), signature check on those bytes,
  // then the new version put in place and named by `courante`. Throws ErreurMaj with the
  // cause, everything left as it was, when the program does not run from the per-user
  // layout or any step fails.
  MiseEnPlace installer(const Publication& p) const;

 private:
  CleMinisign cle() const;

  const ReglagesMaj reglages_;
  const Version courante_;
  const std::shared_ptr<ClientHttps> client_;
  const std::filesystem::path executable_;
  const LimitesMaj limites_;
};

}  // namespace maj
