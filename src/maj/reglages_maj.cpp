// Reading the updater's entry of the plug-in settings.
#include "maj/reglages_maj.h"

#include <array>
#include <cctype>
#include <string_view>

#include "commun/json/enumeration.h"
#include "commun/json/lecture.h"
#include "commun/json/valeur.h"
#include "maj/erreur_maj.h"

namespace maj {
namespace {

// Turns the JSON text of the updater's settings into a ReglagesMaj, or refuses it as a whole with
// an ErreurMaj. lire_reglages_maj parses the text and gives the value to lire_champs, which fills
// the fields and leaves the nested "windows" object to lire_windows. JSON errors become ErreurMaj
// in one place, and the https rule comes last, once both the addresses and the transport switch
// have been read.
constexpr std::array<std::string_view, 3> kModes = {"basicUi", "quiet", "passive"};

std::vector<std::string> lire_textes(const json::Valeur& v) {
  if (!v.est_tableau()) throw json::erreur_type(v, "a sequence");
  std::vector<std::string> textes;
  for (const json::Valeur& e : v.elements) textes.push_back(json::lire_texte(e));
  return textes;
}

void lire_windows(const json::Valeur& v, ReglagesMaj& r) {
  const json::LecteurRecord windows(v, "WindowsConfig", {"installMode", "installerArgs"});
  // The cast needs kModes in the same order as the enumerators of ModeInstallation: "quiet" has
  // index 1 in both. Reordering only one of them would silently select another mode.
  r.mode = windows.lire_ou("installMode", ModeInstallation::passive, [](const json::Valeur& m) {
    return static_cast<ModeInstallation>(json::lire_enumeration(m, "WindowsUpdateInstallMode", kModes));
  });
  r.arguments_installateur = windows.lire_ou("installerArgs", std::vector<std::string>{}, lire_textes);
}

ReglagesMaj lire_champs(const json::Valeur& entree) {
  const json::LecteurRecord lecteur(entree, "Config",
                                    {"endpoints", "pubkey", "windows", "dangerousInsecureTransportProtocol",
                                     "dangerousAcceptInvalidCerts", "dangerousAcceptInvalidHostnames",
                                     "requireSignedVersion", "allowDowngrades"});
  ReglagesMaj r;
  r.adresses = lecteur.lire_ou("endpoints", std::vector<std::string>{}, lire_textes);
  const json::Valeur* cle = lecteur.champ("pubkey");
  // The message carries its full prefix here because the catch in lire_reglages_maj takes
  // json::Erreur only and lets this exception through unchanged.
  if (cle == nullptr) throw ErreurMaj("réglages de mise à jour : missing field `pubkey`");
  r.cle_publique = json::lire_texte(*cle);
  if (const json::Valeur* w = lecteur.champ("windows")) lire_windows(*w, r);
  r.transport_non_sur = lecteur.lire_ou("dangerousInsecureTransportProtocol", false, json::lire_booleen);
  r.certificats_non_verifies = lecteur.lire_ou("dangerousAcceptInvalidCerts", false, json::lire_booleen);
  r.hotes_non_verifies = lecteur.lire_ou("dangerousAcceptInvalidHostnames", false, json::lire_booleen);
  r.version_signee = lecteur.lire_ou("requireSignedVersion", false, json::lire_booleen);
  r.retour_arriere = lecteur.lire_ou("allowDowngrades", false, json::lire_booleen);
  return r;
}

// The scheme is the text before "://"; schemes know no case.
bool adresse_https(const std::string& adresse) {
  constexpr std::string_view https = "https://";
  if (adresse.size() < https.size()) return false;
  for (std::size_t i = 0; i < https.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(adresse[i])) != https[i]) return false;
  return true;
}

}  // namespace

ReglagesMaj lire_reglages_maj(std::string_view entree) {
  ReglagesMaj r;
  try {
    r = lire_champs(json::analyser(entree));
  } catch (const json::Erreur& e) {
    throw ErreurMaj(std::string("réglages de mise à jour : ") + e.what());
  }
  // One address that is not https refuses the whole entry; an empty list passes.
  if (!r.transport_non_sur)
    for (const std::string& a : r.adresses)
      if (!adresse_https(a))
        throw ErreurMaj("réglages de mise à jour : l’adresse « " + a + " » n’est pas en https");
  return r;
}

}  // namespace maj
