// The folders of a record as they stand now, which of its moves are gone for good or left as a
// user broke them, and whether the others can be made.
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
#include "commun/marque_changement.h"

namespace commun {

namespace {

constexpr std::string_view kCorbeille = "/corbeille";

std::string nom_de(const std::string& relatif) { return relatif.substr(relatif.rfind('/') + 1); }
bool est_une_corbeille(const std::string& relatif) { return relatif.ends_with(kCorbeille); }

enum class Presence {
  Absente,   // missing, or a link to nothing
  Barree,    // something other than a folder on the way
  Refusee,   // there, but the system refuses it (`erreur`)
  Douteuse,  // reached, but maybe the empty stand-in of an absent disk, or another disk
  Autre,     // reached, and surely another disk
  Ici,       // reached, and surely the folder
  AFaire,    // a trash folder missing where its folder is there: to be made
};

bool est_ici(Presence p) { return p == Presence::Ici || p == Presence::AFaire; }

// Whether a move's files are gone for good, or what the system answered when that was asked.
struct Perte {
  bool perdu = false;
  int erreur = 0;
};

// The folders a record uses, each reached once and kept open.
class Dossiers {
 public:
  Dossiers(const std::filesystem::path& donnees, const Intention& intention, ContenusLus* lus)
      : donnees_(donnees), intention_(intention), lus_(lus) {
    for (const Mouvement& m : intention.mouvements)
      dossiers_.insert({dossier_du_chemin(m.de), dossier_du_chemin(m.vers)});
  }

  Presence presence(const std::string& relatif) {
    const auto [it, nouveau] = vus_.try_emplace(relatif);
    Vu& vu = it->second;
    if (!nouveau) return vu.presence;
    const int erreur = ouvrir_dossier(donnees_, relatif, vu.fd);
    switch (erreur == 0 ? CauseErreur::Absent : cause_de(erreur)) {
      case CauseErreur::Absent: vu.presence = erreur == 0 ? reconnu(relatif, vu) : absente(relatif, vu); break;
      case CauseErreur::Barre: vu.presence = Presence::Barree; break;
      case CauseErreur::Refus:
        vu.presence = Presence::Refusee;
        vu.erreur = erreur;
        break;
    }
    return vu.presence;
  }

  // The errno of a folder `Refusee`.
  int erreur(const std::string& relatif) const { return vus_.at(relatif).erreur; }

  // Whether a move's files are gone for good, its folders being there: neither its source nor
  // its target exists, or, for a replacing move whose new file is gone, its target does not hold
  // what the record says the move brings (the new file was removed by hand, not moved).
  Perte perdu(const Mouvement& m) {
    int erreur = 0;
    const std::optional<bool> source = entree(m.de).existe(&erreur);
    if (!source) return {false, erreur};
    if (*source) return {};
    const Entree& vers = entree(m.vers);
    const std::optional<bool> la = m.remplacer && m.source ? vers.tient(*m.source, lus_, &erreur) : vers.existe(&erreur);
    if (!la) return {false, erreur};
    return {!*la, 0};
  }

  // Makes a trash folder found missing (`AFaire`) again, in its folder: 0, or the errno.
  int refaire(const std::string& relatif) {
    const std::string parent = dossier_du_chemin(relatif);
    const int fd = vus_.at(parent).fd.fd();
    if (::mkdirat(fd, nom_de(relatif).c_str(), 0700) != 0 && errno != EEXIST) return errno;
    return ::fsync(fd) == 0 ? 0 : errno;
  }

 private:
  struct Vu {
    Descripteur fd;
    Presence presence = Presence::Absente;
    int erreur = 0;
  };

  // A name of the record, reached once through its folder.
  const Entree& entree(const std::string& relatif) {
    return entrees_.try_emplace(relatif, donnees_, relatif).first->second;
  }

  // What a folder that could be opened is: the very folder, one the user chose since, surely
  // another disk, or in doubt; refused when the system will not say whether it holds the mark.
  Presence reconnu(const std::string& relatif, Vu& vu) {
    const auto note = intention_.dossiers.find(relatif);
    const std::optional<Reconnaissance> r =
        note == intention_.dossiers.end()
            ? std::nullopt
            : std::optional(reconnaitre(donnees_, relatif, vu.fd.fd(), note->second));
    if (r == Reconnaissance::Autre) return Presence::Autre;
    if (r == Reconnaissance::Choisi) return Presence::Ici;
    if (!intention_.marque.empty()) return marque(relatif, vu);
    if (r == Reconnaissance::Meme || tient_un_fichier_du_changement(relatif) || voisin_ici(relatif, vu.fd.fd()))
      return Presence::Ici;
    return Presence::Douteuse;
  }

  // A record that left its mark: a folder is its own by the mark, a trash by its folder's.
  Presence marque(const std::string& relatif, Vu& vu) {
    if (est_une_corbeille(relatif)) return voisin_ici(relatif, vu.fd.fd()) ? Presence::Ici : Presence::Douteuse;
    const int e = chercher_marque(vu.fd.fd(), intention_.marque);
    if (e == 0) return Presence::Ici;
    if (cause_de(e) != CauseErreur::Refus) return Presence::Douteuse;
    vu.erreur = e;
    return Presence::Refusee;
  }

  // Whether `relatif` holds one of the files the record moves, where it is before or after its
  // move: a name of the record holding what the move brings (any content when the record does
  // not say, a record of an earlier version). A file of the same name on another disk is not one;
  // a file that cannot be read leaves it in doubt.
  bool tient_un_fichier_du_changement(const std::string& relatif) {
    for (const Mouvement& m : intention_.mouvements)
      for (const std::string* nom : {&m.de, &m.vers}) {
        if (dossier_du_chemin(*nom) != relatif) continue;
        const Entree e(donnees_, *nom);
        if (m.source ? e.tient(*m.source, lus_) == true : e.existe() == true) return true;
      }
    return false;
  }

  // Whether the folder's trash, or the folder of this trash, is a folder of the record that is
  // there, on the same file system: the same disk (its stand-in has none of the record's files).
  bool voisin_ici(const std::string& relatif, int fd) {
    const std::string voisin = est_une_corbeille(relatif) ? relatif.substr(0, relatif.size() - kCorbeille.size())
                                                          : relatif + std::string(kCorbeille);
    if (!dossiers_.count(voisin) || presence(voisin) != Presence::Ici) return false;
    struct stat ici, la;
    return ::fstat(fd, &ici) == 0 && ::fstat(vus_.at(voisin).fd.fd(), &la) == 0 && ici.st_dev == la.st_dev;
  }

  // A folder that is not there: a trash folder whose name is free in a folder that is there is to
  // be made, anything else is absent.
  Presence absente(const std::string& relatif, Vu& vu) {
    const std::size_t barre = relatif.rfind('/');
    if (barre == std::string::npos) return Presence::Absente;
    const std::string parent = relatif.substr(0, barre);
    const Presence p = presence(parent);
    if (p == Presence::Refusee) {
      vu.erreur = erreur(parent);
      return Presence::Refusee;
    }
    if (p != Presence::Ici || !est_une_corbeille(relatif)) return Presence::Absente;
    struct stat s;
    if (::fstatat(vus_.at(parent).fd.fd(), nom_de(relatif).c_str(), &s, AT_SYMLINK_NOFOLLOW) == 0)
      return Presence::Absente;  // a link to nothing
    if (errno == ENOENT) return Presence::AFaire;
    vu.erreur = errno;
    return Presence::Refusee;
  }

  const std::filesystem::path& donnees_;
  const Intention& intention_;
  ContenusLus* lus_;
  std::set<std::string> dossiers_;  // the folders the record uses
  std::map<std::string, Vu> vus_;  // while a folder is looked at, its presence reads `Absente`
  std::map<std::string, Entree> entrees_;
};

// The item whose files a move takes (see the header): "*" for the files written anew in both
// `actes` and `soirees` when the record writes in both.
std::string article(const Mouvement& m, bool ecrit_partout) {
  if (m.remplacer && ecrit_partout) return "*";
  return dossier_d_appartenance(m.de) + "/" + id_du_fichier(nom_de(m.de)).value_or(nom_de(m.de));
}

// Whether the record writes files anew both in `actes` and in `soirees`.
bool ecrit_partout(const std::vector<Mouvement>& mouvements) {
  const auto ecrit_dans = [&](std::string_view dossier) {
    return std::any_of(mouvements.begin(), mouvements.end(),
                       [&](const Mouvement& m) { return m.remplacer && dossier_du_chemin(m.vers) == dossier; });
  };
  return ecrit_dans("actes") && ecrit_dans("soirees");
}

// Whether the move takes a file of the acts folder or of its trash.
bool touche_les_actes(const Mouvement& m) {
  return dossier_d_appartenance(m.de) == "actes" || dossier_d_appartenance(m.vers) == "actes";
}

// Whether an evening's new text is gone for good while the record still has acts to move: the
// acts it trashes or writes are its pieces, which the evening would name wrongly without its
// new text (a piece in the trash still named). Acts gone while the evening's text is there
// are not: the evening is written without them.
bool soiree_perdue_avant_ses_morceaux(const std::vector<Mouvement>& mouvements, const std::vector<bool>& perdus) {
  bool soiree_perdue = false, actes_restent = false;
  for (std::size_t i = 0; i < mouvements.size(); ++i) {
    const Mouvement& m = mouvements[i];
    if (perdus[i] && m.remplacer && dossier_du_chemin(m.vers) == "soirees") soiree_perdue = true;
    if (!perdus[i] && touche_les_actes(m)) actes_restent = true;
  }
  return soiree_perdue && actes_restent;
}

// The moves to skip, given those gone for good (`perdus`): those, and every move of an item that
// writes files anew and was broken by hand (some of its moves gone for good, others not); an
// item that goes to a trash keeps the rest of its moves. Nothing when that leaves the new files
// written in both folders broken, an evening's new text gone while its pieces still move, or
// nothing to move.
std::optional<std::vector<bool>> a_sauter(const std::vector<Mouvement>& mouvements, const std::vector<bool>& perdus) {
  if (soiree_perdue_avant_ses_morceaux(mouvements, perdus)) return std::nullopt;
  const bool partout = ecrit_partout(mouvements);
  std::set<std::string> avec_perte, sans_perte, ecrits;
  for (std::size_t i = 0; i < mouvements.size(); ++i) {
    const std::string a = article(mouvements[i], partout);
    (perdus[i] ? avec_perte : sans_perte).insert(a);
    if (mouvements[i].remplacer) ecrits.insert(a);
  }
  std::vector<bool> sauter = perdus;
  for (std::size_t i = 0; i < mouvements.size(); ++i) {
    const std::string a = article(mouvements[i], partout);
    if (!avec_perte.count(a) || !sans_perte.count(a) || !ecrits.count(a)) continue;
    if (a == "*") return std::nullopt;
    sauter[i] = true;
  }
  if (std::all_of(sauter.begin(), sauter.end(), [](bool s) { return s; })) return std::nullopt;
  return sauter;
}

AccesMouvements refuse(std::size_t indice, int erreur) {
  return {AccesDossiers::Refuses, {}, EchecMouvement{indice, message_systeme(erreur), false, true}};
}

}  // namespace

AccesMouvements acces_aux_dossiers(const std::filesystem::path& dossier, const Intention& intention,
                                   ContenusLus* lus) {
  Dossiers dossiers(dossier, intention, lus);
  const std::vector<Mouvement>& mouvements = intention.mouvements;
  bool absents = false;
  std::optional<AccesMouvements> refus;
  for (std::size_t i = 0; i < mouvements.size(); ++i)
    for (const std::string& d : {dossier_du_chemin(mouvements[i].de), dossier_du_chemin(mouvements[i].vers)}) {
      const Presence p = dossiers.presence(d);
      if (p == Presence::Barree) return {AccesDossiers::Barres, {}, {}};
      if (p == Presence::Refusee && !refus) refus = refuse(i, dossiers.erreur(d));
      if (p != Presence::Refusee && !est_ici(p)) absents = true;
    }
  // A refusal first: it may end at any moment without any folder changing, and is tried again
  // each second; a folder away comes back with a change the program sees.
  if (refus) return *refus;
  if (absents) return {AccesDossiers::Absents, {}, {}};
  std::vector<bool> perdus(mouvements.size(), false);
  for (std::size_t i = 0; i < mouvements.size(); ++i) {
    const Perte p = dossiers.perdu(mouvements[i]);
    if (p.erreur != 0) return refuse(i, p.erreur);
    perdus[i] = p.perdu;
  }
  const std::optional<std::vector<bool>> sauter = a_sauter(mouvements, perdus);
  if (!sauter) return {AccesDossiers::Impossibles, {}, {}};
  AccesMouvements acces{AccesDossiers::Atteints, {}, {}};
  std::vector<std::size_t> places;  // each move's place in the record
  std::map<std::string, std::size_t> a_refaire;  // the trash folders to make again, and the first move that needs one
  for (std::size_t i = 0; i < mouvements.size(); ++i) {
    if ((*sauter)[i]) continue;
    acces.a_faire.push_back(mouvements[i]);
    places.push_back(i);
    for (const std::string& d : {dossier_du_chemin(mouvements[i].de), dossier_du_chemin(mouvements[i].vers)})
      if (dossiers.presence(d) == Presence::AFaire) a_refaire.try_emplace(d, i);
  }
  for (const auto& [d, i] : a_refaire)
    if (const int e = dossiers.refaire(d))
      return cause_de(e) == CauseErreur::Absent ? AccesMouvements{AccesDossiers::Absents, {}, {}} : refuse(i, e);
  const VerificationContenus v = verifier_contenus(dossier, acces.a_faire, lus);
  if (v.sorte == VerificationContenus::Sorte::Changes) return {AccesDossiers::Changes, {}, {}};
  if (v.sorte == VerificationContenus::Sorte::Illisible)
    return {AccesDossiers::Refuses, {}, EchecMouvement{places[v.indice], v.cause, false, true}};
  return acces;
}

}  // namespace commun
