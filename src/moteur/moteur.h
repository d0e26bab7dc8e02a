// The light engine of one room (`Moteur`): the patched lamps, the scene and its fade, the
// master level, blackout, strobe, rhythm, lamp tests, rotations and gaits, the act in
// play, and `calculer_trame`, which turns all of it into one 512-channel frame for a
// moment. Not thread-safe by itself: every caller holds the one mutex of `MoteurPartage`
// (moteur_partage.h) for the whole of each call.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "moteur/allure.h"
#include "lampes/bibliotheque_fiches.h"
#include "lampes/lampe.h"
#include "moteur/acte_en_cours.h"
#include "moteur/couleurs.h"
#include "moteur/lampes_moteur.h"
#include "moteur/pose/motorisation.h"
#include "moteur/pose/rotations.h"
#include "moteur/reglage.h"
#include "moteur/trame.h"

namespace moteur {

// Seconds on a monotonic clock; the engine's time is this minus its value at creation.
using Horloge = std::function<double()>;

// Who drives the rhythm (codes 0 and 1; the rhythm off is no `EtatRythme` at all).
enum class SourceRythme : std::uint8_t { telephone = 0, pc = 1 };

struct EtatRythme {
  SourceRythme source = SourceRythme::pc;
  std::optional<std::set<std::string>> lampes;  // none: every lamp follows
  std::uint64_t battements = 0;
  double dernier_battement = -std::numeric_limits<double>::infinity();
  double force_battement = 0;
  double intervalle_battements = 0.5;
  double activite = 0;  // last sign of life, or a later time until which it is held alive
};

// A fade from a snapshot of the unrounded frame.
struct Fondu {
  Niveaux depart{};
  double debut = 0;
  double duree = 0;
};

// The cross-fade from what was shown before an act resumed.
struct TransitionActe {
  Niveaux depart{};
  double debut = 0;
  double duree = 0;
  double noir = 0;
};

struct EssaiLampe {
  std::string id;
  std::vector<std::uint8_t> valeurs;
};
struct EssaiBrut {
  std::size_t premier = 0;  // channel index (adresse − 1)
  std::vector<std::uint8_t> valeurs;
};
struct CibleRepere {
  std::string id;
  double fin = 0;
};

// The music position seen by the act stage at the previous frame.
struct MemoirePosition {
  double position_precedente = std::numeric_limits<double>::quiet_NaN();
  double instant_position = 0;
};

// One lamp read back from the last frame.
struct EtatLampe {
  std::string id;
  double force = 0;
  std::optional<double> x, y;
  std::vector<Couleur3> zones;
  Couleur3 couleur{};
};

// What `basculer_rotation` did.
enum class Bascule : std::uint8_t { tourne, arretee, lampe_inconnue, rotation_impossible };

class Moteur {
 public:
  Moteur(std::vector<LampeMoteur> lampes, Scene scene, double maitre, Horloge horloge);
  Moteur(Moteur&&) = default;
  Moteur& operator=(Moteur&&) = default;

  // ---- time ----
  // Seconds since the engine was created, on its clock.
  double maintenant() const;

  // ---- patch ----
  void mettre_a_jour_lampes(const std::vector<lampes::LampeLue>& lampes, const lampes::BibliothequeFiches& b);
  void marquer_canaux_retires(const std::vector<lampes::LampeLue>& retirees, const lampes::BibliothequeFiches& b);

  // ---- scene ----
  // The new scene, faded over `fondu` seconds from `debut` (none at 0.01 s or less); stops
  // the rhythm at once; one change.
  void poser_scene(Scene scene, double fondu, double debut);
  void poser_scene_maintenant(Scene scene, double fondu);
  // Replaces the scene at once, without a fade, while the rhythm goes on; one change.
  void stocker_scene(Scene scene);
  // After a restored document: scene at once (no fade), master and volume (0..1),
  // rotations emptied, tests cleared, one change.
  void restaurer(Scene scene, double maitre, double volume);

  // ---- act ----
  void poser_acte(std::unique_ptr<ActeEnCours> acte);
  void reprendre_acte(std::unique_ptr<ActeEnCours> acte);
  void lacher_acte();
  void finir_acte(double duree);

  // ---- rhythm ----
  void lancer_rythme(double t, SourceRythme source, std::optional<std::vector<std::string>> lampes);
  bool battre(SourceRythme source, double force);
  void arreter_rythme(double t);
  bool arreter_rythme_de(SourceRythme source);
  // Sound heard without a beat: the source shows life now (only the source that drives).
  void signe_de_vie_rythme(SourceRythme source);
  // The PC listening holds the rhythm alive for up to `secondes` (0..8) from now.
  void tenir_rythme(double secondes);
  // The lamps that follow a running rhythm, replaced at once (no fade, no change counted).
  void poser_lampes_rythme(const std::vector<std::string>& lampes);

  // ---- levels, blackout, strobe ----
  void regler_maitre(double maitre);   // clamped to [0, 1]; not a number gives 0
  void regler_volume(double volume);   // clamped to [0, 1]; not a number gives 0
  // Blackout on: stops a rhythm the PC drives (1 s fade) and counts one change. Off: clears it.
  void eteindre(bool eteint);
  void regler_strobe(std::optional<double> flashs_par_seconde);

  // ---- tests ----
  void effacer_essai();
  void poser_essai(std::optional<std::string> id, std::vector<std::uint8_t> valeurs);
  // `adresse` absent or 0 clears; at most the first 64 values are kept.
  void poser_essai_brut(std::optional<std::uint16_t> adresse, std::vector<std::uint8_t> valeurs);
  // The lamp blinks for 4 s from now; none clears.
  void reperer(std::optional<std::string> id);

  // ---- rotations and gaits ----
  // Ends a leftover act (1 s), then starts or stops one rotation of a lamp, removing the
  // running rotations it excludes.
  Bascule basculer_rotation(const std::string& lampe, const std::string& rotation);
  // Replaces one lamp's gait; a changed gait of a lamp with running rotations fades 0.5 s.
  // False when the lamp is not in the patch.
  bool poser_allure(const std::string& lampe, moteur::Allure allure);
  void remplacer_allures(moteur::Allures allures);

  // ---- bookkeeping ----
  void noter_changement() { ++revision_; }
  // At exit: dark at once, everything cleared but the master level and the change counter.
  void forcer_noir();

  // ---- frames ----
  // The frame of moment `t` (seconds since creation). After a failure inside the
  // computation the engine stays failed and every frame is all zero.
  Trame calculer_trame(double t);
  // The levels of a scene at `t` (default settings for lamps it lacks), no rotations.
  Niveaux trame_de_scene(const Scene& scene, double t);
  std::vector<EtatLampe> lister_etats_lampes() const;

  // ---- reading ----
  const std::vector<LampeMoteur>& lampes() const { return lampes_; }
  const LampeMoteur* trouver_lampe(std::string_view id) const;
  const Scene& scene() const { return scene_; }
  double maitre() const { return maitre_; }
  double volume() const { return volume_; }
  bool eteint() const { return eteint_; }
  double noir() const { return noir_; }
  std::optional<double> strobe() const { return strobe_; }
  const std::optional<EtatRythme>& rythme() const { return rythme_; }
  // The rhythm runs and this lamp follows it.
  bool suit_le_rythme(std::string_view id) const;
  const Rotations& rotations() const { return rotations_; }
  const moteur::Allures& allures() const { return allures_; }
  bool joue_un_acte() const { return acte_ != nullptr; }
  // The act in play, or null: the show replaces its content in place through it.
  ActeEnCours* acte_en_cours() { return acte_.get(); }
  bool en_transition_acte() const { return transition_.has_value(); }
  bool en_fondu() const { return fondu_.has_value(); }
  const std::optional<EssaiLampe>& essai() const { return essai_; }
  const std::optional<EssaiBrut>& essai_brut() const { return essai_brut_; }
  const std::optional<CibleRepere>& repere() const { return repere_; }
  std::uint64_t revision() const { return revision_; }
  const Trame& derniere_trame() const { return derniere_trame_; }
  const Masque& canaux_discrets() const { return canaux_discrets_; }
  const Masque& canaux_gradables() const { return canaux_gradables_; }
  const Masque& canaux_retires() const { return canaux_retires_; }
  bool en_echec() const { return en_echec_; }
  // The act stage keeps the music position it saw here.
  MemoirePosition& memoire_position() { return memoire_position_; }

 private:
  // The dark cut's memory of one wheel, keyed by its lamp's first channel.
  struct Coupure {
    bool connue = false;
    std::uint8_t octet = 0;
    double instant = 0;
  };

  void changer_scene(Scene scene);
  void reconstruire_caches();
  void recalculer_suivi_rythme();
  void demarrer_fondu(double debut, double duree);
  void marquer_canaux_a_zero();
  // After any change of `rotations_`, `allures_` or `lampes_`.
  void rotations_changees() { rotations_a_relire_ = true; }
  void relire_rotations();

  // Frame stages (calcul_trame.cpp).
  void calculer_niveaux(double t, Niveaux& f);
  void etape_acte(double t, Niveaux& f);
  void etape_strobe(double t, Niveaux& f);
  void etape_rythme(double t, Niveaux& f);
  void appliquer_fondu_scene(double t, Niveaux& f);
  void finir_trame(double t, Trame& b);
  void couper_roues(double t, Trame& b);
  void faire_clignoter_repere(double t, Trame& b);
  void appliquer_essais(Trame& b) const;
  void bloquer_canaux(Trame& b) const;

  // Rendering of per-lamp settings (rendu.cpp).
  void prendre_scene();
  void appliquer_rotations_lampes();
  void poser_boutons_rotations(Niveaux& f);
  void rendre(double t, Niveaux& f);
  Couleur4 couleur_battement(std::size_t i) const;

  // ---- immutable after creation ----
  Horloge horloge_;
  double debut_ = 0;

  // ---- patch and masks ----
  std::vector<LampeMoteur> lampes_;
  Masque canaux_discrets_{};
  Masque canaux_gradables_{};
  Masque canaux_retires_{};
  Masque canaux_a_zero_{};  // blocked channels of placed lamps, and the removed lamps'

  // ---- what the lamps follow ----
  Scene scene_;
  std::optional<Fondu> fondu_;
  double maitre_ = 1.0;
  bool eteint_ = true;
  double noir_ = 1.0;
  double t_precedent_ = 0;
  double volume_ = 1.0;
  std::optional<double> strobe_;
  std::int64_t periode_strobe_ = std::numeric_limits<std::int64_t>::min();
  std::optional<EtatRythme> rythme_;
  std::optional<EssaiLampe> essai_;
  std::optional<EssaiBrut> essai_brut_;
  std::optional<CibleRepere> repere_;
  Rotations rotations_;
  moteur::Allures allures_;
  std::unique_ptr<ActeEnCours> acte_;
  std::optional<TransitionActe> transition_;
  MemoirePosition memoire_position_;

  // ---- bookkeeping and output ----
  std::uint64_t revision_ = 0;
  Niveaux trame_calcul_{};
  Trame derniere_trame_{};
  std::array<Coupure, NOMBRE_CANAUX> coupures_{};
  bool en_echec_ = false;

  // ---- derived caches and working buffers, rebuilt or reused ----
  std::vector<const Reglage*> scene_par_lampe_;  // scene entry of each lamp, or null
  std::vector<std::size_t> representant_;        // last lamp index with the same id
  std::vector<char> suit_rythme_;                // each lamp follows the rhythm (read only while it runs)
  std::vector<const Reglage*> reglages_;         // what each lamp renders with this frame
  std::vector<Reglage> copies_;                  // settings changed for this frame
  std::vector<Motorisation> motorisations_;
  std::vector<char> motorisee_;
  bool rotations_a_relire_ = true;
  std::vector<const std::vector<std::string>*> rotations_par_lampe_;  // running list, or null when none
  std::vector<const moteur::Allure*> allure_par_lampe_;              // gait, or null
  std::vector<double> valeurs_;                  // one lamp's channel levels
};

// A new engine: dark (blackout asked, blackout level 1), rhythm off, master clamped to
// [0, 1]; time 0 is the clock's value now.
Moteur creer_moteur(const std::vector<lampes::LampeLue>& lampes, const lampes::BibliothequeFiches& b, Scene scene,
                    double maitre, Horloge horloge);
Moteur creer_moteur(const std::vector<lampes::LampeLue>& lampes, const lampes::BibliothequeFiches& b, Scene scene,
                    double maitre);

}  // namespace moteur
