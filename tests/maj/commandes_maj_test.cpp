// The two update commands through the program's dispatcher, against a local HTTPS update
// server (python's http.server with ssl on 127.0.0.1, certificates of a test authority that
// libcurl trusts only inside this test program's private mount namespace) and the real
// libcurl client.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "../son/aide_pulse.h"
#include "../spectacle/aide_theatre.h"
#include "aide_maj.h"
#include "appli/appli.h"
#include "appli/application.h"
#include "appli/garde_lampes.h"
#include "commandes/maj.h"
#include "maj/actualiseur.h"
#include "maj/attente.h"
#include "moteur/moteur.h"
#include "moteur/moteur_partage.h"
#include "plateforme/client_https_curl.h"

namespace maj {
namespace {

using namespace essai_maj;
using nlohmann::json;
using namespace std::chrono_literals;

// The test server's answers and the updater's endpoint are both built from this path, so a feed
// put there with `repondre` is the one that a check asks for.
constexpr const char* kFlux = "/orvanel/latest.json";

using Reponse = essai::Appelee;

// The program's dispatcher on the show's stage (two lamps, a data folder of its own, the
// music on `demon` or no sound), with the pending release and an updater whose only endpoint
// is the test server's feed.
class Banc {
 public:
  // The default executable path is enough for tests that only check for a release. A test that
  // installs passes a path inside a real layout, since that path is what tells the updater where
  // it runs from.
  explicit Banc(ReglagesMaj reglages, fs::path executable = "/nulle-part/bin/orvanel",
                const essai::DemonPulse* demon = nullptr)
      : theatre_(demon) {
    // The bench keeps its own share of the same object, so `attente()` reads what the commands
    // left pending without going through a command. This is done in the body because `attente_` is
    // declared after `theatre_` and does not exist yet while `theatre_` is being built.
    theatre_.application().enregistrer(attente_);
    // Short limits: a silent server is given up in about a second.
    LimitesMaj limites;
    // The feed also gets an overall limit, just below. For the package only the connection and
    // slowness limits are shortened, and the stalled download test counts on the second one.
    limites.flux.connexion = limites.flux.lenteur = 2s;
    limites.flux.totale = 3s;
    limites.paquet.connexion = limites.paquet.lenteur = 2s;
    // 0.14.5 is the running version of every bench: the versions offered in the tests are higher
    // or lower than this one. The literal is a valid version, so the result can be dereferenced
    // directly.
    theatre_.application().enregistrer(std::make_shared<Actualiseur>(std::move(reglages), *lire_version("0.14.5"),
                                                                     std::make_shared<plateforme::ClientHttpsCurl>(),
                                                                     std::move(executable), limites));
  }

  Reponse appeler(std::string_view nom, const json& arguments = json::object()) {
    return theatre_.appeler(nom, arguments);
  }

  // The version of the pending release as text, or nothing when none is pending. The text is made
  // while the lock is held, so the caller gets a value of its own and keeps no lock that a later
  // command would wait for.
  std::optional<std::string> attente() {
    const auto p = attente_->publication.verrouiller();
    if (!*p) return std::nullopt;
    return (*p)->version.texte();
  }

  essai::Theatre& theatre() { return theatre_; }
  appli::Appli& appli() { return theatre_.appli(); }
  std::vector<int> codes_de_sortie() { return theatre_.hote.codes_de_sortie(); }

 private:
  essai::Theatre theatre_;
  std::shared_ptr<Attente> attente_ = std::make_shared<Attente>();
};

// The settings of an updater whose endpoint is the server's feed.
ReglagesMaj reglages(const ServeurFlux& serveur, const std::string& cle) {
  ReglagesMaj r;
  r.adresses = {serveur.adresse(kFlux)};
  r.cle_publique = cle;
  return r;
}

// A feed with a single platform. The default address and signature only fill their fields: a check
// downloads nothing, so they are never used by tests that stop at `maj_verifier`. Tests that
// install pass real ones.
json flux(const std::string& version, json notes = nullptr, const std::string& url = "https://127.0.0.1:1/p.tar.xz",
          const std::string& signature = "c2ln") {
  json f = {{"version", version}, {"platforms", {{"linux-x86_64", {{"url", url}, {"signature", signature}}}}}};
  // Null notes leave the key out altogether, which gives the tests a feed without notes rather
  // than one whose notes are null.
  if (!notes.is_null()) f["notes"] = notes;
  return f;
}

// The server sends "corps" as it stands, so the feed is turned into text here and travels as a
// string inside the scenario's own JSON.
json reponse_json(const json& corps, int statut = 200) { return {{"statut", statut}, {"corps", corps.dump()}}; }

// Each test gets its own server and key pair, so the list of requests starts empty and a test can
// assert that nothing was asked.
class Verifier : public ::testing::Test {
 protected:
  ServeurFlux serveur_;
  DossierEssai cles_;
  // Made by running minisign in `cles_`, which must therefore be declared before it.
  std::string cle_ = faire_cle(cles_.chemin()).reglage;
};

// A single bench goes through the rows in order, and the order matters: the third row runs while
// 0.15.0 is pending from the second, so its "null" answer must also withdraw that release.
TEST_F(Verifier, seule_une_version_plus_haute_est_proposee) {
  struct Cas {
    const char* version;
    const char* reponse;
  };
  // Against 0.14.5, a beta of 0.15.0 is higher, while 0.14.5-rc.1 is lower because a pre-release
  // comes before its release. A leading "v" is accepted in the feed but dropped from the answer.
  const Cas cas[] = {
      {"0.15.0-beta.1", R"({"version":"0.15.0-beta.1","notes":"Nouveautés"})"},
      {"v0.15.0", R"({"version":"0.15.0","notes":"Nouveautés"})"},
      {"0.14.5", "null"},
      {"0.14.4", "null"},
      {"0.14.5-rc.1", "null"},
  };
  Banc banc(reglages(serveur_, cle_));
  for (const Cas& c : cas) {
    serveur_.repondre(kFlux, reponse_json(flux(c.version, "Nouveautés")));
    const Reponse r = banc.appeler("maj_verifier");
    EXPECT_TRUE(r.succes) << c.version << " " << r.texte;
    EXPECT_EQ(r.texte, c.reponse) << c.version;
    if (std::string(c.reponse) == "null")
      EXPECT_EQ(banc.attente(), std::nullopt) << "a release found earlier is withdrawn: " << c.version;
    else
      EXPECT_EQ(banc.attente(), lire_version(c.version)->texte());
  }
  for (const json& requete : serveur_.requetes()) {
    EXPECT_EQ(requete["chemin"], kFlux);
    EXPECT_EQ(requete["accept"], "application/json");
  }
}

// Notes made only of blanks count as no notes, but notes with any text are passed on unchanged,
// with their leading spaces and final newline.
TEST_F(Verifier, notes_et_204) {
  Banc banc(reglages(serveur_, cle_));
  serveur_.repondre(kFlux, reponse_json(flux("0.15.0", " \n\n  \r\n")));
  EXPECT_EQ(banc.appeler("maj_verifier").texte, R"({"version":"0.15.0","notes":null})");
  serveur_.repondre(kFlux, reponse_json(flux("0.15.0", "  Plus de lampes.\n")));
  EXPECT_EQ(banc.appeler("maj_verifier").texte, R"({"version":"0.15.0","notes":"  Plus de lampes.\n"})");
  serveur_.repondre(kFlux, reponse_json(flux("0.15.0")));
  EXPECT_EQ(banc.appeler("maj_verifier").texte, R"({"version":"0.15.0","notes":null})");
  // 204 is a successful check that finds nothing, not a failure: it withdraws the 0.15.0 left
  // pending by the previous step, where a failed check would keep it.
  serveur_.repondre(kFlux, {{"statut", 204}});
  const Reponse r = banc.appeler("maj_verifier");
  EXPECT_TRUE(r.succes);
  EXPECT_EQ(r.texte, "null");
  EXPECT_EQ(banc.attente(), std::nullopt);
}

// 0.15.0 is made pending first, and the feeds that name a version afterwards name 0.16.0. If one
// of them were accepted by mistake, the pending version would change and show it.
TEST_F(Verifier, echecs_donnent_la_phrase_du_serveur_et_gardent_l_attente) {
  Banc banc(reglages(serveur_, cle_));
  serveur_.repondre(kFlux, reponse_json(flux("0.15.0")));
  ASSERT_EQ(banc.appeler("maj_verifier").texte, R"({"version":"0.15.0","notes":null})");

  // Each row fails for a reason of its own: the status, text that is not JSON, no entry for this
  // platform, no platforms, size, a redirection from https to plain http, silence. The oversized
  // body is 1,100,000 spaces, past 1,048,576, followed by a good feed; blanks before a JSON value
  // are legal, so only its size can have it refused.
  const json reponses[] = {
      {{"statut", 500}, {"corps", "panne"}},
      {{"statut", 404}, {"corps", ""}},
      {{"statut", 200}, {"corps", "<html>ce n’est pas du JSON</html>"}},
      reponse_json({{"version", "0.16.0"}, {"platforms", {{"windows-x86_64", {{"url", "https://a/b"}, {"signature", "s"}}}}}}),
      reponse_json({{"version", "0.16.0"}}),
      {{"statut", 200}, {"corps", std::string(1100000, ' ') + flux("0.16.0").dump()}},  // more than 1 MiB
      {{"statut", 302}, {"entetes", {{"Location", "http://127.0.0.1:" + std::to_string(serveur_.port()) + kFlux}}}},
      {{"silence", true}},
  };
  for (const json& reponse : reponses) {
    serveur_.repondre(kFlux, reponse);
    const Reponse r = banc.appeler("maj_verifier");
    EXPECT_FALSE(r.succes) << reponse.dump().substr(0, 200);
    EXPECT_EQ(r.texte, kServeurMuet) << reponse.dump().substr(0, 200);
    EXPECT_EQ(banc.attente(), "0.15.0") << "the release found earlier stays pending";
  }

  // Another host's certificate, and a port where nobody listens.
  ServeurFlux autre("autre");
  // The feed itself is good, so the host name in the certificate is the only thing that can make
  // this check fail.
  autre.repondre(kFlux, reponse_json(flux("0.16.0")));
  Banc banc_autre(reglages(autre, cle_));
  EXPECT_EQ(banc_autre.appeler("maj_verifier").texte, kServeurMuet);
  EXPECT_TRUE(autre.requetes().empty()) << "nothing was asked of a server that could not prove its name";
  ReglagesMaj personne = reglages(serveur_, cle_);
  personne.adresses = {"https://127.0.0.1:1/orvanel/latest.json"};
  Banc ferme(personne);
  EXPECT_EQ(ferme.appeler("maj_verifier").texte, kServeurMuet);
}

// The counterpart of the redirection in the failures above: the new address is https as well, so
// it is followed and its feed is read as if it came from the endpoint.
TEST_F(Verifier, redirection_https_suivie) {
  Banc banc(reglages(serveur_, cle_));
  serveur_.repondre("/ailleurs.json", reponse_json(flux("0.15.0")));
  serveur_.repondre(kFlux, {{"statut", 302}, {"entetes", {{"Location", serveur_.adresse("/ailleurs.json")}}}});
  EXPECT_EQ(banc.appeler("maj_verifier").texte, R"({"version":"0.15.0","notes":null})");
}

TEST_F(Verifier, actualiseur_impossible_a_regler) {
  // No endpoint (a user's build without an update server), or a key that is not one: the
  // check is not even made.
  ReglagesMaj sans_adresse = reglages(serveur_, cle_);
  sans_adresse.adresses.clear();
  EXPECT_EQ(Banc(sans_adresse).appeler("maj_verifier").texte, kServeurMuet);
  // A good feed is in place, so a check that went out would succeed and leave a request behind.
  // The empty list at the end shows that the settings are refused before anything is sent.
  serveur_.repondre(kFlux, reponse_json(flux("0.15.0")));
  Banc sans_cle(reglages(serveur_, ""));
  EXPECT_EQ(sans_cle.appeler("maj_verifier").texte, kServeurMuet);
  EXPECT_TRUE(serveur_.requetes().empty());
}

}  // namespace
}  // namespace maj

namespace maj {
namespace {

// A per-user layout in a temporary home (0.14.5 current), an updater that runs from it, and
// a feed offering 0.15.0 whose package the test server holds.
class Installer : public ::testing::Test {
 protected:
  // The file and the link must exist before the bench is made, since `fs::canonical` throws on a
  // missing path. It follows `courante`, so the updater gets the path .../0.14.5/bin/orvanel.
  // `demon_` is read here too: a derived fixture must set it before calling this.
  void SetUp() override {
    cle_ = faire_cle(cles_.chemin());
    racine_ = maison_ / "lib" / "orvanel";
    ecrire_fichier(racine_ / "0.14.5" / "bin" / "orvanel", "#!/bin/sh\n", fs::perms(0755));
    fs::create_directory_symlink("0.14.5", racine_ / "courante");
    banc_ = std::make_unique<Banc>(reglages(serveur_, cle_.reglage), fs::canonical(racine_ / "courante" / "bin" / "orvanel"),
                                   demon_);
  }

  // Serves `membres` as the package, signed by `signataire`; `alterer` may change the bytes
  // served or the signature after signing. Then a check finds 0.15.0.
  void publier(const json& membres, const CleEssai& signataire, bool legacy = false,
               const std::function<void(std::string&, std::string&)>& alterer = {}) {
    const fs::path paquet = cles_ / "orvanel-0.15.0.tar.xz";
    std::string octets = faire_paquet(paquet, membres);
    // Signed before `alterer` runs: the signature belongs to the untouched bytes, and the altered
    // ones replace the file only afterwards. The feed is built last so that it carries the
    // signature as altered.
    std::string signature = signer(signataire, paquet, legacy, "orvanel 0.15.0");
    if (alterer) alterer(octets, signature);
    ecrire_fichier(paquet, octets);
    serveur_.repondre("/orvanel-0.15.0.tar.xz", {{"statut", 200}, {"fichier", paquet.string()}});
    serveur_.repondre(kFlux, reponse_json(flux("0.15.0", nullptr, serveur_.adresse("/orvanel-0.15.0.tar.xz"), signature)));
    // The check succeeds even for a package that is altered or signed by another key: it only
    // reads the feed. The refusal is left to `maj_installer`. A failed ASSERT here leaves this
    // helper only; the calling test goes on.
    const Reponse r = banc_->appeler("maj_verifier");
    ASSERT_TRUE(r.succes) << r.texte;
    ASSERT_EQ(banc_->attente(), "0.15.0");
  }
  // The script's body is the one `verifier_installee` looks for, so the two must change together.
  void publier_bon() { publier(version_de_paquet("orvanel-0.15.0", "echo nouvelle"), cle_); }

  // The target as written in the link, not resolved: a bare version name, because the link is
  // relative.
  std::string courante() { return fs::read_symlink(racine_ / "courante").string(); }
  std::vector<std::string> contenu_racine() { return noms_dans(racine_); }

  // For packages whose script runs "echo nouvelle". The package's top folder, orvanel-0.15.0, ends
  // up as 0.15.0, the link moves to it, and the previous version stays beside it. The exact list
  // of names also proves that no temporary folder remains.
  void verifier_installee() {
    EXPECT_EQ(courante(), "0.15.0");
    EXPECT_EQ(lire(racine_ / "courante" / "bin" / "orvanel"), "#!/bin/sh\necho nouvelle\n");
    EXPECT_EQ(contenu_racine(), (std::vector<std::string>{"0.14.5", "0.15.0", "courante"}));
    EXPECT_EQ(banc_->codes_de_sortie(), std::vector<int>{0}) << "the normal exit, with code 0";
    EXPECT_EQ(banc_->attente(), std::nullopt);
  }

  // The failure path: one line on the standard error output, the download sentence, nothing
  // pending, nothing changed on disk, the program still running.
  void verifier_refus(const std::string& quoi) {
    testing::internal::CaptureStderr();
    const Reponse r = banc_->appeler("maj_installer");
    const std::string erreurs = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(r.succes) << quoi;
    EXPECT_EQ(r.texte, kTelechargementRate) << quoi;
    // `rfind` from position 0 can only match at the very start, so this asks whether the output
    // begins with the prefix.
    EXPECT_EQ(erreurs.rfind("mise à jour : ", 0), 0u) << quoi << ": " << erreurs;
    EXPECT_EQ(std::count(erreurs.begin(), erreurs.end(), '\n'), 1) << quoi << ": " << erreurs;
    // Unlike a failed check or a refusal because the lamps play, a failed installation drops the
    // pending release. A test must therefore publish again before each new refusal.
    EXPECT_EQ(banc_->attente(), std::nullopt) << quoi;
    EXPECT_EQ(courante(), "0.14.5") << quoi;
    EXPECT_EQ(contenu_racine(), (std::vector<std::string>{"0.14.5", "courante"})) << quoi << ": no staging left";
    EXPECT_TRUE(banc_->codes_de_sortie().empty()) << quoi;
  }

  ServeurFlux serveur_;
  DossierEssai cles_, maison_;
  CleEssai cle_;
  fs::path racine_;
  const essai::DemonPulse* demon_ = nullptr;  // the sound server of the acts, none by default
  // Declared last, so destroyed first: the updater is gone before the server stops and the folders
  // are removed.
  std::unique_ptr<Banc> banc_;
};

TEST_F(Installer, paquet_signe_installe_puis_sortie_normale) {
  publier_bon();
  const Reponse r = banc_->appeler("maj_installer");
  EXPECT_TRUE(r.succes) << r.texte;
  verifier_installee();
  const auto requetes = serveur_.requetes();
  ASSERT_FALSE(requetes.empty());
  EXPECT_EQ(requetes.back()["chemin"], "/orvanel-0.15.0.tar.xz");
  EXPECT_EQ(requetes.back()["accept"], "application/octet-stream");
}

// With -l minisign signs the file itself instead of its hash, so the updater has to verify both
// forms.
TEST_F(Installer, signature_legacy_acceptee) {
  publier(version_de_paquet("orvanel-0.15.0", "echo nouvelle"), cle_, true);
  EXPECT_TRUE(banc_->appeler("maj_installer").succes);
  verifier_installee();
}

TEST_F(Installer, paquets_alteres_ou_hostiles_refuses) {
  // Another name in the same folder, so that the files of the first key are not overwritten.
  const CleEssai autre = faire_cle(cles_.chemin(), "autre");
  json evasion = version_de_paquet("orvanel-0.15.0");
  evasion.push_back({{"nom", "../evasion"}, {"contenu", "x"}});
  // Flips the lowest bit of the middle byte: the length stays the same and only the contents
  // differ from what was signed.
  publier(version_de_paquet("orvanel-0.15.0"), cle_, false, [](std::string& octets, std::string&) { octets[octets.size() / 2] ^= 1; });
  verifier_refus("one byte changed");
  publier(version_de_paquet("orvanel-0.15.0"), autre);
  verifier_refus("another key's signature");
  publier(version_de_paquet("orvanel-0.15.0"), cle_, false, [](std::string&, std::string& s) {
    // The searched text is 18 characters long, so the "x" lands just after it and "orvanel 0.15.0"
    // becomes "xorvanel 0.15.0". The newline in front matters: without it the search would stop
    // inside "untrusted comment: " on the first line, which no signature covers.
    s.insert(s.find("\ntrusted comment: ") + 18, "x");
  });
  verifier_refus("an edited trusted comment");
  // This package is signed with the right key, so the signature passes and it is the member's name
  // that must have it refused.
  publier(evasion, cle_);
  verifier_refus("a ../ member");
  // `verifier_refus` has already compared the contents of `racine_`; this looks one folder higher,
  // where a "../" taken from `racine_` would lead.
  EXPECT_FALSE(fs::exists(racine_.parent_path() / "evasion"));
  publier_bon();
  // Replaced after the check has succeeded, so the release is pending and only its download fails.
  serveur_.repondre("/orvanel-0.15.0.tar.xz", {{"statut", 404}});
  verifier_refus("a package the server does not have");
  // After a failure nothing is pending any more.
  EXPECT_EQ(banc_->appeler("maj_installer").texte, kPlusProposee);
}

// A package sent at 2 bytes a second is a stalled download: given up once the transfer has
// stayed below the minimum speed for the limit's time (2 s here), with the download sentence.
TEST_F(Installer, un_telechargement_qui_s_enlise_est_abandonne) {
  publier_bon();
  // The same file with its good signature, so the speed is the only difference from a package that
  // installs.
  serveur_.repondre("/orvanel-0.15.0.tar.xz",
                    {{"statut", 200}, {"fichier", (cles_ / "orvanel-0.15.0.tar.xz").string()}, {"debit", 2}});
  verifier_refus("a package sent at 2 bytes a second");
}

// The place of the program counts only for installing: the check made from the same bench
// succeeds.
TEST_F(Installer, hors_de_la_disposition_par_utilisateur_refuse) {
  Banc banc(reglages(serveur_, cle_.reglage), "/usr/lib/orvanel/bin/orvanel");
  serveur_.repondre(kFlux, reponse_json(flux("0.15.0")));
  ASSERT_TRUE(banc.appeler("maj_verifier").succes);
  testing::internal::CaptureStderr();
  EXPECT_EQ(banc.appeler("maj_installer").texte, kTelechargementRate);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("mise à jour : "), std::string::npos);
  EXPECT_TRUE(banc.codes_de_sortie().empty());
}

// Nothing is pending in two ways, before any check and after a check that found nothing. Both give
// the sentence for a release no longer offered, not the one for a failed download.
TEST_F(Installer, rien_en_attente) {
  EXPECT_EQ(banc_->appeler("maj_installer").texte, kPlusProposee);
  serveur_.repondre(kFlux, {{"statut", 204}});
  ASSERT_TRUE(banc_->appeler("maj_verifier").succes);
  EXPECT_EQ(banc_->appeler("maj_installer").texte, kPlusProposee);
}

// The same layout, with a real act in the data folder whose music plays on a private
// PulseAudio daemon.
class AvecUnActe : public Installer {
 protected:
  // One daemon serves all the tests of this suite; each test still gets its own bench and data
  // folder.
  static void SetUpTestSuite() { son_ = new essai::DemonPulse(); }
  static void TearDownTestSuite() {
    delete son_;
    son_ = nullptr;
  }
  // The daemon has to be known before `Installer::SetUp` builds the bench with it, and the music
  // and the act must be in the data folder before `ouvrir_acte`. A failed ASSERT in this function
  // keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(son_->pret());
    demon_ = son_;
    Installer::SetUp();
    essai::Theatre& t = banc_->theatre();
    t.poser_musique("Valse.wav", 60);
    const json repere = {{"t", 0}, {"nom", "début"}, {"scene", essai::scene_json({255, 0, 0, 0}, {0, 0, 255, 0})}, {"fondu", 0}};
    const json acte = {{"id", "perso-1"}, {"nom", "Valse"}, {"musique", "Valse.wav"}, {"duree", 60}, {"reperes", {repere}}};
    t.poser_fichier("perso-1.json", acte.dump());
    const Reponse ouvert = banc_->appeler("ouvrir_acte", {{"id", "perso-1"}});
    ASSERT_TRUE(ouvert.succes) << ouvert.texte;
  }
  // Also checks the state reached, so that a test never takes an act for playing when the command
  // merely answered with success.
  void jouer(bool joue) {
    const Reponse r = banc_->appeler("lecture", {{"joue", joue}});
    ASSERT_TRUE(r.succes) << r.texte;
    ASSERT_EQ(appli::acte_joue(banc_->appli()), joue);
  }

  static essai::DemonPulse* son_;
};
essai::DemonPulse* AvecUnActe::son_ = nullptr;

TEST_F(AvecUnActe, la_lumiere_qui_joue_bloque_et_garde_la_publication) {
  publier_bon();
  appli::Appli& appli = banc_->appli();
  // Each entry starts one kind of light that must hold back an installation. The locks are
  // temporaries released at the end of their statement, so none is still held when `maj_installer`
  // is called.
  const std::vector<std::pair<const char*, std::function<void()>>> lumieres = {
      {"a playing act", [&] { jouer(true); }},
      {"a playing evening piece",
       [&] {
         *appli.soiree_en_jeu.verrouiller() = std::make_unique<essai::SoireeFactice>("perso-1");
         jouer(true);
       }},
      {"the rhythm from a phone",
       [&] { appli.moteur_salle->verrouiller()->lancer_rythme(0, moteur::SourceRythme::telephone, std::nullopt); }},
      {"the rhythm from the PC",
       [&] { appli.moteur_salle->verrouiller()->lancer_rythme(0, moteur::SourceRythme::pc, std::nullopt); }},
  };
  // Undoes whatever any of the entries started, so each one begins with nothing playing and its
  // refusal can only come from its own light. The act is paused, not closed.
  const auto eteindre = [&] {
    if (appli::acte_joue(appli)) jouer(false);
    appli.soiree_en_jeu.verrouiller()->reset();
    appli.moteur_salle->verrouiller()->arreter_rythme(0);
  };
  // All entries share the one publication made at the top: since this refusal keeps the release
  // pending, no new check is needed between them.
  for (const auto& [quoi, allumer] : lumieres) {
    allumer();
    const Reponse r = banc_->appeler("maj_installer");
    EXPECT_FALSE(r.succes) << quoi;
    EXPECT_EQ(r.texte, kLampesJouent) << quoi;
    EXPECT_EQ(banc_->attente(), "0.15.0") << quoi << ": the release stays pending";
    EXPECT_EQ(courante(), "0.14.5") << quoi;
    eteindre();
  }
  // The act stays open, paused: the pending release installs without a new check.
  ASSERT_FALSE(appli::acte_joue(appli));
  // Makes sure the act is still open, so the success that follows shows that only a playing act
  // blocks, not an open one.
  ASSERT_TRUE(appli.acte_en_jeu.verrouiller()->get() != nullptr);
  const Reponse r = banc_->appeler("maj_installer");
  EXPECT_TRUE(r.succes) << r.texte;
  verifier_installee();
}

}  // namespace
}  // namespace maj
