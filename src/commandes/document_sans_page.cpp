// Writing what phones and the page changed in the document when no page saves it, and which of
// a phone's change and the page's own the page hears of.
#include "commandes/document_sans_page.h"

#include "appli/appli.h"
#include "commandes/enregistrement.h"
#include "donnees/changements_de_la_page.h"

namespace donnees {

namespace {

// Read after the mark: a page that goes meanwhile finds the mark when it is noted absent.
void ecrire_sans_page(appli::Appli& appli) {
  if (!appli.page_presente.load()) ecrire_document_en_attente(appli);
}

}  // namespace

void changer_document_du_telephone(appli::Appli& appli,
                                   const std::function<void(Donnees&, ChangementsTelephone&)>& changer) {
  {
    auto document = appli.donnees_courantes.verrouiller();
    changer(*document, appli.telephone_non_vu);
    appli.document_a_ecrire.store(true);
  }
  ecrire_sans_page(appli);
}

std::function<bool()> evenement_encore_valable(appli::Appli& appli, Sorte sorte) {
  return sans_changement_de_la_page_depuis(appli.changements_de_la_page, sorte);
}

void changement_de_la_page(appli::Appli& appli, Sorte sorte, const std::function<bool(Donnees&)>& changer) {
  bool ecrit = false;
  {
    auto document = appli.donnees_courantes.verrouiller();
    ecrit = changer(*document);
    oublier_remplace(appli.telephone_non_vu, sorte);
    appli.changements_de_la_page->compter(sorte);
    if (ecrit) appli.document_a_ecrire.store(true);
  }
  if (ecrit) ecrire_sans_page(appli);
}

void noter_page_absente(appli::Appli& appli) {
  appli.page_presente.store(false);
  ecrire_document_en_attente(appli);
}

void noter_page_presente(appli::Appli& appli) { appli.page_presente.store(true); }

void ecrire_document_en_attente(appli::Appli& appli) {
  auto ecriture = appli.ecriture_donnees.verrouiller();
  Donnees d;
  {
    auto document = appli.donnees_courantes.verrouiller();
    if (!appli.document_a_ecrire.load()) return;
    d = *document;
    appli.document_a_ecrire.store(false);
  }
  // A change made since the copy marks the document again and writes it after this one.
  if (ecrire_document(appli, d)) {
    auto document = appli.donnees_courantes.verrouiller();
    appli.document_a_ecrire.store(true);
  }
}

}  // namespace donnees
