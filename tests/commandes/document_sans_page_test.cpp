// What a phone changes in the document when no page is there to save it: the phone link over a
// real room with a real data folder, the page's presence as the host and the page's poll tell
// it, and the page's own save through the program's dispatcher.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "../donnees/aide_dossier.h"
#include "aide_salle.h"
#include "commandes/document_sans_page.h"
#include "commandes/telecommande.h"
#include "donnees/ecriture_donnees.h"
#include "donnees/lecture_donnees.h"
#include "telecommande/lien_telephone.h"

using namespace essai;

namespace {

class DocumentSansPage : public ::testing::Test {
 protected:
  DocumentSansPage() {
    {
      auto d = salle.appli().donnees_courantes.verrouiller();
      d->ambiances = {{"amb-1", "Soir", {{"r", reglage({0, 0, 255, 0})}}}};
      d->general = 57;
      d->volume = 80;
    }
    telecommande::enregistrer_telecommande(*salle.application(), [] { return std::nullopt; },
                                           [] { return std::nullopt; });
    lien = salle.application()->trouver<telecommande::LienTelephone>();
  }

  std::filesystem::path fichier() const { return dossier.chemin() / "donnees.json"; }
  donnees::Donnees sur_disque() const { return donnees::lire_donnees(contenu(fichier())); }

  DossierTemporaire dossier;
  Salle salle{{lampe("r", "rgb3", 1)}, {}, dossier.chemin()};
  std::shared_ptr<telecommande::LienTelephone> lien;
};

// Each order of a phone that changes the document, and what it leaves in it.
struct Ordre {
  const char* nom;
  std::function<void(telecommande::LienTelephone&)> donner;
  std::function<bool(const donnees::Donnees&)> garde;
};

std::vector<Ordre> ordres() {
  return {
      {"general", [](auto& l) { l.telephone_general(33.5); }, [](const auto& d) { return d.general == 34.0f; }},
      {"volume", [](auto& l) { l.telephone_volume(12); }, [](const auto& d) { return d.volume == 12.0f; }},
      {"ambiance", [](auto& l) { ASSERT_EQ(l.telephone_ambiance("amb-1"), std::nullopt); },
       [](const auto& d) { return d.scene.count("r") == 1 && d.scene.at("r").couleur[2] == 255; }},
  };
}

// While a page polls, the page saves what a phone changes: the document changes in memory only.
// Once the page is gone, what it had not saved is written at once, and so is every later change,
// in "donnees.json" only, until a page polls again.
TEST_F(DocumentSansPage, UnePageEnregistreSinonLeCoeur) {
  for (const Ordre& o : ordres()) {
    SCOPED_TRACE(o.nom);
    std::filesystem::remove(fichier());
    ASSERT_TRUE(salle.appeler("apercu").succes);
    o.donner(*lien);
    EXPECT_TRUE(o.garde(*salle.appli().donnees_courantes.verrouiller()));
    EXPECT_FALSE(std::filesystem::exists(fichier())) << "written while a page saves";
    // The page's process ends before its save: the change is written now.
    donnees::noter_page_absente(salle.appli());
    ASSERT_TRUE(std::filesystem::exists(fichier()));
    EXPECT_TRUE(o.garde(sur_disque()));
    EXPECT_EQ(noms_dans(dossier.chemin()), std::vector<std::string>{"donnees.json"});
    // Nothing more to write: a second absence leaves the file as it is.
    std::filesystem::remove(fichier());
    donnees::noter_page_absente(salle.appli());
    EXPECT_FALSE(std::filesystem::exists(fichier()));
  }
  // No page: each change is in the file as soon as the phone has its answer.
  for (const Ordre& o : ordres()) {
    SCOPED_TRACE(o.nom);
    std::filesystem::remove(fichier());
    o.donner(*lien);
    ASSERT_TRUE(std::filesystem::exists(fichier()));
    EXPECT_TRUE(o.garde(sur_disque()));
    EXPECT_EQ(sur_disque().version, 2);
  }
  EXPECT_EQ(noms_dans(dossier.chemin()), std::vector<std::string>{"donnees.json"});
  // A page polls again: the document changes in memory only.
  ASSERT_TRUE(salle.appeler("apercu").succes);
  const std::string avant = contenu(fichier());
  lien->telephone_general(90);
  EXPECT_EQ(contenu(fichier()), avant);
}

// The page's save writes the document whole: a phone's change it carried is no longer pending,
// and the page's departure writes nothing over it.
TEST_F(DocumentSansPage, LaSauvegardeDeLaPageSolde) {
  ASSERT_TRUE(salle.appeler("apercu").succes);
  lien->telephone_general(40);
  nlohmann::json document = donnees::donnees_en_valeur(*salle.appli().donnees_courantes.verrouiller());
  document["fondu"] = 7;
  ASSERT_TRUE(salle.appeler("enregistrer", {{"donnees", document}}).succes);
  const std::string ecrit = contenu(fichier());
  donnees::noter_page_absente(salle.appli());
  EXPECT_EQ(contenu(fichier()), ecrit);
  EXPECT_EQ(sur_disque().fondu, 7.0f);
  EXPECT_EQ(sur_disque().general, 40.0f);
}

// A page's save that left before the page was told of a phone's change (the event on its way,
// the page loading) holds the older value: the phone's change is laid over it, on disk and in
// memory, until the page says it took it. A page that took it, then changed the value, has its
// value written; a save that says nothing of phones is written as it is.
TEST_F(DocumentSansPage, UneSauvegardeEnRetardNeDefaitPasLeTelephone) {
  ASSERT_TRUE(salle.appeler("apercu").succes);
  const nlohmann::json ancien = donnees::donnees_en_valeur(*salle.appli().donnees_courantes.verrouiller());
  const auto enregistrer = [&](nlohmann::json document, const nlohmann::json& vus) {
    nlohmann::json args = {{"donnees", std::move(document)}};
    if (!vus.is_null()) args["telephone"] = vus;
    ASSERT_TRUE(salle.appeler("enregistrer", args).succes);
  };
  const auto tenu = [&] { return *salle.appli().donnees_courantes.verrouiller(); };
  const auto bleu = [](const donnees::Donnees& d) { return d.scene.count("r") == 1 && d.scene.at("r").couleur[2] == 255; };

  lien->telephone_general(40);
  lien->telephone_volume(12);
  lien->telephone_ambiance("amb-1");
  // The page's save left before it was told: the phone's values stay, the rest is the page's.
  nlohmann::json page = ancien;
  page["fondu"] = 7;
  enregistrer(page, {{"general", 57}});
  for (const donnees::Donnees& d : {sur_disque(), tenu()}) {
    EXPECT_EQ(d.general, 40.0f);
    EXPECT_EQ(d.volume, 12.0f);
    EXPECT_TRUE(bleu(d));
    EXPECT_EQ(d.fondu, 7.0f);
  }
  // The page goes now: nothing older is written over them.
  donnees::noter_page_absente(salle.appli());
  EXPECT_EQ(sur_disque().general, 40.0f);
  donnees::noter_page_presente(salle.appli());
  // The page took the master level and the ambiance, then the user moved the level and changed
  // the scene: the page's values; the volume it was not told of yet stays the phone's.
  page["general"] = 25;
  page["scene"] = nlohmann::json::object();
  enregistrer(page, {{"general", 40}, {"ambiance", "amb-1"}});
  EXPECT_EQ(sur_disque().general, 25.0f);
  EXPECT_TRUE(sur_disque().scene.empty());
  EXPECT_EQ(sur_disque().volume, 12.0f);
  // Taken at last: the page's value counts from then on.
  page["volume"] = 90;
  enregistrer(page, {{"volume", 12}});
  EXPECT_EQ(sur_disque().volume, 90.0f);
  // A page that read the document has every phone's change made before: its save is its own.
  lien->telephone_general(66);
  ASSERT_TRUE(salle.appeler("donnees").succes);
  page["general"] = 10;
  enregistrer(page, nlohmann::json::object());
  EXPECT_EQ(sur_disque().general, 10.0f);
  // A save that says nothing of phones is written as it is.
  lien->telephone_volume(33);
  enregistrer(ancien, nullptr);
  EXPECT_EQ(sur_disque().volume, donnees::lire_donnees(ancien.dump()).volume);
  EXPECT_EQ(tenu(), sur_disque());
}

// Whoever made it last, phone or page, is kept. A phone's change the page never took (its event
// lost) is laid over the page's saves only until the page changes that kind itself (its master
// slider, its volume slider, a scene it applies): from then on the user's later value is written
// and held, and the phones read it. A page's save that holds the phone's value shows it had it.
TEST_F(DocumentSansPage, LeDernierChangementGagne) {
  ASSERT_TRUE(salle.appeler("apercu").succes);
  const nlohmann::json ancien = donnees::donnees_en_valeur(*salle.appli().donnees_courantes.verrouiller());
  const auto enregistrer = [&](const nlohmann::json& document, const nlohmann::json& vus) {
    ASSERT_TRUE(salle.appeler("enregistrer", {{"donnees", document}, {"telephone", vus}}).succes);
  };
  const auto tenu = [&] { return *salle.appli().donnees_courantes.verrouiller(); };
  const moteur::Scene vert = {{"r", reglage({0, 255, 0, 0})}};
  const moteur::Scene bleu = {{"r", reglage({0, 0, 255, 0})}};
  struct Cas {
    const char* nom;
    std::function<void()> telephone;  // the phone's change
    const char* commande;             // the page's own change of the same kind, as it sends it
    nlohmann::json arguments;
    const char* cle;                  // the document's key the page changes with it
    nlohmann::json valeur_page;
    std::function<bool(const donnees::Donnees&)> est_la_page;
    std::function<bool(const donnees::Donnees&)> est_le_telephone;
  };
  const Cas cas[] = {
      {"general", [&] { lien->telephone_general(40); }, "general", {{"valeur", 25}}, "general", 25,
       [](const auto& d) { return d.general == 25.0f; }, [](const auto& d) { return d.general == 40.0f; }},
      {"volume", [&] { lien->telephone_volume(12); }, "volume", {{"valeur", 90}}, "volume", 90,
       [](const auto& d) { return d.volume == 90.0f; }, [](const auto& d) { return d.volume == 12.0f; }},
      {"ambiance", [&] { ASSERT_EQ(lien->telephone_ambiance("amb-1"), std::nullopt); }, "appliquer",
       {{"scene", scene_en_json(vert)}, {"fondu", 0}}, "scene", scene_en_json(vert),
       [&](const auto& d) { return d.scene == vert; }, [&](const auto& d) { return d.scene == bleu; }},
  };
  nlohmann::json page = ancien;
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    c.telephone();
    // A save the page sent before it was told keeps the phone's value.
    enregistrer(page, nlohmann::json::object());
    EXPECT_TRUE(c.est_le_telephone(sur_disque()));
    // The page was never told (its event lost); the user then changes that kind on the page.
    ASSERT_TRUE(salle.appeler(c.commande, c.arguments).succes);
    page[c.cle] = c.valeur_page;
    for (int fois = 0; fois < 2; ++fois) {
      enregistrer(page, nlohmann::json::object());
      EXPECT_TRUE(c.est_la_page(sur_disque()));
      EXPECT_TRUE(c.est_la_page(tenu()));
    }
  }
  const nlohmann::json etat = lien->etat_pour_telephone();
  EXPECT_EQ(etat["general"], 25.0);
  EXPECT_EQ(etat["volume"], 90.0);

  // A save holding the phone's value shows the page had it: a later value of the page is its own.
  lien->telephone_general(61);
  page["general"] = 61;
  enregistrer(page, nlohmann::json::object());
  page["general"] = 62;
  enregistrer(page, nlohmann::json::object());
  EXPECT_EQ(sur_disque().general, 62.0f);

  // The page took 40 from a phone, then the user moved the level to 25; a phone sets 40 again and
  // the page's save sent before it was told says it took 40, as it said before: that is not this
  // change, whose value stays.
  lien->telephone_general(40);
  page["general"] = 40;
  enregistrer(page, {{"general", 40}});
  ASSERT_TRUE(salle.appeler("general", {{"valeur", 25}}).succes);
  page["general"] = 25;
  enregistrer(page, {{"general", 40}});
  lien->telephone_general(40);
  enregistrer(page, {{"general", 40}});
  EXPECT_EQ(sur_disque().general, 40.0f);
  EXPECT_EQ(tenu().general, 40.0f);
}

// The page's master slider and volume slider reach the lamps at once, and the document held
// with them, as the page's save will hold them: the phones' "/etat" reads them at once. While the
// page is there, its own delayed save writes them (nothing is written for each move of a
// slider); when it goes before that save, the program writes them, and at once while no page is
// there. A save of the page that holds them leaves nothing to write.
TEST_F(DocumentSansPage, LeReglageDeLaPageEstAuDocumentAussitot) {
  struct Cas {
    const char* commande;
    float donnees::Donnees::*champ;
    double valeurs[3];  // as the page sends them: with the page there, without, and saved
  };
  const Cas cas[] = {
      {"general", &donnees::Donnees::general, {33.5, 12, 71}},
      {"volume", &donnees::Donnees::volume, {64, 0.25, 9}},
  };
  const auto tenu = [&] { return *salle.appli().donnees_courantes.verrouiller(); };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.commande);
    ASSERT_TRUE(salle.appeler("apercu").succes);
    std::filesystem::remove(fichier());
    ASSERT_TRUE(salle.appeler(c.commande, {{"valeur", c.valeurs[0]}}).succes);
    EXPECT_EQ(tenu().*c.champ, static_cast<float>(c.valeurs[0]));
    EXPECT_EQ(lien->etat_pour_telephone()[c.commande], c.valeurs[0]);
    EXPECT_FALSE(std::filesystem::exists(fichier())) << "written while a page saves";
    // The page's process ends before its delayed save: the value the lamps have is written.
    donnees::noter_page_absente(salle.appli());
    ASSERT_TRUE(std::filesystem::exists(fichier()));
    EXPECT_EQ(sur_disque().*c.champ, static_cast<float>(c.valeurs[0]));
    // No page: written at once.
    ASSERT_TRUE(salle.appeler(c.commande, {{"valeur", c.valeurs[1]}}).succes);
    EXPECT_EQ(sur_disque().*c.champ, static_cast<float>(c.valeurs[1]));
    EXPECT_EQ(lien->etat_pour_telephone()[c.commande], c.valeurs[1]);
    // A page again: its save holding the value writes it, and leaves nothing for its departure.
    ASSERT_TRUE(salle.appeler("apercu").succes);
    ASSERT_TRUE(salle.appeler(c.commande, {{"valeur", c.valeurs[2]}}).succes);
    nlohmann::json page = donnees::donnees_en_valeur(tenu());
    ASSERT_TRUE(salle.appeler("enregistrer", {{"donnees", page}, {"telephone", nlohmann::json::object()}}).succes);
    EXPECT_EQ(sur_disque().*c.champ, static_cast<float>(c.valeurs[2]));
    std::filesystem::remove(fichier());
    donnees::noter_page_absente(salle.appli());
    EXPECT_FALSE(std::filesystem::exists(fichier())) << "written again after the page's save";
  }
}

// A phone's change and the page's own change of the same kind cross: the phone's event is handed
// to the page only if the page made no change of that kind after the phone's (the program took
// the page's last, and the page shows it already). A change of the page's of another kind
// leaves the event alone.
TEST_F(DocumentSansPage, LEvenementDuTelephoneDepasseParLaPageNeVaPasALaPage) {
  ASSERT_TRUE(salle.appeler("apercu").succes);
  struct Cas {
    const char* nom;
    std::function<void()> telephone;
    const char* commande;  // the page's change of the same kind, as it sends it
    nlohmann::json arguments;
    const char* autre;  // a change of the page's of another kind
    nlohmann::json arguments_autre;
  };
  const nlohmann::json scene = {{"scene", scene_en_json({{"r", reglage({0, 255, 0, 0})}})}, {"fondu", 0}};
  const Cas cas[] = {
      {"general", [&] { lien->telephone_general(40); }, "general", {{"valeur", 25}}, "volume", {{"valeur", 5}}},
      {"volume", [&] { lien->telephone_volume(12); }, "volume", {{"valeur", 90}}, "appliquer", scene},
      {"ambiance", [&] { ASSERT_EQ(lien->telephone_ambiance("amb-1"), std::nullopt); }, "appliquer", scene,
       "general", {{"valeur", 60}}},
  };
  const auto du_telephone = [&](const char* quoi) {
    int n = 0;
    for (const auto& [evenement, charge] : salle.hote.evenements())
      if (evenement == "telecommande" && nlohmann::json::parse(charge)["quoi"] == quoi) ++n;
    return n;
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    int vus = du_telephone(c.nom);
    // The phone's change, then the page's before the event was handed over: dropped.
    c.telephone();
    ASSERT_TRUE(salle.appeler(c.commande, c.arguments).succes);
    EXPECT_EQ(du_telephone(c.nom), vus);
    // The page's change, then the phone's: handed over.
    c.telephone();
    EXPECT_EQ(du_telephone(c.nom), ++vus);
    // The phone's change, then the page's of another kind: handed over.
    c.telephone();
    ASSERT_TRUE(salle.appeler(c.autre, c.arguments_autre).succes);
    EXPECT_EQ(du_telephone(c.nom), ++vus);
  }
}

// Phones' orders at the same moment reach the lamps, the document and the current ambiance in
// the same order: the last each keeps is the same.
TEST_F(DocumentSansPage, DesTelephonesEnMemeTemps) {
  const moteur::Scene vert = {{"r", reglage({0, 255, 0, 0})}};
  salle.appli().donnees_courantes.verrouiller()->ambiances.push_back({"amb-2", "Jour", vert});
  ASSERT_TRUE(salle.appeler("apercu").succes);
  constexpr int kFils = 4;
  for (int i = 0; i < 30; ++i) {
    // Each phone at once: a master level of its own, then one of the two ambiances.
    std::atomic<int> prets{0};
    std::vector<std::thread> fils;
    for (int f = 0; f < kFils; ++f)
      fils.emplace_back([&, f] {
        for (++prets; prets < kFils;) std::this_thread::yield();
        lien->telephone_general(10 + f);
        EXPECT_EQ(lien->telephone_ambiance(f % 2 == 0 ? "amb-1" : "amb-2"), std::nullopt);
      });
    for (auto& t : fils) t.join();
    const donnees::Donnees d = *salle.appli().donnees_courantes.verrouiller();
    const std::optional<std::string> courante = *salle.appli().ambiance_courante.verrouiller();
    auto m = salle.appli().moteur_salle->verrouiller();
    ASSERT_EQ(m->maitre() * 100, d.general) << "round " << i;
    ASSERT_EQ(m->scene(), d.scene) << "round " << i;
    ASSERT_EQ(courante, d.scene == vert ? "amb-2" : "amb-1") << "round " << i;
  }
}

// A "donnees.json" left unread at start is moved aside before the core writes over it, as the
// page's save does.
TEST_F(DocumentSansPage, UnFichierIllisibleEstMisDeCoteDAbord) {
  ecrire(fichier(), "{ pas un document");
  salle.appli().donnees_a_proteger = true;
  donnees::noter_page_absente(salle.appli());
  lien->telephone_volume(25);
  EXPECT_EQ(sur_disque().volume, 25.0f);
  const std::vector<std::string> noms = noms_dans(dossier.chemin());
  ASSERT_EQ(noms.size(), 2u);
  EXPECT_EQ(noms[0].rfind("donnees.illisible-", 0), 0u) << noms[0];
  EXPECT_EQ(contenu(dossier.chemin() / noms[0]), "{ pas un document");
  EXPECT_EQ(noms[1], "donnees.json");
}

// Phones and the page's saves at once, while no page is there to save: the file always ends
// as the document held, never an older one written after a newer.
TEST_F(DocumentSansPage, LesEcrituresNeSeCroisentPas) {
  donnees::noter_page_absente(salle.appli());
  std::atomic<bool> sauvegardes_faites{false};
  std::vector<std::thread> fils;
  // The phones go on until the saves are over, so that a phone's change comes last.
  for (int f = 0; f < 4; ++f) {
    fils.emplace_back([&, f] {
      for (int i = 0; i < 25 || !sauvegardes_faites; ++i) {
        lien->telephone_general((f * 25 + i) % 101);
        lien->telephone_volume(100 - (f * 25 + i) % 101);
      }
    });
  }
  std::thread page([&] {
    for (int i = 0; i < 10; ++i) {
      nlohmann::json document = donnees::donnees_en_valeur(*salle.appli().donnees_courantes.verrouiller());
      document["fondu"] = i;
      EXPECT_TRUE(salle.appeler("enregistrer", {{"donnees", document}}).succes);
    }
    sauvegardes_faites = true;
  });
  page.join();
  for (auto& f : fils) f.join();
  const donnees::Donnees tenu = *salle.appli().donnees_courantes.verrouiller();
  const donnees::Donnees ecrit = sur_disque();
  EXPECT_EQ(ecrit.general, tenu.general);
  EXPECT_EQ(ecrit.volume, tenu.volume);
  EXPECT_EQ(ecrit.fondu, tenu.fondu);
  EXPECT_EQ(noms_dans(dossier.chemin()), std::vector<std::string>{"donnees.json"});
}

}  // namespace
