// Sound capture on a real PulseAudio daemon (private, with a null sink): the listing, pipe
// sources in the four sample types and their scaling, a hung server (SIGSTOP) answered within
// the deadlines, and the connection made again at the next listing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <set>
#include <thread>

#include "../son/aide_pulse.h"
#include "../son/impression_son.h"
#include "commun/temps.h"
#include "plateforme/capture_pulse.h"
#include "son/capture_son.h"
#include "son/ecoute.h"

using namespace std::chrono_literals;
using essai::DemonPulse;

namespace {

double secondes_depuis(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// A pipe source "<nom>" (described `description`) reading `format` mono at 8000 Hz from its FIFO.
std::string source_tube(const DemonPulse& d, const std::string& nom, const std::string& description, const std::string& format) {
  // The text returned identifies the loaded module: the test that retires the microphone hands it
  // to unload-module. An empty text counts as a failed load.
  return d.pactl_texte({"load-module", "module-pipe-source", "source_name=" + nom,
                        "file=" + (d.dossier() / (nom + ".fifo")).string(), "format=" + format, "rate=8000", "channels=1",
                        "source_properties=device.description=" + description});
}

son::DemandeEcoute demande_micro(const std::string& nom) {
  // std::get throws when the request was refused, so a bad name stops the test here instead of
  // reaching the capture.
  return std::get<son::DemandeEcoute>(son::lire_demande_ecoute("micro", nom, 0, 5));
}

}  // namespace

TEST(CapturePulse, ListeLaSortieNulleEtUnMicroTube) {
  DemonPulse d;
  ASSERT_TRUE(d.pret());
  ASSERT_FALSE(source_tube(d, "micro1", "MicroTube", "s16le").empty());
  plateforme::CapturePulse capture(std::make_shared<plateforme::SystemeAudioPulse>());
  son::ListeAppareils l = son::lister_appareils(capture);
  // The pipe source is the server's default source now (a monitor is only a fallback); the
  // monitor "Monitor of Essai" is no microphone.
  std::vector<son::AppareilSon> attendu = {{"Essai", false, true, false}, {"MicroTube", true, true, false}};
  EXPECT_EQ(l.appareils, attendu);
  ASSERT_EQ(l.peripheriques.size(), 2u);
  EXPECT_EQ(l.peripheriques[0].identifiant, "sink:spk");
  EXPECT_EQ(l.peripheriques[1].identifiant, "source:micro1");
  // The same sink is asked both ways: for playback it gives its form, as a capture device it must
  // give NonPris.
  EXPECT_EQ(std::get<son::FormeSon>(capture.forme_lecture(l.peripheriques[0])),
            (son::FormeSon{48000, 2, son::TypeEchantillon::entier16}));
  EXPECT_TRUE(std::holds_alternative<son::NonPris>(capture.forme_capture(l.peripheriques[0])));

  // Through the listening thread: the answer of `Appareils`.
  auto [envoi, reception] = commun::canal<son::OrdreEcoute>();
  auto etat = std::make_shared<son::EtatEcoutePartage>();
  // The deleter does nothing because `capture` lives on this test's stack: the listening thread
  // only borrows it, and must be done with it before the test returns. `envoi` is copied in, so
  // the test can still send orders afterwards.
  son::lancer_fil_ecoute({std::move(reception), envoi, nullptr, etat,
                          std::shared_ptr<son::Capture>(&capture, [](son::Capture*) {}), commun::secondes_monotones, {}});
  auto [r, a] = commun::reponse_unique<son::AppareilsEcoute>();
  ASSERT_TRUE(envoi.envoyer(son::Appareils{std::move(r)}));
  son::AppareilsEcoute appareils;
  ASSERT_EQ(a.attendre_jusqu_a(appareils, std::chrono::steady_clock::now() + 4s), commun::Reception::recu);
  // Both names here are the descriptions, not the identifiers spk and micro1.
  EXPECT_EQ(appareils.sortie, "Essai");
  EXPECT_EQ(appareils.micros, (std::vector<son::MicroEcoute>{{"MicroTube", true, false}}));
  auto [rq, aq] = commun::reponse_unique<std::monostate>();
  // Waiting for the answer to Quitter keeps `capture` alive while the thread may still use it.
  envoi.envoyer(son::Quitter{std::move(rq)});
  std::monostate fin;
  EXPECT_EQ(aq.attendre_jusqu_a(fin, std::chrono::steady_clock::now() + 2s), commun::Reception::recu);
}

TEST(CapturePulse, QuatreTypesDEchantillonsEtLeurEchelle) {
  DemonPulse d;
  ASSERT_TRUE(d.pret());
  // `attendu` is a set, so it checks which values appear but neither their order nor how often;
  // the sample count is checked apart.
  struct Cas { std::string format; std::vector<std::byte> octets; std::set<float> attendu; };
  // Lays the values end to end as they sit in memory. The formats named "le" therefore match on a
  // little-endian machine.
  auto en_octets = [](auto... v) {
    std::vector<std::byte> b;
    auto ajouter = [&](auto x) {
      const auto* p = reinterpret_cast<const std::byte*>(&x);
      b.insert(b.end(), p, p + sizeof x);
    };
    (ajouter(v), ...);
    return b;
  };
  // Each integer type is divided by half its range: -16384 / 32768 = -0.5 for s16le, and u8 is
  // first centred on 128, so 64 gives (64 - 128) / 128 = -0.5. The float row must come through
  // unchanged. Every expected value is exact in binary, which allows comparing sets of floats
  // without a tolerance.
  std::vector<Cas> cas = {
      {"s16le", en_octets(std::int16_t{-32768}, std::int16_t{-16384}, std::int16_t{0}, std::int16_t{16384}), {-1.0f, -0.5f, 0.0f, 0.5f}},
      {"s32le", en_octets(std::int32_t{INT32_MIN}, std::int32_t{-(1 << 30)}, std::int32_t{0}, std::int32_t{1 << 30}), {-1.0f, -0.5f, 0.0f, 0.5f}},
      {"u8", en_octets(std::uint8_t{0}, std::uint8_t{64}, std::uint8_t{128}, std::uint8_t{192}), {-1.0f, -0.5f, 0.0f, 0.5f}},
      {"float32le", en_octets(-1.0f, -0.5f, 0.0f, 0.25f), {-1.0f, -0.5f, 0.0f, 0.25f}},
  };
  plateforme::CapturePulse capture(std::make_shared<plateforme::SystemeAudioPulse>());
  for (const Cas& c : cas) {
    const std::string nom = "tube_" + c.format;
    // Each format gets its own source and FIFO, since the earlier ones stay loaded in the same
    // daemon.
    ASSERT_FALSE(source_tube(d, nom, "Tube_" + c.format, c.format).empty());
    auto [envoi, reception] = commun::canal<son::OrdreEcoute>();
    auto en_vol = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::uint64_t numero = 0;
    son::ContexteCapture cc{capture, envoi, en_vol, numero, commun::secondes_monotones, 0};
    auto ouvert = son::ouvrir_flux_ecoute(cc, demande_micro("Tube_" + c.format), std::nullopt);
    ASSERT_TRUE(std::holds_alternative<son::FluxEcoute>(ouvert)) << c.format;
    son::FluxEcoute& flux = std::get<son::FluxEcoute>(ouvert);
    EXPECT_EQ(flux.frequence, 8000u);
    EXPECT_EQ(flux.nom, "Tube_" + c.format);

    // Opening a FIFO for writing alone blocks until some process holds it open for reading; here
    // that is the daemon's pipe source.
    const int fd = open((d.dossier() / (nom + ".fifo")).c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    std::vector<std::byte> donnees;
    // 800 repeats of 4 samples make 3200 samples, 0.4 s at 8000 Hz. That is 3200 bytes in u8 and
    // 12800 in the 32-bit types, below the usual Linux pipe capacity of 64 KiB, so one write can
    // take it all.
    for (int i = 0; i < 800; ++i) donnees.insert(donnees.end(), c.octets.begin(), c.octets.end());
    ASSERT_EQ(write(fd, donnees.data(), donnees.size()), static_cast<ssize_t>(donnees.size()));
    std::set<float> vus;
    std::size_t n = 0;
    // One deadline for the whole loop, not for each message: a slow trickle of blocks cannot
    // prolong the test.
    const auto limite = std::chrono::steady_clock::now() + 5s;
    son::OrdreEcoute o;
    // Orders other than samples are dropped without being counted. Blocks are counted whole, so
    // samples beyond those written would push n past 3200 and fail the equality below.
    while (n < 3200 && reception.recevoir_avant(o, limite) == commun::Reception::recu) {
      if (auto* e = std::get_if<son::Echantillons>(&o)) {
        EXPECT_EQ(e->numero, flux.numero);
        for (float x : e->bloc) vus.insert(x);
        n += e->bloc.size();
      }
    }
    close(fd);
    EXPECT_EQ(n, 3200u) << c.format;
    EXPECT_EQ(vus, c.attendu) << c.format;
    son::fermer_flux_ecoute(std::move(flux));
  }
}

TEST(CapturePulse, ServeurFigeRepondDansLesDelaisPuisRevient) {
  DemonPulse d;
  ASSERT_TRUE(d.pret());
  ASSERT_FALSE(source_tube(d, "micro1", "MicroTube", "s16le").empty());
  plateforme::CapturePulse capture(std::make_shared<plateforme::SystemeAudioPulse>());
  // This listing succeeds before the freeze, so what follows tests a server that hangs after
  // having answered, not one that was never reached.
  ASSERT_EQ(son::lister_appareils(capture).appareils.size(), 2u);

  // A stopped process keeps its sockets open, so the client sees no disconnection, only silence:
  // nothing but a deadline can end the calls below.
  ASSERT_EQ(kill(d.pid(), SIGSTOP), 0);
  auto t = std::chrono::steady_clock::now();
  EXPECT_TRUE(son::lister_appareils(capture).appareils.empty());
  EXPECT_LT(secondes_depuis(t), 4.0);  // the device list's deadline
  auto [envoi, reception] = commun::canal<son::OrdreEcoute>();
  auto en_vol = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::uint64_t numero = 0;
  son::ContexteCapture cc{capture, envoi, en_vol, numero, commun::secondes_monotones, 0};
  // The clock restarts so that the time spent on the listing is not charged to the opening.
  t = std::chrono::steady_clock::now();
  EXPECT_TRUE(std::holds_alternative<son::ErreurSon>(son::ouvrir_flux_ecoute(cc, demande_micro("MicroTube"), std::nullopt)));
  EXPECT_LT(secondes_depuis(t), 8.0);  // the start's deadline
  // The daemon must run again before anything below can be answered.
  ASSERT_EQ(kill(d.pid(), SIGCONT), 0);

  // The next listing connects again: listening works without a restart.
  std::size_t n = 0;
  // The first listings after the freeze may still come back empty; the loop stops at the first
  // that finds something, and five empty ones leave n at 0.
  for (int i = 0; i < 5 && n == 0; ++i) n = son::lister_appareils(capture).appareils.size();
  EXPECT_EQ(n, 2u);
  EXPECT_TRUE(std::holds_alternative<son::FluxEcoute>(son::ouvrir_flux_ecoute(cc, demande_micro("MicroTube"), std::nullopt)));
}

TEST(CapturePulse, FluxPerduQuandLeMicroEstRetire) {
  DemonPulse d;
  ASSERT_TRUE(d.pret());
  // Kept because unloading this module is how the microphone is taken away below.
  const std::string module = source_tube(d, "micro1", "MicroTube", "s16le");
  plateforme::CapturePulse capture(std::make_shared<plateforme::SystemeAudioPulse>());
  auto [envoi, reception] = commun::canal<son::OrdreEcoute>();
  auto en_vol = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::uint64_t numero = 0;
  son::ContexteCapture cc{capture, envoi, en_vol, numero, commun::secondes_monotones, 0};
  auto ouvert = son::ouvrir_flux_ecoute(cc, demande_micro("MicroTube"), std::nullopt);
  ASSERT_TRUE(std::holds_alternative<son::FluxEcoute>(ouvert));
  // The source disappears while the stream is open on it, which must reach the channel as a Perdu
  // order.
  d.pactl_texte({"unload-module", module});
  son::OrdreEcoute o;
  bool perdu = false;
  const auto limite = std::chrono::steady_clock::now() + 4s;
  // Sample blocks may be queued ahead of the loss, so other orders are read and passed over until
  // Perdu arrives or the 4 s run out.
  while (!perdu && reception.recevoir_avant(o, limite) == commun::Reception::recu)
    if (auto* p = std::get_if<son::Perdu>(&o)) {
      perdu = true;
      // The number ties the loss to the stream opened above.
      EXPECT_EQ(p->numero, std::get<son::FluxEcoute>(ouvert).numero);
      EXPECT_FALSE(p->texte.empty());
    }
  EXPECT_TRUE(perdu);
  // Never moved to another source: the monitor has no stream of ours.
  EXPECT_EQ(d.pactl_texte({"list", "short", "source-outputs"}), "");
}

// A capture that goes while the server has not answered its question about the defaults (a
// frozen server): the answer that comes once the server runs again finds nothing gone.
TEST(CapturePulse, UneQuestionEnAttenteNeRappellePasUneCaptureDisparue) {
  DemonPulse d;
  ASSERT_TRUE(d.pret());
  auto audio = std::make_shared<plateforme::SystemeAudioPulse>();  // the connection outlives the capture
  {
    plateforme::CapturePulse premiere(audio);
    // A full round trip first, so the shared connection is already established when the server
    // freezes.
    ASSERT_FALSE(son::lister_appareils(premiere).appareils.empty());
  }
  ASSERT_EQ(kill(d.pid(), SIGSTOP), 0);
  {
    plateforme::CapturePulse capture(audio);
    // The capture is destroyed at the end of this block while its question is still pending, the
    // situation this test is after.
    EXPECT_TRUE(son::lister_appareils(capture).appareils.empty());  // it asked, and was not answered
  }
  ASSERT_EQ(kill(d.pid(), SIGCONT), 0);
  // The late reply arrives during this pause; a callback still bound to the destroyed capture
  // would run now.
  std::this_thread::sleep_for(500ms);  // the server answers what it was asked
  // A new capture on the same `audio` shows that the connection still works after the late reply.
  plateforme::CapturePulse apres(audio);
  EXPECT_FALSE(son::lister_appareils(apres).appareils.empty());
}
