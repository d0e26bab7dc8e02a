// The end of the run and the document: the real core with a phone server whose router the test
// calls as the server's connection threads do, and a real data folder.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>

#include "aide_coeur.h"
#include "aide_dossier.h"
#include "donnees/lecture_donnees.h"
#include "telecommande/reseau_telephones.h"

namespace {

// Phone sockets that open nothing: the listener keeps the router it is given, the discovery is
// refused.
class ReseauSansPrises final : public telecommande::ReseauTelephones {
 public:
  std::variant<std::unique_ptr<telecommande::EcouteTelephones>, std::string> ouvrir_ecoute(const std::string&,
                                                                                         std::uint16_t) override {
    return std::make_unique<Ecoute>(*this);
  }
  std::variant<std::unique_ptr<telecommande::SocketDecouverte>, std::string> relier_decouverte(const std::string&,
                                                                                             std::uint16_t) override {
    return std::string("pas de découverte ici");
  }

  // One request of a phone, as a connection's thread hands it to the router.
  telecommande::ReponseTelephone demander(const telecommande::RequeteTelephone& r) {
    std::optional<telecommande::Traitant> t;
    {
      std::lock_guard garde(verrou_);
      t = traitant_;
    }
    return t ? (*t)(r) : telecommande::ReponseTelephone{503, ""};
  }

 private:
  class Ecoute final : public telecommande::EcouteTelephones {
   public:
    explicit Ecoute(ReseauSansPrises& r) : reseau_(r) {}
    bool accepter_telephones(std::shared_ptr<telecommande::PlacesConnexions>, telecommande::Traitant t) override {
      std::lock_guard garde(reseau_.verrou_);
      reseau_.traitant_ = std::move(t);
      return true;
    }

   private:
    ReseauSansPrises& reseau_;
  };

  std::mutex verrou_;
  std::optional<telecommande::Traitant> traitant_;
};

telecommande::RequeteTelephone requete(std::string chemin, const nlohmann::json& corps,
                                       std::optional<std::string> jeton = std::nullopt) {
  return {"POST", std::move(chemin), "", corps.dump(), "127.0.0.1", "127.0.0.1", std::move(jeton)};
}

class FinDuProgramme : public ::testing::Test {
 protected:
  FinDuProgramme() : reseau(std::make_shared<ReseauSansPrises>()), coeur(dossier.chemin(), services()) {}

  appli::ServicesPlateforme services() {
    appli::ServicesPlateforme s;
    s.reseau_telephones = reseau;
    return s;
  }

  // A phone paired with the code the settings page shows; its jeton.
  std::string appairer() {
    coeur.appeler("telecommande_code");
    const std::string code = coeur.appeler("telecommande_etat").valeur()["code"];
    const auto r = reseau->demander(requete("/appairer", {{"code", code}, {"nom", "Salle"}}));
    EXPECT_EQ(r.statut, 200) << r.corps;
    return nlohmann::json::parse(r.corps)["jeton"];
  }

  void ordre(const std::string& chemin, double valeur, const std::string& jeton) {
    const auto r = reseau->demander(requete(chemin, {{"valeur", valeur}}, jeton));
    ASSERT_EQ(r.statut, 200) << r.corps;
  }

  std::optional<donnees::Donnees> sur_disque() const {
    const std::filesystem::path f = dossier.chemin() / "donnees.json";
    if (!std::filesystem::exists(f)) return std::nullopt;
    return donnees::lire_donnees(contenu(f));
  }

  DossierTemporaire dossier;
  std::shared_ptr<ReseauSansPrises> reseau;
  CoeurEssai coeur;
};

// A page polls, so it is the one to save what phones change; it ends before saving a master
// level answered "ok": the end of the run writes it, and every phone's change after it at once.
TEST_F(FinDuProgramme, CeQuUnTelephoneAChangeSansSauvegardeEstEcrit) {
  const std::string jeton = appairer();
  ASSERT_TRUE(coeur.appeler("apercu").succes);
  ordre("/general", 61, jeton);
  const auto avant = sur_disque();
  EXPECT_TRUE(!avant || avant->general != 61.0f) << "written while a page saves";
  coeur.finir();
  ASSERT_TRUE(sur_disque());
  EXPECT_EQ(sur_disque()->general, 61.0f);
  ordre("/volume", 33, jeton);
  EXPECT_EQ(sur_disque()->volume, 33.0f);
}

}  // namespace
