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
#include <system_error>
#include <utility>

#include "commun/descripteur.h"
#include "commun/fichiers.h"
#include "commun/json/valeur.h"

namespace commun {

namespace {

constexpr std::string_view kSuffixeTemporaire = ".nouveau";
// The only folders, relative to the data folder, where changes of several files happen.
constexpr std::array<std::string_view, 4> kDossiersDesChangements = {"actes", "actes/corbeille", "soirees",
                                                                     "soirees/corbeille"};

bool dossier_des_changements(std::string_view nom) {
  return std::find(kDossiersDesChangements.begin(), kDossiersDesChangements.end(), nom) !=
         kDossiersDesChangements.end();
}

// "<one of those folders>/<a safe name>", compared as written.
bool chemin_permis(const std::string& texte) {
  const std::size_t barre = texte.rfind('/');
  if (barre == std::string::npos) return false;
  return dossier_des_changements(std::string_view(texte).substr(0, barre)) &&
         composant_sur(std::string_view(texte).substr(barre + 1));
}

bool mouvement_valide(const Mouvement& m) {
  if (!chemin_permis(m.de) || !chemin_permis(m.vers) || m.de == m.vers) return false;
  return !m.remplacer || m.de == m.vers + std::string(kSuffixeTemporaire);
}

bool hexadecimal_minuscule(std::string_view texte) {
  return std::all_of(texte.begin(), texte.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// 32 lowercase hexadecimal digits: a digest of 16 bytes, or a mark.
bool empreinte_valide(const json::Valeur* j) {
  return j != nullptr && j->est_texte() && j->texte.size() == 32 && hexadecimal_minuscule(j->texte);
}

// A content the record says a file held: {"taille": n, "empreinte": "<32 hex digits>"}.
std::optional<Contenu> lire_contenu(const json::Valeur& j) {
  if (!j.est_objet()) return std::nullopt;
  const json::Valeur *taille = j.membre("taille"), *empreinte = j.membre("empreinte");
  if (taille == nullptr || taille->sorte != json::Valeur::Sorte::Entier || !empreinte_valide(empreinte))
    return std::nullopt;
  return Contenu{true, taille->entier, empreinte->texte};
}

// The contents a move says its files held, when it says them; false when what it says is not
// one (a target said of a move that replaces nothing included).
bool lire_contenus(const json::Valeur& j, Mouvement& m) {
  if (const json::Valeur* source = j.membre("source")) {
    m.source = lire_contenu(*source);
    if (!m.source) return false;
  }
  if (const json::Valeur* cible = j.membre("cible")) {
    if (!m.remplacer) return false;
    m.cible = cible->est_nul() ? std::optional(Contenu{}) : lire_contenu(*cible);
    if (!m.cible) return false;
  }
  return true;
}

// Which folder a record says one of its folders was: {"chemin", "relatif", "inode", "systeme"}.
std::optional<NoteDossier> lire_note(const json::Valeur& j) {
  if (!j.est_objet()) return std::nullopt;
  const json::Valeur *chemin = j.membre("chemin"), *relatif = j.membre("relatif"), *inode = j.membre("inode"),
                     *systeme = j.membre("systeme");
  if (!empreinte_valide(chemin) || !empreinte_valide(relatif) || inode == nullptr ||
      inode->sorte != json::Valeur::Sorte::Entier || systeme == nullptr ||
      systeme->sorte != json::Valeur::Sorte::Entier)
    return std::nullopt;
  return NoteDossier{chemin->texte, relatif->texte, inode->entier, systeme->entier};
}

// The folders a record notes, each one of the four at most once; nothing when what it says is
// not that.
std::optional<std::map<std::string, NoteDossier>> lire_notes(const json::Valeur& j) {
  if (!j.est_objet()) return std::nullopt;
  std::map<std::string, NoteDossier> notes;
  for (const json::Membre& m : j.membres) {
    std::optional<NoteDossier> note = lire_note(m.valeur);
    if (!dossier_des_changements(m.cle) || !note || !notes.emplace(m.cle, std::move(*note)).second) return std::nullopt;
  }
  return notes;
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
  if (!mouvement_valide(m) || !lire_contenus(j, m)) return std::nullopt;
  return m;
}

using IdentiteDossier = std::pair<dev_t, ino_t>;

// What became of one move.
struct Fait {
  enum class Sorte { Fait, DejaFait, Echec, Injoignable };
  Sorte sorte = Sorte::Fait;
  std::string cause;  // Echec: the system's message
};
Fait echec_systeme(int numero) { return {Fait::Sorte::Echec, message_systeme(numero)}; }
Fait fait_ou_echec(EchecFichier echec) { return echec ? Fait{Fait::Sorte::Echec, std::move(*echec)} : Fait{}; }
// A folder of the move not reached: not there (a disk away) or refused.
Fait injoignable_ou_echec(int erreur) {
  return cause_de(erreur) == CauseErreur::Absent ? Fait{Fait::Sorte::Injoignable, {}} : echec_systeme(erreur);
}

// One move. Its folders not reached (missing, a link to nothing): nothing is made. A folder, or a
// link to one, is never moved. The source
// gone: on a replay, moved before while its target is there, or when this pass already worked in
// that very folder (a record that names one file twice, through a second name of its folder);
// otherwise the folder reached is not the one the change was made in (the empty mount point of
// an absent disk) and nothing is made. A replacing move only puts a regular file over its
// target. A move into a trash that is the source's own folder is none (one name reached twice
// among them). Two names of one file in two folders are the leftover of the hard-link fallback
// (the source goes). `vus`: the folders this pass worked in, this move's added.
Fait faire(const std::filesystem::path& dossier, const Mouvement& m, Passage passage,
           std::set<IdentiteDossier>& vus) {
  const Entree de(dossier, m.de);
  if (de.erreur() != 0) return injoignable_ou_echec(de.erreur());
  const Entree vers(dossier, m.vers);
  if (vers.erreur() != 0) return injoignable_ou_echec(vers.erreur());
  struct stat source;
  const int e_source = de.etat(source);
  if (e_source != 0 && e_source != ENOENT) return echec_systeme(e_source);
  const bool source_la = e_source == 0;
  const std::optional<IdentiteDossier> ici = de.identite();
  const bool deja_vu = ici && vus.count(*ici);
  for (const Entree* e : {&de, &vers})
    if (const auto id = e->identite()) vus.insert(*id);
  if (!source_la) {
    if (passage == Passage::Premier) return {Fait::Sorte::Injoignable, {}};
    int erreur = 0;
    const std::optional<bool> cible_la = vers.existe(&erreur);
    if (!cible_la) return echec_systeme(erreur);
    if (*cible_la || deja_vu) return {Fait::Sorte::DejaFait, {}};
    return {Fait::Sorte::Injoignable, {}};
  }
  if (m.remplacer) {
    if (!S_ISREG(source.st_mode)) return echec_systeme(EINVAL);
    if (::renameat(de.dossier(), de.nom().c_str(), vers.dossier(), vers.nom().c_str()) != 0)
      return echec_systeme(errno);
    return {};
  }
  if (de.meme_dossier_que(vers) || de.mene_a_un_dossier()) return echec_systeme(EINVAL);
  struct stat cible;
  const int e_cible = vers.etat(cible);
  if (e_cible != 0 && e_cible != ENOENT) return echec_systeme(e_cible);
  if (e_cible == 0 && cible.st_dev == source.st_dev && cible.st_ino == source.st_ino) {
    if (::unlinkat(de.dossier(), de.nom().c_str(), 0) != 0) return echec_systeme(errno);
    return {};
  }
  return fait_ou_echec(deplacer_sans_remplacer(de.dossier(), de.nom(), vers.dossier(), vers.nom()));
}

bool retirer_fin(std::string& nom, std::string_view fin) {
  if (nom.size() <= fin.size() || nom.compare(nom.size() - fin.size(), fin.size(), fin) != 0) return false;
  nom.erase(nom.size() - fin.size());
  return true;
}

}  // namespace

std::optional<std::string> id_du_fichier(std::string nom) {
  retirer_fin(nom, kSuffixeTemporaire);
  if (retirer_fin(nom, ".json") || retirer_fin(nom, ".blocs")) return nom;
  return std::nullopt;
}

std::string dossier_du_chemin(const std::string& relatif) { return relatif.substr(0, relatif.rfind('/')); }

std::string dossier_d_appartenance(const std::string& relatif) {
  std::string dossier = dossier_du_chemin(relatif);
  retirer_fin(dossier, "/corbeille");
  return dossier;
}

std::string texte_intention(const Intention& intention) {
  nlohmann::json liste = nlohmann::json::array();
  const auto contenu = [](const Contenu& c) {
    return c.present ? nlohmann::json{{"taille", c.taille}, {"empreinte", c.empreinte}} : nlohmann::json();
  };
  for (const Mouvement& m : intention.mouvements) {
    nlohmann::json j = {{"de", m.de}, {"vers", m.vers}, {"remplacer", m.remplacer}, {"lot", m.lot},
                        {"essentiel", m.essentiel}};
    if (m.source) j["source"] = contenu(*m.source);
    if (m.cible) j["cible"] = contenu(*m.cible);
    liste.push_back(std::move(j));
  }
  nlohmann::json texte = {{"format", 1}, {"mouvements", std::move(liste)}};
  for (const auto& [nom, note] : intention.dossiers)
    texte["dossiers"][nom] = {
        {"chemin", note.chemin}, {"relatif", note.relatif}, {"inode", note.inode}, {"systeme", note.systeme}};
  if (!intention.marque.empty()) texte["marque"] = intention.marque;
  return texte.dump(2);
}

std::string texte_intention(const std::vector<Mouvement>& mouvements) {
  return texte_intention(Intention{mouvements, {}, {}});
}

std::optional<Intention> lire_intention(std::string_view texte) {
  if (texte.size() > kTailleMaximaleIntention) return std::nullopt;
  json::Valeur j;
  try {
    j = json::analyser(texte);
  } catch (const json::Erreur&) {
    return std::nullopt;
  }
  if (!j.est_objet()) return std::nullopt;
  const json::Valeur *format = j.membre("format"), *liste = j.membre("mouvements"), *dossiers = j.membre("dossiers"),
                     *marque = j.membre("marque");
  if (format == nullptr || !format->est_nombre() || format->nombre() != 1 || liste == nullptr || !liste->est_tableau())
    return std::nullopt;
  Intention intention;
  for (const json::Valeur& element : liste->elements) {
    std::optional<Mouvement> m = lire_mouvement(element);
    if (!m) return std::nullopt;
    intention.mouvements.push_back(std::move(*m));
  }
  if (dossiers != nullptr) {
    std::optional<std::map<std::string, NoteDossier>> notes = lire_notes(*dossiers);
    if (!notes) return std::nullopt;
    intention.dossiers = std::move(*notes);
  }
  if (marque != nullptr) {
    if (!empreinte_valide(marque)) return std::nullopt;
    intention.marque = marque->texte;
  }
  return intention;
}

std::map<std::string, NoteDossier> noter_dossiers(const std::filesystem::path& dossier,
                                                  const std::vector<Mouvement>& mouvements) {
  std::map<std::string, NoteDossier> notes;
  for (const Mouvement& m : mouvements)
    for (const std::string* nom : {&m.de, &m.vers}) {
      const std::string parent = nom->substr(0, nom->rfind('/'));
      if (notes.count(parent)) continue;
      Descripteur d;
      if (ouvrir_dossier(dossier, parent, d) != 0) continue;
      if (std::optional<NoteDossier> note = noter_dossier(dossier, parent, d.fd()))
        notes.emplace(parent, std::move(*note));
    }
  return notes;
}

std::optional<Contenu> contenu_actuel(const std::filesystem::path& dossier, const std::string& relatif) {
  const Entree e(dossier, relatif);
  if (e.erreur() != 0) return std::nullopt;
  Lecture l = e.lire();
  if (l.sorte == Lecture::Sorte::Aucun) return Contenu{};
  if (l.sorte != Lecture::Sorte::Contenu) return std::nullopt;
  return std::move(l.contenu);
}

namespace {

// Whether the name holds `attendu`; the moves' folders are there, so a folder not reached now
// is left to the moves (which wait for it).
VerificationContenus::Sorte verifier(const Entree& e, const Contenu& attendu, ContenusLus* lus, std::string& cause) {
  int erreur = 0;
  const std::optional<bool> tient = e.tient(attendu, lus, &erreur);
  if (tient) return *tient ? VerificationContenus::Sorte::Inchanges : VerificationContenus::Sorte::Changes;
  cause = message_systeme(erreur);
  return VerificationContenus::Sorte::Illisible;
}

}  // namespace

VerificationContenus verifier_contenus(const std::filesystem::path& dossier, const std::vector<Mouvement>& mouvements,
                                       ContenusLus* lus) {
  for (std::size_t i = 0; i < mouvements.size(); ++i) {
    const Mouvement& m = mouvements[i];
    if (!m.source && !m.cible) continue;
    const Entree de(dossier, m.de);
    if (de.erreur() != 0) continue;
    int erreur = 0;
    const std::optional<bool> source_la = de.existe(&erreur);
    if (!source_la) return {VerificationContenus::Sorte::Illisible, i, message_systeme(erreur)};
    if (!*source_la) continue;
    VerificationContenus v{VerificationContenus::Sorte::Inchanges, i, {}};
    if (m.source) v.sorte = verifier(de, *m.source, lus, v.cause);
    if (v.sorte == VerificationContenus::Sorte::Inchanges && m.remplacer && m.cible) {
      const Entree vers(dossier, m.vers);
      if (vers.erreur() == 0) v.sorte = verifier(vers, *m.cible, lus, v.cause);
    }
    if (v.sorte != VerificationContenus::Sorte::Inchanges) return v;
  }
  return {};
}

IssueMouvements faire_mouvements(const std::filesystem::path& dossier, const std::vector<Mouvement>& mouvements,
                                 Passage passage, const std::function<void()>& apres_chaque) {
  IssueMouvements issue;
  std::set<std::filesystem::path> touches;
  std::set<IdentiteDossier> vus;
  int panne = 0;  // a test's error for the next move
  std::size_t trouves = 0;  // moves found made by an earlier pass, maybe not yet flushed
  for (std::size_t i = 0; i < mouvements.size(); ++i) {
    const Mouvement& m = mouvements[i];
    touches.insert((dossier / m.de).parent_path());
    touches.insert((dossier / m.vers).parent_path());
    const Fait f = panne != 0 ? echec_systeme(std::exchange(panne, 0)) : faire(dossier, m, passage, vus);
    if (f.sorte == Fait::Sorte::Injoignable) {
      issue.echec = EchecMouvement{i, message_systeme(ENOENT), true};
      break;
    }
    if (f.sorte == Fait::Sorte::Echec) {
      issue.echec = EchecMouvement{i, f.cause, false};
      break;
    }
    if (f.sorte == Fait::Sorte::Fait) ++issue.faits;
    if (f.sorte == Fait::Sorte::DejaFait) ++trouves;
    if (!apres_chaque) continue;
    try {
      apres_chaque();
    } catch (const std::system_error& e) {
      panne = e.code().value();
    }
  }
  if (issue.faits + trouves == 0) return issue;
  for (const std::filesystem::path& d : touches) synchroniser_dossier(d);
  return issue;
}

}  // namespace commun
