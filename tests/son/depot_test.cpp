// Dropped music and the import job: the walk and its sort, the drop
// numbers, the pending drop's 120 s (injected moments), the point divided by the scale
// factor, and the progress events of the job.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "aide_son.h"
#include "son/depot.h"
#include "son/dossier_musiques.h"
#include "son/import_musiques.h"

using essai::Dossier;
using essai::ecrire;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::vector<std::string> noms(const std::vector<fs::path>& chemins) {
  std::vector<std::string> n;
  for (const auto& c : chemins) n.push_back(son::nom_de_fichier(c));
  return n;
}

struct Recu {
  std::vector<fs::path> musiques;
  std::vector<std::string> refusees;
};

Recu marcher(const std::vector<fs::path>& chemins) {
  Recu r;
  for (const auto& c : chemins) son::parcourir_depot(c, 0, r.musiques, r.refusees);
  son::trier_depot(r.musiques, r.refusees);
  return r;
}

}  // namespace

TEST(Depot, ParcoursEtTri) {
  Dossier d;
  const auto dos = d / "dos";
  fs::create_directories(dos / "sous");
  for (const char* n : {"b.mp3", "A.wav", "notes.txt", "desktop.ini", "Thumbs.DB", ".cache"}) ecrire(dos / n, "x");
  ecrire(dos / "sous" / "C.flac", "x");
  // Three levels below the dropped folder are seen; four are not.
  fs::create_directories(dos / "sous" / "a" / "b");
  ecrire(dos / "sous" / "a" / "trois.mp3", "x");
  ecrire(dos / "sous" / "a" / "b" / "quatre.mp3", "x");
  auto r = marcher({dos});
  EXPECT_EQ(noms(r.musiques), (std::vector<std::string>{"A.wav", "b.mp3", "C.flac", "trois.mp3"}));
  EXPECT_EQ(r.refusees, std::vector<std::string>{"notes.txt"});

  // Same name in two folders: both kept, by their full paths; the same path twice: once.
  fs::create_directories(d / "un");
  fs::create_directories(d / "deux");
  ecrire(d / "un" / "Titre.mp3", "x");
  ecrire(d / "deux" / "titre.MP3", "x");
  r = marcher({d / "un" / "Titre.mp3", d / "deux" / "titre.MP3", d / "un" / "Titre.mp3"});
  EXPECT_EQ(r.musiques, (std::vector<fs::path>{d / "deux" / "titre.MP3", d / "un" / "Titre.mp3"}));

  // Refused names differing by case keep the walk order; an exact twin right after is dropped;
  // a dropped path that does not exist is refused.
  r = marcher({d / "B.txt", d / "b.txt", d / "b.txt", d / "a.txt", d / "absent.doc"});
  EXPECT_EQ(r.refusees, (std::vector<std::string>{"a.txt", "absent.doc", "B.txt", "b.txt"}));
}

TEST(Depot, TroisCentsAuPlus) {
  Dossier d;
  std::vector<fs::path> chemins;
  for (int i = 0; i < 310; ++i) {
    chemins.push_back(d / ("m" + std::to_string(1000 + i) + ".mp3"));
    chemins.push_back(d / ("r" + std::to_string(1000 + i) + ".txt"));
  }
  const auto r = marcher(chemins);
  EXPECT_EQ(r.musiques.size(), 300u);
  EXPECT_EQ(r.refusees.size(), 300u);
  EXPECT_EQ(son::nom_de_fichier(r.musiques.back()), "m1299.mp3");
}

TEST(Depot, NumerosEmplacementEtDelai) {
  Dossier d;
  ecrire(d / "a.mp3", "x");
  std::atomic<std::uint32_t> compteur{1};
  son::EmplacementDepot emplacement;
  const auto t0 = std::chrono::steady_clock::time_point(1000s);
  const auto premier = son::recevoir_depot({d / "a.mp3"}, 300, 150, 1.5, compteur, emplacement, t0);
  EXPECT_EQ(premier.depot, 1u);
  EXPECT_EQ(premier.x, 200.0);  // GTK 3's scales are whole; the division holds for any
  EXPECT_EQ(premier.y, 100.0);
  const auto vide = son::recevoir_depot({}, NAN, INFINITY, 0.0, compteur, emplacement, t0);
  EXPECT_EQ(vide.depot, 2u);  // numbered, stored and announced, though empty
  EXPECT_TRUE(vide.musiques.empty());
  EXPECT_EQ(vide.x, std::nullopt);
  EXPECT_EQ(vide.y, std::nullopt);
  const auto troisieme = son::recevoir_depot({d / "a.mp3"}, 10, 20, 1, compteur, emplacement, t0);
  ASSERT_EQ(troisieme.depot, 3u);
  struct Cas {
    std::uint32_t numero;
    std::chrono::seconds apres;
    bool accepte;
  };
  const Cas cas[] = {
      {3, 0s, true}, {3, 120s, true}, {3, 121s, false}, {2, 10s, false}, {1, 0s, false}, {4, 0s, false},
  };
  for (const auto& c : cas) {
    const auto r = son::depot_accepte(emplacement, c.numero, t0 + c.apres);
    EXPECT_EQ(r.has_value(), c.accepte) << c.numero << " after " << c.apres.count() << " s";
    if (r) {
      EXPECT_EQ(*r, std::vector<fs::path>{d / "a.mp3"});
    }
  }
}

TEST(ImportMusiques, EvenementsEtRefus) {
  Dossier d;
  ecrire(d / "a.mp3", "aaa");
  ecrire(d / "notes.txt", "n");
  ecrire(d / "b.wav", "bbb");
  std::vector<nlohmann::json> evenements;
  auto noter = [&](const son::ProgressionCopie& p) {
    evenements.push_back({{"fait", p.fait}, {"musique", p.musique ? nlohmann::json(*p.musique) : nullptr}, {"total", p.total}});
  };
  auto r = son::importer_musiques(noter, d / "donnees", {d / "a.mp3", d / "notes.txt", d / "b.wav"}, false);
  ASSERT_TRUE(std::holds_alternative<son::ResultatImport>(r));
  EXPECT_EQ(std::get<son::ResultatImport>(r).copiees, (std::vector<std::string>{"a.mp3", "b.wav"}));
  EXPECT_EQ(std::get<son::ResultatImport>(r).refusees, std::vector<std::string>{"notes.txt"});
  EXPECT_EQ(nlohmann::json(evenements), nlohmann::json::parse(R"([{"fait":1,"musique":"a.mp3","total":3},
    {"fait":2,"musique":null,"total":3},{"fait":3,"musique":"b.wav","total":3}])"));
  // Again: nothing copied, the same names answered.
  evenements.clear();
  r = son::importer_musiques(noter, d / "donnees", {d / "a.mp3", d / "b.wav"}, false);
  EXPECT_EQ(std::get<son::ResultatImport>(r).copiees, (std::vector<std::string>{"a.mp3", "b.wav"}));
  EXPECT_EQ(son::lister_musiques(d / "donnees"), (std::vector<std::string>{"a.mp3", "b.wav"}));
  // With the read check, musics that do not open are refused, not copied.
  r = son::importer_musiques(noter, d / "autre", {d / "a.mp3", essai::fixture("balayage.flac")}, true);
  EXPECT_EQ(std::get<son::ResultatImport>(r).copiees, std::vector<std::string>{"balayage.flac"});
  EXPECT_EQ(std::get<son::ResultatImport>(r).refusees, std::vector<std::string>{"a.mp3"});
  // Nothing to do: two empty lists, no event.
  evenements.clear();
  r = son::importer_musiques(noter, d / "donnees", {}, false);
  EXPECT_TRUE(std::get<son::ResultatImport>(r).copiees.empty());
  EXPECT_TRUE(evenements.empty());
}

TEST(ImportMusiques, ArretALaPremiereCopieRatee) {
  Dossier d;
  for (const char* n : {"1.mp3", "3.mp3", "4.mp3", "5.mp3"}) ecrire(d / n, n);
  fs::create_directories(d / "2.mp3");  // a folder with a music's name: its copy fails
  std::size_t evenements = 0;
  const auto r = son::importer_musiques([&](const son::ProgressionCopie&) { ++evenements; }, d / "donnees",
                                        {d / "1.mp3", d / "2.mp3", d / "3.mp3", d / "4.mp3", d / "5.mp3"}, false);
  ASSERT_NE(son::texte_echec(r), nullptr);
  EXPECT_EQ(*son::texte_echec(r),
            "Copie des musiques arrêtée après 1 sur 5 (Copie de la musique impossible (C'est un dossier))");
  EXPECT_EQ(evenements, 1u);
  EXPECT_EQ(son::lister_musiques(d / "donnees"), std::vector<std::string>{"1.mp3"});
}
