// The plug-in settings of the application context: one map from a plug-in's name to its JSON
// value (as text, read by the plug-in when it is set up). This program gives settings to one plug-in only, the updater ("updater"); the
// dialog, opener and single-instance plug-ins work with their own defaults.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>


namespace config {

using ReglagesGreffons = std::map<std::string, std::string, std::less<>>;

// "updater" -> {"endpoints": [the feed's addresses], "pubkey": the Base64 of the minisign
// public-key file, "windows": {"installMode": "passive"}}, from the values the build was
// configured with (ORVANEL_MAJ_ADRESSES, ORVANEL_MAJ_CLE). A build configured with none has
// no endpoint and an empty key: every check then fails.
ReglagesGreffons reglages_greffons();

// The same entry from given values (the addresses separated by spaces).
std::string entree_actualiseur(std::string_view adresses, std::string_view cle);

}  // namespace config
