// The starting ambiances: lamp classes, the nine generators and the answer's compact text.
#include "moteur/ambiances_depart.h"

#include <array>

#include "commun/json/ecrivain_compact.h"
#include "moteur/plein_feu.h"
#include "moteur/reglage_json.h"

namespace moteur {
namespace {

using moteur::Couleur;
using moteur::Reglage;
using Issue = std::optional<Reglage>;

// The bytes are red, green, blue, white. Of these colours only the pink uses white, at 20.
constexpr Couleur kOrange{255, 120, 0, 0};
constexpr Couleur kOrangeProfond{255, 70, 0, 0};
constexpr Couleur kRouge{255, 0, 0, 0};
constexpr Couleur kRose{255, 30, 120, 20};
constexpr Couleur kBleu{0, 0, 255, 0};
constexpr Couleur kCyan{0, 200, 255, 0};

// The base of every generated setting: the full-light setting (lit, still, centred, plain)
// in another colour and strength.
Reglage base(Couleur couleur, float force) {
  Reglage r = reglage_plein_feu();
  r.couleur = couleur;
  r.force = force;
  return r;
}

// A moving lamp's movement.
Reglage en_mouvement(Reglage r, moteur::Mouvement m, float vitesse_mouvement) {
  // The setting is a copy, so the caller's is untouched. With a size of 0.6 the head swings at
  // most 0.3 either side of its position: from the centre, 0.2 to 0.8, which never reaches the
  // clamp at 0 or 1.
  r.mouvement = m;
  r.ampleur = 0.6f;
  r.vitesseMouvement = vitesse_mouvement;
  return r;
}

// Lets a generator alternate two colours over the lamps of one class: ranks 0 and 2 take the
// first, ranks 1 and 3 the second.
bool pair(std::size_t rang) { return rang % 2 == 0; }

Issue plein_feu(ClasseLampe, std::size_t) { return reglage_plein_feu(); }

// Moving lamps get no setting here, so ambiance_de_depart leaves them out of the scene altogether
// instead of storing an unlit one.
Issue accueil(ClasseLampe c, std::size_t) {
  switch (c) {
    case ClasseLampe::simple: return base({180, 95, 0, 230}, 45);
    case ClasseLampe::zonee: return base(kOrange, 35);
    case ClasseLampe::mobile: break;
  }
  return std::nullopt;
}

// Plain lamps alternate two oranges at the same low strength, zoned ones stay red, and moving ones
// are left out as in accueil.
Issue tamise(ClasseLampe c, std::size_t rang) {
  switch (c) {
    case ClasseLampe::simple: return base(pair(rang) ? kOrange : kOrangeProfond, 22);
    case ClasseLampe::zonee: return base(kRouge, 18);
    case ClasseLampe::mobile: break;
  }
  return std::nullopt;
}

Issue ocean(ClasseLampe c, std::size_t rang) {
  switch (c) {
    case ClasseLampe::simple: {
      Reglage r = base(pair(rang) ? kBleu : kCyan, 75);
      r.effet = moteur::Effet::respire;
      // The speeds go 2, 2.5, 3 and start again, so lamps listed next to each other breathe at
      // different paces. Rank 4 gives 4 % 3 = 1, hence 2.5. Together with the two colours, the
      // pattern repeats every six lamps.
      r.vitesse = 2.0f + 0.5f * static_cast<float>(rang % 3);
      return r;
    }
    case ClasseLampe::zonee: {
      // The colour order is the reverse of the plain lamps', so the first lamp of each class does
      // not show the same blue.
      Reglage r = base(pair(rang) ? kCyan : kBleu, 80);
      // This speed also drives the pattern: in niveau_zone, speed 2 gives a wave of about 5.4 s.
      r.vitesse = 2;
      r.dessin = moteur::Dessin::vague;
      return r;
    }
    case ClasseLampe::mobile: return en_mouvement(base(kCyan, 70), moteur::Mouvement::hasard, 2);
  }
  return std::nullopt;
}

Issue coucher(ClasseLampe c, std::size_t rang) {
  switch (c) {
    case ClasseLampe::simple: return base(pair(rang) ? kOrangeProfond : kRose, 70);
    case ClasseLampe::zonee: {
      Reglage r = base(kOrangeProfond, 70);
      r.vitesse = 1.5f;
      r.dessin = moteur::Dessin::vague;
      return r;
    }
    // At movement speed 1.5 one circle takes about 15.2 s, close to the slowest period of 16 s.
    case ClasseLampe::mobile: return en_mouvement(base(kOrange, 60), moteur::Mouvement::cercle, 1.5f);
  }
  return std::nullopt;
}

Issue romantique(ClasseLampe c, std::size_t rang) {
  switch (c) {
    case ClasseLampe::simple: {
      Reglage r = base(pair(rang) ? kRose : kRouge, 60);
      r.effet = moteur::Effet::respire;
      r.vitesse = 2;
      return r;
    }
    case ClasseLampe::zonee: return base(kRose, 45);
    case ClasseLampe::mobile: return en_mouvement(base(kRouge, 55), moteur::Mouvement::huit, 1.5f);
  }
  return std::nullopt;
}

// Strength and speed are common to the three classes; the switch only decides what carries the
// rainbow. Each class gets a setting, so no lamp in the list is left out.
Issue fete(ClasseLampe c, std::size_t) {
  Reglage r = base(kRouge, 100);
  r.vitesse = 6;
  switch (c) {
    case ClasseLampe::simple: r.effet = moteur::Effet::arcEnCiel; break;
    // The rainbow comes from the pattern here, which spreads the hues over the zones, while the
    // effect keeps the value of the full-light setting.
    case ClasseLampe::zonee: r.dessin = moteur::Dessin::arcEnCiel; break;
    case ClasseLampe::mobile:
      r = en_mouvement(r, moteur::Mouvement::huit, 6);
      r.effet = moteur::Effet::arcEnCiel;
      r.bras = moteur::Bras::vague;
      break;
  }
  return r;
}

Issue piste(ClasseLampe c, std::size_t) {
  Reglage r = base(kBleu, 100);
  r.effet = moteur::Effet::multicolore;
  r.vitesse = 7;
  switch (c) {
    case ClasseLampe::simple: break;
    case ClasseLampe::zonee: r.dessin = moteur::Dessin::chenille; break;
    case ClasseLampe::mobile:
      r = en_mouvement(r, moteur::Mouvement::cercle, 7);
      // Lowers the colour speed for moving lamps only; the movement keeps the speed of 7 given
      // just above, since the two are separate fields.
      r.vitesse = 6;
      r.bras = moteur::Bras::ciseaux;
      break;
  }
  return r;
}

// Plain and zoned lamps share one setting. Moving ones take a stronger blue and wander at random
// under the same effect.
Issue orage(ClasseLampe c, std::size_t) {
  if (c == ClasseLampe::mobile) {
    Reglage r = en_mouvement(base(kBleu, 100), moteur::Mouvement::hasard, 5);
    r.effet = moteur::Effet::orage;
    return r;
  }
  Reglage r = base({0, 10, 120, 0}, 100);
  r.effet = moteur::Effet::orage;
  return r;
}

// Holds only views of literals and a plain function pointer, which is what allows the table below
// to be constexpr.
struct Modele {
  std::string_view cle;
  std::string_view nom;
  GenerateurDepart generateur;
};

// The order here is the order of the answer, and each key becomes part of an id: "fete" gives
// "depart-fete". Changing a key therefore changes the id of the ambiance.
constexpr std::array kModeles = {
    Modele{"plein-feu", "Plein feu", plein_feu},
    Modele{"accueil", "Accueil", accueil},
    Modele{"tamise", "Tamisé", tamise},
    Modele{"ocean", "Océan", ocean},
    Modele{"coucher", "Coucher de soleil", coucher},
    Modele{"romantique", "Romantique", romantique},
    Modele{"fete", "Fête", fete},
    Modele{"piste", "Piste de danse", piste},
    Modele{"orage", "Orage", orage},
};

}  // namespace

ClasseLampe classe_de_lampe(const lampes::FicheAnalysee& f) {
  // Movement is tested before zones, so a moving lamp with several colour zones counts as mobile
  // and never as zoned.
  if (f.a_pan() || f.a_tilt() || !f.bras.empty()) return ClasseLampe::mobile;
  if (f.nombre_zones >= 2) return ClasseLampe::zonee;
  return ClasseLampe::simple;
}

std::vector<EntreeDepart> entrees_de_depart(const std::vector<lampes::LampeLue>& lampes, const lampes::BibliothequeFiches& b) {
  // One counter per class, indexed by the enum's numeric value. A new ClasseLampe value needs a
  // larger array, or the index below would run past its end.
  std::array<std::size_t, 3> comptes{};
  std::vector<EntreeDepart> entrees;
  for (const lampes::LampeLue& l : lampes) {
    const lampes::FichePartagee fiche = trouver_fiche(b, l.profil);
    if (!fiche) continue;
    const ClasseLampe classe = classe_de_lampe(*fiche);
    // The post-increment stores the rank before counting the lamp: a plain, a zoned and a plain
    // lamp get ranks 0, 0 and 1.
    entrees.push_back({l.id, classe, comptes[static_cast<std::size_t>(classe)]++});
  }
  return entrees;
}

moteur::Ambiance ambiance_de_depart(const std::vector<EntreeDepart>& entrees, std::string_view cle,
                                    std::string_view nom, GenerateurDepart generateur) {
  moteur::Ambiance a;
  a.id = "depart-";
  a.id += cle;
  a.nom = nom;
  for (const EntreeDepart& e : entrees)
    if (auto r = generateur(e.classe, e.rang)) a.scene.insert_or_assign(e.id, *r);
  return a;
}

std::vector<moteur::Ambiance> ambiances_de_depart(const std::vector<lampes::LampeLue>& lampes, const lampes::BibliothequeFiches& b) {
  // Worked out once and shared, so a lamp keeps the same class and rank in all the ambiances.
  const std::vector<EntreeDepart> entrees = entrees_de_depart(lampes, b);
  std::vector<moteur::Ambiance> ambiances;
  for (const Modele& m : kModeles) ambiances.push_back(ambiance_de_depart(entrees, m.cle, m.nom, m.generateur));
  return ambiances;
}

std::string ecrire_ambiances_de_depart(const std::vector<moteur::Ambiance>& ambiances) {
  json::EcrivainCompact e;
  e.debut_tableau();
  for (const moteur::Ambiance& a : ambiances) {
    e.debut_objet();
    e.cle("id");
    e.texte(a.id);
    e.cle("nom");
    e.texte(a.nom);
    // No key is written before this call: the scene's writer adds its own inside the object that
    // is still open.
    moteur::ecrire_scene(e, a.scene);
    e.fin_objet();
  }
  e.fin_tableau();
  return e.resultat();
}

}  // namespace moteur
