// Restoring a daily backup: the backup becomes the document, the document in use is copied
// aside first, the file is rewritten and the room is put back as at a start, lamps dark.
#pragma once
#include <string_view>

#include "appli/commande.h"

namespace appli {
struct Appli;
}

namespace donnees {

// The body of `restaurer`: answers the restored document as `donnees` answers it, or one of
// "Cette copie n'existe pas.", "Cette copie n'existe plus.", "Cette copie est illisible.",
// "Les données actuelles n'ont pas pu être mises de côté : …", "Enregistrement impossible : …".
appli::Resultat restaurer(appli::Appli& appli, std::string_view nom);

}  // namespace donnees
