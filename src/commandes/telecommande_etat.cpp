/*
 * Builds the two JSON documents sent to phones from the running application. The helpers either
 * copy what they need under one short lock or turn an already copied part into JSON, and the two
 * public builders call them one after the other, so no helper's lock is still held when the next
 * is taken. The parts can therefore come from slightly different moments. Both documents compute
 * their version through the same function, so a phone can compare one with the other.
 */
#include "commandes/telecommande_etat.h"

#include <cmath>
#include <utility>
#include <vector>

#include "appli/appli.h"
#include "commandes/apercu.h"
#include "commandes/rotations.h"
#include "commun/json/ecriture.h"
#include "commun/reels.h"
#include "soiree/fichier_soiree.h"
#include "soiree/soiree_jouee.h"
#include "spectacle/dossier_actes.h"
#include "telecommande/actes_telephone.h"
#include "telecommande/couleurs_ambiance.h"
#include "telecommande/empreinte_ambiances.h"

namespace telecommande {

namespace {

// JSON has no spelling for infinity or NaN, so these become null.
nlohmann::json reel(double r) {
  if (!std::isfinite(r)) return nullptr;
  return r;
}

nlohmann::json ambiances_pour_telephone(appli::Appli& appli) {
  nlohmann::json liste = nlohmann::json::array();
  // Held through the loop, since the colours are worked out from scenes that still sit in the
  // document.
  const auto d = appli.donnees_courantes.verrouiller();
  for (const auto& a : d->ambiances)
    liste.push_back({{"couleurs", couleurs_ambiance(a.scene)}, {"id", a.id}, {"nom", a.nom}});
  return liste;
}

std::optional<SoireeTelephone> copier_soiree_en_jeu(appli::Appli& appli) {
  const auto slot = appli.soiree_en_jeu.verrouiller();
  // A filled slot may still hold no played evening, hence the second test.
  if (!*slot || (*slot)->jouee() == nullptr) return std::nullopt;
  const soiree::SoireeJouee& s = *(*slot)->jouee();
  SoireeTelephone copie{s.id, {}};
  copie.pieces.reserve(s.morceaux.size());
  for (const auto& m : s.morceaux) copie.pieces.push_back({m.titre, m.duree, m.jouable});
  return copie;
}

nlohmann::json tunnel_pour_telephone(const TrouverTunnel& tunnel) {
  if (!tunnel) return nullptr;
  const std::optional<std::string> adresse = tunnel();
  if (!adresse) return nullptr;
  return *adresse;
}

// ---- etat ----

struct LampeNommee {
  std::string id, nom;
};

struct CopieDocument {
  std::vector<LampeNommee> lampes;
  float general = 0, volume = 0;
};

// One lock for the three parts, so the names and both levels belong to the same moment.
CopieDocument copier_document(appli::Appli& appli) {
  const auto d = appli.donnees_courantes.verrouiller();
  CopieDocument c;
  c.lampes.reserve(d->lampes.size());
  for (const auto& l : d->lampes) c.lampes.push_back({l.id, l.nom});
  c.general = d->general;
  c.volume = d->volume;
  return c;
}

// Returns a reference to one of its arguments, so both must outlive its use. The id stands in for
// the name when a lamp is in the snapshot but not in the document copied after it.
const std::string& nom_de_lampe(const std::vector<LampeNommee>& lampes, const std::string& id) {
  for (const auto& l : lampes)
    if (l.id == id) return l.nom;
  return id;
}

nlohmann::json lampes_pour_telephone(const lampes::Apercu& a, const std::vector<LampeNommee>& noms) {
  nlohmann::json liste = nlohmann::json::array();
  for (const auto& l : a.lampes) {
    liste.push_back({{"couleur", {l.couleur[0], l.couleur[1], l.couleur[2]}},
                     {"force", reel(l.force)},
                     {"id", l.id},
                     {"nom", nom_de_lampe(noms, l.id)}});
  }
  return liste;
}

nlohmann::json spectacle_pour_telephone(const appli::EtatSpectacle& s,
                                        const std::optional<appli::SoireeEnCours>& soiree) {
  // An end set above 0 wins over the full length: with `duree` 180 and `fin` 172.5 the phone is
  // told 172.5, with `fin` 0 it is told 180.
  nlohmann::json o = {{"duree", reel(s.fin > 0 ? s.fin : s.duree)},
                      {"feltanes", s.feltanes},
                      {"joue", s.joue},
                      {"position", reel(s.position)}};
  // The evening describes the show only if the open act is its current piece; otherwise the act
  // speaks for itself. `rang` counts from 0: rank 1 of 5 in the evening `ab` gives the id
  // "soiree:ab:1" and a name starting with "2/5". Once the evening is finished, the id drops the
  // rank.
  if (soiree && soiree->acte == s.id) {
    o["finie"] = soiree->finie;
    o["id"] = soiree->finie ? "soiree:" + soiree->id : "soiree:" + soiree->id + ":" + std::to_string(soiree->rang);
    o["nom"] = std::to_string(soiree->rang + 1) + "/" + std::to_string(soiree->total) + " · " + soiree->titre;
  } else {
    o["finie"] = s.finie;
    o["id"] = s.id;
    o["nom"] = s.nom;
  }
  return o;
}

// An input other than "micro" is told as "sortie", so the phone meets two values only.
nlohmann::json ecoute_pour_telephone(const std::optional<appli::EtatEcoute>& e) {
  if (!e) return nullptr;
  return {{"appareil", e->appareil},
          {"entendu", e->entendu},
          {"entree", e->entree == "micro" ? "micro" : "sortie"},
          {"niveau", json::f32_en_valeur(e->niveau)},
          {"silence", json::f32_en_valeur(e->silence)}};
}

// A source other than "pc" is told as "telephone".
nlohmann::json rythme_pour_telephone(const std::optional<lampes::RythmeApercu>& r) {
  if (!r) return nullptr;
  return {{"ecoute", ecoute_pour_telephone(r->ecoute)},
          {"source", r->source == "pc" ? "pc" : "telephone"},
          {"temps", r->temps}};
}

nlohmann::json soiree_pour_telephone(const std::optional<appli::SoireeEnCours>& s) {
  if (!s) return nullptr;
  return {{"acte", s->acte},   {"finie", s->finie}, {"id", s->id},
          {"nom", s->nom},     {"rang", s->rang},   {"suivant", s->suivant ? nlohmann::json(*s->suivant) : nullptr},
          {"titre", s->titre}, {"total", s->total}};
}

nlohmann::json rotations_pour_telephone(const lampes::RotationsApercu& r) {
  // Made an object from the start: with no rotation the phone gets {} and not null.
  nlohmann::json o = nlohmann::json::object();
  for (const auto& [lampe, ids] : r) o[lampe] = ids;
  return o;
}

// The copy is made before the temporary lock ends with the statement.
std::optional<std::string> ambiance_en_cours(appli::Appli& appli) { return *appli.ambiance_courante.verrouiller(); }

}  // namespace

std::uint32_t empreinte_ambiances(appli::Appli& appli) {
  std::uint64_t empreinte = 0;
  {
    const auto d = appli.donnees_courantes.verrouiller();
    empreinte = empreinte_salle(d->ambiances, d->lampes);
  }
  // The document's lock is already released here; the counter is read on its own.
  return numero_de_version(empreinte, appli.compteur_revision.load());
}

nlohmann::json tout_pour_telephone(appli::Appli& appli, const TrouverTunnel& tunnel) {
  nlohmann::json ambiances = ambiances_pour_telephone(appli);
  const std::vector<soiree::Soiree> soirees = soiree::lister_soirees(appli.dossier_appli).soirees;
  const std::optional<SoireeTelephone> en_jeu = copier_soiree_en_jeu(appli);
  nlohmann::json actes = actes_pour_telephone(spectacle::lister_actes(appli.dossier_appli), soirees, en_jeu);
  const std::uint32_t version = empreinte_ambiances(appli);
  nlohmann::json adresse_tunnel = tunnel_pour_telephone(tunnel);
  return {{"actes", std::move(actes)},
          {"ambiances", std::move(ambiances)},
          {"rotations", lampes::lister_rotations_possibles(appli)},
          {"tunnel", std::move(adresse_tunnel)},
          {"version", version}};
}

nlohmann::json etat_pour_telephone(appli::Appli& appli) {
  const lampes::Apercu a = lampes::construire_apercu(appli);
  const CopieDocument doc = copier_document(appli);
  nlohmann::json lampes = lampes_pour_telephone(a, doc.lampes);
  nlohmann::json spectacle = a.spectacle ? spectacle_pour_telephone(*a.spectacle, a.soiree) : nullptr;
  const std::uint32_t version = empreinte_ambiances(appli);
  const std::optional<std::string> en_cours = ambiance_en_cours(appli);
  // Optional parts keep their key, with null when absent. A level of -0 is turned into 0 so that
  // its sign is not sent.
  return {{"auRythme", a.auRythme},
          {"boitier", a.boitier},
          {"branche", a.branche},
          {"enCours", en_cours ? nlohmann::json(*en_cours) : nullptr},
          {"eteint", a.eteint},
          {"general", json::f32_en_valeur(commun::sans_zero_negatif(doc.general))},
          {"lampes", std::move(lampes)},
          {"rotations", rotations_pour_telephone(a.rotations)},
          {"rythme", rythme_pour_telephone(a.rythme)},
          {"soiree", soiree_pour_telephone(a.soiree)},
          {"spectacle", std::move(spectacle)},
          {"strobe", a.strobe ? reel(*a.strobe) : nullptr},
          {"version", version},
          {"volume", json::f32_en_valeur(commun::sans_zero_negatif(doc.volume))}};
}

}  // namespace telecommande
