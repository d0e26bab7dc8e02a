// The box commands through the program's dispatcher: the diagnosis text names the lamp of the
// light test from the document and the lamp-type library.
#include <gtest/gtest.h>

#include <algorithm>

#include "aide_salle.h"

using namespace essai;

namespace {

// The last line of the diagnosis text, and how many lines it has.
std::pair<std::string, std::size_t> fin_du_resume(Salle& salle, const nlohmann::json& arguments) {
  const Reponse r = salle.appeler("boitier_resume", arguments);
  EXPECT_TRUE(r.succes) << r.texte;
  if (!r.succes) return {};
  const std::string texte = r.valeur().get<std::string>();
  return {texte.substr(texte.rfind('\n') + 1),
          static_cast<std::size_t>(std::count(texte.begin(), texte.end(), '\n')) + 1};
}

}  // namespace

TEST(ResumeBoitier, LampeDeLEssaiPriseDuDocumentEtDeLaBibliotheque) {
  Salle salle({lampe("a", "lyre", 10), lampe("x", "inconnue", 300)}, {lampe("r", "rgb3", 40)},
              "/nulle-part", sortie_sans_fil(sortie::nouveau_choix_boitier("")));
  const auto [sans_lampe, lignes] = fin_du_resume(salle, nlohmann::json::object());
  EXPECT_EQ(sans_lampe, "Univers voisin essayé : non");
  EXPECT_EQ(fin_du_resume(salle, {{"lampe", nullptr}}), std::make_pair(sans_lampe, lignes));

  const struct {
    const char* id;
    const char* ligne;
  } cas[] = {
      {"a", "Lampe de l'essai : fiche « Générique Lyre spot LED 30 W — 11 canaux » [lyre], adresse 10, 11 canaux"},
      {"x", "Lampe de l'essai : fiche introuvable [inconnue], adresse 300"},
      {"r", "Lampe de l'essai : introuvable"},  // removed lamps are not looked at
      {"zz", "Lampe de l'essai : introuvable"},
      {"A", "Lampe de l'essai : introuvable"},  // ids compared exactly
  };
  for (const auto& c : cas)
    EXPECT_EQ(fin_du_resume(salle, {{"lampe", c.id}}), std::make_pair(std::string(c.ligne), lignes + 1)) << c.id;
}
