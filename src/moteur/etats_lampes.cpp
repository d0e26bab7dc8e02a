// Reading each placed lamp back from the last frame sent: strength, aim, zone colours
// and the colour as seen, for the status snapshot and the rehearsal's view.
#include <optional>

#include "moteur/moteur.h"

namespace moteur {

namespace {

// Turns the bytes of the last frame back into what each placed lamp shows. Each lamp is read
// through its type's channel positions, offset by its first channel, so the result reflects the
// frame and not the scene settings. Colour comes from the zones if the type has them, otherwise
// from its colour channels, then its wheel, and finally this warm white.
constexpr Couleur3 BLANC_CHAUD{255, 214, 170};

// Keeps a reference to the frame, so it must not outlive it. A channel the type lacks reads as 0,
// which callers must tell apart from a real 0 where it matters.
struct Lecture {
  const Trame& trame;
  std::size_t premier;
  std::uint8_t operator()(const lampes::PositionFacultative& p) const { return p ? trame[premier + *p] : 0; }
};

std::optional<double> axe(const Lecture& b, const lampes::PositionFacultative& grossier,
                          const lampes::PositionFacultative& fin) {
  if (!grossier) return std::nullopt;
  // Coarse and fine bytes form one 16-bit value: 128 and 0 give 32768 / 65535, about 0.5.
  if (fin) return (b(grossier) * 256.0 + b(fin)) / 65535.0;
  return b(grossier) / 255.0;
}

Couleur3 couleur_de_zone(const Lecture& b, const lampes::CouleursZone& z) {
  return melanger_blanc(b(z.rouge), b(z.vert), b(z.bleu), b(z.blanc));
}

// The wheel slot shown by byte w: the last slot whose value is at most w.
Couleur4 cran_de_roue(const lampes::Profil& p, std::uint8_t w) {
  // Searching from the end relies on slots sorted by rising value: with slots at 0, 10 and 20,
  // byte 14 gives the one at 10.
  for (auto it = p.roue.rbegin(); it != p.roue.rend(); ++it) {
    if (it->valeur <= w) return it->couleur;
  }
  return COULEUR_ECLAIR;
}

EtatLampe lire_lampe(const LampeMoteur& l, const Trame& trame) {
  const lampes::FicheAnalysee& f = *l.fiche;
  const Lecture b{trame, l.premier_canal};
  EtatLampe e;
  e.id = l.id;
  // A type without an intensity channel counts as full strength, even when its colours are dark.
  e.force = f.intensite ? b(f.intensite) / 255.0 : 1.0;
  e.x = axe(b, f.pan, f.pan_fin);
  e.y = axe(b, f.tilt, f.tilt_fin);
  // Without a tilt channel, the mean of the arm channels stands in for it; the check for arms also
  // prevents a division by zero.
  if (!f.tilt && !f.bras.empty()) {
    double somme = 0;
    for (std::size_t j : f.bras) somme += trame[l.premier_canal + j];
    e.y = somme / static_cast<double>(f.bras.size()) / 255.0;
  }
  const std::size_t n = f.nombre_zones;
  if (n == 0) {
    if (f.rouge || f.vert || f.bleu || f.blanc) {
      e.couleur = couleur_de_zone(b, {f.rouge, f.vert, f.bleu, f.blanc});
    } else if (f.roue_couleurs) {
      const Couleur4 c = cran_de_roue(f.profil, b(f.roue_couleurs));
      e.couleur = melanger_blanc(c[0], c[1], c[2], c[3]);
    } else {
      e.couleur = BLANC_CHAUD;
    }
    return e;
  }
  std::array<std::size_t, 3> somme{};
  for (std::size_t z = 0; z < n; ++z) {
    // A zone without colour channels counts as black and still weighs in the average below.
    const Couleur3 c = z < f.zones_couleur.size() ? couleur_de_zone(b, f.zones_couleur[z]) : Couleur3{};
    e.zones.push_back(c);
    for (std::size_t k = 0; k < 3; ++k) somme[k] += c[k];
  }
  for (std::size_t k = 0; k < 3; ++k) e.couleur[k] = static_cast<std::uint8_t>(somme[k] / n);
  return e;
}

}  // namespace

std::vector<EtatLampe> Moteur::lister_etats_lampes() const {
  std::vector<EtatLampe> etats;
  for (const LampeMoteur& l : lampes_) {
    // Lamps that do not fit are skipped, since their channels could lie beyond the frame; match
    // results by id, not by position.
    if (l.placee) etats.push_back(lire_lampe(l, derniere_trame_));
  }
  return etats;
}

}  // namespace moteur
