// Reading a command's arguments out of its JSON object, one method per argument kind. A body
// reads its arguments in the command table's order before it does anything else; the first
// that cannot be read ends the call with the bridge's own English text.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commun/json/valeur.h"

namespace appli {

// A failure of the command bridge itself (bad argument, state not registered): answered with
// its English text unchanged.
class ErreurPont : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "invalid args `<cle>` for command `<commande>`: <cause>"
std::string texte_argument_invalide(std::string_view commande, std::string_view cle,
                                    std::string_view cause);

class Arguments {
 public:
  // `texte_json` is the JSON text of the arguments object. Text that is not JSON makes every
  // read fail with the reader's message; a value that is not an object has no keys.
  Arguments(std::string_view commande, std::string_view texte_json);

  // Each method reads one key. Required kinds fail when the key is absent or null (except
  // `valeur`, which hands null on); optional kinds answer nothing for an absent key or null;
  // a value of the wrong type or out of range fails for both. Failures throw `ErreurPont`.
  std::string texte(std::string_view cle) const;
  std::optional<std::string> texte_optionnel(std::string_view cle) const;
  double reel(std::string_view cle) const;                             // any number
  std::optional<double> reel_optionnel(std::string_view cle) const;
  bool drapeau(std::string_view cle) const;                            // true or false
  std::uint64_t compte(std::string_view cle) const;                    // 0 .. 2^64 - 1
  std::uint32_t compte_32(std::string_view cle) const;                 // 0 .. 2^32 - 1
  std::optional<std::int64_t> entier_signe_optionnel(std::string_view cle) const;
  std::optional<std::uint16_t> adresse_dmx(std::string_view cle) const;  // 0 .. 65535, or null
  std::vector<std::uint8_t> octets(std::string_view cle) const;        // each 0 .. 255
  std::vector<std::string> textes(std::string_view cle) const;
  std::optional<std::vector<std::string>> textes_optionnels(std::string_view cle) const;
  const json::Valeur& valeur(std::string_view cle) const;              // any value, null too
  const json::Valeur* valeur_optionnelle(std::string_view cle) const;  // null when absent or null

  // A record read by `lire` (a function of `const json::Valeur&` that throws `json::Erreur`,
  // typically built on `json::LecteurRecord`).
  template <class F>
  auto record(std::string_view cle, F&& lire) const {
    return requis_lu(cle, lire);
  }
  template <class F>
  auto record_optionnel(std::string_view cle, F&& lire) const {
    return optionnel_lu(cle, lire);
  }

 private:
  // The value of the key, or null when the key is absent.
  const json::Valeur* chercher(std::string_view cle) const;
  // The value of a required key (fails when absent).
  const json::Valeur& requis(std::string_view cle) const;
  // The value of an optional key, null when absent or JSON null.
  const json::Valeur* present(std::string_view cle) const;
  [[noreturn]] void echouer(std::string_view cle, std::string_view cause) const;

  // The value of a required key read by `lire`; a reader's failure names the key.
  template <class F>
  auto requis_lu(std::string_view cle, F&& lire) const {
    const json::Valeur& v = requis(cle);
    try {
      return lire(v);
    } catch (const json::Erreur& e) {
      echouer(cle, e.message());
    }
  }
  // The same for an optional key: nothing when absent or null.
  template <class F>
  auto optionnel_lu(std::string_view cle, F&& lire) const
      -> std::optional<decltype(lire(std::declval<const json::Valeur&>()))> {
    const json::Valeur* v = present(cle);
    if (v == nullptr) return std::nullopt;
    try {
      return lire(*v);
    } catch (const json::Erreur& e) {
      echouer(cle, e.message());
    }
  }

  std::string commande_;
  json::Valeur objet_;
  std::optional<std::string> illisible_;  // the reader's message when the text is not JSON
};

}  // namespace appli
