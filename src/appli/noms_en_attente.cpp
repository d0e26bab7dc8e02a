// The names held by the changes kept waiting for their folders.
#include "appli/noms_en_attente.h"

#include <algorithm>

namespace appli {

// Answers whether a change left waiting holds the files of an act or an evening, and words the
// refusal when it does. An id is first turned into its possible file names, then `consulter` puts
// the question to the shared record of waiting changes under its lock. The answers are returned by
// value, so they remain usable once that lock is released. `changement_de_fichiers` passes the
// same test to the file writer, name by name.
const char* const kActeEnAttente =
    "Cet acte attend qu'un changement interrompu se termine : rebranchez le disque qui contient le reste de ce "
    "changement (dossier des actes ou des soirées), puis réessayez, ou abandonnez ce changement.";
const char* const kSoireeEnAttente =
    "Cette soirée attend qu'un changement interrompu se termine : rebranchez le disque qui contient le reste de ce "
    "changement (dossier des actes ou des soirées), puis réessayez, ou abandonnez ce changement.";

namespace {

// "<sujet> attend …": a waiting change whose disk is there but refuses it, with the system's message.
std::string attend_un_disque_qui_refuse(std::string_view sujet, const std::string& cause) {
  // `sujet` opens the sentence and `cause` goes unchanged between the parentheses. The explicit
  // `std::string` is needed because a `string_view` cannot be joined with `+` to a literal.
  return std::string(sujet) + " attend qu'un changement interrompu se termine : le disque qui en contient le reste est "
         "branché mais le refuse (" + cause + ") ; il sera terminé dès que ce disque l'acceptera, ou abandonnez ce "
         "changement.";
}

}  // namespace

std::string acte_refuse_par_le_disque(const std::string& cause) { return attend_un_disque_qui_refuse("Cet acte", cause); }

std::string soiree_refusee_par_le_disque(const std::string& cause) {
  return attend_un_disque_qui_refuse("Cette soirée", cause);
}

namespace {

// `lire` on the waiting changes, when any may wait; `vide` otherwise.
template <class F, class R>
R consulter(Appli& appli, F lire, R vide) {
  // Read before locking, so the usual case with nothing waiting costs no lock. The destructor of
  // `GardeFichiers` raises this flag when a change is left waiting.
  if (!appli.changements_en_attente.load()) return vide;
  auto attentes = appli.attentes.verrouiller();
  try {
    // False means that nothing waits any more. The flag is left as it is here;
    // `rattraper_changements` and `verrouiller_fichiers` are what lower it.
    if (!attentes->relire()) return vide;
    return lire(*attentes);
  } catch (const std::exception&) {
    // A failed reading gives the caller the same answer as no waiting change.
    return vide;
  }
}

std::set<std::string> noms_dans(std::string_view dossier, std::string_view id,
                                std::initializer_list<std::string_view> fins) {
  std::set<std::string> noms;
  for (const std::string_view fin : fins)
    for (const std::string& d : {std::string(dossier), std::string(dossier) + "/corbeille"}) {
      // For the act `x`, the ending `.json` gives `actes/x.json` and `actes/corbeille/x.json`,
      // each also with `.nouveau`: four names per ending, so eight for an act and four for an
      // evening.
      const std::string nom = d + "/" + std::string(id) + std::string(fin);
      noms.insert(nom);
      noms.insert(nom + ".nouveau");
    }
  return noms;
}

bool nomme_l_un(const commun::ChangementsEnAttente& a, const std::set<std::string>& noms) {
  return std::any_of(noms.begin(), noms.end(), [&](const std::string& n) { return a.nomme(n); });
}

// The refusal of a change of an item whose files are `noms`: `absents` while the waiting change
// waits for its folders, `refuse`'s sentence when a disk refused it.
std::optional<std::string> refus_pour(Appli& appli, const std::set<std::string>& noms, const char* absents,
                                      std::string (*refuse)(const std::string&)) {
  // `R` is deduced from the last argument too, so the empty optional is written with its full
  // type; `std::nullopt` would deduce another one.
  return consulter(
      appli,
      [&](const commun::ChangementsEnAttente& a) -> std::optional<std::string> {
        if (!nomme_l_un(a, noms)) return std::nullopt;
        // Asked only once a name is known to be held, and under the same lock, so both answers
        // describe the same state. A disk's refusal takes precedence over the sentence about
        // absent folders.
        if (std::optional<std::string> cause = a.refus_pour(noms)) return refuse(*cause);
        return std::string(absents);
      },
      std::optional<std::string>{});
}

}  // namespace

std::set<std::string> noms_de_l_acte(std::string_view id) { return noms_dans("actes", id, {".json", ".blocs"}); }

std::set<std::string> noms_de_la_soiree(std::string_view id) { return noms_dans("soirees", id, {".json"}); }

// The names are built inside the lambda, hence only when a change waits.
bool acte_en_attente(Appli& appli, std::string_view id) {
  return consulter(
      appli, [&](const commun::ChangementsEnAttente& a) { return nomme_l_un(a, noms_de_l_acte(id)); }, false);
}

bool soiree_en_attente(Appli& appli, std::string_view id) {
  return consulter(
      appli, [&](const commun::ChangementsEnAttente& a) { return nomme_l_un(a, noms_de_la_soiree(id)); }, false);
}

std::optional<std::string> refus_acte_en_attente(Appli& appli, std::string_view id) {
  return refus_pour(appli, noms_de_l_acte(id), kActeEnAttente, acte_refuse_par_le_disque);
}

std::optional<std::string> refus_soiree_en_attente(Appli& appli, std::string_view id) {
  return refus_pour(appli, noms_de_la_soiree(id), kSoireeEnAttente, soiree_refusee_par_le_disque);
}

std::set<std::string> actes_en_attente(Appli& appli) {
  return consulter(
      appli, [](const commun::ChangementsEnAttente& a) { return a.ids_nommes("actes"); }, std::set<std::string>{});
}

std::set<std::string> soirees_en_attente(Appli& appli) {
  return consulter(
      appli, [](const commun::ChangementsEnAttente& a) { return a.ids_nommes("soirees"); }, std::set<std::string>{});
}

std::map<std::string, std::string> actes_refuses(Appli& appli) {
  return consulter(
      appli, [](const commun::ChangementsEnAttente& a) { return a.ids_refuses("actes"); },
      std::map<std::string, std::string>{});
}

std::map<std::string, std::string> soirees_refusees(Appli& appli) {
  return consulter(
      appli, [](const commun::ChangementsEnAttente& a) { return a.ids_refuses("soirees"); },
      std::map<std::string, std::string>{});
}

// The test captures `appli` by reference, so `appli` must outlive any use of it. Each call
// consults the waiting changes afresh and takes the lock of `attentes` itself.
commun::ToutOuRien changement_de_fichiers(Appli& appli) {
  return commun::ToutOuRien(appli.dossier_appli, appli.apres_etape_fichiers, [&appli](const std::string& relatif) {
    return consulter(appli, [&](const commun::ChangementsEnAttente& a) { return a.nomme(relatif); }, false);
  });
}

}  // namespace appli
