// Reading a command's arguments: absent, null and wrong values per kind.
#include "appli/arguments.h"

#include "commun/json/lecture.h"

namespace appli {

// Reads typed values out of a command's JSON arguments. Each typed read finds its key through
// `requis` or `present`, both built on `chercher`, then hands the value to a JSON reader. Failures
// leave through `echouer`, which words them here and throws `ErreurPont`.
std::string texte_argument_invalide(std::string_view commande, std::string_view cle,
                                    std::string_view cause) {
  std::string t = "invalid args `";
  t.append(cle).append("` for command `").append(commande).append("`: ").append(cause);
  return t;
}

// A parse failure is stored, not thrown, so it surfaces at the first read and names the key asked
// for then.
Arguments::Arguments(std::string_view commande, std::string_view texte_json)
    : commande_(commande) {
  try {
    objet_ = json::analyser(texte_json);
  } catch (const json::Erreur& e) {
    illisible_ = e.what();
  }
}

void Arguments::echouer(std::string_view cle, std::string_view cause) const {
  throw ErreurPont(texte_argument_invalide(commande_, cle, cause));
}

const json::Valeur* Arguments::chercher(std::string_view cle) const {
  // Comes before any lookup, so unreadable text fails optional reads too instead of passing for an
  // absent key.
  if (illisible_) echouer(cle, *illisible_);
  // With `[1]` as arguments, `compte` fails with a missing key while `texte_optionnel` answers
  // nothing.
  if (objet_.sorte != json::Valeur::Sorte::Objet) return nullptr;
  return objet_.membre(cle);
}

const json::Valeur& Arguments::requis(std::string_view cle) const {
  const json::Valeur* v = chercher(cle);
  if (v == nullptr) {
    std::string cause = "command ";
    // For command `x` without `id`, the full text is "invalid args `id` for command `x`: command x
    // missing required key id".
    cause.append(commande_).append(" missing required key ").append(cle);
    echouer(cle, cause);
  }
  return *v;
}

// Only here does JSON null count as absent; `requis` passes it on, leaving the reader to refuse
// it.
const json::Valeur* Arguments::present(std::string_view cle) const {
  const json::Valeur* v = chercher(cle);
  return v == nullptr || v->sorte == json::Valeur::Sorte::Nul ? nullptr : v;
}

namespace {
// Fixes the element reader, giving `requis_lu` the one-argument function it expects.
std::vector<std::uint8_t> lire_octets(const json::Valeur& v) {
  return json::lire_liste<std::uint8_t>(v, json::lire_u8);
}
std::vector<std::string> lire_textes(const json::Valeur& v) {
  return json::lire_liste<std::string>(v, json::lire_texte);
}
}  // namespace

std::string Arguments::texte(std::string_view cle) const { return requis_lu(cle, json::lire_texte); }

std::optional<std::string> Arguments::texte_optionnel(std::string_view cle) const {
  return optionnel_lu(cle, json::lire_texte);
}

double Arguments::reel(std::string_view cle) const { return requis_lu(cle, json::lire_f64); }

std::optional<double> Arguments::reel_optionnel(std::string_view cle) const {
  return optionnel_lu(cle, json::lire_f64);
}

bool Arguments::drapeau(std::string_view cle) const { return requis_lu(cle, json::lire_booleen); }

std::uint64_t Arguments::compte(std::string_view cle) const { return requis_lu(cle, json::lire_u64); }

std::uint32_t Arguments::compte_32(std::string_view cle) const {
  return requis_lu(cle, json::lire_u32);
}

std::optional<std::int64_t> Arguments::entier_signe_optionnel(std::string_view cle) const {
  return optionnel_lu(cle, json::lire_i64);
}

// Checks the 16-bit range only: 600 passes, 65536 fails.
std::optional<std::uint16_t> Arguments::adresse_dmx(std::string_view cle) const {
  return optionnel_lu(cle, json::lire_u16);
}

std::vector<std::uint8_t> Arguments::octets(std::string_view cle) const {
  return requis_lu(cle, lire_octets);
}

std::vector<std::string> Arguments::textes(std::string_view cle) const {
  return requis_lu(cle, lire_textes);
}

std::optional<std::vector<std::string>> Arguments::textes_optionnels(std::string_view cle) const {
  return optionnel_lu(cle, lire_textes);
}

// The reference points into `objet_`, so it must not outlive this `Arguments`.
const json::Valeur& Arguments::valeur(std::string_view cle) const { return requis(cle); }

const json::Valeur* Arguments::valeur_optionnelle(std::string_view cle) const {
  return present(cle);
}

}  // namespace appli
