// The remote-control state `Telecommande`, one per run: the paired phones (and their file),
// the pairing code that waits for a phone, and the phone server's running text.
//
// Three independent locks: the phones, the code, `marche`. The code lock is never held while
// the phones lock is taken (pairing releases it before adding the phone); the state for the
// settings page holds `marche` while it takes the phones lock, and nothing takes them in the
// other order.
#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "telecommande/telephones.h"

namespace telecommande {

inline constexpr const char* kPasDeCode =
    "Pas de code en cours : sur le PC, Réglages → Téléphone → « Ajouter un téléphone ».";
inline constexpr const char* kTropDEssais = "Trop d'essais : affichez un nouveau code sur le PC.";
inline constexpr const char* kMauvaisCode = "Ce n'est pas le bon code : regardez celui affiché sur le PC.";
inline constexpr const char* kTelephoneAbsent = "Ce téléphone n'est plus dans la liste.";
inline constexpr const char* kNomManquant = "Donnez un nom au téléphone.";
inline constexpr const char* kMarcheDemarrage = "Démarrage…";

inline constexpr std::chrono::seconds kDureeCode{300};
inline constexpr std::uint8_t kEssaisPermis = 4;  // the fifth wrong code drops the code

// The six digits of four random bytes: their little-endian number modulo 1 000 000, with
// leading zeros.
std::string code_de_octets(const std::array<std::uint8_t, 4>& octets);

struct CodeEnCours {
  std::string code;
  std::chrono::steady_clock::time_point echeance;
  std::uint8_t essais = 0;
};

// A phone as the settings page lists it: no jeton.
struct TelephoneVu {
  std::string id;
  std::string nom;
  std::uint64_t ajoute = 0;
};

// What the settings page shows (`EtatTelecommande`).
struct EtatTelecommande {
  std::string marche;
  std::optional<std::string> adresse;
  std::uint16_t port = 47800;
  std::vector<TelephoneVu> telephones;
  std::optional<std::string> code;
  std::uint64_t reste = 0;
};

// The clocks and the random source, injected so tests can place a code at its deadline.
struct Horloges {
  std::function<std::chrono::steady_clock::time_point()> monotone = [] { return std::chrono::steady_clock::now(); };
  std::function<std::uint64_t()> secondes_unix;  // none: the system's clock (0 before 1970)
  std::function<std::vector<std::uint8_t>(std::size_t)> hasard;  // none: `octets_au_hasard`
};

class Telecommande {
 public:
  // `chemin`: "telecommande.json" of the data folder; `telephones`: the list loaded at start;
  // `adresse_locale`: the PC's address on the local network, or none.
  Telecommande(std::filesystem::path chemin, std::vector<Telephone> telephones,
               std::function<std::optional<std::string>()> adresse_locale, Horloges horloges = {});

  // ---- the code (code lock) ----
  // A new code valid 300 s, replacing a pending one and its tries.
  CodeEnCours faire_code();
  void annuler_code();
  // The seconds left of a live code (300 just after it is made, 1 in its last second); an
  // expired code is dropped.
  std::optional<std::uint64_t> secondes_restantes();
  // Accepts the presented text (trimmed of Unicode white space) when it is the live code, and
  // drops the code; else the refusal (see the three sentences above).
  std::optional<std::string> essayer_code(std::string_view presente);

  // ---- the phones (phones lock) ----
  struct Appairage {
    std::string id, jeton, nom;
  };
  // After an accepted code: the new phone appended and the file written; or the write's
  // sentence, the list unchanged.
  std::variant<Appairage, std::string> ajouter_telephone(std::string_view nom);
  bool jeton_connu(const std::optional<std::string>& jeton);
  // Runs `f` with the phones under their lock.
  template <class F>
  auto avec_telephones(F&& f) {
    std::lock_guard verrou(verrou_telephones_);
    return f(static_cast<const std::vector<Telephone>&>(telephones_));
  }
  // Every phone of that id removed, or a refusal.
  std::optional<std::string> retirer(std::string_view id);
  // The first phone of that id renamed to the cleaned name, or a refusal.
  std::optional<std::string> renommer(std::string_view id, std::string_view nom);

  // ---- marche ----
  void poser_marche(std::string marche);
  EtatTelecommande etat();

 private:
  bool expire(const CodeEnCours& c) const;
  std::optional<std::uint64_t> reste_du_code();  // code lock held; drops an expired code
  std::uint64_t secondes_unix() const;
  std::vector<std::uint8_t> hasard(std::size_t n) const;
  std::optional<std::string> remplacer_liste(std::vector<Telephone> nouvelle);  // phones lock held

  // ---- fixed at creation ----
  const std::filesystem::path chemin_;
  const std::function<std::optional<std::string>()> adresse_locale_;
  const Horloges horloges_;
  // ---- under verrou_telephones_ ----
  std::mutex verrou_telephones_;
  std::vector<Telephone> telephones_;
  // ---- under verrou_code_ ----
  std::mutex verrou_code_;
  std::optional<CodeEnCours> code_;
  // ---- under verrou_marche_ ----
  std::mutex verrou_marche_;
  std::string marche_ = kMarcheDemarrage;
};

}  // namespace telecommande
