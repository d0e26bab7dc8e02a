// The box choice: reading rules, the file text, safe writing, dated copies and set-aside
// files that never replace anything, and the reading at start.
#include <gtest/gtest.h>

#include <fstream>

#include "aide_sortie.h"
#include "commun/temps.h"
#include "sortie/choix_actif.h"
#include "sortie/choix_boitier.h"
#include "sortie/sortie_boitier.h"

using namespace sortie;
namespace fs = std::filesystem;
using essai::fichiers;

namespace {
// Binary mode keeps the bytes as given, and the temporary stream closes at the end of the
// statement, so the file is complete before the code under test opens it.
void ecrire(const fs::path& p, std::string_view t) { std::ofstream(p, std::ios::binary) << t; }
std::string lire(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}
}  // namespace

TEST(ChoixBoitier, Lecture) {
  ChoixBoitier sans = lire_choix_boitier(std::string_view(R"({"modele": "sans"})"));
  EXPECT_EQ(sans.version, 0u);
  EXPECT_EQ(sans.modele, "sans");
  // A key that is absent leaves its field at zero or empty, the version included: 0 here means
  // that the text gave none.
  EXPECT_EQ(sans, (ChoixBoitier{0, "sans", "", "", "", 0, "", "", ""}));
  // An unknown key is skipped with its whole value, however nested, and the keys after it are
  // still read.
  EXPECT_EQ(lire_choix_boitier(std::string_view(R"({"couleur": [1, {"a": 2}], "port": "/dev/ttyUSB0"})")).port,
            "/dev/ttyUSB0");
  // Blanks around the object are allowed. 32768 fits the 16-bit field, so reading accepts it; the
  // limit of 32767 is kept by verifier_choix_boitier, not here.
  EXPECT_EQ(lire_choix_boitier(std::string_view(" \n{\"univers\": 32768}\n\t")).univers, 32768);
  // An array is read by position, in the order of the fields: version, then modele. A shorter one
  // leaves the remaining fields at their defaults, down to the empty array.
  ChoixBoitier tableau = lire_choix_boitier(std::string_view(R"([1, "sans"])"));
  EXPECT_EQ(tableau.version, 1u);
  EXPECT_EQ(tableau.modele, "sans");
  EXPECT_EQ(lire_choix_boitier(std::string_view("[]")), ChoixBoitier{});
  EXPECT_EQ(lire_choix_boitier(nlohmann::json{{"modele", "art-net"}, {"univers", 3}}).univers, 3);
  // Each of these must throw rather than give a half-read choice: a null or a number where text
  // belongs, a number that is negative, fractional or too large (4294967296 is one past 32 bits),
  // a key given twice, ten items for nine fields, text after the object, and a text with no object
  // or array.
  for (const char* faux :
       {R"({"modele": null})", R"({"univers": 70000})", R"({"univers": -1})", R"({"version": 1.5})",
        R"({"port": "a", "port": "b"})", R"([1, "sans", "", "", "", 0, "", "", "", ""])", R"([1, 2])", R"({} x)",
        "", "  ", R"("sans")", R"({"version": 4294967296})"})
    EXPECT_ANY_THROW(lire_choix_boitier(std::string_view(faux))) << faux;
}

TEST(ChoixBoitier, TexteDuFichier) {
  // The file has its keys in alphabetical order, a two-space indent and no newline at the end.
  // With no model, only modele and version are written.
  EXPECT_EQ(texte_choix_boitier(nouveau_choix_boitier("")), "{\n  \"modele\": \"\",\n  \"version\": 1\n}");
  ChoixBoitier usb = nouveau_choix_boitier("enttec-dmx-usb-pro");
  usb.port = "/dev/ttyUSB0";
  usb.serie = "EN12\"34";
  usb.univers = 9;  // never written for a USB box
  usb.confirme = "2025-10-23";
  EXPECT_EQ(texte_choix_boitier(usb),
            "{\n  \"confirme\": \"2025-10-23\",\n  \"modele\": \"enttec-dmx-usb-pro\",\n  \"port\": \"/dev/ttyUSB0\",\n"
            "  \"serie\": \"EN12\\\"34\",\n  \"version\": 1\n}");
  // For a network box univers is written even when it is 0, since 0 is a real universe, while the
  // empty identite and confirme are left out.
  ChoixBoitier reseau = nouveau_choix_boitier("art-net");
  reseau.adresse = "192.168.1.20";
  reseau.nom = "Noeud";
  EXPECT_EQ(texte_choix_boitier(reseau),
            "{\n  \"adresse\": \"192.168.1.20\",\n  \"modele\": \"art-net\",\n  \"nom\": \"Noeud\",\n"
            "  \"univers\": 0,\n  \"version\": 1\n}");
  // The fields left out of the file come back as empty, so the round trip gives an equal choice.
  EXPECT_EQ(lire_choix_boitier(std::string_view(texte_choix_boitier(reseau))), reseau);
  std::string vue;
  // Unlike the file, the view carries all nine fields, empty ones too, on one line and in the
  // order of the struct.
  ecrire_choix_boitier_vue(nouveau_choix_boitier(""), vue);
  EXPECT_EQ(vue, R"({"version":1,"modele":"","port":"","serie":"","adresse":"","univers":0,"nom":"","identite":"","confirme":""})");
}

TEST(ChoixBoitier, EcritureEtCopiesDatees) {
  essai::DossierTemporaire d;
  fs::path dossier = d.chemin() / "donnees";
  // The folder "donnees" does not exist yet, so the write has to create it. These functions return
  // an empty optional on success and a reason on failure, hence ASSERT_FALSE.
  ASSERT_FALSE(ecrire_choix_boitier(dossier, nouveau_choix_boitier("sans")));
  EXPECT_EQ(fichiers(dossier), std::vector<std::string>{"boitier.json"});
  EXPECT_EQ(lire_choix_boitier(std::string_view(lire(dossier / "boitier.json"))).modele, "sans");

  // Two "avant" copies and two set-aside files in the same second get the counter 2.
  std::string s = std::to_string(commun::secondes_unix());
  ASSERT_FALSE(garder_choix_avant(dossier));
  ASSERT_FALSE(garder_choix_avant(dossier));
  auto noms = fichiers(dossier);
  // The copy with the counter comes first because '-' sorts before '.'. The exact names hold only
  // if both copies fell in the second read into s, so a clock tick skips the check instead of
  // failing the test.
  if (noms.size() == 3 && noms[0] == "boitier.avant-" + s + "-2.json") {
    EXPECT_EQ(noms[1], "boitier.avant-" + s + ".json");
    EXPECT_EQ(lire(dossier / noms[0]), lire(dossier / "boitier.json"));
  } else {
    GTEST_LOG_(INFO) << "the second changed between the copies";
  }
  fs::path prevu = nom_date_libre(dossier, "boitier.avant");
  EXPECT_FALSE(fs::exists(prevu));
  // Setting aside moves the file instead of copying it, which leaves the next call with no
  // boitier.json to copy.
  ASSERT_FALSE(mettre_choix_de_cote(dossier));
  EXPECT_FALSE(fs::exists(dossier / "boitier.json"));
  EXPECT_TRUE(garder_choix_avant(dossier) == std::nullopt);  // nothing to copy: no failure
}

TEST(ChoixBoitier, EcritureImpossible) {
  essai::DossierTemporaire d;
  ecrire(d.chemin() / "fichier", "x");
  // The parent of the folder is a regular file, so the folder cannot be made, whatever rights the
  // test runs with.
  auto echec = ecrire_choix_boitier(d.chemin() / "fichier" / "sous", nouveau_choix_boitier("sans"));
  ASSERT_TRUE(echec);
  EXPECT_FALSE(echec->empty());
}

TEST(ChoixBoitier, LectureAuDemarrage) {
  essai::DossierTemporaire d;
  const fs::path f = d.chemin() / "boitier.json";
  // No file: "origine" when the document has lamps, else nothing chosen; written at once.
  EXPECT_EQ(lire_choix_au_demarrage(d.chemin(), true), nouveau_choix_boitier("origine"));
  EXPECT_EQ(lire(f), "{\n  \"modele\": \"origine\",\n  \"version\": 1\n}");
  fs::remove(f);
  EXPECT_EQ(lire_choix_au_demarrage(d.chemin(), false), nouveau_choix_boitier(""));
  EXPECT_EQ(lire(f), "{\n  \"modele\": \"\",\n  \"version\": 1\n}");
  // A newer version is used as read.
  ecrire(f, R"({"modele": "art-net", "version": 2})");
  EXPECT_EQ(lire_choix_au_demarrage(d.chemin(), true).version, 2u);
  // Not a valid choice: set aside, replaced by the empty choice.
  ecrire(f, "{\"modele\": null}");
  // The document has lamps, yet the result is the empty choice: "origine" is only for a folder
  // with no file at all.
  EXPECT_EQ(lire_choix_au_demarrage(d.chemin(), true), nouveau_choix_boitier(""));
  auto noms = fichiers(d.chemin());
  ASSERT_EQ(noms.size(), 2u);
  // "illisible" sorts before "json", so the file set aside is the first name. Its bytes must be
  // the ones that were refused.
  EXPECT_EQ(noms[0].rfind("boitier.illisible-", 0), 0u);
  EXPECT_EQ(lire(d.chemin() / noms[0]), "{\"modele\": null}");
  EXPECT_EQ(lire(f), "{\n  \"modele\": \"\",\n  \"version\": 1\n}");
}

TEST(ChoixBoitier, IllisibleAuDemarrageLaisseLeFichier) {
  essai::DossierTemporaire d;
  fs::create_directory(d.chemin() / "boitier.json");  // opens, but cannot be read
  auto debut = std::chrono::steady_clock::now();
  // A read that fails says nothing about the content, so the entry is neither set aside nor
  // overwritten, unlike a file that was read and found invalid.
  EXPECT_EQ(lire_choix_au_demarrage(d.chemin(), true), nouveau_choix_boitier(""));
  EXPECT_GE(std::chrono::steady_clock::now() - debut, std::chrono::milliseconds(200));  // three reads
  EXPECT_TRUE(fs::is_directory(d.chemin() / "boitier.json"));
  EXPECT_EQ(fichiers(d.chemin()).size(), 1u);
}

TEST(ChoixActif, Generation) {
  ChoixActif r;
  r.choixGarde = nouveau_choix_boitier("art-net");
  r.choixGarde.adresse = "10.0.0.5";
  ChoixBoitier meme = r.choixGarde;
  meme.nom = "autre nom";
  meme.confirme = "2025-01-01";
  // The second argument replaces the saved choice and the third the trial; nullopt leaves the
  // saved choice alone but ends a trial.
  poser_choix_actif(r, std::nullopt, meme);  // a trial that changes only name and date
  EXPECT_EQ(r.generation, 0u);
  EXPECT_TRUE(r.choixEssai);
  ChoixBoitier autre = meme;
  autre.univers = 1;
  poser_choix_actif(r, std::nullopt, autre);
  EXPECT_EQ(r.generation, 1u);
  // The effective choice goes back from universe 1 to the saved universe 0, which is a change of
  // box settings and so counts once more.
  poser_choix_actif(r, std::nullopt, std::nullopt);  // the trial ends
  EXPECT_EQ(r.generation, 2u);
  EXPECT_EQ(r.effectif().univers, 0);
}

TEST(ChoixActif, ChoisirPilote) {
  Catalogue c = catalogue_integre();
  // Folds both outcomes into one string: the name of the state when there is nothing to open, or
  // "demande" and the driver family when there is.
  auto etat = [&](ChoixBoitier ch) {
    auto r = choisir_pilote(ch, c, 250000);
    return std::holds_alternative<EtatBoitier>(r) ? std::string(nom_etat_boitier(std::get<EtatBoitier>(r)))
                                                  : "demande " + std::get<DemandeOuverture>(r).famille;
  };
  ChoixBoitier recent = nouveau_choix_boitier("enttec-dmx-usb-pro");
  // The model is a known one, so "inconnu" can only come from the version being above 1.
  recent.version = 2;
  EXPECT_EQ(etat(recent), "inconnu");
  EXPECT_EQ(etat(nouveau_choix_boitier("")), "aChoisir");
  EXPECT_EQ(etat(nouveau_choix_boitier("sans")), "sans");
  EXPECT_EQ(etat(nouveau_choix_boitier("origine")), "demande dmx-usb-pro");
  EXPECT_EQ(etat(nouveau_choix_boitier("inexistant")), "inconnu");
  EXPECT_EQ(etat(nouveau_choix_boitier("enttec-open-dmx")), "inconnu");
  EXPECT_EQ(etat(nouveau_choix_boitier("art-net")), "demande art-net");
  ChoixBoitier propre = nouveau_choix_boitier("eurolite-pro");
  auto d = std::get<DemandeOuverture>(choisir_pilote(propre, c, 115200));
  EXPECT_TRUE(d.idsExclusifs);
  EXPECT_EQ(d.vitesse, 115200u);
  // The request points at the caller's choice instead of copying it, so that choice must outlive
  // the request. The temporaries below are fine only because the field is read within the same
  // expression.
  EXPECT_EQ(d.choix, &propre);
  EXPECT_FALSE(std::get<DemandeOuverture>(choisir_pilote(nouveau_choix_boitier("enttec-dmx-usb-pro"), c, 1)).idsExclusifs);
  EXPECT_EQ(std::get<DemandeOuverture>(choisir_pilote(nouveau_choix_boitier("origine"), c, 1)).modele, nullptr);
}
