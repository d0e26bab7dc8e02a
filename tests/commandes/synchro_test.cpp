// The command `proposer_synchro` through the program's dispatcher, on a real data folder: acts
// in "actes", the music in "musiques" with an analysis cache written by the test.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "../donnees/aide_dossier.h"
#include "aide_salle.h"
#include "analyse/cache_analyse.h"
#include "analyse/empreinte.h"

namespace fs = std::filesystem;

namespace {

// Both refusals are compared with the complete answer text, so a change of wording in the command
// has to be made here as well.
const std::string DECLAREZ = "Déclarez d'abord vos lampes : la Synchro pose des feltanes sur elles.";
const std::string INTROUVABLE = "Cet acte est introuvable.";

// A 12-second analysis (or `duree`): flat peaks, and beats every half second when asked.
analyse::Analyse analyse_de(double duree, bool battue) {
  analyse::Analyse a;
  a.format = 1;
  a.pas = analyse::PAS_CRETES;
  a.duree = duree;
  // One peak per 0.02 s over at most 60 s: 12 s gives 600 peaks. The cap keeps the vector at 3000
  // entries when a test asks for a duration of 1e300 s.
  a.cretes.assign(static_cast<std::size_t>(std::min(duree, 60.0) / 0.02), 100);
  // Beats fall at 0, 0.5, 1 and so on, below the duration: 20 s gives 40 beats, the last at 19.5.
  // The second bound ends the loop at 200 beats for longer durations.
  if (battue)
    for (int i = 0; i < 2 * duree && i < 200; ++i) {
      a.temps.push_back(i * 0.5);
      a.forces.push_back(200);
    }
  return a;
}

class Synchro : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dossier_.chemin() / "actes");
    fs::create_directories(dossier_.chemin() / "musiques");
    // The acts name the same music, so one cache serves them all; what varies is the id, which
    // decides how the first mark fades.
    ecrire(dossier_.chemin() / "actes" / "perso-1.json", R"({"id":"perso-1","musique":"chanson.wav"})");
    ecrire(dossier_.chemin() / "actes" / "morceau-1.json", R"({"id":"morceau-1","musique":"chanson.wav"})");
    ecrire(dossier_.chemin() / "actes" / "Morceau-1.json", R"({"id":"Morceau-1","musique":"chanson.wav"})");
    ecrire(dossier_.chemin() / "actes" / "prepare.json", R"({"id":"prepare","musique":"chanson.wav"})");
    // This companion file is what sets "prepare" apart from the other acts and has it refused as
    // prepared in advance.
    ecrire(dossier_.chemin() / "actes" / "prepare.piste.json", "{}");
    // These bytes are no audio, so a proposal that succeeds must have taken its analysis from the
    // cache.
    ecrire(musique(), "pas une vraie musique");
  }
  fs::path musique() const { return dossier_.chemin() / "musiques" / "chanson.wav"; }
  fs::path cache() const { return dossier_.chemin() / "musiques" / "chanson.wav.analyse"; }
  // The cache beside the music, stamped so that the analysis takes it.
  void mettre_en_cache(analyse::Analyse a) {
    // Size and fingerprint are read from the music as SetUp wrote it. Rewriting the music after
    // this call would leave a cache stamped for other bytes.
    a.taille = fs::file_size(musique());
    a.empreinte = *analyse::empreinte_musique(musique(), a.taille);
    analyse::ecrire_cache_analyse(musique(), "chanson.wav", a);
    // A failed ASSERT leaves this helper only; the calling test would still go on.
    ASSERT_TRUE(fs::exists(cache()));
  }
  essai::Salle salle(std::vector<lampes::LampeLue> lampes) {
    return essai::Salle(std::move(lampes), {}, dossier_.chemin());
  }
  static essai::Reponse proposer(essai::Salle& s, std::string id, nlohmann::json choix = nlohmann::json::object()) {
    return s.appeler("proposer_synchro", {{"id", std::move(id)}, {"choix", std::move(choix)}});
  }

  DossierTemporaire dossier_;
};

}  // namespace

TEST_F(Synchro, ReponseExacteDepuisLeCache) {
  mettre_en_cache(analyse_de(12, false));
  essai::Salle s = salle({essai::lampe("a", "rgb3", 1)});
  const essai::Reponse r = proposer(s, "perso-1");
  ASSERT_TRUE(r.succes) << r.texte;
  // The whole text is compared, so key order and number format count too. Without beats the 12 s
  // form one passage, "Couplet", and the closing "Noir" falls at 12.0.
  EXPECT_EQ(r.texte,
            R"({"reperes":[{"t":0.0,"nom":"Couplet","scene":{"a":{"allumee":true,"couleur":[255,120,0,0],)"
            R"("force":70.0,"effet":"fixe","vitesse":4.0,"mouvement":"immobile","x":0.5,"y":0.5,"ampleur":0.5,)"
            R"("vitesseMouvement":3.0,"motif":0,"bras":"immobiles","dessin":"uni"}},"fondu":1.5},)"
            R"({"t":12.0,"nom":"Noir","scene":{},"fondu":0.5}],"voies":[],)"
            R"("resume":{"caractere":"moderee","battue":false,"passages":[{"debut":0.0,"fin":12.0,"nom":"Couplet"}]}})");
  EXPECT_TRUE(s.hote.evenements().empty());  // a cached analysis sends no progress
}

TEST_F(Synchro, RefusAvantToutTravail) {
  essai::Salle vide = salle({});
  essai::Salle une = salle({essai::lampe("a", "rgb3", 1)});
  EXPECT_EQ(proposer(une, "").texte, INTROUVABLE);
  // From "actes" this path leads back to the existing perso-1.json, yet it is answered like an
  // unknown act: an id is not followed as a path.
  EXPECT_EQ(proposer(une, "../actes/perso-1").texte, INTROUVABLE);
  // The room has no lamps either, so this sentence shows that the prepared act is refused before
  // the lamps are looked at.
  EXPECT_EQ(proposer(vide, "prepare").texte,
            "Cet acte a été préparé d'avance, canal par canal : il ne se modifie pas ici.");
  EXPECT_EQ(proposer(vide, "perso-1").texte, DECLAREZ);
  // A lamp whose type has no entry in the library counts as no lamp at all.
  essai::Salle inconnue = salle({essai::lampe("x", "pas-de-fiche", 1)});
  EXPECT_EQ(proposer(inconnue, "perso-1").texte, DECLAREZ);
  // Nothing was analysed: no progress, no cache.
  EXPECT_TRUE(vide.hote.evenements().empty());
  EXPECT_TRUE(une.hote.evenements().empty());
  EXPECT_FALSE(fs::exists(cache()));
  EXPECT_FALSE(une.appeler("proposer_synchro", {{"id", "perso-1"}}).succes);
  // The next test shows that a null `choix` is accepted, so the number given as `id` causes this
  // refusal. The line above leaves `choix` out altogether, which is refused too.
  EXPECT_FALSE(une.appeler("proposer_synchro", {{"id", 3}, {"choix", nullptr}}).succes);
}

TEST_F(Synchro, ChoixMorceauxEtIntensite) {
  mettre_en_cache(analyse_de(20, true));
  essai::Salle s = salle({essai::lampe("lyre", "lyre", 1), essai::lampe("a", "rgb3", 20)});
  const essai::Reponse defaut = proposer(s, "perso-1");
  ASSERT_TRUE(defaut.succes) << defaut.texte;
  EXPECT_NE(defaut.texte.find(R"("voies":[{)"), std::string::npos);
  // A `choix` that is not an object is no error: it gives the same text as the empty object.
  for (const nlohmann::json& choix : {nlohmann::json(nullptr), nlohmann::json(3), nlohmann::json::array({1, 2}),
                                      nlohmann::json("forte")})
    EXPECT_EQ(proposer(s, "perso-1", choix).texte, defaut.texte) << choix.dump();
  // 8589934592 is 2^33. It is clamped to 4294967295, the largest 32-bit value; cut to 32 bits it
  // would have become 0.
  const essai::Reponse variante = proposer(s, "perso-1", {{"variante", 8589934592ULL}});
  EXPECT_NE(variante.texte.find(R"("id":"b-s4294967295-1")"), std::string::npos);
  const essai::Reponse douce = proposer(s, "perso-1", {{"intensite", "douce"}});
  EXPECT_NE(douce.texte.find(R"("voies":[],"resume")"), std::string::npos);
  // "morceau-" is a piece of an evening: its first mark comes without a fade, and no "Noir".
  EXPECT_EQ(proposer(s, "morceau-1").valeur()["reperes"][0]["fondu"], 0.0);
  // The prefix is compared with its case: "Morceau-1" is an ordinary act and keeps the 1.5 s fade.
  EXPECT_EQ(proposer(s, "Morceau-1").valeur()["reperes"][0]["fondu"], 1.5);
}

TEST_F(Synchro, DureeAbsurdeDuCache) {
  // Only the duration is absurd here, the peaks stay at 3000, so the refusal has to come from the
  // check on the duration.
  mettre_en_cache(analyse_de(1e300, false));
  essai::Salle s = salle({essai::lampe("a", "rgb3", 1)});
  const essai::Reponse r = proposer(s, "perso-1");
  EXPECT_FALSE(r.succes);
  EXPECT_EQ(r.texte, "Synchro interrompue (musique de plus de 24 heures)");
}
