// Loading the document at start: the file read, or the default document; the day's backup,
// an unreadable file moved aside, and the text kept when lamp types had to be dropped.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "donnees/donnees.h"

namespace donnees {

// What the load leaves behind.
struct DocumentCharge {
  Donnees donnees;
  // "donnees.json" is still in place although it could not be read as a document and could
  // not be moved aside: nothing may replace it before it has been moved aside.
  bool fichier_a_proteger = false;
};

// Never fails. A missing file gives the default document and writes nothing. A file that
// cannot be read, is not UTF-8 text or is not a document is moved to
// "donnees.illisible-<seconds>.json" (never over another file) and the default document taken.
// A document read is backed up once a day in "sauvegardes" and passed through
// `ecarter_fiches_invalides`; when types were dropped, the text read is kept as
// "donnees.fiches-ecartees-<seconds>.json".
DocumentCharge charger_donnees(const std::filesystem::path& dossier);

// Drops the lamp types that the check refuses (silently), keeps the others in their checked
// form and order, then prunes the plan.
Donnees ecarter_fiches_invalides(Donnees d);

// Drops the plan's copy keys whose lamp is in neither lamp list or has fewer copies.
void elaguer_plan(Donnees& d);

}  // namespace donnees
