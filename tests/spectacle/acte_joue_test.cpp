// The act in the engine: frames, cue marks and lanes at a music position, the music clock's
// memory while paused, the volume after the act's end, and a content replaced in place. The
// music is a stand-in whose position the test sets: these are timing rules.
#include <gtest/gtest.h>

#include <set>

#include "../moteur/aide_moteur.h"
#include "moteur/calcul.h"
#include "moteur/effet.h"
#include "spectacle/acte_joue.h"

using namespace spectacle;
using essai::canaux;
using essai::lampe;
using essai::Octets;

namespace {

struct MusiqueFactice final : son::SortieMusique {
  double position = 0;
  float volume = -1;
  double lire_position() override { return position; }
  void regler_volume(float v) override { volume = v; }
};

moteur::Reglage couleur(moteur::Couleur c, moteur::Effet effet = moteur::Effet::fixe) {
  moteur::Reglage r;
  r.allumee = true;
  r.couleur = c;
  r.force = 100;
  r.effet = effet;
  return r;
}
const moteur::Couleur ROUGE{255, 0, 0, 0}, BLEU{0, 0, 255, 0};

Repere repere(double t, moteur::Scene scene, double fondu = 0) {
  Repere r;
  r.t = t;
  r.scene = std::move(scene);
  r.fondu = fondu;
  return r;
}

Bloc bloc(double debut, double duree, moteur::Reglage r, double arrivee = 0, double depart = 0) {
  Bloc b;
  b.debut = debut;
  b.duree = duree;
  b.reglage = r;
  b.arrivee = arrivee;
  b.depart = depart;
  return b;
}

// A room of an RGB lamp at 1 and a moving head at 10, lit, with an act on a stand-in music.
class Scene : public ::testing::Test {
 protected:
  void SetUp() override {
    moteur_.emplace(essai::moteur_de({lampe("rgb", "rgb3", 1), lampe("lyre", "lyre", 10), lampe("loin", "rgb3", 511)},
                                     {}, p_));
    essai::allumer(*moteur_, p_, 2.0);
  }
  void jouer(ContenuPartage c, double fin = 0) { moteur_->poser_acte(std::make_unique<ActeJoue>(c, musique_, fin)); }
  // The frame with the music at `pos`, at engine time `t`.
  moteur::Trame a(double pos, double t = 3.0) {
    musique_->position = pos;
    p_.aller_a(t);
    return moteur_->calculer_trame(t);
  }
  Octets rgb(double pos, double t = 3.0) { return canaux(a(pos, t), 1, 3); }

  essai::Pendule p_;
  std::optional<moteur::Moteur> moteur_;
  std::shared_ptr<MusiqueFactice> musique_ = std::make_shared<MusiqueFactice>();
};

}  // namespace

TEST_F(Scene, AvantLePremierRepereLesLampesSontAuRepos) {
  jouer(preparer_contenu_acte({repere(2, {{"rgb", couleur(ROUGE)}})}, {}));
  const moteur::Trame avant = a(1.0);
  EXPECT_EQ(canaux(avant, 1, 3), (Octets{0, 0, 0}));
  // The moving head points at the middle, dark, as with default settings.
  EXPECT_EQ(canaux(avant, 10, 4), canaux(moteur_->calculer_trame(3.0), 10, 4));
  const moteur::Niveaux defaut = moteur_->trame_de_scene({}, 3.0);
  EXPECT_EQ(avant[9], moteur::octet_de_niveau(defaut[9]));
  EXPECT_EQ(rgb(2.0), (Octets{255, 0, 0}));
}

TEST_F(Scene, FonduDUnRepereEtRouesImmediates) {
  moteur::Reglage lyre_bleue = couleur(BLEU);
  jouer(preparer_contenu_acte({repere(0, {{"rgb", couleur(ROUGE)}, {"lyre", couleur(ROUGE)}}),
                               repere(10, {{"rgb", couleur(BLEU)}, {"lyre", lyre_bleue}}, 2)},
                              {}));
  const std::uint8_t roue_rouge = a(5.0)[13];
  EXPECT_EQ(rgb(11.0), (Octets{128, 0, 128}));  // halfway by smoothstep
  EXPECT_EQ(rgb(10.5), (Octets{215, 0, 40}));   // smoothstep(0.25) = 0.15625
  const std::uint8_t roue_bleue = a(10.0)[13];
  EXPECT_NE(roue_bleue, roue_rouge);            // the wheel jumps at the mark
  EXPECT_EQ(a(10.9)[13], roue_bleue);
  EXPECT_EQ(rgb(12.0), (Octets{0, 0, 255}));
}

TEST_F(Scene, BlocsAccolesOuSepares) {
  struct Cas {
    const char* nom;
    double second;  // start of the second block; the first runs 0..5 with a 1 s exit
    double pos;
    Octets attendu;
  };
  const Cas cas[] = {
      {"0.01 s apart: no exit fade", 5.01, 4.5, {255, 0, 0}},
      {"0.01 s apart: cross-fade over the second's entry", 5.01, 6.01, {128, 0, 128}},
      {"0.03 s apart: the first fades out", 5.03, 4.5, {128, 0, 0}},
      {"0.03 s apart: the second fades in from the cue marks", 5.03, 6.03, {0, 0, 128}},
      {"between blocks", 5.03, 5.02, {0, 0, 0}},
      {"after the last block", 5.03, 10.5, {0, 0, 0}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Voie v{"v", "", {"rgb", "absente", "loin"}, false,
           {bloc(0, 5, couleur(ROUGE), 0, 1), bloc(c.second, 5, couleur(BLEU), 2, 0)}};
    jouer(preparer_contenu_acte({}, {v}));
    EXPECT_EQ(rgb(c.pos), c.attendu);
    EXPECT_EQ(canaux(a(c.pos), 511, 2), (Octets{0, 0}));  // a lamp not placed is left alone
  }
}

TEST_F(Scene, VoieMuetteEtBlocSurLesReperes) {
  Voie muette{"m", "", {"rgb"}, true, {bloc(0, 10, couleur(BLEU))}};
  Voie jouee{"j", "", {"lyre"}, false, {bloc(0, 10, couleur(BLEU))}};
  jouer(preparer_contenu_acte({repere(0, {{"rgb", couleur(ROUGE)}})}, {muette, jouee}));
  EXPECT_EQ(rgb(5.0), (Octets{255, 0, 0}));
}

TEST_F(Scene, MusiqueEnPauseLEffetContinue) {
  Voie v{"v", "", {"rgb"}, false, {bloc(0, 10, couleur(ROUGE, moteur::Effet::respire))}};
  jouer(preparer_contenu_acte({}, {v}));
  std::set<std::uint8_t> vus;
  for (int k = 0; k < 20; ++k) vus.insert(rgb(5.0, 3.0 + 0.2 * k)[0]);  // the music stands at 5 s
  EXPECT_GT(vus.size(), 5u);
  EXPECT_GT(*vus.rbegin(), 0);
}

TEST_F(Scene, VolumeApresLaFin) {
  moteur_->regler_volume(0.8);
  jouer(preparer_contenu_acte({}, {}), 60);
  struct Cas {
    double pos;
    float volume;
  };
  for (const Cas c : {Cas{10, 0.8f}, Cas{62, 0.8f}, Cas{63.5, 0.8f * 0.675f}, Cas{65, 0.8f * 0.35f},
                      Cas{300, 0.8f * 0.35f}}) {
    a(c.pos);
    EXPECT_NEAR(musique_->volume, c.volume, 1e-6) << c.pos;
  }
  jouer(preparer_contenu_acte({}, {}), 0);
  a(500);
  EXPECT_NEAR(musique_->volume, 0.8f, 1e-6);
}

TEST_F(Scene, Trames) {
  PisteFichier f;
  f.pas = {{2, 1, {3u | (200u << 16)}}, {5, 2, {4u | (100u << 16) | (1u << 24), 0u | (255u << 16)}}};
  auto table = std::make_shared<const TablePas>(std::get<TablePas>(TablePas::construire(f)));
  jouer(ContenuActe::de_trames(table));
  EXPECT_EQ(a(1.0), moteur::trame_noire());  // before the first step
  EXPECT_EQ(canaux(a(3.0), 1, 5), (Octets{0, 0, 0, 200, 0}));
  EXPECT_EQ(canaux(a(6.0), 1, 5), (Octets{255, 0, 0, 200, 50}));  // channel 5 glides from 0 to 100
  EXPECT_EQ(canaux(a(9.0), 1, 5), (Octets{255, 0, 0, 200, 100}));
  // Dimmable channels (the RGB lamp's) follow the master level; others do not.
  moteur_->regler_maitre(0.5);
  EXPECT_EQ(canaux(a(9.0), 1, 5), (Octets{128, 0, 0, 200, 100}));
}

TEST_F(Scene, ContenuRemplaceEnPlace) {
  const ContenuPartage rouge = preparer_contenu_acte({repere(0, {{"rgb", couleur(ROUGE)}})}, {});
  const ContenuPartage bleu = preparer_contenu_acte({repere(0, {{"rgb", couleur(BLEU)}})}, {});
  const ContenuPartage trames = ContenuActe::de_trames(std::make_shared<TablePas>());
  EXPECT_EQ(remplacer_contenu_acte(*moteur_, bleu), bleu);  // no act: refused
  jouer(rouge);
  EXPECT_EQ(remplacer_contenu_acte(*moteur_, trames), trames);
  EXPECT_EQ(rgb(1.0), (Octets{255, 0, 0}));
  EXPECT_EQ(remplacer_contenu_acte(*moteur_, bleu), rouge);  // the old one comes back
  EXPECT_EQ(rgb(1.0), (Octets{0, 0, 255}));
  jouer(trames);
  EXPECT_EQ(remplacer_contenu_acte(*moteur_, rouge), rouge);
  EXPECT_EQ(a(1.0), moteur::trame_noire());
}

// The exact moments: a cue mark's own time, a fade of 0.01 s, a block's first and last
// instants, a step's start and a level that falls on a half (rounded away from zero).
TEST_F(Scene, InstantsExactsEtDemis) {
  const moteur::Couleur VERT{0, 255, 0, 0};
  jouer(preparer_contenu_acte({repere(0, {{"rgb", couleur(ROUGE)}, {"lyre", couleur(ROUGE)}}),
                               repere(10, {{"rgb", couleur(BLEU)}, {"lyre", couleur(BLEU)}}, 2),
                               repere(20, {{"rgb", couleur(VERT)}}, 0.01)},
                              {}));
  const std::uint8_t roue_bleue = a(12.0)[13];
  struct Cas {
    double pos;
    Octets attendu;
  };
  for (const Cas& c : {Cas{9.999, {255, 0, 0}}, Cas{10.0, {255, 0, 0}}, Cas{12.0, {0, 0, 255}},
                       Cas{20.0, {0, 255, 0}}}) {
    EXPECT_EQ(rgb(c.pos), c.attendu) << c.pos;
  }
  // At the mark's own time its fade has not begun, but its wheel is already there.
  EXPECT_EQ(a(10.0)[13], roue_bleue);

  Voie v{"v", "", {"rgb"}, false, {bloc(0, 5, couleur(ROUGE), 1, 1)}};
  jouer(preparer_contenu_acte({}, {v}));
  for (const Cas& c : {Cas{0.0, {0, 0, 0}}, Cas{0.5, {128, 0, 0}}, Cas{1.0, {255, 0, 0}}, Cas{4.5, {128, 0, 0}},
                       Cas{5.0, {0, 0, 0}}}) {
    EXPECT_EQ(rgb(c.pos), c.attendu) << c.pos;
  }

  // Channel 4 belongs to no lamp: it is neither dimmed nor faded; it glides from 0 to 3.
  PisteFichier f;
  f.pas = {{1, 2, {3u | (3u << 16) | (1u << 24)}}};
  jouer(ContenuActe::de_trames(std::make_shared<const TablePas>(std::get<TablePas>(TablePas::construire(f)))));
  for (const Cas& c : {Cas{1.0, {0}}, Cas{1.5, {1}}, Cas{2.0, {2}}, Cas{3.0, {3}}, Cas{60.0, {3}}}) {
    EXPECT_EQ(canaux(a(c.pos), 4, 1), c.attendu) << c.pos;  // 0.75 → 1, 1.5 → 2
  }
}

// A block's effect counts from the block's start, its movement from the music's start: a head
// that circles through two blocks laid end to end never jumps back to the circle's start.
TEST_F(Scene, MouvementSurLHorlogeDeLaMusiqueEffetDepuisLeBloc) {
  moteur::Reglage r = couleur(ROUGE, moteur::Effet::respire);
  r.mouvement = moteur::Mouvement::cercle;
  Voie v{"v", "", {"lyre"}, false, {bloc(0, 5, r), bloc(5, 5, r)}};
  jouer(preparer_contenu_acte({}, {v}));
  const lampes::FicheAnalysee& lyre = essai::fiche("lyre");
  const auto octets = [](const std::vector<double>& n, std::size_t premier, std::size_t nombre) {
    Octets o;
    for (std::size_t j = premier; j < premier + nombre; ++j) o.push_back(moteur::octet_de_niveau(n[j]));
    return o;
  };
  const std::vector<double> musique = moteur::calculer_effet(lyre, r, 7.0, 1);
  const std::vector<double> bloc = moteur::calculer_effet(lyre, r, 2.0, 1);
  const moteur::Trame b = a(7.0);
  EXPECT_EQ(canaux(b, 10, 4), octets(musique, 0, 4));  // pan, fine pan, tilt, fine tilt
  EXPECT_EQ(canaux(b, 17, 1), octets(bloc, 7, 1));     // the intensity breathes from 5 s
  EXPECT_NE(octets(musique, 0, 4), octets(bloc, 0, 4));
}
