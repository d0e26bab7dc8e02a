// Writing what phones changed in the document when no page saves it.
#include "commandes/document_sans_page.h"

#include "appli/appli.h"
#include "commandes/enregistrement.h"

namespace donnees {

void changer_document_du_telephone(appli::Appli& appli,
                                   const std::function<void(Donnees&, ChangementsTelephone&)>& changer) {
  {
    auto document = appli.donnees_courantes.verrouiller();
    changer(*document, appli.telephone_non_vu);
    appli.document_a_ecrire.store(true);
  }
  // Read after the mark: a page that goes meanwhile finds the mark when it is noted absent.
  if (!appli.page_presente.load()) ecrire_document_du_telephone(appli);
}

void changement_de_la_page(appli::Appli& appli, Sorte sorte, const std::function<void()>& changer) {
  auto document = appli.donnees_courantes.verrouiller();
  changer();
  oublier_remplace(appli.telephone_non_vu, sorte);
}

void noter_page_absente(appli::Appli& appli) {
  appli.page_presente.store(false);
  ecrire_document_du_telephone(appli);
}

void noter_page_presente(appli::Appli& appli) { appli.page_presente.store(true); }

void ecrire_document_du_telephone(appli::Appli& appli) {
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
