// Trying and keeping a box, the catalogue list and the network search.
#include "sortie/commandes_boitier.h"

#include <algorithm>
#include <charconv>

#include "commun/json/ecriture.h"

namespace sortie {

// Carries out the commands that try or keep a box, list the catalogue and show the network. Trying
// and keeping share one path: a refusal while the lamps are held, then under verrou_choix a check
// of the choice and its placing through poser_choix_actif, and last a description made once the
// lock is released. A trial lives only in memory, while keeping also writes the file. The two
// listing commands leave the choice alone.
std::variant<VueBoitier, Refus> boitier_essayer(PartageSortie& partage, std::optional<ChoixBoitier> choix,
                                                const std::optional<std::string>& garde_lampes) {
  if (garde_lampes) return Refus{*garde_lampes};
  {
    std::lock_guard g(partage.verrou_choix);
    ChoixActif& record = partage.choix;
    if (!choix) {
      // No choice given ends the trial, and the saved choice is in force again.
      poser_choix_actif(record, std::nullopt, std::nullopt);
    } else {
      auto verifie = verifier_choix_boitier(partage, std::move(*choix), record);
      if (auto* refus = std::get_if<Refus>(&verifie)) return *refus;
      auto& essai = std::get<ChoixBoitier>(verifie);
      const ChoixBoitier& garde = record.choixGarde;
      auto& essayes = record.universEssayes;
      // Notes a universe tried on the saved box's own address. With universe 0 saved, trying 1 and
      // then 1 again on that address records 1 once. When the list is full the trial still goes
      // on, but its universe isn't noted.
      if (!essai.adresse.empty() && essai.modele == garde.modele && essai.adresse == garde.adresse &&
          essai.univers != garde.univers && essayes.size() < univers_essayes_max &&
          std::find(essayes.begin(), essayes.end(), essai.univers) == essayes.end())
        essayes.push_back(essai.univers);
      poser_choix_actif(record, std::nullopt, std::move(essai));
    }
  }
  return decrire_boitier(partage);
}

std::variant<VueBoitier, Refus> boitier_choisir(PartageSortie& partage, ChoixBoitier choix,
                                                const std::optional<std::string>& garde_lampes) {
  if (garde_lampes) return Refus{*garde_lampes};
  {
    std::lock_guard g(partage.verrou_choix);
    ChoixActif& record = partage.choix;
    auto verifie = verifier_choix_boitier(partage, std::move(choix), record);
    if (auto* refus = std::get_if<Refus>(&verifie)) return *refus;
    auto& garde = std::get<ChoixBoitier>(verifie);
    // Compares all fields, unlike choix_egaux, so a new confirmation date alone is still written
    // to disk.
    if (!(garde == record.choixGarde)) {
      // The old file is copied before it is replaced, and a failed copy prevents the write. Either
      // failure returns before the record changes, so the choice in force stays as it was.
      auto echec = garder_choix_avant(partage.dossier);
      if (!echec) echec = ecrire_choix_boitier(partage.dossier, garde);
      if (echec) return Refus{"Le choix n'a pas pu être enregistré : " + *echec + "."};
      // Has to run before poser_choix_actif, which moves garde away and overwrites the saved
      // address. Universes tried at another address mean nothing for the new one.
      if (garde.adresse != record.choixGarde.adresse) record.universEssayes.clear();
    }
    poser_choix_actif(record, std::move(garde), std::nullopt);
  }
  return decrire_boitier(partage);
}

nlohmann::json boitier_catalogue(const Catalogue& catalogue) {
  nlohmann::json modeles = nlohmann::json::array();
  for (const auto& m : catalogue.modeles) modeles.push_back(modele_en_valeur(m));
  return {{"modeles", std::move(modeles)}};
}

namespace {
std::string nombre(std::uint64_t v) {
  // The largest 64-bit value has 20 digits, so to_chars can't run out of room.
  char t[24];
  return std::string(t, std::to_chars(t, t + sizeof t, v).ptr);
}
void texte(std::string& d, std::string_view s) { json::ecrire_texte_json(d, s); }
}  // namespace

std::string boitier_reseau(PartageSortie& partage) {
  // One clock reading serves both the extension of the search and the listing of nodes.
  Instant maintenant = HorlogeMonotone::now();
  EtatReseau& reseau = *partage.reseau;
  reseau.prolonger_recherche(maintenant);
  EtatPrise prise = reseau.prise();
  auto pc = adresse_locale_pc(reseau.reglage.adresseEcoute, partage.adresse_locale);
  auto noeuds = reseau.lister_noeuds(maintenant);

  std::string d = "{\"ecoute\":";
  d += prise.sorte == EtatPrise::Sorte::Ecoute ? "true" : "false";
  d += ",\"prise\":";
  texte(d, mot_etat_prise(prise));
  d += ",\"adressePc\":";
  // With no known local address the key stays, holding an empty text.
  texte(d, pc ? ecrire_ipv4(*pc) : std::string());
  d += ",\"noeuds\":[";
  for (std::size_t i = 0; i < noeuds.size(); ++i) {
    const auto& n = noeuds[i];
    d += i ? ",{\"adresse\":" : "{\"adresse\":";
    texte(d, n.adresse);
    d += ",\"nom\":";
    texte(d, n.nom);
    d += ",\"nomLong\":";
    texte(d, n.nomLong);
    d += ",\"identite\":";
    texte(d, n.identite);
    d += ",\"sorties\":[";
    for (std::size_t j = 0; j < n.sorties.size(); ++j)
      d += (j ? ",{\"rang\":" : "{\"rang\":") + nombre(n.sorties[j].rang) + ",\"univers\":" +
           nombre(n.sorties[j].univers) + "}";
    d += "],\"vuIlYA\":" + nombre(n.vuIlYA) + "}";
  }
  d += "],\"prisEnCharge\":true}";
  return d;
}

}  // namespace sortie
