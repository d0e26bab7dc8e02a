// The shell operations' table and the state they share.
#include "plateforme/coquille.h"

#include <exception>

#include "plateforme/fenetre.h"
#include "plateforme/menu_coquille.h"
#include "plateforme/script_coquille.h"
#include "plateforme/vue_web.h"

namespace plateforme {

Coquille::Coquille(const config::Contexte& ctx, Fenetre& f, VueWeb& v)
    : contexte(ctx), fenetre(f), vue(v) {
  // The plug-ins share one table keyed by full name, so a name assigned twice keeps the function
  // of the later plug-in in this list.
  for (auto greffon : {greffon_app, greffon_event, greffon_image, greffon_menu, greffon_path,
                       greffon_resources, greffon_tray, greffon_webview, greffon_window})
    greffon(operations_);
}

// The page's objects go before the window they may sit on.
Coquille::~Coquille() {
  menu_fenetre.reset();
  while (!ressources.ouvertes().empty()) ressources.fermer(ressources.ouvertes().begin()->first);
}

std::optional<ReponseOperation> Coquille::executer(std::string_view nom, std::string_view arguments) {
  const auto i = operations_.find(nom);
  if (i == operations_.end()) return std::nullopt;
  // In "plugin:app|version" the bar is at index 10, so the operation is "version". With no bar,
  // npos + 1 wraps to 0 and the whole name is kept.
  const std::string_view operation = nom.substr(nom.find('|') + 1);
  try {
    const ArgumentsOperation args(operation, arguments);
    return ReponseOperation{true, i->second(*this, args).dump()};
  } catch (const appli::ErreurPont& e) {
    // This text is returned word for word, whereas other standard exceptions get the full
    // operation name in front.
    return ReponseOperation{false, e.what()};
  } catch (const std::exception& e) {
    return ReponseOperation{false, std::string(nom) + " failed: " + e.what()};
  }
}

std::uint32_t Coquille::ecouter(std::string evenement) {
  // Forgetting the page clears the subscriptions but not this counter, so a new document's ids do
  // not restart at 1.
  const std::uint32_t id = prochain_ecouteur_++;
  ecouteurs_.emplace(id, std::move(evenement));
  return id;
}

bool Coquille::abonne(std::string_view evenement) const {
  // Several ids may carry the same event name, which counts as listened to until the last of them
  // is erased.
  for (const auto& [id, nom] : ecouteurs_)
    if (nom == evenement) return true;
  return false;
}

void Coquille::envoyer_a_la_page(std::string_view evenement, const nlohmann::json& charge) {
  if (!abonne(evenement)) return;
  if (auto s = script_evenement(evenement, charge.dump())) vue.executer(*s);
}

void verifier_etiquette(const Coquille& c, const ArgumentsOperation& a, const char* cle,
                        const char* texte_absente) {
  const auto etiquette = a.texte_facultatif(cle);
  // An absent label is accepted and means the one window.
  if (etiquette && *etiquette != c.contexte.fenetre.etiquette) throw appli::ErreurPont(texte_absente);
}

}  // namespace plateforme
