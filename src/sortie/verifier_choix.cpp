// Checking a box choice sent by the screen against the catalogue, the ports and the network.
#include <algorithm>
#include <cctype>

#include "sortie/commandes_boitier.h"
#include "sortie/texte_artnet.h"

namespace sortie {
namespace {

// A choice sent by the screen becomes either a choice to keep or a refusal phrase. One that
// matches a choice already on record is taken back first, without asking the ports or the network.
// Otherwise its model must be drivable and of a known family, and the USB or network check builds
// a new choice from checked values instead of passing the received one through. A malformed date
// or identity is reduced to empty text and causes no refusal.
std::string date_gardee(const std::string& d) {
  if (d.size() != 10) return {};
  for (std::size_t i = 0; i < d.size(); ++i) {
    bool tiret = i == 4 || i == 7;
    if (tiret ? d[i] != '-' : !std::isdigit(static_cast<unsigned char>(d[i]))) return {};
  }
  return d;
}

// "origine" and "sans" pass without a catalogue entry; a version above 1 rules out even those.
bool candidat_eligible(const ChoixBoitier& c, const Catalogue& catalogue) {
  if (c.version > 1) return false;
  if (c.modele == "origine" || c.modele == "sans") return true;
  const Modele* m = trouver_modele(catalogue, c.modele);
  return m && est_pilotable(*m);
}

// Accepts six pairs of hex digits joined by colons, so "AA:BB:CC:00:11:22" comes back in lower
// case. Another length or separator gives empty text.
std::string identite_propre(std::string_view donnee) {
  std::string s(rogner_blancs(donnee));
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (s.size() != 17) return {};
  for (std::size_t i = 0; i < s.size(); ++i) {
    bool deux_points = i % 3 == 2;
    if (deux_points ? s[i] != ':' : !std::isxdigit(static_cast<unsigned char>(s[i]))) return {};
  }
  return s;
}

std::variant<ChoixBoitier, Refus> verifier_usb(PartageSortie& partage, const Modele& m, const ChoixBoitier& donne,
                                               const std::string& date) {
  auto paires = lire_ids_usb(m);
  if (!donne.port.empty() && !paires.empty()) {
    for (const auto& p : partage.ports ? partage.ports->lister() : std::vector<PortUsb>{}) {
      if (p.nom != donne.port) continue;
      // The named port exists but carries a pair foreign to this model: the search stops, and the
      // choice may still be accepted below without a port.
      if (std::find(paires.begin(), paires.end(), IdUsb{p.vid, p.pid}) == paires.end()) break;
      ChoixBoitier c = nouveau_choix_boitier(m.id);
      c.port = p.nom;
      c.serie = p.serie.value_or("");
      c.confirme = date;
      return c;
    }
  }
  if (ids_usb_propres(*partage.catalogue, m)) {
    ChoixBoitier c = nouveau_choix_boitier(m.id);
    c.confirme = date;
    return c;
  }
  return Refus{std::string(phrase_prise_inconnue)};
}

std::variant<ChoixBoitier, Refus> verifier_reseau(PartageSortie& partage, const Modele& m, const ChoixBoitier& donne,
                                                  const std::string& date) {
  Ipv4 ecoute = partage.reseau ? partage.reseau->reglage.adresseEcoute : ipv4_nulle;
  auto lue = lire_adresse_boitier(donne.adresse, adresse_locale_pc(ecoute, partage.adresse_locale));
  if (auto* refus = std::get_if<RefusAdresse>(&lue)) return Refus{std::string(phrase_refus_adresse(*refus))};
  if (donne.univers > 32767) return Refus{std::string(phrase_univers)};
  Ipv4 adresse = std::get<Ipv4>(lue);
  ChoixBoitier c = nouveau_choix_boitier(m.id);
  c.adresse = ecrire_ipv4(adresse);
  c.univers = donne.univers;
  c.confirme = date;
  // A node known at this address supplies both name and identity, ahead of what the screen sent.
  // The received values serve only as a fallback, and are cleaned first.
  if (auto noeud = partage.reseau ? partage.reseau->trouver_noeud(adresse) : std::nullopt) {
    c.nom = std::move(noeud->first);
    c.identite = std::move(noeud->second);
  } else {
    c.nom = lire_reponse_artnet(std::string_view(donne.nom));
    c.identite = identite_propre(donne.identite);
  }
  return c;
}

}  // namespace

std::variant<ChoixBoitier, Refus> verifier_choix_boitier(PartageSortie& partage, ChoixBoitier choix,
                                                         const ChoixActif& record) {
  const std::string date = date_gardee(choix.confirme);
  // The kept choice comes before the one on trial, so it wins when both match.
  std::vector<const ChoixBoitier*> candidats{&record.choixGarde};
  if (record.choixEssai) candidats.push_back(&*record.choixEssai);
  for (const ChoixBoitier* c : candidats) {
    if (!candidat_eligible(*c, *partage.catalogue)) continue;
    // These four fields decide the match. The name, serial and identity come from the record,
    // whatever the screen sent for them.
    if (c->modele != choix.modele || c->port != choix.port || c->adresse != choix.adresse || c->univers != choix.univers)
      continue;
    ChoixBoitier repris = *c;
    repris.version = 1;
    // A well-formed date from the screen wins. Without one, a candidate equal to the kept choice
    // takes the kept date, and another is left without a date.
    if (!date.empty()) repris.confirme = date;
    else if (choix_egaux(*c, record.choixGarde)) repris.confirme = record.choixGarde.confirme;
    else repris.confirme.clear();
    return repris;
  }
  // Answered before the catalogue search, so choosing no box depends on neither the catalogue nor
  // the families.
  if (choix.modele == "sans") return nouveau_choix_boitier("sans");
  const Modele* m = trouver_modele(*partage.catalogue, choix.modele);
  const auto& familles = partage.nomsFamilles;
  if (!m || !est_pilotable(*m) || std::find(familles.begin(), familles.end(), m->famille) == familles.end())
    return Refus{std::string(phrase_pas_pris_en_charge)};
  if (m->liaison == Liaison::Usb) return verifier_usb(partage, *m, choix, date);
  return verifier_reseau(partage, *m, choix, date);
}

}  // namespace sortie
