// Changes of several files made through an intent record, and their end at the next start.
#include "commun/tout_ou_rien.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <set>
#include <system_error>
#include <utility>

#include "commun/marque_changement.h"
#include "commun/temps.h"

namespace commun {

namespace {

// Makes several file moves so that a crash part way can be finished later from a record on disk.
// `ecrire` and `deplacer` only plan moves in `mouvements_`; for two or more, `valider` leaves
// marks, flushes folders, writes the record, makes the moves, then removes the record and the
// marks. `reprendre_changements` hands each record it can read to `finir_intention`, which
// finishes it, sets it aside or keeps it waiting. `encore_refuse` tries one refused move alone,
// sparing a look at the whole record.
constexpr std::string_view kDebutIntention = "changement-en-cours-";
// A record kept for a later start because its folders could not be reached: a name that no new
// change takes (those are named after their thread).
constexpr std::string_view kDebutAttente = "changement-en-attente-";
constexpr std::string_view kFinIntention = ".json";
constexpr std::string_view kTemporaire = ".nouveau";
// A name that a change kept waiting needs as it is.
constexpr std::string_view kGardeParUnChangement = "un changement interrompu attend encore ce fichier";

bool finit_par(std::string_view texte, std::string_view fin) {
  // The size is compared first, since the subtraction would wrap on a text shorter than `fin`.
  return texte.size() >= fin.size() && texte.substr(texte.size() - fin.size()) == fin;
}

bool commence_et_finit(std::string_view nom, std::string_view debut, std::string_view fin) {
  // The strict comparison asks for at least one character between the two ends:
  // "changement-en-cours-.json" does not pass.
  return nom.size() > debut.size() + fin.size() && nom.substr(0, debut.size()) == debut && finit_par(nom, fin);
}

bool est_une_intention(std::string_view nom) { return commence_et_finit(nom, kDebutIntention, kFinIntention); }

std::filesystem::path chemin_intention(const std::filesystem::path& dossier) {
  // The thread number keeps simultaneous changes apart; two changes of one thread would share this
  // name, so one must end before the next is validated.
  return dossier / (std::string(kDebutIntention) + std::to_string(::gettid()) + std::string(kFinIntention));
}

std::filesystem::path avec_temporaire(const std::filesystem::path& chemin) {
  std::filesystem::path t = chemin;
  // `+=` extends the file name itself ("a.json" gives "a.json.nouveau"), so the temporary file is
  // in its target's folder and the move over it stays within one folder.
  t += kTemporaire;
  return t;
}

// The regular files directly in `dossier` whose names pass `garder`, sorted.
template <class F>
std::vector<std::filesystem::path> fichiers_de(const std::filesystem::path& dossier, F garder) {
  // The list is complete before it is returned, so callers can rename or remove files without
  // disturbing the listing. A folder that cannot be opened gives an empty list, and an error on
  // the way ends it with what was found.
  std::vector<std::filesystem::path> trouves;
  std::error_code e;
  std::filesystem::directory_iterator it(dossier, e);
  if (e) return trouves;
  for (; it != std::filesystem::directory_iterator(); it.increment(e)) {
    if (e) break;
    std::error_code e2;
    if (it->is_regular_file(e2) && garder(it->path().filename().string())) trouves.push_back(it->path());
  }
  std::sort(trouves.begin(), trouves.end());
  return trouves;
}

// The records kept waiting, the oldest first (a record keeps its time when it is put aside).
std::vector<std::filesystem::path> en_attente_par_age(const std::filesystem::path& dossier) {
  std::vector<std::pair<std::int64_t, std::filesystem::path>> dates;
  for (std::filesystem::path& f : fichiers_de(dossier, est_en_attente)) {
    struct stat s;
    // Seconds and nanoseconds are joined in one number, so that records of the same second keep
    // their order; a file whose time cannot be read counts as 0 and goes first.
    const std::int64_t date = ::lstat(f.c_str(), &s) == 0 ? std::int64_t{s.st_mtim.tv_sec} * 1000000000 + s.st_mtim.tv_nsec : 0;
    dates.emplace_back(date, std::move(f));
  }
  // Stable, so that records of equal time stay in the name order given by `fichiers_de`.
  std::stable_sort(dates.begin(), dates.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::filesystem::path> chemins;
  for (auto& [date, chemin] : dates) chemins.push_back(std::move(chemin));
  return chemins;
}

void ecarter(const std::filesystem::path& dossier, const std::filesystem::path& intention, Reprise& r) {
  ecarter_intention(dossier, intention);
  ++r.intentions_ecartees;
}

// A record whose folders are not there now waits for them, under a name of its own.
void garder_pour_plus_tard(const std::filesystem::path& dossier, const std::filesystem::path& intention) {
  // A record already waiting keeps its name, so repeated tries do not rename it each time.
  if (!est_en_attente(intention.filename().string()))
    mettre_de_cote(intention, dossier, std::string(kDebutAttente) + std::to_string(secondes_unix()), kFinIntention);
}

// The same, counted among the changes that wait.
SuiteIntention attendre(const std::filesystem::path& dossier, const std::filesystem::path& intention, Reprise& r) {
  garder_pour_plus_tard(dossier, intention);
  ++r.changements_en_attente;
  return SuiteIntention::EnAttente;
}

// The temporary files of records cut short while being written
// ("changement-en-cours-<thread>.json.nouveau"), directly in the data folder.
std::size_t retirer_intentions_coupees(const std::filesystem::path& dossier) {
  std::size_t retires = 0;
  const auto intention_coupee = [](const std::string& nom) {
    // The suffix test comes first: it ensures the name is long enough for the subtraction. What is
    // left must itself be a record's name, so the temporary files of other files are not touched.
    return finit_par(nom, kTemporaire) && est_une_intention(nom.substr(0, nom.size() - kTemporaire.size()));
  };
  for (const std::filesystem::path& f : fichiers_de(dossier, intention_coupee))
    if (::unlink(f.c_str()) == 0) ++retires;
  if (retires > 0) synchroniser_dossier(dossier);
  return retires;
}

}  // namespace

void ecarter_intention(const std::filesystem::path& dossier, const std::filesystem::path& intention) {
  // The old name stays in front, as in "changement-en-cours-12.json.illisible-1700000000", so the
  // file no longer ends in ".json" and neither kind of record search finds it again.
  const std::string debut = intention.filename().string() + ".illisible-" + std::to_string(secondes_unix());
  mettre_de_cote(intention, dossier, debut, "");
}

bool est_en_attente(std::string_view nom) { return commence_et_finit(nom, kDebutAttente, kFinIntention); }

namespace {

// A failure of one of `faits` (the record's moves less those gone for good), placed in the whole
// record.
EchecMouvement dans_l_intention(const Intention& lue, const std::vector<Mouvement>& faits, EchecMouvement echec) {
  // `faits` may be shorter than the record: if the record's move 0 is left out, index 0 in `faits`
  // becomes 1 here. A move not found gives the record's size, which `encore_refuse` takes as out
  // of range.
  const auto place = std::find(lue.mouvements.begin(), lue.mouvements.end(), faits[echec.indice]);
  echec.indice = static_cast<std::size_t>(place - lue.mouvements.begin());
  return echec;
}

}  // namespace

SuiteIntention finir_intention(const std::filesystem::path& dossier, const std::filesystem::path& intention,
                               const Intention* lue, Reprise& r, const std::function<void()>& apres_chaque,
                               std::optional<EchecMouvement>* refus, ContenusLus* lus) {
  const AccesMouvements acces = lue ? acces_aux_dossiers(dossier, *lue, lus) : AccesMouvements{};
  const auto attendre_pour = [&](const std::optional<EchecMouvement>& pourquoi) {
    // `refus` is written only when the record waits, and is then emptied if no refusal is known;
    // on the other outcomes it keeps what the caller put there.
    if (refus != nullptr) *refus = pourquoi;
    return attendre(dossier, intention, r);
  };
  if (acces.acces == AccesDossiers::Absents || acces.acces == AccesDossiers::Refuses)
    return attendre_pour(acces.refus);
  if (acces.acces != AccesDossiers::Atteints) {  // its marks stay, as everything it would have moved
    ecarter(dossier, intention, r);
    return SuiteIntention::Ecartee;
  }
  if (const IssueMouvements issue = faire_mouvements(dossier, acces.a_faire, Passage::Reprise, apres_chaque);
      issue.echec) {
    // Folders that went away are not a refusal by the system, so the record waits without a move
    // to blame.
    if (issue.echec->injoignable) return attendre_pour(std::nullopt);
    return attendre_pour(dans_l_intention(*lue, acces.a_faire, *issue.echec));
  }
  ::unlink(intention.c_str());
  // The record's removal is flushed before the marks go: a crash in between leaves marks without a
  // record, not a record that no longer finds its marks.
  synchroniser_dossier(dossier);
  retirer_marques(dossier, lue->mouvements, lue->marque);
  ++r.changements_finis;
  return SuiteIntention::Finie;
}

ToutOuRien::ToutOuRien(std::filesystem::path dossier, Temoin apres_etape, Garde intouchable)
    : dossier_(std::move(dossier)), apres_etape_(std::move(apres_etape)), intouchable_(std::move(intouchable)) {}

ToutOuRien::~ToutOuRien() {
  // `valide_` is false if `valider` was not called, or if it failed before any move; otherwise the
  // temporary files belong to the moves or to a waiting record.
  if (!valide_) retirer_temporaires(0);
}

// Only moves with `remplacer` start from a temporary file; for the others `de` is the user's own
// file, which must not be removed.
void ToutOuRien::retirer_temporaires(std::size_t depuis) const {
  for (std::size_t i = depuis; i < mouvements_.size(); ++i)
    if (mouvements_[i].remplacer) ::unlink((dossier_ / mouvements_[i].de).c_str());
}

bool ToutOuRien::intouchable(const std::filesystem::path& chemin) const {
  return intouchable_ && intouchable_(relatif(chemin));
}

std::string ToutOuRien::relatif(const std::filesystem::path& chemin) const {
  // Works on the text of the paths, without the disk or its links, so `chemin` must be spelled
  // under the same `dossier_`: "/d/a/b" under "/d" gives "a/b".
  return chemin.lexically_relative(dossier_).generic_string();
}

void ToutOuRien::etape(std::string_view nom) const {
  if (apres_etape_) apres_etape_(nom);
}

EchecFichier ToutOuRien::ecrire(const std::filesystem::path& chemin, std::string_view contenu) {
  const std::filesystem::path temporaire = avec_temporaire(chemin);
  // Both names are checked, since a waiting change may need the temporary file as well as the
  // target.
  if (intouchable(chemin) || intouchable(temporaire)) return std::string(kGardeParUnChangement);
  if (auto echec = ecrire_temporaire(chemin, contenu)) return echec;
  Mouvement m{relatif(temporaire), relatif(chemin), true};
  // Noted from the bytes in hand; `noter_contenus` then has only the target to read for this move.
  m.source = contenu_de(contenu);
  mouvements_.push_back(std::move(m));
  etape("temporaire");
  return std::nullopt;
}

EchecFichier ToutOuRien::deplacer(const std::filesystem::path& source, const std::filesystem::path& destination) {
  if (intouchable(source) || intouchable(destination)) return std::string(kGardeParUnChangement);
  struct stat etat;
  // `lstat` looks at the name itself, so a link to nothing still counts as present and can be
  // moved.
  if (::lstat(source.c_str(), &etat) != 0) return message_systeme(errno);
  // The parent folders are compared, as the destination does not exist yet.
  if (sur_deux_disques(source.parent_path(), destination.parent_path())) return message_systeme(EXDEV);
  mouvements_.push_back({relatif(source), relatif(destination), false});
  return std::nullopt;
}

bool ToutOuRien::prevu(const std::filesystem::path& chemin) const {
  const std::string r = relatif(chemin);
  // Only targets are compared, in the same relative form as they are stored; the source of a
  // planned move does not count.
  return intouchable(chemin) ||
         std::any_of(mouvements_.begin(), mouvements_.end(), [&](const Mouvement& m) { return m.vers == r; });
}

void ToutOuRien::noter_contenus() {
  // Fills the half not yet known: for a replacement, what the target holds before it is
  // overwritten; for a plain move, what the source holds, its destination having to be free.
  for (Mouvement& m : mouvements_) {
    if (m.remplacer)
      m.cible = contenu_actuel(dossier_, m.vers);
    else
      m.source = contenu_actuel(dossier_, m.de);
  }
}

std::optional<EchecChangement> ToutOuRien::valider() {
  // From here the destructor leaves the temporary files alone; the two failures before any move
  // set it back to false so that it removes them.
  valide_ = true;
  const auto mouvement = [this] { etape("mouvement"); };
  // With a single move there is no state between two moves to recover from, so neither marks nor a
  // record are needed.
  if (mouvements_.size() < 2) {
    const IssueMouvements issue = faire_mouvements(dossier_, mouvements_, Passage::Premier, mouvement);
    if (!issue.echec) return std::nullopt;
    return EchecChangement{issue.echec->indice, issue.echec->cause, false};
  }
  const std::string marque = nouvelle_marque();
  // The marks come before the record, which names them: a record on disk must find them in place.
  if (EchecFichier echec = poser_marques(dossier_, mouvements_, marque)) {
    valide_ = false;  // nothing moved: the temporary files go with this change
    return EchecChangement{0, std::move(*echec), false};
  }
  std::set<std::filesystem::path> a_synchroniser;  // the temporary files' folders and the marks'
  for (const Mouvement& m : mouvements_)
    if (m.remplacer) a_synchroniser.insert((dossier_ / m.de).parent_path());
  for (const std::string& d : dossiers_marques(mouvements_)) a_synchroniser.insert(dossier_ / d);
  // Flushed before the record is written, so that it cannot survive a crash that loses the
  // temporary files or marks it counts on. The set flushes a folder once even when several files
  // share it.
  for (const std::filesystem::path& d : a_synchroniser) synchroniser_dossier(d);
  noter_contenus();
  const std::filesystem::path intention = chemin_intention(dossier_);
  const std::string texte = texte_intention(Intention{mouvements_, noter_dossiers(dossier_, mouvements_), marque});
  // Once this write succeeds, a crash leads to finishing the change; until then it leads to
  // nothing having moved.
  if (EchecFichier echec = ecrire_sur(intention, texte)) {
    valide_ = false;
    retirer_marques(dossier_, mouvements_, marque);
    return EchecChangement{0, std::move(*echec), false};
  }
  etape("intention");
  const IssueMouvements issue = faire_mouvements(dossier_, mouvements_, Passage::Premier, mouvement);
  std::optional<EchecChangement> echec;
  // With three moves, a failure of the second gives index 1 with one move made, so the change is
  // kept; a failure of the first gives index 0 with none made, so it is dropped.
  if (issue.echec) echec = EchecChangement{issue.echec->indice, issue.echec->cause, issue.faits > 0};
  if (echec && echec->garde) {
    // The waiting name also frees the thread's own name for its next change.
    garder_pour_plus_tard(dossier_, intention);
    synchroniser_dossier(dossier_);
  } else {
    // Reached only when no move was made; starting after the failed move leaves its own temporary
    // file in place.
    if (echec) retirer_temporaires(echec->indice + 1);
    ::unlink(intention.c_str());
    synchroniser_dossier(dossier_);
    retirer_marques(dossier_, mouvements_, marque);
  }
  // Told on both outcomes, so also when the record was kept waiting rather than removed.
  etape("fin");
  return echec;
}

std::optional<std::string> encore_refuse(const std::filesystem::path& dossier, const Intention& lue,
                                         const EchecMouvement& refus, ContenusLus* lus) {
  // An index outside the record points to no move to try, so the caller is sent back to the whole
  // record.
  if (refus.indice >= lue.mouvements.size()) return std::nullopt;
  // A record of one move with the same folders and mark, so that it passes the same checks as in
  // the whole.
  const Intention seul{{lue.mouvements[refus.indice]}, lue.dossiers, lue.marque};
  const AccesMouvements acces = acces_aux_dossiers(dossier, seul, lus);
  if (acces.acces == AccesDossiers::Refuses) return acces.refus->cause;
  // A folder or a file no longer refused: the whole record is looked at again, in order.
  if (acces.acces != AccesDossiers::Atteints || refus.avant) return std::nullopt;
  // This is a real attempt: if it succeeds the move is made, and the empty answer tells the caller
  // to carry the rest through with `finir_intention`.
  const IssueMouvements issue = faire_mouvements(dossier, acces.a_faire, Passage::Reprise);
  if (!issue.echec || issue.echec->injoignable) return std::nullopt;
  return issue.echec->cause;
}

Reprise reprendre_changements(const std::filesystem::path& dossier, const std::function<void()>& apres_chaque) {
  Reprise r;
  const auto finir = [&](const std::filesystem::path& intention) {
    std::string illisible;
    // `illisible` is filled only when the disk failed; when it stays empty, a missing record means
    // the content is not one, and the null passed below has it set aside.
    const std::optional<Intention> lue = lire_intention_de(intention, &illisible);
    if (!lue && !illisible.empty()) {  // the disk will not give it now: it waits for a later try
      attendre(dossier, intention, r);
      return;
    }
    finir_intention(dossier, intention, lue ? &*lue : nullptr, r, apres_chaque);
  };
  // Each list is taken just before its loop, so a record that the second loop puts to wait is not
  // tried again in this run.
  for (const std::filesystem::path& intention : en_attente_par_age(dossier)) finir(intention);
  for (const std::filesystem::path& intention : fichiers_de(dossier, est_une_intention)) finir(intention);
  // These were cut before taking their final name, so no move of theirs had begun and they can go.
  r.temporaires_retires += retirer_intentions_coupees(dossier);
  return r;
}

std::vector<std::filesystem::path> intentions_en_attente(const std::filesystem::path& dossier) {
  return en_attente_par_age(dossier);
}

std::optional<Intention> lire_intention_de(const std::filesystem::path& intention, std::string* erreur) {
  // The size limit keeps a huge file under a record's name from being read whole into memory.
  const FichierLu lu = lire_fichier(intention, kTailleMaximaleIntention);
  // A file longer than any record is not one (EFBIG); any other failure is the disk's.
  if (lu.etat == FichierLu::Etat::Illisible && erreur != nullptr && lu.numero != EFBIG)
    *erreur = lu.erreur;
  // `erreur` is not cleared here, so a caller that tells the two cases apart must pass an empty
  // string.
  if (lu.etat != FichierLu::Etat::Lu) return std::nullopt;
  return lire_intention(lu.octets);
}

}  // namespace commun
