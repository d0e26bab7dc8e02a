// The settings of one lamp in a scene, a cue mark or a block (`Reglage`), the scene that
// maps lamp ids to settings, and the named scene `Ambiance`.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moteur {

using Couleur = std::array<std::uint8_t, 4>;

enum class Effet : std::uint8_t { fixe, respire, clignote, coeur, bougie, arcEnCiel, orage, multicolore };
enum class Mouvement : std::uint8_t { immobile, gaucheDroite, hautBas, cercle, huit, hasard };
enum class Bras : std::uint8_t { immobiles, vague, ciseaux };
enum class Dessin : std::uint8_t { uni, vague, chenille, arcEnCiel, gouttes };

// Names as JSON carries them, in code order.
const std::vector<std::string_view>& noms_effets();
const std::vector<std::string_view>& noms_mouvements();
const std::vector<std::string_view>& noms_bras();
const std::vector<std::string_view>& noms_dessins();
std::string_view nom_effet(Effet e);
std::string_view nom_mouvement(Mouvement m);
std::string_view nom_bras(Bras b);
std::string_view nom_dessin(Dessin d);

// The 17 stored fields in declaration order; a default record is a dark lamp. The readers
// keep every value as read: the engine bounds what it uses.
struct Reglage {
  bool allumee = false;
  Couleur couleur{255, 0, 0, 0};
  float force = 80;
  Effet effet = Effet::fixe;
  float vitesse = 4;
  Mouvement mouvement = Mouvement::immobile;
  float x = 0.5f;
  float y = 0.5f;
  float ampleur = 0.5f;
  float vitesseMouvement = 3;
  std::uint8_t motif = 0;
  Bras bras = Bras::immobiles;
  Dessin dessin = Dessin::uni;
  bool sensInverse = false;
  std::optional<float> vitesseBras;  // absent: the movement's speed
  float passage = 0;
  bool passageSansNoir = false;
  bool operator==(const Reglage&) const = default;
};

// Lamp id → settings, in byte order of the ids.
using Scene = std::map<std::string, Reglage>;

struct Ambiance {
  std::string id;
  std::string nom;
  Scene scene;
  bool operator==(const Ambiance&) const = default;
};

}  // namespace moteur
