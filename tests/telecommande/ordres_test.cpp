// The order router, called directly as the server calls it: bodies, recognition, the greeting
// and its proof (against Python's hmac), pairing, and each route's arguments as the link
// receives them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../donnees/aide_dossier.h"
#include "aide_lien.h"
#include "aide_python.h"
#include "telecommande/ordres.h"
#include "telecommande/preuve.h"

namespace telecommande {
namespace {

using essai::LienNote;

// Has the 64-character length of the jetons that pairing hands out.
const std::string kJeton(64, 'a');

// A fresh router state for one case. The folder is declared before the state because members are
// built in that order and the state's path comes from it; it is also destroyed after the state.
// Both phones share one id on purpose, so the greeting's proof can show which of them is picked.
struct Essai {
  DossierTemporaire dossier;
  Telecommande etat{dossier.chemin() / kNomFichierTelephones,
                    {{"0badcafe", "Salle", kJeton, 1}, {"0badcafe", "Autre", std::string(64, 'b'), 2}},
                    nullptr};
  LienNote lien;

  // Calls the router directly, with no socket. Parameters come last here but third in the request.
  // The PC's address ends in .20 and the phone's in .77, so a mix-up of the two shows in the proof
  // or in the pairing note. Pass std::nullopt for a request without a jeton; leaving the argument
  // out sends a recognised one.
  ReponseTelephone envoyer(std::string methode, std::string chemin, std::string corps = "",
                           std::optional<std::string> jeton = kJeton, std::string parametres = "") {
    RequeteTelephone r{std::move(methode), std::move(chemin), std::move(parametres), std::move(corps),
                       "192.168.1.20", "192.168.1.77", std::move(jeton)};
    return executer_ordre(etat, lien, r);
  }
};

// Throws if the body is not JSON. Parsed comparison ignores the order of keys, so tests that care
// about order compare the raw text.
nlohmann::json corps_de(const ReponseTelephone& r) { return nlohmann::json::parse(r.corps); }

const nlohmann::json kOk = {{"ok", true}};

// Numbers out of range are brought to the nearest bound, not refused: volume 150 becomes 100,
// strobe speed 20 becomes 12, position 100000 becomes 86400 and force -1 becomes 0. A missing or
// mistyped required number gives 400. Other fields fall back: a numeric id becomes empty, a
// missing force becomes 1, and "joue":"oui" counts as false because it is text. For the rhythm's
// start, a missing or mistyped list differs from an empty one. Paths and methods match exactly,
// case and final slash included, and malformed JSON is refused even on GET.
TEST(Ordres, RoutesEtArguments) {
  const struct {
    const char* methode;
    const char* chemin;
    const char* corps;
    std::uint16_t statut;
    nlohmann::json reponse;
    // What the link must have noted, in order; empty where the order has to be refused before
    // reaching it.
    std::vector<std::string> appels;
  } cas[] = {
      {"GET", "/tout", "", 200, {{"version", 7}}, {"tout"}},
      {"GET", "/etat", "", 200, {{"general", 50.0}}, {"etat"}},
      {"POST", "/volume", R"({"valeur":150})", 200, kOk, {"volume 100.0"}},
      {"POST", "/volume", R"({"valeur":-3})", 200, kOk, {"volume 0.0"}},
      {"POST", "/volume", R"({"valeur":42.5})", 200, kOk, {"volume 42.5"}},
      {"POST", "/volume", R"({"valeur":"50"})", 400, {{"erreur", "Valeur manquante."}}, {}},
      {"POST", "/volume", "[1,2]", 400, {{"erreur", "Valeur manquante."}}, {}},
      {"POST", "/general", R"({"valeur":33})", 200, kOk, {"general 33.0"}},
      {"POST", "/general", "null", 400, {{"erreur", "Valeur manquante."}}, {}},
      {"POST", "/strobe", "{}", 200, kOk, {"strobe sans vitesse"}},
      {"POST", "/strobe", R"({"vitesse":20})", 200, kOk, {"strobe 12.0"}},
      {"POST", "/ambiance", R"({"id":"amb-1"})", 200, kOk, {"ambiance amb-1"}},
      {"POST", "/ambiance", R"({"id":5})", 200, kOk, {"ambiance "}},
      {"POST", "/eteindre", "", 200, kOk, {"eteindre oui"}},
      {"POST", "/eteindre", "7", 200, kOk, {"eteindre oui"}},
      {"POST", "/eteindre", R"({"eteint":false})", 200, kOk, {"eteindre non"}},
      {"POST", "/rotation", R"({"lampe":"l1","rotation":"r"})", 200, {{"allumee", true}, {"ok", true}}, {"rotation l1 r"}},
      {"POST", "/acte/ouvrir", R"({"id":"soiree:s:2"})", 200, kOk, {"ouvrir soiree:s:2"}},
      {"POST", "/acte/lecture", R"({"joue":"oui"})", 200, kOk, {"lecture non"}},
      {"POST", "/acte/lecture", R"({"joue":true})", 200, kOk, {"lecture oui"}},
      {"POST", "/acte/arret", "", 200, kOk, {"arret"}},
      {"POST", "/acte/aller", R"({"position":100000})", 200, kOk, {"aller 86400.0"}},
      {"POST", "/acte/aller", "{}", 400, {{"erreur", "Position manquante."}}, {}},
      {"POST", "/rythme/debut", R"({"lampes":"a"})", 200, kOk, {"rythme sans liste"}},
      {"POST", "/rythme/debut", "{}", 200, kOk, {"rythme sans liste"}},
      {"POST", "/rythme/debut", R"({"lampes":[]})", 200, kOk, {"rythme 0"}},
      {"POST", "/rythme/temps", "{}", 200, {{"actif", true}, {"ok", true}}, {"temps 1.0"}},
      {"POST", "/rythme/temps", R"({"force":7})", 200, {{"actif", true}, {"ok", true}}, {"temps 1.0"}},
      {"POST", "/rythme/temps", R"({"force":-1})", 200, {{"actif", true}, {"ok", true}}, {"temps 0.0"}},
      {"POST", "/rythme/signe", R"({"force":0.5})", 200, {{"actif", true}, {"ok", true}}, {"signe"}},
      {"POST", "/rythme/arret", "", 200, kOk, {"rythme arret"}},
      {"DELETE", "/etat", "", 404, {{"erreur", "Ordre inconnu."}}, {}},
      {"GET", "/volume", "", 404, {{"erreur", "Ordre inconnu."}}, {}},
      {"POST", "/tout", "", 404, {{"erreur", "Ordre inconnu."}}, {}},
      {"POST", "/volume/", R"({"valeur":1})", 404, {{"erreur", "Ordre inconnu."}}, {}},
      {"GET", "/Bonjour", "", 404, {{"erreur", "Ordre inconnu."}}, {}},
      {"GET", "/bonjour/", "", 404, {{"erreur", "Ordre inconnu."}}, {}},
      {"get", "/bonjour", "", 404, {{"erreur", "Ordre inconnu."}}, {}},
      {"GET", "/etat", "{", 400, {{"erreur", "Ordre illisible."}}, {}},
      {"GET", "/bonjour", "{} {}", 400, {{"erreur", "Ordre illisible."}}, {}},
  };
  for (const auto& c : cas) {
    // The link accumulates its calls, so each row needs its own.
    Essai e;
    const ReponseTelephone r = e.envoyer(c.methode, c.chemin, c.corps);
    const std::string nom = std::string(c.methode) + " " + c.chemin + " " + c.corps;
    EXPECT_EQ(r.statut, c.statut) << nom;
    EXPECT_EQ(corps_de(r), c.reponse) << nom;
    EXPECT_EQ(e.lien.appels, c.appels) << nom;
  }
}

TEST(Ordres, CleesDesReponsesEnOrdreDOctets) {
  Essai e;
  // Raw text is compared because parsed objects would be equal in any key order.
  EXPECT_EQ(e.envoyer("POST", "/rotation", R"({"lampe":"l"})").corps, R"({"allumee":true,"ok":true})");
  // Without a jeton, an unknown path gets the pairing message rather than "Ordre inconnu.", and
  // its accents stay plain UTF-8.
  EXPECT_EQ(e.envoyer("GET", "/autre", "", std::nullopt).corps,
            R"({"appairer":true,"erreur":"Ce téléphone n'est pas reconnu par le PC : refaites l'appairage."})");
}

// When the link refuses, its own text must reach the phone with status 409. The position is given
// for "/acte/aller" because an empty object would stop at 400 before the link is asked; the other
// routes reach it even with "{}".
TEST(Ordres, RefusDesOperations) {
  for (const auto& [chemin, corps] : std::vector<std::pair<std::string, std::string>>{
           {"/ambiance", R"({"id":"x"})"}, {"/acte/ouvrir", "{}"}, {"/acte/lecture", "{}"},
           {"/acte/aller", R"({"position":3})"}, {"/rythme/debut", "{}"}, {"/rotation", "{}"},
           {"/strobe", R"({"vitesse":3})"}}) {
    Essai e;
    e.lien.refus = "Un acte joue : il garde les lampes. Mettez-le en pause ou arrêtez-le d'abord.";
    const ReponseTelephone r = e.envoyer("POST", chemin, corps);
    EXPECT_EQ(r.statut, 409) << chemin;
    EXPECT_EQ(corps_de(r), (nlohmann::json{{"erreur", *e.lien.refus}})) << chemin;
  }
}

// Names over 64 characters and entries that are not text are dropped without using up a place,
// then the first 64 are kept. Of l0 to l69, the link receives l0 to l63.
TEST(Ordres, RythmeGardeLesNomsCourts) {
  nlohmann::json lampes = nlohmann::json::array();
  lampes.push_back(std::string(65, 'x'));
  lampes.push_back(3);
  for (int i = 0; i < 70; ++i) lampes.push_back("l" + std::to_string(i));
  Essai e;
  e.envoyer("POST", "/rythme/debut", nlohmann::json{{"lampes", lampes}}.dump());
  std::string attendu = "rythme 64";
  for (int i = 0; i < 64; ++i) attendu += " l" + std::to_string(i);
  EXPECT_EQ(e.lien.appels, std::vector<std::string>{attendu});
  // The boundary itself: a name of exactly 64 characters is kept.
  Essai limite;
  limite.envoyer("POST", "/rythme/debut", nlohmann::json{{"lampes", {std::string(64, 'y')}}}.dump());
  EXPECT_EQ(limite.lien.appels, std::vector<std::string>{"rythme 1 " + std::string(64, 'y')});
}

// Recognition comes before routing. DELETE on "/etat" gives 404 to a known phone but 401 here,
// whether the jeton is absent, empty or merely unknown. "/Bonjour" and "get" show that a near miss
// of the open greeting is not open.
TEST(Ordres, TelephoneInconnu) {
  for (const std::optional<std::string>& jeton : {std::optional<std::string>(), std::optional<std::string>(""),
                                                  std::optional<std::string>(std::string(64, 'c'))}) {
    for (const auto& [methode, chemin] : std::vector<std::pair<std::string, std::string>>{
             {"GET", "/etat"}, {"DELETE", "/etat"}, {"POST", "/volume"}, {"GET", "/Bonjour"}, {"get", "/bonjour"}}) {
      Essai e;
      const ReponseTelephone r = e.envoyer(methode, chemin, R"({"valeur":3})", jeton);
      EXPECT_EQ(r.statut, 401) << methode << chemin;
      EXPECT_EQ(corps_de(r), (nlohmann::json{{"appairer", true}, {"erreur", kNonReconnu}}));
      EXPECT_TRUE(e.lien.appels.empty());
    }
  }
}

// The greeting answers without a jeton, and "appaire" tells whether the one sent is recognised. A
// proof is added when "tel" names a known phone and "defi" has 16 to 128 hexadecimal digits of
// either case. Otherwise the answer simply lacks the key; it is not an error.
TEST(Ordres, Bonjour) {
  Essai e;
  const std::string defi16 = "0123456789abcDEF";
  EXPECT_EQ(corps_de(e.envoyer("GET", "/bonjour", "", std::nullopt)),
            (nlohmann::json{{"appaire", false}, {"feltanes", 1}, {"nom", "Salle"}, {"version", "0.14.5"}}));
  EXPECT_EQ(e.envoyer("GET", "/bonjour").corps, R"({"appaire":true,"feltanes":1,"nom":"Salle","version":"0.14.5"})");
  // Gives std::nullopt when the answer has no proof. Unlike envoyer, it sends no jeton by default.
  const auto preuve_pour = [&](std::string parametres, std::optional<std::string> jeton = std::nullopt) {
    const nlohmann::json c = corps_de(e.envoyer("GET", "/bonjour", "", jeton, parametres));
    return c.contains("preuve") ? std::optional<std::string>(c["preuve"]) : std::nullopt;
  };
  // Keyed with the jeton of the first phone bearing the id, over the PC's address.
  const std::string attendue = preuve_bonjour(kJeton, defi16, "192.168.1.20");
  EXPECT_EQ(preuve_pour("tel=0badcafe&defi=" + defi16), attendue);
  // Order is free, unknown names are ignored, and the first "tel" wins.
  EXPECT_EQ(preuve_pour("x=1&defi=" + defi16 + "&tel=0badcafe&tel=autre"), attendue);
  EXPECT_EQ(preuve_pour("tel=0badcafe&defi=" + defi16, std::string(64, 'b')), attendue);  // not the request's jeton
  EXPECT_EQ(preuve_pour("tel=0badcafe&defi=" + std::string(128, 'f')),
            preuve_bonjour(kJeton, std::string(128, 'f'), "192.168.1.20"));
  // Fifteen digits, one below the minimum; the next case has 129, one above the maximum.
  EXPECT_EQ(preuve_pour("tel=0badcafe&defi=" + defi16.substr(1)), std::nullopt);
  EXPECT_EQ(preuve_pour("tel=0badcafe&defi=" + std::string(129, 'f')), std::nullopt);
  // Still 16 characters long, so the "g" alone causes the refusal.
  EXPECT_EQ(preuve_pour("tel=0badcafe&defi=" + defi16.substr(1) + "g"), std::nullopt);
  EXPECT_EQ(preuve_pour("tel=inconnu&defi=" + defi16), std::nullopt);
  EXPECT_EQ(preuve_pour("tel&defi=" + defi16), std::nullopt);
  EXPECT_EQ(preuve_pour("defi=" + defi16), std::nullopt);
  // The key "preuve" falls between "nom" and "version".
  EXPECT_EQ(e.envoyer("GET", "/bonjour", "", std::nullopt, "tel=0badcafe&defi=" + defi16).corps,
            R"({"appaire":false,"feltanes":1,"nom":"Salle","preuve":")" + attendue + R"(","version":"0.14.5"})");
}

// Values are returned as sent: "%41+b" is not decoded, and what follows the first "=" is kept
// whole, so "tel=a=b" gives "a=b". A name without "=" is passed over in favour of a later one that
// has it. Absent and empty both give "", so callers cannot tell them apart.
TEST(Ordres, ParametresDeRequete) {
  const struct {
    const char* parametres;
    const char* nom;
    const char* attendu;
  } cas[] = {
      {"tel=a&defi=b", "defi", "b"}, {"tel=a=b", "tel", "a=b"},   {"tel&tel=x", "tel", "x"},
      {"tel", "tel", ""},           {"telx=1&tel=2", "tel", "2"}, {"tel=%41+b", "tel", "%41+b"},
      {"", "tel", ""},              {"tel=", "tel", ""},          {"&&tel=3", "tel", "3"},
  };
  for (const auto& c : cas) EXPECT_EQ(parametre_requete(c.parametres, c.nom), c.attendu) << c.parametres;
}

// The HMAC-SHA256 key is the jeton's 64 characters as text, not the 32 bytes they could spell. The
// message is "PC", the challenge and the address, separated by newlines, with the challenge's
// letter case kept. Random lengths cover 16 to 128.
TEST(Preuve, VautLeHmacDePython) {
  const std::vector<std::string> lignes = lignes_python(R"(
import hmac, hashlib, random
r = random.Random(7)
for _ in range(200):
    jeton = ''.join(r.choice('0123456789abcdef') for _ in range(64))
    defi = ''.join(r.choice('0123456789abcdefABCDEF') for _ in range(r.randrange(16, 129)))
    adresse = r.choice(['127.0.0.1', '192.168.1.%d' % r.randrange(256), 'fe80::1', ''])
    p = hmac.new(jeton.encode(), b'PC\n' + defi.encode() + b'\n' + adresse.encode(), hashlib.sha256).hexdigest()
    print(jeton, defi, adresse or '-', p)
)");
  ASSERT_EQ(lignes.size(), 200u);
  for (const std::string& ligne : lignes) {
    std::istringstream l(ligne);
    std::string jeton, defi, adresse, attendue;
    l >> jeton >> defi >> adresse >> attendue;
    // The script prints "-" for an empty address, because >> skips blanks and would otherwise read
    // the proof as the address.
    if (adresse == "-") adresse.clear();
    EXPECT_EQ(preuve_bonjour(jeton, defi, adresse), attendue) << ligne;
  }
  // Same jeton and challenge: a change of address alone must change the proof.
  EXPECT_NE(preuve_bonjour(kJeton, std::string(16, '0'), "127.0.0.1"),
            preuve_bonjour(kJeton, std::string(16, '0'), "127.0.0.2"));
}

// The steps depend on each other: the wrong try must leave the code usable, the good try consumes
// it, and the jeton it returns is then used until the phone is removed.
TEST(Ordres, Appairage) {
  Essai e;
  // Must come first: the next line dereferences the optional code.
  e.etat.faire_code();
  const std::string code = *e.etat.etat().code;
  // A code sent as a number is a wrong code: a try is counted. A code may begin with zeros,
  // which a JSON number cannot.
  const std::string en_nombre = std::to_string(std::stoul(code));
  // No jeton is sent, since a phone that is pairing has none yet.
  const ReponseTelephone nombre = e.envoyer("POST", "/appairer", R"({"code":)" + en_nombre + "}", std::nullopt);
  EXPECT_EQ(nombre.statut, 403);
  EXPECT_EQ(corps_de(nombre), (nlohmann::json{{"erreur", kMauvaisCode}}));
  // The space before the code is tolerated, and the name loses its leading spaces and control
  // character, as the link's note below shows.
  const ReponseTelephone r =
      e.envoyer("POST", "/appairer", nlohmann::json{{"code", " " + code}, {"nom", "  Essai\x01"}}.dump(), std::nullopt);
  ASSERT_EQ(r.statut, 200) << r.corps;
  const nlohmann::json c = corps_de(r);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c["id"].get<std::string>().size(), 8u);
  const std::string jeton = c["jeton"];
  EXPECT_EQ(jeton.size(), 64u);
  // A single note also proves that the failed try told the link nothing. The address is the
  // phone's, not the PC's.
  EXPECT_EQ(e.lien.appels, std::vector<std::string>{"appaire Essai 192.168.1.77"});
  EXPECT_EQ(e.envoyer("GET", "/etat", "", jeton).statut, 200);
  EXPECT_EQ(corps_de(e.envoyer("GET", "/bonjour", "", jeton))["appaire"], true);
  // The code is used up.
  const ReponseTelephone encore = e.envoyer("POST", "/appairer", nlohmann::json{{"code", code}}.dump(), std::nullopt);
  EXPECT_EQ(encore.statut, 403);
  EXPECT_EQ(corps_de(encore), (nlohmann::json{{"erreur", kPasDeCode}}));
  // A phone removed on the PC is no longer obeyed.
  EXPECT_EQ(e.etat.retirer(c["id"].get<std::string>()), std::nullopt);
  EXPECT_EQ(e.envoyer("GET", "/etat", "", jeton).statut, 401);
}

TEST(Ordres, AppairageDontLeFichierNeSEcritPas) {
  Essai e;
  // A directory occupies the name under which the new file is written, so saving fails whatever
  // the user's rights.
  std::filesystem::create_directory(e.dossier.chemin() / "telecommande.json.nouveau");
  e.etat.faire_code();
  const std::string code = *e.etat.etat().code;
  const ReponseTelephone r = e.envoyer("POST", "/appairer", nlohmann::json{{"code", code}}.dump(), std::nullopt);
  EXPECT_EQ(r.statut, 403);
  // The rest of the message is the cause of the failure, so the start alone is compared.
  EXPECT_TRUE(corps_de(r)["erreur"].get<std::string>().starts_with("Enregistrement impossible : "));
  // A pairing that could not be saved is not announced, and the phone is not kept in memory
  // either: the two initial ones remain.
  EXPECT_TRUE(e.lien.appels.empty());
  EXPECT_EQ(e.etat.etat().telephones.size(), 2u);
  EXPECT_EQ(e.etat.etat().code, std::nullopt);  // the code stays used up
}

}  // namespace
}  // namespace telecommande
