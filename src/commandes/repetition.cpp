// Bodies of the rehearsal's commands: arguments read, the operation run, the view written.
#include "commandes/repetition.h"

#include <array>

#include "appli/appli.h"
#include "commandes/repetition_jeu.h"

namespace repetition {
namespace {

using appli::Appel;
using appli::Commande;
using appli::Mode;
using appli::Resultat;

// Links the rehearsal's commands to the operations that do the work. Each body reads its arguments
// before calling its operation, so an unreadable argument changes nothing. Opening, playing and
// jumping give back either a view or a refusal sentence, which this function turns into the
// answer.
Resultat repondre(std::variant<RepetitionVue, std::string> r) {
  if (auto* refus = std::get_if<std::string>(&r)) return Resultat::refus(std::move(*refus));
  return Resultat::ecrit(ecrire_repetition_vue(std::get<RepetitionVue>(r)));
}

Resultat repetition_ouvrir(Appel& appel) {
  appli::Appli& appli = appel.appli();
  const std::string id = appel.arguments().texte("id");
  const double volume = appel.arguments().reel("volume");
  return repondre(ouvrir_repetition(appli, id, volume));
}

Resultat repetition_etat(Appel& appel) {
  std::optional<RepetitionVue> vue = etat_repetition(appel.appli());
  // Having no rehearsal is a normal state here and gives an empty answer, whereas play and jump
  // refuse with a sentence.
  if (!vue) return Resultat();
  return Resultat::ecrit(ecrire_repetition_vue(*vue));
}

Resultat repetition_lecture(Appel& appel) {
  appli::Appli& appli = appel.appli();
  const bool joue = appel.arguments().drapeau("joue");
  return repondre(lecture_repetition(appli, joue));
}

Resultat repetition_aller(Appel& appel) {
  appli::Appli& appli = appel.appli();
  const double position = appel.arguments().reel("position");
  return repondre(aller_repetition(appli, position));
}

Resultat repetition_volume(Appel& appel) {
  appli::Appli& appli = appel.appli();
  const double valeur = appel.arguments().reel("valeur");
  // Answers nothing either way: without a rehearsal the value is simply dropped.
  regler_volume_repetition(appli, valeur);
  return Resultat();
}

Resultat repetition_fermer(Appel& appel) {
  fermer_repetition(appel.appli());
  return Resultat();
}

// Every entry runs synchronously. The table has static storage, so the span handed out below stays
// valid for the whole program.
constexpr std::array kCommandes = {
    Commande{"repetition_ouvrir", Mode::Synchrone, repetition_ouvrir},
    Commande{"repetition_etat", Mode::Synchrone, repetition_etat},
    Commande{"repetition_lecture", Mode::Synchrone, repetition_lecture},
    Commande{"repetition_aller", Mode::Synchrone, repetition_aller},
    Commande{"repetition_volume", Mode::Synchrone, repetition_volume},
    Commande{"repetition_fermer", Mode::Synchrone, repetition_fermer},
};

}  // namespace

std::span<const appli::Commande> commandes_repetition() { return kCommandes; }

}  // namespace repetition
