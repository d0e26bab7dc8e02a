// The capabilities of a lamp type, worked out from its analysed channels.
#include "lampes/capacites.h"

#include <limits>
#include <string_view>

#include "commun/texte.h"

namespace lampes {

namespace {

// Derives what the screen can offer from an analysed type. The rotation list is built first, in a
// fixed order, because the motor list is made from it: same ids, reordered, with some labels
// extended by a channel's own name. Colour mode, patterns, gaits and counts are read straight from
// the analysed type.
void ajouter(std::vector<RotationPossible>& l, std::string_view id) { l.push_back(decrire_mouvement(id)); }

void mouvements_de_tete(const FicheAnalysee& f, std::vector<RotationPossible>& l) {
  if (f.a_pan() && f.a_tilt()) {
    for (std::string_view id : {"gaucheDroite", "hautBas", "cercle", "huit", "hasard"}) ajouter(l, id);
  } else if (f.a_pan()) {
    // A pan without a zone-0 tilt is offered as "pied" when the lamp has arms, and as
    // "gaucheDroite" otherwise.
    ajouter(l, f.bras.empty() ? "gaucheDroite" : "pied");
  } else if (f.a_tilt()) {
    ajouter(l, "hautBas");
  }
}

// `mot` must already be in lower case. Only the ASCII letters of `texte` are folded; other bytes
// must match exactly.
bool contient_sans_casse(std::string texte, std::string_view mot) {
  for (char& c : texte)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return texte.find(mot) != std::string::npos;
}

// " (name)" after the label of an axis whose channel bears a name of its own.
std::string suffixe_moteur(const FicheAnalysee& f, const RotationPossible& r) {
  PositionFacultative position;
  std::string_view mot;
  if (r.id == "gaucheDroite") {
    position = f.pan;
    mot = "pan";
  } else if (r.id == "hautBas") {
    position = f.tilt;
    mot = "tilt";
  } else {
    return r.nom;
  }
  if (!position) return r.nom;
  const std::string nom = commun::couper_texte(f.profil.canaux[*position].nom, std::numeric_limits<std::size_t>::max());
  // A name that already contains the axis word adds nothing: "Pan" leaves the label as it is,
  // while "Base" on the pan channel appends " (Base)".
  if (nom.empty() || contient_sans_casse(nom, mot)) return r.nom;
  return r.nom + " (" + nom + ")";
}

std::vector<RotationPossible> moteurs_de(const FicheAnalysee& f, const std::vector<RotationPossible>& rotations) {
  std::vector<RotationPossible> moteurs;
  // Two passes over one list put the buttons last and keep the relative order inside both groups.
  for (bool boutons : {false, true})
    for (const RotationPossible& r : rotations)
      if ((r.sorte == "bouton") == boutons) moteurs.push_back({r.id, suffixe_moteur(f, r), r.sorte});
  return moteurs;
}

std::vector<AllureCapacite> allures_de(const Profil& p) {
  std::vector<AllureCapacite> allures;
  for (const Bouton& b : p.boutons) {
    // Buttons without gaits get no entry, so ranks here do not match ranks in `boutons`; the
    // button id is the link.
    if (b.allures.empty()) continue;
    AllureCapacite a{b.id, {}, 0, b.aide};
    bool trouvee = false;
    for (std::size_t rang = 0; rang < b.allures.size(); ++rang) {
      a.noms.push_back(b.allures[rang].nom);
      // The first gait whose entries equal the button's own is the default: if the second and
      // third both match, `defaut` is 1. Without a match it stays 0.
      if (!trouvee && b.allures[rang].canaux == b.canaux) {
        a.defaut = rang;
        trouvee = true;
      }
    }
    allures.push_back(std::move(a));
  }
  return allures;
}

}  // namespace

std::vector<RotationPossible> mouvements_possibles(const FicheAnalysee& f) {
  std::vector<RotationPossible> l;
  for (const Bouton& b : f.profil.boutons) l.push_back({b.id, b.nom, "bouton"});
  mouvements_de_tete(f, l);
  for (std::size_t n = 1; n <= f.bras.size(); ++n) l.push_back(rotation_de_bras(n));
  if (f.bras.size() >= 2) {
    ajouter(l, "brasVague");
    ajouter(l, "brasCiseaux");
  }
  return l;
}

Capacites lister_moteurs(const FicheAnalysee& f) {
  Capacites c;
  c.rotations = mouvements_possibles(f);
  c.moteurs = moteurs_de(f, c.rotations);
  c.allures = allures_de(f.profil);
  // The wheel is copied even when no zone-0 wheel channel exists and the mode is "aucune".
  if (f.sans_rvb) {
    c.roue = f.profil.roue;
    c.couleur = f.roue_couleurs ? "roue" : "aucune";
  } else {
    c.couleur = "libre";
  }
  if (f.motifs)
    for (const Motif& m : f.profil.motifs) c.motifs.push_back(m.nom);
  c.zones = f.nombre_zones;
  c.bras = f.bras.size();
  // Arms alone do not make a lamp able to point, but they do give it a direction of rotation.
  c.pointe = f.a_pan() || f.a_tilt();
  c.sens = c.pointe || !f.bras.empty();
  return c;
}

}  // namespace lampes
