// What is decided about pieces without any file: titles of new pieces, where they go, the
// seven states, the waiting rule, the preparation queue, the order of preparation and the
// waiting light.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <thread>

#include "analyse/choix_synchro.h"
#include "soiree/file_preparation.h"
#include "soiree/nouveaux_morceaux.h"
#include "soiree/preparation_morceaux.h"
#include "soiree/vue_soiree.h"

using namespace soiree;
using namespace std::chrono_literals;

// A leading number goes only with its separator: "03 - " and "12. " are dropped, but "1999 Live"
// and the four-digit "1234 - " stay. ".remix" is taken for an extension, while the longer
// ".abcdef" and ".remaster1" are not. Where the cleaning would leave nothing, as with "__.mp3",
// the name is kept.
TEST(Morceaux, TitreDeMusique) {
  const std::pair<const char*, const char*> cas[] = {
      {"03 - Ma chanson.mp3", "Ma chanson"},
      {"12. Intro.flac", "Intro"},
      {"02_Le_grand_bal.mp3", "02 Le grand bal"},
      {"1999 Live.wav", "1999 Live"},
      {"Valse.live.remix", "Valse.live"},
      {"mix.remaster1", "mix.remaster1"},
      {".mp3", ".mp3"},
      {"__.mp3", "__.mp3"},
      {"01-.mp3", "01-"},
      {"Chanson.abcdef", "Chanson.abcdef"},
      {"  Deux   espaces\u00a0ici .wav", "Deux espaces ici"},
      {"7 -   Fin.mp3", "Fin"},
      {"1234 - Année.mp3", "1234 - Année"},
  };
  for (const auto& [nom, titre] : cas) EXPECT_EQ(titre_de_musique(nom), titre) << nom;
  // Cut at 60, this leaves 59 letters and a space, and the space is removed, giving 59.
  const std::string long_titre = std::string(59, 'a') + " " + std::string(20, 'b') + ".mp3";
  EXPECT_EQ(titre_de_musique(long_titre), std::string(59, 'a'));
  EXPECT_EQ(titre_de_musique(std::string(70, 'e') + ".mp3"), std::string(60, 'e'));
}

// The new piece goes just after the given index, so -1 means the front and no index means the end.
// Results are held between 0 and the size; with the largest 64-bit value, adding 1 before bounding
// would overflow.
TEST(Morceaux, IndexDInsertion) {
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  constexpr auto min = std::numeric_limits<std::int64_t>::min();
  const std::tuple<std::optional<std::int64_t>, std::size_t, std::size_t> cas[] = {
      {std::nullopt, 3, 3}, {-1, 3, 0}, {0, 3, 1}, {1, 3, 2}, {2, 3, 3}, {50, 3, 3},
      {min, 3, 0},          {max, 3, 3}, {max, 0, 0}, {0, 0, 0}, {std::nullopt, 0, 0}, {-1, 0, 0},
  };
  for (const auto& [apres, n, attendu] : cas)
    EXPECT_EQ(index_d_insertion(apres, n), attendu) << (apres ? std::to_string(*apres) : "null") << " " << n;
}

// The rows go down the order of precedence: each clears one more condition while leaving the lower
// ones set, so a state must win over everything below it. The same piece is reused, hence every
// flag is assigned on each pass.
TEST(Morceaux, LesSeptEtats) {
  Morceau m;
  m.acte = "morceau-1";
  struct Cas {
    bool trouve, illisible, erreur, en_preparation, retouche, synchro;
    const char* etat;
  };
  const Cas cas[] = {
      {false, true, true, true, true, true, "introuvable"},
      {true, true, true, true, true, true, "illisible"},
      {true, false, true, true, true, true, "sansSynchro"},
      {true, false, false, true, true, true, "preparation"},
      {true, false, false, false, true, true, "retouche"},
      {true, false, false, false, false, true, "pret"},
      {true, false, false, false, false, false, "attente"},
  };
  for (const Cas& c : cas) {
    m.illisible = c.illisible;
    m.erreur = c.erreur ? std::optional<std::string>("non") : std::nullopt;
    m.retouche = c.retouche;
    m.synchro = c.synchro;
    EXPECT_EQ(etat_du_morceau(m, c.trouve, c.en_preparation), c.etat);
  }
}

// Each of the four passes sets just one reason not to wait, which shows that any one of them is
// enough.
TEST(Morceaux, UnMorceauAttendQuandAucunDrapeauNiErreur) {
  Morceau m;
  EXPECT_TRUE(attend_preparation(m));
  for (int i = 0; i < 4; ++i) {
    Morceau autre;
    autre.synchro = i == 0;
    autre.retouche = i == 1;
    autre.illisible = i == 2;
    if (i == 3) autre.erreur = "non";
    EXPECT_FALSE(attend_preparation(autre)) << i;
  }
}

// The latest request goes to the front, and asking again for "A" moves it there instead of adding
// it twice. Removing the absent "C" changes nothing.
TEST(Morceaux, LaFileDePreparation) {
  FilePreparation f;
  f.demander("A");
  f.demander("B");
  EXPECT_EQ(f.file(), (std::vector<std::string>{"B", "A"}));
  f.demander("A");
  EXPECT_EQ(f.file(), (std::vector<std::string>{"A", "B"}));
  f.retirer("C");
  f.retirer("A");
  EXPECT_EQ(f.file(), std::vector<std::string>{"B"});
  EXPECT_TRUE(f.reveil());
  // The wake-up flag is already up, so this call need not use its five seconds, and it lowers the
  // flag. The count is 3 because "A", "B" and "A" again were asked for; removals do not reduce it.
  // "B" stays in the queue: taking the state does not take the entry.
  FilePreparation::Etat e = f.prendre(true, 5s);
  EXPECT_EQ(e.demandes, 3u);
  EXPECT_FALSE(f.reveil());
  f.reveiller();
  EXPECT_TRUE(f.reveil());
  EXPECT_EQ(f.file(), std::vector<std::string>{"B"});
  // With false as first argument the flag raised by reveiller is left up for a later call.
  e = f.prendre(false, 5s);
  EXPECT_TRUE(f.reveil());

  // Progress posted while nothing is being prepared is dropped; it only attaches to a current
  // preparation.
  f.poser_avancement(0.5);
  EXPECT_FALSE(f.en_cours().has_value());
  f.poser_en_cours(PreparationEnCours{"B", "morceau-1", std::nullopt});
  f.poser_avancement(0.25);
  EXPECT_EQ(f.en_cours(), (PreparationEnCours{"B", "morceau-1", 0.25}));
}

// With the flag down, the first call must last its full 300 ms, less a small margin. In the
// second, a request from another thread after 50 ms must end a five-second wait early; the 4 s
// bound leaves room for a slow machine.
TEST(Morceaux, UnReveilSansDrapeauNAbregePasLAttente) {
  FilePreparation f;
  const auto debut = std::chrono::steady_clock::now();
  (void)f.prendre(true, 300ms);
  EXPECT_GE(std::chrono::steady_clock::now() - debut, 290ms);
  std::thread reveil([&f] {
    std::this_thread::sleep_for(50ms);
    f.demander("A");
  });
  const auto debut2 = std::chrono::steady_clock::now();
  (void)f.prendre(true, 5s);
  EXPECT_LT(std::chrono::steady_clock::now() - debut2, 4s);
  // Destroying a thread that is still joinable would end the whole process, so it is joined before
  // leaving.
  reveil.join();
}

// With true, only the asked piece and the next two are considered; with false, the whole list is
// taken from that piece and wraps round. Index 12 lies outside the ten pieces, so it gives the
// full list from the start even with true.
TEST(Morceaux, LOrdreDePreparation) {
  std::vector<Morceau> dix(10);
  for (int i = 0; i < 10; ++i) dix[i].acte = "morceau-" + std::to_string(i);
  EXPECT_EQ(ordre_des_morceaux(dix, true, 3), (std::vector<std::size_t>{3, 4, 5}));
  EXPECT_EQ(ordre_des_morceaux(dix, false, 3), (std::vector<std::size_t>{3, 4, 5, 6, 7, 8, 9, 0, 1, 2}));
  EXPECT_EQ(ordre_des_morceaux(dix, false, std::nullopt), (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(ordre_des_morceaux(dix, true, 12), (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // Unreadable pieces are passed over when counting the next two; prepared ones still count.
  dix[4].illisible = true;
  dix[5].synchro = true;
  // From 3, piece 4 is unreadable and skipped, so the next two are 5 and 6; 5 is already prepared
  // and uses up a place without being returned.
  EXPECT_EQ(ordre_des_morceaux(dix, true, 3), (std::vector<std::size_t>{3, 6}));
  dix[3].retouche = true;
  EXPECT_EQ(ordre_des_morceaux(dix, true, 3), (std::vector<std::size_t>{6}));
  // The short form does not wrap: nothing follows the last piece, so it comes alone.
  EXPECT_EQ(ordre_des_morceaux(dix, true, 9), (std::vector<std::size_t>{9}));
}

// "par-1" takes the waiting light although it has a scene of its own, whose force of 100 and x of
// 2 differ from the expected 50 and 1. "par-2" is excluded and keeps its scene; "par-3" is
// excluded without one and gets no entry, hence two.
TEST(Morceaux, LaLumiereDAttente) {
  analyse::LampeSynchro libre;
  libre.id = "par-1";
  analyse::LampeSynchro laissee;
  laissee.id = "par-2";
  moteur::Reglage scene;
  scene.allumee = true;
  scene.force = 100;
  scene.x = 2.0f;
  laissee.reglage = scene;
  analyse::LampeSynchro laissee_sans_scene;
  laissee_sans_scene.id = "par-3";
  libre.reglage = scene;
  analyse::ChoixSynchro choix = analyse::choix_synchro_par_defaut();
  choix.sans = {"par-2", "par-3"};
  const spectacle::Repere r = repere_d_attente({libre, laissee, laissee_sans_scene}, choix);
  EXPECT_EQ(r.nom, "Attente");
  EXPECT_EQ(r.t, 0.0);
  EXPECT_EQ(r.fondu, 0.0);
  ASSERT_EQ(r.scene.size(), 2u);
  EXPECT_EQ(r.scene.at("par-2"), scene);
  const moteur::Reglage& attente = r.scene.at("par-1");
  EXPECT_TRUE(attente.allumee);
  EXPECT_EQ(attente.force, 50.0f);
  EXPECT_EQ(attente.x, 1.0f);
  EXPECT_EQ(attente.y, 0.5f);
  EXPECT_EQ(attente.effet, moteur::Effet::fixe);
  EXPECT_EQ(attente.vitesse, 4.0f);
}
