// The page's start-up milestones for the start benchmark: when milestones are asked for
// (commun/jalons.h), a script placed at document start reports the start of the document and its
// DOMContentLoaded, each stamped by the page itself; nothing is placed otherwise.
#pragma once

#include <webkit2/webkit2.h>

namespace plateforme {

void installer_jalons_page(WebKitUserContentManager* contenu);

}  // namespace plateforme
