// Opening and playing the open act.
#include "commandes/spectacle_jeu.h"

#include <cmath>
#include <memory>
#include <utility>

#include "appli/acte_ouvert_en_jeu.h"
#include "appli/appli.h"
#include "appli/noms_en_attente.h"
#include "appli/rattrapage.h"
#include "appli/application.h"
#include "commandes/soiree_edition.h"
#include "commandes/spectacle_edition.h"
#include "spectacle/acte_joue.h"
#include "spectacle/dossier_actes.h"

namespace spectacle {

namespace {

// Gives the engine the act that is open, unless it already plays one; true when it took it.
// Called with both locks held.
bool confier_acte(const ActePrepare& p, moteur::Moteur& m, double fin) {
  // An engine that already has an act keeps it, along with any content on trial. The false answer
  // also tells `lecture_acte` not to start the fade in again.
  if (m.joue_un_acte()) return false;
  m.poser_acte(std::make_unique<ActeJoue>(p.contenu, p.sortie, fin));
  return true;
}

// The engine drops its act: when it played one, the lamps go down to dark in one second and
// the engine turns its blackout on.
void lacher_les_lampes(appli::Appli& appli) { appli.moteur_salle->verrouiller()->poser_acte(nullptr); }

// A jump there can never be ordered: it would end without an answer.
bool trop_loin_pour_sauter(double position) { return position >= 18446744073709551616.0; }

}  // namespace

ActePrepare* ouvert(const std::unique_ptr<appli::ActeEnJeu>& a) { return a ? a->prepare() : nullptr; }

// Hands the work to the overload that takes a folder and two callbacks. The second callback locks
// the slot of the open act, so callers must not hold it.
std::variant<Preparation, std::string> preparer_acte(appli::Appli& appli, std::string_view id) {
  const auto ouvrir = [&appli](const std::filesystem::path& chemin) {
    return son::ouvrir_sortie_musique(appli.lien_sortie_son, chemin);
  };
  const auto voies_ouvertes = [&appli](std::string_view id_acte) -> std::optional<VoiesOuvertes> {
    const auto slot = appli.acte_en_jeu.verrouiller();
    const ActePrepare* p = ouvert(*slot);
    if (p == nullptr || p->acte.id != id_acte) return std::nullopt;
    return VoiesOuvertes{p->voies, p->etatPistes};
  };
  return preparer_acte(appli.dossier_appli, id, ouvrir, voies_ouvertes);
}

std::variant<ActeOuvert, std::string> installer_acte(appli::Appli& appli, std::string_view id) {
  std::variant<Preparation, std::string> preparation = preparer_acte(appli, id);
  // A failed preparation ends here, before the lamps are dropped, so the act already open stays in
  // its slot and goes on as it was.
  if (auto* phrase = std::get_if<std::string>(&preparation)) return std::move(*phrase);
  Preparation& p = std::get<Preparation>(preparation);
  // An act a waiting change names opens as it stands, with why it cannot change yet.
  if (!p.ouvert.avis) p.ouvert.avis = appli::refus_acte_en_attente(appli, id);
  // The engine lets go before the slot changes hands, and its lock is free again by the time the
  // slot is taken.
  lacher_les_lampes(appli);
  std::unique_ptr<appli::ActeEnJeu> precedent;  // released once the slot is unlocked
  {
    auto slot = appli.acte_en_jeu.verrouiller();
    precedent = std::move(*slot);
    *slot = std::make_unique<appli::ActeOuvertEnJeu>(std::move(p.prepare));
  }
  return std::move(p.ouvert);
}

void lacher_soiree(appli::Appli& appli) {
  std::unique_ptr<appli::SoireeEnJeu> lachee;
  {
    auto soiree = appli.soiree_en_jeu.verrouiller();
    lachee = std::move(*soiree);
  }
  // Moving the pointer out left the slot empty, so a second call finds nothing and counts no
  // revision.
  if (lachee) appli::monter_revision(appli);
}

void couper_repetition(appli::Appli& appli) {
  auto repetition = appli.repetition.verrouiller();
  if (*repetition) (*repetition)->couper();
}

std::optional<std::string> lecture_acte(appli::Appli& appli, bool joue) {
  auto slot = appli.acte_en_jeu.verrouiller();
  ActePrepare* p = ouvert(*slot);
  if (p == nullptr) return kChoisirActe;
  if (!joue) {
    // Pausing leaves the act with the engine, so playing again finds it there and the lamps do not
    // fade in a second time.
    p->sortie->mettre_en_pause(true);
    return std::nullopt;
  }
  // The rehearsal's lock is taken and freed inside this call, before the engine's, so the two are
  // never held together here.
  couper_repetition(appli);
  auto m = appli.moteur_salle->verrouiller();
  // The order of the test matters: `confier_acte` runs for every act, and the fade follows only
  // when the engine has just taken a piece. Both `ActeJoue` objects share the same content and
  // music output.
  if (confier_acte(*p, *m, p->acte.fin) && est_un_morceau(p->acte.id))
    m->reprendre_acte(std::make_unique<ActeJoue>(p->contenu, p->sortie, p->acte.fin));
  // The music starts last, once the engine has its act, so the lamps are ready for the first
  // sound.
  p->sortie->mettre_en_pause(false);
  return std::nullopt;
}

void arreter_acte(appli::Appli& appli) {
  // This shared handle lets the slot be unlocked before the calls below, the last of which locks
  // it again. With no act open, the engine is still told to drop its act and the rest is skipped.
  std::shared_ptr<son::PuitsMusique> sortie;
  {
    auto slot = appli.acte_en_jeu.verrouiller();
    if (const ActePrepare* p = ouvert(*slot)) sortie = p->sortie;
  }
  if (sortie) sortie->mettre_en_pause(true);
  lacher_les_lampes(appli);
  if (sortie) aller_a_position(appli, 0);
}

std::optional<std::string> aller_a_position(appli::Appli& appli, double position, std::chrono::milliseconds delai) {
  // Holding a share of the output keeps it alive during the wait, even if another act replaces
  // this one in the slot meanwhile.
  std::shared_ptr<son::PuitsMusique> sortie;
  {
    auto slot = appli.acte_en_jeu.verrouiller();
    const ActePrepare* p = ouvert(*slot);
    if (p == nullptr) return kChoisirActe;
    sortie = p->sortie;
  }
  son::IssueSaut issue;
  // The bound is 2 to the power 64: a position of 2e19 is over it and takes this branch, while 180
  // goes on to a real jump.
  if (trop_loin_pour_sauter(position)) {
    sortie->mettre_en_pause(true);
    issue.sorte = son::IssueSaut::Sorte::SansReponse;
  } else {
    issue = son::sauter_avec_delai(sortie, position, delai);
  }
  switch (issue.sorte) {
    case son::IssueSaut::Sorte::Reussi: return std::nullopt;
    // A jump that fails with a message leaves the lamps with the engine; only the two cases below
    // go on to drop them.
    case son::IssueSaut::Sorte::Echoue: return std::move(issue.texte);
    case son::IssueSaut::Sorte::SansReponse:
    case son::IssueSaut::Sorte::SansFil: break;
  }
  lacher_les_lampes(appli);
  return kMusiqueMuette;
}

std::optional<std::string> suivre_acte(appli::Appli& appli, std::string_view id) {
  auto slot = appli.acte_en_jeu.verrouiller();
  const ActePrepare* p = ouvert(*slot);
  if (p == nullptr || p->acte.id != id) return kOuvrirActe;
  if (!p->acte.aLaMain) return kActePrepare;
  // The answer is ignored: if the engine already has an act it keeps it, and the command still
  // succeeds.
  confier_acte(*p, *appli.moteur_salle->verrouiller(), p->acte.fin);
  return std::nullopt;
}

std::variant<ActeOuvert, std::string> poser_repere(appli::Appli& appli, std::string_view id, std::string nom,
                                                   moteur::Scene scene, double fondu) {
  const auto edition = appli::verrouiller_fichiers(appli);
  std::variant<Acte, std::string> trouve = trouver_acte_a_la_main(appli.dossier_appli, id);
  if (auto* refus = std::get_if<std::string>(&trouve)) return std::move(*refus);
  const Acte& acte = std::get<Acte>(trouve);
  double position = 0;
  {
    auto slot = appli.acte_en_jeu.verrouiller();
    const ActePrepare* p = ouvert(*slot);
    if (p == nullptr || p->acte.id != id) return kOuvrirActe;
    // Read before the files are written, so the time spent saving does not shift the mark.
    position = p->sortie->lire_position();
  }

  Modification m;
  m.id = acte.id;
  // The marks in a `Modification` stand for the whole list, so the existing ones are copied in
  // first; lanes stay unset.
  m.reperes = acte.reperes;
  std::vector<Repere>& reperes = *m.reperes;
  Repere* proche = nullptr;
  for (Repere& r : reperes) {
    const double ecart = std::abs(r.t - position);
    // The nearest mark wins: with the music at 10.00 and marks at 9.97 and 10.02, the gaps are
    // 0.03 and 0.02, so the second is taken. On an equal gap the earlier one in the list stays.
    if (ecart < 0.05 && (proche == nullptr || ecart < std::abs(proche->t - position))) proche = &r;
  }
  if (proche != nullptr) {
    // The mark keeps its own time: one at 9.97 changed while the music stands at 10.00 remains at
    // 9.97.
    proche->nom = std::move(nom);
    proche->scene = std::move(scene);
    proche->fondu = fondu;
  } else {
    reperes.push_back(Repere{position, std::move(nom), std::move(scene), fondu});
  }
  // `modifier_acte` would lock the files again, and this function already holds that lock; hence
  // the direct call. The slot is free here because the call locks it too.
  std::variant<ActeOuvert, std::string> change = appliquer_retouche(appli, acte, std::move(m), est_un_morceau(id));
  if (std::holds_alternative<std::string>(change)) return change;

  // The slot was unlocked during the save, so another act may be open by now; the id is compared
  // again before the engine is given anything.
  auto slot = appli.acte_en_jeu.verrouiller();
  if (const ActePrepare* p = ouvert(*slot); p != nullptr && p->acte.id == id)
    confier_acte(*p, *appli.moteur_salle->verrouiller(), 0);
  return change;
}

std::optional<std::string> ouvrir_acte_du_telephone(appli::Appli& appli, const appli::Application& application) {
  std::string id;
  {
    auto slot = appli.acte_en_jeu.verrouiller();
    const ActePrepare* p = ouvert(*slot);
    if (p == nullptr) return kChoisirActe;
    // Music still queued means the act has not ended, so the phone's command can go on without a
    // reopening.
    if (p->sortie->sources_en_file() > 0) return std::nullopt;
    // Copied out because `installer_acte` locks the slot itself and frees the act this id belongs
    // to.
    id = p->acte.id;
  }
  std::variant<ActeOuvert, std::string> installe = installer_acte(appli, id);
  if (auto* refus = std::get_if<std::string>(&installe)) return std::move(*refus);
  signaler_telecommande(application, {{"quoi", "acte"}, {"acte", convertir_acte_ouvert(std::get<ActeOuvert>(installe))}});
  return std::nullopt;
}

void signaler_telecommande(const appli::Application& application, const nlohmann::json& charge,
                           std::function<bool()> encore) {
  application.emettre_si("telecommande", charge, std::move(encore));
}

}  // namespace spectacle
