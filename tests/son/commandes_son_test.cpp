// The sound commands through the program's dispatcher: `musiques`, `volume`, the dialog
// imports (a host whose dialogs answer what the test says), `importer_deposees` with the drop
// received by the core, and the events they send.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <nlohmann/json.hpp>

#include "aide_son.h"
#include "appli/appli.h"
#include "appli/application.h"
#include "appli/repartiteur.h"
#include "commandes/son.h"
#include "lampes/bibliotheque_fiches.h"
#include "moteur/moteur.h"
#include "programme/table_du_programme.h"
#include "son/dossier_musiques.h"

using essai::Dossier;
using essai::ecrire;
namespace fs = std::filesystem;
using Entree = appli::DialoguesFichiers::Entree;

namespace {

class HoteSon final : public appli::Hote, public appli::DialoguesFichiers {
 public:
  bool emettre(std::string_view evenement, std::string charge) override {
    std::lock_guard v(verrou);
    evenements.emplace_back(std::string(evenement), std::move(charge));
    return true;
  }
  void quitter(int) override {}
  double facteur_echelle() const override { return 1.5; }
  appli::DialoguesFichiers* dialogues() override { return this; }
  std::optional<std::vector<Entree>> choisir(const Demande& d) override {
    std::lock_guard v(verrou);
    demandes.push_back(d);
    return reponse;
  }

  std::mutex verrou;
  std::vector<std::pair<std::string, std::string>> evenements;
  std::vector<Demande> demandes;
  std::optional<std::vector<Entree>> reponse;
};

struct Reponse {
  bool succes = false;
  std::string texte;
  nlohmann::json valeur() const { return nlohmann::json::parse(texte); }
};

class CommandesSon : public ::testing::Test {
 protected:
  void SetUp() override {
    appli::DepartAppli depart;
    depart.dossier_appli = dossier.chemin();
    depart.bibliotheque = std::make_shared<const lampes::BibliothequeFiches>(lampes::construire_bibliotheque({}));
    depart.moteur_salle =
        std::make_shared<moteur::MoteurPartage>(moteur::creer_moteur({}, *depart.bibliotheque, {}, 1.0));
    appli = std::make_shared<appli::Appli>(std::move(depart));
    application->poser_hote(hote);
    application->enregistrer(appli);
    repartiteur = std::make_unique<appli::Repartiteur>(appli::table_du_programme(), application);
  }
  Reponse appeler(std::string_view nom, const nlohmann::json& arguments = nlohmann::json::object()) {
    std::promise<Reponse> p;
    auto f = p.get_future();
    const bool connue = repartiteur->repondre_commande(nom, arguments.dump(), [&](bool succes, std::string texte) {
      p.set_value({succes, std::move(texte)});
    });
    if (!connue) return {false, "<commande inconnue>"};
    return f.get();
  }
  std::vector<std::pair<std::string, std::string>> evenements() {
    std::lock_guard v(hote.verrou);
    return hote.evenements;
  }

  Dossier dossier;
  Dossier dehors;
  HoteSon hote;
  std::shared_ptr<appli::Application> application = std::make_shared<appli::Application>();
  std::shared_ptr<appli::Appli> appli;
  std::unique_ptr<appli::Repartiteur> repartiteur;
};

}  // namespace

TEST_F(CommandesSon, MusiquesEtVolume) {
  EXPECT_EQ(appeler("musiques").valeur(), nlohmann::json::array());
  fs::create_directories(dossier / "musiques");
  for (const char* n : {"b.mp3", "A.wav", "notes.txt"}) ecrire(dossier / "musiques" / n, "x");
  EXPECT_EQ(appeler("musiques").valeur(), nlohmann::json({"A.wav", "b.mp3"}));
  struct Cas {
    double valeur, stocke;
  };
  for (const Cas& c : {Cas{150, 1.0}, Cas{-20, 0.0}, Cas{55, 0.55}}) {
    const auto r = appeler("volume", {{"valeur", c.valeur}});
    EXPECT_TRUE(r.succes);
    EXPECT_EQ(r.texte, "null");
    EXPECT_DOUBLE_EQ(appli->moteur_salle->verrouiller()->volume(), c.stocke);
  }
  EXPECT_FALSE(appeler("volume").succes);  // the argument is required
}

TEST_F(CommandesSon, ChoisirUneMusique) {
  ecrire(dehors / "abime.mp3", "pas une musique");
  fs::copy_file(essai::fixture("balayage.wav"), dehors / "Chanson.wav");
  struct Cas {
    std::optional<std::vector<Entree>> reponse;
    bool succes;
    std::string texte;
  };
  const Cas cas[] = {
      {std::nullopt, true, "null"},
      {std::vector<Entree>{{dehors / "Chanson.wav", ""}}, true, "\"Chanson.wav\""},
      {std::vector<Entree>{{std::nullopt, "pas un fichier de ce PC : sftp://x/y.mp3"}}, false,
       "Musique introuvable (pas un fichier de ce PC : sftp://x/y.mp3)"},
      {std::vector<Entree>{{dehors / "notes.txt", ""}}, false, "Choisissez une musique MP3, WAV, M4A ou FLAC."},
      {std::vector<Entree>{{dehors / "abime.mp3", ""}}, false,
       "Cette musique ne se lit pas (abime.mp3) : choisissez un MP3, un WAV, un M4A ou un FLAC."},
  };
  for (const auto& c : cas) {
    hote.reponse = c.reponse;
    const auto r = appeler("choisir_musique");
    EXPECT_EQ(r.succes, c.succes) << r.texte;
    EXPECT_EQ(r.texte, c.texte);
  }
  EXPECT_EQ(hote.demandes.front().titre, "Choisir une musique");
  EXPECT_EQ(hote.demandes.front().nom_filtre, "Musique");
  EXPECT_EQ(hote.demandes.front().extensions,
            (std::vector<std::string>{"mp3", "MP3", "wav", "WAV", "m4a", "M4A", "flac", "FLAC"}));
  EXPECT_FALSE(hote.demandes.front().plusieurs);
  // The unreadable copy stays in the folder; no progress events for this command.
  EXPECT_EQ(son::lister_musiques(dossier.chemin()), (std::vector<std::string>{"abime.mp3", "Chanson.wav"}));
  EXPECT_TRUE(evenements().empty());
}

TEST_F(CommandesSon, ChoisirDesMusiques) {
  hote.reponse = std::nullopt;
  EXPECT_EQ(appeler("choisir_musiques").valeur(), nlohmann::json::array());
  std::vector<Entree> entrees;
  for (int i = 0; i < 301; ++i) {
    ecrire(dehors / ("m" + std::to_string(i) + ".mp3"), std::to_string(i));
    entrees.push_back({dehors / ("m" + std::to_string(i) + ".mp3"), ""});
  }
  entrees.insert(entrees.begin() + 1, Entree{std::nullopt, "ailleurs"});  // skipped silently
  hote.reponse = entrees;
  const auto r = appeler("choisir_musiques");
  ASSERT_TRUE(r.succes) << r.texte;
  EXPECT_EQ(r.valeur().size(), 300u);  // unreadable files with a music extension are copied too
  EXPECT_EQ(r.valeur()[299], "m299.mp3");
  EXPECT_EQ(hote.demandes.back().titre, "Ajouter des musiques");
  EXPECT_TRUE(hote.demandes.back().plusieurs);
  const auto e = evenements();
  ASSERT_EQ(e.size(), 300u);
  EXPECT_EQ(e.front().first, "soiree");
  EXPECT_EQ(e.front().second, R"({"fait":1,"musique":"m0.mp3","quoi":"copie","total":300})");
  EXPECT_EQ(e.back().second, R"({"fait":300,"musique":"m299.mp3","quoi":"copie","total":300})");
}

TEST_F(CommandesSon, DepotPuisImport) {
  const auto dos = dehors / "dos";
  fs::create_directories(dos / "sous");
  fs::copy_file(essai::fixture("balayage.wav"), dos / "b.wav");
  fs::copy_file(essai::fixture("balayage.flac"), dos / "sous" / "C.flac");
  ecrire(dos / "A \"cité\".mp3", "pas une musique");  // a name with quotes, and it does not open
  ecrire(dos / "notes.txt", "x");
  son::recevoir_depot_appli(application, {dos}, 300, 150);
  son::recevoir_depot_appli(application, {dos}, 300, 150);
  auto e = evenements();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].first, "musiques-deposees");
  EXPECT_EQ(nlohmann::json::parse(e[1].second),
            nlohmann::json::parse(R"({"depot":2,"musiques":["A \"cité\".mp3","b.wav","C.flac"],
                                       "refusees":["notes.txt"],"x":200.0,"y":100.0})"));
  // The previous drop's number fails, even within 120 s.
  auto r = appeler("importer_deposees", {{"depot", 1}});
  EXPECT_FALSE(r.succes);
  EXPECT_EQ(r.texte, "Ces musiques ont été déposées il y a trop longtemps : déposez-les à nouveau.");
  r = appeler("importer_deposees", {{"depot", 2}});
  ASSERT_TRUE(r.succes) << r.texte;
  EXPECT_EQ(r.valeur(), nlohmann::json::parse(R"({"musiques":["b.wav","C.flac"],"refusees":["A \"cité\".mp3"]})"));
  e = evenements();
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[2].second, R"({"fait":1,"musique":null,"quoi":"copie","total":3})");
  EXPECT_EQ(e[4].second, R"({"fait":3,"musique":"C.flac","quoi":"copie","total":3})");
  // Twice: nothing copied again, the same names.
  r = appeler("importer_deposees", {{"depot", 2}});
  EXPECT_EQ(r.valeur()["musiques"], nlohmann::json({"b.wav", "C.flac"}));
  EXPECT_EQ(son::lister_musiques(dossier.chemin()), (std::vector<std::string>{"b.wav", "C.flac"}));
}

namespace {

// A host whose scale factor is read slowly: the read waits until the test lets it answer, so
// that the run's end can come while a drop holds the host.
class HoteLent final : public appli::Hote {
 public:
  bool emettre(std::string_view, std::string) override {
    ++emissions;
    return true;
  }
  void quitter(int) override {}
  double facteur_echelle() const override {
    std::unique_lock v(verrou);
    lu = true;
    condition.notify_all();
    condition.wait(v, [this] { return libere; });
    return 2.0;
  }
  void attendre_la_lecture() const {
    std::unique_lock v(verrou);
    condition.wait(v, [this] { return lu; });
  }
  void liberer() {
    std::lock_guard v(verrou);
    libere = true;
    condition.notify_all();
  }

  mutable std::mutex verrou;
  mutable std::condition_variable condition;
  mutable bool lu = false;
  bool libere = false;
  std::atomic<int> emissions{0};
};

}  // namespace

// A drop reads the window's scale factor from the host while the run ends: the road to the host
// closes only once that read is over, so the host can then go away; the drop goes on without it
// and its announcement is dropped. A drop that comes later never reaches the host.
TEST_F(CommandesSon, UnDepotEnCoursQuandLaRouteSeFerme) {
  const auto dos = dehors / "dos";
  fs::create_directories(dos);
  fs::copy_file(essai::fixture("balayage.wav"), dos / "b.wav");
  auto lent = std::make_unique<HoteLent>();
  auto route = std::make_shared<appli::Application>();
  route->poser_hote(*lent);
  route->enregistrer(appli);

  std::thread depot([&] { son::recevoir_depot_appli(route, {dos}, 300, 150); });
  lent->attendre_la_lecture();
  std::atomic<bool> fermee{false};
  std::thread fin([&] {
    route->fermer_emissions();
    fermee = true;
  });
  // While the host is being read, the road stays open (nothing to wait for: it must not move).
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(fermee);
  lent->liberer();
  fin.join();
  EXPECT_TRUE(fermee);
  const int emissions = lent->emissions;
  lent.reset();  // the host is gone, as at the end of the run
  depot.join();
  son::recevoir_depot_appli(route, {dos}, 300, 150);
  EXPECT_EQ(emissions, 0);
  EXPECT_EQ(route->facteur_echelle(), 1.0);
  EXPECT_EQ(appli->compteur_depots.load(), 3u);  // both drops were still received (numbers 1 and 2)
}
