// Music decoding on fixtures made by sox, lame, flac and ffmpeg: the decoder
// each first-bytes case chooses, with its text; a straight decode equal to `ffmpeg -f s16le`;
// jumps equal to the straight decode from the target (WAV and FLAC bit-exact, MP3 and AAC
// after their pre-roll); the end, the channel kept, the bad-packet rule, the length.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "aide_son.h"
#include "son/musique.h"

using essai::Dossier;
using essai::ecrire;
using essai::fixture;
using essai::lire;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Opens a music in two steps, the file and then its decoder. A file that cannot be opened gives a
// null with no message, whereas a decoder refusal also records a test failure with its text, so
// callers must assert the pointer before using it.
std::unique_ptr<son::SourceEchantillons> ouvrir(const fs::path& chemin) {
  auto f = son::FichierOuvert::ouvrir(chemin);
  if (!std::holds_alternative<son::FichierOuvert>(f)) return nullptr;
  auto s = son::ouvrir_musique(std::move(std::get<son::FichierOuvert>(f)));
  if (auto* e = std::get_if<son::Echec>(&s)) {
    ADD_FAILURE() << chemin << ": " << e->texte;
    return nullptr;
  }
  return std::move(std::get<std::unique_ptr<son::SourceEchantillons>>(s));
}

// Gives the opening's failure text, or the marker "(opened)" when a decoder came out. The file
// itself must exist: std::get throws on a failed FichierOuvert.
std::string echec_ouverture(const fs::path& chemin) {
  auto s = son::ouvrir_musique(std::move(std::get<son::FichierOuvert>(son::FichierOuvert::ouvrir(chemin))));
  const std::string* t = son::texte_echec(s);
  return t != nullptr ? *t : "(opened)";
}

// Asks only for the choice made from the first bytes, without opening the decoder, so a file that
// later fails to open still has a kind to compare.
son::SorteDecodeur sorte(const fs::path& chemin) {
  auto f = std::get<son::FichierOuvert>(son::FichierOuvert::ouvrir(chemin));
  return std::get<son::SorteDecodeur>(son::choisir_decodeur(f));
}

// Gathers interleaved samples (not frames) until an empty block marks the end or `maximum` is
// reached. The last request is cut to what is missing: with a limit of 88200 and full blocks, 21
// requests of 4096 are followed by one of 2184.
std::vector<std::int16_t> lire_tout(son::SourceEchantillons& s, std::size_t maximum = SIZE_MAX) {
  std::vector<std::int16_t> e;
  while (e.size() < maximum) {
    const auto bloc = s.bloc_suivant(std::min<std::size_t>(4096, maximum - e.size()));
    if (bloc.empty()) break;
    e.insert(e.end(), bloc.begin(), bloc.end());
  }
  return e;
}

// Builds the 10-byte ID3v2.4 header, with flag 0x10 announcing a footer. The size is spread over
// four bytes of 7 bits each, the top bit staying clear: 300 becomes 0, 0, 2, 44, since 2 * 128 +
// 44 = 300.
std::string id3(std::uint32_t taille, bool pied) {
  std::string t = "ID3";
  t += '\x04';
  t += '\x00';
  t += static_cast<char>(pied ? 0x10 : 0x00);
  for (int decalage : {21, 14, 7, 0}) t += static_cast<char>((taille >> decalage) & 0x7F);
  return t;
}

// An ID3 tag of `taille` bytes of padding (and its footer) in front of a file's bytes.
std::string avec_id3(const std::string& octets, std::uint32_t taille, bool pied) {
  // The size counts the padding alone, neither header nor footer. With 300, the file's own bytes
  // start at 310, or at 320 when there is a footer.
  std::string t = id3(taille, pied) + std::string(taille, '\0');
  if (pied) {
    t += "3DI";
    // The footer repeats the header's last seven bytes behind the reversed mark "3DI", hence the
    // three characters dropped.
    t += id3(taille, true).substr(3);
  }
  return t + octets;
}

// The ALAC fixture with its first `n` packets made undecodable: each begins with element
// type 2, which FFmpeg's ALAC decoder refuses. (ALAC in MP4 rather than FLAC: the container
// frames its packets, whereas FFmpeg's FLAC parser re-frames a corrupt FLAC stream.)
std::string alac_abime(int n) {
  Dossier d;
  // ffprobe prints one "size,pos" line for each packet in file order; the number after the comma
  // is the packet's byte offset in the file.
  essai::lancer({"ffprobe", "-v", "error", "-show_entries", "packet=size,pos", "-of", "csv=p=0",
                 fixture("balayage_alac.m4a").string()},
                d / "paquets");
  std::string octets = lire(fixture("balayage_alac.m4a"));
  std::istringstream lignes(lire(d / "paquets"));
  std::string ligne;
  for (int k = 0; k < n && std::getline(lignes, ligne); ++k) {
    const auto virgule = ligne.find(',');
    const std::size_t pos = std::stoul(ligne.substr(virgule + 1));
    // 0x40 is 010 00000 in binary, so the top three bits, the element type, read 2. One byte is
    // overwritten in place, which keeps the packet sizes and the offsets in the container valid.
    octets[pos] = '\x40';
  }
  return octets;
}

// The cast truncates to whole nanoseconds. Tests that need the matching frame start from this
// value rather than from the double, so both sides round the same way.
son::Duree ns(double secondes) {
  return std::chrono::duration_cast<son::Duree>(std::chrono::duration<double>(secondes));
}

}  // namespace

TEST(ChoixDuDecodeur, LesOctetsDecident) {
  Dossier d;
  const std::string mp3 = lire(fixture("balayage.mp3"));
  const std::string m4a = lire(fixture("balayage.m4a"));
  const std::string flac = lire(fixture("balayage.flac"));
  std::string sans_longueur = flac;  // STREAMINFO's 36-bit total sample count set to 0
  // STREAMINFO starts at byte 8, after "fLaC" and a 4-byte block header. The count takes the low
  // half of its byte 13 and bytes 14 to 17; the mask keeps the high half, which belongs to the
  // bits per sample.
  sans_longueur[8 + 13] = static_cast<char>(sans_longueur[8 + 13] & 0xF0);
  for (int i = 14; i < 18; ++i) sans_longueur[8 + i] = 0;
  using S = son::SorteDecodeur;
  struct Cas {
    const char* nom;
    std::string octets;
    S sorte;
    const char* echec;  // the opening's failure text, "" for FFmpeg's own, null when it opens
  };
  // Several names contradict their contents (an M4A called .mp3, a FLAC called .wav) to show that
  // the extension does not count. Truncated inputs check that choosing and opening are separate:
  // eight bytes ending in "ftyp" are enough to choose Musique, yet the opening fails. The two ALAC
  // cases frame the limit: three bad packets at the start are tolerated, a fourth makes the
  // opening fail.
  const Cas cas[] = {
      {"trois.mp3", "ID3", S::General, ""},
      {"vide.mp3", "", S::General, ""},
      {"m4a.mp3", m4a, S::Musique, nullptr},
      {"mp3.m4a", mp3, S::General, nullptr},
      {"id3.mp3", avec_id3(mp3, 300, false), S::General, nullptr},
      {"id3.flac", avec_id3(flac, 300, false), S::Musique, nullptr},
      {"id3pied.flac", avec_id3(flac, 300, true), S::Musique, nullptr},
      // The tag says 300 bytes but is 310 long: "fLaC" is not at 310, so the general decoder.
      {"id3faux.flac", avec_id3(flac, 300, false).insert(10, std::string(10, '\0')), S::General, ""},
      {"id3loin.flac", id3(1u << 20, false) + "fLaC", S::General, ""},
      {"huit.m4a", std::string("\0\0\0\0ftyp", 8), S::Musique, ""},
      {"flac.wav", flac, S::Musique, nullptr},
      {"faux.flac", "fLaC" + std::string(100, 'x'), S::Musique, ""},
      {"trois_abimees.m4a", alac_abime(3), S::Musique, nullptr},
      {"quatre_abimees.m4a", alac_abime(4), S::Musique, "aucun son dans ce fichier"},
      {"sans_longueur.flac", sans_longueur, S::Musique, nullptr},
  };
  for (const auto& c : cas) {
    ecrire(d / c.nom, c.octets);
    EXPECT_EQ(sorte(d / c.nom), c.sorte) << c.nom;
    const std::string texte = echec_ouverture(d / c.nom);
    if (c.echec == nullptr) {
      EXPECT_EQ(texte, "(opened)") << c.nom;
    } else if (*c.echec == '\0') {
      // The exact wording of a decoder error is left free, but there must be one, and it must not
      // be the text kept for too many bad packets.
      EXPECT_NE(texte, "(opened)") << c.nom;
      EXPECT_NE(texte, "aucun son dans ce fichier") << c.nom;
      EXPECT_FALSE(texte.empty()) << c.nom;
    } else {
      EXPECT_EQ(texte, c.echec) << c.nom;
    }
  }
}

// An MP4 holding only a picture track is still chosen by its container, so the refusal has to come
// from the opening, with a text of its own.
TEST(ChoixDuDecodeur, VideoSeule) {
  Dossier d;
  ASSERT_EQ(essai::lancer({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=duration=1:size=32x32:rate=5",
                           "-c:v", "mpeg4", (d / "video.m4a").string()}),
            0);
  EXPECT_EQ(sorte(d / "video.m4a"), son::SorteDecodeur::Musique);
  EXPECT_EQ(echec_ouverture(d / "video.m4a"), "aucune piste de son");
}

TEST(ChoixDuDecodeur, TroisPaquetsAbimesPuisUnBon) {
  Dossier d;
  ecrire(d / "a.m4a", alac_abime(3));
  const auto ref = essai::decode_ffmpeg(fixture("balayage_alac.m4a"));
  auto s = ouvrir(d / "a.m4a");
  ASSERT_TRUE(s);
  const auto e = lire_tout(*s, 4096 * 2);
  ASSERT_EQ(e.size(), 4096u * 2);
  // The bad packets are skipped, not replaced by silence: the first sample heard is that of the
  // fourth packet, at index 3 * 4096 * 2 = 24576 of the intact decode.
  EXPECT_TRUE(std::equal(e.begin(), e.end(), ref.begin() + 3 * 4096 * 2));
}

TEST(DureeMusique, TextesEtLongueurs) {
  Dossier d;
  ecrire(d / "trois.mp3", "abc");
  EXPECT_EQ(*son::texte_echec(son::duree_musique(d / "trois.mp3")),
            "Cette musique ne se lit pas (trois.mp3) : choisissez un MP3, un WAV, un M4A ou un FLAC.");
  EXPECT_EQ(*son::texte_echec(son::duree_musique(d / "Chanson.mp3")), "Musique introuvable (Chanson.mp3).");
  EXPECT_EQ(std::get<std::optional<double>>(son::duree_musique(fixture("balayage.wav"))), 6.0);
  EXPECT_EQ(std::get<std::optional<double>>(son::duree_musique(fixture("balayage.flac"))), 6.0);
  const auto m4a = std::get<std::optional<double>>(son::duree_musique(fixture("balayage.m4a")));
  ASSERT_TRUE(m4a);
  // The slack is a little over one AAC frame, 1024 samples or about 23 ms at 44100 Hz.
  EXPECT_NEAR(*m4a, 6.0, 0.03);
  std::string sans = lire(fixture("balayage.flac"));
  sans[8 + 13] = static_cast<char>(sans[8 + 13] & 0xF0);
  for (int i = 14; i < 18; ++i) sans[8 + i] = 0;
  ecrire(d / "sans.flac", sans);
  // A total of zero in the header means an unknown length, so the result is a success with no
  // value, not 0.0 and not a failure text.
  EXPECT_EQ(std::get<std::optional<double>>(son::duree_musique(d / "sans.flac")), std::nullopt);
}

class ParFormat : public ::testing::TestWithParam<const char*> {};

TEST_P(ParFormat, DecodageDroitEgalFfmpeg) {
  const auto ref = essai::decode_ffmpeg(fixture(GetParam()));
  auto s = ouvrir(fixture(GetParam()));
  ASSERT_TRUE(s);
  const auto e = lire_tout(*s);
  EXPECT_EQ(s->nombre_canaux(), 2);
  EXPECT_EQ(s->frequence_echantillons(), 44100u);
  // Sizes are asserted first, so a lost or extra tail shows up as two counts; the comparison below
  // would only say false.
  ASSERT_EQ(e.size(), ref.size());
  EXPECT_TRUE(e == ref);
}

TEST_P(ParFormat, SautEgalDecodageDepuisLaCible) {
  const std::string nom = GetParam();
  // The suffix "_alac.m4a" is needed because the extension alone does not tell lossless ALAC from
  // the AAC fixture.
  const bool exact = nom.ends_with(".wav") || nom.ends_with(".flac") || nom.ends_with("_alac.m4a");
  const auto ref = essai::decode_ffmpeg(fixture(nom));
  // Far from the start, and inside the first 0.3 s (where a pre-roll would reach before it).
  for (double t : {0.5, 2.345678, 4.0, 0.000158, 0.25}) {
    auto s = ouvrir(fixture(nom));
    ASSERT_TRUE(s);
    // The jump starts from the middle of the stream, not from a fresh source. The count is even,
    // so the next sample is a left one; the jump keeps that side, which is why `debut` is a frame
    // number doubled.
    lire_tout(*s, 1000);
    ASSERT_EQ(s->se_placer(ns(t)), std::nullopt);
    const auto e = lire_tout(*s, 44100 * 2);
    // Integer division rounds down to the frame containing the target: 0.000158 s is 6.97 frames,
    // so frame 6 and sample index 12.
    const std::size_t debut = static_cast<std::size_t>(ns(t).count() * 44100 / 1000000000) * 2;
    ASSERT_EQ(e.size(), 44100u * 2);
    if (exact) {
      EXPECT_TRUE(std::equal(e.begin(), e.end(), ref.begin() + static_cast<std::ptrdiff_t>(debut))) << nom << " " << t;
      continue;
    }
    // Lossy: the same place (no shift), and after the pre-roll the same samples or nearly.
    int ecart = 0;
    std::size_t egaux = 0;
    for (std::size_t i = 0; i < e.size(); ++i) {
      ecart = std::max(ecart, std::abs(e[i] - ref[debut + i]));
      egaux += e[i] == ref[debut + i];
    }
    RecordProperty(nom + "@" + std::to_string(t) + " max difference", ecart);
    std::printf("%s jump to %.6f s: max difference %d, %zu of %zu samples equal\n", nom.c_str(), t, ecart, egaux,
                e.size());
    EXPECT_LE(ecart, 4) << nom << " " << t;  // seen: MP3 0, AAC 2
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, ParFormat,
                         ::testing::Values("balayage.wav", "balayage.flac", "balayage.mp3", "balayage.m4a",
                                           "balayage_alac.m4a"));

TEST(Saut, AuDelaDeLaFinUneMillisecondeAvant) {
  for (const char* nom : {"balayage.wav", "balayage.flac"}) {
    auto s = ouvrir(fixture(nom));
    ASSERT_TRUE(s);
    ASSERT_EQ(s->duree_totale(), son::Duree(6s));
    ASSERT_EQ(s->se_placer(10s), std::nullopt);
    // 5.999 s: frame 264555 of 264600.
    EXPECT_EQ(lire_tout(*s).size(), 45u * 2) << nom;
    // The source has just been read to its end, so this also checks that a finished source can be
    // moved back. A target equal to the length is pulled back like one beyond it.
    ASSERT_EQ(s->se_placer(6s), std::nullopt);
    EXPECT_EQ(lire_tout(*s).size(), 45u * 2) << nom;
  }
}

TEST(Saut, SansLongueurPasDeBorne) {
  Dossier d;
  std::string sans = lire(fixture("balayage.flac"));
  sans[8 + 13] = static_cast<char>(sans[8 + 13] & 0xF0);
  for (int i = 14; i < 18; ++i) sans[8 + i] = 0;
  ecrire(d / "sans.flac", sans);
  auto s = ouvrir(d / "sans.flac");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->duree_totale(), std::nullopt);
  ASSERT_EQ(s->se_placer(son::Duree(5999900000)), std::nullopt);  // 5.9999 s, not clamped
  // 5.9999 s falls in frame 264595, which leaves 5 of the 264600 frames. Held back to 1 ms before
  // the end, as when the length is known, it would leave 45.
  EXPECT_EQ(lire_tout(*s).size(), 5u * 2);
}

TEST(Saut, AZeroGardeLeCanalSuivant) {
  const auto ref = essai::decode_ffmpeg(fixture("balayage.flac"));
  for (const char* nom : {"balayage.flac", "balayage.wav", "balayage.m4a", "balayage.mp3"}) {
    const auto r = essai::decode_ffmpeg(fixture(nom));
    auto s = ouvrir(fixture(nom));
    ASSERT_TRUE(s);
    // An odd count stops between the two samples of a frame. After the jump to zero the reading
    // resumes with the right sample of frame 0, index 1, so the two sides are not swapped for
    // whoever is consuming the stream.
    for (int i = 0; i < 2001; ++i) s->echantillon_suivant();  // the next one is the right channel
    ASSERT_EQ(s->se_placer(0s), std::nullopt);
    const auto e = lire_tout(*s, 10);
    EXPECT_TRUE(std::equal(e.begin(), e.end(), r.begin() + 1)) << nom;
  }
}

TEST(Saut, TailleBlocEstLeBlocEntier) {
  auto s = ouvrir(fixture("balayage.flac"));
  ASSERT_TRUE(s);
  ASSERT_EQ(s->se_placer(2s), std::nullopt);  // 88200 is inside the block starting at 86016
  // The size is that of the whole decoded block, although the jump lands 2184 frames into it and
  // only 1912 remain. It must not be taken for the number of samples left.
  EXPECT_EQ(s->taille_bloc(), 4096u * 2);
  EXPECT_EQ(lire_tout(*s, SIZE_MAX).size(), (264600u - 88200u) * 2);
}

// Single-sample reading must give the same stream as reading by blocks, which is checked against
// the same reference in DecodageDroitEgalFfmpeg.
TEST(Saut, EchantillonParEchantillonCommeParBloc) {
  const auto ref = essai::decode_ffmpeg(fixture("balayage.m4a"));
  auto s = ouvrir(fixture("balayage.m4a"));
  ASSERT_TRUE(s);
  std::vector<std::int16_t> e;
  while (auto x = s->echantillon_suivant()) e.push_back(*x);
  EXPECT_TRUE(e == ref);
  // The loop has already received one empty answer; asking again after the end must still give
  // nothing.
  EXPECT_EQ(s->echantillon_suivant(), std::nullopt);
}
