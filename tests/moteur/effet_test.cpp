// The effect renderer against values worked out by hand from the formulas: every light
// effect, colour channel rule, movement, arm motion, motor, zone drawing, wheel and pattern,
// plus the counter-based randomness and colour helpers they stand on.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "aide_fiches.h"
#include "moteur/couleurs.h"
#include "moteur/effet.h"
#include "moteur/hasard.h"

using namespace moteur;

namespace {

// One row of the table: a lamp type, its setting and motors, a moment and a lamp index, with the
// level expected on each channel. Rows are filled in field order, so moving a field here shifts
// the meaning of the whole table.
struct CasEffet {
  const char* nom;
  // Must be the id of a built-in type with as many channels as attendu has values.
  const char* fiche;
  // Fields a row leaves out keep their defaults. The default force is 80, so in "fixe" the colour
  // 200, 100, 50 gives 160, 80, 40. A force of 150 acts as 100.
  Reglage reglage;
  // An empty value means no motors, and the test then passes a null pointer. A motor replaces the
  // movement on its own axis only: with a pan motor the tilt still follows the circle. At speed 0
  // it holds the resting position, as pan 76, 205 in "moteur arrete".
  Motorisation moteurs;
  // Time in seconds. The effect is computed directly from it, so rows are independent of each
  // other and of their order.
  double t;
  // Index of the lamp, which offsets its random sequences: multicolour draws from seed i + 500.
  std::size_t i;
  // Levels from 0 to 255, one per channel. Colour, dimmer and arm levels are kept unrounded; a
  // 16-bit position fills two entries, high byte then low byte. For x = 0.25, 0.25 × 65535 rounds
  // to 16384, written 64 and 0.
  std::vector<double> attendu;
};

// Expected levels computed from the formulas by a separate implementation.
const std::vector<CasEffet>& cas_effets() {
  // Where the white goes depends on the channels. rgb3 has none, so 255, 30, 120 with white 20
  // gives 255, 50, 140, capped at 255; rgbw4 sends it to its own channel. With a dimmer the force
  // goes there and the colours stay unscaled: irgb4 at 50 gives 127.5, then 210, 220, 230. Some
  // effects replace the colour: a storm flash is 0.8 × 255 = 204 on all three channels, and
  // between flashes 200 × 0.8 × 0.12 = 19.2 remains.
  static const std::vector<CasEffet> cas{
    {"fixe", "rgb3", Reglage{.allumee = true, .couleur = {200, 100, 50, 0}}, Motorisation{}, 1.0, 2, {160.0, 80.0, 40.0}},
    {"eteinte garde les positions", "lyre", Reglage{.allumee = false, .couleur = {0, 0, 255, 0}, .x = 0.25f, .y = 0.75f, .motif = 2}, Motorisation{}, 1.0, 0, {64.0, 0.0, 191.0, 255.0, 35.0, 20.0, 0.0, 0.0, 0.0, 0.0, 0.0}},
    {"respire", "rgb3", Reglage{.allumee = true, .couleur = {200, 100, 50, 0}, .effet = Effet::respire}, Motorisation{}, 1.3, 2, {61.220110578126764, 30.610055289063382, 15.305027644531691}},
    {"respire vitesse 10", "rgb3", Reglage{.allumee = true, .couleur = {200, 100, 50, 0}, .effet = Effet::respire, .vitesse = 10.0f}, Motorisation{}, 0.3, 2, {89.60000000000007, 44.80000000000003, 22.400000000000016}},
    {"clignote allume", "rgb3", Reglage{.allumee = true, .couleur = {200, 100, 50, 0}, .effet = Effet::clignote}, Motorisation{}, 0.2, 2, {160.0, 80.0, 40.0}},
    {"clignote eteint", "rgb3", Reglage{.allumee = true, .couleur = {200, 100, 50, 0}, .effet = Effet::clignote}, Motorisation{}, 0.7, 2, {0.0, 0.0, 0.0}},
    {"coeur premier battement", "rgb3", Reglage{.allumee = true, .couleur = {200, 100, 50, 0}, .effet = Effet::coeur}, Motorisation{}, 0.05, 2, {128.45714285714286, 64.22857142857143, 32.114285714285714}},
    {"coeur second battement", "rgb3", Reglage{.allumee = true, .couleur = {200, 100, 50, 0}, .effet = Effet::coeur}, Motorisation{}, 0.425, 2, {84.56000000000006, 42.28000000000003, 21.140000000000015}},
    {"bougie", "rgb3", Reglage{.allumee = true, .couleur = {200, 100, 50, 0}, .effet = Effet::bougie}, Motorisation{}, 2.7, 3, {93.61091565039963, 46.80545782519982, 23.40272891259991}},
    {"arc-en-ciel", "rgb3", Reglage{.allumee = true, .couleur = {200, 100, 50, 0}, .effet = Effet::arcEnCiel}, Motorisation{}, 3.1, 2, {0.0, 204.0, 136.0}},
    {"orage eclair", "rgb3", Reglage{.allumee = true, .couleur = {200, 100, 50, 0}, .effet = Effet::orage}, Motorisation{}, 3.87, 0, {204.0, 204.0, 204.0}},
    {"orage calme", "rgb3", Reglage{.allumee = true, .couleur = {200, 100, 50, 0}, .effet = Effet::orage}, Motorisation{}, 1.0, 0, {19.2, 9.6, 4.8}},
    {"multicolore coupe", "rgb3", Reglage{.allumee = true, .couleur = {200, 100, 50, 0}, .effet = Effet::multicolore}, Motorisation{}, 2.0, 1, {0.0, 0.0, 204.0}},
    {"multicolore par le noir", "rgb3", Reglage{.allumee = true, .couleur = {200, 100, 50, 0}, .effet = Effet::multicolore, .passage = 0.5f}, Motorisation{}, 4.4, 1, {38.97635244574027, 0.0, 66.25979915775847}},
    {"multicolore sans noir", "rgb3", Reglage{.allumee = true, .couleur = {200, 100, 50, 0}, .effet = Effet::multicolore, .passage = 0.5f, .passageSansNoir = true}, Motorisation{}, 4.4, 1, {143.20000000000002, 9.600000000000001, 183.20000000000002}},
    {"multicolore sans noir debut", "rgb3", Reglage{.allumee = true, .couleur = {200, 100, 50, 0}, .effet = Effet::multicolore, .passage = 0.5f, .passageSansNoir = true}, Motorisation{}, 3.9, 1, {204.0, 35.2, 123.2}},
    {"blanc ajoute sans canal blanc", "rgb3", Reglage{.allumee = true, .couleur = {255, 30, 120, 20}, .force = 100.0f}, Motorisation{}, 0.0, 0, {255.0, 50.0, 140.0}},
    {"canal blanc", "rgbw4", Reglage{.allumee = true, .couleur = {10, 20, 30, 200}, .force = 50.0f}, Motorisation{}, 0.0, 0, {5.0, 10.0, 15.0, 100.0}},
    {"intensite", "irgb4", Reglage{.allumee = true, .couleur = {10, 20, 30, 200}, .force = 50.0f}, Motorisation{}, 0.0, 0, {127.5, 210.0, 220.0, 230.0}},
    {"intensite et blanc", "par", Reglage{.allumee = true, .couleur = {10, 20, 30, 200}, .force = 60.0f}, Motorisation{}, 0.0, 0, {153.0, 10.0, 20.0, 30.0, 200.0, 0.0, 0.0, 0.0}},
    {"ambre et uv", "rgbwau6", Reglage{.allumee = true, .couleur = {10, 20, 30, 200}, .force = 100.0f}, Motorisation{}, 0.0, 0, {10.0, 20.0, 30.0, 200.0, 0.0, 0.0}},
    {"gradateur", "gradateur1", Reglage{.allumee = true, .couleur = {10, 20, 30, 200}, .force = 75.0f}, Motorisation{}, 0.0, 0, {191.25}},
    {"force hors bornes", "rgb3", Reglage{.allumee = true, .couleur = {100, 100, 100, 0}, .force = 150.0f}, Motorisation{}, 0.0, 0, {100.0, 100.0, 100.0}},
    {"mouvement gaucheDroite", "lyre", Reglage{.allumee = true, .couleur = {0, 0, 255, 0}, .mouvement = Mouvement::gaucheDroite, .x = 0.3f, .y = 0.7f, .ampleur = 0.6f, .vitesseMouvement = 5.0f}, Motorisation{}, 1.7, 1, {144.0, 250.0, 179.0, 50.0, 35.0, 0.0, 0.0, 204.0, 0.0, 0.0, 0.0}},
    {"mouvement hautBas", "lyre", Reglage{.allumee = true, .couleur = {0, 0, 255, 0}, .mouvement = Mouvement::hautBas, .x = 0.3f, .y = 0.7f, .ampleur = 0.6f, .vitesseMouvement = 5.0f}, Motorisation{}, 1.7, 1, {76.0, 205.0, 247.0, 96.0, 35.0, 0.0, 0.0, 204.0, 0.0, 0.0, 0.0}},
    {"mouvement cercle", "lyre", Reglage{.allumee = true, .couleur = {0, 0, 255, 0}, .mouvement = Mouvement::cercle, .x = 0.3f, .y = 0.7f, .ampleur = 0.6f, .vitesseMouvement = 5.0f}, Motorisation{}, 1.7, 1, {112.0, 39.0, 247.0, 96.0, 35.0, 0.0, 0.0, 204.0, 0.0, 0.0, 0.0}},
    {"mouvement huit", "lyre", Reglage{.allumee = true, .couleur = {0, 0, 255, 0}, .mouvement = Mouvement::huit, .x = 0.3f, .y = 0.7f, .ampleur = 0.6f, .vitesseMouvement = 5.0f}, Motorisation{}, 1.7, 1, {144.0, 250.0, 210.0, 149.0, 35.0, 0.0, 0.0, 204.0, 0.0, 0.0, 0.0}},
    {"mouvement hasard", "lyre", Reglage{.allumee = true, .couleur = {0, 0, 255, 0}, .mouvement = Mouvement::hasard, .x = 0.3f, .y = 0.7f, .ampleur = 0.6f, .vitesseMouvement = 5.0f}, Motorisation{}, 1.7, 1, {137.0, 112.0, 212.0, 2.0, 35.0, 0.0, 0.0, 204.0, 0.0, 0.0, 0.0}},
    {"cercle inverse", "lyre", Reglage{.allumee = true, .couleur = {0, 0, 255, 0}, .mouvement = Mouvement::cercle, .x = 0.3f, .y = 0.7f, .ampleur = 0.6f, .vitesseMouvement = 5.0f, .sensInverse = true}, Motorisation{}, 1.7, 1, {112.0, 39.0, 111.0, 5.0, 35.0, 0.0, 0.0, 204.0, 0.0, 0.0, 0.0}},
    {"mouvement arrete", "lyre", Reglage{.allumee = true, .couleur = {0, 0, 255, 0}, .mouvement = Mouvement::cercle, .x = 0.3f, .y = 0.7f, .ampleur = 0.6f, .vitesseMouvement = 0.0f}, Motorisation{}, 1.7, 1, {76.0, 205.0, 179.0, 50.0, 35.0, 0.0, 0.0, 204.0, 0.0, 0.0, 0.0}},
    {"pan 16 bits au bord", "lyre", Reglage{.allumee = true, .x = 1.0f, .y = 0.5f}, Motorisation{}, 0.0, 0, {255.0, 255.0, 128.0, 0.0, 15.0, 0.0, 0.0, 204.0, 0.0, 0.0, 0.0}},
    {"pan sans fin", "doubleHead", Reglage{.allumee = true, .couleur = {0, 0, 255, 0}, .mouvement = Mouvement::huit, .x = 0.3f, .y = 0.7f, .ampleur = 0.6f, .vitesseMouvement = 5.0f}, Motorisation{}, 1.0, 0, {122.34474634966128, 215.20060465926872, 128.0, 0.0, 204.0, 0.0, 0.0, 0.0, 255.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}},
    {"moteur pan remplace le mouvement", "lyre", Reglage{.allumee = true, .couleur = {0, 0, 255, 0}, .mouvement = Mouvement::cercle, .x = 0.3f, .y = 0.7f, .ampleur = 0.6f, .vitesseMouvement = 5.0f}, Motorisation{.pan = MoteurTournant{6.0f, 0.8f, false}}, 2.2, 0, {178.0, 147.0, 255.0, 13.0, 35.0, 0.0, 0.0, 204.0, 0.0, 0.0, 0.0}},
    {"moteur tilt inverse", "lyre", Reglage{.allumee = true, .couleur = {0, 0, 255, 0}, .x = 0.3f, .y = 0.7f, .ampleur = 0.6f, .vitesseMouvement = 5.0f}, Motorisation{.tilt = MoteurTournant{6.0f, 0.8f, true}}, 2.2, 0, {76.0, 205.0, 77.0, 108.0, 35.0, 0.0, 0.0, 204.0, 0.0, 0.0, 0.0}},
    {"moteur arrete", "lyre", Reglage{.allumee = true, .couleur = {0, 0, 255, 0}, .mouvement = Mouvement::gaucheDroite, .x = 0.3f, .y = 0.7f, .ampleur = 0.6f, .vitesseMouvement = 5.0f}, Motorisation{.pan = MoteurTournant{0.0f, 0.8f, false}}, 2.2, 0, {76.0, 205.0, 179.0, 50.0, 35.0, 0.0, 0.0, 204.0, 0.0, 0.0, 0.0}},
    {"bras immobiles", "mini4", Reglage{.allumee = true, .couleur = {255, 0, 0, 0}, .y = 0.4f, .ampleur = 0.8f, .vitesseMouvement = 4.0f}, Motorisation{}, 1.1, 0, {127.5, 0.0, 102.00000151991844, 102.00000151991844, 102.00000151991844, 102.00000151991844, 204.0, 0.0, 255.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}},
    {"bras en vague", "mini4", Reglage{.allumee = true, .couleur = {255, 0, 0, 0}, .y = 0.4f, .ampleur = 0.8f, .vitesseMouvement = 4.0f, .bras = Bras::vague}, Motorisation{}, 1.1, 0, {127.5, 0.0, 178.4006930781133, 200.13716357076294, 77.5993069218867, 55.86283642923705, 204.0, 0.0, 255.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}},
    {"bras en ciseaux", "mini4", Reglage{.allumee = true, .couleur = {255, 0, 0, 0}, .y = 0.4f, .ampleur = 0.8f, .vitesseMouvement = 4.0f, .bras = Bras::ciseaux}, Motorisation{}, 1.1, 0, {127.5, 0.0, 178.4006930781133, 77.5993069218867, 178.4006930781133, 77.5993069218867, 204.0, 0.0, 255.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}},
    {"bras vitesse propre", "mini4", Reglage{.allumee = true, .couleur = {255, 0, 0, 0}, .y = 0.4f, .ampleur = 0.8f, .vitesseMouvement = 4.0f, .bras = Bras::vague, .sensInverse = true, .vitesseBras = 9.0f}, Motorisation{}, 1.1, 0, {127.5, 0.0, 46.05308452012109, 95.92659553270391, 209.9469154798789, 160.0734044672961, 204.0, 0.0, 255.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}},
    {"bras vitesse nulle", "mini4", Reglage{.allumee = true, .couleur = {255, 0, 0, 0}, .y = 0.4f, .ampleur = 0.8f, .vitesseMouvement = 4.0f, .bras = Bras::vague, .vitesseBras = 0.0f}, Motorisation{}, 1.1, 0, {127.5, 0.0, 102.00000151991844, 102.00000151991844, 102.00000151991844, 102.00000151991844, 204.0, 0.0, 255.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}},
    {"bras sans mouvement", "mini4", Reglage{.allumee = true, .couleur = {255, 0, 0, 0}, .y = 0.4f, .ampleur = 0.8f, .vitesseMouvement = 0.0f, .bras = Bras::ciseaux}, Motorisation{}, 1.1, 0, {127.5, 0.0, 102.00000151991844, 102.00000151991844, 102.00000151991844, 102.00000151991844, 204.0, 0.0, 255.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}},
    {"moteurs de bras", "mini4", Reglage{.allumee = true, .couleur = {255, 0, 0, 0}, .y = 0.4f, .ampleur = 0.8f, .vitesseMouvement = 4.0f, .bras = Bras::vague}, Motorisation{.pan = MoteurTournant{3.0f, 1.0f, true}, .bras = {std::nullopt, MoteurTournant{5.0f, 0.5f, false}, std::nullopt, MoteurTournant{0.0f, 1.0f, false}}}, 1.1, 0, {62.35959762865583, 0.0, 178.4006930781133, 163.7196426581601, 77.5993069218867, 102.00000151991844, 204.0, 0.0, 255.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}},
    {"dessin uni", "barre4", Reglage{.allumee = true, .couleur = {255, 200, 0, 0}, .force = 100.0f, .vitesse = 6.0f, .dessin = Dessin::uni}, Motorisation{}, 2.3, 1, {255.0, 200.0, 0.0, 255.0, 200.0, 0.0, 255.0, 200.0, 0.0, 255.0, 200.0, 0.0}},
    {"dessin vague", "barre4", Reglage{.allumee = true, .couleur = {255, 200, 0, 0}, .force = 100.0f, .vitesse = 6.0f, .dessin = Dessin::vague}, Motorisation{}, 2.3, 1, {38.49548291684032, 30.19253562105123, 0.0, 153.91527848320476, 120.71786547702334, 0.0, 254.75451708315967, 199.80746437894877, 0.0, 139.3347215167952, 109.28213452297663, 0.0}},
    {"dessin chenille", "barre4", Reglage{.allumee = true, .couleur = {255, 200, 0, 0}, .force = 100.0f, .vitesse = 6.0f, .dessin = Dessin::chenille}, Motorisation{}, 2.3, 1, {244.80000000000004, 192.00000000000003, 0.0, 0.0, 0.0, 0.0, 40.80000000000004, 32.00000000000003, 0.0, 142.80000000000004, 112.00000000000003, 0.0}},
    {"dessin arcEnCiel", "barre4", Reglage{.allumee = true, .couleur = {255, 200, 0, 0}, .force = 100.0f, .vitesse = 6.0f, .dessin = Dessin::arcEnCiel}, Motorisation{}, 2.3, 1, {0.0, 255.0, 157.0, 29.0, 0.0, 255.0, 255.0, 0.0, 98.0, 226.0, 255.0, 0.0}},
    {"dessin gouttes 0.1", "barre4", Reglage{.allumee = true, .couleur = {255, 200, 0, 0}, .force = 100.0f, .vitesse = 6.0f, .dessin = Dessin::gouttes}, Motorisation{}, 0.1, 3, {12.75, 10.0, 0.0, 12.75, 10.0, 0.0, 12.75, 10.0, 0.0, 12.75, 10.0, 0.0}},
    {"dessin gouttes 0.5", "barre4", Reglage{.allumee = true, .couleur = {255, 200, 0, 0}, .force = 100.0f, .vitesse = 6.0f, .dessin = Dessin::gouttes}, Motorisation{}, 0.5, 3, {12.75, 10.0, 0.0, 12.75, 10.0, 0.0, 12.75, 10.0, 0.0, 12.75, 10.0, 0.0}},
    {"dessin gouttes 1.3", "barre4", Reglage{.allumee = true, .couleur = {255, 200, 0, 0}, .force = 100.0f, .vitesse = 6.0f, .dessin = Dessin::gouttes}, Motorisation{}, 1.3, 3, {12.75, 10.0, 0.0, 12.75, 10.0, 0.0, 169.95297713576335, 133.29645265550067, 0.0, 169.95297713576335, 133.29645265550067, 0.0}},
    {"dessin gouttes 2.6", "barre4", Reglage{.allumee = true, .couleur = {255, 200, 0, 0}, .force = 100.0f, .vitesse = 6.0f, .dessin = Dessin::gouttes}, Motorisation{}, 2.6, 3, {114.76352330380736, 90.01060651279009, 0.0, 12.75, 10.0, 0.0, 12.75, 10.0, 0.0, 114.76352330380736, 90.01060651279009, 0.0}},
    {"zones multicolores", "barre4", Reglage{.allumee = true, .couleur = {255, 200, 0, 0}, .force = 100.0f, .effet = Effet::multicolore, .vitesse = 6.0f}, Motorisation{}, 2.3, 1, {255.0, 70.0, 0.0, 0.0, 255.0, 0.0, 0.0, 255.0, 0.0, 150.0, 0.0, 255.0}},
    {"zones et effet", "barre4", Reglage{.allumee = true, .couleur = {255, 200, 0, 0}, .force = 100.0f, .effet = Effet::respire, .vitesse = 6.0f, .dessin = Dessin::chenille}, Motorisation{}, 1.3, 1, {23.33835527630628, 18.304592373573552, 0.0, 81.68424346707202, 64.06607330750747, 0.0, 140.03013165783776, 109.82755424144136, 0.0, 0.0, 0.0, 0.0}},
    {"roue rouge", "lyre", Reglage{.allumee = true, .couleur = {250, 10, 0, 0}, .force = 100.0f}, Motorisation{}, 0.0, 0, {128.0, 0.0, 128.0, 0.0, 15.0, 0.0, 0.0, 255.0, 0.0, 0.0, 0.0}},
    {"roue blanc", "lyre", Reglage{.allumee = true, .couleur = {60, 60, 60, 255}, .force = 100.0f}, Motorisation{}, 0.0, 0, {128.0, 0.0, 128.0, 0.0, 0.0, 0.0, 0.0, 255.0, 0.0, 0.0, 0.0}},
    {"roue uv", "lyre", Reglage{.allumee = true, .couleur = {70, 0, 255, 0}, .force = 100.0f}, Motorisation{}, 0.0, 0, {128.0, 0.0, 128.0, 0.0, 75.0, 0.0, 0.0, 255.0, 0.0, 0.0, 0.0}},
    {"roue plus proche", "lyre", Reglage{.allumee = true, .couleur = {128, 128, 0, 0}, .force = 100.0f}, Motorisation{}, 0.0, 0, {128.0, 0.0, 128.0, 0.0, 55.0, 0.0, 0.0, 255.0, 0.0, 0.0, 0.0}},
    {"roue multicolore rapide", "lyre", Reglage{.allumee = true, .couleur = {255, 0, 0, 0}, .force = 100.0f, .effet = Effet::multicolore, .vitesse = 10.0f, .passage = 0.3f, .passageSansNoir = true}, Motorisation{}, 1.9, 2, {128.0, 0.0, 128.0, 0.0, 55.0, 0.0, 0.0, 255.0, 0.0, 0.0, 0.0}},
    {"motif", "lyre", Reglage{.allumee = true, .couleur = {255, 0, 0, 0}, .force = 100.0f, .motif = 3}, Motorisation{}, 0.0, 0, {128.0, 0.0, 128.0, 0.0, 15.0, 30.0, 0.0, 255.0, 0.0, 0.0, 0.0}},
    {"motif au-dela du dernier", "lyre", Reglage{.allumee = true, .couleur = {255, 0, 0, 0}, .force = 100.0f, .motif = 200}, Motorisation{}, 0.0, 0, {128.0, 0.0, 128.0, 0.0, 15.0, 70.0, 0.0, 255.0, 0.0, 0.0, 0.0}},
  };
  // Movements turn around the resting point. In "cercle inverse" the tilt 111, 5 is 28421 and the
  // forward one 247, 96 is 63328; they add up to 2 × 0.7 × 65535, so reversing mirrors the tilt
  // and leaves the pan alone. Moving arms swing around 128 instead: the scissor levels 178.40 and
  // 77.60 add up to 256. At speed 0 they return to y, 0.4 × 255 = 102, whose long decimals come
  // from 0.4 being stored as a float.
  return cas;
}

}  // namespace

TEST(Effet, NiveauxDeChaqueCanal) {
  for (const CasEffet& c : cas_effets()) {
    const lampes::FicheAnalysee& f = essai::fiche(c.fiche);
    // Filled with -1, which is no valid level, so a channel the renderer forgets to write shows up
    // as a mismatch.
    std::vector<double> v(f.profil.canaux.size(), -1.0);
    // Rows without motors pass null, which exercises that path of the renderer as well as the one
    // with motors.
    calculer_effet(f, c.reglage, c.moteurs.vide() ? nullptr : &c.moteurs, c.t, c.i, v);
    // Stops the test before the loop below can read past the end of the shorter list.
    ASSERT_EQ(v.size(), c.attendu.size()) << c.nom;
    // The tolerance only absorbs floating-point noise; a level rounded to a whole byte would fail
    // for most fractional values. Channels are counted from 1 in the message.
    for (std::size_t j = 0; j < v.size(); ++j) EXPECT_NEAR(v[j], c.attendu[j], 1e-9) << c.nom << ", canal " << j + 1;
  }
}

TEST(Effet, PeriodesAuxVitessesExtremes) {
  // Blinking: lit in the first half of each period, 1.6 s at speed 1 and 0.12 s at 10; a
  // speed beyond 1..10 behaves as the nearest end.
  const lampes::FicheAnalysee& f = essai::fiche("gradateur1");
  struct Cas { float vitesse; double t; double attendu; };
  // Moments sit just before and just after each switch. At speed 1 the light goes out at 0.8 s and
  // returns at 1.6 s; at speed 10 it goes out at 0.06 s and returns at 0.12 s. Speed -5 follows
  // the first pattern and speed 40 the second.
  const Cas cas[] = {{1, 0.79, 255}, {1, 0.81, 0}, {1, 1.61, 255}, {10, 0.059, 255}, {10, 0.061, 0},
                     {10, 0.121, 255}, {-5, 0.81, 0}, {-5, 0.79, 255}, {40, 0.061, 0}};
  for (const Cas& c : cas) {
    Reglage r{.allumee = true, .force = 100, .effet = Effet::clignote, .vitesse = c.vitesse};
    // The type has a single dimmer channel, so index 0 holds the entire result: 255 when lit at
    // force 100.
    EXPECT_DOUBLE_EQ(calculer_effet(f, r, c.t, 0)[0], c.attendu) << c.vitesse << " à " << c.t;
  }
}

TEST(Effet, MulticoloreSuitLeTirageDeSaGraine) {
  // Speed 10: a step every 0.3 s, the colour of step k of the sequence i + 500.
  Reglage r{.allumee = true, .effet = Effet::multicolore, .vitesse = 10};
  for (int k = 0; k < 50; ++k) {
    // Samples the middle of each step, since at k × 0.3 itself rounding could fall into the
    // neighbouring step. Lamp 4 reads sequence 504.
    EXPECT_EQ(intensite_effet(r, k * 0.3 + 0.15, 4).couleur, tirer_couleur(504, k)) << "pas " << k;
  }
}

TEST(Effet, MulticoloreParLeNoirAuxQuartsDuPas) {
  // passage 0.5 at speed 1 (3 s a step): dark at each boundary, full from 0.75 s to 2.25 s.
  Reglage r{.allumee = true, .effet = Effet::multicolore, .vitesse = 1, .passage = 0.5f};
  EXPECT_DOUBLE_EQ(intensite_effet(r, 3.0, 0).niveau, 0.0);
  // The rise takes half of passage × step, 0.5 × 3 / 2 = 0.75 s, so 0.375 s after the boundary the
  // level is one half. The fall mirrors it: 5.625 s is 0.375 s before the next boundary at 6 s.
  // These times are exact in binary, which allows the strict comparison.
  EXPECT_DOUBLE_EQ(intensite_effet(r, 3.375, 0).niveau, 0.5);
  EXPECT_DOUBLE_EQ(intensite_effet(r, 3.75, 0).niveau, 1.0);
  EXPECT_DOUBLE_EQ(intensite_effet(r, 5.25, 0).niveau, 1.0);
  EXPECT_DOUBLE_EQ(intensite_effet(r, 5.625, 0).niveau, 0.5);
}

TEST(Effet, RoueEnMulticoloreRapideGardeLeRythmeDeLaVitesseSept) {
  // Speed 10 on a wheel: a colour every 1.2 s (speed 7), never a cross-fade.
  const lampes::FicheAnalysee& f = essai::fiche("lyre");
  Reglage r{.allumee = true, .force = 100, .effet = Effet::multicolore, .vitesse = 10, .passageSansNoir = true};
  // An optional index counted from 0, used directly on the list of levels; the type must have a
  // colour wheel for this to hold a value.
  const std::size_t roue = *f.roue_couleurs;
  std::set<double> dans_un_pas;
  // Covers the step from 1.2 s to 2.4 s without touching its ends. Steps of 0.3 s, as speed 10
  // gives elsewhere, would put several colours in the set, and a cross-fade could add wheel
  // positions in between.
  for (double t = 1.21; t < 2.39; t += 0.05) dans_un_pas.insert(calculer_effet(f, r, t, 0)[roue]);
  EXPECT_EQ(dans_un_pas.size(), 1u);
  // The two moments lie on either side of 2.4 s. Lamp 0 draws from sequence 500, whose steps 1 and
  // 2 are colours 0 and 4 in the draw test below, so a change is certain to show.
  EXPECT_NE(calculer_effet(f, r, 2.39, 0)[roue], calculer_effet(f, r, 2.41, 0)[roue]);
}

TEST(Effet, BlancSeulPleinSurLaForce) {
  // One colour zone, white only: the white channel shows full × lum.
  lampes::Profil p;
  p.id = "blanc";
  p.canaux = {lampes::Canal{"Blanc", lampes::RoleCanal::blanc, 1, 0}};
  const lampes::FicheAnalysee f = lampes::analyser_fiche(p);
  // The colour is pure red with no white, so a renderer that followed the colour would leave this
  // lamp dark. The white channel must take the force alone: 255 × 0.40 = 102.
  Reglage r{.allumee = true, .couleur = {255, 0, 0, 0}, .force = 40};
  EXPECT_DOUBLE_EQ(calculer_effet(f, r, 0.0, 0)[0], 102.0);
}

TEST(Hasard, FinaliseurSplitMix64) {
  // The first outputs of SplitMix64 seeded with 0.
  EXPECT_EQ(melanger(PAS_G), 0xE220A8397B1DCDAFull);
  EXPECT_EQ(melanger(2 * PAS_G), 0x6E789E6AA1B965F4ull);
  EXPECT_EQ(melanger(3 * PAS_G), 0x06C45D188009454Full);
  // The same first output brought into 0 to 1: 0xE220A839… divided by 2^64 is about 0.8833.
  EXPECT_DOUBLE_EQ(uniforme(PAS_G), 0.8833108082136426);
}

TEST(Hasard, BruitLisseJointSesValeurs) {
  // At a whole position the noise is exactly one draw, whose counter is the position times the
  // increment plus the seed: here 3 × PAS_G + 100.
  EXPECT_DOUBLE_EQ(bruit_lisse(100, 3.0), uniforme(3 * PAS_G + 100));
  EXPECT_DOUBLE_EQ(bruit_lisse(100, 3.5), 0.24841235559340274);
  // Approaching 4 from below must end on the value at 4; a jump there would show as a visible
  // flicker in effects built on this noise.
  EXPECT_NEAR(bruit_lisse(100, 3.9999999), bruit_lisse(100, 4.0), 1e-6);
}

TEST(Couleurs, TirageRefaitQuandLePremierTirageRepeteLePrecedent) {
  // The first entry belongs to step -2, hence the shift by 2 in the loop. Negative steps must draw
  // as well as positive ones, and the result stays within the eight colours 0 to 7.
  const std::uint8_t attendu[] = {3, 0, 7, 0, 4, 7, 2, 5, 3, 0, 6, 7, 2, 6};
  for (int k = -2; k < 12; ++k) EXPECT_EQ(tirer_indice(500, k), attendu[k + 2]) << k;
  // Step k is drawn again, to another colour, whenever its first draw equals the first
  // draw of step k − 1.
  const auto premier_tirage = [](std::uint64_t graine, std::int64_t k) {
    // A draw below 1 times 8, rounded down, gives 0 to 7: 0.8833 would give 7. This repeats the
    // first draw without the redraw, so the loop can tell where a redraw was due.
    return static_cast<int>(std::floor(uniforme(compteur_de_pas(graine, k)) * 8)) & 7;
  };
  int refaits = 0;
  for (std::int64_t k = -50; k < 500; ++k) {
    // Compares first draws with each other, not with the colour finally shown at step k − 1, which
    // may itself have been redrawn.
    if (premier_tirage(77, k) != premier_tirage(77, k - 1)) continue;
    ++refaits;
    EXPECT_NE(tirer_indice(77, k), premier_tirage(77, k)) << k;
  }
  // Guards against a loop that checks nothing. With eight colours about one step in eight repeats,
  // so some 69 of these 550 steps should reach the check.
  EXPECT_GT(refaits, 0);
}

TEST(Couleurs, CercleDesTeintes) {
  EXPECT_EQ(teinte_en_couleur(0.0), (Couleur4{255, 0, 0, 0}));
  EXPECT_EQ(teinte_en_couleur(1.0 / 6), (Couleur4{255, 255, 0, 0}));
  EXPECT_EQ(teinte_en_couleur(0.5), (Couleur4{0, 255, 255, 0}));
  // Hues wrap around: -0.25 is 0.75, and 0.75 × 6 = 4.5 lies halfway between blue and magenta, so
  // red is 127.5, rounded to 128.
  EXPECT_EQ(teinte_en_couleur(-0.25), (Couleur4{128, 0, 255, 0}));
  // Adding 1 to so small a negative number rounds to exactly 1.0, which is outside the range below
  // 1; it must still come out as the red of hue 0.
  EXPECT_EQ(teinte_en_couleur(-1e-20), (Couleur4{255, 0, 0, 0}));
  // A hue that is not a number falls back to red, since converting it to an integer would be
  // undefined.
  EXPECT_EQ(teinte_en_couleur(std::nan("")), (Couleur4{255, 0, 0, 0}));
}

TEST(Couleurs, BlancMelangeAuRougeVertBleu) {
  // White 100 adds 85 to green and 75 to blue, while red would pass 255 and is capped. This is a
  // warmer mix than the renderer's own rule for lamps without a white channel, which adds the same
  // amount to all three.
  EXPECT_EQ(melanger_blanc(200, 10, 0, 100), (Couleur3{255, 95, 75}));
  // Full white on black shows the shares directly: 229, 216 and 191 are about 0.90, 0.85 and 0.75
  // of 255.
  EXPECT_EQ(melanger_blanc(0, 0, 0, 255), (Couleur3{229, 216, 191}));
  // Halves round up, not to the nearest even number: 127.5 becomes 128 and 0.5 becomes 1.
  EXPECT_EQ(melanger_couleurs({0, 0, 0, 0}, {255, 100, 1, 0}, 0.5), (Couleur4{128, 50, 1, 0}));
}
