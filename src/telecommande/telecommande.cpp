/*
 * Holds the pairing code and the list of paired phones, and applies each change to them under its
 * lock. Pairing goes through `faire_code`, then `essayer_code`, which consumes the code, then
 * `ajouter_telephone`, which does not check any code itself; afterwards `jeton_connu` recognises
 * the phone. Changes to the list are made on a copy and go through `remplacer_liste`, so file and
 * memory move together.
 */
#include "telecommande/telecommande.h"

#include <ctime>

#include "commun/texte.h"
#include "telecommande/secrets.h"

namespace telecommande {

std::string code_de_octets(const std::array<std::uint8_t, 4>& o) {
  const std::uint32_t n = static_cast<std::uint32_t>(o[0]) | static_cast<std::uint32_t>(o[1]) << 8 |
                          static_cast<std::uint32_t>(o[2]) << 16 | static_cast<std::uint32_t>(o[3]) << 24;
  // The modulo leaves at most six digits, so the subtraction below cannot go under zero. Bytes 1,
  // 2, 0, 0 give 1 + 2 * 256 = 513, hence "000513".
  std::string code = std::to_string(n % 1000000);
  return std::string(6 - code.size(), '0') + code;
}

Telecommande::Telecommande(std::filesystem::path chemin, std::vector<Telephone> telephones,
                           std::function<std::optional<std::string>()> adresse_locale, Horloges horloges)
    : chemin_(std::move(chemin)), adresse_locale_(std::move(adresse_locale)), horloges_(std::move(horloges)),
      telephones_(std::move(telephones)) {}

namespace {

// The whole seconds from `maintenant` to `echeance`, plus one (`echeance` is later).
std::uint64_t secondes_avant(std::chrono::steady_clock::time_point echeance,
                             std::chrono::steady_clock::time_point maintenant) {
  // The cast drops the fraction, so 12.7 s left gives 13 and 0.4 s gives 1: a live code never
  // shows 0.
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(echeance - maintenant).count()) + 1;
}

}  // namespace

// The deadline itself already counts as expired, as in `reste_du_code`.
bool Telecommande::expire(const CodeEnCours& c) const { return horloges_.monotone() >= c.echeance; }

std::uint64_t Telecommande::secondes_unix() const {
  if (horloges_.secondes_unix) return horloges_.secondes_unix();
  const std::time_t t = std::time(nullptr);
  return t > 0 ? static_cast<std::uint64_t>(t) : 0;
}

std::vector<std::uint8_t> Telecommande::hasard(std::size_t n) const {
  return horloges_.hasard ? horloges_.hasard(n) : octets_au_hasard(n);
}

CodeEnCours Telecommande::faire_code() {
  const std::vector<std::uint8_t> o = hasard(4);
  // `at` throws if the random source gives fewer than four bytes, before the pending code is
  // touched.
  CodeEnCours c{code_de_octets({o.at(0), o.at(1), o.at(2), o.at(3)}), horloges_.monotone() + kDureeCode, 0};
  std::lock_guard verrou(verrou_code_);
  code_ = c;
  return c;
}

void Telecommande::annuler_code() {
  std::lock_guard verrou(verrou_code_);
  code_.reset();
}

std::optional<std::uint64_t> Telecommande::secondes_restantes() {
  std::lock_guard verrou(verrou_code_);
  return reste_du_code();
}

std::optional<std::uint64_t> Telecommande::reste_du_code() {
  if (!code_) return std::nullopt;
  const auto maintenant = horloges_.monotone();
  if (maintenant >= code_->echeance) {
    code_.reset();
    return std::nullopt;
  }
  return secondes_avant(code_->echeance, maintenant);
}

std::optional<std::string> Telecommande::essayer_code(std::string_view presente) {
  // Held from the check to the drop, so two phones presenting the same code at once cannot both be
  // accepted.
  std::lock_guard verrou(verrou_code_);
  if (!code_) return kPasDeCode;
  if (expire(*code_)) {
    code_.reset();
    return kPasDeCode;
  }
  if (commun::couper_texte(presente, std::string::npos) != code_->code) {
    // The count goes up before the comparison: wrong tries 1 to 4 keep the code, the fifth makes 5
    // > 4 and drops it.
    if (++code_->essais > kEssaisPermis) {
      code_.reset();
      return kTropDEssais;
    }
    return kMauvaisCode;
  }
  // A code serves once, even if adding the phone fails afterwards.
  code_.reset();
  return std::nullopt;
}

std::optional<std::string> Telecommande::remplacer_liste(std::vector<Telephone> nouvelle) {
  // The file is written first: if that fails, the list in memory stays as it was and the caller
  // gets the sentence.
  if (auto echec = ecrire_telephones(chemin_, nouvelle)) return echec;
  telephones_ = std::move(nouvelle);
  return std::nullopt;
}

std::variant<Telecommande::Appairage, std::string> Telecommande::ajouter_telephone(std::string_view nom) {
  std::string propre = nettoyer_nom_telephone(nom);
  if (propre.empty()) propre = kNomTelephoneParDefaut;
  // The id is 8 hexadecimal digits and the jeton 64. Both are drawn before the lock is taken,
  // which keeps the locked part short.
  Telephone t{en_hexa(hasard(4)), propre, en_hexa(hasard(32)), secondes_unix()};
  std::lock_guard verrou(verrou_telephones_);
  std::vector<Telephone> copie = telephones_;
  copie.push_back(t);
  if (auto echec = remplacer_liste(std::move(copie))) return std::move(*echec);
  return Appairage{t.id, t.jeton, t.nom};
}

bool Telecommande::jeton_connu(const std::optional<std::string>& jeton) {
  // An absent or empty jeton is refused before the list is read, so it cannot match an entry whose
  // own jeton is empty.
  if (!jeton || jeton->empty()) return false;
  std::lock_guard verrou(verrou_telephones_);
  for (const auto& t : telephones_)
    if (jeton_egal(t.jeton, *jeton)) return true;
  return false;
}

std::optional<std::string> Telecommande::retirer(std::string_view id) {
  std::lock_guard verrou(verrou_telephones_);
  std::vector<Telephone> gardes;
  for (const auto& t : telephones_)
    if (t.id != id) gardes.push_back(t);
  // Same size means that no phone had this id; the file is then not rewritten.
  if (gardes.size() == telephones_.size()) return kTelephoneAbsent;
  return remplacer_liste(std::move(gardes));
}

std::optional<std::string> Telecommande::renommer(std::string_view id, std::string_view nom) {
  const std::string propre = nettoyer_nom_telephone(nom);
  if (propre.empty()) return kNomManquant;
  std::lock_guard verrou(verrou_telephones_);
  std::vector<Telephone> copie = telephones_;
  for (auto& t : copie) {
    if (t.id != id) continue;
    t.nom = propre;
    // Returning at once renames only the first match and makes it harmless that `copie` is moved
    // from inside its own loop.
    return remplacer_liste(std::move(copie));
  }
  return kTelephoneAbsent;
}

void Telecommande::poser_marche(std::string marche) {
  std::lock_guard verrou(verrou_marche_);
  marche_ = std::move(marche);
}

EtatTelecommande Telecommande::etat() {
  EtatTelecommande e;
  {
    std::lock_guard verrou(verrou_code_);
    // Called first because it drops an expired code; when it gives a value, `code_` is certain to
    // be set.
    if (auto reste = reste_du_code()) {
      e.code = code_->code;
      e.reste = *reste;
    }
  }
  std::lock_guard verrou_marche(verrou_marche_);
  e.marche = marche_;
  if (adresse_locale_) e.adresse = adresse_locale_();
  // Taken while `verrou_marche_` is still held; code that took these two locks in the reverse
  // order could deadlock with this method.
  std::lock_guard verrou(verrou_telephones_);
  for (const auto& t : telephones_) e.telephones.push_back({t.id, t.nom, t.ajoute});
  return e;
}

}  // namespace telecommande
