// The audio output on a real PulseAudio daemon with a null sink, its monitor recorded by
// `parec --latency-msec=5`; a tone file with a distinct tone each second, each tone found
// inside a window of the recording. Also: no sound server, a server that accepts the
// connection and never answers, and the tests' daemon gone with an aborted test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <linux/futex.h>
#include <sstream>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "aide_pulse.h"
#include "plateforme/sortie_audio_pulse.h"
#include "plateforme/temps_reel.h"
#include "son/sortie_son.h"

using namespace std::chrono_literals;
using essai::Instant;
using Horloge = std::chrono::steady_clock;

namespace {

double secondes_entre(Instant a, Instant b) { return std::chrono::duration<double>(b - a).count(); }

struct Releve {
  Instant quand;
  double position;
};

// The position the sink told at moment `t`, interpolated between the readings (1 s per s).
double position_a(const std::vector<Releve>& releves, Instant t) {
  const Releve* proche = &releves.front();
  for (const auto& r : releves)
    if (std::fabs(secondes_entre(r.quand, t)) < std::fabs(secondes_entre(proche->quand, t))) proche = &r;
  return proche->position + secondes_entre(proche->quand, t);
}

// Whether this process's thread named `nom` waits for a priority-inheriting lock (the sound
// connection's lock is one): its system call is FUTEX_LOCK_PI or FUTEX_LOCK_PI2.
bool attend_un_verrou(const std::string& nom) {
  for (const auto& t : std::filesystem::directory_iterator("/proc/self/task")) {
    if (essai::lire(t.path() / "comm") != nom + "\n") continue;
    std::istringstream appel(essai::lire(t.path() / "syscall"));
    long numero = -1;
    std::string adresse, operation;
    if (!(appel >> numero >> adresse >> operation) || numero != SYS_futex) return false;
    const unsigned long op = std::stoul(operation, nullptr, 16) & FUTEX_CMD_MASK;
    return op == FUTEX_LOCK_PI || op == 13;  // 13: FUTEX_LOCK_PI2
  }
  return false;
}

bool jusqua(const std::function<bool()>& condition, std::chrono::milliseconds delai) {
  for (const auto limite = Horloge::now() + delai; Horloge::now() < limite; std::this_thread::sleep_for(5ms))
    if (condition()) return true;
  return condition();
}

class SortiePulse : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(demon.pret());
    essai::ecrire_tonalites(dossier / "tonalites.wav", 100);
    lien = son::demarrer_sortie_son(systeme);
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<son::SortieAudio>>(lien.sortie))
        << std::get<std::string>(lien.sortie);
    auto r = son::ouvrir_sortie_musique(lien, dossier / "tonalites.wav");
    ASSERT_TRUE(std::holds_alternative<son::MusiqueOuverte>(r));
    musique = std::get<son::MusiqueOuverte>(r);
  }
  plateforme::SortieAudioPulse& sortie() {
    return dynamic_cast<plateforme::SortieAudioPulse&>(*std::get<std::shared_ptr<son::SortieAudio>>(lien.sortie));
  }
  // Reads the position every 20 ms for `duree`, or until it reaches `jusqu_a`.
  std::vector<Releve> relever(std::chrono::milliseconds duree, double jusqu_a = HUGE_VAL) {
    std::vector<Releve> r;
    const auto fin = Horloge::now() + duree;
    while (Horloge::now() < fin) {
      const double p = musique.puits->lire_position();
      r.push_back({Horloge::now(), p});
      if (p >= jusqu_a) break;
      std::this_thread::sleep_for(20ms);
    }
    return r;
  }
  // For each boundary k → k+1 heard in the recording, how far the position told then is
  // from k+1 (seconds).
  std::vector<double> ecarts(const essai::Enregistreur& e, const std::vector<Releve>& releves, int de, int a) {
    const auto ech = e.echantillons();
    std::vector<double> r;
    for (int k = de; k < a; ++k) {
      const long i = essai::frontiere(ech, k, 0, ech.size());
      if (i < 0) {
        ADD_FAILURE() << "boundary " << k << " not heard";
        continue;
      }
      r.push_back(position_a(releves, e.quand(static_cast<std::size_t>(i))) - (k + 1));
    }
    return r;
  }

  // One pause and resumption of the music (paused or playing): 1.5 s played, a pause of
  // 0.6 s, played again past the next tone change.
  struct MesurePause {
    std::vector<Releve> avant, arret, suite;  // the positions read before, during and after the pause
    double apres = 0;       // the last sound heard, after the pause order (s)
    double place = 0;       // the position told at the pause
    long frontiere = -1;    // where the first tone change after the resumption was heard, or -1
    double ecart = 0;       // the position told then, less that of the change (s)
    bool justes() const {
      return apres < 0.060 && frontiere >= 0 && std::fabs(ecart) < 0.025 &&
             std::all_of(arret.begin(), arret.end(), [&](const Releve& r) { return std::fabs(r.position - place) <= 0.005; });
    }
  };
  MesurePause mesurer_pause(const essai::Enregistreur& enr) {
    MesurePause m;
    musique.puits->mettre_en_pause(false);
    m.avant = relever(1500ms);
    const Instant pause = Horloge::now();
    musique.puits->mettre_en_pause(true);
    m.place = musique.puits->lire_position();
    m.arret = relever(600ms);
    {
      const auto e = enr.echantillons();
      std::size_t dernier = 0;  // the last sample of sound heard
      for (std::size_t i = 0; i < e.size(); ++i)
        if (std::abs(e[i]) > 300) dernier = i;
      m.apres = secondes_entre(pause, enr.quand(dernier));
      std::printf("sound after the pause: %+.1f ms\n", m.apres * 1000);
    }
    const std::size_t reprise = enr.echantillons().size();
    // The first change at least 0.2 s after the place of the pause: tone k is heard alone first.
    const int k = static_cast<int>(m.place + 0.2);
    musique.puits->mettre_en_pause(false);
    // Read until the position is well past that change (a busy machine may resume late), then
    // let the recording catch up with what the server played.
    m.suite = relever(8000ms, k + 1.3);
    for (const auto limite = Horloge::now() + 3s; m.frontiere < 0 && Horloge::now() < limite;
         std::this_thread::sleep_for(50ms)) {
      const auto e = enr.echantillons();
      m.frontiere = essai::frontiere(e, k, reprise, e.size());
    }
    if (m.frontiere >= 0) {
      m.ecart = position_a(m.suite, enr.quand(static_cast<std::size_t>(m.frontiere))) - (k + 1);
      std::printf("after the resumption, at the %d s tone: %+.1f ms\n", k + 1, m.ecart * 1000);
    }
    return m;
  }

  essai::DemonPulse demon;
  essai::Dossier dossier;
  // As the program makes it: the mixing thread and the connection's thread ask for real-time
  // scheduling, which keeps a pause and the stream's feeding on time on a busy machine.
  std::shared_ptr<plateforme::SystemeAudioPulse> systeme =
      std::make_shared<plateforme::SystemeAudioPulse>(plateforme::temps_reel_systeme());
  son::LienSortieSon lien;
  son::MusiqueOuverte musique;
};

}  // namespace

TEST_F(SortiePulse, SilenceAvantLecturePuisPositionEntendueVolumeEtSaut) {
  EXPECT_EQ(sortie().format().frequence, 48000u);
  essai::Enregistreur enr(demon);
  std::this_thread::sleep_for(600ms);
  {
    const auto e = enr.echantillons();
    ASSERT_GT(e.size(), 48000u / 4);
    EXPECT_LT(essai::efficace(e, 0, e.size()), 2.0) << "sound before play";
    EXPECT_EQ(musique.puits->lire_position(), 0.0);
  }
  const std::size_t debut_lecture = enr.echantillons().size();
  musique.puits->mettre_en_pause(false);
  auto releves = relever(4500ms);  // three tone changes, with room for a loaded machine
  // The position follows what is heard: each tone change comes when the position says so.
  // Each of three tone changes; the middle one of the three is held to 25 ms (a loaded machine
  // may let the server run dry once, which the recording then shows as a lone outlier).
  auto d = ecarts(enr, releves, 0, 3);
  ASSERT_EQ(d.size(), 3u);
  for (double x : d) std::printf("position told when a tone change is heard: %+.1f ms\n", x * 1000);
  std::sort(d.begin(), d.end());
  EXPECT_LT(std::fabs(d[1]), 0.025) << d[1];
  // Volume 0.5: −6.0 dB ± 0.1, measured on whole seconds away from the change (blocks where the
  // server ran dry on a loaded machine are left out: they are silence, not a quieter sound).
  musique.puits->regler_volume(0.5f);
  const double changement = musique.puits->lire_position();
  auto suite = relever(2500ms);
  releves.insert(releves.end(), suite.begin(), suite.end());
  {
    const auto e = enr.echantillons();
    const int k_avant = static_cast<int>(changement) - 1;  // a whole second at volume 1
    // One at 0.5, starting at least half a second after the change: the sound already mixed
    // ahead (the ring and the server's buffer) keeps the volume it was mixed with.
    const int k_apres = static_cast<int>(changement + 0.5) + 1;
    const long a = essai::frontiere(e, k_avant - 1, debut_lecture, e.size());
    const long b = essai::frontiere(e, k_apres - 1, debut_lecture, e.size());
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    const double plein = essai::efficace_entendue(e, static_cast<std::size_t>(a) + 4800, 38400);
    const double moitie = essai::efficace_entendue(e, static_cast<std::size_t>(b) + 4800, 38400);
    std::printf("volume 0.5: %.3f dB\n", 20 * std::log10(moitie / plein));
    EXPECT_NEAR(20 * std::log10(moitie / plein), -6.0, 0.1);
  }
  // A jump to 90 s brings the 90 s tone; the position follows on from there.
  const auto issue = son::sauter_avec_delai(musique.puits, 90.0);
  ASSERT_EQ(issue.sorte, son::IssueSaut::Sorte::Reussi) << issue.texte;
  EXPECT_NEAR(musique.puits->lire_position(), 90.0, 0.05);
  const std::size_t apres_saut = enr.echantillons().size();
  auto fin = relever(1800ms);
  {
    const auto e = enr.echantillons();
    const long f = essai::frontiere(e, 90, apres_saut, e.size());
    ASSERT_GE(f, 0) << "the 90 s tone was not heard";
    const double d = position_a(fin, enr.quand(static_cast<std::size_t>(f))) - 91;
    std::printf("after the jump to 90 s, at the 91 s tone: %+.1f ms (underruns %zu)\n", d * 1000,
                sortie().sous_alimentations());
    EXPECT_LT(std::fabs(d), 0.025) << d;
  }
}

TEST_F(SortiePulse, PuitsDechargePuisRecharge) {
  musique.puits->mettre_en_pause(false);
  std::this_thread::sleep_for(500ms);
  demon.decharger_puits();
  std::this_thread::sleep_for(300ms);
  const auto debut = Horloge::now();
  const auto issue = son::sauter_avec_delai(musique.puits, 20.0);
  const double duree = secondes_entre(debut, Horloge::now());
  EXPECT_EQ(issue.sorte, son::IssueSaut::Sorte::SansReponse);
  std::printf("jump on an unloaded sink gave up after %.3f s\n", duree);
  EXPECT_NEAR(duree, 3.0, 0.1);
  EXPECT_TRUE(musique.puits->en_pause());
  // Loaded again: the output comes back within 2 s, a new jump succeeds and the tone returns.
  demon.charger_puits();
  for (int i = 0; i < 60 && !sortie().joue(); ++i) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(sortie().joue());
  essai::Enregistreur enr(demon);
  std::this_thread::sleep_for(200ms);
  const auto nouveau = son::sauter_avec_delai(musique.puits, 40.0);
  ASSERT_EQ(nouveau.sorte, son::IssueSaut::Sorte::Reussi) << nouveau.texte;
  musique.puits->mettre_en_pause(false);
  std::this_thread::sleep_for(1500ms);
  const auto e = enr.echantillons();
  EXPECT_GE(essai::frontiere(e, 40, 0, e.size()), 0) << "the 41 s tone did not come after the 40 s one";
}

TEST(SansServeur, LeProgrammeDemarreEtLaMusiqueEchoue) {
  essai::Dossier d;
  ::setenv("PULSE_SERVER", ("unix:" + (d / "aucun").string()).c_str(), 1);
  auto lien = son::demarrer_sortie_son(std::make_shared<plateforme::SystemeAudioPulse>());
  ASSERT_TRUE(std::holds_alternative<std::string>(lien.sortie));
  const std::string texte = std::get<std::string>(lien.sortie);
  EXPECT_TRUE(texte.starts_with("pas de sortie son (")) << texte;
  EXPECT_EQ(*son::texte_echec(son::ouvrir_sortie_musique(lien, essai::fixture("balayage.wav"))), texte);
}

TEST(SansServeur, UnServeurQuiNeRepondJamais) {
  essai::Dossier d;
  const auto chemin = d / "muet";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un adresse{};
  adresse.sun_family = AF_UNIX;
  std::snprintf(adresse.sun_path, sizeof adresse.sun_path, "%s", chemin.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse), 0);
  ASSERT_EQ(::listen(fd, 8), 0);  // connections wait in the backlog, never answered
  ::setenv("PULSE_SERVER", ("unix:" + chemin.string()).c_str(), 1);
  const auto debut = Horloge::now();
  auto lien = son::demarrer_sortie_son(std::make_shared<plateforme::SystemeAudioPulse>());
  const double duree = secondes_entre(debut, Horloge::now());
  EXPECT_LE(duree, 5.1);
  ASSERT_TRUE(std::holds_alternative<std::string>(lien.sortie));
  EXPECT_TRUE(std::get<std::string>(lien.sortie).starts_with("pas de sortie son (")) << std::get<std::string>(lien.sortie);
  ::close(fd);
}

// The tests' daemon never outlives the test's process: a test that aborts (a failed assertion
// that ends the process, a crash) runs no destructor, and its daemon still goes.
TEST(DemonPulseEssai, NeSurvitPasAUnEssaiQuiAvorte) {
  int tube[2];
  ASSERT_EQ(::pipe(tube), 0);
  const pid_t enfant = ::fork();
  ASSERT_GE(enfant, 0);
  if (enfant == 0) {
    ::close(tube[0]);
    essai::DemonPulse d;
    const pid_t demon = d.pret() ? d.pid() : -1;
    const std::string dossier = d.dossier().string();
    (void)!::write(tube[1], &demon, sizeof demon);
    (void)!::write(tube[1], dossier.data(), dossier.size());
    ::close(tube[1]);
    std::abort();
  }
  ::close(tube[1]);
  pid_t demon = -1;
  const bool lu = ::read(tube[0], &demon, sizeof demon) == static_cast<ssize_t>(sizeof demon);
  std::string dossier(4096, '\0');
  const ssize_t n = ::read(tube[0], dossier.data(), dossier.size());
  dossier.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  ::close(tube[0]);
  int etat = 0;
  ::waitpid(enfant, &etat, 0);
  if (!dossier.empty()) std::filesystem::remove_all(dossier);  // the aborted test's own folder
  ASSERT_TRUE(lu);
  ASSERT_GT(demon, 0) << "the daemon did not start";
  EXPECT_TRUE(WIFSIGNALED(etat));
  // Gone, or a zombie left for whoever adopted it to reap.
  auto vivant = [demon] {
    std::ifstream f("/proc/" + std::to_string(demon) + "/stat");
    std::string pid, nom, etat_processus;
    return f >> pid >> nom >> etat_processus && etat_processus != "Z";
  };
  const auto limite = Horloge::now() + 10s;
  while (vivant() && Horloge::now() < limite) std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(vivant());
}

// With the server's larger buffer, a pause corks the stream: silent at once; the resumption
// plays on from the place heard at the pause (no sound lost, none skipped); the position
// never goes back. The figures need the sound server to be given the processor: an attempt
// during which it ran out of sound (an underrun, which the output counts), or whose figures a
// busy machine put off, is made again, at most three in all, and the last one is judged.
TEST_F(SortiePulse, PauseMuetteAussitotEtRepriseSansPerte) {
  essai::Enregistreur enr(demon);
  std::this_thread::sleep_for(300ms);
  std::vector<Releve> releves;
  for (int essai = 1;; ++essai) {
    const std::size_t manques_avant = sortie().sous_alimentations();
    const MesurePause m = mesurer_pause(enr);
    const std::size_t manques = sortie().sous_alimentations() - manques_avant;
    for (const auto& r : {m.avant, m.arret, m.suite}) releves.insert(releves.end(), r.begin(), r.end());
    if (m.justes() || essai == 3) {
      std::printf("attempt %d, underruns %zu\n", essai, manques);
      EXPECT_LT(m.apres, 0.060);
      for (const auto& r : m.arret) EXPECT_NEAR(r.position, m.place, 0.005);
      // The next tone change comes when the position says so: nothing was skipped.
      ASSERT_GE(m.frontiere, 0) << "the tone change after the resumption was not heard (position "
                                << m.suite.back().position << ")";
      EXPECT_LT(std::fabs(m.ecart), 0.025) << m.ecart;
      break;
    }
    std::printf("attempt %d (the server ran out of sound %zu times) is off: measured again\n", essai, manques);
  }
  for (std::size_t i = 1; i < releves.size(); ++i) EXPECT_GE(releves[i].position, releves[i - 1].position) << i;
}

// The server asks for more sound while the pause is being taken (the connection's thread,
// held, reads its request only once the stream is corked): the request is answered at the
// resumption, and the music plays on. Unanswered, it left the queue short of the server's
// start threshold, and the music silent after the resumption.
TEST_F(SortiePulse, RepriseApresUneDemandeCroiseeAvecLaPause) {
  essai::Enregistreur enr(demon);
  musique.puits->mettre_en_pause(false);
  ASSERT_TRUE(jusqua([&] { return musique.puits->lire_position() >= 0.5; }, 10s));
  auto connexion = std::get<std::shared_ptr<plateforme::ConnexionPulse>>(systeme->connexion(5s));
  {
    const auto verrou = connexion->verrouiller();
    musique.puits->mettre_en_pause(true);
    // The mixing thread waits for the lock to cork the stream, ahead of the connection's
    // thread; the server plays on from its queue meanwhile and asks for more.
    ASSERT_TRUE(jusqua([] { return attend_un_verrou("mixage-son"); }, 5s));
    std::this_thread::sleep_for(60ms);
    ASSERT_TRUE(jusqua([] { return attend_un_verrou("son-pulse"); }, 5s));
  }
  // Corked (the position holds still), and the connection's thread past the server's request.
  ASSERT_TRUE(jusqua([&] {
    const double a = musique.puits->lire_position();
    std::this_thread::sleep_for(30ms);
    return musique.puits->lire_position() == a && !attend_un_verrou("son-pulse");
  }, 5s));
  const double place = musique.puits->lire_position();
  const std::size_t reprise = enr.echantillons().size();
  musique.puits->mettre_en_pause(false);
  EXPECT_TRUE(jusqua([&] { return musique.puits->lire_position() >= place + 0.5; }, 5s))
      << "the position stayed at " << musique.puits->lire_position() << " after the resumption at " << place;
  EXPECT_TRUE(jusqua([&] {
    const auto e = enr.echantillons();
    return e.size() > reprise + 4800 && essai::efficace(e, e.size() - 4800, 4800) > 1000;
  }, 5s)) << "no sound after the resumption";
}

// A music whose decoding ended still has its last quarter of a second in the server: a second
// music that starts then (a flush of the queue) leaves that end to be heard, and the music
// counts as played out only once its end has been heard. What is heard needs the sound server
// and the recorder to be given the processor: an attempt during which the server ran out of
// sound (an underrun, which the output counts) or whose last second was heard short is made
// again with new musics, at most three in all, and the last one is judged.
struct FinEntendue {
  std::size_t en_file = 0;       // sources queued with the short music near its end
  double position_a_la_fin = 0;  // its heard position when it left the queue
  long frontiere = -1;           // where its second tone began in the recording
  double entendue = 0;           // how long that last second was heard
  bool juste() const { return en_file == 1 && position_a_la_fin >= 1.99 && frontiere >= 0 && entendue > 0.97; }
};

FinEntendue mesurer_fin_entendue(son::LienSortieSon& lien, const std::filesystem::path& dossier,
                                 essai::Enregistreur& enr) {
  FinEntendue m;
  auto r = son::ouvrir_sortie_musique(lien, dossier / "courte.wav");
  if (!std::holds_alternative<son::MusiqueOuverte>(r)) return m;
  auto courte = std::get<son::MusiqueOuverte>(r).puits;
  r = son::ouvrir_sortie_musique(lien, dossier / "tonalites.wav");
  if (!std::holds_alternative<son::MusiqueOuverte>(r)) return m;
  auto suivante = std::get<son::MusiqueOuverte>(r).puits;
  const std::size_t debut = enr.echantillons().size();
  courte->mettre_en_pause(false);
  const auto limite = Horloge::now() + 10s;
  while (courte->lire_position() < 1.75 && Horloge::now() < limite) std::this_thread::sleep_for(5ms);
  m.en_file = courte->sources_en_file();
  suivante->poser_volume(0.0f);  // a second music, silent: its start flushes the queue
  suivante->mettre_en_pause(false);
  while (Horloge::now() < limite) {
    const double p = courte->lire_position();
    if (courte->sources_en_file() == 0) {
      m.position_a_la_fin = p;
      break;
    }
    std::this_thread::sleep_for(5ms);
  }
  std::this_thread::sleep_for(400ms);
  suivante->mettre_en_pause(true);
  const auto e = enr.echantillons();
  m.frontiere = essai::frontiere(e, 0, debut, e.size());
  if (m.frontiere < 0) return m;
  std::size_t dernier = static_cast<std::size_t>(m.frontiere);  // the last 10 ms ruled by the second tone
  for (std::size_t i = static_cast<std::size_t>(m.frontiere); i + 480 <= e.size(); i += 240)
    if (essai::puissance(e, essai::tonalite(1), i, 480) > 1e5) dernier = i + 480;
  m.entendue = static_cast<double>(dernier - static_cast<std::size_t>(m.frontiere)) / essai::frequence_essai;
  return m;
}

TEST_F(SortiePulse, FinDUneMusiqueEntendueMalgreUnVidage) {
  essai::ecrire_tonalites(dossier / "courte.wav", 2);
  essai::Enregistreur enr(demon);
  std::this_thread::sleep_for(300ms);
  for (int essai = 1; essai <= 3; ++essai) {
    const std::size_t manques_avant = sortie().sous_alimentations();
    const FinEntendue m = mesurer_fin_entendue(lien, dossier.chemin(), enr);
    const std::size_t manques = sortie().sous_alimentations() - manques_avant;
    std::printf("attempt %d, underruns %zu: the last second heard for %.3f s\n", essai, manques, m.entendue);
    if (m.juste() || essai == 3) {
      EXPECT_EQ(m.en_file, 1u) << "the short music was not alone in the queue near its end";
      EXPECT_GE(m.position_a_la_fin, 1.99) << "played out before its end was heard";
      ASSERT_GE(m.frontiere, 0) << "the second tone was not heard";
      EXPECT_GT(m.entendue, 0.97) << "the end of the music was lost";
      break;
    }
  }
}

// An output closed while the server has not answered an order that calls it back (a jump's
// flush, a resumption's uncork, sent to a frozen server): the answers that come once the
// server runs again find no output to call back, and the connection still serves.
TEST(SortiePulseFermee, UneReponseEnAttenteNeRappellePasUneSortieFermee) {
  struct Cas {
    const char* ordre;
    bool saut;  // else a resumption after a pause
  };
  for (const Cas cas : {Cas{"a jump", true}, Cas{"a resumption", false}}) {
    SCOPED_TRACE(cas.ordre);
    essai::DemonPulse demon;
    ASSERT_TRUE(demon.pret());
    essai::Dossier dossier;
    essai::ecrire_tonalites(dossier / "tonalites.wav", 10);
    auto systeme = std::make_shared<plateforme::SystemeAudioPulse>();  // the connection outlives the output
    auto ouverte = systeme->ouvrir_sortie(5s);
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<son::SortieAudio>>(ouverte)) << std::get<son::Echec>(ouverte).texte;
    son::LienSortieSon lien;
    lien.sortie = std::get<std::shared_ptr<son::SortieAudio>>(std::move(ouverte));
    auto r = son::ouvrir_sortie_musique(lien, dossier / "tonalites.wav");
    ASSERT_TRUE(std::holds_alternative<son::MusiqueOuverte>(r));
    auto puits = std::get<son::MusiqueOuverte>(r).puits;
    r = son::Echec{""};
    puits->mettre_en_pause(false);
    std::this_thread::sleep_for(500ms);
    if (!cas.saut) {
      puits->mettre_en_pause(true);
      std::this_thread::sleep_for(300ms);
    }

    ASSERT_EQ(::kill(demon.pid(), SIGSTOP), 0);
    std::future<std::optional<std::string>> saut;
    if (cas.saut) saut = puits->ordonner_saut(son::Duree(std::chrono::seconds(5)));
    else puits->mettre_en_pause(false);
    std::this_thread::sleep_for(300ms);  // the mixing thread has sent the order by now
    lien = {};  // the output closes: its stream is dropped, the order still unanswered
    ASSERT_EQ(::kill(demon.pid(), SIGCONT), 0);
    std::this_thread::sleep_for(500ms);  // the server answers the order, then the disconnection
    if (cas.saut) {
      ASSERT_EQ(saut.wait_for(2s), std::future_status::ready);
      EXPECT_EQ(saut.get(), "sortie son fermée");
    }
    EXPECT_TRUE(std::holds_alternative<std::shared_ptr<son::SortieAudio>>(systeme->ouvrir_sortie(5s)));
  }
}
