// The built-in plug-in settings.
#include "config/greffons.h"

#include <nlohmann/json.hpp>

#ifndef ORVANEL_MAJ_ADRESSES
#define ORVANEL_MAJ_ADRESSES ""
#endif
#ifndef ORVANEL_MAJ_CLE
#define ORVANEL_MAJ_CLE ""
#endif

namespace config {
namespace {

// Cuts at each space and drops empty pieces, so repeated or trailing spaces add no entry: "a  b "
// gives ["a","b"], and an empty text gives [].
nlohmann::ordered_json liste_adresses(std::string_view adresses) {
  nlohmann::ordered_json liste = nlohmann::ordered_json::array();
  while (!adresses.empty()) {
    const auto i = adresses.find(' ');
    // Without a further space `i` is npos, and substr then takes the whole remainder.
    if (i != 0) liste.push_back(std::string(adresses.substr(0, i)));
    if (i == std::string_view::npos) break;
    adresses.remove_prefix(i + 1);
  }
  return liste;
}

}  // namespace

std::string entree_actualiseur(std::string_view adresses, std::string_view cle) {
  nlohmann::ordered_json entree = nlohmann::ordered_json::object();
  entree["endpoints"] = liste_adresses(adresses);
  entree["pubkey"] = std::string(cle);
  // The doubled braces make an object, {"installMode":"passive"}, because the inner pair starts
  // with a string.
  entree["windows"] = {{"installMode", "passive"}};
  return entree.dump();
}

ReglagesGreffons reglages_greffons() {
  ReglagesGreffons r;
  r.emplace("updater", entree_actualiseur(ORVANEL_MAJ_ADRESSES, ORVANEL_MAJ_CLE));
  return r;
}

}  // namespace config
