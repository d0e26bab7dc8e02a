// Names of the settings' enumerations as JSON carries them.
#include "moteur/reglage.h"

namespace moteur {

// The position in each of these lists is the enumerator's value, so a new effect must be inserted
// at the same place here and in the enum.
const std::vector<std::string_view>& noms_effets() {
  static const std::vector<std::string_view> noms = {"fixe",   "respire",   "clignote", "coeur",
                                                     "bougie", "arcEnCiel", "orage",    "multicolore"};
  return noms;
}
const std::vector<std::string_view>& noms_mouvements() {
  static const std::vector<std::string_view> noms = {"immobile", "gaucheDroite", "hautBas", "cercle", "huit", "hasard"};
  return noms;
}
const std::vector<std::string_view>& noms_bras() {
  static const std::vector<std::string_view> noms = {"immobiles", "vague", "ciseaux"};
  return noms;
}
// Names are unique only within their own list: arcEnCiel is 3 here but 5 among the effects.
const std::vector<std::string_view>& noms_dessins() {
  static const std::vector<std::string_view> noms = {"uni", "vague", "chenille", "arcEnCiel", "gouttes"};
  return noms;
}

// The value is used directly as an index, so Effet::coeur, value 3, gives the fourth name. Nothing
// checks the bound: the argument must be a declared enumerator, here and in the three functions
// below.
std::string_view nom_effet(Effet e) { return noms_effets()[static_cast<std::size_t>(e)]; }
std::string_view nom_mouvement(Mouvement m) { return noms_mouvements()[static_cast<std::size_t>(m)]; }
std::string_view nom_bras(Bras b) { return noms_bras()[static_cast<std::size_t>(b)]; }
std::string_view nom_dessin(Dessin d) { return noms_dessins()[static_cast<std::size_t>(d)]; }

}  // namespace moteur
