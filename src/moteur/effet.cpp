// One lamp's channel levels for one setting at one moment: strength, colours per zone,
// pan and tilt with their movement, arms, colour wheel, patterns and fixed channels.
#include "moteur/effet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "moteur/calcul.h"
#include "moteur/hasard.h"

namespace moteur {

namespace {

using lampes::FicheAnalysee;
using lampes::RoleCanal;

// Period of a movement speed: 16 s at speed 1, 2 s at speed 10.
double periode_mouvement(float vitesse) { return 16.0 - 14.0 * echelle_vitesse(vitesse); }

// The swing of a turning motor as an angle, reversed when asked.
double angle_moteur(const MoteurTournant& m, double t) {
  // The speed scale is clamped, so the period stays between 2 and 16 s and the division is by a
  // positive number.
  const double a = DEUX_PI * t / periode_mouvement(m.vitesse);
  return m.sens ? -a : a;
}

struct Position {
  double x = 0, y = 0;      // after the movement, clamped to 0..1
  bool bras_bougent = false;
  double angle_bras = 0;    // wb
};

// Adds a swing to the setting's position. The movement gives it first, then a pan or tilt motor,
// if there is one, replaces it on its own axis. The phase w is kept for the arms.
Position calculer_position(const Reglage& r, const Motorisation* moteurs, double t, std::size_t i) {
  const double amp = borner01(r.ampleur);
  const double demi = amp / 2.0;
  const float vm = r.vitesseMouvement;
  double dx = 0, dy = 0, w = 0;
  if (vm > 0) {
    const double periode = periode_mouvement(vm);
    w = DEUX_PI * t / periode;
    if (r.sensInverse) w = -w;
    switch (r.mouvement) {
      case Mouvement::gaucheDroite: dx = demi * std::sin(w); break;
      case Mouvement::hautBas: dy = demi * std::sin(w); break;
      case Mouvement::cercle: dx = demi * std::cos(w); dy = demi * std::sin(w); break;
      // The vertical swing runs twice as fast and half as wide as the horizontal one, which draws
      // a lying figure of eight.
      case Mouvement::huit: dx = demi * std::sin(w); dy = (demi / 2.0) * std::sin(2.0 * w); break;
      case Mouvement::hasard: {
        // The noise advances two steps per period. Seeds differ by lamp and by axis, 206 and 207
        // for lamp 3, so neither two lamps nor the two axes of one lamp share a path.
        const double s = 2.0 * t / periode;
        dx = (2.0 * bruit_lisse(2 * static_cast<std::uint64_t>(i) + 200, s) - 1.0) * demi;
        dy = (2.0 * bruit_lisse(2 * static_cast<std::uint64_t>(i) + 201, s) - 1.0) * demi;
        break;
      }
      case Mouvement::immobile: break;
    }
  }
  // A motor's swing is not added to the movement's. Even at speed 0 it sets the offset to 0, so
  // this axis rests on the setting's position while the other may still move.
  if (moteurs && moteurs->pan) {
    const MoteurTournant& m = *moteurs->pan;
    dx = m.vitesse > 0 ? 0.5 * borner01(m.ampleur) * std::sin(angle_moteur(m, t)) : 0.0;
  }
  if (moteurs && moteurs->tilt) {
    const MoteurTournant& m = *moteurs->tilt;
    dy = m.vitesse > 0 ? 0.5 * borner01(m.ampleur) * std::sin(angle_moteur(m, t)) : 0.0;
  }
  Position p;
  // An arm speed of its own takes precedence, and 0 stops the arms even if the head moves. Without
  // one, the arms share the head's phase, already reversed if asked.
  if (r.vitesseBras) {
    const float v = *r.vitesseBras;
    if (v > 0) {
      p.bras_bougent = true;
      p.angle_bras = DEUX_PI * t / periode_mouvement(v);
      if (r.sensInverse) p.angle_bras = -p.angle_bras;
    }
  } else if (vm > 0) {
    p.bras_bougent = true;
    p.angle_bras = w;
  }
  // A movement centred near an edge is flattened there: 0.9 plus a swing of 0.3 stays at 1.
  p.x = borner01(static_cast<double>(r.x) + dx);
  p.y = borner01(static_cast<double>(r.y) + dy);
  return p;
}

// Coarse and fine levels of one axis: 16 bits when the type has the fine channel.
struct Axe {
  double grossier = 0, fin = 0;
};
Axe niveaux_axe(double position, bool a_fin) {
  if (!a_fin) return {position * 255.0, 0.0};
  // A position of 0.5 gives 32768, so 128 coarse and 0 fine. Rounding before the split keeps the
  // two bytes consistent.
  const std::int64_t n = vers_i64(std::round(position * 65535.0));
  return {static_cast<double>(n / 256), static_cast<double>(n % 256)};
}

// Returns the zone's share of light for the pattern. The colour is passed by reference because the
// rainbow replaces it, so the caller must read it after the call.
double niveau_zone(const Reglage& r, double t, std::size_t i, std::size_t j, std::size_t n, Couleur4& couleur) {
  const double c2 = echelle_vitesse(r.vitesse);
  const double jj = static_cast<double>(j);
  const double nn = static_cast<double>(n);
  switch (r.dessin) {
    case Dessin::uni:
      return 1.0;
    case Dessin::vague:
      // The level stays between 0.15 and 1, so no zone goes fully dark. The jj / nn shift lays
      // exactly one wave over the zones.
      return (0.5 * std::sin(DEUX_PI * (t / (6.0 - 5.2 * c2) - jj / nn)) + 0.5) * 0.85 + 0.15;
    case Dessin::chenille: {
      const double h = partie_fractionnaire(t / (4.0 - 3.6 * c2)) * nn;
      // Distance of the zone behind the moving head, wrapped round the lamp; light fades over 2.5
      // zones. With 8 zones and h = 3.5, zone 3 is at 1, zone 2 at 0.6, and zone 4 wraps to a
      // distance of 7 and is dark.
      double d = std::fmod(h - jj - 0.5, nn);
      if (d < 0.0) d += nn;
      return std::max(0.0, 1.0 - d / 2.5);
    }
    case Dessin::arcEnCiel:
      couleur = teinte_en_couleur(jj / nn + t / (10.0 - 8.5 * c2));
      return 1.0;
    case Dessin::gouttes: {
      const double s = t / (1.2 - 1.05 * c2);
      const double plancher = std::floor(s);
      // Each zone of each lamp draws from its own sequence, so drops do not fall everywhere at
      // once.
      const std::uint64_t graine = 8 * static_cast<std::uint64_t>(i) + 300 + j;
      if (uniforme(compteur_de_pas(graine, vers_i64(plancher))) < 0.3) {
        // About three steps in ten start a drop at full level, which has faded to about 0.07 by
        // the end of the step, close to the resting 0.05.
        return 0.05 + 0.95 * std::exp(-4.0 * (s - plancher));
      }
      return 0.05;
    }
  }
  return 1.0;
}

// Byte of a colour channel before the zone level: 255 for a type without red, green and
// blue; the colour's own byte otherwise, with white folded into red, green and blue when
// the type has no zone-0 white channel.
double octet_couleur(const FicheAnalysee& f, RoleCanal role, const Couleur4& c) {
  if (f.sans_rvb) return 255.0;
  double octet = 0;
  switch (role) {
    case RoleCanal::rouge: octet = c[0]; break;
    case RoleCanal::vert: octet = c[1]; break;
    case RoleCanal::bleu: octet = c[2]; break;
    case RoleCanal::blanc: return c[3];
    // On a type that has red, green and blue, amber and ultraviolet channels end here and stay at
    // 0.
    default: return 0.0;
  }
  // For {180, 95, 0, 230} without a white channel, red and green reach the cap of 255 and blue
  // becomes 230.
  if (!f.blanc) octet = std::min(255.0, octet + c[3]);
  return octet;
}

std::size_t numero_bras(const FicheAnalysee& f, std::size_t j) {
  const auto it = std::find(f.bras.begin(), f.bras.end(), j);
  // A channel missing from the list counts as arm 0.
  return it == f.bras.end() ? 0 : static_cast<std::size_t>(it - f.bras.begin());
}

double niveau_bras(const Reglage& r, const Motorisation* moteurs, const Position& p, std::size_t a, double t) {
  // An arm's own motor goes before the setting's arm mode. If it is stopped, the arm rests at the
  // head's vertical position and ignores the common movement.
  if (moteurs && a < moteurs->bras.size() && moteurs->bras[a]) {
    const MoteurTournant& m = *moteurs->bras[a];
    if (m.vitesse > 0) return 128.0 + 110.0 * borner01(m.ampleur) * std::sin(angle_moteur(m, t));
    return p.y * 255.0;
  }
  if (!p.bras_bougent || r.bras == Bras::immobiles) return p.y * 255.0;
  const double amp = borner01(r.ampleur);
  if (r.bras == Bras::ciseaux) {
    const double s = 110.0 * amp * std::sin(p.angle_bras);
    // Even and odd arms mirror each other around 128, between 18 and 238 at full size.
    return a % 2 == 0 ? 128.0 + s : 128.0 - s;
  }
  // Each arm is a quarter turn ahead of the one before, so arms 0 and 4 move alike.
  return 128.0 + 110.0 * amp * std::sin(p.angle_bras + static_cast<double>(a) * PI / 2.0);
}

double valeur_motif(const FicheAnalysee& f, std::uint8_t motif) {
  const auto& motifs = f.profil.motifs;
  if (motifs.empty()) return 0.0;
  // An index past the end takes the last pattern instead of reading outside the list.
  return motifs[std::min<std::size_t>(motif, motifs.size() - 1)].valeur;
}

// Step 1: a wheel follows colour steps at most at the pace of speed 7, always through black.
Reglage reglage_de_roue(const Reglage& r) {
  Reglage copie = r;
  copie.vitesse = std::min(copie.vitesse, 7.0f);
  copie.passageSansNoir = false;
  return copie;
}

}  // namespace

lampes::CouleursZone canaux_couleur_zone(const FicheAnalysee& f, std::size_t zone) {
  if (zone == 0) return {f.rouge, f.vert, f.bleu, f.blanc};
  // Zones are counted from 1 here because 0 stands for the type's main colour channels, hence the
  // shift by one.
  if (zone <= f.zones_couleur.size()) return f.zones_couleur[zone - 1];
  return {};
}

double valeur_roue(const FicheAnalysee& f, const Couleur4& c) {
  const auto& roue = f.profil.roue;
  if (roue.empty()) return 0.0;
  static constexpr Couleur4 UV{70, 0, 255, 0};
  static constexpr Couleur4 VIOLET{150, 0, 255, 0};
  // Handled apart because plain distance would pick blue: it is 70² = 4900 away from {0, 0, 255,
  // 0} and 80² = 6400 from violet. Without a violet slot, the search below decides.
  if (c == UV) {
    for (const auto& cran : roue) {
      if (cran.couleur == VIOLET) return cran.valeur;
    }
  }
  const lampes::Cran* meilleur = nullptr;
  long meilleure = 0;
  for (const auto& cran : roue) {
    long somme = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const long d = static_cast<long>(c[k]) - static_cast<long>(cran.couleur[k]);
      somme += d * d;
    }
    // The strict comparison keeps the first of two equally close slots. The wheel is not empty at
    // this point, so a slot is always found.
    if (!meilleur || somme < meilleure) {
      meilleur = &cran;
      meilleure = somme;
    }
  }
  return meilleur->valeur;
}

void calculer_effet(const FicheAnalysee& f, const Reglage& r, const Motorisation* moteurs, double t,
                    std::size_t i, std::span<double> sortie) {
  const bool roue_lente = f.roue_couleurs && r.effet == Effet::multicolore && (r.vitesse > 7.0f || r.passageSansNoir);
  const NiveauCouleur effet = roue_lente ? intensite_effet(reglage_de_roue(r), t, i) : intensite_effet(r, t, i);
  // An unlit lamp only has its light brought to 0; colour, wheel and position are still worked
  // out, so it is already in place when it lights up.
  const double lum = r.allumee ? borner01(static_cast<double>(r.force) / 100.0) * effet.niveau : 0.0;

  // Where the lamp points, worked out only for a type with a channel that shows it.
  struct Visee {
    Position p;
    Axe pan, tilt;
  };
  std::optional<Visee> visee;
  // Computed on first use, then shared by the pan, tilt and arm channels of this call, so they all
  // follow the same position.
  const auto viser = [&]() -> const Visee& {
    if (!visee) {
      const Position p = calculer_position(r, moteurs, t, i);
      visee = Visee{p, niveaux_axe(p.x, f.pan_fin.has_value()), niveaux_axe(p.y, f.tilt_fin.has_value())};
    }
    return *visee;
  };

  const std::size_t n = f.nombre_zones;
  std::array<NiveauCouleur, 256> zones;
  for (std::size_t j = 0; j < n && j < zones.size(); ++j) {
    // With the multicolour effect each zone follows its own colour sequence; with the others all
    // zones start from the lamp's colour.
    Couleur4 couleur = r.effet == Effet::multicolore
                           ? couleur_multicolore(r, t, 8 * static_cast<std::uint64_t>(i) + 600 + j).couleur
                           : effet.couleur;
    const double niveau = niveau_zone(r, t, i, j, n, couleur);
    zones[j] = {niveau, couleur};
  }

  const auto& canaux = f.profil.canaux;
  for (std::size_t j = 0; j < canaux.size(); ++j) {
    const lampes::Canal& canal = canaux[j];
    double v = 0.0;
    switch (canal.role) {
      case RoleCanal::intensite:
        v = lum * 255.0;
        break;
      case RoleCanal::rouge:
      case RoleCanal::vert:
      case RoleCanal::bleu:
      case RoleCanal::blanc:
      case RoleCanal::ambre:
      case RoleCanal::uv: {
        const bool zone_propre = canal.zone >= 1 && canal.zone <= n;
        const NiveauCouleur& z = zone_propre ? zones[canal.zone - 1] : effet;
        // A channel outside the zones uses the whole lamp's effect with a level of 1, because that
        // effect's level is already part of lum and would otherwise count twice.
        const double niveau_de_zone = zone_propre ? z.niveau : 1.0;
        double octet = octet_couleur(f, canal.role, z.couleur);
        // Without a dimmer the colour channels carry the brightness. With one they must not, or
        // the light would be reduced twice.
        if (!f.intensite) octet *= lum;
        v = niveau_de_zone * octet;
        break;
      }
      case RoleCanal::strobe:
      case RoleCanal::vitesseMoteurs:
      case RoleCanal::fixe:
        // These channels hold their rest value whether or not the lamp is lit.
        v = canal.repos;
        break;
      case RoleCanal::pan: v = viser().pan.grossier; break;
      case RoleCanal::panFin: v = viser().pan.fin; break;
      case RoleCanal::tilt:
        // A tilt channel in zone 0 moves the head; in another zone it is an arm, numbered by its
        // place in the type's arm list.
        v = canal.zone == 0 ? viser().tilt.grossier : niveau_bras(r, moteurs, viser().p, numero_bras(f, j), t);
        break;
      case RoleCanal::tiltFin: v = viser().tilt.fin; break;
      case RoleCanal::roueCouleurs: v = valeur_roue(f, effet.couleur); break;
      case RoleCanal::motifs: v = valeur_motif(f, r.motif); break;
      case RoleCanal::laser:
      case RoleCanal::remiseAZero:
      case RoleCanal::interdit:
        v = 0.0;
        break;
    }
    // The caller's span must have room for every channel of the type; its length is not checked
    // here.
    sortie[j] = v;
  }
}

// The same computation without motors, for callers that have no buffer of their own.
std::vector<double> calculer_effet(const FicheAnalysee& f, const Reglage& r, double t, std::size_t i) {
  std::vector<double> v(f.profil.canaux.size());
  calculer_effet(f, r, nullptr, t, i, v);
  return v;
}

}  // namespace moteur
