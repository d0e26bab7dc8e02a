// Reading and writing the lanes file.
#include "spectacle/pistes.h"

#include <new>

#include "commun/fichiers.h"
#include "commun/json/ecriture.h"
#include "commun/json/lecture.h"
#include "commun/temps.h"
#include "commun/tout_ou_rien.h"
#include "spectacle/dossier_actes.h"
#include "spectacle/fichier_acte.h"
#include "spectacle/lecture_spectacle.h"
#include "spectacle/spectacle_json.h"

namespace spectacle {

namespace {

constexpr const char* kAvisIllisible =
    "Les pistes de cet acte étaient illisibles : leur fichier est gardé à côté, dans le dossier des actes. L'acte "
    "s'ouvre avec « Toute la salle » seulement.";
constexpr const char* kAvisPlusRecent =
    "Cet acte a été composé avec une version plus récente de Orvanel : il se joue, mais ses pistes de lampes ne se "
    "modifient pas ici.";
constexpr const char* kAvisEnPartie =
    "Une partie des pistes de cet acte n'est pas comprise par cette version de Orvanel (elle vient sans doute d'une "
    "version plus récente) : l'acte se joue sans elle, et ses pistes de lampes ne se modifient pas ici. Le fichier "
    "est gardé tel quel.";
constexpr const char* kAvisTenu =
    "Les pistes de cet acte n'ont pas pu être lues : leur fichier est ouvert par un autre logiciel. L'acte s'ouvre "
    "avec « Toute la salle » seulement ; rouvrez-le dans un instant.";
constexpr const char* kAvisNonEcarte =
    "Les pistes de cet acte sont illisibles, et leur fichier n'a pas pu être mis de côté (un autre logiciel l'a "
    "peut-être ouvert) : l'acte s'ouvre avec « Toute la salle » seulement.";

// An object whose `format` is a whole number above 1: written by a newer version.
bool d_un_format_plus_recent(const json::Valeur& v) {
  if (!v.est_objet()) return false;
  const json::Valeur* format = v.membre("format");
  return format != nullptr && format->sorte == json::Valeur::Sorte::Entier && format->entier > 1;
}

// The shared exit of the readings that carry lanes or a notice: normaliser_voies runs here, so the
// lanes given back follow the lane rules whatever the state. `compris` stays empty; lire_pistes
// fills it afterwards.
PistesLues nettoyees(std::vector<Voie> voies, EtatPistes etat, std::optional<std::string> avis) {
  normaliser_voies(voies);
  PistesLues lues;
  lues.voies = std::move(voies);
  lues.etat = etat;
  lues.avis = std::move(avis);
  return lues;
}

PistesLues sans_voies(EtatPistes etat, const char* avis) { return nettoyees({}, etat, avis); }

// The blocks of a lane as the tolerant reading takes them; nothing when `blocs` is of another
// type.
std::optional<std::vector<Bloc>> blocs_tolerants(const json::Valeur* blocs) {
  std::vector<Bloc> lus;
  // An absent `blocs` is an empty list, not a failure. The caller relies on the difference,
  // because with `strict` only nothing makes the whole reading fail.
  if (blocs == nullptr) return lus;
  if (!blocs->est_tableau()) return std::nullopt;
  for (const json::Valeur& b : blocs->elements) {
    // The try sits inside the loop so that one bad block costs only itself: of three blocks whose
    // second throws, the first and third are kept.
    try {
      lus.push_back(lire_bloc_recu(b));
    } catch (const json::Erreur&) {
      // A block this version cannot read is left out; the others stay.
    }
  }
  return lus;
}

// Reads the value of the file: its lanes and the state, or nothing when it must go aside.
std::optional<PistesLues> comprendre(const json::Valeur& v) {
  // Tested before the strict reading because lire_blocs_fichier does not look at the value of
  // `format`: a file of format 2 whose lanes happened to read would come back as `lu`, and its
  // lanes could be changed.
  if (d_un_format_plus_recent(v)) {
    auto voies = lire_voies_tolerant(v, false);
    // Even when no list of lanes can be found, the state stays `plusRecent` with no lanes, so a
    // newer file is never set aside.
    return nettoyees(voies ? std::move(*voies) : std::vector<Voie>(), EtatPistes::plusRecent, kAvisPlusRecent);
  }
  try {
    return nettoyees(lire_blocs_fichier(v).voies, EtatPistes::lu, std::nullopt);
  } catch (const json::Erreur&) {
  }
  // Reached only after the strict reading threw. With `strict` true, unreadable blocks may still
  // be dropped, but an unreadable lane gives nothing, and the caller then moves the file aside.
  if (auto voies = lire_voies_tolerant(v, true)) return nettoyees(std::move(*voies), EtatPistes::enPartie, kAvisEnPartie);
  return std::nullopt;
}

}  // namespace

PistesLues lire_pistes(const std::filesystem::path& dossier, std::string_view id) {
  return lire_pistes(dossier, id, commun::secondes_unix());
}

PistesLues lire_pistes(const std::filesystem::path& dossier, std::string_view id, std::int64_t secondes) {
  const std::filesystem::path chemin = chemin_blocs(dossier, id);
  // The outer try covers both the bytes and the parsed value, since either can exhaust memory.
  // That says nothing about the content, so the handler answers `tenu` and leaves the file where
  // it is.
  try {
    commun::FichierLu lu = commun::lire_fichier(chemin);
    if (lu.etat == commun::FichierLu::Etat::Absent) return PistesLues{};
    // The content was never seen, so it cannot be judged unreadable: the file is not moved, and
    // `tenu` keeps the lanes from being changed.
    if (lu.etat == commun::FichierLu::Etat::Illisible) return sans_voies(EtatPistes::tenu, kAvisTenu);
    json::Valeur v;
    try {
      v = json::analyser(lu.octets);
    } catch (const json::Erreur&) {
      return ecarter_pistes_illisibles(chemin, secondes);
    }
    std::optional<PistesLues> lues = comprendre(v);
    if (!lues) return ecarter_pistes_illisibles(chemin, secondes);
    // Kept for `lu` alone, because prevoir_pistes takes equal bytes as proof that the strict
    // reading succeeds. Filling it for another state would let a write skip the refusals.
    if (lues->etat == EtatPistes::lu) lues->compris = std::move(lu.octets);
    return std::move(*lues);
  } catch (const std::bad_alloc&) {
    return sans_voies(EtatPistes::tenu, kAvisTenu);
  }
}

BlocsFichier lire_blocs_fichier(const json::Valeur& v) {
  const json::LecteurRecord r(v, "BlocsFichier", {"format", "voies"});
  BlocsFichier f;
  // An absent `format` gives 0. A value above 1 is not refused here, so callers test
  // d_un_format_plus_recent first.
  f.format = r.lire_ou("format", std::uint32_t{0}, json::lire_u32);
  f.voies = r.lire_ou("voies", std::vector<Voie>(),
                      [](const json::Valeur& l) { return json::lire_liste<Voie>(l, lire_voie_recue); });
  return f;
}

std::optional<std::vector<Voie>> lire_voies_tolerant(const json::Valeur& v, bool strict) {
  if (!v.est_objet()) return std::nullopt;
  const json::Valeur* liste = v.membre("voies");
  if (liste == nullptr) return std::vector<Voie>();
  if (!liste->est_tableau()) return std::nullopt;
  std::vector<Voie> voies;
  for (const json::Valeur& element : liste->elements) {
    if (!element.est_objet()) {
      if (strict) return std::nullopt;
      continue;
    }
    // The lane is read from a copy without its `blocs`, so a bad block cannot make the lane itself
    // fail. The blocks are then read one by one from the original element.
    json::Valeur sans_blocs = element;
    std::erase_if(sans_blocs.membres, [](const json::Membre& m) { return m.cle == "blocs"; });
    Voie voie;
    try {
      voie = lire_voie_sans_blocs(sans_blocs);
    } catch (const json::Erreur&) {
      if (strict) return std::nullopt;
      continue;
    }
    std::optional<std::vector<Bloc>> blocs = blocs_tolerants(element.membre("blocs"));
    if (!blocs && strict) return std::nullopt;
    // Without `strict`, a `blocs` of another type leaves the lane with no blocks; normaliser_voies
    // then keeps it only if it is muted.
    if (blocs) voie.blocs = std::move(*blocs);
    voies.push_back(std::move(voie));
  }
  return voies;
}

PistesLues ecarter_pistes_illisibles(const std::filesystem::path& chemin, std::int64_t secondes) {
  // A negative clock counts as 0. With 1000 seconds, "a.blocs" becomes "a.blocs.illisible-1000".
  const std::string debut =
      chemin.filename().string() + ".illisible-" + std::to_string(secondes < 0 ? 0 : secondes);
  const commun::MiseDeCote m = commun::mettre_de_cote(chemin, chemin.parent_path(), debut, "");
  // The unreadable file is still in place, so the state is `tenu` rather than `illisible`:
  // `illisible` is below `plusRecent` and would allow the lanes to be changed.
  if (m.echec) return sans_voies(EtatPistes::tenu, kAvisNonEcarte);
  return sans_voies(EtatPistes::illisible, kAvisIllisible);
}

std::string texte_pistes(const std::vector<Voie>& voies) {
  json::Ecrivain e;
  e.debut_objet();
  e.cle("format");
  // Tied to d_un_format_plus_recent, which accepts 1 at most. Raising this number alone would make
  // the next reading treat our own file as newer and refuse to change it.
  e.entier(1);
  ecrire_voies(e, voies);
  e.fin_objet();
  return std::move(e).rendre();
}

std::string echec_enregistrement_pistes(const std::string& cause) {
  return "Enregistrement des pistes impossible (" + cause + ")";
}

std::optional<std::string> ecrire_pistes(const std::filesystem::path& dossier, std::string_view id,
                                         const std::vector<Voie>& voies, std::string_view deja_compris) {
  // prevoir_pistes only prepares the change; the lanes file is replaced by valider. A refusal
  // therefore returns before anything has moved over it.
  commun::ToutOuRien changement(dossier);
  if (auto refus = prevoir_pistes(changement, dossier, id, voies, deja_compris)) return refus;
  if (auto echec = changement.valider()) return echec_enregistrement_pistes(echec->cause);
  return std::nullopt;
}

std::optional<std::string> prevoir_pistes(commun::ToutOuRien& changement, const std::filesystem::path& dossier,
                                          std::string_view id, const std::vector<Voie>& voies,
                                          std::string_view deja_compris) {
  // Checked before chemin_blocs, so that a malformed id never becomes part of a path.
  if (!est_un_identifiant(id)) return echec_enregistrement_pistes("identifiant d'acte invalide");
  const std::filesystem::path chemin = chemin_blocs(dossier, id);
  try {
    const commun::FichierLu lu = commun::lire_fichier(chemin);
    if (voies.empty() && lu.etat == commun::FichierLu::Etat::Absent) return std::nullopt;
    // An empty `deja_compris` means that no earlier reading is known. Comparing the bytes, rather
    // than trusting the caller, also notices a file changed since that reading: it then goes
    // through the full check below.
    const bool deja_lu_strictement = !deja_compris.empty() && lu.octets == deja_compris;
    if (lu.etat == commun::FichierLu::Etat::Lu && !deja_lu_strictement) {
      // The two nested tries give opposite answers to the same exception type: text that is not
      // JSON may be replaced, while JSON that fails the strict reading is refused. Merging them
      // would overwrite a partly understood file.
      try {
        const json::Valeur v = json::analyser(lu.octets);
        if (d_un_format_plus_recent(v)) return std::string(kPistesPlusRecentes);
        try {
          // Called only to see whether it throws; the lanes it returns are dropped.
          lire_blocs_fichier(v);
        } catch (const json::Erreur&) {
          return std::string(kPistesEnPartie);
        }
      } catch (const json::Erreur&) {
        // Not JSON: replaced.
      }
    }
  } catch (const std::bad_alloc&) {
    return echec_enregistrement_pistes("mémoire insuffisante");
  }
  // The refusals all come before this point, so a refused change makes no copy and creates no
  // folder. The copy must precede the write to hold the earlier content.
  copier_du_jour(dossier, chemin);
  if (auto e = commun::creer_dossiers(dossier_actes(dossier))) return echec_enregistrement_pistes(*e);
  if (auto e = changement.ecrire(chemin, texte_pistes(voies))) return echec_enregistrement_pistes(*e);
  return std::nullopt;
}

}  // namespace spectacle
