// Which calls the screen may make: the table of shell operations granted to the window "main"
// for the program's own pages, and the check that every call of the page passes first.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace config {

// Where the calling page comes from: the program's own embedded pages, or anywhere else.
enum class Origine { locale, distante };

// One grant of an operation. Labels are matched exactly (every grant here names "main").
struct Autorisation {
  Origine origine = Origine::locale;
  std::vector<std::string> fenetres;
  std::vector<std::string> vues;
};

// One call as the bridge sees it: its full name, the calling window and web view, the origin.
struct Appel {
  std::string_view nom;
  std::string_view fenetre;
  std::string_view vue;
  Origine origine = Origine::locale;
};

enum class Destination {
  commandes,  // one of the program's own commands: goes to the dispatcher
  coquille,   // a granted shell operation: carried out by the host
  refus,      // refused with `Decision::texte`
};

struct Decision {
  Destination destination = Destination::refus;
  std::string texte;  // the refusal text, empty otherwise
};

class Permissions {
 public:
  // The program's table: the 93 granted operations, each with one local grant for "main".
  static Permissions du_programme();

  Decision verifier(const Appel& appel) const;

  std::size_t nombre_autorisees() const { return autorisees_.size(); }
  bool autorisee(std::string_view nom) const { return autorisees_.contains(nom); }

 private:
  using Table = std::map<std::string, std::vector<Autorisation>, std::less<>>;
  Table autorisees_;
  Table refusees_;  // empty in this program; kept so that a denial always wins over a grant
};

// The bridge's texts.
std::string texte_introuvable(std::string_view nom);  // "Command <nom> not found"
std::string texte_refuse(std::string_view nom);       // "Command <nom> not allowed by ACL"

// "plugin:" starts the full name of every shell operation.
inline constexpr std::string_view prefixe_coquille = "plugin:";

}  // namespace config
