// Motor and figure rotations on a copy of a lamp's settings, shaped by its gait.
#include "moteur/pose/rotations.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "lampes/mouvements.h"

namespace moteur {

namespace {

// The gait's speed for one rotation id, when it has one that is a number.
std::optional<float> vitesse_allure(const moteur::Allure* allure, const std::string& id) {
  // No gait, no entry and NaN all give an empty result, which lets the caller fall back to the
  // lamp's own speed.
  if (!allure) return std::nullopt;
  const auto it = allure->vitesses.find(id);
  if (it == allure->vitesses.end() || std::isnan(it->second)) return std::nullopt;
  return it->second;
}

void poser_moteur_bras(const lampes::FicheAnalysee& f, std::uint64_t numero, const MoteurTournant& moteur,
                       Reglage& r, Motorisation& m) {
  if (numero < 1 || numero > f.bras.size()) return;
  // The list grows to the full arm count at once, so position k stays tied to arm k + 1 whichever
  // arm is started first.
  if (m.bras.size() < f.bras.size()) m.bras.resize(f.bras.size());
  m.bras[numero - 1] = moteur;
  // Stops the scene's arm dance, so that it does not compete with the single motor.
  r.bras = Bras::immobiles;
}

}  // namespace

void appliquer_rotations_lampe(const lampes::FicheAnalysee& f, const std::vector<std::string>& ids,
                               const moteur::Allure* allure, Reglage& r, Motorisation& m) {
  // The gait's amplitude is held to 0.05..1, so 0.01 becomes 0.05. NaN is tested first because
  // std::clamp would return it unchanged; the lamp's own amplitude then serves.
  const float amp = (allure && allure->ampleur && !std::isnan(*allure->ampleur))
                        ? std::clamp(*allure->ampleur, 0.05f, 1.0f)
                        : r.ampleur;
  // Once a gait exists it alone decides the direction, even when it says false and the lamp's
  // settings say true.
  const bool sens = allure ? allure->sensInverse : r.sensInverse;
  for (const std::string& id : ids) {
    const std::optional<float> vitesse_propre = vitesse_allure(allure, id);
    const MoteurTournant moteur{vitesse_propre.value_or(r.vitesseMouvement), amp, sens};
    // Both ids drive the same pan motor, so the later one in the list wins. The scene's figure is
    // cleared because the head now follows the motor.
    if (id == "gaucheDroite" || id == "pied") {
      m.pan = moteur;
      r.mouvement = Mouvement::immobile;
    } else if (id == "hautBas") {
      m.tilt = moteur;
      r.mouvement = Mouvement::immobile;
    } else if (id == "cercle" || id == "huit" || id == "hasard") {
      // Figures go through the settings rather than through m, and the lamp's speed stays unless
      // the gait has its own.
      r.mouvement = id == "cercle" ? Mouvement::cercle : (id == "huit" ? Mouvement::huit : Mouvement::hasard);
      if (vitesse_propre) r.vitesseMouvement = *vitesse_propre;
      r.ampleur = amp;
      r.sensInverse = sens;
    } else if (id == "brasVague" || id == "brasCiseaux") {
      r.bras = id == "brasVague" ? Bras::vague : Bras::ciseaux;
      // Without a speed from the gait, the scene's vitesseBras is kept, and if that is absent the
      // movement's speed applies.
      if (vitesse_propre) r.vitesseBras = *vitesse_propre;
      r.ampleur = amp;
      r.sensInverse = sens;
    } else if (const auto numero = lampes::numero_de_bras(id)) {
      poser_moteur_bras(f, *numero, moteur, r, m);
    }
  }
}

}  // namespace moteur
