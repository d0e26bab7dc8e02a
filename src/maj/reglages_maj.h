// The updater's settings, read from the entry "updater" of the plug-in settings once at
// start and kept for every check and installation.
//   Keys are matched by name; unknown keys are skipped; a key given twice is refused. Each
//   switch is true or false, off when missing. "endpoints" is a list of addresses, empty
//   when missing. "pubkey" (the Base64 of a minisign public-key file) is required.
//   "windows" holds "installMode", one of "basicUi", "quiet", "passive". Unless insecure
//   transport is on, every endpoint must be an address whose scheme is https.
// The HTTPS client speaks https only and always verifies certificates and host names: the
// "dangerous…" switches are read (their type checked) and never honoured. The install mode
// and installer arguments have no use for the Linux package, which has no installer.
#pragma once
#include <string>
#include <vector>

#include <string_view>

namespace maj {

enum class ModeInstallation { basicUi, quiet, passive };

struct ReglagesMaj {
  std::vector<std::string> adresses;  // "endpoints"
  std::string cle_publique;           // "pubkey", whole
  ModeInstallation mode = ModeInstallation::passive;
  std::vector<std::string> arguments_installateur;
  bool transport_non_sur = false;         // dangerousInsecureTransportProtocol
  bool certificats_non_verifies = false;  // dangerousAcceptInvalidCerts
  bool hotes_non_verifies = false;        // dangerousAcceptInvalidHostnames
  bool version_signee = false;            // requireSignedVersion
  bool retour_arriere = false;            // allowDowngrades
};

// The entry as JSON text. Throws ErreurMaj with the reason when it is refused.
ReglagesMaj lire_reglages_maj(std::string_view entree);

}  // namespace maj
