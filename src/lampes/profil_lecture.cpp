// Reading lamp types from JSON: strict values, names of roles and shapes, and the two
// lenient fields of a button.
#include <string_view>

#include "commun/json/enumeration.h"
#include "commun/json/lecture.h"
#include "lampes/profil_json.h"

namespace lampes {

namespace {

// A key left out reads as an empty string, but a value that is present goes through lire_texte,
// whose failure is not caught here.
std::string texte_ou_vide(const json::LecteurRecord& r, std::string_view cle) {
  return r.lire_ou(cle, std::string(), json::lire_texte);
}

std::uint8_t octet_ou_zero(const json::LecteurRecord& r, std::string_view cle) {
  return r.lire_ou(cle, std::uint8_t{0}, json::lire_u8);
}

// The cast takes lire_enumeration's result as the enumerator's value, so the names in noms_roles()
// must line up with the values of RoleCanal.
RoleCanal lire_role(const json::Valeur& v) {
  return static_cast<RoleCanal>(json::lire_enumeration(v, "RoleCanal", noms_roles()));
}

FormeLampe lire_forme(const json::Valeur& v) {
  return static_cast<FormeLampe>(json::lire_enumeration(v, "FormeLampe", noms_formes()));
}

Canal lire_canal(const json::Valeur& v) {
  const json::LecteurRecord r(v, "Canal", {"nom", "role", "zone", "repos"});
  // The braces fill Canal by position, so these arguments must follow the order of its fields.
  // They are evaluated left to right: with both `role` and `zone` faulty, the failure of `role` is
  // the one thrown.
  return Canal{texte_ou_vide(r, "nom"), r.lire_ou("role", RoleCanal::fixe, lire_role), octet_ou_zero(r, "zone"),
               octet_ou_zero(r, "repos")};
}

Cran lire_cran(const json::Valeur& v) {
  const json::LecteurRecord r(v, "Cran", {"nom", "valeur", "couleur"});
  return Cran{texte_ou_vide(r, "nom"), octet_ou_zero(r, "valeur"),
              r.lire_ou("couleur", Couleur{0, 0, 0, 0}, json::lire_couleur)};
}

Motif lire_motif(const json::Valeur& v) {
  const json::LecteurRecord r(v, "Motif", {"nom", "valeur"});
  return Motif{texte_ou_vide(r, "nom"), octet_ou_zero(r, "valeur")};
}

Pose lire_pose(const json::Valeur& v) {
  const json::LecteurRecord r(v, "Pose", {"canal", "valeur"});
  return Pose{r.lire_ou("canal", std::uint16_t{0}, json::lire_u16), octet_ou_zero(r, "valeur")};
}

std::vector<Pose> lire_poses(const json::Valeur& v) { return json::lire_liste<Pose>(v, lire_pose); }

AllureBouton lire_allure_bouton(const json::Valeur& v) {
  const json::LecteurRecord r(v, "AllureBouton", {"nom", "canaux"});
  return AllureBouton{texte_ou_vide(r, "nom"), r.lire_ou("canaux", std::vector<Pose>{}, lire_poses)};
}

// Lenient: the value is taken as a value tree (two equal keys keep the last), and any
// failure of its reading leaves the button without gaits.
std::vector<AllureBouton> lire_allures_tolerant(const json::Valeur& v) {
  // The try spans the whole list, so nothing partial survives: if the second of three gaits holds
  // a `valeur` of 300, too large for a byte, the button gets no gaits rather than two. Exceptions
  // other than json::Erreur still pass through.
  try {
    return json::lire_liste<AllureBouton>(json::comme_arbre(v), lire_allure_bouton);
  } catch (const json::Erreur&) {
    return {};
  }
}

// A number, an array or an object gives the same empty string as a missing key, so the type of
// `aide` cannot fail a button.
std::string lire_aide_tolerant(const json::Valeur& v) { return v.est_texte() ? v.texte : std::string(); }

Bouton lire_bouton(const json::Valeur& v) {
  const json::LecteurRecord r(v, "Bouton", {"id", "nom", "canaux", "allures", "aide"});
  // `canaux` uses the strict reader, so one bad pose there fails the button and with it the lamp
  // type, whereas the same pose inside `allures` only costs the gaits.
  return Bouton{texte_ou_vide(r, "id"), texte_ou_vide(r, "nom"), r.lire_ou("canaux", std::vector<Pose>{}, lire_poses),
                r.lire_ou("allures", std::vector<AllureBouton>{}, lire_allures_tolerant),
                r.lire_ou("aide", std::string(), lire_aide_tolerant)};
}

// T appears in no parameter type, so each call must name it.
template <class T, class F>
std::vector<T> liste_ou_vide(const json::LecteurRecord& r, std::string_view cle, F lire) {
  return r.lire_ou(cle, std::vector<T>{}, [&](const json::Valeur& v) { return json::lire_liste<T>(v, lire); });
}

}  // namespace

Profil lire_fiche(const json::Valeur& v) {
  const json::LecteurRecord r(v, "Profil",
                              {"id", "marque", "nom", "note", "forme", "canaux", "roue", "motifs", "boutons"});
  Profil p;
  p.id = texte_ou_vide(r, "id");
  p.marque = texte_ou_vide(r, "marque");
  p.nom = texte_ou_vide(r, "nom");
  p.note = texte_ou_vide(r, "note");
  // `projecteur` stands in for an absent key only; a name that is not in noms_formes() throws.
  p.forme = r.lire_ou("forme", FormeLampe::projecteur, lire_forme);
  p.canaux = liste_ou_vide<Canal>(r, "canaux", lire_canal);
  p.roue = liste_ou_vide<Cran>(r, "roue", lire_cran);
  p.motifs = liste_ou_vide<Motif>(r, "motifs", lire_motif);
  p.boutons = liste_ou_vide<Bouton>(r, "boutons", lire_bouton);
  return p;
}

std::vector<Profil> lire_fiches(const json::Valeur& v) { return json::lire_liste<Profil>(v, lire_fiche); }

}  // namespace lampes
