// Pairing and the paired phones: the code's tries and deadline on an injected clock, the
// phones' file as written and as read (with the unreadable files set aside), renaming and
// removing, and two phones presenting the right code at once.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "../donnees/aide_dossier.h"
#include "commun/json/valeur.h"
#include "telecommande/secrets.h"
#include "telecommande/telecommande.h"

namespace telecommande {
namespace {

using namespace std::chrono_literals;

// A state on a clock the test moves, whose random bytes give the code "123456".
struct Essai {
  DossierTemporaire dossier;
  // Shared with the lambda in horloges(), so avancer moves the time that etat reads.
  std::shared_ptr<std::chrono::steady_clock::time_point> maintenant =
      std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::time_point{} + 1000s);
  // Must stay after dossier and maintenant: members are built in declaration order, and this
  // initialiser uses both, the second through horloges().
  Telecommande etat{dossier.chemin() / kNomFichierTelephones, {}, [] { return std::optional<std::string>("192.168.1.20"); },
                    horloges()};

  Horloges horloges() {
    Horloges h;
    h.monotone = [m = maintenant] { return *m; };
    h.secondes_unix = [] { return std::uint64_t{1797206400}; };
    // Four bytes are asked for both the code and a phone's id, so the id is "40e20100" in these
    // tests. Other lengths are filled with 0x11, which makes a 32-byte jeton read as 64 times '1'.
    h.hasard = [](std::size_t n) {
      std::vector<std::uint8_t> o(n, 0x11);
      if (n == 4) o = {0x40, 0xe2, 0x01, 0x00};  // 123456
      return o;
    };
    return h;
  }
  void avancer(std::chrono::steady_clock::duration d) { *maintenant += d; }
};

// The four bytes are a number with its low byte first, taken modulo 1,000,000 and padded with
// zeros to six digits. 0xffffffff is 4294967295, which leaves 967295.
TEST(CodeAppairage, SixChiffresDeQuatreOctets) {
  EXPECT_EQ(code_de_octets({42, 0, 0, 0}), "000042");
  EXPECT_EQ(code_de_octets({0x40, 0x42, 0x0f, 0x00}), "000000");  // 1 000 000
  EXPECT_EQ(code_de_octets({0xff, 0xff, 0xff, 0xff}), "967295");
}

TEST(CodeAppairage, EssaisSuccessifs) {
  // The answer to presentations[i] is reponses[i], so both lists must have the same length.
  struct Cas {
    const char* cas;
    std::vector<std::string> presentations;
    std::vector<std::optional<std::string>> reponses;
  };
  // Left empty: essayer_code returns the refusal's text, and nothing when the code is accepted.
  const std::optional<std::string> accepte;
  const Cas cas[] = {
      {"spaces around are trimmed", {"  123456\t"}, {accepte}},
      {"a space inside is wrong", {"123 456"}, {kMauvaisCode}},
      {"four wrong then right", {"1", "2", "3", "4", "123456"}, {kMauvaisCode, kMauvaisCode, kMauvaisCode, kMauvaisCode, accepte}},
      {"the fifth wrong drops the code",
       {"1", "2", "3", "4", "5", "123456"},
       {kMauvaisCode, kMauvaisCode, kMauvaisCode, kMauvaisCode, kTropDEssais, kPasDeCode}},
      {"one code pairs one phone", {"123456", "123456"}, {accepte, kPasDeCode}},
  };
  for (const Cas& c : cas) {
    // A new state for each case, so wrong tries do not carry over.
    Essai e;
    e.etat.faire_code();
    for (std::size_t i = 0; i < c.presentations.size(); ++i)
      EXPECT_EQ(e.etat.essayer_code(c.presentations[i]), c.reponses[i]) << c.cas << " #" << i;
  }
  Essai sans_code;
  EXPECT_EQ(sans_code.etat.essayer_code("123456"), kPasDeCode);
}

// Eight wrong tries in all, four on each side of the second faire_code. The fifth in a row would
// drop the code, so the last line passes only if the count restarts.
TEST(CodeAppairage, UnNouveauCodeRemetLesEssaisAZero) {
  Essai e;
  e.etat.faire_code();
  for (const char* faux : {"1", "2", "3", "4"}) EXPECT_EQ(e.etat.essayer_code(faux), kMauvaisCode);
  e.etat.faire_code();
  for (const char* faux : {"1", "2", "3", "4"}) EXPECT_EQ(e.etat.essayer_code(faux), kMauvaisCode);
  EXPECT_EQ(e.etat.essayer_code("123456"), std::nullopt);
}

TEST(CodeAppairage, EcheanceEtSecondesRestantes) {
  Essai e;
  e.etat.faire_code();
  // 299.999 s are left and 300 is shown: the remainder is not cut down to whole seconds.
  e.avancer(1ms);
  EXPECT_EQ(e.etat.secondes_restantes(), 300u);
  // 299.5 s have now passed. The half second left shows as 1, not 0, while the code still stands.
  e.avancer(299s + 499ms);
  EXPECT_EQ(e.etat.secondes_restantes(), 1u);
  EXPECT_EQ(e.etat.etat().code, "123456");
  e.avancer(500ms);  // exactly at the deadline: expired
  EXPECT_EQ(e.etat.essayer_code("123456"), kPasDeCode);
  EXPECT_EQ(e.etat.secondes_restantes(), std::nullopt);
  e.etat.faire_code();
  e.avancer(300s);
  const EtatTelecommande vu = e.etat.etat();  // the settings page drops it too
  EXPECT_EQ(vu.code, std::nullopt);
  EXPECT_EQ(vu.reste, 0u);
  e.etat.faire_code();
  e.etat.annuler_code();
  EXPECT_EQ(e.etat.essayer_code("123456"), kPasDeCode);
}

TEST(CodeAppairage, DeuxBonnesPresentationsEnMemeTempsUneSeuleAcceptee) {
  for (int tour = 0; tour < 50; ++tour) {
    Essai e;
    e.etat.faire_code();
    std::atomic<int> acceptes{0}, pas_de_code{0};
    // Both threads spin on this flag, so their calls start as close together as possible; thread
    // start-up alone would often put them one after the other.
    std::atomic<bool> partez{false};
    auto presenter = [&] {
      while (!partez) std::this_thread::yield();
      const auto r = e.etat.essayer_code("123456");
      // Another answer, such as kMauvaisCode, is counted nowhere and makes the totals below fail.
      if (!r) ++acceptes;
      else if (*r == kPasDeCode) ++pas_de_code;
    };
    std::thread a(presenter), b(presenter);
    partez = true;
    a.join();
    b.join();
    EXPECT_EQ(acceptes, 1);
    EXPECT_EQ(pas_de_code, 1);
  }
}

TEST(NomTelephone, Nettoyage) {
  // Spaces are trimmed before control characters are dropped, hence the leading space kept in "
  // ABC". The limit is 40 characters, not bytes: the four-byte note counts as one and leaves room
  // for 39 'y'. The split literals stop "B" and "C" from being read as hexadecimal digits of the
  // escape before them.
  const struct {
    std::string nom, attendu;
  } cas[] = {
      {"  Mon téléphone \n", "Mon téléphone"},
      {"\x01 A\x7f" "B\xc2\x85" "C", " ABC"},  // a space after a dropped control stays
      {std::string(41, 'x'), std::string(40, 'x')},
      {"\xf0\x9f\x8e\xb5" + std::string(40, 'y'), "\xf0\x9f\x8e\xb5" + std::string(39, 'y')},
      {"\x01\x02 \t", ""},
  };
  for (const auto& c : cas) EXPECT_EQ(nettoyer_nom_telephone(c.nom), c.attendu) << c.nom;
}

TEST(Telephones, AppairerEcritLeFichierPrive) {
  Essai e;
  const auto chemin = e.dossier.chemin() / kNomFichierTelephones;
  EXPECT_FALSE(std::filesystem::exists(chemin));
  // Nothing is left of this name once cleaned, so the default "Téléphone" takes its place.
  auto ajout = e.etat.ajouter_telephone(" \x01\x02\t");
  ASSERT_TRUE(std::holds_alternative<Telecommande::Appairage>(ajout));
  const auto& a = std::get<Telecommande::Appairage>(ajout);
  EXPECT_EQ(a.nom, "Téléphone");
  // The four bytes in the order drawn, in hexadecimal; the code reads the same bytes as a number.
  EXPECT_EQ(a.id, "40e20100");
  EXPECT_EQ(a.jeton, std::string(64, '1'));
  EXPECT_EQ(contenu(chemin), "{\n  \"telephones\": [\n    {\n      \"id\": \"40e20100\",\n      \"nom\": \"Téléphone\",\n"
                             "      \"jeton\": \"" + std::string(64, '1') + "\",\n      \"ajoute\": 1797206400\n    }\n  ]\n}");
  struct stat s {};
  ASSERT_EQ(stat(chemin.c_str(), &s), 0);
  // Only the owner may read or write, since the file holds the jetons in clear. The mask removes
  // the file type bits.
  EXPECT_EQ(s.st_mode & 0777, 0600u);
  EXPECT_TRUE(e.etat.jeton_connu(std::string(64, '1')));
  // A jeton one character short does not match, nor does an empty or absent one.
  EXPECT_FALSE(e.etat.jeton_connu(std::string(63, '1')));
  EXPECT_FALSE(e.etat.jeton_connu(std::string()));
  EXPECT_FALSE(e.etat.jeton_connu(std::nullopt));
  // The settings page never sees the jeton.
  const EtatTelecommande vu = e.etat.etat();
  ASSERT_EQ(vu.telephones.size(), 1u);
  EXPECT_EQ(vu.telephones[0].nom, "Téléphone");
  EXPECT_EQ(vu.adresse, "192.168.1.20");
}

TEST(Telephones, UnFichierQuiNeSEcritPasNeChangeRien) {
  Essai e;
  e.etat.ajouter_telephone("Un");
  // A folder in place of the temporary file makes the write fail.
  std::filesystem::create_directory(e.dossier.chemin() / "telecommande.json.nouveau");
  // Read after the first phone was saved, so the last check shows that neither failed write
  // touched the file.
  const std::string avant = contenu(e.dossier.chemin() / kNomFichierTelephones);
  auto ajout = e.etat.ajouter_telephone("Deux");
  ASSERT_TRUE(std::holds_alternative<std::string>(ajout));
  EXPECT_TRUE(std::get<std::string>(ajout).starts_with("Enregistrement impossible : "));
  // The list in memory must agree with the file: an addition that could not be saved is not kept,
  // nor is a removal.
  EXPECT_EQ(e.etat.etat().telephones.size(), 1u);
  // The prefix is 28 bytes long, all ASCII; the system's reason, which varies, is left out of the
  // comparison.
  EXPECT_EQ(e.etat.retirer("40e20100")->substr(0, 28), "Enregistrement impossible : ");
  EXPECT_EQ(e.etat.etat().telephones.size(), 1u);
  EXPECT_EQ(contenu(e.dossier.chemin() / kNomFichierTelephones), avant);
}

TEST(Telephones, RetirerEtRenommer) {
  DossierTemporaire dossier;
  const auto chemin = dossier.chemin() / kNomFichierTelephones;
  // Two phones share the id "aa" on purpose, to show how renaming and removing treat duplicates.
  // The list is given directly, so the file does not exist until the first change is saved.
  Telecommande etat(chemin, {{"aa", "Un", "j1", 1}, {"bb", "Deux", "j2", 2}, {"aa", "Trois", "j3", 3}}, nullptr);
  EXPECT_EQ(etat.renommer("aa", " \x01 "), kNomManquant);
  EXPECT_EQ(etat.renommer("zz", "Salle"), kTelephoneAbsent);
  EXPECT_EQ(etat.renommer("aa", "  Salle "), std::nullopt);
  std::vector<std::string> noms;
  for (const auto& t : etat.etat().telephones) noms.push_back(t.nom);
  // Only the first phone with the id is renamed; "Trois" keeps its name.
  EXPECT_EQ(noms, (std::vector<std::string>{"Salle", "Deux", "Trois"}));
  EXPECT_EQ(etat.retirer("aa"), std::nullopt);  // both phones of that id go
  EXPECT_EQ(etat.etat().telephones.size(), 1u);
  EXPECT_EQ(etat.retirer("aa"), kTelephoneAbsent);
  // Read back from the disk, to show that the removal was saved and not only made in memory.
  EXPECT_EQ(charger_telephones(chemin, 0), (std::vector<Telephone>{{"bb", "Deux", "j2", 2}}));
  EXPECT_FALSE(etat.jeton_connu("j1"));
  EXPECT_TRUE(etat.jeton_connu("j2"));
}

// An object may also come as an array of its fields in order, for the document and for a phone. In
// an object, missing fields take empty or zero values and unknown ones are ignored. A repeated
// key, an extra array item, a wrong type, a negative or fractional "ajoute", a byte order mark or
// text after the end makes the whole file unreadable. The largest "ajoute" accepted here is the
// top of 64 unsigned bits.
TEST(Telephones, LectureDuFichier) {
  const Telephone un{"aa", "Un", "j", 5};
  const struct {
    const char* texte;
    std::optional<std::vector<Telephone>> attendu;  // none: set aside
  } cas[] = {
      {R"({"telephones":[{"id":"aa","nom":"Un","jeton":"j","ajoute":5}]})", std::vector<Telephone>{un}},
      {R"({"autre":1})", std::vector<Telephone>{}},
      {R"([[["aa","Un","j",5]]])", std::vector<Telephone>{un}},
      {R"([[{"id":"aa"}]])", std::vector<Telephone>{{"aa", "", "", 0}}},
      {R"([])", std::vector<Telephone>{}},
      {R"({"telephones":[{"id":"aa","nom":"Un","jeton":"j","ajoute":18446744073709551615}]})",
       std::vector<Telephone>{{"aa", "Un", "j", 18446744073709551615ULL}}},
      {R"([{"id":"aa"}])", std::nullopt},
      {R"([[], 1])", std::nullopt},
      {R"({"telephones":[],"telephones":[]})", std::nullopt},
      {R"({"telephones":[{"id":"a","id":"b"}]})", std::nullopt},
      {R"({"telephones":[["a","b","c",1,2]]})", std::nullopt},
      {R"({"telephones":[{"ajoute":-1}]})", std::nullopt},
      {R"({"telephones":[{"ajoute":1.5}]})", std::nullopt},
      {R"({"telephones":[{"id":5}]})", std::nullopt},
      {"", std::nullopt},
      {"\xef\xbb\xbf{}", std::nullopt},
      {"{} x", std::nullopt},
  };
  for (const auto& c : cas) {
    DossierTemporaire dossier;
    const auto chemin = dossier.chemin() / kNomFichierTelephones;
    ecrire(chemin, c.texte);
    // The second argument is the time put in the name of a file set aside.
    const std::vector<Telephone> lus = charger_telephones(chemin, 1797206400);
    EXPECT_EQ(lus, c.attendu.value_or(std::vector<Telephone>{})) << c.texte;
    const std::vector<std::string> attendus = c.attendu ? std::vector<std::string>{"telecommande.json"}
                                                        : std::vector<std::string>{"telecommande.illisible-1797206400.json"};
    // The whole folder is compared: an unreadable file is moved, not copied, and a readable one
    // stays alone under its name.
    EXPECT_EQ(noms_dans(dossier.chemin()), attendus) << c.texte;
  }
  // A missing file is not an unreadable one: the list is empty and nothing is created or set
  // aside.
  DossierTemporaire vide;
  EXPECT_TRUE(charger_telephones(vide.chemin() / kNomFichierTelephones, 1).empty());
  EXPECT_TRUE(noms_dans(vide.chemin()).empty());
}

TEST(Telephones, TexteSansTelephone) {
  EXPECT_EQ(texte_telephones({}), "{\n  \"telephones\": []\n}");
}

TEST(Secrets, HexaEtComparaison) {
  EXPECT_EQ(en_hexa(std::vector<std::uint8_t>{0x00, 0xab, 0x7f}), "00ab7f");
  EXPECT_EQ(en_hexa(std::vector<std::uint8_t>{}), "");
  EXPECT_EQ(octets_au_hasard(32).size(), 32u);
  // Two draws of 32 bytes could be equal only by a chance of one in 2^256, so equality means the
  // source repeats itself.
  EXPECT_NE(octets_au_hasard(32), octets_au_hasard(32));
  EXPECT_TRUE(jeton_egal("", ""));
  EXPECT_TRUE(jeton_egal("abc", "abc"));
  EXPECT_FALSE(jeton_egal("abc", "abd"));
  // A common beginning is not enough: the lengths must match too.
  EXPECT_FALSE(jeton_egal("abc", "abcd"));
}

}  // namespace
}  // namespace telecommande
