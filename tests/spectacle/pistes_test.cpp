// The lanes file: its five reading states, setting aside without replacing, the file's bytes,
// refused writes; and the open act's lane fields and its two JSON forms.
#include <gtest/gtest.h>

#include <filesystem>

#include "../donnees/aide_dossier.h"
#include "commun/json/ecriture.h"
#include "commun/temps.h"
#include "spectacle/acte_ouvert.h"
#include "spectacle/pistes.h"

using namespace spectacle;
namespace fs = std::filesystem;

namespace {

// The clock value that lire() hands to lire_pistes. Its digits come back in the names of files set
// aside, such as "perso-1.blocs.illisible-1797206400", so changing it also means changing those
// expected names.
constexpr std::int64_t T = 1797206400;

// Gives the whole text of a reference file. The tests compare it with ==, so a change of spacing
// or of a last newline in the reference fails them.
std::string attendu(const std::string& nom) { return contenu(fs::path(DOSSIER_TESTS) / "spectacle/attendus" / nom); }

moteur::Reglage bleu() {
  moteur::Reglage r;
  r.allumee = true;
  r.couleur = {0, 0, 255, 10};
  r.effet = moteur::Effet::respire;
  return r;
}

// These lanes must already obey the lane rules, since one test writes them, reads them back and
// expects them equal. The first block fills its fields and the second leaves most at their
// defaults; the second lane is muted, with an empty name and no blocks. The reference files hold
// the same values, so a change here has to be made there too.
std::vector<Voie> voies_exemple() {
  Bloc b1;
  b1.id = "b-1";
  b1.debut = 2.5;
  b1.duree = 4;
  b1.nom = "Bleu";
  b1.reglage = bleu();
  b1.arrivee = 0.5;
  b1.depart = 1;
  b1.boutons = {"Fumée", "Laser"};
  Bloc b2;
  b2.id = "b-2";
  b2.debut = 10;
  b2.duree = 0.25;
  Voie v1{"v-face", "Face", {"face-1", "face-2"}, false, {b1, b2}};
  Voie v2{"v-contre", "", {"contre"}, true, {}};
  return {v1, v2};
}

// The start is spliced in as raw JSON, not as a value: "1" gives a number, while "\"3\"" gives a
// string, which makes the block unreadable.
std::string un_bloc(const std::string& debut) {
  return R"({"id":"b","debut":)" + debut + R"(,"duree":2,"reglage":{"allumee":true}})";
}

// Each test has its own temporary folder, with no "actes" folder until poser() creates it. Tests
// can therefore check that reading or writing left nothing behind.
class Pistes : public ::testing::Test {
 protected:
  fs::path actes() const { return d_.chemin() / "actes"; }
  fs::path blocs() const { return actes() / "perso-1.blocs"; }
  void poser(const std::string& texte) {
    fs::create_directories(actes());
    ecrire(blocs(), texte);
  }
  // Reading can change the disk: an unreadable file is moved aside, so a second call finds no file
  // and answers lu. Keep the result when several of its fields are to be checked.
  PistesLues lire() { return lire_pistes(d_.chemin(), "perso-1", T); }
  DossierTemporaire d_;
};

// Flattens the lanes to "lane/block" in reading order, so one comparison covers ids, order and
// count. A lane with no blocks leaves no trace here.
std::vector<std::string> ids_blocs(const std::vector<Voie>& voies) {
  std::vector<std::string> ids;
  for (const Voie& v : voies)
    for (const Bloc& b : v.blocs) ids.push_back(v.id + "/" + b.id);
  return ids;
}

}  // namespace

TEST_F(Pistes, EtatsDeLecture) {
  const std::string voie_ok = R"({"id":"v","lampes":["l1"],"blocs":[)" + un_bloc("1") + "]}";
  struct Cas {
    const char* nom;
    std::string texte;
    EtatPistes etat;
    std::vector<std::string> blocs;
    // True when the file must keep its exact bytes after the reading, false when it must have
    // moved to its aside name.
    bool laisse_tel_quel;
  };
  // The states differ in what survives. A block with no id is still understood and is numbered,
  // here "v/b-1". A newer format or a partly understood file gives the lanes that do read and
  // stays in place. An unreadable file gives no lanes and is moved away.
  const Cas cas[] = {
      {"understood, unknown keys anywhere", R"({"format":1,"x":[],"voies":[{"id":"v","lampes":["l1"],"y":null,"blocs":[)" +
                                                un_bloc("1") + R"(,{"debut":4,"duree":1,"z":{}}]}]})",
       EtatPistes::lu, {"v/b", "v/b-1"}, true},
      {"format absent", R"({"voies":[)" + voie_ok + "]}", EtatPistes::lu, {"v/b"}, true},
      {"newer format: lanes that do not read are skipped",
       R"({"format":2,"voies":[{"muette":"oui","lampes":["l1"]},7,)" + voie_ok + "]}", EtatPistes::plusRecent,
       {"v/b"}, true},
      {"format 2.0 is not newer: partly understood", R"({"format":2.0,"voies":[)" + voie_ok + "]}",
       EtatPistes::enPartie, {"v/b"}, true},
      {"one block unreadable", R"({"format":1,"voies":[{"id":"v","lampes":["l1"],"blocs":[)" + un_bloc("\"3\"") + "," +
                                   un_bloc("5") + "]}]}",
       EtatPistes::enPartie, {"v/b"}, true},
      {"a lane unreadable", R"({"voies":[{"id":"v","lampes":["l1"],"muette":"oui"}]})", EtatPistes::illisible, {},
       false},
      {"empty file", "", EtatPistes::illisible, {}, false},
      {"not an object", "[1,2]", EtatPistes::illisible, {}, false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    // Starts each case from an empty folder. The unreadable cases share one clock value, so a file
    // left by the previous case would push the next one to a name ending in "-2".
    fs::remove_all(actes());
    poser(c.texte);
    const PistesLues l = lire();
    EXPECT_EQ(l.etat, c.etat);
    EXPECT_EQ(ids_blocs(l.voies), c.blocs);
    // A notice comes with each state but lu, so a lane skipped in a partly understood file is
    // reported as well.
    EXPECT_EQ(l.avis.has_value(), c.etat != EtatPistes::lu);
    if (c.laisse_tel_quel) {
      EXPECT_EQ(contenu(blocs()), c.texte);
    } else {
      EXPECT_FALSE(fs::exists(blocs()));
      EXPECT_EQ(contenu(actes() / "perso-1.blocs.illisible-1797206400"), c.texte);
    }
  }
}

TEST_F(Pistes, SansFichierTenuEtMisDeCote) {
  // A missing file is an ordinary act without lanes, not an error: state lu, no lanes and no
  // notice.
  EXPECT_EQ(lire().etat, EtatPistes::lu);
  EXPECT_TRUE(lire().voies.empty());
  EXPECT_EQ(lire().avis, std::nullopt);

  // Two unreadable files within one second: the second aside name gets "-2".
  poser("pas du json");
  EXPECT_EQ(lire().etat, EtatPistes::illisible);
  poser("{");
  const PistesLues l = lire();
  EXPECT_EQ(l.etat, EtatPistes::illisible);
  EXPECT_EQ(l.avis,
            "Les pistes de cet acte étaient illisibles : leur fichier est gardé à côté, dans le dossier des actes. "
            "L'acte s'ouvre avec « Toute la salle » seulement.");
  // The exact list also proves that "perso-1.blocs" itself is gone after both readings.
  EXPECT_EQ(noms_dans(actes()), (std::vector<std::string>{"perso-1.blocs.illisible-1797206400",
                                                           "perso-1.blocs.illisible-1797206400-2"}));
  // The first aside file still has its own text, so the second one did not overwrite it.
  EXPECT_EQ(contenu(actes() / "perso-1.blocs.illisible-1797206400"), "pas du json");

  // A lanes "file" that cannot be read: held, untouched.
  fs::create_directories(blocs());
  const PistesLues tenu = lire();
  EXPECT_EQ(tenu.etat, EtatPistes::tenu);
  EXPECT_EQ(tenu.avis,
            "Les pistes de cet acte n'ont pas pu être lues : leur fichier est ouvert par un autre logiciel. L'acte "
            "s'ouvre avec « Toute la salle » seulement ; rouvrez-le dans un instant.");
  EXPECT_TRUE(fs::is_directory(blocs()));
}

TEST_F(Pistes, LesVoiesLuesPassentLesRegles) {
  // The first lane has no id and takes "v-a" from its lamp; its lamps shrink to one "a", and its
  // block from 10 to 15 is cut at 12, leaving 2 seconds. The second lane has no lamp and goes, so
  // the muted lane becomes voies[1].
  poser(R"({"voies":[{"lampes":["a","a",""],"blocs":[{"debut":10,"duree":5},{"debut":12,"duree":1}]},)"
        R"({"lampes":[],"blocs":[{"duree":1}]},{"id":"m","lampes":["b"],"muette":true}]})");
  const PistesLues l = lire();
  ASSERT_EQ(l.etat, EtatPistes::lu);
  ASSERT_EQ(l.voies.size(), 2u);
  EXPECT_EQ(l.voies[0].id, "v-a");
  EXPECT_EQ(l.voies[0].lampes, std::vector<std::string>{"a"});
  EXPECT_EQ(l.voies[0].blocs[0].duree, 2);
  EXPECT_TRUE(l.voies[1].muette);
}

TEST_F(Pistes, OctetsDuFichierEtEcrituresRefusees) {
  // No lanes and no file: nothing is written.
  EXPECT_EQ(ecrire_pistes(d_.chemin(), "perso-1", {}), std::nullopt);
  // Even the folder must not be created for an act that has no lanes.
  EXPECT_FALSE(fs::exists(actes()));

  ASSERT_EQ(ecrire_pistes(d_.chemin(), "perso-1", voies_exemple()), std::nullopt);
  EXPECT_EQ(contenu(blocs()), attendu("pistes.blocs"));
  EXPECT_EQ(texte_pistes(voies_exemple()), attendu("pistes.blocs"));
  const PistesLues relues = lire();
  EXPECT_EQ(relues.etat, EtatPistes::lu);
  EXPECT_EQ(relues.voies, voies_exemple());

  // Emptied: rewritten with no lanes, after the day's copy.
  ASSERT_EQ(ecrire_pistes(d_.chemin(), "perso-1", {}), std::nullopt);
  EXPECT_EQ(contenu(blocs()), "{\n  \"format\": 1,\n  \"voies\": []\n}");
  // The copy holds the bytes from before the emptying, so the lanes can still be found that day.
  EXPECT_EQ(contenu(actes() / "copies" / ("perso-1-" + commun::date_du_jour() + ".blocs")), attendu("pistes.blocs"));

  struct Cas {
    const char* texte;
    std::optional<std::string> refus;
  };
  // A null refusal means that the write goes through. Text that is not JSON may be replaced, but a
  // newer or partly understood file holds content this program would lose, so it must stay byte
  // for byte.
  const Cas cas[] = {
      {R"({"format":3,"voies":[]})", kPistesPlusRecentes},
      {R"({"format":1,"voies":[{"muette":1}]})", kPistesEnPartie},
      {"pas du json", std::nullopt},
  };
  for (const Cas& c : cas) {
    poser(c.texte);
    EXPECT_EQ(ecrire_pistes(d_.chemin(), "perso-1", voies_exemple()), c.refus) << c.texte;
    EXPECT_EQ(contenu(blocs()), c.refus ? std::string(c.texte) : attendu("pistes.blocs")) << c.texte;
  }
  // The id becomes part of a file name, so one that would climb out of the folder is refused with
  // its own message.
  EXPECT_EQ(ecrire_pistes(d_.chemin(), "../x", voies_exemple()),
            "Enregistrement des pistes impossible (identifiant d'acte invalide)");
}

// A write right after a strict reading is given the bytes read: the same bytes are not read
// again, but a file changed meanwhile is judged anew.
TEST_F(Pistes, EcritureApresUneLectureStricte) {
  const std::string strict = texte_pistes(voies_exemple());
  poser(strict);
  const PistesLues lues = lire();
  ASSERT_EQ(lues.etat, EtatPistes::lu);
  EXPECT_EQ(lues.compris, strict);

  const std::string plus_recent = R"({"format":3,"voies":[]})";
  // The file changes between the reading and the write, so the bytes passed in no longer match.
  // The write must judge the new content and refuse, not rely on the earlier reading.
  poser(plus_recent);
  EXPECT_EQ(ecrire_pistes(d_.chemin(), "perso-1", {}, lues.compris), kPistesPlusRecentes);
  EXPECT_EQ(contenu(blocs()), plus_recent);

  // With the same bytes back in place the write is accepted and empties the lanes.
  poser(strict);
  ASSERT_EQ(ecrire_pistes(d_.chemin(), "perso-1", {}, lues.compris), std::nullopt);
  EXPECT_EQ(contenu(blocs()), "{\n  \"format\": 1,\n  \"voies\": []\n}");

  // Only a strict reading keeps the bytes.
  for (const char* texte : {R"({"format":3,"voies":[]})", R"({"format":1,"voies":[{"muette":1}]})", "pas du json"}) {
    poser(texte);
    EXPECT_EQ(lire().compris, "") << texte;
  }
}

TEST(ActeOuvert, ChampsDesPistesSelonLEtat) {
  struct Cas {
    bool a_la_main;
    EtatPistes etat;
    bool modifiables;
    std::optional<std::string> figees;
  };
  // The state counts only for an act with aLaMain set. There, illisible stays editable because the
  // bad file has already been moved aside, while the three states that leave a file in place
  // freeze the lanes and say why. Without aLaMain the lanes are not editable, and no reason is
  // given even for tenu.
  const Cas cas[] = {
      {true, EtatPistes::lu, true, std::nullopt},
      {true, EtatPistes::illisible, true, std::nullopt},
      {true, EtatPistes::plusRecent, false, kPistesPlusRecentes},
      {true, EtatPistes::enPartie, false, kPistesEnPartie},
      {true, EtatPistes::tenu, false, kPistesTenuesFigees},
      {false, EtatPistes::lu, false, std::nullopt},
      {false, EtatPistes::tenu, false, std::nullopt},
  };
  for (const Cas& c : cas) {
    Acte a;
    a.aLaMain = c.a_la_main;
    const ActeOuvert o = completer_acte_ouvert(a, {}, c.etat, "avis");
    EXPECT_EQ(o.voiesModifiables, c.modifiables) << static_cast<int>(c.etat);
    EXPECT_EQ(o.voiesFigees, c.figees) << static_cast<int>(c.etat);
    EXPECT_EQ(o.avis, "avis");
  }
}

TEST(ActeOuvert, DeuxFormesJson) {
  Acte a;
  a.id = "perso-1";
  a.nom = "Valse";
  a.musique = "valse.mp3";
  a.chansons = {{0, "Une"}};
  a.duree = 183.5;
  Repere r;
  r.t = 1;
  r.nom = "Nuit";
  r.scene = {{"face-1", bleu()}};
  r.fondu = 0.5;
  a.reperes = {r};
  a.aLaMain = true;
  // The state enPartie is chosen so that a freezing reason is present in both JSON forms, while
  // the notice is null.
  const ActeOuvert o = completer_acte_ouvert(a, voies_exemple(), EtatPistes::enPartie, std::nullopt);
  EXPECT_EQ(repondre_acte_ouvert(o), attendu("acte_ouvert_reponse.txt"));
  EXPECT_EQ(json::ecrire_compact(convertir_acte_ouvert(o)), attendu("acte_ouvert_evenement.txt"));
}
