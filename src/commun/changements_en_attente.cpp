// The changes kept waiting for their folders, read once and watched by their folders' state.
#include "commun/changements_en_attente.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "commun/jalons.h"
#include "commun/temps.h"

namespace commun {

namespace {

// A folder's clock may keep one time for every change made within a tick (a few ms): a state
// seen less than this after the folder's last change is looked at again.
constexpr std::int64_t kDelaiDeTick = 1'000'000'000;

// The record, or null; `illisible` the system's message when the disk would not give it.
std::shared_ptr<const Intention> lu(const std::filesystem::path& fichier, std::optional<std::string>& illisible) {
  std::string erreur;
  std::optional<Intention> intention = lire_intention_de(fichier, &erreur);
  // A message left by an earlier failed read must not survive a good one. A null result without a
  // message therefore means the file was read and is not a record, which tells it from a disk's
  // refusal.
  illisible.reset();
  if (!erreur.empty()) illisible = std::move(erreur);
  if (!intention) return nullptr;
  return std::make_shared<const Intention>(std::move(*intention));
}

// The ids whose files `noms` hold in `dossier` ("actes" or "soirees") and in its trash: each
// name without ".nouveau", then without ".json" or ".blocs".
template <class Noms>
std::set<std::string> ids_dans(const Noms& noms, std::string_view dossier) {
  std::set<std::string> ids;
  for (const std::string& chemin : noms) {
    const std::size_t barre = chemin.rfind('/');
    // "actes/corbeille/x.json" gives the parent "actes/corbeille", accepted for "actes", and the
    // id "x". A path in any other folder is passed over.
    const std::string_view parent = std::string_view(chemin).substr(0, barre);
    if (parent != dossier && parent != std::string(dossier) + "/corbeille") continue;
    if (std::optional<std::string> id = id_du_fichier(chemin.substr(barre + 1))) ids.insert(std::move(*id));
  }
  return ids;
}

// Every source and target of the moves.
std::vector<std::string> noms_des(const std::vector<Mouvement>& mouvements) {
  std::vector<std::string> noms;
  for (const Mouvement& m : mouvements) {
    noms.push_back(m.de);
    noms.push_back(m.vers);
  }
  return noms;
}

}  // namespace

ChangementsEnAttente::ChangementsEnAttente(std::filesystem::path dossier) : dossier_(std::move(dossier)) {}

ChangementsEnAttente::EtatDossier ChangementsEnAttente::etat(const std::filesystem::path& chemin) const {
  struct stat s {};
  // A failure is a state like another: a folder that stays missing compares equal from look to
  // look, and its return, or a different error, counts as a change.
  if (::stat(chemin.c_str(), &s) != 0) return EtatDossier{errno, 0, 0, 0};
  return EtatDossier{0, s.st_dev, s.st_ino, std::int64_t{s.st_mtim.tv_sec} * 1'000'000'000 + s.st_mtim.tv_nsec};
}

bool ChangementsEnAttente::recent(const EtatDossier& e, std::int64_t vu_ns) {
  // With a folder changed at 10.0 s, a look at 10.4 s is recent and cannot be relied on later,
  // while one at 11.5 s can.
  return e.erreur == 0 && e.modifie_ns >= vu_ns - kDelaiDeTick;
}

bool ChangementsEnAttente::relire() {
  // The clock is read before the folder: a pause between the two calls can then only make the
  // state seem more recent, never older than it was.
  const std::int64_t vu_ns = nanosecondes_unix();
  const EtatDossier e = etat(dossier_);
  if (dossier_vu_ && *dossier_vu_ == e && !recent(e, dossier_vu_ns_)) return !vide();
  dossier_vu_ = e;
  dossier_vu_ns_ = vu_ns;
  std::vector<Attente> lues;
  for (std::filesystem::path& fichier : intentions_en_attente(dossier_)) {
    const auto connue = std::find_if(attentes_.begin(), attentes_.end(), [&](const Attente& a) { return a.fichier == fichier; });
    if (connue != attentes_.end()) {
      // Copied, not moved: the comparison below still needs the old list's paths. The copy keeps
      // the record already read and its last refusal.
      lues.push_back(*connue);
    } else {
      Attente a{fichier, nullptr, std::nullopt, std::nullopt};
      a.lue = lu(fichier, a.illisible);
      lues.push_back(std::move(a));
    }
  }
  const bool memes = std::equal(lues.begin(), lues.end(), attentes_.begin(), attentes_.end(),
                                [](const Attente& a, const Attente& b) { return a.fichier == b.fichier; });
  attentes_ = std::move(lues);
  // Recounting forgets the folder states of the last try and so brings on a new one; an unchanged
  // list must not cause that.
  if (!memes) recompter();
  return !vide();
}

void ChangementsEnAttente::recompter() {
  noms_.clear();
  dossiers_.clear();
  if (attentes_.empty()) lus_ = ContenusLus();
  for (const Attente& a : attentes_) {
    if (!a.lue) continue;
    for (std::string& nom : noms_des(a.lue->mouvements)) {
      // The folder is taken before the name is moved from.
      dossiers_.insert(nom.substr(0, nom.rfind('/')));
      noms_.insert(std::move(nom));
    }
  }
  // Empty means "not tried since the records changed", which makes `dossiers_changes` answer true.
  dossiers_vus_.clear();
}

std::optional<std::string> ChangementsEnAttente::refus_pour(const std::set<std::string>& noms) const {
  for (const Attente& a : attentes_) {
    if (!a.lue || !a.refus) continue;
    const std::vector<std::string> siens = noms_des(a.lue->mouvements);
    if (std::any_of(siens.begin(), siens.end(), [&](const std::string& n) { return noms.count(n) != 0; }))
      return a.refus->cause;
  }
  return std::nullopt;
}

std::set<std::string> ChangementsEnAttente::ids_nommes(std::string_view dossier) const {
  return ids_dans(noms_, dossier);
}

std::map<std::string, std::string> ChangementsEnAttente::ids_refuses(std::string_view dossier) const {
  std::map<std::string, std::string> ids;
  for (const Attente& a : attentes_) {
    if (!a.lue || !a.refus) continue;
    // An id named by several refused records keeps the message of the first, the list being in age
    // order.
    for (const std::string& id : ids_dans(noms_des(a.lue->mouvements), dossier)) ids.try_emplace(id, a.refus->cause);
  }
  return ids;
}

ChangementsEnAttente::Abandon ChangementsEnAttente::abandonner(const std::set<std::string>& noms) {
  Abandon abandon;
  std::vector<Attente> restent;
  for (Attente& a : attentes_) {
    const std::vector<std::string> siens = a.lue ? noms_des(a.lue->mouvements) : std::vector<std::string>{};
    // A record that could not be read has no names here, so it matches nothing and goes on
    // waiting.
    if (std::none_of(siens.begin(), siens.end(), [&](const std::string& n) { return noms.count(n) != 0; })) {
      restent.push_back(std::move(a));
      continue;
    }
    ecarter_intention(dossier_, a.fichier);
    ++abandon.changements;
    abandon.actes.merge(ids_dans(siens, "actes"));
    abandon.soirees.merge(ids_dans(siens, "soirees"));
  }
  if (abandon.changements == 0) return abandon;
  attentes_ = std::move(restent);
  recompter();
  return abandon;
}

bool ChangementsEnAttente::dossiers_changes() const {
  return dossiers_vus_.empty() || std::any_of(dossiers_vus_.begin(), dossiers_vus_.end(), [&](const auto& vu) {
           // The second test catches a folder that looks the same but had changed within the
           // second before the last try.
           return etat(dossier_ / vu.first) != vu.second || recent(vu.second, tentative_ns_);
         });
}

bool ChangementsEnAttente::refus_a_revoir() const {
  // Measured on the monotonic clock, so that setting the system's time neither delays nor hastens
  // a retry.
  return monotone_ns() - tentative_monotone_ns_ >= kDelaiReessai &&
         std::any_of(attentes_.begin(), attentes_.end(),
                     [](const Attente& a) { return a.refus.has_value() || a.illisible.has_value(); });
}

bool ChangementsEnAttente::a_tenter() const { return !vide() && (refus_a_revoir() || dossiers_changes()); }

bool ChangementsEnAttente::encore_refusee(Attente& a) {
  if (!a.lue || !a.refus) return false;
  std::optional<std::string> cause = encore_refuse(dossier_, *a.lue, *a.refus, &lus_);
  if (!cause) return false;
  a.refus->cause = std::move(*cause);
  return true;
}

bool ChangementsEnAttente::encore_illisible(Attente& a) const {
  if (!a.illisible) return false;
  a.lue = lu(a.fichier, a.illisible);
  return a.illisible.has_value();
}

Reprise ChangementsEnAttente::tenter(const std::function<void()>& apres_chaque) {
  Reprise r;
  // Nothing changed in their folders: only the records a disk refused may pass now.
  const bool tous = dossiers_changes();
  // Set only after `dossiers_changes` has used the previous try's time.
  tentative_ns_ = nanosecondes_unix();
  tentative_monotone_ns_ = monotone_ns();
  std::map<std::string, EtatDossier> vus;
  // Noted before any move, so that a change made by others during the try shows as a difference
  // afterwards. The try's own moves may show too, at the cost of one more try.
  for (const std::string& d : dossiers_) vus[d] = etat(dossier_ / d);
  std::vector<Attente> restent;
  bool relues = false;  // a record read again: the names it holds are counted again
  for (Attente& a : attentes_) {
    // Kept now, because `encore_illisible` clears the message when the reading succeeds.
    const bool etait_illisible = a.illisible.has_value();
    // The order goes from cheapest to dearest: no call at all for a record waiting on unchanged
    // folders, then the one refused move, then the record's file read again. Whatever passes all
    // three gets a whole try.
    if ((!tous && !a.refus && !a.illisible) || encore_refusee(a) || encore_illisible(a)) {
      ++r.changements_en_attente;
      restent.push_back(std::move(a));
      continue;
    }
    relues = relues || etait_illisible;
    // The old refusal no longer holds; `finir_intention` is handed the emptied field for a new
    // one.
    a.refus.reset();
    if (finir_intention(dossier_, a.fichier, a.lue.get(), r, apres_chaque, &a.refus, &lus_) ==
        SuiteIntention::EnAttente)
      restent.push_back(std::move(a));
  }
  // Records are only kept or dropped here, in order, so an equal size means the same records.
  const bool memes = restent.size() == attentes_.size() && !relues;
  attentes_ = std::move(restent);
  if (!memes) recompter();
  // Must follow `recompter`, which empties this map.
  dossiers_vus_ = std::move(vus);
  // When no record that was read names a folder, the data folder itself is watched under the empty
  // name. An empty map would otherwise ask for a try at every call.
  if (dossiers_vus_.empty() && !vide()) dossiers_vus_[""] = etat(dossier_);
  return r;
}

}  // namespace commun
