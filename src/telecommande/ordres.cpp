/*
 * Turns one parsed phone request into one reply. The body is read first, then the jeton is
 * checked; greeting and pairing are served to any phone, and everything else needs a known jeton
 * before it reaches the GET or POST router. The routers read and bound the fields, call the
 * matching LienTelephone operation and wrap its result as JSON. Status tells the kind of failure:
 * 400 for an unreadable body or missing number, 401 for an unknown jeton, 403 for a refused
 * pairing, 404 for an unknown order, 409 for a refusal by the application.
 */
#include "telecommande/ordres.h"

#include <algorithm>
#include <utility>

#include "commun/json/ecriture.h"
#include "telecommande/preuve.h"

namespace telecommande {

namespace {

// Limits on the lamp list of a rhythm order: entries kept, then bytes per entry.
constexpr std::size_t kNomsCourtsMax = 64;
constexpr std::size_t kLongueurNomCourt = 64;
constexpr const char* kVersionProgramme = ORVANEL_VERSION;

ReponseTelephone reponse(std::uint16_t statut, const nlohmann::json& corps) {
  return {statut, json::ecrire_compact(corps)};
}

ReponseTelephone succes() { return reponse(200, {{"ok", true}}); }

ReponseTelephone erreur(std::uint16_t statut, std::string_view phrase) {
  return {statut, corps_erreur(phrase)};
}

// A body that is valid JSON but not an object, such as a list, behaves as if each field were
// missing.
const json::Valeur* champ(const json::Valeur& corps, std::string_view nom) {
  return corps.est_objet() ? corps.membre(nom) : nullptr;
}

// An empty body is an empty object; anything else must be exactly one JSON value.
std::optional<json::Valeur> lire_corps(const std::string& corps) {
  if (corps.empty()) return json::Valeur::objet();
  try {
    return json::analyser(corps);
  } catch (const json::Erreur&) {
    return std::nullopt;
  }
}

ReponseTelephone bonjour(Telecommande& etat, LienTelephone& lien, const RequeteTelephone& r, bool connu) {
  nlohmann::json objet = {{"appaire", connu}, {"feltanes", 1}, {"nom", lien.nom_du_pc()}, {"version", kVersionProgramme}};
  const std::string tel = parametre_requete(r.parametres, "tel");
  const std::string defi = parametre_requete(r.parametres, "defi");
  etat.avec_telephones([&](const std::vector<Telephone>& telephones) {
    // The greeting still succeeds without a usable challenge or phone id; only the `preuve` field
    // is left out.
    if (!defi_utilisable(defi) || tel.empty()) return;
    const auto t = std::find_if(telephones.begin(), telephones.end(), [&](const Telephone& p) { return p.id == tel; });
    // The proof is computed inside the callback, while the phone list it was lent is at hand, from
    // that phone's jeton, the challenge and the PC address the request came in on.
    if (t != telephones.end()) objet["preuve"] = preuve_bonjour(t->jeton, defi, r.adresse_pc);
  });
  return reponse(200, objet);
}

ReponseTelephone appairer(Telecommande& etat, LienTelephone& lien, const RequeteTelephone& r, const json::Valeur& corps) {
  const std::string code = lire_texte_ordre(corps, "code");
  const std::string nom = lire_texte_ordre(corps, "nom");
  // The code is tried before anything is added, so a refused code leaves the list of phones
  // unchanged.
  if (auto refus = etat.essayer_code(code)) return erreur(403, *refus);
  std::variant<Telecommande::Appairage, std::string> ajout = etat.ajouter_telephone(nom);
  if (auto* echec = std::get_if<std::string>(&ajout)) return erreur(403, *echec);
  const auto& nouveau = std::get<Telecommande::Appairage>(ajout);
  // Passes on the name returned by the pairing, which may differ from the one the phone sent.
  lien.telephone_appaire(nouveau.nom, r.adresse_telephone);
  return reponse(200, {{"id", nouveau.id}, {"jeton", nouveau.jeton}});
}

// A number order: 400 with `manquante` when the number is missing (the operation not called).
template <class F>
ReponseTelephone ordre_nombre(const json::Valeur& corps, std::string_view nom, double maximum,
                              const char* manquante, F operation) {
  const std::optional<double> n = lire_nombre_ordre(corps, nom, maximum);
  if (!n) return erreur(400, manquante);
  return operation(*n);
}

ReponseTelephone rotation(LienTelephone& lien, const json::Valeur& corps) {
  std::variant<bool, std::string> r =
      lien.telephone_rotation(lire_texte_ordre(corps, "lampe"), lire_texte_ordre(corps, "rotation"));
  if (auto* phrase = std::get_if<std::string>(&r)) return refuser_ordre(*phrase);
  return reponse(200, {{"allumee", std::get<bool>(r)}, {"ok", true}});
}

ReponseTelephone actif(bool actif) { return reponse(200, {{"actif", actif}, {"ok", true}}); }

ReponseTelephone router_get(LienTelephone& lien, const std::string& chemin) {
  if (chemin == "/tout") return reponse(200, lien.tout_pour_telephone());
  if (chemin == "/etat") return reponse(200, lien.etat_pour_telephone());
  return erreur(404, kOrdreInconnu);
}

ReponseTelephone router_post(LienTelephone& lien, const std::string& chemin, const json::Valeur& corps) {
  if (chemin == "/volume")
    return ordre_nombre(corps, "valeur", 100, kValeurManquante, [&](double v) {
      lien.telephone_volume(v);
      return succes();
    });
  if (chemin == "/general")
    return ordre_nombre(corps, "valeur", 100, kValeurManquante, [&](double v) {
      lien.telephone_general(v);
      return succes();
    });
  // Unlike volume or general, a missing speed is no error here: it arrives as none, which stops
  // the strobe.
  if (chemin == "/strobe") return repondre_ordre(lien.telephone_strobe(lire_nombre_ordre(corps, "vitesse", 12)));
  if (chemin == "/ambiance") return repondre_ordre(lien.telephone_ambiance(lire_texte_ordre(corps, "id")));
  if (chemin == "/eteindre") {
    // Defaults differ by order: an empty body here means switch off, while for /acte/lecture it
    // means not playing.
    lien.telephone_eteindre(lire_booleen_ordre(corps, "eteint", true));
    return succes();
  }
  if (chemin == "/rotation") return rotation(lien, corps);
  if (chemin == "/acte/ouvrir") return repondre_ordre(lien.telephone_ouvrir(lire_texte_ordre(corps, "id")));
  if (chemin == "/acte/lecture") return repondre_ordre(lien.telephone_lecture(lire_booleen_ordre(corps, "joue", false)));
  if (chemin == "/acte/arret") {
    lien.telephone_arret();
    return succes();
  }
  if (chemin == "/acte/aller")
    return ordre_nombre(corps, "position", 86400, kPositionManquante,
                        [&](double p) { return repondre_ordre(lien.telephone_aller(p)); });
  // Without a `lampes` list the operation receives none, which stays distinct from an empty list.
  if (chemin == "/rythme/debut")
    return repondre_ordre(lien.telephone_rythme_lampes(garder_noms_courts(champ(corps, "lampes"))));
  if (chemin == "/rythme/temps")
    return actif(lien.signaler_son_telephone(true, lire_nombre_ordre(corps, "force", 1).value_or(1.0)));
  if (chemin == "/rythme/signe") return actif(lien.signaler_son_telephone(false, 0.0));
  if (chemin == "/rythme/arret") {
    lien.telephone_rythme_arret();
    return succes();
  }
  return erreur(404, kOrdreInconnu);
}

}  // namespace

ReponseTelephone repondre_ordre(const Refus& refus) { return refus ? refuser_ordre(*refus) : succes(); }

ReponseTelephone refuser_ordre(std::string_view phrase) { return erreur(409, phrase); }

// Returns the raw text after "=", with no percent-decoding; the first match wins, and a missing
// parameter looks the same as an empty one. For "tel=a&defi=b" and `defi`, the first piece "tel=a"
// fails, the search resumes at index 6 and returns "b".
std::string parametre_requete(std::string_view parametres, std::string_view nom) {
  std::size_t debut = 0;
  while (debut <= parametres.size()) {
    // The minimum turns "not found" into the end of the text, so the last piece is examined too
    // and the next start, one past the end, stops the loop.
    const std::size_t fin = std::min(parametres.find('&', debut), parametres.size());
    const std::string_view piece = parametres.substr(debut, fin - debut);
    // The length test guards the index after it, and requiring "=" there keeps `tel` from matching
    // "telephone=x".
    if (piece.size() > nom.size() && piece.starts_with(nom) && piece[nom.size()] == '=')
      return std::string(piece.substr(nom.size() + 1));
    debut = fin + 1;
  }
  return {};
}

std::string lire_texte_ordre(const json::Valeur& corps, std::string_view nom) {
  const json::Valeur* v = champ(corps, nom);
  return v && v->est_texte() ? v->texte : std::string();
}

std::optional<double> lire_nombre_ordre(const json::Valeur& corps, std::string_view nom, double maximum) {
  const json::Valeur* v = champ(corps, nom);
  if (!v || !v->est_nombre()) return std::nullopt;
  // Out-of-range numbers are pulled in rather than refused: with a maximum of 100, 150 becomes 100
  // and -3 becomes 0.
  return std::clamp(v->nombre(), 0.0, maximum);
}

bool lire_booleen_ordre(const json::Valeur& corps, std::string_view nom, bool defaut) {
  const json::Valeur* v = champ(corps, nom);
  return v && v->est_booleen() ? v->booleen : defaut;
}

std::optional<std::vector<std::string>> garder_noms_courts(const json::Valeur* valeur) {
  if (!valeur || !valeur->est_tableau()) return std::nullopt;
  std::vector<std::string> noms;
  for (const auto& e : valeur->elements) {
    // The limit counts kept names, so skipped entries (not text, or over 64 bytes) use up no
    // place.
    if (noms.size() >= kNomsCourtsMax) break;
    if (e.est_texte() && e.texte.size() <= kLongueurNomCourt) noms.push_back(e.texte);
  }
  return noms;
}

ReponseTelephone executer_ordre(Telecommande& etat, LienTelephone& lien, const RequeteTelephone& requete) {
  const std::optional<json::Valeur> corps = lire_corps(requete.corps);
  // This comes before the jeton check and the routing, so a malformed body gets 400 whatever the
  // method, path or phone.
  if (!corps) return erreur(400, kOrdreIllisible);
  const bool connu = etat.jeton_connu(requete.jeton);
  if (requete.methode == "GET" && requete.chemin == "/bonjour") return bonjour(etat, lien, requete, connu);
  if (requete.methode == "POST" && requete.chemin == "/appairer") return appairer(etat, lien, requete, *corps);
  // The gate for the rest: a route placed above this line answers phones without a known jeton,
  // one placed below does not. The `appairer` flag in the reply marks that pairing is needed.
  if (!connu) return reponse(401, {{"appairer", true}, {"erreur", kNonReconnu}});
  if (requete.methode == "GET") return router_get(lien, requete.chemin);
  if (requete.methode == "POST") return router_post(lien, requete.chemin, *corps);
  return erreur(404, kOrdreInconnu);
}

}  // namespace telecommande
