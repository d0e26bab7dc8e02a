// A change of an evening cut by a crash whose files lie in two places: the acts folder on a disk
// with the evenings in the data folder, or the acts and the evenings on two disks that come back
// one at a time. The change waits while a place is absent; meanwhile the user acts on what the
// other place shows (or a crash cuts the user's save, or the disk is full under it); then both
// places are back, the program quits and starts again. After it: the user's last acknowledged
// action whole and in place (a refusal is no action), the cut change whole, nothing in a trash
// that neither put there, nothing put there come back, no evening empty, unreadable or lost, no
// evening naming a missing act and no piece act that no evening names beyond what the evening
// rules give (a piece removed, or an evening trashed, while the acts are absent leaves the act
// where it is), and no record left.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../son/aide_pulse.h"
#include "aide_coupures.h"
#include "appli/noms_en_attente.h"
#include "appli/rattrapage.h"
#include "soiree/fichier_soiree.h"
#include "son/dossier_musiques.h"
#include "spectacle/dossier_actes.h"
#include "commandes/telecommande_lien.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;
using essai::Envoi;
using essai::Programme;
using essai::Reponse;

namespace {

// Where the acts and the evenings are, and which disk comes back before the user acts.
struct Places {
  const char* nom;
  bool soirees_sur_un_disque;  // else in the data folder, never absent
  const char* de_retour_avant;  // the folder whose disk is back before the user acts, if any
  bool point_de_montage;  // an absent disk leaves its folder there, empty (else the link leads nowhere)
};
const std::vector<Places> kPlaces = {
    {"the acts on a disk, the evenings in the data folder", false, nullptr, true},
    {"acts and evenings on two disks, the acts back first", true, "actes", false},
    {"acts and evenings on two disks, the evenings back first", true, "soirees", false},
};

// The change cut by a crash once its record is written, before any move.
struct Coupe {
  const char* nom;
  Envoi appel;
  std::set<std::string> actes_ranges;  // the acts it puts in the trash
  bool soiree_rangee = false;          // it puts the evening in the trash
  const char* morceau_retire = nullptr;  // the piece it takes out of the evening
  bool morceau_ajoute = false;           // it adds a piece of the music "a.wav"
};
const std::vector<Coupe>& coupes() {
  static const std::vector<Coupe> liste = {
      {"a piece removed", {"soiree_retirer", {{"id", essai::kSoiree}, {"acte", "morceau-1"}}}, {"morceau-1"}, false,
       "morceau-1"},
      {"a piece added", {"soiree_ajouter", {{"id", essai::kSoiree}, {"musiques", {"a.wav"}}}}, {}, false, nullptr, true},
      {"the evening trashed", {"soiree_a_la_corbeille", {{"id", essai::kSoiree}}}, {"morceau-1", "morceau-2", "morceau-3"},
       true},
      {"a piece act trashed", {"acte_a_la_corbeille", {{"id", "morceau-1"}}}, {"morceau-1"}, false, "morceau-1"},
  };
  return liste;
}

// What the user does while one place is absent.
enum class Geste {
  Renommer,
  Reordonner,
  RefaireLaSynchro,
  RetirerUnAutreMorceau,
  AjouterUnMorceau,
  MettreLaSoireeALaCorbeille,
  RetoucherUnMorceauDeLaListe,
  CreerUneAutreSoiree,
  Telephone,
  Rien,
  CoupureDuRenommage,
  DisquePleinAuRenommage,
};
const std::vector<std::pair<Geste, const char*>> kGestes = {
    {Geste::Renommer, "rename the evening"},
    {Geste::Reordonner, "reorder its pieces"},
    {Geste::RefaireLaSynchro, "redo the synchro"},
    {Geste::RetirerUnAutreMorceau, "remove another piece"},
    {Geste::AjouterUnMorceau, "add a piece"},
    {Geste::MettreLaSoireeALaCorbeille, "trash the evening"},
    {Geste::RetoucherUnMorceauDeLaListe, "edit a piece act the list shows"},
    {Geste::CreerUneAutreSoiree, "create another evening"},
    {Geste::Telephone, "the phone's requests"},
    {Geste::Rien, "nothing"},
    {Geste::CoupureDuRenommage, "a crash during the rename's save"},
    {Geste::DisquePleinAuRenommage, "the rename's save on a full disk"},
};

// The disk holding `dossier` ("actes" or "soirees") under the row's folder `r`.
fs::path disque(const fs::path& r, const std::string& dossier) { return r / ("disque-" + dossier); }

void retirer(const fs::path& r, const std::string& dossier, bool point_de_montage) {
  fs::rename(disque(r, dossier), r / ("disque-" + dossier + "-absent"));
  if (point_de_montage) fs::create_directories(disque(r, dossier) / dossier);
}
// What was written under the mount point while the disk was away (hidden once it is back, so
// lost to the user) is noted in `r`/"sous-le-point-de-montage" and taken away.
void remettre(const fs::path& r, const std::string& dossier, bool point_de_montage) {
  if (point_de_montage) {
    std::ofstream note(r / "sous-le-point-de-montage", std::ios::app);
    for (const auto& f : fs::recursive_directory_iterator(disque(r, dossier) / dossier)) note << f.path().filename().string() << "\n";
    fs::remove_all(disque(r, dossier));
  }
  fs::rename(r / ("disque-" + dossier + "-absent"), disque(r, dossier));
}

// The data folder "donnees" under `r`: the acts folder a link to its disk, the evenings folder
// too or a folder of its own; three pieces in the evening, two musics.
void poser(const fs::path& r, const Places& p) {
  const fs::path d = r / "donnees";
  std::vector<std::string> sur_disque = {"actes"};
  if (p.soirees_sur_un_disque) sur_disque.push_back("soirees");
  for (const std::string& dossier : sur_disque) {
    fs::create_directories(disque(r, dossier) / dossier / "corbeille");
    fs::create_directories(d);
    fs::create_directory_symlink(fs::path("..") / ("disque-" + dossier) / dossier, d / dossier);
  }
  for (const char* id : {"morceau-1", "morceau-2", "morceau-3"}) essai::poser_acte(d, id, id);
  essai::poser_soiree(d, {"morceau-1", "morceau-2", "morceau-3"});
  fs::create_directories(son::dossier_musiques(d));
  for (const char* m : {"a.wav", "b.wav"}) essai::ecrire_tonalites(son::dossier_musiques(d) / m, 1);
}

Reponse agir(Programme& p, Geste g, Json& note) {
  const auto modifier = [&](const Json& champs) {
    Json soiree = champs;
    soiree["id"] = essai::kSoiree;
    return p.repondre({"modifier_soiree", {{"soiree", soiree}}});
  };
  switch (g) {
    case Geste::Renommer:
    case Geste::CoupureDuRenommage:
    case Geste::DisquePleinAuRenommage:
      return modifier({{"nom", "Gala"}});
    case Geste::Reordonner: {
      const Reponse lue = p.repondre({"lire_soiree", {{"id", essai::kSoiree}}});
      if (!lue.succes) return lue;
      const Json vue = Json::parse(lue.texte);
      std::vector<std::string> ordre;
      for (const Json& m : vue["morceaux"]) ordre.insert(ordre.begin(), m["acte"].get<std::string>());
      note["ordre"] = ordre;
      return modifier({{"ordre", ordre}});
    }
    case Geste::RefaireLaSynchro:
      return p.repondre({"soiree_synchro", {{"id", essai::kSoiree}, {"actes", nullptr}, {"retouches", true}}});
    case Geste::RetirerUnAutreMorceau:
      return p.repondre({"soiree_retirer", {{"id", essai::kSoiree}, {"acte", "morceau-2"}}});
    case Geste::AjouterUnMorceau:
      return p.repondre({"soiree_ajouter", {{"id", essai::kSoiree}, {"musiques", {"b.wav"}}}});
    case Geste::MettreLaSoireeALaCorbeille:
      return p.repondre({"soiree_a_la_corbeille", {{"id", essai::kSoiree}}});
    case Geste::RetoucherUnMorceauDeLaListe: {
      const Reponse liste = p.repondre({"actes", Json::object()});
      for (const Json& a : Json::parse(liste.texte))
        if (a["id"] == "morceau-1")
          return p.repondre(
              {"modifier_acte", {{"acte", {{"id", "morceau-1"}, {"nom", "Neuf"}, {"voies", {essai::voie_nommee("Neuve")}}}}}});
      return {false, "the list shows no piece"};
    }
    case Geste::CreerUneAutreSoiree:
      return p.repondre({"creer_soiree", {{"nom", "Autre"}}});
    case Geste::Telephone: {
      // As the phone server does: the catch-up, then the orders through the phone link.
      appli::rattraper_changements(p.appli());
      const auto lien = telecommande::creer_lien_telephone(p.application().weak_from_this(), nullptr);
      note["tout"] = lien->tout_pour_telephone();
      (void)lien->telephone_ouvrir("soiree:" + essai::kSoiree);
      lien->telephone_arret();
      return {false, "nothing to acknowledge"};
    }
    case Geste::Rien:
      return {false, "nothing"};
  }
  return {false, "?"};
}

// Fills the file system holding `r` to its last byte.
void remplir(const fs::path& r) {
  const int f = ::open((r / "remplissage").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const std::string bloc(4096, 'x');
  while (::write(f, bloc.data(), bloc.size()) > 0) {
  }
  ::close(f);
}

// The four folders after the last start, as JSON: the evenings (name and pieces, or unreadable),
// the acts (name), the names in both trashes, and what must not stay (records, files set aside,
// empty files).
Json photographier(const fs::path& d) {
  Json e = {{"soirees", Json::object()}, {"actes", Json::object()}, {"soirees_rangees", Json::array()},
            {"actes_ranges", Json::array()}, {"restes", Json::array()}};
  std::error_code erreur;
  for (const fs::path& dossier : {d, d / "actes", d / "soirees", d / "actes" / "corbeille", d / "soirees" / "corbeille"})
    for (const auto& f : fs::directory_iterator(dossier, erreur)) {
      const std::string nom = f.path().filename().string();
      if (nom.starts_with("changement-en-") || nom.find(".illisible-") != std::string::npos ||
          (f.is_regular_file() && f.file_size() == 0 && dossier != d))
        e["restes"].push_back(nom);
    }
  for (const auto& f : fs::directory_iterator(d / "soirees", erreur)) {
    if (!f.is_regular_file() || f.path().extension() != ".json") continue;
    const std::string id = f.path().stem().string();
    const std::optional<soiree::Soiree> s = soiree::decoder_soiree(contenu(f.path()), id);
    if (!s) {
      e["soirees"][id] = nullptr;
      continue;
    }
    Json pieces = Json::array();
    for (const soiree::Morceau& m : s->morceaux) pieces.push_back(m.acte);
    e["soirees"][id] = {{"nom", s->nom}, {"pieces", pieces}};
  }
  for (const auto& f : fs::directory_iterator(d / "soirees" / "corbeille", erreur))
    e["soirees_rangees"].push_back(f.path().filename().string());
  for (const auto& f : fs::directory_iterator(d / "actes", erreur)) {
    if (!f.is_regular_file() || f.path().extension() != ".json") continue;
    const std::string id = f.path().stem().string();
    const std::optional<spectacle::Entete> entete = spectacle::lire_entete_acte(d, id);
    e["actes"][id] = entete ? Json(entete->nom) : Json(nullptr);
  }
  for (const auto& f : fs::directory_iterator(d / "actes" / "corbeille", erreur))
    if (f.path().extension() == ".json") e["actes_ranges"].push_back(f.path().stem().string());
  return e;
}

// One row in a child process of its own (in a private mount namespace on a small memory file
// system for the full disk): the template copied, the places made absent, the program started,
// the first disk back, the user's action, the rest back, a status poll, the program quits; a
// start; the photo, with the action's answer, written to `sortie`. Exit 7: no private mount
// namespace can be made here.
void jouer_la_rangee(const fs::path& modele, const fs::path& r, const Places& places, Geste g, int sortie) {
  if (g == Geste::DisquePleinAuRenommage &&
      (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
       ::mount("tmpfs", r.c_str(), "tmpfs", 0, "size=8m,mode=0700") != 0))
    ::_exit(7);
  fs::copy(modele, r, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  const fs::path d = r / "donnees";
  std::vector<std::string> absents = {"actes"};
  if (places.soirees_sur_un_disque) absents.push_back("soirees");
  for (const std::string& a : absents) retirer(r, a, places.point_de_montage);
  const int statut = essai::dans_un_enfant([&] {
    Programme p(d);
    const std::vector<std::string> gardees = essai::restes(d, essai::intention_ou_la_sienne);
    if (gardees.size() != 1 || !gardees[0].starts_with("changement-en-attente-")) ::_exit(4);
    if (places.de_retour_avant) remettre(r, places.de_retour_avant, places.point_de_montage);
    Json note;
    // The evening, when its place is there, shows why it cannot change yet.
    const Reponse vue = p.repondre({"lire_soiree", {{"id", essai::kSoiree}}});
    note["avis"] = vue.succes ? Json::parse(vue.texte)["avis"] : Json("(" + vue.texte + ")");
    // The lists' marks: what waits, whichever place is there.
    const Reponse attente = p.repondre({"en_attente", Json::object()});
    note["en_attente"] = attente.succes ? Json::parse(attente.texte) : Json("(" + attente.texte + ")");
    if (g == Geste::CoupureDuRenommage) p.tuer_apres(0, "temporaire");
    if (g == Geste::DisquePleinAuRenommage) remplir(r);
    const Reponse reponse = agir(p, g, note);
    if (g == Geste::CoupureDuRenommage) ::raise(SIGKILL);  // the crash comes, the save done or refused
    if (g == Geste::DisquePleinAuRenommage) fs::remove(r / "remplissage");
    note["succes"] = reponse.succes;
    note["texte"] = reponse.texte;
    std::ofstream(r / "reponse.json") << note.dump();
    for (const std::string& a : absents)
      if (!places.de_retour_avant || a != places.de_retour_avant) remettre(r, a, places.point_de_montage);
    p.appeler({"apercu", Json::object()});
  });
  if (g == Geste::CoupureDuRenommage) {
    for (const std::string& a : absents)
      if (!places.de_retour_avant || a != places.de_retour_avant) remettre(r, a, places.point_de_montage);
  } else if (!WIFEXITED(statut) || WEXITSTATUS(statut) != 0) {
    ::_exit(5);
  }
  essai::redemarrer(d);
  Json e = photographier(d);
  e["sous_le_point_de_montage"] = contenu(r / "sous-le-point-de-montage");
  const std::string reponse = contenu(r / "reponse.json");
  e["reponse"] = reponse.empty() ? Json(nullptr) : Json::parse(reponse);
  const std::string texte = e.dump();
  (void)!::write(sortie, texte.data(), texte.size());
  ::_exit(0);
}

std::set<std::string> ensemble(const Json& liste) {
  std::set<std::string> s;
  for (const Json& x : liste) s.insert(x.get<std::string>());
  return s;
}

// The checks of one row on its photo.
void verifier(const Coupe& c, const Places& places, Geste g, const Json& e) {
  const bool acquitte = e["reponse"].is_object() && e["reponse"]["succes"].get<bool>();
  const auto acquis = [&](Geste x) { return acquitte && g == x; };
  // The acts were absent when the user acted: an act whose header did not read stayed in place.
  const bool actes_absents = !places.de_retour_avant || std::string(places.de_retour_avant) != "actes";

  EXPECT_EQ(e["restes"], Json::array()) << "records, files set aside or empty files are left";
  EXPECT_EQ(e["sous_le_point_de_montage"], "") << "written where the absent disk's folder stood, lost once it is back";
  const bool soirees_la = !places.soirees_sur_un_disque || std::string(places.de_retour_avant) == "soirees";
  if (soirees_la && e["reponse"].is_object()) {
    EXPECT_EQ(e["reponse"]["avis"], appli::kSoireeEnAttente) << "the evening does not say it waits";
  }
  if (const Json& attente = e["reponse"].is_object() ? e["reponse"].value("en_attente", Json()) : Json(); !attente.is_object()) {
    EXPECT_TRUE(e["reponse"].is_null()) << "the lists cannot tell what waits: " << attente;
  } else {
    EXPECT_TRUE(ensemble(attente["soirees"]).count(essai::kSoiree)) << "the evening is not marked as waiting";
    const std::set<std::string> actes_marques = ensemble(attente["actes"]);
    for (const std::string& a : c.actes_ranges) EXPECT_TRUE(actes_marques.count(a)) << a << " is not marked as waiting";
  }
  const Json& soirees = e["soirees"];
  const Json& actes = e["actes"];
  const std::set<std::string> actes_ranges = ensemble(e["actes_ranges"]);
  std::set<std::string> vivants;
  for (const auto& [id, nom] : actes.items()) {
    EXPECT_FALSE(nom.is_null()) << "the act " << id << " does not read";
    vivants.insert(id);
  }
  for (const auto& [id, s] : soirees.items()) EXPECT_FALSE(s.is_null()) << "the evening " << id << " does not read";

  // The evening is in exactly one place: in the list, or in the trash when the cut change or
  // the user's acknowledged action put it there.
  const bool rangee = c.soiree_rangee || acquis(Geste::MettreLaSoireeALaCorbeille);
  const Json* soiree = soirees.contains(essai::kSoiree) ? &soirees[essai::kSoiree] : nullptr;
  EXPECT_EQ(soiree == nullptr, rangee) << "the evening is " << (soiree ? "in the list" : "gone from the list");
  EXPECT_EQ(e["soirees_rangees"].size(), rangee ? 1u : 0u) << e["soirees_rangees"];
  std::set<std::string> autres;
  for (const auto& [id, s] : soirees.items())
    if (id != essai::kSoiree && s.is_object()) autres.insert(s["nom"].get<std::string>());
  EXPECT_EQ(autres, acquis(Geste::CreerUneAutreSoiree) ? std::set<std::string>{"Autre"} : std::set<std::string>{});

  // The cut change whole.
  for (const std::string& a : c.actes_ranges) {
    EXPECT_TRUE(actes_ranges.count(a)) << "the cut change did not put " << a << " in the trash";
    EXPECT_FALSE(vivants.count(a)) << a << " is back in the acts folder";
  }
  std::set<std::string> pieces;
  if (soiree && soiree->is_object()) pieces = ensemble((*soiree)["pieces"]);
  if (c.morceau_retire) {
    EXPECT_FALSE(pieces.count(c.morceau_retire)) << "the cut change did not take out its piece";
  }
  const auto piece_de_musique = [&](const std::string& nom) {
    return std::any_of(pieces.begin(), pieces.end(),
                       [&](const std::string& a) { return actes.contains(a) && actes[a] == nom; });
  };
  if (c.morceau_ajoute && soiree) {
    EXPECT_TRUE(piece_de_musique("a")) << "the cut change's new piece is missing";
  }

  // The user's acknowledged action whole and in place.
  if (acquis(Geste::Renommer)) {
    EXPECT_TRUE(soiree && (*soiree)["nom"] == "Gala");
  }
  if (acquis(Geste::Reordonner)) {
    std::vector<std::string> ordre = e["reponse"]["ordre"];
    std::erase_if(ordre, [&](const std::string& a) { return !pieces.count(a); });
    EXPECT_TRUE(soiree && (*soiree)["pieces"] == Json(ordre)) << "the new order is lost";
  }
  if (acquis(Geste::RefaireLaSynchro)) {
    EXPECT_TRUE(soiree) << "the evening whose synchro was redone is gone";
  }
  if (acquis(Geste::RetirerUnAutreMorceau)) {
    EXPECT_TRUE(soiree) << "the evening a piece was removed from is gone";
    EXPECT_FALSE(pieces.count("morceau-2"));
  }
  if (acquis(Geste::AjouterUnMorceau)) {
    EXPECT_TRUE(piece_de_musique("b")) << "the added piece is missing";
  }
  if (acquis(Geste::RetoucherUnMorceauDeLaListe)) {
    EXPECT_TRUE(actes.contains("morceau-1") && actes["morceau-1"] == "Neuf") << "the edited act is not in place";
  }

  // Nothing in the acts' trash that neither the cut change nor the user put there.
  std::set<std::string> ranges_permis = c.actes_ranges;
  if (acquis(Geste::RetirerUnAutreMorceau)) ranges_permis.insert("morceau-2");
  for (const std::string& a : actes_ranges)
    EXPECT_TRUE(ranges_permis.count(a) || (acquis(Geste::MettreLaSoireeALaCorbeille) && a.starts_with("morceau-")))
        << a << " is in the trash";
  for (const std::string& a : actes_ranges) EXPECT_FALSE(vivants.count(a)) << a << " is both in the trash and back";

  // No evening names a missing act; no piece act is in no evening, beyond what the evening rules
  // give when the acts were absent.
  std::set<std::string> nommes;
  for (const auto& [id, s] : soirees.items())
    if (s.is_object())
      for (const Json& a : s["pieces"]) {
        nommes.insert(a.get<std::string>());
        EXPECT_TRUE(vivants.count(a.get<std::string>())) << "the evening " << id << " names the missing act " << a;
      }
  for (const std::string& a : vivants) {
    if (!a.starts_with("morceau-") || nommes.count(a)) continue;
    const bool laisse = actes_absents && (acquis(Geste::MettreLaSoireeALaCorbeille) ||
                                          (acquis(Geste::RetirerUnAutreMorceau) && a == "morceau-2"));
    EXPECT_TRUE(laisse) << "the piece act " << a << " is in no evening";
  }
}

class ChangementEnDeuxPlaces : public ::testing::TestWithParam<std::tuple<std::size_t, std::size_t>> {};

TEST_P(ChangementEnDeuxPlaces, NeTombeJamaisSurLeTravailFaitDansLAutrePlace) {
  const Places& places = kPlaces[std::get<0>(GetParam())];
  const Coupe& c = coupes()[std::get<1>(GetParam())];
  DossierTemporaire modele;
  poser(modele.chemin(), places);
  const int coupure = essai::dans_un_enfant([&] {
    Programme p(modele.chemin() / "donnees");
    p.tuer_apres(0, "intention");
    p.appeler(c.appel);
  });
  ASSERT_TRUE(WIFSIGNALED(coupure) && WTERMSIG(coupure) == SIGKILL) << "the cut change was not cut";

  for (const auto& [g, nom] : kGestes) {
    SCOPED_TRACE(std::string(places.nom) + "; cut: " + c.nom + "; then: " + nom);
    DossierTemporaire rangee;
    int tube[2];
    ASSERT_EQ(::pipe(tube), 0);
    const pid_t enfant = ::fork();
    if (enfant == 0) {
      ::close(tube[0]);
      try {
        jouer_la_rangee(modele.chemin(), rangee.chemin(), places, g, tube[1]);
      } catch (...) {
        ::_exit(98);
      }
    }
    ::close(tube[1]);
    std::string texte;
    char tampon[4096];
    for (ssize_t n; (n = ::read(tube[0], tampon, sizeof tampon)) > 0;) texte.append(tampon, static_cast<std::size_t>(n));
    ::close(tube[0]);
    int statut = 0;
    ::waitpid(enfant, &statut, 0);
    if (WIFEXITED(statut) && WEXITSTATUS(statut) == 7) {
      std::cout << "no private mount namespace here: the full disk row is left out\n";
      continue;
    }
    if (!WIFEXITED(statut) || WEXITSTATUS(statut) != 0 || texte.empty()) {
      ADD_FAILURE() << "the row ended with status " << statut << " (4: no record waiting at the start; 5: the "
                    << "program died; 98: an exception)";
      continue;
    }
    const Json e = Json::parse(texte);
    verifier(c, places, g, e);
    if (HasFailure()) std::cout << e.dump(1) << "\n";
  }
}

INSTANTIATE_TEST_SUITE_P(Places, ChangementEnDeuxPlaces,
                         ::testing::Combine(::testing::Range<std::size_t>(0, kPlaces.size()),
                                            ::testing::Range<std::size_t>(0, 4)));

}  // namespace
