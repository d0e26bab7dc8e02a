// The folders of a record as they stand now, and whether its moves can be made.
#include "commun/acces_dossiers.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "commun/descripteur.h"
#include "commun/fichiers.h"

namespace commun {

namespace {

std::string dossier_de(const std::string& relatif) { return relatif.substr(0, relatif.rfind('/')); }
std::string nom_de(const std::string& relatif) { return relatif.substr(relatif.rfind('/') + 1); }

enum class Presence {
  Absente,   // missing, or a link to nothing
  Barree,    // not a folder, or refused by the system
  Douteuse,  // reached, but maybe the empty stand-in of an absent disk
  Ici,       // reached, and surely the folder
  AFaire,    // a trash folder missing where its folder is there: to be made
};

bool est_ici(Presence p) { return p == Presence::Ici || p == Presence::AFaire; }

// The folders a record uses, each reached once and kept open.
class Dossiers {
 public:
  Dossiers(const std::filesystem::path& donnees, const Intention& intention)
      : donnees_(donnees), intention_(intention) {
    for (const Mouvement& m : intention.mouvements)
      for (const std::string* nom : {&m.de, &m.vers}) noms_[dossier_de(*nom)].insert(nom_de(*nom));
  }

  Presence presence(const std::string& relatif) {
    const auto [it, nouveau] = vus_.try_emplace(relatif);
    Vu& vu = it->second;
    if (!nouveau) return vu.presence;
    if (const int erreur = ouvrir_dossier(donnees_, relatif, vu.fd))
      vu.presence = erreur != ENOENT ? Presence::Barree : absente(relatif);
    else
      vu.presence = reconnu(relatif, vu.fd.fd()) ? Presence::Ici : Presence::Douteuse;
    return vu.presence;
  }

  // Whether the name exists (never followed) in its folder, once that folder is reached.
  bool existe(const std::string& relatif) {
    const std::string dossier = dossier_de(relatif);
    presence(dossier);
    const Descripteur& fd = vus_.at(dossier).fd;
    struct stat s;
    return fd.ouvert() && ::fstatat(fd.fd(), nom_de(relatif).c_str(), &s, AT_SYMLINK_NOFOLLOW) == 0;
  }

 private:
  struct Vu {
    Descripteur fd;
    Presence presence = Presence::Absente;
  };

  // The very folder, one the user chose since, or one holding one of the record's files.
  bool reconnu(const std::string& relatif, int fd) const {
    const auto note = intention_.dossiers.find(relatif);
    if (note != intention_.dossiers.end() &&
        reconnaitre(donnees_, relatif, fd, note->second) != Reconnaissance::Douteux)
      return true;
    const auto noms = noms_.find(relatif);
    if (noms == noms_.end()) return false;
    for (const std::string& nom : noms->second) {
      struct stat s;
      if (::fstatat(fd, nom.c_str(), &s, AT_SYMLINK_NOFOLLOW) == 0) return true;
    }
    return false;
  }

  // A folder that cannot be reached: a trash folder whose name is free in a folder that is there
  // is to be made, anything else is absent.
  Presence absente(const std::string& relatif) {
    const std::size_t barre = relatif.rfind('/');
    if (barre == std::string::npos) return Presence::Absente;
    const std::string parent = relatif.substr(0, barre);
    if (presence(parent) != Presence::Ici) return Presence::Absente;
    const std::string nom = relatif.substr(barre + 1);
    struct stat s;
    const bool libre = ::fstatat(vus_.at(parent).fd.fd(), nom.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
    return libre ? Presence::AFaire : Presence::Absente;
  }

  const std::filesystem::path& donnees_;
  const Intention& intention_;
  std::map<std::string, std::set<std::string>> noms_;  // the record's names, by folder
  std::map<std::string, Vu> vus_;
};

}  // namespace

AccesDossiers acces_aux_dossiers(const std::filesystem::path& dossier, const Intention& intention) {
  Dossiers dossiers(dossier, intention);
  bool absents = false, impossibles = false;
  std::set<std::string> a_faire;
  for (const Mouvement& m : intention.mouvements) {
    const std::string de = dossier_de(m.de), vers = dossier_de(m.vers);
    const Presence p_de = dossiers.presence(de), p_vers = dossiers.presence(vers);
    if (p_de == Presence::Barree || p_vers == Presence::Barree) return AccesDossiers::Barres;
    if (p_de == Presence::Absente || p_vers == Presence::Absente) {
      absents = true;
      continue;
    }
    for (const auto& [d, p] : {std::pair(de, p_de), std::pair(vers, p_vers)})
      if (p == Presence::AFaire) a_faire.insert(d);
    if (dossiers.existe(m.de) || dossiers.existe(m.vers)) continue;
    if (est_ici(p_de) && est_ici(p_vers))
      impossibles = true;
    else
      absents = true;
  }
  if (impossibles) return AccesDossiers::Impossibles;
  if (absents) return AccesDossiers::Absents;
  for (const std::string& d : a_faire) {
    if (creer_dossiers(dossier / d)) return AccesDossiers::Absents;
    synchroniser_dossier((dossier / d).parent_path());
  }
  return AccesDossiers::Atteints;
}

}  // namespace commun
