// Changes of several files made through an intent record, and their end at the next start.
#include "commun/tout_ou_rien.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <system_error>
#include <utility>

#include "commun/temps.h"

namespace commun {

namespace {

constexpr std::string_view kDebutIntention = "changement-en-cours-";
// A record kept for a later start because its folders could not be reached: a name that no new
// change takes (those are named after their thread).
constexpr std::string_view kDebutAttente = "changement-en-attente-";
constexpr std::string_view kFinIntention = ".json";
constexpr std::string_view kTemporaire = ".nouveau";

bool finit_par(std::string_view texte, std::string_view fin) {
  return texte.size() >= fin.size() && texte.substr(texte.size() - fin.size()) == fin;
}

bool commence_et_finit(std::string_view nom, std::string_view debut, std::string_view fin) {
  return nom.size() > debut.size() + fin.size() && nom.substr(0, debut.size()) == debut && finit_par(nom, fin);
}

bool est_une_intention(std::string_view nom) { return commence_et_finit(nom, kDebutIntention, kFinIntention); }
bool est_en_attente(std::string_view nom) { return commence_et_finit(nom, kDebutAttente, kFinIntention); }

std::filesystem::path chemin_intention(const std::filesystem::path& dossier) {
  return dossier / (std::string(kDebutIntention) + std::to_string(::gettid()) + std::string(kFinIntention));
}

std::filesystem::path avec_temporaire(const std::filesystem::path& chemin) {
  std::filesystem::path t = chemin;
  t += kTemporaire;
  return t;
}

// The regular files directly in `dossier` whose names pass `garder`, sorted.
template <class F>
std::vector<std::filesystem::path> fichiers_de(const std::filesystem::path& dossier, F garder) {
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
    const std::int64_t date = ::lstat(f.c_str(), &s) == 0 ? std::int64_t{s.st_mtim.tv_sec} * 1000000000 + s.st_mtim.tv_nsec : 0;
    dates.emplace_back(date, std::move(f));
  }
  std::stable_sort(dates.begin(), dates.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::filesystem::path> chemins;
  for (auto& [date, chemin] : dates) chemins.push_back(std::move(chemin));
  return chemins;
}

void ecarter(const std::filesystem::path& dossier, const std::filesystem::path& intention, Reprise& r) {
  const std::string debut = intention.filename().string() + ".illisible-" + std::to_string(secondes_unix());
  mettre_de_cote(intention, dossier, debut, "");
  ++r.intentions_ecartees;
}

// A record whose folders are not there now stays for a later start, under a name of its own.
void garder_pour_plus_tard(const std::filesystem::path& dossier, const std::filesystem::path& intention, Reprise& r) {
  if (!est_en_attente(intention.filename().string()))
    mettre_de_cote(intention, dossier, std::string(kDebutAttente) + std::to_string(secondes_unix()), kFinIntention);
  ++r.changements_en_attente;
}

// A record as read now: its moves and whether they can be made; a record that cannot be read
// (or is refused for what it says) is barred.
struct IntentionSituee {
  std::vector<Mouvement> mouvements;
  AccesDossiers acces = AccesDossiers::Barres;
};
IntentionSituee situer_intention(const std::filesystem::path& dossier, const std::filesystem::path& intention) {
  const FichierLu lu = lire_fichier(intention, kTailleMaximaleIntention);
  std::optional<std::vector<Mouvement>> mouvements;
  if (lu.etat == FichierLu::Etat::Lu) mouvements = lire_intention(lu.octets);
  if (!mouvements) return {};
  const AccesDossiers acces = acces_aux_dossiers(dossier, *mouvements);
  return {std::move(*mouvements), acces};
}

void finir_intention(const std::filesystem::path& dossier, const std::filesystem::path& intention, Reprise& r) {
  const IntentionSituee situee = situer_intention(dossier, intention);
  switch (situee.acces) {
    case AccesDossiers::Barres: return ecarter(dossier, intention, r);
    case AccesDossiers::Absents: return garder_pour_plus_tard(dossier, intention, r);
    case AccesDossiers::Atteints: break;
  }
  faire_mouvements(dossier, situee.mouvements);
  ::unlink(intention.c_str());
  synchroniser_dossier(dossier);
  ++r.changements_finis;
}

// The temporary files of records cut short while being written
// ("changement-en-cours-<thread>.json.nouveau"), directly in the data folder.
std::size_t retirer_intentions_coupees(const std::filesystem::path& dossier) {
  std::size_t retires = 0;
  const auto intention_coupee = [](const std::string& nom) {
    return finit_par(nom, kTemporaire) && est_une_intention(nom.substr(0, nom.size() - kTemporaire.size()));
  };
  for (const std::filesystem::path& f : fichiers_de(dossier, intention_coupee))
    if (::unlink(f.c_str()) == 0) ++retires;
  if (retires > 0) synchroniser_dossier(dossier);
  return retires;
}

}  // namespace

ToutOuRien::ToutOuRien(std::filesystem::path dossier, Temoin apres_etape)
    : dossier_(std::move(dossier)), apres_etape_(std::move(apres_etape)) {}

ToutOuRien::~ToutOuRien() {
  if (valide_) return;
  for (const Mouvement& m : mouvements_)
    if (m.remplacer) ::unlink((dossier_ / m.de).c_str());
}

std::string ToutOuRien::relatif(const std::filesystem::path& chemin) const {
  return chemin.lexically_relative(dossier_).generic_string();
}

void ToutOuRien::etape(std::string_view nom) const {
  if (apres_etape_) apres_etape_(nom);
}

EchecFichier ToutOuRien::ecrire(const std::filesystem::path& chemin, std::string_view contenu, unsigned lot,
                                bool essentiel) {
  if (auto echec = ecrire_temporaire(chemin, contenu)) return echec;
  mouvements_.push_back({relatif(avec_temporaire(chemin)), relatif(chemin), true, lot, essentiel});
  etape("temporaire");
  return std::nullopt;
}

EchecFichier ToutOuRien::deplacer(const std::filesystem::path& source, const std::filesystem::path& destination,
                                  unsigned lot, bool essentiel) {
  struct stat etat;
  if (::lstat(source.c_str(), &etat) != 0) return message_systeme(errno);
  mouvements_.push_back({relatif(source), relatif(destination), false, lot, essentiel});
  return std::nullopt;
}

bool ToutOuRien::prevu(const std::filesystem::path& chemin) const {
  const std::string r = relatif(chemin);
  return std::any_of(mouvements_.begin(), mouvements_.end(), [&](const Mouvement& m) { return m.vers == r; });
}

std::optional<EchecMouvement> ToutOuRien::valider() {
  valide_ = true;
  const auto mouvement = [this] { etape("mouvement"); };
  if (mouvements_.size() < 2) return faire_mouvements(dossier_, mouvements_, mouvement);
  std::set<std::filesystem::path> temporaires;
  for (const Mouvement& m : mouvements_)
    if (m.remplacer) temporaires.insert((dossier_ / m.de).parent_path());
  for (const std::filesystem::path& d : temporaires) synchroniser_dossier(d);
  const std::filesystem::path intention = chemin_intention(dossier_);
  if (EchecFichier echec = ecrire_sur(intention, texte_intention(mouvements_))) {
    valide_ = false;  // nothing moved: the temporary files go with this change
    return EchecMouvement{0, std::move(*echec)};
  }
  etape("intention");
  std::optional<EchecMouvement> echec = faire_mouvements(dossier_, mouvements_, mouvement);
  ::unlink(intention.c_str());
  synchroniser_dossier(dossier_);
  etape("fin");
  return echec;
}

Reprise reprendre_changements(const std::filesystem::path& dossier) {
  Reprise r;
  for (const std::filesystem::path& intention : en_attente_par_age(dossier)) finir_intention(dossier, intention, r);
  for (const std::filesystem::path& intention : fichiers_de(dossier, est_une_intention))
    finir_intention(dossier, intention, r);
  r.temporaires_retires += retirer_intentions_coupees(dossier);
  return r;
}

Reprise reprendre_changements_en_attente(const std::filesystem::path& dossier) {
  Reprise r;
  for (const std::filesystem::path& intention : en_attente_par_age(dossier)) finir_intention(dossier, intention, r);
  return r;
}

bool attente_a_reprendre(const std::filesystem::path& dossier) {
  const std::vector<std::filesystem::path> en_attente = fichiers_de(dossier, est_en_attente);
  return std::any_of(en_attente.begin(), en_attente.end(), [&](const std::filesystem::path& intention) {
    return situer_intention(dossier, intention).acces != AccesDossiers::Absents;
  });
}

}  // namespace commun
