// The status snapshot in compact JSON, each part with its keys in declaration order; reals
// in their shortest form, null when not finite.
#include "commun/json/ecrivain_compact.h"
#include "commandes/apercu.h"

#include <algorithm>

namespace lampes {
namespace {

// Turns a gathered snapshot into one JSON object through a single writer passed by reference.
// ecrire_apercu opens the object and calls the part writers in turn, and the order of those calls
// is the order of the keys in the text. Some parts write their own key; others write only a value,
// so their caller must have written the key just before. An absent optional part becomes null
// rather than losing its key.
void ecrire_couleur3(json::EcrivainCompact& e, const moteur::Couleur3& c) {
  e.debut_tableau();
  for (std::uint8_t octet : c) e.entier(octet);
  e.fin_tableau();
}

void ecrire_ecoute(json::EcrivainCompact& e, const appli::EtatEcoute& ecoute) {
  e.debut_objet();
  e.cle("entree");
  e.texte(ecoute.entree);
  e.cle("appareil");
  e.texte(ecoute.appareil);
  e.cle("niveau");
  e.f32(ecoute.niveau);
  e.cle("entendu");
  e.booleen(ecoute.entendu);
  e.cle("silence");
  e.f32(ecoute.silence);
  e.fin_objet();
}

void ecrire_lampe(json::EcrivainCompact& e, const moteur::EtatLampe& l) {
  e.debut_objet();
  e.cle("id");
  e.texte(l.id);
  e.cle("couleur");
  ecrire_couleur3(e, l.couleur);
  e.cle("force");
  e.f64(l.force);
  e.cle("zones");
  e.debut_tableau();
  // A lamp without zones gives an empty array, not null.
  for (const moteur::Couleur3& z : l.zones) ecrire_couleur3(e, z);
  e.fin_tableau();
  ecrire_reel_facultatif(e, "x", l.x);
  ecrire_reel_facultatif(e, "y", l.y);
  e.fin_objet();
}

}  // namespace

// Only the lamps are sorted; the ids inside each lamp keep their order. Since bytes are compared,
// not numbers, "lampe10" comes before "lampe2".
RotationsApercu rotations_apercu(const moteur::Rotations& rotations) {
  RotationsApercu liste;
  for (const auto& [lampe, ids] : rotations)
    if (!ids.empty()) liste.emplace_back(lampe, ids);
  // Byte order, the shorter text first when one is a prefix of the other.
  std::stable_sort(liste.begin(), liste.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return liste;
}

void ecrire_reel_facultatif(json::EcrivainCompact& e, std::string_view cle, std::optional<double> v) {
  e.cle(cle);
  if (v)
    e.f64(*v);
  else
    e.nul();
}

void ecrire_lampes_apercu(json::EcrivainCompact& e, const std::vector<moteur::EtatLampe>& lampes) {
  e.cle("lampes");
  e.debut_tableau();
  for (const moteur::EtatLampe& l : lampes) ecrire_lampe(e, l);
  e.fin_tableau();
}

void ecrire_spectacle_apercu(json::EcrivainCompact& e, const std::optional<appli::EtatSpectacle>& s) {
  e.cle("spectacle");
  if (s)
    appli::ecrire_etat_spectacle(e, *s);
  else
    e.nul();
}

void ecrire_rythme_apercu(json::EcrivainCompact& e, const RythmeApercu& r) {
  e.debut_objet();
  e.cle("source");
  e.texte(r.source);
  e.cle("temps");
  e.entier(r.temps);
  e.cle("ecoute");
  // Null when the phone drives the rhythm or no status is published, as construire_apercu keeps
  // the status only for the "pc" source.
  if (r.ecoute)
    ecrire_ecoute(e, *r.ecoute);
  else
    e.nul();
  e.fin_objet();
}

void ecrire_rotations_apercu(json::EcrivainCompact& e, const RotationsApercu& r) {
  e.debut_objet();
  // Lamp ids become the keys, in the order the list holds them; an empty list gives {}.
  for (const auto& [lampe, ids] : r) {
    e.cle(lampe);
    e.debut_tableau();
    for (const std::string& id : ids) e.texte(id);
    e.fin_tableau();
  }
  e.fin_objet();
}

void ecrire_soiree_apercu(json::EcrivainCompact& e, const appli::SoireeEnCours& s) {
  e.debut_objet();
  e.cle("id");
  e.texte(s.id);
  e.cle("nom");
  e.texte(s.nom);
  e.cle("rang");
  // Counts from 0: the first of five pieces gives rang 0 and total 5, and rang equal to total
  // means there is no current piece.
  e.entier(s.rang);
  e.cle("total");
  e.entier(s.total);
  e.cle("acte");
  e.texte(s.acte);
  e.cle("titre");
  e.texte(s.titre);
  e.cle("suivant");
  if (s.suivant)
    e.texte(*s.suivant);
  else
    e.nul();
  e.cle("finie");
  e.booleen(s.finie);
  e.fin_objet();
}

std::string ecrire_apercu(const Apercu& a) {
  json::EcrivainCompact e;
  e.debut_objet();
  e.cle("boitier");
  e.texte(a.boitier);
  e.cle("boitierCode");
  e.texte(a.boitierCode);
  e.cle("branche");
  e.booleen(a.branche);
  e.cle("eteint");
  e.booleen(a.eteint);
  // This call and the next write their own key; adding one here would put two keys in a row.
  ecrire_lampes_apercu(e, a.lampes);
  ecrire_spectacle_apercu(e, a.spectacle);
  e.cle("auRythme");
  // construire_apercu sets this from the presence of rythme, so true goes with an object below and
  // false with null.
  e.booleen(a.auRythme);
  e.cle("rythme");
  if (a.rythme)
    ecrire_rythme_apercu(e, *a.rythme);
  else
    e.nul();
  e.cle("rotations");
  ecrire_rotations_apercu(e, a.rotations);
  ecrire_reel_facultatif(e, "strobe", a.strobe);
  e.cle("soiree");
  if (a.soiree)
    ecrire_soiree_apercu(e, *a.soiree);
  else
    e.nul();
  e.fin_objet();
  return e.resultat();
}

}  // namespace lampes
