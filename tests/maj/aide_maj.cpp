// Test helpers of the updates.
#include "aide_maj.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Handed to posix_spawnp so that child programs inherit the environment of the tests.
extern char** environ;

namespace essai_maj {
namespace {

// libcurl's bundle of trusted authorities on Debian.
constexpr const char* kBundle = "/etc/ssl/certs/ca-certificates.crt";

// Made before main, while the program has one thread (a mount namespace cannot be left by a
// threaded process): a private mount namespace where an empty file of a temporary folder is
// bound over libcurl's bundle. `autorite()` later writes the test authority into that file.
// Nothing of it reaches the rest of the system.
struct EspaceCertificats {
  fs::path dossier;
  fs::path bundle;
  // Empty when the setup worked. An exception thrown before main would end the program, so the
  // failure is stored here and autorite() throws it on first use. Tests that need no certificate
  // can still run.
  std::string erreur;

  EspaceCertificats() {
    // mkdtemp replaces the X's in place, so this must be a writable array.
    char modele[] = "/tmp/orvanel-maj-ca-XXXXXX";
    if (mkdtemp(modele) == nullptr) {
      erreur = std::strerror(errno);
      return;
    }
    dossier = modele;
    bundle = dossier / "bundle.pem";
    // Creates the empty file, since a bind mount needs an existing source.
    std::ofstream(bundle).flush();
    // The order matters. The process first gets its own mount namespace, then the whole tree is
    // made private, and the bind comes last. Without the middle step the bind could spread back to
    // the system's namespace. The chain stops at the first failure, so errno describes that step.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(bundle.c_str(), kBundle, nullptr, MS_BIND, nullptr) != 0)
      erreur = std::string("espace de montage privé impossible : ") + std::strerror(errno);
  }
  ~EspaceCertificats() {
    // The error code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::error_code ignore;
    if (!dossier.empty()) fs::remove_all(dossier, ignore);
  }
};

EspaceCertificats espace_certificats;

// Has no destructor: whoever calls demarrer must close `sortie` and wait for `pid`.
struct Processus {
  pid_t pid = 0;
  int sortie = -1;  // its standard output, when asked
};

Processus demarrer(const std::vector<std::string>& argv, const fs::path& dossier, bool lire_sortie) {
  // posix_spawnp takes pointers to writable characters, so the arguments are copied. `c` points
  // into `args`, which must not change before the call.
  std::vector<std::string> args = argv;
  std::vector<char*> c;
  for (auto& a : args) c.push_back(a.data());
  c.push_back(nullptr);
  int tube[2] = {-1, -1};
  // O_CLOEXEC keeps both pipe ends out of the child. The copy that adddup2 makes on descriptor 1
  // does not carry the flag, so the child's standard output stays open.
  if (lire_sortie && pipe2(tube, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (lire_sortie) posix_spawn_file_actions_adddup2(&actions, tube[1], 1);
  if (!dossier.empty()) posix_spawn_file_actions_addchdir_np(&actions, dossier.c_str());
  Processus p;
  // The result is itself the error number; errno is not the place to look.
  const int e = posix_spawnp(&p.pid, c[0], &actions, nullptr, c.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its writing end, or reading would never reach the end of the output.
  if (lire_sortie) close(tube[1]);
  if (e != 0) throw std::runtime_error(argv[0] + ": " + std::strerror(e));
  p.sortie = tube[0];
  return p;
}

// Reads until the end, or until `fin` returns true on what was read, within `delai`.
std::string lire_jusqua(int fd, std::chrono::seconds delai, bool (*fin)(const std::string&)) {
  std::string lu;
  const auto limite = std::chrono::steady_clock::now() + delai;
  char bloc[4096];
  // The condition is tested before each read, so reading stops as soon as the text satisfies it.
  // With a null `fin` it goes on to the end of the output.
  while (!fin || !fin(lu)) {
    // The deadline is fixed once, so a child that keeps sending small pieces cannot extend it.
    const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
    if (reste.count() <= 0) throw std::runtime_error("délai dépassé en lisant : " + lu);
    pollfd p{fd, POLLIN, 0};
    // A timeout or an interrupted wait returns to the top, where the deadline decides.
    if (poll(&p, 1, static_cast<int>(reste.count())) <= 0) continue;
    const ssize_t n = read(fd, bloc, sizeof bloc);
    if (n <= 0) break;
    lu.append(bloc, static_cast<std::size_t>(n));
  }
  return lu;
}

// Retries when a signal interrupts the wait. A process killed by a signal gives 128 plus its
// number, as in a shell: SIGKILL, 9, gives 137.
int attendre(pid_t pid) {
  int etat = 0;
  while (waitpid(pid, &etat, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(etat) ? WEXITSTATUS(etat) : 128 + WTERMSIG(etat);
}

}  // namespace

fs::path dossier_sources() { return fs::path(DOSSIER_TESTS) / "maj"; }

void ecrire_fichier(const fs::path& f, std::string_view contenu, fs::perms mode) {
  fs::create_directories(f.parent_path());
  // The temporary stream closes at the end of this statement, so the content is written before the
  // mode is set.
  std::ofstream(f, std::ios::binary | std::ios::trunc).write(contenu.data(), static_cast<std::streamsize>(contenu.size()));
  // Replaces the permissions outright, so the umask has no effect on the result.
  fs::permissions(f, mode);
}

std::string executer(const std::vector<std::string>& argv, const fs::path& dossier) {
  Processus p = demarrer(argv, dossier, true);
  // The output is read to its end before waiting. In the other order, a child that fills the pipe
  // would block while the parent waits for it.
  std::string sortie = lire_jusqua(p.sortie, std::chrono::seconds(120), nullptr);
  close(p.sortie);
  if (const int code = attendre(p.pid); code != 0)
    throw std::runtime_error(argv[0] + " a fini avec " + std::to_string(code) + " : " + sortie);
  return sortie;
}

CleEssai faire_cle(const fs::path& dossier, const std::string& nom) {
  CleEssai c{dossier / (nom + ".pub"), dossier / (nom + ".sec"), {}};
  // -W creates a key without a password, so no prompt can hang the test.
  executer({"minisign", "-G", "-W", "-p", c.publique, "-s", c.secrete});
  // Encodes the whole public key file on a single line, as -w0 turns wrapping off; the padding
  // signs are then removed.
  c.reglage = executer({"base64", "-w0", c.publique});
  while (!c.reglage.empty() && c.reglage.back() == '=') c.reglage.pop_back();
  return c;
}

std::string signer(const CleEssai& cle, const fs::path& fichier, bool legacy, const std::string& commentaire) {
  std::vector<std::string> argv = {"minisign", "-S", "-s", cle.secrete, "-m", fichier};
  // Asks minisign for its legacy signature format.
  if (legacy) argv.push_back("-l");
  if (!commentaire.empty()) argv.insert(argv.end(), {"-t", commentaire});
  executer(argv);
  // minisign puts the signature beside the signed file, under the same name with ".minisig" added.
  return lire(fichier.string() + ".minisig");
}

// The members travel to the Python script as a JSON file written next to the package. The bytes of
// the finished package are returned.
std::string faire_paquet(const fs::path& sortie, const nlohmann::json& membres) {
  const fs::path description = sortie.string() + ".json";
  ecrire_fichier(description, membres.dump());
  executer({"/usr/bin/python3", (dossier_sources() / "faire_paquet.py").string(), sortie.string(), description.string()});
  return lire(sortie);
}

// Describes a package with one top folder, its bin folder and a shell script running `corps`, each
// folder listed before what it contains. The mode is octal in C++ but reaches the JSON as the
// decimal number 493.
nlohmann::json version_de_paquet(const std::string& haut, const std::string& corps) {
  return nlohmann::json::array({
      {{"nom", haut}, {"type", "dossier"}},
      {{"nom", haut + "/bin"}, {"type", "dossier"}},
      {{"nom", haut + "/bin/orvanel"}, {"mode", 0755}, {"contenu", "#!/bin/sh\n" + corps + "\n"}},
  });
}

ProgrammeEnMarche::ProgrammeEnMarche(const fs::path& programme, const std::string& argument) {
  fs::create_directories(programme.parent_path());
  // A copy of sleep, so `argument` is how long it stays alive.
  fs::copy_file("/bin/sleep", programme, fs::copy_options::overwrite_existing);
  fs::permissions(programme, fs::perms(0755));
  // Started by its own path: once posix_spawn answers, the new program runs, its
  // /proc/<pid>/exe naming `programme`.
  pid_ = demarrer({programme.string(), argument}, {}, false).pid;
}

// May be called again: the pid goes back to 0 once the process is killed. Waiting after the kill
// collects the process, so no zombie is left.
void ProgrammeEnMarche::arreter() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  attendre(pid_);
  pid_ = 0;
}

const fs::path& autorite() {
  // Runs once for the whole program. If it throws, the static stays unset and the next call tries
  // again.
  static const fs::path dossier = [] {
    if (!espace_certificats.erreur.empty()) throw std::runtime_error(espace_certificats.erreur);
    const fs::path d = espace_certificats.dossier / "autorite";
    executer({"bash", (dossier_sources() / "faire_ca.sh").string(), d.string()});
    // Written into the bound file itself: the mount keeps pointing at the same file.
    std::ofstream(espace_certificats.bundle, std::ios::trunc) << lire(d / "ca.pem");
    return d;
  }();
  return dossier;
}

ServeurFlux::ServeurFlux(const std::string& certificat) {
  // Comes first because it creates the certificate files used below and puts the test authority in
  // the bundle.
  const fs::path& ca = autorite();
  // Writes the first scenario.json before the server starts, with a 404 answer for "/".
  repondre("/", {{"statut", 404}});
  Processus p = demarrer({"/usr/bin/python3", (dossier_sources() / "serveur_flux.py").string(), "--cert",
                          (ca / (certificat + ".pem")).string(), "--key", (ca / (certificat + ".key")).string(),
                          "--dossier", dossier_.chemin().string()},
                         {}, true);
  pid_ = p.pid;
  // The server prints its port on its first line, so waiting for the newline also waits for that
  // announcement.
  const std::string ligne = lire_jusqua(p.sortie, std::chrono::seconds(60),
                                        [](const std::string& t) { return t.find('\n') != std::string::npos; });
  close(p.sortie);
  // If the server ends early, the reading returns what it had printed, and that text goes into the
  // error.
  if (ligne.rfind("port ", 0) != 0) throw std::runtime_error("serveur de test : " + ligne);
  // Skips the five characters of "port ", so "port 40123" gives 40123.
  port_ = std::stoi(ligne.substr(5));
}

ServeurFlux::~ServeurFlux() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    attendre(pid_);
  }
}

// `chemin` must begin with a slash, as it directly follows the port number.
std::string ServeurFlux::adresse(std::string_view chemin) const {
  return "https://127.0.0.1:" + std::to_string(port_) + std::string(chemin);
}

void ServeurFlux::repondre(const std::string& chemin, nlohmann::json reponse) {
  scenario_[chemin] = std::move(reponse);
  // The whole scenario is written under another name and then renamed over the old file. The
  // replacement is atomic, so a reader gets the old or the new scenario, not half of one.
  const fs::path provisoire = dossier_ / "scenario.nouveau";
  ecrire_fichier(provisoire, scenario_.dump());
  fs::rename(provisoire, dossier_ / "scenario.json");
}

// The log holds one JSON object per line, and the results keep the order of its lines.
std::vector<nlohmann::json> ServeurFlux::requetes() const {
  std::vector<nlohmann::json> r;
  std::istringstream lignes(lire(dossier_ / "requetes.log"));
  for (std::string l; std::getline(lignes, l);)
    if (!l.empty()) r.push_back(nlohmann::json::parse(l));
  return r;
}

}  // namespace essai_maj
