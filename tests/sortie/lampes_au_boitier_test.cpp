// The lamp commands end to end: the whole core with its setup, a room of two lamps, and a USB
// box on a pty. What `appliquer` and `eteindre` ask reaches the box's bytes at the lamps'
// addresses, and `apercu` reports the colours sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "aide_sortie.h"
#include "appli/coeur.h"
#include "plateforme/reseau_udp_linux.h"

using namespace std::chrono_literals;
using Horloge = std::chrono::steady_clock;

namespace {

struct Reponse {
  bool succes = false;
  std::string texte;
};

class HoteMuet final : public appli::Hote {
 public:
  bool emettre(std::string_view, std::string) override { return true; }
  void quitter(int) override {}
};

// The channels of a message, channel 1 first.
sortie::Trame trame_de(const sortie::MessageUsbPro& m) {
  sortie::Trame t;
  std::copy_n(m.begin() + 5, 512, t.begin());
  return t;
}

// An RGB lamp "a" at 1 (red, green, blue) and a PAR "p" at 10 (intensity, red, green, blue,
// white, strobe, effect, effect speed).
constexpr const char* kDocument =
    R"({"version":2,"lampes":[{"id":"a","nom":"Projecteur","profil":"rgb3","adresse":1},)"
    R"({"id":"p","nom":"PAR","profil":"par","adresse":10}]})";

class LampesAuBoitier : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("FELTANES_ECOUTE", "127.0.0.1", 1);
    boitier = std::make_unique<essai::BoitierPty>(dossier.chemin() / "ttyUSB-essai");
    ports->poser({sortie::PortUsb{boitier->chemin().string(), "A1B2C3D4", 0x0403, 0x6001}});
    std::ofstream(dossier.chemin() / "donnees.json") << kDocument;
    appli::ServicesPlateforme services{ports, std::make_shared<plateforme::ReseauUdpLinux>(),
                                       [] { return std::optional<std::string>(); }, nullptr, nullptr, nullptr,
                                       nullptr, nullptr};
    coeur = appli::creer_coeur(std::move(services));
    ASSERT_EQ(coeur->preparer(hote, dossier.chemin()), std::nullopt);
  }
  void TearDown() override {
    if (coeur) coeur->traiter_fin();
  }

  Reponse appeler(std::string_view nom, const nlohmann::json& arguments) {
    Reponse r{false, "<pas de réponse>"};
    coeur->repondre_commande(nom, arguments.dump(), [&](bool succes, std::string texte) { r = {succes, texte}; });
    return r;
  }
  Reponse appliquer(std::uint8_t r, std::uint8_t v, std::uint8_t b) {
    const nlohmann::json reglage = {{"allumee", true}, {"couleur", {r, v, b, 0}}, {"force", 100}};
    return appeler("appliquer", {{"scene", {{"a", reglage}, {"p", reglage}}}, {"fondu", 0}});
  }

  // The first message that came at or after `depuis` and satisfies `voulu`, waiting at most
  // `delai`; its arrival time, or none.
  template <class F>
  std::optional<Horloge::time_point> attendre(Horloge::time_point depuis, std::chrono::milliseconds delai, F voulu) {
    const auto fin = Horloge::now() + delai;
    std::size_t vus = 0;
    while (Horloge::now() < fin) {
      const auto messages = boitier->messages();
      for (; vus < messages.size(); ++vus)
        if (messages[vus].quand >= depuis && voulu(trame_de(messages[vus].message))) return messages[vus].quand;
      std::this_thread::sleep_for(2ms);
    }
    return std::nullopt;
  }
  static bool couleurs(const sortie::Trame& t, std::uint8_t r, std::uint8_t v, std::uint8_t b) {
    return t[0] == r && t[1] == v && t[2] == b && t[9] == 255 && t[10] == r && t[11] == v && t[12] == b &&
           t[13] == 0;
  }

  essai::DossierTemporaire dossier;
  std::shared_ptr<essai::PortsEssai> ports = std::make_shared<essai::PortsEssai>();
  std::unique_ptr<essai::BoitierPty> boitier;
  HoteMuet hote;
  std::unique_ptr<appli::Coeur> coeur;
};

}  // namespace

TEST_F(LampesAuBoitier, AppliquerEteindreEtApercu) {
  ASSERT_GE(boitier->attendre_messages(1, 3s), 1u) << "the output found the box";

  // Light the room in blue first: it starts dark and comes out of the blackout over 1 s.
  ASSERT_TRUE(appliquer(0, 0, 255).succes);
  ASSERT_TRUE(attendre(Horloge::now(), 3s, [](const sortie::Trame& t) { return couleurs(t, 0, 0, 255); }));

  // Red with no fade: the box gets it at the lamps' addresses within 100 ms.
  ASSERT_TRUE(appliquer(255, 0, 0).succes);
  const auto repondu = Horloge::now();
  const auto rouge = attendre(repondu, 1s, [](const sortie::Trame& t) { return couleurs(t, 255, 0, 0); });
  ASSERT_TRUE(rouge.has_value());
  EXPECT_LE(*rouge - repondu, 100ms);

  const Reponse a = appeler("apercu", nlohmann::json::object());
  ASSERT_TRUE(a.succes);
  const nlohmann::json apercu = nlohmann::json::parse(a.texte);
  EXPECT_EQ(apercu["boitierCode"], "branche");
  EXPECT_EQ(apercu["branche"], true);
  EXPECT_EQ(apercu["eteint"], false);
  EXPECT_EQ(a.texte.find(R"({"boitier":"Boîtier branché ()"), 0u) << a.texte;
  EXPECT_NE(a.texte.find(R"("lampes":[{"id":"a","couleur":[255,0,0],"force":1.0,"zones":[],"x":null,"y":null},)"
                         R"({"id":"p","couleur":[255,0,0],"force":1.0,"zones":[],"x":null,"y":null}])"),
            std::string::npos)
      << a.texte;

  // Blackout: the channels the blackout acts on go to zero: the RGB lamp's colours, the
  // PAR's intensity (its colour channels keep their values behind it).
  ASSERT_TRUE(appeler("eteindre", {{"eteint", true}}).succes);
  const auto noir = attendre(Horloge::now(), 3s, [](const sortie::Trame& t) {
    return t[0] == 0 && t[1] == 0 && t[2] == 0 && t[9] == 0 && t[10] == 255;
  });
  ASSERT_TRUE(noir.has_value());
  const nlohmann::json eteint = nlohmann::json::parse(appeler("apercu", nlohmann::json::object()).texte);
  EXPECT_EQ(eteint["eteint"], true);
  EXPECT_EQ(eteint["lampes"][0]["couleur"], nlohmann::json::parse("[0,0,0]"));
  EXPECT_EQ(eteint["lampes"][1]["force"], 0.0);
}
