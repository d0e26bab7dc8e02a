// Phones' changes a page has not yet shown it had, laid over the page's saves.
#include "donnees/telephone_non_vu.h"

#include <utility>

namespace donnees {

namespace {

// Keeps the latest phone change of each kind until a page's save accounts for it. Noting a change
// replaces the earlier one of its kind, `oublier_vus` drops what the page has caught up with, and
// `poser_non_vus` writes the rest into a document. A save must go through `oublier_vus` before
// anything is laid over it: otherwise it would already hold the phone's value and the change would
// be forgotten too soon.
template <class T>
void noter(std::optional<NonVu<T>>& change, T valeur, const std::optional<T>& dit) {
  const bool deja_dit = dit && *dit == valeur;
  change = NonVu<T>{std::move(valeur), deja_dit};
}

// Whether the page's save says it took this very change.
template <class T>
bool dit_pris(const NonVu<T>& change, const std::optional<T>& vu) {
  // With 70 last said and 40 noted, a save saying 40 proves the change arrived, even if its own
  // level has since moved to 55. Had 40 been said before the noting, only an equal value in the
  // document would count.
  return !change.deja_dit && vu && *vu == change.valeur;
}

template <class T>
void oublier_si_eu(std::optional<NonVu<T>>& change, const T& dans_la_page, const std::optional<T>& vu) {
  if (change && (dans_la_page == change->valeur || dit_pris(*change, vu))) change.reset();
}

template <class T>
bool poser(const std::optional<NonVu<T>>& change, T& valeur) {
  if (!change || valeur == change->valeur) return false;
  valeur = change->valeur;
  return true;
}

}  // namespace

void noter_general(ChangementsTelephone& changements, float general) {
  noter(changements.general, general, changements.dits.general);
}

void noter_volume(ChangementsTelephone& changements, float volume) {
  noter(changements.volume, volume, changements.dits.volume);
}

void noter_ambiance(ChangementsTelephone& changements, std::string id, moteur::Scene scene) {
  noter(changements.ambiance, std::move(id), changements.dits.ambiance);
  changements.scene = std::move(scene);
}

void oublier_remplace(ChangementsTelephone& changements, Sorte sorte) {
  switch (sorte) {
    case Sorte::general:
      changements.general.reset();
      return;
    case Sorte::volume:
      changements.volume.reset();
      return;
    case Sorte::scene:
      changements.ambiance.reset();
      // The scene belongs to the ambiance noted, so both go together.
      changements.scene.clear();
      return;
  }
}

void oublier_vus(ChangementsTelephone& changements, const Donnees& page, const VusParLaPage& vus) {
  oublier_si_eu(changements.general, page.general, vus.general);
  oublier_si_eu(changements.volume, page.volume, vus.volume);
  // Compares the whole scene, since the document holds no id of the ambiance launched.
  if (changements.ambiance && (page.scene == changements.scene || dit_pris(*changements.ambiance, vus.ambiance)))
    oublier_remplace(changements, Sorte::scene);
  // Replaced whole: a kind this save leaves unsaid becomes unsaid for the next change noted.
  changements.dits = vus;
}

bool poser_non_vus(const ChangementsTelephone& changements, Donnees& d) {
  bool change = poser(changements.general, d.general);
  // `|=` always runs the call; a short-circuiting `||` would skip the volume once the level had
  // changed.
  change |= poser(changements.volume, d.volume);
  if (changements.ambiance && d.scene != changements.scene) {
    d.scene = changements.scene;
    change = true;
  }
  return change;
}

}  // namespace donnees
