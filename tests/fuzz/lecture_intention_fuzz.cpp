// Feeds arbitrary bytes to the start's reading of an intent record, as
// "changement-en-cours-7.json" in a data folder holding acts, lanes, evenings, temporary files,
// their trash folders (the evenings' trash a link to the acts' one) and a link out to a folder
// beside it. Whatever the record says: nothing outside the data folder changes; the record is
// gone from its name; a record refused, or kept for a later start (its folders not there now),
// is set aside byte for byte with every other file as it was; a record carried through loses no file's content (nor link) but that of a name a
// "<name>.nouveau" replaced. A record read writes back as itself.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "aide_fuzz.h"
#include "commun/intention.h"
#include "commun/tout_ou_rien.h"

namespace fs = std::filesystem;

namespace {

const std::string kIntention = "changement-en-cours-7.json";

void poser_salle(const fs::path& d, const fs::path& dehors) {
  fs::create_directories(d / "actes" / "corbeille");
  fs::create_directories(d / "soirees");
  fs::create_directories(dehors);
  fuzz::ecrire(dehors / "garde", "garde");
  fuzz::ecrire(d / "donnees.json", "{}");
  fuzz::ecrire(d / "actes" / "morceau-1.json", "acte 1");
  fuzz::ecrire(d / "actes" / "morceau-1.json.nouveau", "acte 1 changé");
  fuzz::ecrire(d / "actes" / "morceau-1.blocs", "pistes 1");
  fuzz::ecrire(d / "actes" / "morceau-1.blocs.nouveau", "pistes 1 changées");
  fuzz::ecrire(d / "actes" / "morceau-2.json", "acte 2");
  fuzz::ecrire(d / "actes" / "corbeille" / "morceau-3.json", "acte 3");
  fuzz::ecrire(d / "soirees" / "soiree-1.json", "soirée");
  fuzz::ecrire(d / "soirees" / "soiree-1.json.nouveau", "soirée changée");
  fs::create_directory_symlink("../actes/corbeille", d / "soirees" / "corbeille");
  fs::create_directory_symlink("actes", d / "alias");
  fs::create_symlink("../../dehors/garde", d / "actes" / "lien.json");
}

// Every regular file and link under `racine`, never followed: its path and its bytes, or its
// link text.
std::map<std::string, std::string> entrees(const fs::path& racine) {
  std::map<std::string, std::string> e;
  for (auto it = fs::recursive_directory_iterator(racine); it != fs::recursive_directory_iterator(); ++it) {
    const std::string relatif = it->path().lexically_relative(racine).string();
    if (it->is_symlink()) e[relatif] = "-> " + fs::read_symlink(it->path()).string();
    else if (it->is_regular_file()) e[relatif] = fuzz::lire(it->path());
  }
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille) {
  const auto texte = fuzz::texte(octets, taille);
  fuzz::vider();
  const fs::path d = fuzz::dossier() / "donnees", dehors = fuzz::dossier() / "dehors";
  poser_salle(d, dehors);
  const auto avant = entrees(d);
  const std::string dehors_avant = fuzz::instantane(dehors);
  fuzz::ecrire(d / kIntention, texte);

  const auto intention = commun::lire_intention(texte);
  if (intention) fuzz::verifier(commun::lire_intention(commun::texte_intention(*intention)) == intention);
  const commun::Reprise r = commun::reprendre_changements(d);

  fuzz::verifier(fuzz::instantane(dehors) == dehors_avant);
  fuzz::verifier(!fs::exists(fs::symlink_status(d / kIntention)));
  auto apres = entrees(d);
  if (r.intentions_ecartees + r.changements_en_attente == 1) {
    fuzz::verifier(fuzz::gardee_a_cote(d, texte, d / kIntention));
    const std::string mise_de_cote = r.intentions_ecartees == 1 ? kIntention + ".illisible-" : "changement-en-attente-";
    for (auto it = apres.begin(); it != apres.end();)
      it = it->first.starts_with(mise_de_cote) ? apres.erase(it) : std::next(it);
    fuzz::verifier(apres == avant);
    return 0;
  }
  fuzz::verifier(intention && r.changements_finis == 1);
  std::set<std::string> remplaces, restes;
  for (const commun::Mouvement& m : intention->mouvements)
    if (m.remplacer) remplaces.insert(m.vers);
  for (const auto& [chemin, contenu] : apres) restes.insert(contenu);
  for (const auto& [chemin, contenu] : avant) fuzz::verifier(restes.count(contenu) == 1 || remplaces.count(chemin) == 1);
  return 0;
}
