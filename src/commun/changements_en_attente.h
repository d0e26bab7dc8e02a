// The changes cut by a crash that wait in the data folder for their folders, or for a disk that
// refused one of their moves ("changement-en-attente-<seconds>.json", see tout_ou_rien.h), as the
// running program keeps them: each record read once, when it appears, with the names it holds;
// the folders the records need watched by their state alone (one `stat` each), so that telling
// whether one may be carried through now costs a few calls, never a reading of every record. A
// disk that refuses (read-only, an I/O error, a permission) may accept again with no folder
// changing (a disk made writable again): a record it refused is tried again every `kDelaiReessai`
// too, what it refused alone first, at the cost of a few calls (no file read again while it is
// unchanged, no folder flushed). Not thread-safe: its owner keeps it behind a lock.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "commun/intention.h"
#include "commun/tout_ou_rien.h"

namespace commun {

class ChangementsEnAttente {
 public:
  // How often a record that a disk refused is tried again while nothing else changes.
  static constexpr std::int64_t kDelaiReessai = 1'000'000'000;  // ns

  explicit ChangementsEnAttente(std::filesystem::path dossier);

  // Looks at the data folder again when it changed since the last look: reads the records that
  // appeared there, forgets those gone. Whether any waits.
  bool relire();
  bool vide() const { return attentes_.empty(); }

  // Whether a record names `relatif` (relative to the data folder, as "soirees/x.json"): the
  // source or the target of one of its moves.
  bool nomme(const std::string& relatif) const { return noms_.count(relatif) != 0; }
  // Why the records that name one of `noms` wait, when one of them waits for a disk that refused
  // its move at its last try: the system's message. None when they wait for folders that are not
  // there (or none names them).
  std::optional<std::string> refus_pour(const std::set<std::string>& noms) const;
  // The names the records hold in `dossier` ("actes" or "soirees") and in its trash, each
  // without ".nouveau", ".json" or ".blocs": the ids of the acts or evenings they name.
  std::set<std::string> ids_nommes(std::string_view dossier) const;
  // Of those, the ids named by a record that a disk refused at its last try, each with the
  // system's message (the first such record's).
  std::map<std::string, std::string> ids_refuses(std::string_view dossier) const;

  // What a give-up set aside: the records, and the ids of the acts and evenings they named.
  struct Abandon {
    std::size_t changements = 0;
    std::set<std::string> actes, soirees;
  };
  // Sets aside, nothing of them moved, the records one of whose moves names one of `noms`
  // (relative to the data folder, as `nomme` takes them): their items are free again.
  Abandon abandonner(const std::set<std::string>& noms);

  // Whether the folders the records need changed since the last try (a disk back, a folder
  // made, a file put there), or changed just before it, or a record a disk refused was last tried
  // `kDelaiReessai` ago or more: a try now may find them there.
  bool a_tenter() const;
  // Carries through, the oldest first, the records whose folders are there now, sets aside those
  // refused or whose files changed since, and keeps the others waiting (`finir_intention`); a
  // record a disk refused has that move tried alone first (`encore_refuse`). The caller holds the
  // lock that every change of acts and evenings takes. `apres_chaque` runs after each move made.
  Reprise tenter(const std::function<void()>& apres_chaque = {});

 private:
  // A folder as `stat` finds it (its links followed): the system's error, or which folder it
  // is and when its entries last changed.
  struct EtatDossier {
    int erreur = 0;
    dev_t peripherique = 0;
    ino_t inode = 0;
    std::int64_t modifie_ns = 0;
    bool operator==(const EtatDossier&) const = default;
  };
  struct Attente {
    std::filesystem::path fichier;
    std::shared_ptr<const Intention> lue;  // null: not a record (it is set aside), or not read
    // The system's message when the record itself could not be read: it is read again at the
    // next try.
    std::optional<std::string> illisible;
    // What a disk that is there refused at the last try (a move, a folder, a file); none while it
    // waits for folders that are not there, or before its first try.
    std::optional<EchecMouvement> refus;
  };

  EtatDossier etat(const std::filesystem::path& chemin) const;
  // Whether the folders the records need changed since the last try, or just before it (or
  // none was made since the records changed).
  bool dossiers_changes() const;
  // Whether a record a disk refused was last tried `kDelaiReessai` ago or more.
  bool refus_a_revoir() const;
  // A record a disk refused at its last try, whose refusal stands now (its message kept): it is
  // not worth a whole try.
  bool encore_refusee(Attente& a);
  // A record the disk would not give at its last try, read again; whether it still will not.
  bool encore_illisible(Attente& a) const;
  // Whether a state seen at `vu_ns` may hide a change made in the same tick of the folder's clock.
  static bool recent(const EtatDossier& e, std::int64_t vu_ns);
  void recompter();

  const std::filesystem::path dossier_;
  std::vector<Attente> attentes_;  // the oldest first
  std::set<std::string> noms_;     // every source and target of their moves
  std::set<std::string> dossiers_;  // the folders of those names, relative to the data folder
  std::optional<EtatDossier> dossier_vu_;
  std::int64_t dossier_vu_ns_ = 0;
  std::map<std::string, EtatDossier> dossiers_vus_;  // at the last try; empty: none since they changed
  std::int64_t tentative_ns_ = 0;
  std::int64_t tentative_monotone_ns_ = 0;  // the last try, on the monotonic clock
  ContenusLus lus_;  // the files of the records read at the tries, while they are unchanged
};

}  // namespace commun
