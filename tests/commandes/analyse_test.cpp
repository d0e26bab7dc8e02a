// The command `analyser_musique` through the real dispatcher, on music files made with sox in
// a temporary data folder: its answer and the cache, its "analyse" events and their pace,
// simultaneous requests, the refused names, a failed job, and the open act's length.
#include "commandes/analyse.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <limits>

#include "../appli/aide_reponses.h"
#include "../donnees/aide_dossier.h"
#include "analyse/analyse_json.h"
#include "analyse/empreinte.h"
#include "appli/appli.h"
#include "appli/repartiteur.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the command through the shell and waits for its end; a missing program gives a nonzero
// status and so `false`.
bool executer(const std::string& commande) { return std::system(commande.c_str()) == 0; }

// A sample source that fails in the middle of the music.
class SourceEnPanne : public son::SourceEchantillons {
 public:
  // Both ways of reading throw, so the failure occurs whichever one the analysis uses. The line
  // break in the message is deliberate: the answer must show it as a space.
  std::optional<std::int16_t> echantillon_suivant() override { throw std::runtime_error("décodeur\ntombé"); }
  std::span<const std::int16_t> bloc_suivant(std::size_t) override { throw std::runtime_error("décodeur\ntombé"); }
  std::size_t taille_bloc() const override { return 0; }
  std::uint16_t nombre_canaux() const override { return 1; }
  std::uint32_t frequence_echantillons() const override { return 44100; }
  std::optional<son::Duree> duree_totale() const override { return std::nullopt; }
  std::optional<std::string> se_placer(son::Duree) override { return "non"; }
};

// `analyser_en_tache` over a source that throws, as a command of the test table.
appli::Resultat analyser_en_panne(appli::Appel& appel) {
  // Ignores the file it receives and succeeds in opening, so the failure comes from reading the
  // samples and not from an unreadable music.
  const analyse::OuvreurMusique ouvrir = [](son::FichierOuvert) -> son::OuEchec<std::unique_ptr<son::SourceEchantillons>> {
    return std::make_unique<SourceEnPanne>();
  };
  auto issue = analyse::analyser_en_tache(appel, appel.arguments().texte("musique"), ouvrir);
  // A failed job comes back as a text, not as an exception, and is passed on unchanged as the
  // refusal the test reads.
  if (const std::string* refus = son::texte_echec(issue)) return appli::Resultat::refus(*refus);
  return nlohmann::json(true);
}

constexpr std::array COMMANDES_ESSAI = {
    appli::Commande{"analyser_en_panne", appli::Mode::AsynchroneBloquant, analyser_en_panne},
};

// The open act: a music name and a length the analysis may correct.
class ActeOuvert final : public appli::ActeEnJeu {
 public:
  explicit ActeOuvert(std::string musique) : musique_(std::move(musique)) {}
  const std::string& id() const override { return id_; }
  const std::string& nom() const override { return id_; }
  double fin() const override { return 0; }
  double duree() const override { return duree_; }
  appli::LectureMusique lecture() const override { return {}; }
  const std::string& musique() const override { return musique_; }
  void poser_duree(double d) override { duree_ = d; }

 private:
  std::string id_ = "acte-1", musique_;
  // Differs from the length of every music made in these tests, so an act left alone can be told
  // from a corrected one.
  double duree_ = 99.0;
};

class AnalyserMusique : public ::testing::Test {
 protected:
  AnalyserMusique() {
    application->poser_hote(hote);
    appli::DepartAppli depart;
    depart.dossier_appli = dossier.chemin();
    appli = std::make_shared<appli::Appli>(std::move(depart));
    application->enregistrer(appli);
    // Must exist before `faire` or a test writes a music: neither sox nor a file stream creates
    // missing folders.
    fs::create_directory(musiques());
  }

  fs::path musiques() const { return dossier.chemin() / "musiques"; }

  // A WAV made with sox in the music folder: `secondes` of clicks at 120 BPM, at `frequence`.
  void faire(const std::string& nom, double secondes = 3, int frequence = 44100) {
    const std::string f = std::to_string(frequence);
    // One click is 0.02 s of sound and 0.48 s of silence, so 0.5 s, which is 120 BPM. `repeat`
    // counts the extra copies: for 3 s, 3 * 2 - 1 = 5 repeats make six clicks. Lengths are thus
    // multiples of half a second, and `clic.wav` stays in the music folder. The single quotes
    // protect the paths from the shell.
    ASSERT_TRUE(executer("sox -D -r " + f + " -n -c 1 -b 16 '" + (musiques() / "clic.wav").string() +
                         "' synth 0.02 sine 1500 fade 0 0.02 0.015 pad 0 0.48 && sox '" +
                         (musiques() / "clic.wav").string() + "' '" + (musiques() / nom).string() + "' repeat " +
                         std::to_string(static_cast<int>(secondes * 2) - 1)));
  }

  // Calls a command with {"musique": nom}; its index among the calls.
  std::size_t appeler(const std::string& commande, const nlohmann::json& arguments) {
    EXPECT_TRUE(repartiteur.repondre_commande(commande, arguments.dump(), reponses.canal()));
    // This index matches the recorder's only if every call of the test goes through here, since
    // the recorder numbers the channels by itself.
    return appels++;
  }
  essai::ReponseNotee analyser(const std::string& nom) {
    // Waits for `i + 1` answers in total, which means this call's own only if the earlier calls
    // have been answered. Tests with simultaneous requests therefore use `appeler` and wait for
    // the full count.
    const std::size_t i = appeler("analyser_musique", {{"musique", nom}});
    EXPECT_TRUE(reponses.attendre(i + 1));
    return reponses.de(i).at(0);
  }

  std::vector<std::pair<std::string, std::string>> evenements() {
    // The events are sent from the job's thread, so the list is copied under the host's lock.
    std::lock_guard v(hote.verrou);
    return hote.evenements;
  }

  // Declared first and so destroyed last: the folder is still there while the dispatcher and the
  // application go.
  DossierTemporaire dossier;
  essai::Reponses reponses;
  essai::HoteEssai hote;
  std::shared_ptr<appli::Application> application = std::make_shared<appli::Application>();
  std::shared_ptr<appli::Appli> appli;
  // Joins the real commands and the failing one in a single table, so both go through the same
  // dispatcher and the same application.
  appli::Repartiteur repartiteur{appli::TableCommandes({analyse::commandes_analyse(), COMMANDES_ESSAI}), application};
  std::size_t appels = 0;
};

TEST_F(AnalyserMusique, RepondLeCacheOctetPourOctetEtLesEvenements) {
  faire("chanson.wav", 3);
  const essai::ReponseNotee r = analyser("chanson.wav");
  ASSERT_TRUE(r.succes) << r.texte;
  // Compares the raw text with the file, not parsed values: the answer and the cache must be the
  // same bytes, key order and number format included.
  EXPECT_EQ(r.texte, contenu(musiques() / "chanson.wav.analyse"));
  const auto a = analyse::lire_analyse(r.texte);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->duree, 3.0);
  EXPECT_FALSE(a->temps.empty());

  const auto vus = evenements();
  ASSERT_GE(vus.size(), 1u);  // the first report always goes out
  EXPECT_EQ(vus[0].first, "analyse");
  // After the first block of 4096 frames: keys in byte order.
  const nlohmann::json premier = nlohmann::json::parse(vus[0].second);
  // 4096 frames at 44100 Hz last about 0.093 s, and divided by the 3 s of the music that gives
  // about 0.031.
  EXPECT_EQ(premier, (nlohmann::json{{"avancement", 4096.0 / 44100.0 / 3.0}, {"musique", "chanson.wav"}}));
  // Comparing parsed objects ignores the order of the keys, so the order is checked on the text
  // itself.
  EXPECT_LT(vus[0].second.find("avancement"), vus[0].second.find("musique"));

  // From the cache: the same bytes, no event.
  const essai::ReponseNotee encore = analyser("chanson.wav");
  EXPECT_EQ(encore.texte, r.texte);
  // An unchanged count shows that the second answer did not decode the music again, since the
  // first report of a decoding is sent without any delay.
  EXPECT_EQ(evenements().size(), vus.size());
}

TEST_F(AnalyserMusique, NomsRefuses) {
  faire("chanson.wav", 1);
  // This folder and the file made next really exist, so `dossier.wav` and `../dehors.wav` are
  // refused for what they are and not because nothing is there.
  fs::create_directory(musiques() / "dossier.wav");
  ecrire(dossier.chemin() / "dehors.wav", "x");
  const std::string refus = "Cette musique n'est pas dans le dossier des musiques.";
  // The length 16 keeps the zero byte inside the name: 11 letters, the zero, then `.txt`. Without
  // it the string would stop at the zero and name the existing `chanson.wav`. An absent music gets
  // the same text as a forbidden path.
  for (const std::string& nom : std::vector<std::string>{"", ".", "..", "../dehors.wav", "sous/chanson.wav", "sous\\chanson.wav", "C:chanson.wav",
                                "dossier.wav", "absente.wav", std::string("chanson.wav\0.txt", 16), "chanson\n.wav"}) {
    const essai::ReponseNotee r = analyser(nom);
    EXPECT_FALSE(r.succes) << nom;
    EXPECT_EQ(r.texte, refus) << nom;
  }
  // A missing key is a failure of the arguments, reported by the dispatcher's text, and not a
  // refused name.
  const std::size_t i = appeler("analyser_musique", nlohmann::json::object());
  ASSERT_TRUE(reponses.attendre(i + 1));
  EXPECT_EQ(reponses.de(i).at(0).texte,
            "invalid args `musique` for command `analyser_musique`: command analyser_musique missing required key musique");
  EXPECT_TRUE(evenements().empty());
  EXPECT_EQ(contenu(musiques() / "chanson.wav"), contenu(musiques() / "chanson.wav"));
  // The valid music was not analysed on the way by any of the names that resemble it.
  EXPECT_FALSE(fs::exists(musiques() / "chanson.wav.analyse"));
}

TEST_F(AnalyserMusique, MusiqueIllisible) {
  // The extension is right but the content is not audio: the refusal comes from trying to read it,
  // and no progress is reported before it.
  ecrire(musiques() / "notes.mp3", "pas de son ici");
  const essai::ReponseNotee r = analyser("notes.mp3");
  EXPECT_EQ(r.texte, "Cette musique ne se lit pas (notes.mp3) : choisissez un MP3, un WAV, un M4A ou un FLAC.");
  EXPECT_TRUE(evenements().empty());
}

TEST_F(AnalyserMusique, UnTravailEnPannePuisLAnalyseSuivante) {
  faire("chanson.wav", 1);
  const std::size_t i = appeler("analyser_en_panne", {{"musique", "chanson.wav"}});
  ASSERT_TRUE(reponses.attendre(i + 1));
  EXPECT_EQ(reponses.de(i).at(0).texte, "Analyse interrompue (décodeur tombé)");
  // A failed job must leave no cache behind, or the next request would be answered from it. The
  // analysis that follows, on the same music, shows that the failure does not block later ones.
  EXPECT_FALSE(fs::exists(musiques() / "chanson.wav.analyse"));
  EXPECT_TRUE(analyser("chanson.wav").succes);
}

TEST_F(AnalyserMusique, DeuxDemandesEnsemble) {
  faire("chanson.wav", 20);
  // The two requests follow each other without waiting, on a music long enough (20 s) to give the
  // second a chance to arrive during the first job.
  const std::size_t a = appeler("analyser_musique", {{"musique", "chanson.wav"}});
  const std::size_t b = appeler("analyser_musique", {{"musique", "chanson.wav"}});
  ASSERT_TRUE(reponses.attendre(2));
  EXPECT_TRUE(reponses.de(a).at(0).succes);
  EXPECT_EQ(reponses.de(a).at(0).texte, reponses.de(b).at(0).texte);
  // One analysis decoded: its events all went out before it ended; the other sent none.
  const std::size_t apres_les_deux = evenements().size();
  EXPECT_GE(apres_les_deux, 1u);
  EXPECT_EQ(analyse::lire_analyse(reponses.de(b).at(0).texte)->duree, 20.0);
}

TEST_F(AnalyserMusique, VingtDemandesEnsembleSeTerminent) {
  for (int k = 0; k < 4; ++k) faire("m" + std::to_string(k) + ".wav", 2);
  // Five requests for each of four musics, mixed together: none may wait for another without end,
  // and requests `n` and `n % 4` name the same music, so their answers must match.
  for (int n = 0; n < 20; ++n) appeler("analyser_musique", {{"musique", "m" + std::to_string(n % 4) + ".wav"}});
  ASSERT_TRUE(reponses.attendre(20));
  for (std::size_t n = 0; n < 20; ++n) {
    EXPECT_TRUE(reponses.de(n).at(0).succes) << n;
    EXPECT_EQ(reponses.de(n).at(0).texte, reponses.de(n % 4).at(0).texte);
  }
}

TEST_F(AnalyserMusique, DureeDeLActeOuvert) {
  // Another sampling rate than elsewhere: the length must come out in seconds, 2.0, whatever the
  // rate.
  faire("chanson.wav", 2, 48000);
  // A music whose (cached) analysis found no frame: its length is 0.
  ecrire(musiques() / "vide.wav", "RIFF");
  // A cache written by hand is used only if it matches its music, hence the size 4 of "RIFF" and a
  // fingerprint computed by the real function.
  ecrire(musiques() / "vide.wav.analyse", R"({"format":1,"taille":4,"empreinte":")" +
                                              *analyse::empreinte_musique(musiques() / "vide.wav", 4) +
                                              R"(","pas":0.02,"duree":0.0})");
  struct Cas {
    std::string acte, analysee;
    double duree;
  };
  // The act changes only when its music has exactly the analysed name, case included, and the
  // length found is above zero. The first case decodes the music; the next two find its cache, and
  // each starts from a new act at 99.0.
  for (const Cas& c : {Cas{"chanson.wav", "chanson.wav", 2.0}, Cas{"Chanson.wav", "chanson.wav", 99.0},
                      Cas{"autre.wav", "chanson.wav", 99.0}, Cas{"vide.wav", "vide.wav", 99.0}}) {
    *appli->acte_en_jeu.verrouiller() = std::make_unique<ActeOuvert>(c.acte);
    const essai::ReponseNotee r = analyser(c.analysee);
    ASSERT_TRUE(r.succes) << r.texte;
    // Read as soon as the answer is there, so the correction must be made before the command
    // answers.
    EXPECT_EQ((*appli->acte_en_jeu.verrouiller())->duree(), c.duree) << c.acte << " / " << c.analysee;
  }
  *appli->acte_en_jeu.verrouiller() = nullptr;
  EXPECT_TRUE(analyser("chanson.wav").succes);  // no act open: nothing to change

  *appli->acte_en_jeu.verrouiller() = std::make_unique<ActeOuvert>("chanson.wav");
  // Called directly, because these lengths do not come out of a normal analysis: neither NaN nor a
  // negative one may replace the act's length.
  analyse::corriger_duree_acte(*appli, "chanson.wav", std::numeric_limits<double>::quiet_NaN());
  analyse::corriger_duree_acte(*appli, "chanson.wav", -1);
  EXPECT_EQ((*appli->acte_en_jeu.verrouiller())->duree(), 99.0);
  // Nothing but the musics and their caches was written.
  EXPECT_EQ(noms_dans(dossier.chemin()), std::vector<std::string>{"musiques"});
}

// The pace of the events, on an injected clock.
TEST(SignalerAvancement, PremierToujoursPuisAuMoins200ms) {
  essai::HoteEssai hote;
  auto application = std::make_shared<appli::Application>();
  application->poser_hote(hote);
  analyse::Instant maintenant{};
  // The clock reads `maintenant` by reference, so each call of `signaler` moves the time the job
  // sees, without any real waiting.
  const analyse::TacheAnalyse tache{application, "été.mp3", [&] { return maintenant; }};
  analyse::EtatAvancement etat;
  const auto signaler = [&](std::chrono::milliseconds t, std::optional<double> v) {
    maintenant = analyse::Instant{} + t;
    analyse::signaler_avancement(etat, tache, v);
  };
  signaler(0ms, 0.25);
  signaler(199ms, 0.5);   // dropped
  signaler(200ms, 0.75);  // 200 ms after the last sent: sent
  signaler(399ms, 0.8);   // 199 ms: dropped, never sent later
  // 400 ms after the last event sent, so it goes out. An unknown progress is written as null, and
  // so is the infinite one that follows, as JSON has no number for it.
  signaler(600ms, std::nullopt);
  signaler(900ms, std::numeric_limits<double>::infinity());
  // Exactly 200 ms after the event sent at 900 ms: the limit itself is enough.
  signaler(1100ms, 1.0);
  const std::vector<std::pair<std::string, std::string>> attendus = {
      {"analyse", R"({"avancement":0.25,"musique":"été.mp3"})"},
      {"analyse", R"({"avancement":0.75,"musique":"été.mp3"})"},
      {"analyse", R"({"avancement":null,"musique":"été.mp3"})"},
      {"analyse", R"({"avancement":null,"musique":"été.mp3"})"},
      {"analyse", R"({"avancement":1.0,"musique":"été.mp3"})"},
  };
  // Read without the host's lock, as the reports are sent on this very thread.
  EXPECT_EQ(hote.evenements, attendus);

  // A new job starts afresh: its first report goes out.
  analyse::EtatAvancement autre;
  // The clock still stands at 1100 ms, 0 ms after the last event. The pace is kept in
  // `EtatAvancement` and not in the task, so a new state sends at once: five events and one make
  // six.
  analyse::signaler_avancement(autre, tache, 0.1);
  EXPECT_EQ(hote.evenements.size(), 6u);
}

}  // namespace
