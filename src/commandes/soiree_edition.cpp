// Creating, reading, editing, adding to and trashing evenings.
#include "commandes/soiree_edition.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "analyse/lampes_synchro.h"
#include "appli/appli.h"
#include "appli/noms_en_attente.h"
#include "appli/rattrapage.h"
#include "appli/application.h"
#include "appli/garde_lampes.h"
#include "commandes/soiree_jeu.h"
#include "commandes/spectacle_jeu.h"
#include "commandes/synchro.h"
#include "commun/fichiers.h"
#include "commun/temps.h"
#include "commun/texte.h"
#include "commun/tout_ou_rien.h"
#include "soiree/fichier_soiree.h"
#include "soiree/nouveaux_morceaux.h"
#include "soiree/preparation_morceaux.h"
#include "son/dossier_musiques.h"
#include "son/musique.h"
#include "spectacle/dossier_actes.h"
#include "spectacle/fichier_acte.h"

namespace soiree {

namespace {

// Changes evenings on disk together with the acts of their pieces. An edit takes the file lock,
// reads the evening under it and refuses when a waiting change names it. It then either saves the
// evening alone or plans several file moves in one change, validated at the end. Removing a piece
// or trashing an evening first makes the engine let go of an open act concerned. Adding pieces and
// redoing their preparation ask the queue for the evening only after the file lock is released.
constexpr const char* kOrdreFaux = "L'ordre reçu ne correspond pas à cette soirée : rouvrez-la.";
constexpr const char* kSoireeNonRangee = "Impossible de ranger la soirée (";
constexpr const char* kSoireeJoue =
    "La soirée joue : elle garde les lampes. Mettez-la en pause ou arrêtez-la d'abord.";

// `lstat` does not follow links, so a symbolic link whose target is gone still counts as a taken
// name.
bool nom_pris(const std::filesystem::path& chemin) {
  struct stat etat;
  return ::lstat(chemin.c_str(), &etat) == 0;
}

// A new id: taken while its file exists, or while a change kept waiting names it.
std::string nouvel_id_soiree(const std::filesystem::path& dossier, const std::set<std::string>& en_attente) {
  const auto pris = [&](const std::string& id) { return nom_pris(chemin_soiree(dossier, id)) || en_attente.count(id); };
  // At second 1700000000 the first id is "soiree-1700000000" and the next one in that second
  // "soiree-1700000000-2". The lower bound of 0 keeps a minus sign out of the name when the clock
  // is before 1970.
  const std::string base = "soiree-" + std::to_string(std::max<std::int64_t>(commun::secondes_unix(), 0));
  if (!pris(base)) return base;
  for (std::uint64_t k = 2;; ++k) {
    std::string id = base + "-" + std::to_string(k);
    if (!pris(id)) return id;
  }
}

// One waiting piece is enough; an evening without pieces never waits.
bool une_attend(const Soiree& s) { return std::any_of(s.morceaux.begin(), s.morceaux.end(), attend_preparation); }

// The pieces in the order `ordre` gives, when it holds exactly their act ids.
std::optional<std::vector<Morceau>> dans_l_ordre(const std::vector<Morceau>& morceaux,
                                                 const std::vector<std::string>& ordre) {
  std::vector<std::string> recus = ordre;
  std::vector<std::string> presents;
  for (const Morceau& m : morceaux) presents.push_back(m.acte);
  // Sorted copies are compared, so repetitions count: for pieces a, b, c the order c, a, b passes,
  // while c, a and c, a, a are both refused. The received order itself stays intact for the loop
  // below.
  std::sort(recus.begin(), recus.end());
  std::sort(presents.begin(), presents.end());
  if (recus != presents) return std::nullopt;
  std::vector<Morceau> liste;
  // The equality checked above means each id has its piece, which is why the optional is
  // dereferenced without a test.
  for (const std::string& acte : ordre) liste.push_back(morceaux[*trouver_morceau(morceaux, acte)]);
  return liste;
}

// The engine lets go of the open act and the slot gives it up when `ferme` says it must.
template <class F>
std::unique_ptr<appli::ActeEnJeu> fermer_acte_si(appli::Appli& appli, F ferme) {
  // Ownership goes to the caller, so the act is destroyed after this function's locks are
  // released. Null means that nothing was open or that `ferme` declined.
  std::unique_ptr<appli::ActeEnJeu> pris;
  auto slot = appli.acte_en_jeu.verrouiller();
  if (!*slot || !ferme((*slot)->id())) return pris;
  // The engine is detached while the slot still owns the act, before ownership moves. The engine's
  // lock is taken under the slot's, an order to keep wherever both are needed.
  appli.moteur_salle->verrouiller()->poser_acte(nullptr);
  pris = std::move(*slot);
  // The act can outlive this call in the caller's hands, so its output is paused here rather than
  // left to the destruction.
  if (spectacle::ActePrepare* p = pris->prepare()) p->sortie->mettre_en_pause(true);
  return pris;
}

// The evening read for a change: refused while a change kept waiting names its file (nothing is
// read then), or when a newer version wrote it.
std::variant<Soiree, std::string> lire_modifiable(appli::Appli& appli, std::string_view id) {
  if (auto refus = appli::refus_soiree_en_attente(appli, id)) return std::move(*refus);
  std::variant<Soiree, std::string> lue = lire_fichier_soiree(appli.dossier_appli, id);
  // `s` is null when the reading gave a sentence; that sentence then goes to the caller unchanged.
  if (const Soiree* s = std::get_if<Soiree>(&lue); s && s->format > 1) return kSoireePlusRecente;
  return lue;
}

// The evening written last in `changement`, then the change made: the moves planned before it
// (acts to the trash, new acts) and the evening stand together. An evening that cannot be written
// stops it before anything moves. Nothing, or the failure: `echec_avant` words a failed first
// move planned before the evening; a change cut after its first move is kept and finished once
// the disk accepts it. Once written, the evening in play follows and the revision counts.
std::optional<std::string> finir_avec_soiree(appli::Appli& appli, commun::ToutOuRien& changement, const Soiree& s,
                                             std::string (*echec_avant)(const std::string&)) {
  // The size before planning the evening separates its moves from the earlier ones. With three
  // moves already planned this is 3: a failure at index 2 is worded by `echec_avant`, one at 3 as
  // a failure to save the evening.
  const std::size_t indice_soiree = changement.taille();
  if (auto refus = prevoir_soiree(changement, appli.dossier_appli, s)) return refus;
  if (auto echec = changement.valider()) {
    // Tested before the index, because a kept change has already begun. This exit skips the
    // refresh and the revision below.
    if (echec->garde) return changement_garde_soiree(echec->cause);
    return echec->indice < indice_soiree ? echec_avant(echec->cause) : echec_enregistrement_soiree(echec->cause);
  }
  rafraichir_soiree_jouee(appli, s);
  appli::monter_revision(appli);
  return std::nullopt;
}

// The evening's name in its trash when its own is taken: the id, "-", the seconds, then "-2",
// "-3"… while that name is taken or a waiting change holds it.
std::filesystem::path nom_de_soiree_en_corbeille(const commun::ToutOuRien& changement,
                                                 const std::filesystem::path& corbeille, std::string_view id,
                                                 std::int64_t secondes) {
  const std::string debut = std::string(id) + "-" + std::to_string(secondes);
  for (std::uint64_t k = 1;; ++k) {
    const std::filesystem::path cible = corbeille / (debut + (k > 1 ? "-" + std::to_string(k) : "") + ".json");
    if (!nom_pris(cible) && !changement.prevu(cible)) return cible;
  }
}

}  // namespace

std::optional<std::string> refus_en_attente(appli::Appli& appli, std::string_view acte, bool avec_sa_soiree) {
  // Without a waiting change, the usual case, this avoids searching the folder for the act's
  // evening.
  if (!appli.changements_en_attente.load()) return std::nullopt;
  if (auto refus = appli::refus_acte_en_attente(appli, acte)) return refus;
  if (!avec_sa_soiree || !spectacle::est_un_morceau(acte)) return std::nullopt;
  const std::optional<Soiree> s = soiree_du_morceau(appli.dossier_appli, acte);
  if (s) return appli::refus_soiree_en_attente(appli, s->id);
  return std::nullopt;
}

SoireeOuverte voir_soiree(appli::Appli& appli, const Soiree& s) {
  const std::optional<PreparationEnCours> en_cours = appli.file_preparation.en_cours();
  // The document's lock is a temporary that ends with this line, so it is not held while the view
  // is built from the folder.
  const std::size_t lampes = appli.donnees_courantes.verrouiller()->lampes.size();
  SoireeOuverte vue = voir_soiree(appli.dossier_appli, s, en_cours, lampes);
  // An evening a waiting change names is shown as it stands, with why it cannot change yet.
  if (auto avis = appli::refus_soiree_en_attente(appli, s.id)) vue.avis = std::move(avis);
  return vue;
}

VueOuErreur creer_soiree(appli::Appli& appli, std::string_view nom) {
  const std::string propre = commun::couper_texte(nom, 60);
  // Tested after the cut, so a text that the cut leaves empty is refused too.
  if (propre.empty()) return kNomDeSoiree;
  const auto edition = appli::verrouiller_fichiers(appli);
  const analyse::ChoixSynchro choix = appli.donnees_courantes.verrouiller()->synchro;
  Soiree s = nouvelle_soiree();
  // The file lock taken above covers both the choice of the id and the write, so two creations
  // cannot settle on the same name.
  s.id = nouvel_id_soiree(appli.dossier_appli, appli::soirees_en_attente(appli));
  s.nom = propre;
  // The evening keeps its own copy of the document's choices, which can then be edited separately.
  s.choix = choix;
  if (auto echec = ecrire_soiree(appli.dossier_appli, s)) return std::move(*echec);
  appli::monter_revision(appli);
  return voir_soiree(appli, s);
}

VueOuErreur lire_soiree(appli::Appli& appli, std::string_view id) {
  std::variant<Soiree, std::string> lue = lire_fichier_soiree(appli.dossier_appli, id);
  if (auto* phrase = std::get_if<std::string>(&lue)) return std::move(*phrase);
  const Soiree& s = std::get<Soiree>(lue);
  // Opening an evening is also what gets its unfinished pieces going again. This function takes no
  // file lock and does not change the evening itself.
  if (une_attend(s)) appli.file_preparation.demander(id);
  return voir_soiree(appli, s);
}

VueOuErreur modifier_soiree(appli::Appli& appli, const ModifSoiree& m) {
  const auto edition = appli::verrouiller_fichiers(appli);
  std::variant<Soiree, std::string> lue = lire_modifiable(appli, m.id);
  if (auto* phrase = std::get_if<std::string>(&lue)) return std::move(*phrase);
  Soiree& s = std::get<Soiree>(lue);
  // Compared with the edited evening further down: a request that changes nothing writes no file
  // and raises no revision.
  const Soiree avant = s;
  if (m.nom) {
    std::string nom = commun::couper_texte(*m.nom, 60);
    if (nom.empty()) return kNomDeSoiree;
    s.nom = std::move(nom);
  }
  if (m.ordre) {
    std::optional<std::vector<Morceau>> liste = dans_l_ordre(s.morceaux, *m.ordre);
    // The edits so far are in memory only, so a valid name sent with a wrong order is not saved
    // either.
    if (!liste) return kOrdreFaux;
    s.morceaux = std::move(*liste);
  }
  if (m.choix) {
    s.choix = *m.choix;
    // Arranged before the comparison below, so it is the arranged form that is compared and
    // stored.
    analyse::ranger_choix_synchro(s.choix);
  }
  // Another value is ignored without a refusal, and the evening keeps its ending.
  if (m.fin && (*m.fin == "noir" || *m.fin == "lampes")) s.fin = *m.fin;
  if (!(s == avant)) {
    if (auto echec = enregistrer_soiree(appli, s)) return std::move(*echec);
    // A change of choices or ending alone is saved without raising the revision here.
    if (s.nom != avant.nom || s.morceaux != avant.morceaux) appli::monter_revision(appli);
  }
  return voir_soiree(appli, s);
}

VueOuErreur retirer_morceau(appli::Appli& appli, std::string_view id, std::string_view acte) {
  // Locals are destroyed in reverse order, hence its declaration above the lock.
  std::unique_ptr<appli::ActeEnJeu> ferme;  // released after the edit lock
  const auto edition = appli::verrouiller_fichiers(appli);
  std::variant<Soiree, std::string> lue = lire_modifiable(appli, id);
  if (auto* phrase = std::get_if<std::string>(&lue)) return std::move(*phrase);
  Soiree& s = std::get<Soiree>(lue);
  const std::optional<std::size_t> i = trouver_morceau(s.morceaux, acte);
  if (!i) return kMorceauAbsent;
  // The evening was already checked by `lire_modifiable`, so only the act is checked here.
  if (auto refus = refus_en_attente(appli, acte, false)) return std::move(*refus);
  // When the piece is the evening's current one, playing refuses the removal, while a pause lets
  // the evening be dropped and the removal go on.
  if (const auto en_cours = soiree_en_cours(appli); en_cours && en_cours->id == id && en_cours->acte == acte) {
    if (appli::acte_joue(appli)) return kSoireeJoue;
    spectacle::lacher_soiree(appli);
  }
  // The slot is checked separately, as the act can be open without being the current piece of an
  // evening.
  ferme = fermer_acte_si(appli, [&](const std::string& ouvert) { return ouvert == acte; });
  commun::ToutOuRien changement = appli::changement_de_fichiers(appli);
  // An act whose header cannot be read has no move planned; its piece still leaves the evening.
  if (spectacle::lire_entete_acte(appli.dossier_appli, acte))
    if (auto echec = spectacle::prevoir_rangement_acte(changement, appli.dossier_appli, acte, commun::secondes_unix()))
      return std::move(*echec);
  s.morceaux.erase(s.morceaux.begin() + static_cast<std::ptrdiff_t>(*i));
  if (auto echec = finir_avec_soiree(appli, changement, s, spectacle::echec_rangement_acte)) return std::move(*echec);
  return voir_soiree(appli, s);
}

VueOuErreur refaire_synchro(appli::Appli& appli, std::string_view id,
                            const std::optional<std::vector<std::string>>& actes, bool retouches) {
  // Declared outside the block, which ends the file lock before the queue is asked and the view
  // built.
  Soiree s;
  {
    const auto edition = appli::verrouiller_fichiers(appli);
    std::variant<Soiree, std::string> lue = lire_modifiable(appli, id);
    if (auto* phrase = std::get_if<std::string>(&lue)) return std::move(*phrase);
    s = std::move(std::get<Soiree>(lue));
    // All the names are checked before a piece is touched, so one unknown id leaves the whole
    // evening as it was.
    if (actes)
      for (const std::string& a : *actes)
        if (!trouver_morceau(s.morceaux, a)) return kMorceauAbsent;
    for (Morceau& m : s.morceaux) {
      const bool nomme = !actes || std::find(actes->begin(), actes->end(), m.acte) != actes->end();
      // A retouched piece is skipped even when named, unless `retouches` is true.
      if (!nomme || (!retouches && m.retouche)) continue;
      // The earlier preparation's result, its failure and the retouch mark are cleared together,
      // before the queue is asked for the evening again.
      m.synchro = false;
      m.retouche = false;
      m.illisible = false;
      m.erreur.reset();
    }
    if (auto echec = enregistrer_soiree(appli, s)) return std::move(*echec);
  }
  appli.file_preparation.demander(id);
  return voir_soiree(appli, s);
}

VueOuErreur ajouter_morceaux(const appli::Application& application, std::string_view id,
                             const std::vector<std::string>& musiques, std::optional<std::int64_t> apres) {
  // This shared pointer keeps the application's state alive for the whole of the work; it is null
  // when that state is gone.
  const std::shared_ptr<appli::Appli> partage = application.trouver_appli();
  if (!partage) throw std::runtime_error("le programme s'arrête");
  appli::Appli& appli = *partage;
  // The lengths are read before the file lock, so other edits do not wait for music files. A
  // refused name ends the whole request, while a length that cannot be read is kept as a failure
  // for its own piece.
  std::vector<son::OuEchec<std::optional<double>>> durees;
  for (const std::string& nom : musiques) {
    son::OuEchec<std::filesystem::path> chemin = son::chemin_de_musique(appli.dossier_appli, nom);
    if (const std::string* refus = son::texte_echec(chemin)) return *refus;
    durees.push_back(son::duree_musique(std::get<std::filesystem::path>(chemin)));
  }
  std::optional<std::string> echec_acte;
  Soiree s;
  {
    const auto edition = appli::verrouiller_fichiers(appli);
    std::variant<Soiree, std::string> lue = lire_modifiable(appli, id);
    if (auto* phrase = std::get_if<std::string>(&lue)) return std::move(*phrase);
    s = std::move(std::get<Soiree>(lue));
    // The limit is tested for the whole request before an act is planned, so an oversized request
    // adds none of its pieces.
    if (s.morceaux.size() + musiques.size() > MAX_MORCEAUX) return kTropDeMorceaux;
    const spectacle::Repere attente = repere_d_attente(analyse::lampes_de_la_salle(appli), s.choix);
    commun::ToutOuRien changement = appli::changement_de_fichiers(appli);
    // Ids of the acts planned, whose files are not in place yet, and those a waiting change names.
    std::set<std::string> pris = appli::actes_en_attente(appli);
    std::vector<Morceau> nouveaux;
    for (std::size_t i = 0; i < musiques.size(); ++i) {
      spectacle::Acte acte;
      acte.id = spectacle::nouvel_id_acte(appli.dossier_appli, "morceau", commun::secondes_unix(), pris);
      acte.nom = titre_de_musique(musiques[i]);
      acte.musique = musiques[i];
      const std::string* echec_musique = son::texte_echec(durees[i]);
      // A readable music without a known length counts as 0.0 and is not marked unreadable; only a
      // failure sets that mark below.
      if (echec_musique == nullptr) acte.duree = std::get<std::optional<double>>(durees[i]).value_or(0.0);
      // Until it is prepared, the act holds this single waiting cue, built once for all the pieces
      // added.
      acte.reperes = {attente};
      acte.aLaMain = true;
      // An act that cannot be planned stops the loop, not the request. With four musics and a
      // failure at the third, the first two pieces are still saved and prepared, then the failure
      // is answered.
      if (auto echec = spectacle::prevoir_acte(changement, appli.dossier_appli, acte)) {
        echec_acte = std::move(*echec);
        break;
      }
      // The planned file does not exist yet, so without this a second piece in the same second
      // could receive the same id.
      pris.insert(acte.id);
      Morceau m;
      m.acte = acte.id;
      m.duree = acte.duree;
      m.illisible = echec_musique != nullptr;
      if (echec_musique) m.erreur = *echec_musique;
      nouveaux.push_back(std::move(m));
    }
    const std::size_t place = index_d_insertion(apres, s.morceaux.size());
    // The new pieces go in as one block, in the order of `musiques`.
    s.morceaux.insert(s.morceaux.begin() + static_cast<std::ptrdiff_t>(place), nouveaux.begin(), nouveaux.end());
    if (auto echec = finir_avec_soiree(appli, changement, s, spectacle::echec_enregistrement_acte))
      return std::move(*echec);
  }
  // Asked before a planning failure is answered, since the pieces saved ahead of it still need
  // preparing.
  appli.file_preparation.demander(id);
  if (echec_acte) return std::move(*echec_acte);
  return voir_soiree(appli, s);
}

std::optional<std::string> soiree_a_la_corbeille(appli::Appli& appli, std::string_view id) {
  std::unique_ptr<appli::ActeEnJeu> ferme;  // released after the edit lock
  const auto edition = appli::verrouiller_fichiers(appli);
  if (auto refus = appli::refus_soiree_en_attente(appli, id)) return refus;
  std::variant<Soiree, std::string> lue = lire_fichier_soiree(appli.dossier_appli, id);
  if (auto* phrase = std::get_if<std::string>(&lue)) return std::move(*phrase);
  // All the pieces are checked before the evening is let go, so a refusal here leaves what is
  // playing alone.
  for (const Morceau& m : std::get<Soiree>(lue).morceaux)
    if (auto refus = refus_en_attente(appli, m.acte, false)) return std::move(*refus);
  // Unlike the removal of a piece, trashing does not refuse while the evening plays: it lets it
  // go.
  if (const auto en_cours = soiree_en_cours(appli); en_cours && en_cours->id == id) spectacle::lacher_soiree(appli);
  // A copy, because `lue` is replaced by the second reading below.
  const std::vector<Morceau> morceaux = std::get<Soiree>(lue).morceaux;
  ferme = fermer_acte_si(appli, [&](const std::string& ouvert) { return trouver_morceau(morceaux, ouvert).has_value(); });
  // The plan rests on the file as it stands once the evening and its act are let go, not on the
  // first reading.
  lue = lire_fichier_soiree(appli.dossier_appli, id);
  if (auto* phrase = std::get_if<std::string>(&lue)) return std::move(*phrase);
  const Soiree& s = std::get<Soiree>(lue);
  const std::filesystem::path corbeille = dossier_soirees(appli.dossier_appli) / "corbeille";
  if (auto echec = commun::creer_dossiers(corbeille)) return kSoireeNonRangee + *echec + ")";
  // Refused before a move is planned, as a rename cannot cross from one disk to another.
  if (commun::sur_deux_disques(dossier_soirees(appli.dossier_appli), corbeille)) return kCorbeilleSoireesAilleurs;
  const std::int64_t secondes = std::max<std::int64_t>(commun::secondes_unix(), 0);
  // The evening file first, then each piece's act: one change, which the first move not made
  // stops (nothing moved), or keeps waiting once the evening is in the trash.
  commun::ToutOuRien changement = appli::changement_de_fichiers(appli);
  std::filesystem::path cible = corbeille / (std::string(id) + ".json");
  // The plain name is preferred: "soiree-100.json", then at second 200 "soiree-100-200.json" if
  // that is taken, then "soiree-100-200-2.json".
  if (nom_pris(cible) || changement.prevu(cible)) cible = nom_de_soiree_en_corbeille(changement, corbeille, id, secondes);
  if (auto echec = changement.deplacer(chemin_soiree(appli.dossier_appli, id), cible))
    return kSoireeNonRangee + *echec + ")";
  for (const Morceau& m : s.morceaux)
    if (spectacle::lire_entete_acte(appli.dossier_appli, m.acte))
      if (auto refus = spectacle::prevoir_rangement_acte(changement, appli.dossier_appli, m.acte, secondes))
        return refus;
  if (auto echec = changement.valider())
    return echec->garde ? changement_garde_soiree(echec->cause) : kSoireeNonRangee + echec->cause + ")";
  appli::monter_revision(appli);
  return std::nullopt;
}

// Only plans the write, in a change the caller validates, so the mark and the caller's own moves
// stand or fall together.
std::optional<std::string> prevoir_marque_retouche(appli::Appli& appli, commun::ToutOuRien& changement,
                                                   std::string_view acte, std::optional<Soiree>& marquee) {
  std::optional<Soiree> s = soiree_du_morceau(appli.dossier_appli, acte);
  // An act outside any evening, or an evening of a newer format, is not a refusal: the caller's
  // change goes on without a mark.
  if (!s || s->format >= 2) return std::nullopt;
  const std::optional<std::size_t> i = trouver_morceau(s->morceaux, acte);
  if (!i || s->morceaux[*i].retouche) return std::nullopt;
  s->morceaux[*i].retouche = true;
  if (auto refus = prevoir_soiree(changement, appli.dossier_appli, *s)) return refus;
  // Set only once the write is planned; the other exits leave the caller's optional untouched.
  marquee = std::move(s);
  return std::nullopt;
}

std::optional<std::string> prevoir_retrait_des_soirees(appli::Appli& appli, commun::ToutOuRien& changement,
                                                       std::string_view acte, std::optional<Soiree>& sans_morceau) {
  std::optional<Soiree> s = soiree_du_morceau(appli.dossier_appli, acte);
  if (!s || s->format >= 2) return std::nullopt;
  // Only the evening's list is changed here; moving the act's own file is left to the caller.
  std::erase_if(s->morceaux, [&](const Morceau& m) { return m.acte == acte; });
  if (auto refus = prevoir_soiree(changement, appli.dossier_appli, *s)) return refus;
  sans_morceau = std::move(s);
  return std::nullopt;
}

}  // namespace soiree
