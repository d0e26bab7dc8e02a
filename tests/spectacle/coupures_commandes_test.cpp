// Every command that changes several act or evening files, killed (SIGKILL) after each step of
// its change: the next start (the program's own setup routine, in a fresh process) leaves the
// files either all as before or all as after, never half, and no intent record behind. Once
// the intent record is written the change must be finished, with no temporary file left;
// before it, the temporary files written so far stay (the next write of each empties it).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "aide_coupures.h"
#include "aide_liens.h"
#include "aide_theatre.h"
#include "appli/application.h"
#include "programme/preparation.h"
#include "soiree/fichier_soiree.h"
#include "spectacle/dossier_actes.h"
#include "spectacle/fichier_acte.h"
#include "spectacle/pistes.h"

namespace fs = std::filesystem;
using essai::Theatre;
using essai::dans_un_enfant;
using essai::existe;
using essai::intention_ou_la_sienne;
using essai::kSoiree;
using essai::pieces;
using essai::poser_acte;
using essai::poser_soiree;
using essai::redemarrer;
using essai::restes;
using essai::temporaire;
using essai::voie_nommee;

namespace {

// What a scenario's files look like: a short text compared whole between "before" and "after".
using Photo = std::function<std::string(const fs::path&)>;
struct Cas {
  const char* nom;
  std::function<void(Theatre&)> poser;    // the files before
  std::function<void(Theatre&)> lancer;   // the command
  Photo photo;
};

std::string photo_acte_et_pistes(const fs::path& d, const std::string& id) {
  const std::string a = contenu(spectacle::chemin_acte(d, id)), b = contenu(spectacle::chemin_blocs(d, id));
  return std::string(a.find("Après") != std::string::npos ? "acte:après" : a.empty() ? "acte:absent" : "acte:avant") +
         (b.find("Après") != std::string::npos ? " pistes:après" : b.empty() ? " pistes:absentes" : " pistes:avant");
}

// Where each of an act's files is: in the acts folder, in the trash, or nowhere.
std::string place_acte(const fs::path& d, const std::string& id) {
  const fs::path actes = spectacle::dossier_actes(d);
  std::string p;
  for (const char* fin : {".json", ".blocs"})
    p += existe(actes / (id + fin)) ? " dossier" : existe(actes / "corbeille" / (id + fin)) ? " corbeille" : " absent";
  return id + ":" + p;
}

std::string liste(const std::vector<std::string>& v) {
  std::string t;
  for (const std::string& s : v) t += s + ",";
  return t;
}

std::string photo_soiree(const fs::path& d) {
  const fs::path ici = soiree::chemin_soiree(d, kSoiree), rangee = d / "soirees" / "corbeille" / (kSoiree + ".json");
  if (existe(ici)) return "soirée dossier [" + liste(pieces(ici)) + "]";
  if (existe(rangee)) return "soirée corbeille [" + liste(pieces(rangee)) + "]";
  return "soirée absente";
}

// The new pieces' ids hold the second they were made in: counted, not named.
std::string photo_pieces(const fs::path& d) {
  const std::vector<std::string> nommes = pieces(soiree::chemin_soiree(d, kSoiree));
  std::size_t presents = 0;
  for (const std::string& a : nommes) presents += existe(spectacle::chemin_acte(d, a));
  return std::to_string(nommes.size()) + " pieces, " + std::to_string(presents) + " with their act, " +
         std::to_string(spectacle::lister_actes(d).size()) + " acts";
}

const std::vector<Cas>& cas() {
  static const std::vector<Cas> liste = {
      {"modifier_acte",
       [](Theatre& t) { poser_acte(t.dossier(), "perso-1", "Avant"); },
       [](Theatre& t) {
         const nlohmann::json voie = voie_nommee("Après");
         t.appeler("modifier_acte", {{"acte", {{"id", "perso-1"}, {"nom", "Après"}, {"voies", {voie}}}}});
       },
       [](const fs::path& d) { return photo_acte_et_pistes(d, "perso-1"); }},
      {"modifier_acte d'un morceau",
       [](Theatre& t) {
         poser_acte(t.dossier(), "morceau-1", "Avant");
         poser_soiree(t.dossier(), {"morceau-1"});
       },
       [](Theatre& t) {
         const nlohmann::json voie = voie_nommee("Après");
         t.appeler("modifier_acte", {{"acte", {{"id", "morceau-1"}, {"nom", "Après"}, {"voies", {voie}}}}});
       },
       [](const fs::path& d) {
         const auto lue = soiree::lire_fichier_soiree(d, kSoiree);
         const bool retouche = std::holds_alternative<soiree::Soiree>(lue) && std::get<soiree::Soiree>(lue).morceaux.at(0).retouche;
         return photo_acte_et_pistes(d, "morceau-1") + (retouche ? " retouché" : " intact");
       }},
      {"acte_a_la_corbeille",
       [](Theatre& t) { poser_acte(t.dossier(), "perso-1", "Avant"); },
       [](Theatre& t) { t.appeler("acte_a_la_corbeille", {{"id", "perso-1"}}); },
       [](const fs::path& d) { return place_acte(d, "perso-1"); }},
      {"acte_a_la_corbeille d'un morceau",
       [](Theatre& t) {
         poser_acte(t.dossier(), "morceau-1", "Un");
         poser_acte(t.dossier(), "morceau-2", "Deux");
         poser_soiree(t.dossier(), {"morceau-1", "morceau-2"});
       },
       [](Theatre& t) { t.appeler("acte_a_la_corbeille", {{"id", "morceau-1"}}); },
       [](const fs::path& d) { return photo_soiree(d) + " " + place_acte(d, "morceau-1") + " " + place_acte(d, "morceau-2"); }},
      {"soiree_retirer",
       [](Theatre& t) {
         poser_acte(t.dossier(), "morceau-1", "Un");
         poser_acte(t.dossier(), "morceau-2", "Deux");
         poser_soiree(t.dossier(), {"morceau-1", "morceau-2"});
       },
       [](Theatre& t) { t.appeler("soiree_retirer", {{"id", kSoiree}, {"acte", "morceau-1"}}); },
       [](const fs::path& d) { return photo_soiree(d) + " " + place_acte(d, "morceau-1") + " " + place_acte(d, "morceau-2"); }},
      {"soiree_ajouter",
       [](Theatre& t) {
         t.poser_musique("a.wav", 1);
         t.poser_musique("b.wav", 1);
         poser_soiree(t.dossier(), {});
       },
       [](Theatre& t) { t.appeler("soiree_ajouter", {{"id", kSoiree}, {"musiques", {"a.wav", "b.wav"}}}); },
       photo_pieces},
      {"soiree_a_la_corbeille",
       [](Theatre& t) {
         poser_acte(t.dossier(), "morceau-1", "Un");
         poser_acte(t.dossier(), "morceau-2", "Deux");
         poser_soiree(t.dossier(), {"morceau-1", "morceau-2"});
       },
       [](Theatre& t) { t.appeler("soiree_a_la_corbeille", {{"id", kSoiree}}); },
       [](const fs::path& d) { return photo_soiree(d) + " " + place_acte(d, "morceau-1") + " " + place_acte(d, "morceau-2"); }},
  };
  return liste;
}

// The steps of the command's change, as the child running it to the end reports them.
std::vector<std::string> etapes_de(const Cas& c, Theatre& t) {
  int tube[2];
  EXPECT_EQ(::pipe(tube), 0);
  dans_un_enfant([&] {
    ::close(tube[0]);
    t.appli().apres_etape_fichiers = [&](std::string_view e) {
      (void)!::write(tube[1], e.data(), e.size());
      (void)!::write(tube[1], "\n", 1);
    };
    c.lancer(t);
  });
  ::close(tube[1]);
  std::string lu;
  char tampon[256];
  for (ssize_t n; (n = ::read(tube[0], tampon, sizeof tampon)) > 0;) lu.append(tampon, static_cast<std::size_t>(n));
  ::close(tube[0]);
  std::vector<std::string> etapes;
  for (std::size_t debut = 0, fin; (fin = lu.find('\n', debut)) != std::string::npos; debut = fin + 1)
    etapes.push_back(lu.substr(debut, fin - debut));
  return etapes;
}

// The case's command run in a child killed (SIGKILL) right after its step `k` (from 0); whether
// it was killed there.
bool tue_apres_l_etape(const Cas& c, Theatre& t, std::size_t k) {
  const int statut = dans_un_enfant([&] {
    std::size_t n = 0;
    t.appli().apres_etape_fichiers = [&](std::string_view) {
      if (n++ == k) ::raise(SIGKILL);
    };
    c.lancer(t);
  });
  return WIFSIGNALED(statut) && WTERMSIG(statut) == SIGKILL;
}

// Each case killed after each of its steps, the folders laid out as `liens` says (plain folders
// when it is empty).
void couper_apres_chaque_etape(const std::vector<essai::DossierEnLien>& liens) {
  for (const Cas& c : cas()) {
    SCOPED_TRACE(c.nom);
    std::string avant, apres;
    std::vector<std::string> etapes;
    {
      DossierTemporaire ailleurs;
      Theatre t(nullptr);
      essai::poser_liens(t.dossier(), ailleurs.chemin(), liens);
      c.poser(t);
      avant = c.photo(t.dossier());
      etapes = etapes_de(c, t);
      apres = c.photo(t.dossier());
    }
    ASSERT_NE(avant, apres);
    ASSERT_GE(etapes.size(), 4u);  // at least two files: through the intent record
    bool intention = false;
    for (std::size_t k = 0; k < etapes.size(); ++k) {
      SCOPED_TRACE("killed after step " + std::to_string(k + 1) + " (" + etapes[k] + ")");
      intention = intention || etapes[k] == "intention";
      DossierTemporaire ailleurs;
      Theatre t(nullptr);
      essai::poser_liens(t.dossier(), ailleurs.chemin(), liens);
      c.poser(t);
      ASSERT_TRUE(tue_apres_l_etape(c, t, k));
      redemarrer(t.dossier());
      EXPECT_EQ(c.photo(t.dossier()), intention ? apres : avant);
      EXPECT_EQ(restes(t.dossier(), intention_ou_la_sienne), std::vector<std::string>{});
      if (intention) {
        EXPECT_EQ(restes(t.dossier(), temporaire), std::vector<std::string>{});
      }
    }
  }
}

// Every file and link under `racine` (links never followed): its path and its bytes or text;
// nothing when `racine` is not there.
std::string arbre(const fs::path& racine) {
  std::string t;
  std::vector<std::string> lignes;
  if (!fs::exists(racine)) return t;
  for (auto it = fs::recursive_directory_iterator(racine); it != fs::recursive_directory_iterator(); ++it) {
    const std::string relatif = it->path().lexically_relative(racine).string();
    if (it->is_symlink()) lignes.push_back(relatif + " -> " + fs::read_symlink(it->path()).string());
    else if (it->is_regular_file()) lignes.push_back(relatif + "\n" + contenu(it->path()));
    else lignes.push_back(relatif + "/");
  }
  std::sort(lignes.begin(), lignes.end());
  for (const std::string& l : lignes) t += l + "\n";
  return t;
}

}  // namespace

// A change cut by a crash after its first move, then a start while the disk that holds the
// moved folders is absent: nothing moves and the record waits; once the disk is back, the next
// start ends the change whole.
TEST(CoupuresCommandes, UnChangementCoupeAttendLeRetourDuDisque) {
  for (const auto& liens : essai::quatre_dossiers_en_liens())
    for (const essai::Absence& absence : essai::absences())
      for (const Cas& c : cas()) {
        SCOPED_TRACE(std::string(c.nom) + ", " + absence.nom + ", " + essai::nommer(liens));
        std::string apres;
        std::size_t premier_mouvement = 0;
        {
          DossierTemporaire ailleurs;
          Theatre t(nullptr);
          essai::poser_liens(t.dossier(), ailleurs.chemin(), liens);
          c.poser(t);
          const std::vector<std::string> etapes = etapes_de(c, t);
          apres = c.photo(t.dossier());
          premier_mouvement = static_cast<std::size_t>(std::find(etapes.begin(), etapes.end(), "mouvement") - etapes.begin());
          ASSERT_LT(premier_mouvement + 1, etapes.size());
        }
        DossierTemporaire ailleurs;
        Theatre t(nullptr);
        const std::vector<fs::path> cibles = essai::poser_liens(t.dossier(), ailleurs.chemin(), liens);
        c.poser(t);
        ASSERT_TRUE(tue_apres_l_etape(c, t, premier_mouvement));
        absence.retirer(cibles);
        const std::string coupe = arbre(t.dossier()) + arbre(ailleurs.chemin());
        redemarrer(t.dossier());
        const std::vector<std::string> gardees = restes(t.dossier(), intention_ou_la_sienne);
        ASSERT_EQ(gardees.size(), 1u);
        EXPECT_TRUE(gardees[0].starts_with("changement-en-attente-")) << gardees[0];
        // Nothing moved; only the record changed its name.
        std::string sans_nom = arbre(t.dossier()) + arbre(ailleurs.chemin()), avec_nom = coupe;
        for (std::string* a : {&sans_nom, &avec_nom})
          for (std::size_t p; (p = a->find("changement-en-")) != std::string::npos;) a->replace(p, a->find('\n', p) - p, "");
        EXPECT_EQ(sans_nom, avec_nom);
        redemarrer(t.dossier());  // still absent: it waits on
        EXPECT_EQ(restes(t.dossier(), intention_ou_la_sienne), gardees);

        absence.remettre(cibles);
        redemarrer(t.dossier());
        EXPECT_EQ(c.photo(t.dossier()), apres);
        EXPECT_EQ(restes(t.dossier(), intention_ou_la_sienne), std::vector<std::string>{});
        EXPECT_EQ(restes(t.dossier(), temporaire), std::vector<std::string>{});
      }
}

TEST(CoupuresCommandes, ApresChaqueEtapeLeDemarrageSuivantFinitOuLaisseToutCommeAvant) { couper_apres_chaque_etape({}); }

// The same again, every acts' and evenings' folder a symbolic link.
TEST(CoupuresCommandes, AvecLesDossiersEnLiensAussi) {
  for (const auto& liens : essai::quatre_dossiers_en_liens()) {
    SCOPED_TRACE(essai::nommer(liens));
    couper_apres_chaque_etape(liens);
  }
}
