// A change of several act and evening files cut by a crash waits for a disk that is absent;
// meanwhile the user changes the folders by hand (a trash folder removed, the files the change
// names removed, the acts' or evenings' link pointed at a new empty folder after the disk was
// lost for good), or the disk is simply still absent behind its empty mount point. After a start
// nothing stays locked that can be finished or cannot be: a missing trash is made again and the
// change goes through; the moves whose files are gone from folders that are there are skipped and
// the rest goes through where every act and evening stays whole (an evening trashed still takes
// its pieces to the acts' trash, a piece trashed still leaves its evening), else the change is
// set aside, nothing moved, and its acts and evenings accept changes again; only the absent disk
// keeps it waiting (refused with the sentence that names both ways out) until the disk is back.
// And at any time while it waits the user can give it up: nothing moves and its items are free.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "aide_coupures.h"
#include "appli/noms_en_attente.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;
using essai::Envoi;
using essai::Programme;
using essai::Reponse;

namespace {

// The data folder "donnees" and the disk "disque" beside it under one root, the disk holding
// the acts folder, the evenings folder, or both, each reached through a link of the data folder.
struct Salle {
  fs::path racine;
  fs::path donnees() const { return racine / "donnees"; }
  fs::path disque() const { return racine / "disque"; }
  fs::path absent() const { return racine / "disque-absent"; }
};

// The disk unplugged: its folders' links lead nowhere, or to the empty folders of its mount point.
void debrancher(const Salle& s, bool point_de_montage) {
  fs::rename(s.disque(), s.absent());
  if (!point_de_montage) return;
  for (const char* nom : {"actes", "soirees"})
    if (fs::exists(s.absent() / nom)) fs::create_directories(s.disque() / nom);
}
// Plugged in again; what was written under its mount point meanwhile is lost to the user: none.
void rebrancher(const Salle& s) {
  std::vector<std::string> dessous;
  if (fs::exists(s.disque())) {
    for (const auto& f : fs::recursive_directory_iterator(s.disque()))
      if (!f.is_directory() || !fs::is_empty(f.path()))
        dessous.push_back(f.path().lexically_relative(s.disque()).string());
    fs::remove_all(s.disque());
  }
  EXPECT_EQ(dessous, std::vector<std::string>{}) << "written in the empty folders of the absent disk";
  fs::rename(s.absent(), s.disque());
}

void retirer_fichiers(const fs::path& dossier, const std::string& id, const std::vector<std::string>& fins) {
  for (const std::string& fin : fins) EXPECT_TRUE(fs::remove(dossier / (id + fin))) << id + fin;
}

// The link `nom` of the data folder pointed at a new empty folder: its disk is lost for good.
void nouveau_dossier(const Salle& s, const std::string& nom) {
  fs::create_directories(s.racine / "nouveau-disque" / nom);
  fs::remove(s.donnees() / nom);
  fs::create_directory_symlink(fs::path("..") / "nouveau-disque" / nom, s.donnees() / nom);
}

// How the folders are laid out, the change cut, what the user does while it waits, and what
// must come of it.
struct Rangee {
  const char* nom;
  bool actes_sur_le_disque, soirees_sur_le_disque;  // else in the data folder
  bool point_de_montage;  // the absent disk leaves its folders there, empty
  Envoi coupe;            // cut by a crash once its record is written
  // What the user does by hand while the change waits; the disk plugged in again, or not.
  std::function<void(const Salle&)> ensuite;
  // Passe: it goes through; Ecartee: it cannot finish; Attend: only its disk is absent (it is
  // plugged in again once the wait is seen).
  enum class Fin { Passe, Ecartee, Attend } fin;
  std::vector<std::string> presents, partis;  // relative to the data folder, once it has gone through
  std::vector<Envoi> acceptes;                // changes of its items accepted once it is set aside
  // While it waits: a change of one of its items that can be made without the disk, refused with
  // `refus` and accepted once the change is given up (none when the disk holds every item).
  std::optional<Envoi> refuse;
  const char* refus;
  Envoi abandon;  // the give-up while it waits, and its answer
  Json abandonne;
};

const Envoi kRangerSoiree{"soiree_a_la_corbeille", {{"id", essai::kSoiree}}};
const Envoi kRenommerSoiree{"modifier_soiree", {{"soiree", {{"id", essai::kSoiree}, {"nom", "Gala"}}}}};
Envoi modifier(const std::string& id) {
  return {"modifier_acte", {{"acte", {{"id", id}, {"nom", "Neuf"}, {"voies", {essai::voie_nommee("Neuve")}}}}}};
}
Envoi ranger(const std::string& id) { return {"acte_a_la_corbeille", {{"id", id}}}; }
Envoi abandonner(const char* cle, const std::string& id) { return {"abandonner_attente", {{cle, id}}}; }
Json abandonne(const std::vector<std::string>& actes, const std::vector<std::string>& soirees) {
  return {{"changements", 1}, {"actes", actes}, {"soirees", soirees}};
}
const std::vector<std::string> kMorceaux = {"morceau-1", "morceau-2", "morceau-3"};
const std::vector<std::string> kSoireeRangee = {"actes/corbeille/morceau-1.json", "actes/corbeille/morceau-2.json",
                                                "actes/corbeille/morceau-3.json", "soirees/corbeille/soiree-1.json"};
const std::vector<std::string> kSoireeEnPlace = {"actes/morceau-1.json", "actes/morceau-2.json", "actes/morceau-3.json",
                                                 "soirees/soiree-1.json"};

const std::vector<Rangee>& rangees() {
  using I = Rangee::Fin;
  static const std::vector<Rangee> liste = {
      {"the acts' trash removed by hand on their disk", true, true, false, ranger("perso-1"),
       [](const Salle& s) {
         rebrancher(s);
         fs::remove_all(s.disque() / "actes" / "corbeille");
       },
       I::Passe, {"actes/corbeille/perso-1.json", "actes/corbeille/perso-1.blocs"},
       {"actes/perso-1.json", "actes/perso-1.blocs"}, {}, std::nullopt, nullptr, abandonner("acte", "perso-1"),
       abandonne({"perso-1"}, {})},
      {"the evenings' trash removed by hand while the acts' disk was away", true, false, false, kRangerSoiree,
       [](const Salle& s) {
         fs::remove_all(s.donnees() / "soirees" / "corbeille");
         rebrancher(s);
       },
       I::Passe, kSoireeRangee, kSoireeEnPlace, {}, kRenommerSoiree, appli::kSoireeEnAttente,
       abandonner("soiree", essai::kSoiree),
       abandonne(kMorceaux, {essai::kSoiree})},
      {"a song's edit whose act files were removed by hand", true, false, false, modifier("morceau-1"),
       [](const Salle& s) {
         rebrancher(s);
         retirer_fichiers(s.disque() / "actes", "morceau-1", {".json", ".blocs", ".json.nouveau", ".blocs.nouveau"});
       },
       I::Ecartee, {}, {}, {kRenommerSoiree, modifier("morceau-2")}, kRenommerSoiree, appli::kSoireeEnAttente,
       abandonner("acte", "morceau-1"),
       abandonne({"morceau-1"}, {essai::kSoiree})},
      {"a song's trash whose act files were removed by hand", true, false, false, ranger("morceau-1"),
       [](const Salle& s) {
         rebrancher(s);
         retirer_fichiers(s.disque() / "actes", "morceau-1", {".json", ".blocs"});
       },
       I::Passe, {"soirees/soiree-1.json", "actes/morceau-2.json"},
       {"soirees/soiree-1.json.nouveau", "actes/corbeille/morceau-1.json"}, {}, kRenommerSoiree,
       appli::kSoireeEnAttente, abandonner("soiree", essai::kSoiree), abandonne({"morceau-1"}, {essai::kSoiree})},
      {"an evening's trash whose evening file was removed by hand", true, false, false, kRangerSoiree,
       [](const Salle& s) {
         rebrancher(s);
         retirer_fichiers(s.donnees() / "soirees", essai::kSoiree, {".json"});
       },
       I::Passe, {"actes/corbeille/morceau-1.json", "actes/corbeille/morceau-2.json", "actes/corbeille/morceau-3.json"},
       kSoireeEnPlace, {}, kRenommerSoiree, appli::kSoireeEnAttente, abandonner("acte", "morceau-3"),
       abandonne(kMorceaux, {essai::kSoiree})},
      {"the acts' link pointed at a new empty folder", true, false, false, kRangerSoiree,
       [](const Salle& s) { nouveau_dossier(s, "actes"); }, I::Passe, {"soirees/corbeille/soiree-1.json"},
       {"soirees/soiree-1.json"}, {}, kRenommerSoiree, appli::kSoireeEnAttente, abandonner("soiree", essai::kSoiree),
       abandonne(kMorceaux, {essai::kSoiree})},
      {"the evenings' link pointed at a new empty folder", false, true, false, kRangerSoiree,
       [](const Salle& s) { nouveau_dossier(s, "soirees"); }, I::Passe,
       {"actes/corbeille/morceau-1.json", "actes/corbeille/morceau-2.json", "actes/corbeille/morceau-3.json"},
       {"actes/morceau-1.json", "actes/morceau-2.json", "actes/morceau-3.json"}, {}, modifier("morceau-1"),
       appli::kActeEnAttente, abandonner("acte", "morceau-2"), abandonne(kMorceaux, {essai::kSoiree})},
      {"the empty mount point of the acts' absent disk", true, false, true, kRangerSoiree, [](const Salle&) {},
       I::Attend, kSoireeRangee, kSoireeEnPlace, {}, kRenommerSoiree, appli::kSoireeEnAttente,
       abandonner("soiree", essai::kSoiree), abandonne(kMorceaux, {essai::kSoiree})},
  };
  return liste;
}

// The disk's folders and the links to them, an act of its own and an evening of three songs.
void poser(const Salle& s, const Rangee& r) {
  fs::create_directories(s.donnees());
  for (const auto& [nom, sur_le_disque] :
       {std::pair("actes", r.actes_sur_le_disque), std::pair("soirees", r.soirees_sur_le_disque)}) {
    if (!sur_le_disque) continue;
    fs::create_directories(s.disque() / nom);
    fs::create_directory_symlink(fs::path("..") / "disque" / nom, s.donnees() / nom);
  }
  for (const char* nom : {"actes", "soirees"}) fs::create_directories(s.donnees() / nom / "corbeille");
  essai::poser_acte(s.donnees(), "perso-1", "Un");
  for (const std::string& id : kMorceaux) essai::poser_acte(s.donnees(), id, id);
  essai::poser_soiree(s.donnees(), kMorceaux);
}

// The records in the data folder: those that wait, and those set aside.
std::vector<std::string> enregistrements(const Salle& s, bool ecartes) {
  std::vector<std::string> r;
  for (const std::string& n : noms_dans(s.donnees()))
    if (n.starts_with("changement-en-") && (n.find(".illisible-") != std::string::npos) == ecartes) r.push_back(n);
  return r;
}
std::size_t en_attente(const Salle& s) { return enregistrements(s, false).size(); }
std::size_t mis_de_cote(const Salle& s) { return enregistrements(s, true).size(); }

// Every file of the acts' and evenings' folders (their links followed): its path and its bytes.
std::map<std::string, std::string> fichiers(const fs::path& d) {
  std::map<std::string, std::string> f;
  for (const char* dossier : {"actes", "soirees"}) {
    std::error_code e;
    for (auto it = fs::recursive_directory_iterator(d / dossier, fs::directory_options::follow_directory_symlink, e);
         !e && it != fs::recursive_directory_iterator(); it.increment(e))
      if (it->is_regular_file()) f[it->path().lexically_relative(d).string()] = contenu(it->path());
  }
  return f;
}

// A command's answer as JSON: its value, or {"refus": its sentence}.
Json en_json(const Reponse& r) {
  if (!r.succes) return {{"refus", r.texte}};
  return r.texte.empty() ? Json() : Json::parse(r.texte);
}

// The program started on the data folder in a child process, the commands sent, their answers.
Json repondre(const Salle& s, const std::vector<Envoi>& envois) {
  const fs::path note = s.racine / "reponses.json";
  fs::remove(note);
  const int statut = essai::dans_un_enfant([&] {
    Programme p(s.donnees());
    Json reponses = Json::array();
    for (const Envoi& e : envois) reponses.push_back(en_json(p.repondre(e)));
    std::ofstream(note) << reponses.dump();
  });
  EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << "the program died: " << statut;
  const std::string texte = contenu(note);
  return texte.empty() ? Json::array() : Json::parse(texte);
}

const Envoi kEnAttente{"en_attente", Json::object()};
const Json kRienNAttend = {{"actes", Json::array()}, {"soirees", Json::array()}};
const Json kRienAbandonne = {{"changements", 0}, {"actes", Json::array()}, {"soirees", Json::array()}};

void verifier_passe(const Salle& s, const Rangee& r) {
  for (const std::string& p : r.presents) EXPECT_TRUE(fs::exists(s.donnees() / p)) << p << " is not there";
  for (const std::string& p : r.partis) EXPECT_FALSE(fs::exists(s.donnees() / p)) << p << " is still there";
  EXPECT_EQ(en_attente(s) + mis_de_cote(s), 0u) << "the change did not go through";
  EXPECT_EQ(repondre(s, {kEnAttente}), Json::array({kRienNAttend}));
}

// Given up while it waits, on a copy of the whole: nothing moves, then or once the disk is back,
// nothing waits, and what it held is free.
void verifier_abandon(const Salle& s, const Rangee& r, const fs::path& copie) {
  SCOPED_TRACE("given up");
  fs::copy(s.racine, copie, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  const Salle c{copie};
  const auto avant = fichiers(c.donnees());
  const Json marques = {{"actes", r.abandonne["actes"]}, {"soirees", r.abandonne["soirees"]}};
  EXPECT_EQ(repondre(c, {kEnAttente, r.abandon, kEnAttente, r.abandon}),
            Json::array({marques, r.abandonne, kRienNAttend, kRienAbandonne}));
  EXPECT_EQ(fichiers(c.donnees()), avant) << "the give-up moved files";
  EXPECT_EQ(en_attente(c), 0u);
  EXPECT_EQ(mis_de_cote(c), 1u) << "the record given up is not kept aside";
  if (r.refuse) {
    EXPECT_EQ(repondre(s, {*r.refuse}), Json::array({{{"refus", r.refus}}})) << "while it waits";
    const Json accepte = repondre(c, {*r.refuse})[0];
    EXPECT_FALSE(accepte.is_object() && accepte.contains("refus")) << "once given up: " << accepte;
  }
  rebrancher(c);
  const auto rebranche = fichiers(c.donnees());
  essai::redemarrer(c.donnees());
  EXPECT_EQ(fichiers(c.donnees()), rebranche) << "the change given up was made once its disk was back";
}

class AttenteImpossible : public ::testing::TestWithParam<std::size_t> {};

TEST_P(AttenteImpossible, NeBloquePasCeQuiPeutFinirOuNeLePeutPas) {
  const Rangee& r = rangees()[GetParam()];
  SCOPED_TRACE(r.nom);
  DossierTemporaire dossier, copie;
  const Salle s{dossier.chemin()};
  poser(s, r);
  const int coupure = essai::dans_un_enfant([&] {
    Programme p(s.donnees());
    p.tuer_apres(0, "intention");
    p.appeler(r.coupe);
  });
  ASSERT_TRUE(WIFSIGNALED(coupure) && WTERMSIG(coupure) == SIGKILL) << "the change was not cut";
  debrancher(s, r.point_de_montage);
  essai::redemarrer(s.donnees());
  ASSERT_EQ(en_attente(s), 1u) << "the change does not wait for its disk";
  verifier_abandon(s, r, copie.chemin());

  r.ensuite(s);
  if (r.fin == Rangee::Fin::Attend) {
    // Still away: it waits, each refusal names both ways out, nothing is made in the empty folders.
    essai::redemarrer(s.donnees());
    EXPECT_EQ(en_attente(s), 1u);
    EXPECT_EQ(repondre(s, {kRangerSoiree}), Json::array({{{"refus", appli::kSoireeEnAttente}}}));
    rebrancher(s);
  }
  essai::redemarrer(s.donnees());
  if (r.fin != Rangee::Fin::Ecartee) {
    verifier_passe(s, r);
    return;
  }
  EXPECT_EQ(en_attente(s), 0u) << "it still waits";
  EXPECT_EQ(mis_de_cote(s), 1u) << "the record is not kept aside";
  std::vector<Envoi> envois = {kEnAttente};
  envois.insert(envois.end(), r.acceptes.begin(), r.acceptes.end());
  const Json reponses = repondre(s, envois);
  ASSERT_EQ(reponses.size(), envois.size());
  EXPECT_EQ(reponses[0], kRienNAttend);
  for (std::size_t i = 1; i < reponses.size(); ++i)
    EXPECT_FALSE(reponses[i].is_object() && reponses[i].contains("refus")) << envois[i].commande << ": " << reponses[i];
}

INSTANTIATE_TEST_SUITE_P(Rangees, AttenteImpossible, ::testing::Range<std::size_t>(0, rangees().size()));

// While the program runs: a change that waited is carried through without what is gone for good,
// or set aside when that would leave an act inconsistent, at the next command once its folders
// are seen again, or the user gives it up; each way the revision counts, so that the lists drop
// their marks.
TEST(AttenteImpossible, PendantQueLeProgrammeTourneLaRevisionCompte) {
  const Rangee& r = rangees()[4];  // an evening's trash
  DossierTemporaire dossier, copie, autre_copie;
  const Salle s{dossier.chemin()}, c{copie.chemin()}, e{autre_copie.chemin()};
  poser(s, r);
  const int coupure = essai::dans_un_enfant([&] {
    Programme p(s.donnees());
    p.tuer_apres(0, "intention");
    p.appeler(r.coupe);
  });
  ASSERT_TRUE(WIFSIGNALED(coupure)) << "the change was not cut";
  debrancher(s, false);
  for (const Salle* copiee : {&c, &e})
    fs::copy(s.racine, copiee->racine, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  struct Fin {
    const char* nom;
    const Salle* salle;
    std::function<Json(Programme&)> finir;
    std::size_t mis_de_cote;
  };
  const std::vector<Fin> fins = {
      {"carried through without its evening file, removed by hand", &s,
       [&](Programme& p) {
         rebrancher(s);
         fs::remove(s.donnees() / "soirees" / (essai::kSoiree + ".json"));
         return en_json(p.repondre(kEnAttente));
       },
       0},
      {"set aside: a piece's act file changed by hand since", &e,
       [&](Programme& p) {
         rebrancher(e);
         std::ofstream(e.disque() / "actes" / "morceau-2.json") << "{}";
         return en_json(p.repondre(kEnAttente));
       },
       1},
      {"given up", &c, [&](Programme& p) { return en_json(p.repondre(r.abandon)); }, 1},
  };
  for (const Fin& fin : fins) {
    SCOPED_TRACE(fin.nom);
    const fs::path note = fin.salle->racine / "vu.json";
    const int statut = essai::dans_un_enfant([&] {
      Programme p(fin.salle->donnees());
      const auto revision = [&] { return p.appli().compteur_revision.load(); };
      Json vu;
      vu["avant"] = en_json(p.repondre(kEnAttente));
      const auto depart = revision();
      vu["fin"] = fin.finir(p);
      vu["monte"] = revision() > depart;
      vu["apres"] = en_json(p.repondre(kEnAttente));
      std::ofstream(note) << vu.dump();
    });
    ASSERT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << statut;
    const Json vu = Json::parse(contenu(note));
    EXPECT_EQ(vu["avant"], Json({{"actes", kMorceaux}, {"soirees", {essai::kSoiree}}}));
    EXPECT_EQ(vu["monte"], true) << "the revision did not count";
    EXPECT_EQ(vu["apres"], kRienNAttend);
    EXPECT_EQ(mis_de_cote(*fin.salle), fin.mis_de_cote);
    EXPECT_EQ(en_attente(*fin.salle), 0u);
  }
  EXPECT_TRUE(fs::exists(s.disque() / "actes" / "corbeille" / "morceau-1.json")) << "the pieces stayed in the acts";
  EXPECT_TRUE(fs::exists(e.disque() / "actes" / "morceau-1.json")) << "a change set aside moved a piece";
}

// The give-up names exactly one act or one evening, by an id that can name its files; when
// nothing waits for it, it sets nothing aside.
TEST(AbandonnerAttente, NeVisQuUnActeOuUneSoireeBienNommes) {
  DossierTemporaire dossier;
  const Salle s{dossier.chemin()};
  fs::create_directories(s.donnees());
  essai::poser_acte(s.donnees(), "perso-1", "Un");
  const char* const kUnSeul = "Donnez soit un acte, soit une soirée.";
  const std::vector<std::pair<Json, Json>> cas = {
      {Json::object(), {{"refus", kUnSeul}}},
      {{{"acte", "perso-1"}, {"soiree", essai::kSoiree}}, {{"refus", kUnSeul}}},
      {{{"acte", "../perso-1"}}, {{"refus", "Cet acte est introuvable."}}},
      {{{"acte", ""}}, {{"refus", "Cet acte est introuvable."}}},
      {{{"soiree", "soirees/soiree-1"}}, {{"refus", "Cette soirée est introuvable."}}},
      {{{"soiree", "soirée"}}, {{"refus", "Cette soirée est introuvable."}}},
      {{{"acte", "perso-1"}}, kRienAbandonne},
      {{{"soiree", essai::kSoiree}}, kRienAbandonne},
  };
  std::vector<Envoi> envois;
  Json attendues = Json::array();
  for (const auto& [arguments, reponse] : cas) {
    envois.push_back({"abandonner_attente", arguments});
    attendues.push_back(reponse);
  }
  EXPECT_EQ(repondre(s, envois), attendues);
  EXPECT_TRUE(fs::exists(s.donnees() / "actes" / "perso-1.json"));
}

}  // namespace
