// Reading the update feed's answer.
#include "maj/flux_maj.h"

#include "commun/json/lecture.h"
#include "commun/json/valeur.h"
#include "commun/texte.h"
#include "maj/erreur_maj.h"

namespace maj {
namespace {

// A member of the object that must be text when it is there (null counts as absent).
std::optional<std::string> texte_optionnel(const json::Valeur& objet, std::string_view cle) {
  const json::Valeur* v = objet.membre(cle);
  if (v == nullptr || v->est_nul()) return std::nullopt;
  if (!v->est_texte()) throw ErreurMaj("flux : « " + std::string(cle) + " » n’est pas un texte");
  return v->texte;
}

// The package's address and signature: this platform's entry, or the top-level pair when
// the feed has no "platforms".
void lire_paquet(const json::Valeur& flux, Publication& p) {
  const json::Valeur* source = &flux;
  if (const json::Valeur* plateformes = flux.membre("platforms"); plateformes && !plateformes->est_nul()) {
    if (!plateformes->est_objet()) throw ErreurMaj("flux : « platforms » n’est pas un objet");
    source = plateformes->membre(kPlateforme);
    if (source == nullptr || !source->est_objet())
      throw ErreurMaj("flux : aucun paquet pour " + std::string(kPlateforme));
  }
  auto adresse = texte_optionnel(*source, "url");
  auto signature = texte_optionnel(*source, "signature");
  if (!adresse || adresse->empty()) throw ErreurMaj("flux : le paquet n’a pas d’adresse");
  if (!signature || signature->empty()) throw ErreurMaj("flux : le paquet n’a pas de signature");
  p.adresse = std::move(*adresse);
  p.signature = std::move(*signature);
}

json::Valeur lire_objet(std::string_view corps) {
  json::Valeur flux;
  try {
    flux = json::analyser(corps);
  } catch (const json::Erreur& e) {
    throw ErreurMaj(std::string("flux illisible : ") + e.what());
  }
  if (!flux.est_objet()) throw ErreurMaj("flux illisible : ce n’est pas un objet");
  return flux;
}

}  // namespace

std::optional<Publication> lire_flux(long statut, std::string_view corps, const Version& courante,
                                     bool retour_arriere) {
  if (statut == 204) return std::nullopt;
  if (statut < 200 || statut > 299) throw ErreurMaj("le serveur répond " + std::to_string(statut));
  const json::Valeur flux = lire_objet(corps);
  const auto texte_version = texte_optionnel(flux, "version");
  if (!texte_version) throw ErreurMaj("flux : la version manque");
  const auto version = lire_version(*texte_version);
  if (!version) throw ErreurMaj("flux : version illisible « " + *texte_version + " »");
  const auto ordre = comparer(*version, courante);
  if (retour_arriere ? ordre == 0 : ordre <= 0) return std::nullopt;
  Publication p;
  p.version = *version;
  p.notes = texte_optionnel(flux, "notes");
  p.date = texte_optionnel(flux, "pub_date");
  lire_paquet(flux, p);
  return p;
}

std::optional<std::string> notes_a_montrer(const std::optional<std::string>& notes) {
  // Unicode white space counts as blank too (no-break and ideographic spaces included).
  if (!notes || commun::rogner_espaces(*notes).empty()) return std::nullopt;
  return notes;
}

}  // namespace maj
