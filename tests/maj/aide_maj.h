// Test helpers of the updates: temporary folders, running real peers (minisign, tar, python),
// the test certificate authority that replaces libcurl's bundle inside this test program's
// private mount namespace, and a local HTTPS update server.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "../donnees/aide_dossier.h"
#include "../son/aide_son.h"

namespace essai_maj {

namespace fs = std::filesystem;

// tests/maj in the source tree.
fs::path dossier_sources();

// A temporary folder, removed with everything in it at the end of the test; reading a file
// whole. The names in a folder, sorted: `noms_dans` of the data folder tests.
using DossierEssai = essai::Dossier;
using essai::lire;

void ecrire_fichier(const fs::path& f, std::string_view contenu, fs::perms mode = fs::perms(0644));

// Runs a program (found on PATH) and waits for it; throws with its error output when it does
// not end with 0. Answers its standard output.
std::string executer(const std::vector<std::string>& argv, const fs::path& dossier = {});

// A minisign key pair made by `minisign -G -W` in `dossier` (cle.pub, cle.sec), and the
// updater's "pubkey" setting for it (the Base64 of cle.pub, without trailing "=").
struct CleEssai {
  fs::path publique, secrete;
  std::string reglage;
};
CleEssai faire_cle(const fs::path& dossier, const std::string& nom = "cle");
// The signature file of `fichier` made by minisign (`legacy`: -l), as text.
std::string signer(const CleEssai& cle, const fs::path& fichier, bool legacy = false,
                   const std::string& commentaire = "");

// A .tar.xz made by tests/maj/faire_paquet.py from its members (see there), written to
// `sortie`; answers its bytes.
std::string faire_paquet(const fs::path& sortie, const nlohmann::json& membres);

// A version folder as a package holds it: `haut`/bin/orvanel, a script that runs `corps`.
nlohmann::json version_de_paquet(const std::string& haut, const std::string& corps = "exit 0");

// A copy of /bin/sleep put at `programme` (a real executable) and started from there with
// `argument`: a running program whose executable lies in that folder. Killed and waited for
// by `arreter` or at the end.
class ProgrammeEnMarche {
 public:
  explicit ProgrammeEnMarche(const fs::path& programme, const std::string& argument = "600");
  ~ProgrammeEnMarche() { arreter(); }
  ProgrammeEnMarche(const ProgrammeEnMarche&) = delete;
  ProgrammeEnMarche& operator=(const ProgrammeEnMarche&) = delete;
  void arreter();

 private:
  pid_t pid_ = 0;
};

// The folder of the test authority (ca.pem, serveur.pem/.key for 127.0.0.1, autre.pem/.key
// for another host name), made once per test program; its ca.pem is then the only
// authority libcurl trusts in this process. Throws when the private mount namespace could
// not be made (the program must run as root).
const fs::path& autorite();

// The test update server (tests/maj/serveur_flux.py) on 127.0.0.1, with the certificate
// `certificat` ("serveur" or "autre") of the test authority.
class ServeurFlux {
 public:
  explicit ServeurFlux(const std::string& certificat = "serveur");
  ~ServeurFlux();
  ServeurFlux(const ServeurFlux&) = delete;
  ServeurFlux& operator=(const ServeurFlux&) = delete;

  int port() const { return port_; }
  std::string adresse(std::string_view chemin) const;
  // The answer to `chemin` from now on: {"statut", "corps"} / {"fichier"} / {"silence": true}
  // / {"entetes": {...}}.
  void repondre(const std::string& chemin, nlohmann::json reponse);
  // The requests received, each {"chemin", "accept"}.
  std::vector<nlohmann::json> requetes() const;

 private:
  DossierEssai dossier_;
  nlohmann::json scenario_ = nlohmann::json::object();
  pid_t pid_ = 0;
  int port_ = 0;
};

}  // namespace essai_maj
