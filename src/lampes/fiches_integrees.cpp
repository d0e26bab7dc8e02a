// The built-in lamp types, exactly as the lamp pages, the starting ambiances and the
// engine expect them.
#include "lampes/fiches_integrees.h"

#include <algorithm>

namespace lampes {

// Builds the built-in lamp types as plain values. Small helpers make one channel at a time,
// fiche_generique assembles a type from a channel list, and fiche_barre, lyre, mini4 and
// double_head add what is special to their shape. fiches_integrees gathers the results in a fixed
// order, and est_fiche_integree searches that list by id. No state is shared, so calls may come in
// any order. A channel's position in its list is its number within the lamp, so inserting or
// reordering channels changes which DMX address gets which role.
Canal canal_simple(std::string nom, RoleCanal role) { return Canal{std::move(nom), role, 0, 0}; }

// The role `fixe` leaves the channel at `repos`: 128 for "Vitesse X / Y" holds that channel at
// 128, whereas canal_simple with R::fixe rests at 0.
Canal canal_fixe(std::string nom, std::uint8_t repos) {
  return Canal{std::move(nom), RoleCanal::fixe, 0, repos};
}

// `zone` counts from 1, because 0 already means the whole lamp; the channel rests at 0.
Canal canal_de_zone(std::string nom, RoleCanal role, std::uint8_t zone) {
  return Canal{std::move(nom), role, zone, 0};
}

// Leaves `roue`, `motifs` and `boutons` empty; a type that has them fills them in on the returned
// record. The arguments are taken by value and moved, so callers may pass temporaries without
// extra copies.
Profil fiche_generique(std::string id, std::string nom, std::string note, FormeLampe forme,
                       std::vector<Canal> canaux) {
  Profil p;
  p.id = std::move(id);
  p.marque = "Générique";
  p.nom = std::move(nom);
  p.note = std::move(note);
  p.forme = forme;
  p.canaux = std::move(canaux);
  return p;
}

Profil fiche_barre(std::string id, std::string nom, std::string note, std::uint8_t zones) {
  std::vector<Canal> canaux;
  // The counter is wider than `zones` on purpose: an 8-bit counter would wrap from 255 to 0 and
  // the loop would not end for 255 zones. As z stays at or below 255, the narrowing below loses
  // nothing. With 0 zones the bar has no channels.
  for (unsigned z = 1; z <= zones; ++z) {
    const std::string zone = "Zone " + std::to_string(z);
    const auto n = static_cast<std::uint8_t>(z);
    // Zone z takes channels 3(z - 1) + 1 to 3z, in the order red, green, blue: zone 4 gets
    // channels 10, 11 and 12.
    canaux.push_back(canal_de_zone(zone + " rouge", RoleCanal::rouge, n));
    canaux.push_back(canal_de_zone(zone + " vert", RoleCanal::vert, n));
    canaux.push_back(canal_de_zone(zone + " bleu", RoleCanal::bleu, n));
  }
  return fiche_generique(std::move(id), std::move(nom), std::move(note), FormeLampe::barre,
                         std::move(canaux));
}

namespace {

using R = RoleCanal;

// Pan and tilt each have a coarse channel followed by its fine one, which gives the 16 bits named
// in the note. The reset channel has a blocked role, so the program does not drive it.
Profil lyre() {
  Profil p = fiche_generique(
      "lyre", "Lyre spot LED 30 W — 11 canaux", "Pan et tilt sur 16 bits, roue de 8 couleurs, 7 motifs.",
      FormeLampe::lyre,
      {canal_simple("Pan", R::pan), canal_simple("Pan fin", R::panFin), canal_simple("Tilt", R::tilt),
       canal_simple("Tilt fin", R::tiltFin), canal_simple("Roue de couleurs", R::roueCouleurs),
       canal_simple("Motifs", R::motifs), canal_simple("Stroboscope", R::strobe),
       canal_simple("Intensité", R::intensite), canal_simple("Vitesse des moteurs", R::vitesseMoteurs),
       canal_simple("Programme auto", R::fixe), canal_simple("Remise à zéro", R::remiseAZero)});
  // Each slot pairs the value to send on the wheel channel with the colour it stands for, as red,
  // green, blue, white. "Blanc" sits at 0, which is also the rest value of the wheel channel.
  p.roue = {
      {"Blanc", 0, {60, 60, 60, 255}}, {"Rouge", 15, {255, 0, 0, 0}},  {"Vert", 25, {0, 255, 0, 0}},
      {"Bleu", 35, {0, 0, 255, 0}},    {"Jaune", 45, {255, 200, 0, 0}}, {"Orange", 55, {255, 70, 0, 0}},
      {"Cyan", 65, {0, 200, 255, 0}},  {"Violet", 75, {150, 0, 255, 0}},
  };
  p.motifs.push_back({"Sans motif", 0});
  // Pattern k sits at value 10k, so "Motif 1" is 10 and "Motif 7" is 70; the highest value fits
  // easily in a byte.
  for (unsigned k = 1; k <= 7; ++k)
    p.motifs.push_back({"Motif " + std::to_string(k), static_cast<std::uint8_t>(10 * k)});
  return p;
}

// The four arms share the role tilt and differ by their zone, 1 to 4, while the foot is the pan
// channel with zone 0. Channels 13 to 16 carry the roles laser and interdit, whose codes 16 and 18
// lie above 15 and therefore count as blocked.
Profil mini4() {
  return fiche_generique(
      "mini4", "Mini 4 bras (araignée) — 16 canaux",
      "Le pied tourne, 4 bras, rouge-vert-bleu-blanc. Laser et macro bloqués.", FormeLampe::multiBras,
      {canal_simple("Rotation", R::pan), canal_simple("Vitesse de rotation", R::fixe),
       canal_de_zone("Bras 1", R::tilt, 1), canal_de_zone("Bras 2", R::tilt, 2),
       canal_de_zone("Bras 3", R::tilt, 3), canal_de_zone("Bras 4", R::tilt, 4),
       canal_simple("Intensité", R::intensite), canal_simple("Stroboscope", R::strobe),
       canal_simple("Rouge", R::rouge), canal_simple("Vert", R::vert), canal_simple("Bleu", R::bleu),
       canal_simple("Blanc", R::blanc), canal_simple("Laser rouge", R::laser),
       canal_simple("Laser vert", R::laser), canal_simple("Stroboscope laser", R::laser),
       canal_simple("Macro", R::interdit)});
}

// The automatic motor and colour channels are fixed at rest value 0; the button below is what
// gives two of them other values.
Profil double_head() {
  Profil p = fiche_generique(
      "doubleHead", "Double Head 3 en 1 — 15 canaux",
      "Deux têtes, pan et tilt, rouge-vert-bleu-blanc. Mode 15 canaux.", FormeLampe::doubleTete,
      {canal_simple("X", R::pan), canal_simple("Y", R::tilt), canal_fixe("Vitesse X / Y", 128),
       canal_fixe("Rotation Y 360°", 0), canal_simple("Intensité", R::intensite),
       canal_simple("Stroboscope", R::strobe), canal_simple("Rouge", R::rouge), canal_simple("Vert", R::vert),
       canal_simple("Bleu", R::bleu), canal_simple("Blanc", R::blanc), canal_fixe("Moteur auto", 0),
       canal_fixe("Vitesse moteur auto", 0), canal_fixe("Couleurs auto", 0),
       canal_fixe("Vitesse couleurs auto", 0), canal_simple("Remise à zéro", R::remiseAZero)});
  Bouton b;
  b.id = "deuxTetes";
  b.nom = "Les deux têtes tournent";
  // Channel numbers count from 1: 11 is "Moteur auto" and 12 is "Vitesse moteur auto" in the list
  // above. Moving a channel there requires changing these numbers and those of the gaits too.
  b.canaux = {{11, 130}, {12, 150}};
  // The "moyenne" gait repeats the button's own values, 130 and 150, so the two places should
  // change together.
  b.allures = {{"lente", {{11, 60}, {12, 90}}},
               {"moyenne", {{11, 130}, {12, 150}}},
               {"rapide", {{11, 200}, {12, 220}}}};
  b.aide = "C’est la lampe qui fait tourner ses deux têtes. Sans ce mouvement, seule une tête suit les moteurs X et Y.";
  p.boutons.push_back(std::move(b));
  return p;
}

}  // namespace

// The position of each type here is its position in the answer, and its id becomes reserved
// through est_fiche_integree without further registration.
std::vector<Profil> fiches_integrees() {
  std::vector<Profil> l;
  l.push_back(fiche_generique("gradateur1", "Lampe simple — 1 canal",
                              "Un seul canal : l'intensité. Projecteur blanc, guirlande sur gradateur…",
                              FormeLampe::projecteur, {canal_simple("Intensité", R::intensite)}));
  l.push_back(fiche_generique("rgb3", "Projecteur RGB — 3 canaux", "Rouge, vert, bleu.", FormeLampe::projecteur,
                              {canal_simple("Rouge", R::rouge), canal_simple("Vert", R::vert),
                               canal_simple("Bleu", R::bleu)}));
  l.push_back(fiche_generique("rgbw4", "Projecteur RGBW — 4 canaux", "Rouge, vert, bleu, blanc.",
                              FormeLampe::projecteur,
                              {canal_simple("Rouge", R::rouge), canal_simple("Vert", R::vert),
                               canal_simple("Bleu", R::bleu), canal_simple("Blanc", R::blanc)}));
  l.push_back(fiche_generique("irgb4", "Projecteur RGB avec intensité — 4 canaux", "Intensité, rouge, vert, bleu.",
                              FormeLampe::projecteur,
                              {canal_simple("Intensité", R::intensite), canal_simple("Rouge", R::rouge),
                               canal_simple("Vert", R::vert), canal_simple("Bleu", R::bleu)}));
  l.push_back(fiche_generique("irgbw5", "Projecteur RGBW avec intensité — 5 canaux",
                              "Intensité, rouge, vert, bleu, blanc.", FormeLampe::projecteur,
                              {canal_simple("Intensité", R::intensite), canal_simple("Rouge", R::rouge),
                               canal_simple("Vert", R::vert), canal_simple("Bleu", R::bleu),
                               canal_simple("Blanc", R::blanc)}));
  l.push_back(fiche_generique(
      "rgbwau6", "Projecteur RGBWA+UV — 6 canaux",
      "Rouge, vert, bleu, blanc, ambre, UV (l'ambre et l'UV restent éteints pour l'instant).",
      FormeLampe::projecteur,
      {canal_simple("Rouge", R::rouge), canal_simple("Vert", R::vert), canal_simple("Bleu", R::bleu),
       canal_simple("Blanc", R::blanc), canal_simple("Ambre", R::ambre), canal_simple("UV", R::uv)}));
  l.push_back(fiche_generique(
      "par7", "PAR LED RGB — 7 canaux", "Intensité, rouge, vert, bleu, stroboscope, mode, vitesse.",
      FormeLampe::projecteur,
      {canal_simple("Intensité", R::intensite), canal_simple("Rouge", R::rouge), canal_simple("Vert", R::vert),
       canal_simple("Bleu", R::bleu), canal_simple("Stroboscope", R::strobe), canal_simple("Mode", R::fixe),
       canal_simple("Vitesse", R::fixe)}));
  l.push_back(fiche_generique(
      "par", "PAR LED RGBW — 8 canaux",
      "Intensité, rouge, vert, bleu, blanc, stroboscope, effet, vitesse (Big Dipper LPC010N et semblables).",
      FormeLampe::projecteur,
      {canal_simple("Intensité", R::intensite), canal_simple("Rouge", R::rouge), canal_simple("Vert", R::vert),
       canal_simple("Bleu", R::bleu), canal_simple("Blanc", R::blanc), canal_simple("Stroboscope", R::strobe),
       canal_simple("Effet", R::fixe), canal_simple("Vitesse d'effet", R::fixe)}));
  // The channel count in the label is plain text, not computed: 4 zones give 12 channels and 8
  // give 24, so a change of the last argument needs a new label.
  l.push_back(fiche_barre("barre4", "Barre LED 4 zones — 12 canaux", "Rouge, vert, bleu pour chacune des 4 zones.", 4));
  l.push_back(fiche_barre("barre", "Barre LED 8 zones — 24 canaux", "Rouge, vert, bleu pour chacune des 8 zones.", 8));
  l.push_back(lyre());
  l.push_back(mini4());
  l.push_back(double_head());
  return l;
}

// Builds the complete list for every call, which keeps the ids in one place at the cost of many
// allocations; a caller testing many ids may prefer to hold one list.
bool est_fiche_integree(std::string_view id) {
  const auto fiches = fiches_integrees();
  return std::any_of(fiches.begin(), fiches.end(), [&](const Profil& p) { return p.id == id; });
}

}  // namespace lampes
