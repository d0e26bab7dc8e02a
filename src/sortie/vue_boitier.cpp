// Building the box description from the output's shared record, and its JSON text.
#include "commun/json/ecriture.h"
#include "sortie/vue_boitier.h"

#include <nlohmann/json.hpp>

namespace sortie {
namespace {
// The box description is made in two stages: decrire_boitier gathers the values from the shared
// record, then ecrire_vue_boitier turns them into text without touching that record. The choice
// and the published state are copied one after the other, each under its own mutex, and the two
// mutexes are never held together here. Listing the ports and looking up a new address come after
// both are released, so slow calls there do not hold up the output thread.
std::string texte_json(std::string_view s) {
  std::string t;
  json::ecrire_texte_json(t, s);
  return t;
}
}  // namespace

std::optional<PortUsbVu> decrire_port_usb(const PortUsb& port, const Catalogue& catalogue,
                                         const std::string& lieu_branche) {
  IdUsb id{port.vid, port.pid};
  PortUsbVu vu;
  for (const auto& m : catalogue.modeles) {
    auto ids = lire_ids_usb(m);
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) vu.modeles.push_back(m.id);
  }
  // A port whose pair appears in no model is left out of the view.
  if (vu.modeles.empty()) return std::nullopt;
  vu.port = port.nom;
  vu.ids = ecrire_id_usb(id);
  // Two models sharing one pair leave this empty, and both stay listed in modeles.
  if (vu.modeles.size() == 1) vu.certain = vu.modeles.front();
  // The test for empty text keeps a port with an empty name from passing as held when the box is
  // not connected.
  vu.tenu = !lieu_branche.empty() && lieu_branche == port.nom;
  return vu;
}

VueBoitier decrire_boitier(PartageSortie& partage) {
  VueBoitier vue;
  std::uint64_t generation;
  {
    // The output thread only tries this mutex, so the block is kept to plain reads.
    std::lock_guard g(partage.verrou_choix);
    vue.choix = partage.choix.effectif();
    vue.provisoire = partage.choix.choixEssai.has_value();
    generation = partage.choix.generation;
  }
  std::optional<std::uint64_t> generationEtat;
  {
    std::lock_guard g(partage.verrou_etat);
    vue.etat = cloner_etat_boitier(partage.publie.etat);
    generationEtat = partage.publie.generationEtat;
  }
  std::string lieu_branche = vue.etat.sorte == EtatBoitier::Sorte::Branche ? vue.etat.texte : std::string();
  if (partage.ports)
    for (const auto& p : partage.ports->lister())
      if (auto vu = decrire_port_usb(p, *partage.catalogue, lieu_branche)) vue.usb.push_back(std::move(*vu));
  // A new address is sought only for a network state whose code is 0, and only if the choice has
  // an identity to recognise the box by.
  if (vue.etat.sorte == EtatBoitier::Sorte::Reseau && vue.etat.code == 0 && !vue.choix.identite.empty() &&
      partage.reseau) {
    if (auto adresse = lire_ipv4(vue.etat.texte))
      if (auto nouvelle = partage.reseau->nouvelle_adresse(*adresse, vue.choix.identite, HorlogeMonotone::now()))
        vue.nouvelleAdresse = ecrire_ipv4(*nouvelle);
  }
  vue.origine = vue.choix.modele == "origine";
  // Points into the shared catalogue, so the view must not outlive it.
  vue.modele = trouver_modele(*partage.catalogue, vue.choix.modele);
  // True once the last opening attempt was made for this very choice: choice generation 5 with
  // attempt 4 gives false, as does no attempt at all.
  vue.enPlace = generationEtat == generation;
  vue.choix.serie.clear();  // the device serial never reaches the screen
  return vue;
}

// The punctuation is written by hand, while texte_json supplies the quotes and escapes of each
// text value.
std::string ecrire_vue_boitier(const VueBoitier& v) {
  std::string d = "{\"code\":" + texte_json(nom_etat_boitier(v.etat));
  d += ",\"branche\":";
  d += etat_boitier_branche(v.etat) ? "true" : "false";
  d += ",\"lieu\":" + texte_json(lieu_etat_boitier(v.etat));
  d += ",\"texte\":" + texte_json(texte_etat_boitier(v.etat));
  d += ",\"origine\":";
  d += v.origine ? "true" : "false";
  d += ",\"provisoire\":";
  d += v.provisoire ? "true" : "false";
  d += ",\"enPlace\":";
  d += v.enPlace ? "true" : "false";
  d += ",\"choix\":";
  ecrire_choix_boitier_vue(v.choix, d);
  d += ",\"modele\":";
  if (v.modele) ecrire_modele_compact(*v.modele, d);
  else d += "null";
  d += ",\"usb\":[";
  for (std::size_t i = 0; i < v.usb.size(); ++i) {
    const auto& p = v.usb[i];
    if (i) d += ',';
    d += "{\"port\":" + texte_json(p.port) + ",\"ids\":" + texte_json(p.ids) + ",\"modeles\":[";
    for (std::size_t j = 0; j < p.modeles.size(); ++j) d += (j ? "," : "") + texte_json(p.modeles[j]);
    d += "],\"certain\":";
    d += p.certain ? texte_json(*p.certain) : "null";
    d += ",\"tenu\":";
    d += p.tenu ? "true}" : "false}";
  }
  d += "],\"nouvelleAdresse\":";
  d += v.nouvelleAdresse ? texte_json(*v.nouvelleAdresse) : "null";
  d += '}';
  return d;
}

}  // namespace sortie
