// Speed grades and passage settings.
#include "analyse/vitesses.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace analyse {

namespace {

// The engine's period a − b·c of a kind, c running from 0 (grade 1) to 1 (grade 10).
struct Regle {
  // `a` is the period in seconds at grade 1 and `a - b` the one at grade 10: {10, 8.8} runs from
  // 10 s down to 1.2 s. `b` must not be zero, as grade_pour divides by it.
  double a, b;
};

// Solves the rule for c, then maps 0..1 onto grades 1..10. With {10, 8.8} and a period of 4 s, v =
// 6 / 8.8 = 0.68 and the grade is about 7.14.
std::optional<float> grade_pour(std::optional<Regle> regle, double periode) {
  if (!regle) return std::nullopt;
  const double v = (regle->a - periode) / regle->b;
  // The small margin accepts a period that rounding pushed just past either end; the clamp below
  // then keeps the grade within 1 to 10. A NaN or infinite period gets no grade.
  if (!std::isfinite(v) || v < -0.000001 || v > 1.000001) return std::nullopt;
  return static_cast<float>(1.0 + 9.0 * std::min(1.0, std::max(0.0, v)));
}

std::optional<Regle> regle_d_effet(moteur::Effet e) {
  using moteur::Effet;
  switch (e) {
    case Effet::respire: return Regle{10, 8.8};
    case Effet::clignote: return Regle{1.6, 1.48};
    case Effet::coeur: return Regle{2.2, 1.6};
    case Effet::arcEnCiel: return Regle{24, 21.5};
    case Effet::multicolore: return Regle{3, 2.7};
    default: return std::nullopt;
  }
}

std::optional<Regle> regle_de_dessin(moteur::Dessin d) {
  using moteur::Dessin;
  switch (d) {
    case Dessin::vague: return Regle{6, 5.2};
    case Dessin::chenille: return Regle{4, 3.6};
    case Dessin::arcEnCiel: return Regle{10, 8.5};
    case Dessin::gouttes: return Regle{1.2, 1.05};
    default: return std::nullopt;
  }
}

constexpr Regle REGLE_MOUVEMENT{16, 14};

// Tries factors 1, 2, 4 up to 128, the divided period before the multiplied one at each factor, so
// the result keeps a power-of-two relation to the wanted period. For clignote, 2 s is too slow,
// and 1 s gives about grade 4.65. A missing rule, or a period of zero or NaN, ends at 4.0.
float grade_proche(std::optional<Regle> regle, double periode) {
  double facteur = 1;
  for (int i = 0; i < 8; ++i, facteur *= 2) {
    if (auto g = grade_pour(regle, periode / facteur)) return *g;
    if (auto g = grade_pour(regle, periode * facteur)) return *g;
  }
  return 4.0f;
}

// Finiteness is tested first because std::clamp hands NaN back unchanged; an infinite value also
// goes to the middle, not to an edge.
float coordonnee(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.5f; }

// The base of every passage setting: lit, fixed, still, aimed where the scene aims it.
moteur::Reglage reglage_de_base(const LampeSynchro& lampe) {
  moteur::Reglage r;
  r.allumee = true;
  r.effet = moteur::Effet::fixe;
  r.vitesse = 4.0f;
  r.mouvement = moteur::Mouvement::immobile;
  std::tie(r.x, r.y) = pointage_de_scene(lampe);
  r.ampleur = 0.5f;
  r.vitesseMouvement = 3.0f;
  r.motif = 0;
  r.bras = moteur::Bras::immobiles;
  r.dessin = moteur::Dessin::uni;
  r.sensInverse = false;
  r.vitesseBras.reset();
  r.passage = 0.0f;
  r.passageSansNoir = false;
  return r;
}

void teinter(moteur::Reglage& r, const moteur::Couleur& couleur, float force) {
  r.couleur = couleur;
  r.force = force;
}

}  // namespace

std::optional<float> vitesse_d_effet(moteur::Effet effet, double periode) {
  return grade_pour(regle_d_effet(effet), periode);
}
std::optional<float> vitesse_de_dessin(moteur::Dessin dessin, double periode) {
  return grade_pour(regle_de_dessin(dessin), periode);
}
float vitesse_d_effet_proche(moteur::Effet effet, double periode) { return grade_proche(regle_d_effet(effet), periode); }
float vitesse_de_dessin_proche(moteur::Dessin dessin, double periode) {
  return grade_proche(regle_de_dessin(dessin), periode);
}
float vitesse_de_mouvement_proche(double periode) { return grade_proche(REGLE_MOUVEMENT, periode); }

std::pair<float, float> pointage_de_scene(const LampeSynchro& lampe) {
  if (!lampe.reglage) return {0.5f, 0.5f};
  return {coordonnee(lampe.reglage->x), coordonnee(lampe.reglage->y)};
}

// Starts from the still, fixed base and changes what the lamp's family and the passage kind call
// for. Periods are multiples of the context's `mesure`, so effects and figures turn with the bars.
// Lane blocks also start from this setting before accents and figures are laid over it.
std::optional<moteur::Reglage> reglage_de_passage(const LampeSynchro& lampe, SortePassage sorte,
                                                  const PaireCouleurs& paire, const ContexteSynchro& contexte) {
  using S = SortePassage;
  // Relies on the declaration order of SortePassage: a value placed after Pause gets no setting.
  if (static_cast<int>(sorte) > static_cast<int>(S::Pause)) return std::nullopt;
  const double m = contexte.mesure;
  const moteur::Couleur& a = paire.a;
  const moteur::Couleur& b = paire.b;
  // Odd ranks take b and even ranks a, so two lamps of consecutive rank show different colours.
  const moteur::Couleur& alternee = lampe.rang % 2 == 1 ? b : a;
  const bool calme = sorte == S::Intro || sorte == S::Calme;
  const bool fort = sorte == S::Fort || sorte == S::Refrain;
  moteur::Reglage r = reglage_de_base(lampe);
  switch (famille_de(lampe)) {
    case FamilleLampe::couleur:
      if (calme) {
        teinter(r, a, 40);
        r.effet = moteur::Effet::respire;
        // With m = 2 the wanted period is 4 s, which respire reaches at about grade 7.14.
        r.vitesse = vitesse_d_effet_proche(moteur::Effet::respire, 2 * m);
      } else if (sorte == S::Couplet) {
        teinter(r, alternee, 70);
      } else if (sorte == S::Montee) {
        teinter(r, a, 55);
      } else if (fort) {
        teinter(r, alternee, 100);
      } else {
        // Reached by what the earlier branches leave, Pause included: a dim light rather than
        // none.
        teinter(r, b, 15);
      }
      break;
    case FamilleLampe::multizone:
      if (calme || sorte == S::Couplet) {
        teinter(r, a, calme ? 35 : 65);
        r.dessin = moteur::Dessin::vague;
        r.vitesse = vitesse_de_dessin_proche(moteur::Dessin::vague, 2 * m);
      } else if (sorte == S::Montee) {
        teinter(r, a, 55);
      } else if (fort) {
        teinter(r, b, 100);
        r.dessin = moteur::Dessin::chenille;
        // One chase per `mesure`: with m = 2, (4 - 2) / 3.6 = 0.56, so grade 6.
        r.vitesse = vitesse_de_dessin_proche(moteur::Dessin::chenille, m);
      } else {
        teinter(r, b, 15);
      }
      break;
    case FamilleLampe::orientable:
      if (calme) {
        teinter(r, a, 35);
        r.mouvement = moteur::Mouvement::hasard;
        r.vitesseMouvement = contexte.lente ? 1.0f : 1.5f;
        r.ampleur = 0.3f;
      } else if (sorte == S::Couplet) {
        teinter(r, b, 60);
        r.mouvement = moteur::Mouvement::cercle;
        // A circle spans four times `mesure`: with m = 2 the period is 8 s and the grade about
        // 6.14.
        r.vitesseMouvement = vitesse_de_mouvement_proche(4 * m);
        r.ampleur = 0.4f;
      } else if (sorte == S::Montee) {
        teinter(r, b, 55);
      } else if (fort) {
        teinter(r, a, 100);
        r.mouvement = moteur::Mouvement::huit;
        r.vitesseMouvement = vitesse_de_mouvement_proche(2 * m);
        r.ampleur = 0.6f;
      } else {
        teinter(r, b, 15);
      }
      break;
    case FamilleLampe::teinte:
      if (sorte == S::Pause) return std::nullopt;
      teinter(r, a, calme ? 30 : sorte == S::Couplet ? 50 : sorte == S::Montee ? 40 : 100);
      break;
  }
  // Comes after the switch so that it overrides the figure picked by the orientable branch; the
  // base already keeps arms still.
  if (!contexte.choix.mouvements) r.mouvement = moteur::Mouvement::immobile;
  return r;
}

}  // namespace analyse
