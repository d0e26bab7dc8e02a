// Building the lamp-type library and looking types up in it.
#include "lampes/bibliotheque_fiches.h"

#include "lampes/fiches_integrees.h"

namespace lampes {

namespace {

// Fills a library in priority order, analysing a type only when no entry has its id yet. Built-in
// types go in before the document's, so on a shared id the built-in one stays.
void ajouter_si_libre(BibliothequeFiches& b, Profil p) {
  if (trouver_fiche(b, p.id)) return;
  b.fiches.push_back(std::make_shared<const FicheAnalysee>(analyser_fiche(std::move(p))));
}

}  // namespace

BibliothequeFiches construire_bibliotheque(const std::vector<Profil>& profils) {
  BibliothequeFiches b;
  for (Profil& p : fiches_integrees()) ajouter_si_libre(b, std::move(p));
  // The analysis consumes its argument and sorts its wheel, so the caller's const type is copied
  // first.
  for (const Profil& p : profils) ajouter_si_libre(b, copier_fiche(p));
  return b;
}

FichePartagee trouver_fiche(const BibliothequeFiches& b, std::string_view id) {
  for (const FichePartagee& f : b.fiches)
    if (f->profil.id == id) return f;
  return nullptr;
}

}  // namespace lampes
