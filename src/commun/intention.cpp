// The intent record's text and strict reading, and the moves made or made again.
#include "commun/intention.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>

#include "commun/descripteur.h"
#include "commun/fichiers.h"
#include "commun/json/valeur.h"

namespace commun {

namespace {

constexpr std::string_view kSuffixeTemporaire = ".nouveau";

// The only folders, relative to the data folder, where changes of several files happen.
constexpr std::array<std::string_view, 4> kDossiersDesChangements = {"actes", "actes/corbeille", "soirees",
                                                                     "soirees/corbeille"};

// "<one of those folders>/<a safe name>", compared as written.
bool chemin_permis(const std::string& texte) {
  const std::size_t barre = texte.rfind('/');
  if (barre == std::string::npos) return false;
  const std::string_view dossier = std::string_view(texte).substr(0, barre);
  return std::find(kDossiersDesChangements.begin(), kDossiersDesChangements.end(), dossier) !=
             kDossiersDesChangements.end() &&
         composant_sur(std::string_view(texte).substr(barre + 1));
}

bool mouvement_valide(const Mouvement& m) {
  if (!chemin_permis(m.de) || !chemin_permis(m.vers) || m.de == m.vers) return false;
  return !m.remplacer || m.de == m.vers + std::string(kSuffixeTemporaire);
}

std::optional<Mouvement> lire_mouvement(const json::Valeur& j) {
  if (!j.est_objet()) return std::nullopt;
  const json::Valeur *de = j.membre("de"), *vers = j.membre("vers"), *remplacer = j.membre("remplacer"),
                     *lot = j.membre("lot"), *essentiel = j.membre("essentiel");
  if (de == nullptr || !de->est_texte() || vers == nullptr || !vers->est_texte()) return std::nullopt;
  if (remplacer == nullptr || !remplacer->est_booleen() || essentiel == nullptr || !essentiel->est_booleen())
    return std::nullopt;
  if (lot == nullptr || lot->sorte != json::Valeur::Sorte::Entier || lot->entier > 0xFFFFFFFFu) return std::nullopt;
  Mouvement m{de->texte, vers->texte, remplacer->booleen, static_cast<unsigned>(lot->entier), essentiel->booleen};
  if (!mouvement_valide(m)) return std::nullopt;
  return m;
}

// A name of a move with its folder open: reached from the data folder one component at a
// time. The folders the program names (`actes`, `soirees`, their `corbeille`) are followed when
// they are links, as a user who moved them elsewhere left them; the name itself never is.
// `erreur` is the errno when the folder could not be reached (ENOENT: a folder missing, or a
// link to nothing; ENOTDIR: a file on the way).
class Entree {
 public:
  Entree(const std::filesystem::path& dossier, const std::string& relatif) {
    const std::size_t barre = relatif.rfind('/');
    nom_ = barre == std::string::npos ? relatif : relatif.substr(barre + 1);
    dossier_.remplacer(::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (std::size_t debut = 0; dossier_.ouvert() && barre != std::string::npos && debut < barre;) {
      const std::size_t fin = relatif.find('/', debut);
      const std::string composant = relatif.substr(debut, fin - debut);
      const int suivant = ::openat(dossier_.fd(), composant.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (suivant < 0) erreur_ = errno;
      dossier_.remplacer(suivant);
      debut = fin + 1;
    }
    if (!dossier_.ouvert() && erreur_ == 0) erreur_ = errno;
  }

  int erreur() const { return erreur_; }
  int dossier() const { return dossier_.fd(); }
  const std::string& nom() const { return nom_; }
  // The entry itself, never followed; nothing when it does not exist (or cannot be seen).
  std::optional<struct stat> etat() const {
    struct stat s;
    if (!dossier_.ouvert() || ::fstatat(dossier_.fd(), nom_.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return s;
  }
  // Whether `autre` lies in this very folder (the same device and inode, whatever the path).
  bool meme_dossier_que(const Entree& autre) const {
    struct stat a, b;
    if (::fstat(dossier_.fd(), &a) != 0 || ::fstat(autre.dossier_.fd(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  }

 private:
  Descripteur dossier_;
  int erreur_ = 0;
  std::string nom_;
};

// One move: nothing when it is made (now or before), else the system's message. A replacing
// move only puts a regular file over its target. A move into a trash that is the source's own
// folder is none (one name reached twice among them). Two names of one file in two folders are
// the leftover of the hard-link fallback (the source goes).
EchecFichier faire(const std::filesystem::path& dossier, const Mouvement& m) {
  const Entree de(dossier, m.de);
  if (de.erreur() == ENOENT) return std::nullopt;
  if (de.erreur() != 0) return message_systeme(de.erreur());
  const std::optional<struct stat> source = de.etat();
  if (!source) return std::nullopt;
  const Entree vers(dossier, m.vers);
  if (vers.erreur() != 0) return message_systeme(vers.erreur());
  if (m.remplacer) {
    if (!S_ISREG(source->st_mode)) return message_systeme(EINVAL);
    if (::renameat(de.dossier(), de.nom().c_str(), vers.dossier(), vers.nom().c_str()) != 0)
      return message_systeme(errno);
    return std::nullopt;
  }
  if (de.meme_dossier_que(vers)) return message_systeme(EINVAL);
  const std::optional<struct stat> cible = vers.etat();
  if (cible && cible->st_dev == source->st_dev && cible->st_ino == source->st_ino) {
    if (::unlinkat(de.dossier(), de.nom().c_str(), 0) != 0) return message_systeme(errno);
    return std::nullopt;
  }
  return deplacer_sans_remplacer(de.dossier(), de.nom(), vers.dossier(), vers.nom());
}

// The temporary file of a replacing move not made, when it is one.
void retirer_temporaire(const std::filesystem::path& dossier, const Mouvement& m) {
  if (!m.remplacer) return;
  const Entree temporaire(dossier, m.de);
  const std::optional<struct stat> s = temporaire.etat();
  if (s && S_ISREG(s->st_mode)) ::unlinkat(temporaire.dossier(), temporaire.nom().c_str(), 0);
}

}  // namespace

std::string texte_intention(const std::vector<Mouvement>& mouvements) {
  nlohmann::json liste = nlohmann::json::array();
  for (const Mouvement& m : mouvements)
    liste.push_back({{"de", m.de}, {"vers", m.vers}, {"remplacer", m.remplacer}, {"lot", m.lot},
                     {"essentiel", m.essentiel}});
  return nlohmann::json{{"format", 1}, {"mouvements", std::move(liste)}}.dump(2);
}

std::optional<std::vector<Mouvement>> lire_intention(std::string_view texte) {
  if (texte.size() > kTailleMaximaleIntention) return std::nullopt;
  json::Valeur j;
  try {
    j = json::analyser(texte);
  } catch (const json::Erreur&) {
    return std::nullopt;
  }
  if (!j.est_objet()) return std::nullopt;
  const json::Valeur *format = j.membre("format"), *liste = j.membre("mouvements");
  if (format == nullptr || !format->est_nombre() || format->nombre() != 1 || liste == nullptr || !liste->est_tableau())
    return std::nullopt;
  std::vector<Mouvement> mouvements;
  for (const json::Valeur& element : liste->elements) {
    std::optional<Mouvement> m = lire_mouvement(element);
    if (!m) return std::nullopt;
    mouvements.push_back(std::move(*m));
  }
  return mouvements;
}

AccesDossiers acces_aux_dossiers(const std::filesystem::path& dossier, const std::vector<Mouvement>& mouvements) {
  AccesDossiers acces = AccesDossiers::Atteints;
  for (const Mouvement& m : mouvements) {
    const Entree de(dossier, m.de), vers(dossier, m.vers);
    for (const Entree* e : {&de, &vers})
      if (e->erreur() != 0 && e->erreur() != ENOENT) return AccesDossiers::Barres;
    if (de.erreur() == ENOENT || vers.erreur() == ENOENT || (!de.etat() && !vers.etat())) acces = AccesDossiers::Absents;
  }
  return acces;
}

std::optional<EchecMouvement> faire_mouvements(const std::filesystem::path& dossier,
                                               const std::vector<Mouvement>& mouvements,
                                               const std::function<void()>& apres_chaque) {
  std::optional<EchecMouvement> echec;
  std::set<unsigned> lots_rompus;
  std::set<std::filesystem::path> touches;
  for (std::size_t i = 0; i < mouvements.size(); ++i) {
    const Mouvement& m = mouvements[i];
    if (echec || lots_rompus.count(m.lot)) {
      retirer_temporaire(dossier, m);
      continue;
    }
    touches.insert((dossier / m.de).parent_path());
    touches.insert((dossier / m.vers).parent_path());
    if (EchecFichier e = faire(dossier, m)) {
      lots_rompus.insert(m.lot);
      if (m.essentiel) echec = EchecMouvement{i, std::move(*e)};
      continue;
    }
    if (apres_chaque) apres_chaque();
  }
  for (const std::filesystem::path& d : touches) synchroniser_dossier(d);
  return echec;
}

}  // namespace commun
