// `calculer_analyse` on real files made by the test with sox: the cache cycle (written,
// reused, replaced), its failures, the analysis lock, and the sample-rate bound.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "aide_analyse.h"
#include "analyse/analyse_json.h"
#include "analyse/cache_analyse.h"
#include "analyse/calcul_analyse.h"
#include "analyse/empreinte.h"

namespace {

namespace fs = std::filesystem;
using analyse::Analyse;

struct Resultat {
  son::OuEchec<Analyse> issue;
  int rapports = 0;
  const Analyse& analyse() const { return std::get<Analyse>(issue); }
  bool reussi() const { return std::holds_alternative<Analyse>(issue); }
  std::string texte() const { return reussi() ? "" : std::get<son::Echec>(issue).texte; }
};

Resultat analyser(const fs::path& chemin, const analyse::OuvreurMusique* ouvrir = nullptr) {
  Resultat r{son::Echec{}};
  const analyse::Avancement compter = [&](std::optional<double>) { ++r.rapports; };
  r.issue = ouvrir ? analyse::calculer_analyse(chemin, compter, *ouvrir) : analyse::calculer_analyse(chemin, compter);
  return r;
}

// A 2-second 440 Hz stereo WAV at 44.1 kHz at half scale, undithered (352844 bytes).
fs::path faire_wav(const fs::path& dossier, const std::string& nom = "chanson.wav") {
  const fs::path f = dossier / nom;
  EXPECT_TRUE(executer("sox -D -r 44100 -n -c 2 -b 16 " + guillemets(f.string()) + " synth 2 sine 440 vol 0.5"));
  return f;
}

// One byte of the file changed in place (the size stays).
void changer_octet(const fs::path& f, std::size_t decalage) {
  std::fstream s(f, std::ios::in | std::ios::out | std::ios::binary);
  s.seekg(static_cast<std::streamoff>(decalage));
  const char c = static_cast<char>(s.get() ^ 0x55);
  s.seekp(static_cast<std::streamoff>(decalage));
  s.put(c);
}

TEST(CalculerAnalyse, CalculeEcritPuisReprendLeCache) {
  DossierTemporaire d;
  const fs::path wav = faire_wav(d.chemin());
  const Resultat premier = analyser(wav);
  ASSERT_TRUE(premier.reussi()) << premier.texte();
  const Analyse& a = premier.analyse();
  EXPECT_EQ(a.format, 1u);
  EXPECT_EQ(a.taille, fs::file_size(wav));
  EXPECT_EQ(a.empreinte, analyse::empreinte_musique(wav, a.taille));
  EXPECT_EQ(a.pas, 0.02);
  EXPECT_EQ(a.duree, 2.0);
  EXPECT_EQ(a.cretes.size(), 100u);
  EXPECT_EQ(a.cretes[50], 128);  // half scale
  EXPECT_EQ(premier.rapports, 22);  // 88200 frames: 21 full blocks, then the end
  EXPECT_EQ(contenu(d.chemin() / "chanson.wav.analyse"), analyse::ecrire_analyse(a));
  EXPECT_FALSE(fs::exists(d.chemin() / "chanson.wav.analyse.nouveau"));

  // Unchanged: from the cache, without decoding (no progress), equal.
  const Resultat second = analyser(wav);
  EXPECT_EQ(second.rapports, 0);
  EXPECT_EQ(second.analyse(), a);

  // A change between the first and last 65536 bytes keeps the fingerprint: the cache stands.
  changer_octet(wav, 150000);
  EXPECT_EQ(analyser(wav).rapports, 0);
  // A change in the last bytes: analysed again, and the cache replaced.
  changer_octet(wav, fs::file_size(wav) - 2);
  const Resultat change = analyser(wav);
  EXPECT_GT(change.rapports, 0);
  EXPECT_NE(change.analyse().empreinte, a.empreinte);
  EXPECT_EQ(contenu(d.chemin() / "chanson.wav.analyse"), analyse::ecrire_analyse(change.analyse()));

  // Renamed: the old cache stays under the old name; the new name gets its own.
  fs::rename(wav, d.chemin() / "autre.wav");
  EXPECT_GT(analyser(d.chemin() / "autre.wav").rapports, 0);
  EXPECT_TRUE(fs::exists(d.chemin() / "chanson.wav.analyse"));
  EXPECT_TRUE(fs::exists(d.chemin() / "autre.wav.analyse"));
}

// A cache whose stamps match is taken as it stands, whatever else it holds; any other is
// replaced.
TEST(CalculerAnalyse, CachesPrisEtCachesRemplaces) {
  DossierTemporaire d;
  const fs::path wav = faire_wav(d.chemin());
  const std::uint64_t taille = fs::file_size(wav);
  const std::string empreinte = *analyse::empreinte_musique(wav, taille);
  const std::string tampons =
      R"("format":1,"taille":)" + std::to_string(taille) + R"(,"empreinte":")" + empreinte + "\"";
  struct Cas {
    std::string texte;
    bool pris;
  };
  const Cas cas[] = {
      {"{" + tampons + R"(,"pas":0.02,"duree":7,"temps":[1,2],"forces":[9,9]})", true},
      {"{" + tampons + R"(,"pas":0.02,"en_plus":true})", true},
      {"{" + tampons + R"(,"pas":0.020000000000000004})", false},
      {"{" + tampons + R"(,"pas":0.02,"format":1})", false},
      {"{" + tampons + R"(,"pas":0.02,"forces":[300]})", false},
      {R"({"format":2,"taille":)" + std::to_string(taille) + R"(,"empreinte":")" + empreinte + R"(","pas":0.02})", false},
      {"{" + tampons + R"(,"pas":0.02,"temps":[null]})", false},
      {"pas du tout du JSON", false},
  };
  for (const Cas& c : cas) {
    ecrire(d.chemin() / "chanson.wav.analyse", c.texte);
    const Resultat r = analyser(wav);
    ASSERT_TRUE(r.reussi());
    EXPECT_EQ(r.rapports == 0, c.pris) << c.texte;
    if (c.pris) {
      EXPECT_EQ(r.analyse(), *analyse::lire_analyse(c.texte));
      EXPECT_EQ(contenu(d.chemin() / "chanson.wav.analyse"), c.texte);  // never rewritten
    } else {
      EXPECT_EQ(r.analyse().cretes.size(), 100u);
      EXPECT_EQ(contenu(d.chemin() / "chanson.wav.analyse"), analyse::ecrire_analyse(r.analyse()));
    }
  }
}

TEST(CalculerAnalyse, MusiquesIllisibles) {
  DossierTemporaire d;
  const std::string phrase = "Cette musique ne se lit pas (absente.mp3) : choisissez un MP3, un WAV, un M4A ou un FLAC.";
  const Resultat absente = analyser(d.chemin() / "absente.mp3");
  EXPECT_EQ(absente.texte(), phrase);
  ecrire(d.chemin() / "notes.mp3", "ceci n'est pas de la musique");
  const Resultat texte = analyser(d.chemin() / "notes.mp3");
  EXPECT_EQ(texte.texte(),
            "Cette musique ne se lit pas (notes.mp3) : choisissez un MP3, un WAV, un M4A ou un FLAC.");
  EXPECT_EQ(texte.rapports, 0);
  EXPECT_EQ(noms_dans(d.chemin()), std::vector<std::string>{"notes.mp3"});  // no cache written
}

TEST(CalculerAnalyse, SansEchantillonEtSilence) {
  DossierTemporaire d;
  const fs::path silence = d.chemin() / "silence.wav";
  ASSERT_TRUE(executer("sox -D -r 48000 -n -c 1 -b 16 " + guillemets(silence.string()) + " trim 0 3"));
  const Resultat r = analyser(silence);
  ASSERT_TRUE(r.reussi()) << r.texte();
  EXPECT_EQ(r.analyse().cretes, std::vector<std::uint8_t>(150, 0));
  EXPECT_TRUE(r.analyse().temps.empty());
  EXPECT_TRUE(fs::exists(d.chemin() / "silence.wav.analyse"));

  // A WAV whose data chunk is empty is a music of no sample, not an unreadable one: length 0,
  // three empty lists, one progress report at the end, cached like any other.
  const fs::path vide = d.chemin() / "vide.wav";
  ASSERT_TRUE(executer("sox -D -r 44100 -n -c 2 -b 16 " + guillemets(vide.string()) + " trim 0 0"));
  const Resultat sans = analyser(vide);
  ASSERT_TRUE(sans.reussi()) << sans.texte();
  EXPECT_EQ(sans.rapports, 1);
  const std::string attendu = R"({"format":1,"taille":44,"empreinte":")" + sans.analyse().empreinte +
                              R"(","duree":0.0,"pas":0.02,"cretes":[],"temps":[],"forces":[]})";
  EXPECT_EQ(analyse::ecrire_analyse(sans.analyse()), attendu);
  EXPECT_EQ(contenu(d.chemin() / "vide.wav.analyse"), attendu);
}

// A source that throws leaves the analysis lock usable; nothing is cached.
TEST(CalculerAnalyse, UnePanneLibereLeVerrou) {
  DossierTemporaire d;
  const fs::path wav = faire_wav(d.chemin());
  const analyse::OuvreurMusique en_panne = [](son::FichierOuvert) -> son::OuEchec<std::unique_ptr<son::SourceEchantillons>> {
    auto s = std::make_unique<SourceEssai>(std::vector<std::int16_t>(50000, 0), 1, 44100);
    s->panne_apres = 10000;
    return s;
  };
  EXPECT_THROW(analyser(wav, &en_panne), std::runtime_error);
  EXPECT_FALSE(fs::exists(d.chemin() / "chanson.wav.analyse"));
  const Resultat apres = analyser(wav);
  EXPECT_TRUE(apres.reussi());
  EXPECT_GT(apres.rapports, 0);
}

// Two analyses of one music at once: one decodes, the other waits and takes its cache.
TEST(CalculerAnalyse, UneAnalyseALaFois) {
  DossierTemporaire d;
  const fs::path wav = faire_wav(d.chemin());
  Resultat a{son::Echec{}}, b{son::Echec{}};
  std::thread premier([&] { a = analyser(wav); });
  std::thread second([&] { b = analyser(wav); });
  premier.join();
  second.join();
  ASSERT_TRUE(a.reussi() && b.reussi());
  EXPECT_EQ(a.analyse(), b.analyse());
  EXPECT_EQ((a.rapports == 0) + (b.rapports == 0), 1);
}

// A WAV whose header says 1 Hz: each frame opens 50 steps. A short one completes; a long one
// stops at the memory bound instead of growing without end.
TEST(CalculerAnalyse, FrequenceDeUnHertz) {
  DossierTemporaire d;
  const auto wav_a_1_hz = [&](const std::string& nom, std::uint32_t trames) {
    std::string octets = "RIFF";
    const auto u32 = [&](std::uint32_t v) {
      for (int i = 0; i < 4; ++i) octets += static_cast<char>(v >> (8 * i));
    };
    const auto u16 = [&](std::uint16_t v) {
      octets += static_cast<char>(v);
      octets += static_cast<char>(v >> 8);
    };
    u32(36 + 2 * trames);
    octets += "WAVEfmt ";
    u32(16);
    u16(1);   // PCM
    u16(1);   // mono
    u32(1);   // 1 Hz
    u32(2);   // bytes a second
    u16(2);   // bytes a frame
    u16(16);  // bits
    octets += "data";
    u32(2 * trames);
    for (std::uint32_t i = 0; i < trames; ++i) octets += (i % 2) ? std::string("\x00\x40", 2) : std::string("\x00\xc0", 2);
    ecrire(d.chemin() / nom, octets);
    return d.chemin() / nom;
  };
  const Resultat court = analyser(wav_a_1_hz("court.wav", 2000));
  ASSERT_TRUE(court.reussi()) << court.texte();
  EXPECT_EQ(court.analyse().cretes.size(), 1999u * 50 + 1);
  EXPECT_EQ(court.analyse().duree, 2000.0);
  // The bound: the analysis stops (the job fails), nothing is cached.
  EXPECT_THROW(analyser(wav_a_1_hz("long.wav", 1500000)), std::length_error);
  EXPECT_FALSE(fs::exists(d.chemin() / "long.wav.analyse"));
}

}  // namespace
