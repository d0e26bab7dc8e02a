// The names held by the changes kept waiting for their folders.
#include "appli/noms_en_attente.h"

namespace appli {

const char* const kActeEnAttente =
    "Cet acte attend qu'un changement interrompu se termine : rebranchez le disque qui contient le reste de ce "
    "changement (dossier des actes ou des soirées), puis réessayez.";
const char* const kSoireeEnAttente =
    "Cette soirée attend qu'un changement interrompu se termine : rebranchez le disque qui contient le reste de ce "
    "changement (dossier des actes ou des soirées), puis réessayez.";

namespace {

// `lire` on the waiting changes, when any may wait; `vide` otherwise.
template <class F, class R>
R consulter(Appli& appli, F lire, R vide) {
  if (!appli.changements_en_attente.load()) return vide;
  auto attentes = appli.attentes.verrouiller();
  try {
    if (!attentes->relire()) return vide;
    return lire(*attentes);
  } catch (const std::exception&) {
    return vide;
  }
}

bool nomme_l_un(const commun::ChangementsEnAttente& a, std::string_view dossier, std::string_view id,
                std::initializer_list<std::string_view> fins) {
  for (const std::string_view fin : fins)
    for (const std::string& d : {std::string(dossier), std::string(dossier) + "/corbeille"}) {
      std::string nom = d + "/" + std::string(id) + std::string(fin);
      if (a.nomme(nom) || a.nomme(nom + ".nouveau")) return true;
    }
  return false;
}

}  // namespace

bool acte_en_attente(Appli& appli, std::string_view id) {
  return consulter(
      appli, [&](const commun::ChangementsEnAttente& a) { return nomme_l_un(a, "actes", id, {".json", ".blocs"}); },
      false);
}

bool soiree_en_attente(Appli& appli, std::string_view id) {
  return consulter(
      appli, [&](const commun::ChangementsEnAttente& a) { return nomme_l_un(a, "soirees", id, {".json"}); }, false);
}

std::set<std::string> actes_en_attente(Appli& appli) {
  return consulter(
      appli, [](const commun::ChangementsEnAttente& a) { return a.ids_nommes("actes"); }, std::set<std::string>{});
}

std::set<std::string> soirees_en_attente(Appli& appli) {
  return consulter(
      appli, [](const commun::ChangementsEnAttente& a) { return a.ids_nommes("soirees"); }, std::set<std::string>{});
}

commun::ToutOuRien changement_de_fichiers(Appli& appli) {
  return commun::ToutOuRien(appli.dossier_appli, appli.apres_etape_fichiers, [&appli](const std::string& relatif) {
    return consulter(appli, [&](const commun::ChangementsEnAttente& a) { return a.nomme(relatif); }, false);
  });
}

}  // namespace appli
