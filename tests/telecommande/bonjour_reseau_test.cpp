// The greeting's proof through the real phone server, in a network namespace of the test's
// own with the server on every interface: the PC's address is the one the phone dialled, so
// the proof for the same phone and challenge differs at 127.0.0.1 and 127.0.0.2, and each
// equals Python's hmac over that address.
#include <gtest/gtest.h>

#include "../donnees/aide_dossier.h"
#include "../sortie/aide_sortie.h"
#include "aide_lien.h"
#include "aide_python.h"
#include "plateforme/reseau_udp_linux.h"
#include "plateforme/serveur_telephones.h"
#include "telecommande/ordres.h"
#include "telecommande/places_connexions.h"
#include "telecommande/preuve.h"

namespace telecommande {
namespace {

TEST(BonjourReseau, LaPreuveSuitLAdresseComposee) {
  std::string raison;
  if (!essai::entrer_espace_reseau_prive(raison)) GTEST_SKIP() << raison;
  ::DossierTemporaire dossier;
  const std::string jeton(64, 'e');
  auto etat = std::make_shared<Telecommande>(dossier.chemin() / kNomFichierTelephones,
                                             std::vector<Telephone>{{"0badcafe", "Salle", jeton, 1}}, nullptr);
  auto lien = std::make_shared<essai::LienNote>();
  plateforme::ReseauTelephonesLinux reseau;
  auto ecoute = reseau.ouvrir_ecoute("0.0.0.0", 47800);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<EcouteTelephones>>(ecoute));
  ASSERT_TRUE(std::get<0>(ecoute)->accepter_telephones(
      std::make_shared<PlacesConnexions>(),
      [etat, lien](const RequeteTelephone& r) { return executer_ordre(*etat, *lien, r); }));

  const std::string defi = "00112233445566778899aAbBcCdDeEfF";
  const std::vector<std::string> lignes = lignes_python(R"(
import hashlib, hmac, http.client, json
for adresse in ['127.0.0.1', '127.0.0.2']:
    c = http.client.HTTPConnection(adresse, 47800, timeout=30)
    c.request('GET', '/bonjour?tel=0badcafe&defi=)" + defi + R"(')
    r = c.getresponse()
    corps = json.loads(r.read())
    attendue = hmac.new(b')" + jeton + R"(', b'PC\n)" + defi + R"(\n' + adresse.encode(), hashlib.sha256).hexdigest()
    print(r.status, corps['appaire'], corps['preuve'], attendue)
)");
  ASSERT_EQ(lignes.size(), 2u);
  std::vector<std::string> preuves;
  for (const std::string& ligne : lignes) {
    std::istringstream l(ligne);
    std::string statut, appaire, preuve, attendue;
    l >> statut >> appaire >> preuve >> attendue;
    EXPECT_EQ(statut, "200");
    EXPECT_EQ(appaire, "False");
    EXPECT_EQ(preuve, attendue);
    preuves.push_back(preuve);
  }
  EXPECT_EQ(preuves[0], preuve_bonjour(jeton, defi, "127.0.0.1"));
  EXPECT_NE(preuves[0], preuves[1]);
}

}  // namespace
}  // namespace telecommande
