// The acts folder: names of an act's files, act ids, listing and finding acts.
#include "spectacle/dossier_actes.h"

#include <algorithm>
#include <cwctype>
#include <locale.h>
#include <system_error>

#include "commun/fichiers.h"
#include "commun/json/valeur.h"
#include "commun/texte.h"

namespace spectacle {

namespace {

// The Unicode character classes, whatever locale the program runs in.
locale_t classes_unicode() {
  // Created once, on first use, and kept for the life of the program; newlocale gives a null
  // locale on failure, which the caller tests.
  static const locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return l;
}

// ASCII is settled without the locale. If the locale could not be created, "e" is still accepted
// but "é" is refused.
bool lettre_ou_chiffre(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  const locale_t l = classes_unicode();
  return l != static_cast<locale_t>(nullptr) && iswalnum_l(static_cast<wint_t>(c), l) != 0;
}

// Whether a frame file stands beside the act of that id. An id that cannot be one name of
// the folder cannot have one.
bool a_une_piste(const std::filesystem::path& dossier, const std::string& id) {
  if (!commun::composant_sur(id)) return false;
  std::error_code erreur;
  return std::filesystem::exists(chemin_piste(dossier, id), erreur);
}

// Turns a failed read, bad JSON and even a lack of memory into nothing, so that one bad file does
// not stop lister_actes from reading the others.
std::optional<Acte> lire_fichier_acte(const std::filesystem::path& chemin) {
  try {
    const commun::FichierLu lu = commun::lire_fichier(chemin);
    if (lu.etat != commun::FichierLu::Etat::Lu) return std::nullopt;
    return lire_acte(lu.octets);
  } catch (const json::Erreur&) {
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

// The extension of "x.piste.json" is also ".json", so frame files must be excluded by their longer
// ending, the one chemin_piste adds.
bool est_fichier_d_acte(const std::filesystem::path& chemin) {
  const std::string nom = chemin.filename().string();
  return chemin.extension() == ".json" && !nom.ends_with(".piste.json");
}

}  // namespace

std::filesystem::path dossier_actes(const std::filesystem::path& dossier) { return dossier / "actes"; }

std::filesystem::path chemin_acte(const std::filesystem::path& dossier, std::string_view id) {
  return dossier_actes(dossier) / (std::string(id) + ".json");
}
std::filesystem::path chemin_blocs(const std::filesystem::path& dossier, std::string_view id) {
  return dossier_actes(dossier) / (std::string(id) + ".blocs");
}
std::filesystem::path chemin_piste(const std::filesystem::path& dossier, std::string_view id) {
  return dossier_actes(dossier) / (std::string(id) + ".piste.json");
}

// Also keeps an id inside the folder once joined to a path: "/", "\" and "." are refused, so
// "../x" fails on its first character. Malformed UTF-8 is refused too.
bool est_un_identifiant(std::string_view id) {
  if (id.empty()) return false;
  for (std::size_t i = 0; i < id.size();) {
    const auto lu = commun::decoder_utf8(id, i);
    if (!lu) return false;
    if (lu->point != '-' && lu->point != '_' && !lettre_ou_chiffre(lu->point)) return false;
    // Steps by the bytes of the character just decoded, for instance 2 for "é", so the next read
    // starts on a character boundary.
    i += lu->longueur;
  }
  return true;
}

std::vector<Acte> lister_actes(const std::filesystem::path& dossier) {
  std::vector<Acte> actes;
  std::error_code erreur;
  std::filesystem::directory_iterator it(dossier_actes(dossier), erreur);
  // A folder that is missing or cannot be opened gives an empty list, not an error.
  if (erreur) return actes;
  for (const std::filesystem::directory_iterator fin; it != fin; it.increment(erreur)) {
    if (erreur) break;
    if (!est_fichier_d_acte(it->path())) continue;
    std::optional<Acte> acte = lire_fichier_acte(it->path());
    if (!acte || acte->id.empty()) continue;
    // Looks for the frame file under the id inside the act, not under the name of the file it was
    // read from.
    acte->aLaMain = !a_une_piste(dossier, acte->id);
    actes.push_back(std::move(*acte));
  }
  // Ids compare byte by byte, so "acte10" comes before "acte2". Acts with the same id keep the
  // order in which the folder gave them, and trouver_acte takes the first.
  std::stable_sort(actes.begin(), actes.end(), [](const Acte& a, const Acte& b) { return a.id < b.id; });
  return actes;
}

std::optional<Acte> trouver_acte(const std::filesystem::path& dossier, std::string_view id) {
  // Must come before chemin_acte, which joins the id to the path unchecked.
  if (!est_un_identifiant(id)) return std::nullopt;
  std::optional<Acte> acte = lire_fichier_acte(chemin_acte(dossier, id));
  if (acte && acte->id == id) {
    acte->aLaMain = !a_une_piste(dossier, acte->id);
    return acte;
  }
  // Reached when the file named after the id is unreadable or holds another id. The listing has
  // already set `aLaMain`.
  for (Acte& acte : lister_actes(dossier))
    if (acte.id == id) return std::move(acte);
  return std::nullopt;
}

std::variant<Acte, std::string> trouver_acte_a_la_main(const std::filesystem::path& dossier, std::string_view id) {
  std::optional<Acte> acte = trouver_acte(dossier, id);
  if (!acte) return std::string("Cet acte est introuvable.");
  if (!acte->aLaMain) return std::string("Cet acte a été préparé d'avance, canal par canal : il ne se modifie pas ici.");
  return std::move(*acte);
}

}  // namespace spectacle
