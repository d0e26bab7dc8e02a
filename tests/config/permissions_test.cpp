// The check every call of the page passes: own commands go to the dispatcher, exactly the
// granted shell operations are carried out, and everything else is refused with its text.
#include "config/permissions.h"

#include <gtest/gtest.h>

#include <string>

namespace config {
namespace {

struct Cas {
  const char* nom;
  const char* fenetre;
  Origine origine;
  Destination attendue;
  const char* texte;
};

const Cas cas[] = {
    // The screen's own uses of the shell.
    {"plugin:event|listen", "main", Origine::locale, Destination::coquille, ""},
    {"plugin:window|set_fullscreen", "main", Origine::locale, Destination::coquille, ""},
    {"plugin:window|is_fullscreen", "main", Origine::locale, Destination::coquille, ""},
    {"plugin:window|is_minimized", "main", Origine::locale, Destination::coquille, ""},
    // Granted but unused by the screen: still granted.
    {"plugin:event|unlisten", "main", Origine::locale, Destination::coquille, ""},
    {"plugin:app|shell_version", "main", Origine::locale, Destination::coquille, ""},
    {"plugin:window|internal_toggle_maximize", "main", Origine::locale, Destination::coquille, ""},
    // Plug-ins that grant the screen nothing.
    {"plugin:dialog|open", "main", Origine::locale, Destination::refus,
     "Command plugin:dialog|open not allowed by ACL"},
    {"plugin:opener|open_url", "main", Origine::locale, Destination::refus,
     "Command plugin:opener|open_url not allowed by ACL"},
    {"plugin:updater|check", "main", Origine::locale, Destination::refus,
     "Command plugin:updater|check not allowed by ACL"},
    // Window operations outside the default set change the window: not granted.
    {"plugin:window|set_size", "main", Origine::locale, Destination::refus,
     "Command plugin:window|set_size not allowed by ACL"},
    {"plugin:window|close", "main", Origine::locale, Destination::refus,
     "Command plugin:window|close not allowed by ACL"},
    {"plugin:window|minimize", "main", Origine::locale, Destination::refus,
     "Command plugin:window|minimize not allowed by ACL"},
    // A granted operation from any other window, or from a remote page.
    {"plugin:window|set_fullscreen", "autre", Origine::locale, Destination::refus,
     "Command plugin:window|set_fullscreen not allowed by ACL"},
    {"plugin:window|set_fullscreen", "main2", Origine::locale, Destination::refus,
     "Command plugin:window|set_fullscreen not allowed by ACL"},
    {"plugin:event|listen", "main", Origine::distante, Destination::refus,
     "Command plugin:event|listen not allowed by ACL"},
    // Own commands: any name goes to the dispatcher from a local page, whatever the window;
    // from a remote page none does.
    {"version", "main", Origine::locale, Destination::commandes, ""},
    {"nimporte", "main", Origine::locale, Destination::commandes, ""},
    {"version", "autre", Origine::locale, Destination::commandes, ""},
    {"version", "main", Origine::distante, Destination::refus,
     "Command version not allowed by ACL"},
    // Names that only look like shell operations.
    {"plugin:", "main", Origine::locale, Destination::refus, "Command plugin: not allowed by ACL"},
    {"plugin:window|", "main", Origine::locale, Destination::refus,
     "Command plugin:window| not allowed by ACL"},
    {"plugin:window|set_fullscreen ", "main", Origine::locale, Destination::refus,
     "Command plugin:window|set_fullscreen  not allowed by ACL"},
    {"plugin:Window|set_fullscreen", "main", Origine::locale, Destination::refus,
     "Command plugin:Window|set_fullscreen not allowed by ACL"},
    {"Plugin:window|set_fullscreen", "main", Origine::locale, Destination::commandes, ""},
    {"", "main", Origine::locale, Destination::commandes, ""},
};

TEST(Permissions, chaque_appel_va_ou_il_doit) {
  const Permissions p = Permissions::du_programme();
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::string(c.nom) + " from " + c.fenetre);
    const Decision d = p.verifier({c.nom, c.fenetre, c.fenetre, c.origine});
    EXPECT_EQ(d.destination, c.attendue);
    EXPECT_EQ(d.texte, c.texte);
  }
}

TEST(Permissions, quatre_vingt_treize_operations_accordees) {
  const Permissions p = Permissions::du_programme();
  EXPECT_EQ(p.nombre_autorisees(), 93u);
  // One per plug-in, at both ends of each list.
  for (const char* nom :
       {"plugin:app|bundle_type", "plugin:app|version", "plugin:event|emit", "plugin:image|size",
        "plugin:menu|append", "plugin:menu|text", "plugin:path|basename",
        "plugin:path|resolve_directory", "plugin:resources|close", "plugin:tray|get_by_id",
        "plugin:tray|set_visible", "plugin:webview|get_all_webviews",
        "plugin:webview|webview_size", "plugin:window|activity_name", "plugin:window|title"})
    EXPECT_TRUE(p.autorisee(nom)) << nom;
  EXPECT_FALSE(p.autorisee("plugin:window|set_title"));
}

TEST(Permissions, textes_du_pont) {
  EXPECT_EQ(texte_introuvable("nimporte"), "Command nimporte not found");
  EXPECT_EQ(texte_refuse("plugin:dialog|open"), "Command plugin:dialog|open not allowed by ACL");
}

}  // namespace
}  // namespace config
