// A change of several act and evening files that a disk refuses once its first move is made —
// the disk read-only (a real remount in a private mount namespace), an I/O error while a change
// cut by a crash is carried through — is never answered "ok" nor dropped half made: the command
// says the change is kept, the items wait ("en_attente"), a change of them is refused with the
// system's reason and the way out, and the program finishes it whole within a few seconds of the
// disk accepting again (a disk made writable changes no folder: the program tries again by
// itself). A trash on another disk is refused before anything is written, and a record that
// crosses disks waits instead of ending silently. On FAT through FUSE (no non-replacing rename, no
// hard link) the trash moves are made without ever replacing a file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "../commun/aide_intention.h"
#include "aide_coupures.h"
#include "aide_montages.h"
#include "commun/intention.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;
using essai::Envoi;
using essai::Programme;

namespace {

const std::string kLectureSeule = "Le disque est en lecture seule";
const std::string kEntreeSortie = "Erreur d'entrée-sortie";
const std::string kAutreDisque = "Lien impossible d'un disque à un autre";

std::string acte_garde(const std::string& cause) {
  return "Cet acte n'est changé qu'en partie : le changement est gardé et sera terminé dès que le disque l'acceptera (" +
         cause + ").";
}
std::string soiree_gardee(const std::string& cause) {
  return "Cette soirée n'est changée qu'en partie : le changement est gardé et sera terminé dès que le disque "
         "l'acceptera (" + cause + ").";
}
std::string acte_refuse(const std::string& cause) {
  return "Cet acte attend qu'un changement interrompu se termine : le disque qui en contient le reste est branché "
         "mais le refuse (" + cause + ") ; il sera terminé dès que ce disque l'acceptera, ou abandonnez ce changement.";
}
std::string soiree_refusee(const std::string& cause) {
  return "Cette soirée attend qu'un changement interrompu se termine : le disque qui en contient le reste est "
         "branché mais le refuse (" + cause + ") ; il sera terminé dès que ce disque l'acceptera, ou abandonnez ce "
         "changement.";
}
const char* const kCorbeilleActes =
    "Rien n'a été rangé : la corbeille des actes est sur un autre disque que le dossier des actes ; remettez-la sur le "
    "même disque.";
const char* const kCorbeilleSoirees =
    "Rien n'a été rangé : la corbeille des soirées est sur un autre disque que le dossier des soirées ; remettez-la "
    "sur le même disque.";

const std::vector<std::string> kMorceaux = {"morceau-1", "morceau-2", "morceau-3"};

Envoi renommer_acte(const std::string& id, const std::string& nom) {
  return {"modifier_acte", {{"acte", {{"id", id}, {"nom", nom}}}}};
}
const Envoi kEditer{"modifier_acte", {{"acte", {{"id", "perso-1"}, {"nom", "Neuf"}, {"voies", {essai::voie_nommee("Neuve")}}}}}};
const Envoi kRetirer{"soiree_retirer", {{"id", essai::kSoiree}, {"acte", "morceau-2"}}};
const Envoi kRangerSoiree{"soiree_a_la_corbeille", {{"id", essai::kSoiree}}};
const Envoi kRangerActe{"acte_a_la_corbeille", {{"id", "perso-1"}}};
const Envoi kRenommerSoiree{"modifier_soiree", {{"soiree", {{"id", essai::kSoiree}, {"nom", "Gala"}}}}};
const Envoi kEnAttente{"en_attente", Json::object()};
const Json kRienNAttend = {{"actes", Json::array()}, {"soirees", Json::array()}};

// An act of its own and an evening of three pieces, each act with its lanes.
void poser(const fs::path& d) {
  for (const char* nom : {"actes", "soirees"}) fs::create_directories(d / nom / "corbeille");
  essai::poser_acte(d, "perso-1", "Un");
  for (const std::string& id : kMorceaux) essai::poser_acte(d, id, id);
  essai::poser_soiree(d, kMorceaux);
}

// What a file holds, in a word: an act file its name, a lanes file its first lane's name, an
// evening file its pieces; a temporary file what it would become.
Json resume(const fs::path& f) {
  std::string nom = f.filename().string();
  if (nom.ends_with(".nouveau")) nom.erase(nom.size() - 8);
  const Json j = Json::parse(contenu(f), nullptr, false);
  if (j.is_discarded()) return "?";
  if (f.parent_path().filename() == "soirees" || f.parent_path().parent_path().filename() == "soirees")
    return Json(essai::pieces(f));
  if (nom.ends_with(".blocs")) return j["voies"].empty() ? Json("") : j["voies"][0]["nom"];
  return j["nom"];
}

// The acts' and evenings' folders and their trashes (links followed; daily copies and the marks of
// changes under way left out), file by file, and how many records wait or were set aside in the data folder.
Json decrire(const fs::path& d) {
  Json e = Json::object();
  for (const char* dossier : {"actes", "actes/corbeille", "soirees", "soirees/corbeille"}) {
    std::error_code erreur;
    for (const auto& f : fs::directory_iterator(d / dossier, erreur))
      if (f.is_regular_file() && !est_une_marque(f.path().filename().string()))
        e[std::string(dossier) + "/" + f.path().filename().string()] = resume(f.path());
  }
  int attente = 0, ecartes = 0;
  for (const std::string& n : noms_dans(d)) {
    if (!n.starts_with("changement-en-")) continue;
    if (n.find(".illisible-") != std::string::npos)
      ++ecartes;
    else
      ++attente;
  }
  e["(en attente)"] = attente;
  e["(mis de côté)"] = ecartes;
  return e;
}

// The folders as `poser` leaves them, with `changes` laid over (null: the file is gone).
Json avec(const Json& depart, const Json& changes) {
  Json e = depart;
  for (const auto& [cle, valeur] : changes.items()) {
    if (valeur.is_null())
      e.erase(cle);
    else
      e[cle] = valeur;
  }
  return e;
}

// A command's answer as JSON: its value, or {"refus": its sentence}.
Json en_json(const essai::Reponse& r) {
  if (!r.succes) return {{"refus", r.texte}};
  return r.texte.empty() ? Json() : Json::parse(r.texte);
}

// Asks `en_attente` about every 50 ms, as a page does once a second, until nothing waits; the
// time it took by the program's clock, or -1 after a minute (a generous bound for a busy machine).
double attendre_la_fin(Programme& p) {
  const auto debut = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - debut < std::chrono::minutes(1)) {
    if (en_json(p.repondre(kEnAttente)) == kRienNAttend)
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

// `commande` made by the program on `d` in a child process killed right after the change's step
// `etape` (a crash); the child's status.
int couper(const fs::path& d, const char* etape, const Envoi& commande) {
  return essai::dans_un_enfant([&] {
    Programme p(d);
    p.tuer_apres(0, etape);
    p.appeler(commande);
  });
}
bool coupe_net(int statut) { return WIFSIGNALED(statut) && WTERMSIG(statut) == SIGKILL; }

// Runs `travail` in a child process that writes what it saw as JSON; what it saw ({} when it
// died, with the status in "statut").
Json vu_dans_un_enfant(const fs::path& note, const std::function<Json()>& travail) {
  fs::remove(note);
  const int statut = essai::dans_un_enfant([&] { std::ofstream(note) << travail().dump(); });
  const std::string texte = contenu(note);
  if (!WIFEXITED(statut) || WEXITSTATUS(statut) != 0 || texte.empty()) return {{"statut", statut}};
  return Json::parse(texte);
}

#define SAUTER_SANS_MONTAGES(avec_fat)                                                                        \
  if (const std::string pourquoi = essai::montages_impossibles(avec_fat); !pourquoi.empty())                 \
  GTEST_SKIP() << "these disks need real mounts, which this machine cannot give a test: " << pourquoi

// A command whose second move a folder refuses once the first is made (remounted read-only there).
struct Refus {
  const char* nom;
  Envoi commande;
  const char* dossier;    // the folder that becomes read-only after the first move
  std::string reponse;    // the command's refusal: the change kept
  Json pendant;           // the files while it waits, over those laid down
  Envoi ensuite;          // a change of its items while it waits
  std::string refus;      // its refusal: the disk refuses, with the way out
  Json attend;            // `en_attente` while it waits
  Json fin;               // the files once the disk accepts again
};

const std::vector<Refus>& refus() {
  static const std::vector<Refus> liste = {
      {"an act edit whose lanes file the disk refuses", kEditer, "actes", acte_garde(kLectureSeule),
       {{"actes/perso-1.json", "Neuf"}, {"actes/perso-1.blocs.nouveau", "Neuve"}, {"(en attente)", 1}},
       renommer_acte("perso-1", "Autre"), acte_refuse(kLectureSeule), {{"actes", {"perso-1"}}, {"soirees", Json::array()}},
       {{"actes/perso-1.json", "Neuf"}, {"actes/perso-1.blocs", "Neuve"}}},
      {"a piece removal whose evening the disk refuses", kRetirer, "soirees", soiree_gardee(kLectureSeule),
       {{"actes/morceau-2.json", nullptr},
        {"actes/morceau-2.blocs", nullptr},
        {"actes/corbeille/morceau-2.json", "morceau-2"},
        {"actes/corbeille/morceau-2.blocs", "morceau-2"},
        {"soirees/soiree-1.json.nouveau", {"morceau-1", "morceau-3"}},
        {"(en attente)", 1}},
       kRenommerSoiree, soiree_refusee(kLectureSeule), {{"actes", {"morceau-2"}}, {"soirees", {"soiree-1"}}},
       {{"actes/morceau-2.json", nullptr},
        {"actes/morceau-2.blocs", nullptr},
        {"actes/corbeille/morceau-2.json", "morceau-2"},
        {"actes/corbeille/morceau-2.blocs", "morceau-2"},
        {"soirees/soiree-1.json", {"morceau-1", "morceau-3"}}}},
      {"an evening trash whose pieces the disk refuses", kRangerSoiree, "actes", soiree_gardee(kLectureSeule),
       {{"soirees/soiree-1.json", nullptr}, {"soirees/corbeille/soiree-1.json", kMorceaux}, {"(en attente)", 1}},
       renommer_acte("morceau-1", "Autre"), acte_refuse(kLectureSeule),
       {{"actes", kMorceaux}, {"soirees", {"soiree-1"}}},
       {{"soirees/soiree-1.json", nullptr},
        {"soirees/corbeille/soiree-1.json", kMorceaux},
        {"actes/morceau-1.json", nullptr},
        {"actes/morceau-1.blocs", nullptr},
        {"actes/morceau-2.json", nullptr},
        {"actes/morceau-2.blocs", nullptr},
        {"actes/morceau-3.json", nullptr},
        {"actes/morceau-3.blocs", nullptr},
        {"actes/corbeille/morceau-1.json", "morceau-1"},
        {"actes/corbeille/morceau-1.blocs", "morceau-1"},
        {"actes/corbeille/morceau-2.json", "morceau-2"},
        {"actes/corbeille/morceau-2.blocs", "morceau-2"},
        {"actes/corbeille/morceau-3.json", "morceau-3"},
        {"actes/corbeille/morceau-3.blocs", "morceau-3"}}},
  };
  return liste;
}

// The disk turns read-only between the first move and the second while the command runs; then,
// while the program still runs, it is made writable again.
TEST(DisqueQuiRefuse, UnChangementRefuseEnCheminEstGardeEtFiniQuandLeDisqueLAccepte) {
  SAUTER_SANS_MONTAGES(false);
  for (const Refus& r : refus()) {
    SCOPED_TRACE(r.nom);
    DossierTemporaire dossier;
    const fs::path d = dossier.chemin();
    poser(d);
    const Json depart = decrire(d);
    const fs::path refuse = d / r.dossier;
    const Json vu = vu_dans_un_enfant(d / "vu.json", [&] {
      essai::isoler_les_montages();
      for (const char* nom : {"actes", "soirees"}) essai::monter_sur_lui_meme(d / nom);
      Programme p(d);
      int mouvements = 0;
      p.appli().apres_etape_fichiers = [&](std::string_view etape) {
        if (etape == "mouvement" && ++mouvements == 1) essai::lecture_seule(refuse, true);
      };
      Json v;
      v["reponse"] = en_json(p.repondre(r.commande));
      v["pendant"] = decrire(d);
      v["ensuite"] = en_json(p.repondre(r.ensuite));
      v["attend"] = en_json(p.repondre(kEnAttente));
      const auto revision = p.appli().compteur_revision.load();
      essai::lecture_seule(refuse, false);
      v["secondes"] = attendre_la_fin(p);
      v["revision"] = p.appli().compteur_revision.load() > revision;
      return v;
    });
    ASSERT_TRUE(vu.contains("reponse")) << "the program died: " << vu;
    EXPECT_EQ(vu["reponse"], Json({{"refus", r.reponse}}));
    EXPECT_EQ(vu["pendant"], avec(depart, r.pendant)) << "more or less than the first moves made";
    EXPECT_EQ(vu["ensuite"], Json({{"refus", r.refus}}));
    EXPECT_EQ(vu["attend"], r.attend);
    EXPECT_GE(vu["secondes"], 0) << "not finished a minute after the disk was writable again";
    EXPECT_EQ(vu["revision"], true) << "the lists are not told";
    EXPECT_EQ(decrire(d), avec(depart, r.fin)) << "not whole";
  }
}

// An act edit cut by a crash between its two renames; its disk comes back read-only (a disk
// pulled without unmounting). The start carries through what it can: nothing more, and the
// change waits, its act refused with the system's reason; made writable while the program runs,
// the change ends whole though no folder changed (the folders last changed an hour ago).
TEST(DisqueQuiRefuse, UnChangementCoupeAttendQueSonDisqueRevenuEnLectureSeuleLAccepte) {
  SAUTER_SANS_MONTAGES(false);
  DossierTemporaire dossier;
  const fs::path d = dossier.chemin();
  poser(d);
  const Json depart = decrire(d);
  ASSERT_TRUE(coupe_net(couper(d, "mouvement", kEditer))) << "the change was not cut";
  // Long ago: no folder the change needs tells the program to try again; only its own clock can.
  const auto longtemps = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const char* nom : {"actes", "actes/corbeille"}) fs::last_write_time(d / nom, longtemps);
  const Json coupe = avec(depart, {{"actes/perso-1.json", "Neuf"}, {"actes/perso-1.blocs.nouveau", "Neuve"}});
  const Json vu = vu_dans_un_enfant(d / "vu.json", [&] {
    essai::isoler_les_montages();
    essai::monter_sur_lui_meme(d / "actes");
    essai::lecture_seule(d / "actes", true);
    Programme p(d);
    Json v;
    v["demarre"] = decrire(d);
    v["attend"] = en_json(p.repondre(kEnAttente));
    v["refus"] = en_json(p.repondre(renommer_acte("perso-1", "Autre")));
    essai::lecture_seule(d / "actes", false);
    v["secondes"] = attendre_la_fin(p);
    return v;
  });
  ASSERT_TRUE(vu.contains("demarre")) << "the program died: " << vu;
  EXPECT_EQ(vu["demarre"], avec(coupe, {{"(en attente)", 1}})) << "the start dropped or moved the change";
  EXPECT_EQ(vu["attend"], Json({{"actes", {"perso-1"}}, {"soirees", Json::array()}}));
  EXPECT_EQ(vu["refus"], Json({{"refus", acte_refuse(kLectureSeule)}}));
  EXPECT_GE(vu["secondes"], 0) << "not finished a minute after the disk was writable again";
  EXPECT_EQ(decrire(d), avec(depart, {{"actes/perso-1.json", "Neuf"}, {"actes/perso-1.blocs", "Neuve"}}));
}

// A piece removal cut by a crash waits for the acts' disk; the disk comes back while the program
// runs, and carrying it through meets one I/O error on its second move: it waits with what was
// done, the evening opened then says so with the system's reason, and the next try (the folders
// it changed tell it to) ends it whole. Needs no mount.
TEST(DisqueQuiRefuse, UneErreurDEntreeSortieEnRattrapantLaisseLeChangementAttendre) {
  DossierTemporaire dossier, ailleurs;
  const fs::path d = dossier.chemin(), disque = ailleurs.chemin() / "disque";
  fs::create_directories(disque / "actes" / "corbeille");
  fs::create_directory_symlink(disque / "actes", d / "actes");
  poser(d);
  const Json depart = decrire(d);
  ASSERT_TRUE(coupe_net(couper(d, "intention", kRetirer))) << "the change was not cut";
  fs::rename(disque, ailleurs.chemin() / "absent");
  const Json vu = vu_dans_un_enfant(d / "vu.json", [&] {
    Programme p(d);  // the start: the acts' disk is absent, the change waits
    Json v;
    v["demarre"] = en_json(p.repondre(kEnAttente));
    fs::rename(ailleurs.chemin() / "absent", disque);
    int mouvements = 0;
    p.appli().apres_mouvement_repris = [&] {
      if (++mouvements == 1) throw std::system_error(EIO, std::generic_category());
    };
    v["erreur"] = en_json(p.repondre({"lire_soiree", {{"id", essai::kSoiree}}})).value("avis", Json());
    v["pendant"] = decrire(d);
    v["attend"] = en_json(p.repondre(kEnAttente));
    return v;
  });
  ASSERT_TRUE(vu.contains("demarre")) << "the program died: " << vu;
  EXPECT_EQ(vu["demarre"], Json({{"actes", {"morceau-2"}}, {"soirees", {"soiree-1"}}}));
  EXPECT_EQ(vu["erreur"], soiree_refusee(kEntreeSortie));
  EXPECT_EQ(vu["pendant"], avec(depart, {{"actes/morceau-2.json", nullptr},
                                         {"actes/corbeille/morceau-2.json", "morceau-2"},
                                         {"soirees/soiree-1.json.nouveau", {"morceau-1", "morceau-3"}},
                                         {"(en attente)", 1}}))
      << "the I/O error dropped the change, or more than its first move was made";
  EXPECT_EQ(vu["attend"], kRienNAttend) << "not finished at the next try";
  EXPECT_EQ(decrire(d), avec(depart, {{"actes/morceau-2.json", nullptr},
                                      {"actes/morceau-2.blocs", nullptr},
                                      {"actes/corbeille/morceau-2.json", "morceau-2"},
                                      {"actes/corbeille/morceau-2.blocs", "morceau-2"},
                                      {"soirees/soiree-1.json", {"morceau-1", "morceau-3"}}}));
}

// Where a change cut short meets a disk that is there but will not say what it holds or where
// things are (a folder of another mode, a failing stick answering I/O errors, a trash that a disk
// back read-only cannot make again), it waits, refused with the system's reason, however long the
// cause stands, and ends whole within seconds of its end, while the program runs; nothing is set
// aside, and no piece act stays in the acts folder named by no evening. Before, any error but a
// folder missing set such a change aside after the user was told it was kept: the evening in the
// trash, its pieces left in the acts folder for good; and a trash that could not be made again
// waited for the next start. Real causes: a folder's mode for a process without the capabilities
// that bypass it, a FUSE disk that fails on demand, a read-only remount.
struct Doute {
  const char* nom;
  bool fuse;           // the acts folder on a disk that fails on demand (else a mount of its own)
  const char* etape;   // the crash's step, or null: the command runs live and the cause comes after its first move
  Envoi commande;
  std::function<void(const fs::path& d)> avant;        // after the cut, before the program starts
  std::function<void(const fs::path& d)> cause;        // the cause set
  std::function<void(const fs::path& d)> fin;          // the cause ended
  std::string raison;  // the system's reason the items are refused with
  Json fini;           // the files once it ended, over those laid down
};

Json soiree_rangee() {
  Json f = {{"soirees/soiree-1.json", nullptr}, {"soirees/corbeille/soiree-1.json", kMorceaux}};
  for (const std::string& m : kMorceaux)
    for (const char* ext : {".json", ".blocs"}) {
      f["actes/" + m + ext] = nullptr;
      f["actes/corbeille/" + m + ext] = m;
    }
  return f;
}

// The control file of the disk that fails on demand, in the data folder.
fs::path controle(const fs::path& d) { return d / "pannes"; }

const std::vector<Doute>& doutes() {
  static const std::vector<Doute> liste = {
      {"the acts' trash of another mode (no capability bypasses it), live", false, nullptr, kRangerSoiree, {},
       [](const fs::path& d) { fs::permissions(d / "actes" / "corbeille", fs::perms::none); },
       [](const fs::path& d) { fs::permissions(d / "actes" / "corbeille", fs::perms::owner_all); },
       commun::message_systeme(EACCES), soiree_rangee()},
      {"an I/O error opening the acts' trash, after a crash", true, "mouvement", kRangerSoiree, {},
       [](const fs::path& d) { essai::poser_panne(controle(d), "ouvrir_dossier", EIO, "actes/corbeille"); },
       [](const fs::path& d) { essai::lever_pannes(controle(d)); }, kEntreeSortie, soiree_rangee()},
      {"an I/O error reading a new file the change moves, after a crash", true, "intention", kEditer, {},
       [](const fs::path& d) { essai::poser_panne(controle(d), "lire", EIO, "actes/perso-1.blocs.nouveau"); },
       [](const fs::path& d) { essai::lever_pannes(controle(d)); }, kEntreeSortie,
       {{"actes/perso-1.json", "Neuf"}, {"actes/perso-1.blocs", "Neuve"}}},
      {"the acts' trash to be made again on a disk back read-only, after a crash", false, "mouvement", kRangerSoiree,
       [](const fs::path& d) { fs::remove(d / "actes" / "corbeille"); },
       [](const fs::path& d) { essai::lecture_seule(d / "actes", true); },
       [](const fs::path& d) { essai::lecture_seule(d / "actes", false); }, kLectureSeule, soiree_rangee()},
  };
  return liste;
}

TEST(DisqueQuiRefuse, UnDouteNeLaissePasTomberUnChangementCommence) {
  SAUTER_SANS_MONTAGES(false);
  for (const Doute& r : doutes()) {
    SCOPED_TRACE(r.nom);
    if (r.fuse) {
      if (const std::string pourquoi = essai::panne_impossible(); !pourquoi.empty()) {
        ADD_FAILURE() << "no disk that fails on demand: " << pourquoi;
        continue;
      }
    }
    DossierTemporaire dossier;
    const fs::path d = dossier.chemin(), fond = d / "fond", point = d / "point";
    const Json vu = vu_dans_un_enfant(d / "vu.json", [&] {
      essai::isoler_les_montages();
      if (r.fuse) {
        fs::create_directories(fond / "actes" / "corbeille");
        fs::create_directories(point);
        essai::monter_en_panne(fond, point, controle(d));
        fs::create_directory_symlink(point / "actes", d / "actes");
      }
      poser(d);
      if (!r.fuse) essai::monter_sur_lui_meme(d / "actes");
      Json v;
      v["depart"] = decrire(d);
      if (r.etape != nullptr) {
        v["coupe"] = coupe_net(couper(d, r.etape, r.commande));
        if (r.avant) r.avant(d);
        r.cause(d);
      }
      const int statut = essai::dans_un_enfant([&] {
        sans_passe_droits();
        Programme p(d);
        Json w;
        if (r.etape == nullptr) {
          int mouvements = 0;
          p.appli().apres_etape_fichiers = [&](std::string_view etape) {
            if (etape == "mouvement" && ++mouvements == 1) r.cause(d);
          };
          w["reponse"] = en_json(p.repondre(r.commande));
          p.appli().apres_etape_fichiers = nullptr;
        }
        // Two and a half seconds of the page's watch: every retry the program makes meanwhile.
        for (int i = 0; i < 50; ++i) {
          w["attend"] = en_json(p.repondre(kEnAttente));
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        w["refus"] = en_json(p.repondre({"refus_en_attente", Json::object()}));
        w["pendant"] = decrire(d);
        r.fin(d);
        w["secondes"] = attendre_la_fin(p);
        std::ofstream(d / "programme.json") << w.dump();
      });
      v["programme"] = WIFEXITED(statut) && WEXITSTATUS(statut) == 0 ? Json::parse(contenu(d / "programme.json"))
                                                                        : Json({{"statut", statut}});
      fs::remove(d / "programme.json");
      v["fin"] = decrire(d);
      v["marques"] = marques_sous(d);
      if (r.fuse) essai::demonter(point);
      return v;
    });
    ASSERT_TRUE(vu.contains("fin")) << "the test's child died: " << vu;
    const Json& p = vu["programme"];
    ASSERT_TRUE(p.contains("secondes")) << "the program died: " << p;
    if (r.etape != nullptr) {
      EXPECT_EQ(vu["coupe"], true) << "the change was not cut";
    } else {
      EXPECT_EQ(p["reponse"], Json({{"refus", soiree_gardee(r.raison)}}));
    }
    EXPECT_EQ(p["pendant"]["(mis de côté)"], 0) << "set aside while its cause stood";
    EXPECT_EQ(p["pendant"]["(en attente)"], 1) << p["pendant"];
    EXPECT_NE(p["attend"], kRienNAttend);
    for (const std::string sorte : {"actes", "soirees"})
      for (const Json& id : p["attend"][sorte])
        EXPECT_EQ(p["refus"][sorte].value(id.get<std::string>(), ""), r.raison) << sorte << " " << id;
    EXPECT_GE(p["secondes"], 0) << "not finished a minute after its cause ended";
    EXPECT_EQ(vu["fin"], avec(vu["depart"], r.fini)) << "not whole";
    EXPECT_EQ(vu["marques"], Json::array());
  }
}

// A trash linked to another disk: every change that would move a file there is refused before
// anything is written, naming that trash. A record that crosses them all the same (written by an
// earlier version, which did not look; one of its files is already in that trash, so the trash is
// surely its own and no stand-in of an absent disk) waits at the start, its act refused with the
// system's reason, until the user gives it up: it never ends silently.
TEST(DisqueQuiRefuse, UneCorbeilleSurUnAutreDisqueNeLaissePasDeChangementAMoitie) {
  SAUTER_SANS_MONTAGES(false);
  struct Cas {
    const char* corbeille;  // on a tmpfs
    std::vector<Envoi> envois;
    Json reponses;
  };
  const std::vector<Cas> cas = {
      {"actes/corbeille",
       {kRangerActe, kRetirer, kRangerSoiree},
       {{{"refus", kCorbeilleActes}}, {{"refus", kCorbeilleActes}}, {{"refus", kCorbeilleActes}}}},
      {"soirees/corbeille", {kRangerSoiree}, {{{"refus", kCorbeilleSoirees}}}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.corbeille);
    DossierTemporaire dossier;
    const fs::path d = dossier.chemin();
    poser(d);
    const Json depart = decrire(d);
    const Json vu = vu_dans_un_enfant(d / "vu.json", [&] {
      essai::isoler_les_montages();
      essai::monter_tmpfs(d / c.corbeille);
      Programme p(d);
      Json v = Json::array();
      for (const Envoi& e : c.envois) v.push_back(en_json(p.repondre(e)));
      return v;
    });
    EXPECT_EQ(vu, c.reponses);
    EXPECT_EQ(decrire(d), depart) << "something was written";
    EXPECT_EQ(essai::restes(d, essai::temporaire), std::vector<std::string>{});
  }

  DossierTemporaire dossier;
  const fs::path d = dossier.chemin();
  poser(d);
  const Json depart = decrire(d);
  ecrire(d / "changement-en-cours-7.json",
         commun::texte_intention({{"actes/deja.json", "actes/corbeille/deja.json", false, 1, true},
                                  {"actes/perso-1.json", "actes/corbeille/perso-1.json", false, 1, true},
                                  {"actes/perso-1.blocs", "actes/corbeille/perso-1.blocs", false, 1, false}}));
  const Json vu = vu_dans_un_enfant(d / "vu.json", [&] {
    essai::isoler_les_montages();
    essai::monter_tmpfs(d / "actes" / "corbeille");
    ecrire(d / "actes" / "corbeille" / "deja.json", "déjà rangé");
    Programme p(d);
    Json v = Json::array();
    for (const Envoi& e : {kEnAttente, renommer_acte("perso-1", "Autre"), Envoi{"abandonner_attente", {{"acte", "perso-1"}}},
                           renommer_acte("perso-1", "Autre")})
      v.push_back(en_json(p.repondre(e)));
    return v;
  });
  ASSERT_EQ(vu.size(), 4u) << vu;
  EXPECT_EQ(vu[0], Json({{"actes", {"deja", "perso-1"}}, {"soirees", Json::array()}}));
  EXPECT_EQ(vu[1], Json({{"refus", acte_refuse(kAutreDisque)}}));
  EXPECT_EQ(vu[2], Json({{"changements", 1}, {"actes", {"deja", "perso-1"}}, {"soirees", Json::array()}}));
  EXPECT_EQ(vu[3]["nom"], "Autre");
  EXPECT_EQ(decrire(d), avec(depart, {{"actes/perso-1.json", "Autre"}, {"(mis de côté)", 1}}));
}

// The acts' and evenings' folders on a FAT disk through FUSE: a piece removal cut by a crash ends
// at the next start, an act and an evening go to the trash with their files, and a name already
// taken in the trash is kept, the act trashed beside it.
TEST(DisqueQuiRefuse, SurUnDisqueFatLesCorbeillesSeRemplissentSansRienRemplacer) {
  SAUTER_SANS_MONTAGES(true);
  DossierTemporaire dossier;
  const fs::path d = dossier.chemin(), disque = d / "disque";
  fs::create_directories(disque);
  const Json vu = vu_dans_un_enfant(d / "vu.json", [&] {
    essai::isoler_les_montages();
    essai::monter_fat(d / "disque.img", disque);
    for (const char* nom : {"actes", "soirees"}) {
      fs::create_directories(disque / nom);
      fs::create_directory_symlink(disque / nom, d / nom);
    }
    poser(d);
    ecrire(d / "actes" / "corbeille" / "perso-1.json", "déjà là");
    Json v;
    v["depart"] = decrire(d);
    v["coupure"] = coupe_net(couper(d, "intention", kRetirer));
    v["reponses"] = Json::array();
    const int statut = essai::dans_un_enfant([&] {
      Programme p(d);  // the start carries the removal through
      Json r = Json::array();
      for (const Envoi& e : {kRangerActe, kRangerSoiree}) r.push_back(en_json(p.repondre(e)));
      std::ofstream(d / "reponses.json") << r.dump();
    });
    if (WIFEXITED(statut) && WEXITSTATUS(statut) == 0) v["reponses"] = Json::parse(contenu(d / "reponses.json"));
    v["fin"] = decrire(d);
    v["deja"] = contenu(d / "actes" / "corbeille" / "perso-1.json");
    v["range"] = Json::array();
    for (const auto& f : fs::directory_iterator(d / "actes" / "corbeille"))
      if (f.path().filename().string().starts_with("perso-1-")) v["range"].push_back(f.path().filename().string());
    essai::demonter(disque);
    return v;
  });
  ASSERT_TRUE(vu.contains("fin")) << "the test's child died: " << vu;
  EXPECT_EQ(vu["coupure"], true) << "the removal was not cut";
  EXPECT_EQ(vu["reponses"], Json::array({nullptr, nullptr}));
  EXPECT_EQ(vu["deja"], "déjà là") << "a file of the trash was replaced";
  ASSERT_EQ(vu["range"].size(), 2u) << vu["range"];  // the act file and its lanes, under one free name
  Json fin = avec(vu["depart"], {{"soirees/soiree-1.json", nullptr}, {"soirees/corbeille/soiree-1.json", {"morceau-1", "morceau-3"}},
                                 {"actes/perso-1.json", nullptr}, {"actes/perso-1.blocs", nullptr}});
  for (const Json& f : vu["range"]) fin["actes/corbeille/" + f.get<std::string>()] = "Un";
  for (const std::string& m : kMorceaux)
    for (const char* ext : {".json", ".blocs"}) {
      fin.erase("actes/" + m + ext);
      fin["actes/corbeille/" + m + ext] = m;
    }
  EXPECT_EQ(vu["fin"], fin);
}

}  // namespace
