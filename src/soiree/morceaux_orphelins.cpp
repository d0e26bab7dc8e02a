// Finding the piece acts of no evening and moving them to the trash.
#include "soiree/morceaux_orphelins.h"

#include <new>
#include <system_error>

#include "commun/fichiers.h"
#include "commun/texte.h"
#include "soiree/fichier_soiree.h"
#include "spectacle/acte.h"
#include "spectacle/dossier_actes.h"
#include "spectacle/fichier_acte.h"

namespace soiree {

namespace {

// The pieces of one evening file into `actes`; false when the file cannot be read or understood.
bool ajouter_pieces(const std::filesystem::path& chemin, const std::string& id, std::set<std::string>& actes) {
  try {
    const commun::FichierLu lu = commun::lire_fichier(chemin);
    if (lu.etat != commun::FichierLu::Etat::Lu || !commun::utf8_valide(lu.octets)) return false;
    const std::optional<Soiree> s = decoder_soiree(lu.octets, id);
    if (!s) return false;
    for (const Morceau& m : s->morceaux) actes.insert(m.acte);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

std::optional<std::set<std::string>> actes_des_soirees(const std::filesystem::path& dossier) {
  std::set<std::string> actes;
  const std::filesystem::path soirees = dossier_soirees(dossier);
  std::error_code e;
  // No evenings folder at all: no evening. One that is there but cannot be listed (a link to a
  // disk that is absent, say) tells nothing.
  if (!std::filesystem::exists(std::filesystem::symlink_status(soirees, e))) return e ? std::nullopt : std::optional(actes);
  std::filesystem::directory_iterator it(soirees, e);
  if (e) return std::nullopt;
  for (; it != std::filesystem::directory_iterator(); it.increment(e)) {
    if (e) return std::nullopt;
    const std::filesystem::path& chemin = it->path();
    const std::string id = chemin.stem().string();
    std::error_code e2;
    if (chemin.extension() != ".json" || !est_un_id_de_soiree(id) || !it->is_regular_file(e2)) continue;
    if (!ajouter_pieces(chemin, id, actes)) return std::nullopt;
  }
  return actes;
}

std::size_t ranger_morceaux_orphelins(const std::filesystem::path& dossier) {
  const std::optional<std::set<std::string>> nommes = actes_des_soirees(dossier);
  if (!nommes) return 0;
  std::size_t ranges = 0;
  for (const spectacle::Acte& a : spectacle::lister_actes(dossier)) {
    if (!spectacle::est_un_morceau(a.id) || !a.aLaMain || nommes->count(a.id)) continue;
    if (!spectacle::lire_entete_acte(dossier, a.id)) continue;  // its file is not named after it
    if (!spectacle::ranger_acte(dossier, a.id)) ++ranges;
  }
  return ranges;
}

}  // namespace soiree
