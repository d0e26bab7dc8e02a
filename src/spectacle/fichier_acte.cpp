// The act file written, dated copies, new ids, the trash and the compact act.
#include "spectacle/fichier_acte.h"

#include <sys/stat.h>

#include <system_error>
#include <utility>

#include "commun/fichiers.h"
#include "commun/json/ecriture.h"
#include "commun/json/ecrivain_compact.h"
#include "commun/json/membres.h"
#include "commun/temps.h"
#include "commun/tout_ou_rien.h"
#include "spectacle/dossier_actes.h"
#include "spectacle/spectacle_json.h"

namespace spectacle {

namespace {

// Writes acts as indented files or compact JSON, picks ids nobody uses yet, and moves acts to the
// trash. The prevoir_ functions check the id, make the folder they need and add steps to a
// ToutOuRien that their caller validates. ecrire_acte and ranger_acte call them with a change of
// their own and validate it at once. One template supplies the keys of both JSON forms, so the two
// stay alike. Free names are found by probing the disk with lstat, which counts a dangling
// symbolic link as taken.
bool existe(const std::filesystem::path& chemin) {
  struct stat etat;
  return ::lstat(chemin.c_str(), &etat) == 0;
}

// E is either of the two JSON writers. The order of the calls is the order of the keys in both
// outputs, so a key added here shows up in the file and on the screen together.
template <class E>
void ecrire_champs_acte(E& e, const Acte& a) {
  e.debut_objet();
  json::membre_texte(e, "id", a.id);
  json::membre_texte(e, "nom", a.nom);
  json::membre_texte(e, "musique", a.musique);
  ecrire_chansons(e, a.chansons);
  e.cle("fin");
  e.f64(a.fin);
  e.cle("duree");
  e.f64(a.duree);
  ecrire_reperes(e, a.reperes);
  // Written for whoever reads the output: lire_acte does not take this key back and sets the field
  // to false itself.
  json::membre_booleen(e, "aLaMain", a.aLaMain);
  e.fin_objet();
}

// The trashed name: the id when neither of its files is in the trash, else the first of
// "<id>-<seconds>", "<id>-<seconds>-2"… free for both.
std::string nom_en_corbeille(const commun::ToutOuRien& changement, const std::filesystem::path& corbeille,
                             std::string_view id, std::int64_t secondes) {
  // Both extensions are tested for one stem, so the act file and its lanes file keep the same name
  // in the trash. prevu covers targets planned by this change that are not on the disk yet.
  const auto libre = [&](const std::string& nom) {
    for (const char* fin : {".json", ".blocs"})
      if (existe(corbeille / (nom + fin)) || changement.prevu(corbeille / (nom + fin))) return false;
    return true;
  };
  if (libre(std::string(id))) return std::string(id);
  const std::string base = std::string(id) + "-" + std::to_string(secondes);
  if (libre(base)) return base;
  // With id "final" and 100 seconds, the candidates are "final", "final-100", "final-100-2", then
  // "final-100-3". The name without a suffix counts as the first, hence the start at 2.
  for (std::uint64_t k = 2;; ++k) {
    std::string nom = base + "-" + std::to_string(k);
    if (libre(nom)) return nom;
  }
}

}  // namespace

std::string texte_acte(const Acte& acte) {
  json::Ecrivain e;
  ecrire_champs_acte(e, acte);
  return std::move(e).rendre();
}

std::string echec_enregistrement_acte(const std::string& cause) {
  return "Enregistrement de l'acte impossible (" + cause + ")";
}

std::string changement_garde_acte(const std::string& cause) {
  return "Cet acte n'est changé qu'en partie : le changement est gardé et sera terminé dès que le disque "
         "l'acceptera (" + cause + ").";
}

std::optional<std::string> ecrire_acte(const std::filesystem::path& dossier, const Acte& acte) {
  commun::ToutOuRien changement(dossier);
  // A refusal returns before valider, so the act file in place is not replaced.
  if (auto refus = prevoir_acte(changement, dossier, acte)) return refus;
  // This change holds a single move, so it cannot be cut between two; the cause is enough, where
  // ranger_acte also looks at garde.
  if (auto echec = changement.valider()) return echec_enregistrement_acte(echec->cause);
  return std::nullopt;
}

std::optional<std::string> prevoir_acte(commun::ToutOuRien& changement, const std::filesystem::path& dossier,
                                        const Acte& acte) {
  // Checked before the id goes into a path and before the disk is touched.
  if (!est_un_identifiant(acte.id)) return echec_enregistrement_acte("identifiant d'acte invalide");
  if (auto echec = commun::creer_dossiers(dossier_actes(dossier))) return echec_enregistrement_acte(*echec);
  const std::string texte = texte_acte(acte);
  const std::filesystem::path chemin = chemin_acte(dossier, acte.id);
  // Must come before the change is validated, while the old content is still at this path. It
  // reports nothing, so a copy that fails does not stop the save.
  copier_du_jour(dossier, chemin);
  if (auto echec = changement.ecrire(chemin, texte)) return echec_enregistrement_acte(*echec);
  return std::nullopt;
}

void copier_du_jour(const std::filesystem::path& dossier, const std::filesystem::path& chemin) {
  copier_du_jour(dossier, chemin, commun::date_du_jour());
}

void copier_du_jour(const std::filesystem::path& dossier, const std::filesystem::path& chemin, std::string_view date) {
  commun::copier_du_jour(dossier_actes(dossier) / "copies", chemin, date);
}

std::string nouvel_id_acte(const std::filesystem::path& dossier, std::string_view prefixe) {
  return nouvel_id_acte(dossier, prefixe, commun::secondes_unix());
}

std::string nouvel_id_acte(const std::filesystem::path& dossier, std::string_view prefixe, std::int64_t secondes) {
  return nouvel_id_acte(dossier, prefixe, secondes, {});
}

// The id is not reserved: two calls in the same second give the same one until a file exists for
// it, unless the caller adds the first to `pris`.
std::string nouvel_id_acte(const std::filesystem::path& dossier, std::string_view prefixe, std::int64_t secondes,
                           const std::set<std::string>& pris) {
  // A clock before 1970 counts as 0, so the prefix "acte" with -5 seconds gives "acte-0" and not
  // "acte--5".
  const std::string base = std::string(prefixe) + "-" + std::to_string(secondes < 0 ? 0 : secondes);
  // The lanes file is tested too: one left without its act would otherwise become the lanes of the
  // new act.
  const auto libre = [&](const std::string& id) {
    return !pris.count(id) && !existe(chemin_acte(dossier, id)) && !existe(chemin_blocs(dossier, id));
  };
  if (libre(base)) return base;
  for (std::uint64_t k = 2;; ++k) {
    std::string id = base + "-" + std::to_string(k);
    if (libre(id)) return id;
  }
}

std::optional<std::string> ranger_acte(const std::filesystem::path& dossier, std::string_view id) {
  return ranger_acte(dossier, id, commun::secondes_unix());
}

std::string echec_rangement_acte(const std::string& cause) { return "Impossible de ranger l'acte (" + cause + ")"; }

std::optional<std::string> ranger_acte(const std::filesystem::path& dossier, std::string_view id,
                                       std::int64_t secondes) {
  commun::ToutOuRien changement(dossier);
  if (auto refus = prevoir_rangement_acte(changement, dossier, id, secondes)) return refus;
  // garde separates a change that is kept to be finished later from one that failed outright, and
  // the user reads a different sentence for each.
  if (auto echec = changement.valider())
    return echec->garde ? changement_garde_acte(echec->cause) : echec_rangement_acte(echec->cause);
  return std::nullopt;
}

std::optional<std::string> prevoir_rangement_acte(commun::ToutOuRien& changement, const std::filesystem::path& dossier,
                                                  std::string_view id, std::int64_t secondes) {
  if (!est_un_identifiant(id)) return echec_rangement_acte("identifiant d'acte invalide");
  const std::filesystem::path corbeille = dossier_actes(dossier) / "corbeille";
  // The trash is made first because the next check compares it with the acts folder, and that
  // check comes before any move is planned.
  if (auto echec = commun::creer_dossiers(corbeille)) return echec_rangement_acte(*echec);
  if (commun::sur_deux_disques(dossier_actes(dossier), corbeille)) return std::string(kCorbeilleActesAilleurs);
  // Chosen once, before both moves, so that the two files share it.
  const std::string nom = nom_en_corbeille(changement, corbeille, id, secondes < 0 ? 0 : secondes);
  if (auto echec = changement.deplacer(chemin_acte(dossier, id), corbeille / (nom + ".json")))
    return echec_rangement_acte(*echec);
  const std::filesystem::path blocs = chemin_blocs(dossier, id);
  // An act without a lanes file is normal and plans one move only.
  if (existe(blocs))
    if (auto echec = changement.deplacer(blocs, corbeille / (nom + ".blocs"))) return echec_rangement_acte(*echec);
  return std::nullopt;
}

void ecrire_resume_acte(json::EcrivainCompact& e, const Acte& acte) { ecrire_champs_acte(e, acte); }

std::string resume_acte(const Acte& acte) {
  json::EcrivainCompact e;
  ecrire_resume_acte(e, acte);
  return std::move(e).rendre();
}

std::string resumes_actes(const std::vector<Acte>& actes) {
  json::EcrivainCompact e;
  // Each act is written straight into the one writer, without a string of its own.
  json::tableau(e, actes, ecrire_resume_acte);
  return std::move(e).rendre();
}

}  // namespace spectacle
