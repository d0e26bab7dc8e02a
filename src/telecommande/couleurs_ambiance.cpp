/*
 * Turns a scene into the few colour texts a phone shows for it. Each lit lamp contributes either
 * its own colour or the fixed trio for changing effects. Both go through the same text conversion
 * and then the same duplicate and limit filter, so the comparison is between final texts: two
 * lamps with different red, green, blue and white values count once if they fold to the same text.
 */
#include "telecommande/couleurs_ambiance.h"

#include <algorithm>
#include <array>

#include "telecommande/secrets.h"

namespace telecommande {

namespace {

// The colours a lamp of changing colours stands for.
constexpr std::array<moteur::Couleur, 3> kCouleursChangeantes{{{255, 0, 0, 0}, {0, 200, 255, 0}, {150, 0, 255, 0}}};

bool couleurs_changeantes(moteur::Effet effet) {
  return effet == moteur::Effet::arcEnCiel || effet == moteur::Effet::multicolore;
}

std::uint8_t composante_avec_blanc(std::uint8_t c, std::uint8_t blanc) {
  // With c = 10 and blanc = 10 this gives 18.5, cut to 18; 200 and 100 give 285, held at 255 so
  // the cast stays in range.
  const float valeur = static_cast<float>(c) + 0.85f * static_cast<float>(blanc);
  return static_cast<std::uint8_t>(std::clamp(valeur, 0.0f, 255.0f));
}

void ajouter_sans_doublon(std::vector<std::string>& couleurs, std::string texte) {
  // A full list drops the text silently: after two distinct colours, a changing lamp adds at most
  // two of its three.
  if (couleurs.size() >= kCouleursParAmbiance) return;
  if (std::find(couleurs.begin(), couleurs.end(), texte) != couleurs.end()) return;
  couleurs.push_back(std::move(texte));
}

}  // namespace

std::string texte_couleur_telephone(const moteur::Couleur& couleur) {
  std::vector<std::uint8_t> rvb;
  for (int i = 0; i < 3; ++i) rvb.push_back(composante_avec_blanc(couleur[i], couleur[3]));
  return "#" + en_hexa(rvb);
}

std::vector<std::string> couleurs_ambiance(const moteur::Scene& scene) {
  std::vector<std::string> couleurs;
  for (const auto& [id, reglage] : scene) {
    if (!reglage.allumee || !(reglage.force > 0)) continue;
    if (couleurs_changeantes(reglage.effet)) {
      for (const auto& c : kCouleursChangeantes) ajouter_sans_doublon(couleurs, texte_couleur_telephone(c));
    } else {
      ajouter_sans_doublon(couleurs, texte_couleur_telephone(reglage.couleur));
    }
  }
  return couleurs;
}

}  // namespace telecommande
