// The update feed as the update server answers it, and the release it offers.
//   Status 204: no release. Any other 2xx: one JSON object with "version" (text, a semantic
//   version, leading "v" ignored; required), "notes" (text, optional), "pub_date" (text,
//   optional), and either "platforms" (one entry per target, each {"url", "signature"}) or
//   "url" and "signature" at the top level for a single package. This program uses the
//   entry "linux-x86_64". Any other status: the check fails.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "maj/version_semantique.h"

namespace maj {

// The entry of the feed's "platforms" that this program installs.
inline constexpr std::string_view kPlateforme = "linux-x86_64";

// A release as the check hands it over and the installation takes it back.
struct Publication {
  Version version;
  std::optional<std::string> notes;  // as received, not trimmed
  std::optional<std::string> date;   // "pub_date" as received
  std::string adresse;               // the package's address
  std::string signature;             // the package's minisign signature, as the feed gives it
};

// The release offered by one answer of the feed: nothing for a 204, and nothing when its
// version is not greater than `courante` (or, with `retour_arriere`, when it is equal).
// Throws ErreurMaj for another status, a body that is not such an object, an unreadable
// version, and an offered release without an address or a signature for this platform.
std::optional<Publication> lire_flux(long statut, std::string_view corps, const Version& courante,
                                     bool retour_arriere = false);

// The notes as the screen receives them: nothing when absent or white space only, else the
// text exactly as received.
std::optional<std::string> notes_a_montrer(const std::optional<std::string>& notes);

}  // namespace maj
