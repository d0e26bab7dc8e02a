// The act in the engine's hands (`ActeJoue`): the music is the clock. At every frame it reads
// its music's position, lowers the music after the act's end, and computes the lamps from its
// content: pre-computed frames, cue marks for the whole room, or cue marks with lanes of
// blocks laid over them. Called under the engine lock only; allocates nothing per frame once
// its working buffers have grown to the largest lamp type.
#pragma once
#include <memory>
#include <span>
#include <vector>

#include "moteur/acte_en_cours.h"
#include "moteur/moteur.h"
#include "son/sortie_musique.h"
#include "spectacle/contenu_acte.h"

namespace spectacle {

class ActeJoue final : public moteur::ActeEnCours {
 public:
  ActeJoue(ContenuPartage contenu, std::shared_ptr<son::SortieMusique> sortie, double fin);

  void calculer(moteur::Moteur& moteur, double t, moteur::Niveaux& niveaux) override;
  bool fait_de_trames() const override { return contenu_->fait_de_trames(); }
  void regler_volume(float volume) override { sortie_->regler_volume(volume); }

  const ContenuPartage& contenu() const { return contenu_; }
  // Takes the new content, giving back the one it held (for the caller to release after the
  // engine lock).
  ContenuPartage echanger_contenu(ContenuPartage contenu);

 private:
  void calculer_trames(const moteur::Moteur& m, double pos, moteur::Niveaux& f) const;
  void poser_voies(moteur::Moteur& m, double pos, double t, moteur::Niveaux& f);
  void poser_bloc(const moteur::Moteur& m, std::size_t i, const Bloc& b, const Bloc* precedent, double entree,
                  double poids, double pos, double depuis, moteur::Niveaux& f);

  ContenuPartage contenu_;
  std::shared_ptr<son::SortieMusique> sortie_;
  double fin_;
  // Working levels of one lamp: the block, the previous block, the mix.
  std::vector<double> bloc_, precedent_, mouvement_, melange_;
};

// The levels of the cue marks at music position `pos` and engine time `t`: the last mark at or
// before `pos`, faded in from the one before it (smoothstep) while its fade runs; discrete
// channels jump. Before the first mark every lamp takes its default settings.
moteur::Niveaux trame_des_reperes(moteur::Moteur& m, const std::vector<Repere>& reperes, double pos, double t);

// One level per channel of the lamp's type for a block: its effect timed from the block's start
// (and the time spent paused), its movement channels on the music's clock, dimmable channels
// scaled by `k`. `mouvement` is a second buffer of the same length.
void valeurs_bloc(const moteur::LampeMoteur& lampe, std::size_t i, const Bloc& b, double pos, double depuis,
                  double k, std::span<double> sortie, std::span<double> mouvement);

// A mix of two levels of one lamp by weight `w`: dimmable channels fade; the others take the
// lit side's value while one side is dark, and jump (strobe, wheels, patterns, blocked) or
// fade when both are lit.
void melanger_valeurs(const moteur::LampeMoteur& lampe, std::span<const double> a, std::span<const double> b, double w,
                      std::span<double> sortie);

// When the engine plays a hand-made act and the content is not frames, the act takes it in
// place (its music, end, transition and position memory kept). Gives back what the caller
// must release after unlocking the engine: the replaced content, or the one refused.
ContenuPartage remplacer_contenu_acte(moteur::Moteur& m, ContenuPartage contenu);

}  // namespace spectacle
