// The folders of a record as they stand now, which of its moves are gone for good, and whether
// the others can be made.
#include "commun/acces_dossiers.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "commun/descripteur.h"
#include "commun/fichiers.h"

namespace commun {

namespace {

constexpr std::string_view kCorbeille = "/corbeille";

std::string dossier_de(const std::string& relatif) { return relatif.substr(0, relatif.rfind('/')); }
std::string nom_de(const std::string& relatif) { return relatif.substr(relatif.rfind('/') + 1); }

enum class Presence {
  Absente,   // missing, or a link to nothing
  Barree,    // not a folder, or refused by the system
  Douteuse,  // reached, but maybe the empty stand-in of an absent disk, or another disk
  Ici,       // reached, and surely the folder
  AFaire,    // a trash folder missing where its folder is there: to be made
};

bool est_ici(Presence p) { return p == Presence::Ici || p == Presence::AFaire; }

// The folders a record uses, each reached once and kept open.
class Dossiers {
 public:
  Dossiers(const std::filesystem::path& donnees, const Intention& intention)
      : donnees_(donnees), intention_(intention) {
    for (const Mouvement& m : intention.mouvements) dossiers_.insert({dossier_de(m.de), dossier_de(m.vers)});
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

  // Whether a move's files are gone for good, its folders being there: neither its source nor
  // its target exists, or, for a replacing move whose new file is gone, its target does not hold
  // what the record says the move brings (the new file was removed by hand, not moved).
  bool perdu(const Mouvement& m) {
    if (existe(m.de)) return false;
    return m.remplacer && m.source ? !tient(m.vers, m.source) : !existe(m.vers);
  }

 private:
  struct Vu {
    Descripteur fd;
    Presence presence = Presence::Absente;
  };

  // Whether the name exists (never followed) in its folder, once that folder is reached.
  bool existe(const std::string& relatif) { return etat(relatif).has_value(); }

  std::optional<struct stat> etat(const std::string& relatif) {
    const std::string dossier = dossier_de(relatif);
    presence(dossier);
    const Descripteur& fd = vus_.at(dossier).fd;
    struct stat s;
    if (!fd.ouvert() || ::fstatat(fd.fd(), nom_de(relatif).c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return s;
  }

  // The very folder, one the user chose since, one holding a file the record moves, or a folder
  // whose trash, or the trash of a folder, that is there on the same file system.
  bool reconnu(const std::string& relatif, int fd) {
    const auto note = intention_.dossiers.find(relatif);
    if (note != intention_.dossiers.end() &&
        reconnaitre(donnees_, relatif, fd, note->second) != Reconnaissance::Douteux)
      return true;
    return tient_un_fichier_du_changement(relatif) || voisin_ici(relatif, fd);
  }

  // Whether `relatif` holds one of the files the record moves, where it is before or after its
  // move: a name of the record holding what the move brings (any content when the record does
  // not say, a record of an earlier version). A file of the same name on another disk is not one.
  bool tient_un_fichier_du_changement(const std::string& relatif) {
    for (const Mouvement& m : intention_.mouvements)
      for (const std::string* nom : {&m.de, &m.vers})
        if (dossier_de(*nom) == relatif && tient(*nom, m.source)) return true;
    return false;
  }

  // Whether the name exists and holds `attendu` (its size looked at first).
  bool tient(const std::string& relatif, const std::optional<Contenu>& attendu) {
    const std::optional<struct stat> s = etat(relatif);
    if (!s || !attendu) return s.has_value();
    if (!S_ISREG(s->st_mode) || static_cast<std::uint64_t>(s->st_size) != attendu->taille) return false;
    return contenu_actuel(donnees_, relatif) == attendu;
  }

  // Whether the folder's trash, or the folder of this trash, is a folder of the record that is
  // there, on the same file system: the same disk (its stand-in has none of the record's files).
  bool voisin_ici(const std::string& relatif, int fd) {
    const std::string voisin = relatif.ends_with(kCorbeille) ? relatif.substr(0, relatif.size() - kCorbeille.size())
                                                             : relatif + std::string(kCorbeille);
    if (!dossiers_.count(voisin) || presence(voisin) != Presence::Ici) return false;
    struct stat ici, la;
    return ::fstat(fd, &ici) == 0 && ::fstat(vus_.at(voisin).fd.fd(), &la) == 0 && ici.st_dev == la.st_dev;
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
  std::set<std::string> dossiers_;  // the folders the record uses
  std::map<std::string, Vu> vus_;  // while a folder is looked at, its presence reads `Absente`
};

// The item whose files a move takes (see the header): "*" for the files written anew in both
// `actes` and `soirees` when the record writes in both.
std::string article(const Mouvement& m, bool ecrit_partout) {
  if (m.remplacer && ecrit_partout) return "*";
  std::string dossier = dossier_de(m.de);
  if (dossier.ends_with(kCorbeille)) dossier.erase(dossier.size() - kCorbeille.size());
  return dossier + "/" + id_du_fichier(nom_de(m.de)).value_or(nom_de(m.de));
}

// Whether the record writes files anew both in `actes` and in `soirees`.
bool ecrit_partout(const std::vector<Mouvement>& mouvements) {
  const auto ecrit_dans = [&](std::string_view dossier) {
    return std::any_of(mouvements.begin(), mouvements.end(),
                       [&](const Mouvement& m) { return m.remplacer && dossier_de(m.vers) == dossier; });
  };
  return ecrit_dans("actes") && ecrit_dans("soirees");
}

// Whether the move takes a file of the acts folder or of its trash.
bool touche_les_actes(const Mouvement& m) {
  const auto dans_actes = [](const std::string& relatif) {
    const std::string d = dossier_de(relatif);
    return d == "actes" || d == "actes" + std::string(kCorbeille);
  };
  return dans_actes(m.de) || dans_actes(m.vers);
}

// Whether an evening's new text is gone for good while the record still has acts to move: the
// acts it trashes or writes are its pieces, which the evening would name wrongly without its
// new text (a piece in the trash still named). Acts gone while the evening's text is there
// are not: the evening is written without them.
bool soiree_perdue_avant_ses_morceaux(const std::vector<Mouvement>& mouvements, const std::vector<bool>& perdus) {
  bool soiree_perdue = false, actes_restent = false;
  for (std::size_t i = 0; i < mouvements.size(); ++i) {
    const Mouvement& m = mouvements[i];
    if (perdus[i] && m.remplacer && dossier_de(m.vers) == "soirees") soiree_perdue = true;
    if (!perdus[i] && touche_les_actes(m)) actes_restent = true;
  }
  return soiree_perdue && actes_restent;
}

// Whether skipping the moves gone for good (`perdus`) leaves every item whole: some move is left,
// no item has moves gone for good beside others, and no evening loses its new text while its
// pieces still move.
bool entiers_sans(const std::vector<Mouvement>& mouvements, const std::vector<bool>& perdus) {
  if (std::all_of(perdus.begin(), perdus.end(), [](bool p) { return p; })) return false;
  if (soiree_perdue_avant_ses_morceaux(mouvements, perdus)) return false;
  const bool partout = ecrit_partout(mouvements);
  std::set<std::string> avec_perte, sans_perte;
  for (std::size_t i = 0; i < mouvements.size(); ++i)
    (perdus[i] ? avec_perte : sans_perte).insert(article(mouvements[i], partout));
  return std::none_of(avec_perte.begin(), avec_perte.end(), [&](const std::string& a) { return sans_perte.count(a); });
}

}  // namespace

AccesMouvements acces_aux_dossiers(const std::filesystem::path& dossier, const Intention& intention) {
  Dossiers dossiers(dossier, intention);
  bool absents = false;
  std::vector<bool> perdus(intention.mouvements.size(), false);
  for (std::size_t i = 0; i < intention.mouvements.size(); ++i) {
    const Mouvement& m = intention.mouvements[i];
    const Presence p_de = dossiers.presence(dossier_de(m.de)), p_vers = dossiers.presence(dossier_de(m.vers));
    if (p_de == Presence::Barree || p_vers == Presence::Barree) return {AccesDossiers::Barres, {}};
    if (!est_ici(p_de) || !est_ici(p_vers))
      absents = true;
    else
      perdus[i] = dossiers.perdu(m);
  }
  if (absents) return {AccesDossiers::Absents, {}};
  if (!entiers_sans(intention.mouvements, perdus)) return {AccesDossiers::Impossibles, {}};
  AccesMouvements acces{AccesDossiers::Atteints, {}};
  std::set<std::string> a_faire;  // the trash folders to make again
  for (std::size_t i = 0; i < intention.mouvements.size(); ++i) {
    if (perdus[i]) continue;
    const Mouvement& m = intention.mouvements[i];
    acces.a_faire.push_back(m);
    for (const std::string& d : {dossier_de(m.de), dossier_de(m.vers)})
      if (dossiers.presence(d) == Presence::AFaire) a_faire.insert(d);
  }
  for (const std::string& d : a_faire) {
    if (creer_dossiers(dossier / d)) return {AccesDossiers::Absents, {}};
    synchroniser_dossier((dossier / d).parent_path());
  }
  return acces;
}

}  // namespace commun
