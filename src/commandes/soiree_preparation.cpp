// One pass of the evening preparation.
#include "commandes/soiree_preparation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "analyse/calcul_analyse.h"
#include "analyse/synchro.h"
#include "appli/appli.h"
#include "appli/noms_en_attente.h"
#include "appli/rattrapage.h"
#include "appli/application.h"
#include "commandes/analyse.h"
#include "commandes/soiree_jeu.h"
#include "commandes/spectacle_edition.h"
#include "commandes/synchro.h"
#include "soiree/fichier_soiree.h"
#include "soiree/preparation_morceaux.h"
#include "soiree/soiree_jouee.h"
#include "soiree/vue_soiree.h"
#include "son/dossier_musiques.h"
#include "spectacle/dossier_actes.h"

namespace soiree {

namespace {

// Runs one step of background preparation, so the caller repeats passe_preparation with the same
// EtatPreparation. A pass takes the queue, looks at what plays, chooses one piece, analyses its
// music, computes its lights, then writes either those lights or a sentence saying why there are
// none. The long computation works on the copies held here with no file lock, so each writing step
// takes that lock and reads the evening again before touching it. The steps answer with a bool:
// true puts the act in essayes, which keeps it from being chosen again until a new request
// arrives.
struct MorceauAPreparer {
  std::string soiree;
  std::string acte;
  std::string musique;
  analyse::ChoixSynchro choix;
};

// What plays: the evening in play, its current piece, whether that piece's music plays now.
struct CeQuiJoue {
  std::optional<std::string> soiree;
  std::uint64_t rang = 0;
  bool joue_maintenant = false;
  // Filled from the act slot alone, so it can name an act opened by itself while soiree is empty.
  std::optional<std::string> acte_ouvert;
};

std::size_t nombre_de_lampes(appli::Appli& appli) { return appli.donnees_courantes.verrouiller()->lampes.size(); }

CeQuiJoue regarder_ce_qui_joue(appli::Appli& appli) {
  CeQuiJoue c;
  {
    auto slot = appli.soiree_en_jeu.verrouiller();
    if (const SoireeJouee* j = soiree_jouee(*slot)) {
      c.soiree = j->id;
      c.rang = j->rang;
      auto acte = appli.acte_en_jeu.verrouiller();
      // The open act may differ from the piece the record points at, so the ids are compared
      // before its playback state is taken as the evening's. A finished evening, or a rang past
      // the end of the list, leaves joue_maintenant false.
      if (!j->finie && *acte && j->rang < j->morceaux.size() && (*acte)->id() == j->morceaux[j->rang].acte) {
        const appli::LectureMusique l = (*acte)->lecture();
        c.joue_maintenant = !l.en_pause && l.son_en_attente;
      }
    }
  }
  // The act slot is taken a second time, after both earlier locks have ended with their scopes,
  // because the act must be known even when no evening is in play.
  auto acte = appli.acte_en_jeu.verrouiller();
  if (*acte) c.acte_ouvert = (*acte)->id();
  return c;
}

// Whether a change kept waiting for its folders names the evening's file or one of its pieces'
// acts: those pieces are not prepared until it is carried through, and the evening stays queued.
bool attend_un_changement(appli::Appli& appli, const Soiree& s) {
  // With the flag down, the lookups by evening and by act are skipped.
  if (!appli.changements_en_attente.load()) return false;
  if (appli::soiree_en_attente(appli, s.id)) return true;
  return std::any_of(s.morceaux.begin(), s.morceaux.end(),
                     [&](const Morceau& m) { return appli::acte_en_attente(appli, m.acte); });
}

std::optional<MorceauAPreparer> choisir_dans(appli::Appli& appli, const Soiree& s, const CeQuiJoue& c,
                                             const EtatPreparation& etat) {
  if (appli::soiree_en_attente(appli, s.id)) return std::nullopt;
  const bool en_jeu = c.soiree == s.id;
  const std::vector<std::size_t> ordre =
      ordre_des_morceaux(s.morceaux, c.joue_maintenant && en_jeu, en_jeu ? std::optional(c.rang) : std::nullopt);
  for (const std::size_t i : ordre) {
    const Morceau& m = s.morceaux[i];
    // Without this test, a piece that failed but still waits would be chosen again at each pass
    // and hold back those behind it.
    if (etat.essayes.count(m.acte) != 0) continue;
    // An act opened outside the evening is left alone, since its lights could not be written under
    // it; the evening's own current piece stays eligible. An empty acte_ouvert equals no act id.
    if (c.acte_ouvert == m.acte && !(en_jeu && i == c.rang)) continue;
    if (appli::acte_en_attente(appli, m.acte)) continue;
    const std::optional<spectacle::Entete> entete = spectacle::lire_entete_acte(appli.dossier_appli, m.acte);
    // A piece whose act header or music file can't be found is passed over without being recorded
    // as tried, so a later pass that reads this evening looks at it again.
    if (!entete || son::texte_echec(son::chemin_de_musique(appli.dossier_appli, entete->musique))) continue;
    return MorceauAPreparer{s.id, m.acte, entete->musique, s.choix};
  }
  return std::nullopt;
}

std::optional<MorceauAPreparer> choisir(appli::Appli& appli, const std::vector<std::string>& file,
                                        const CeQuiJoue& c, const EtatPreparation& etat) {
  // The evening in play leads even when it was never queued, and is not added twice: with A in
  // play and a queue of B, A, the candidates are A, B. While its music plays, A is the only one.
  std::vector<std::string> candidates;
  if (c.soiree) candidates.push_back(*c.soiree);
  if (!c.joue_maintenant)
    for (const std::string& id : file)
      if (std::find(candidates.begin(), candidates.end(), id) == candidates.end()) candidates.push_back(id);
  for (const std::string& id : candidates) {
    std::variant<Soiree, std::string> lue = lire_fichier_soiree(appli.dossier_appli, id);
    if (std::holds_alternative<std::string>(lue)) {
      appli.file_preparation.retirer(id);
      continue;
    }
    if (auto choisi = choisir_dans(appli, std::get<Soiree>(lue), c, etat)) return choisi;
    // Nothing left to choose takes the evening out of the queue, even if some pieces were only
    // skipped as already tried. It stays queued while music plays, or while a pending change holds
    // back the evening or one of its pieces.
    if (!c.joue_maintenant && !attend_un_changement(appli, std::get<Soiree>(lue))) appli.file_preparation.retirer(id);
  }
  return std::nullopt;
}

// The evening read again with the piece's index, under the file-edit lock.
struct Relue {
  Soiree soiree;
  std::size_t index = 0;
};
std::optional<Relue> relire(appli::Appli& appli, const MorceauAPreparer& p) {
  std::variant<Soiree, std::string> lue = lire_fichier_soiree(appli.dossier_appli, p.soiree);
  if (std::holds_alternative<std::string>(lue)) return std::nullopt;
  Soiree& s = std::get<Soiree>(lue);
  // The piece is found by its act id because the list may have been reordered or shortened during
  // the analysis; nothing is returned when it is gone.
  const std::optional<std::size_t> i = trouver_morceau(s.morceaux, p.acte);
  if (!i) return std::nullopt;
  return Relue{std::move(s), *i};
}

// Writes the evening when it changed; true when the outcome counts as tried (a failed write).
bool ecrire_si_change(appli::Appli& appli, const Soiree& avant, const Soiree& apres) {
  if (apres == avant) return false;
  // enregistrer_soiree returns a sentence only on failure, so a value here means the write was
  // refused and the piece should not be retried at once.
  return enregistrer_soiree(appli, apres).has_value();
}

// The analysis failed: the piece, when it still waits, becomes unreadable with the sentence.
bool noter_illisible(appli::Appli& appli, const MorceauAPreparer& p, const std::string& phrase) {
  const auto edition = appli::verrouiller_fichiers(appli);
  std::optional<Relue> r = relire(appli, p);
  if (!r) return false;
  Soiree apres = r->soiree;
  Morceau& m = apres.morceaux[r->index];
  if (attend_preparation(m)) {
    m.illisible = true;
    m.erreur = phrase;
  }
  return ecrire_si_change(appli, r->soiree, apres);
}

// The synchronisation refused: the length from the analysis, the sentence when it still waits.
bool noter_refus(appli::Appli& appli, const MorceauAPreparer& p, double duree, const std::string& phrase) {
  const auto edition = appli::verrouiller_fichiers(appli);
  std::optional<Relue> r = relire(appli, p);
  if (!r) return false;
  Soiree apres = r->soiree;
  Morceau& m = apres.morceaux[r->index];
  // A length of 0 does not replace the one already known. A positive length is kept even when the
  // piece no longer waits.
  if (duree > 0) m.duree = duree;
  if (attend_preparation(m)) m.erreur = phrase;
  return ecrire_si_change(appli, r->soiree, apres);
}

// The act is open outside the evening's current piece: its lights are not written under it.
bool ouvert_hors_soiree(appli::Appli& appli, const MorceauAPreparer& p) {
  auto slot = appli.soiree_en_jeu.verrouiller();
  const SoireeJouee* j = soiree_jouee(*slot);
  // The evening slot is locked before the act slot, the order shared by the evening code;
  // reversing it could deadlock.
  if (j != nullptr && j->id == p.soiree && j->rang < j->morceaux.size() && j->morceaux[j->rang].acte == p.acte)
    return false;
  auto acte = appli.acte_en_jeu.verrouiller();
  return *acte && (*acte)->id() == p.acte;
}

// A proposal: the act's lights written when the piece still waits, the evening marked. True
// when the outcome counts as tried.
bool ecrire_proposition(appli::Appli& appli, const MorceauAPreparer& p, double duree,
                        const analyse::PropositionSynchro& proposition) {
  const auto edition = appli::verrouiller_fichiers(appli);
  std::optional<Relue> r = relire(appli, p);
  if (!r) return false;
  // An evening with a format above 1 is not rewritten; the piece counts as tried.
  if (r->soiree.format > 1) return true;
  Soiree s = std::move(r->soiree);
  Morceau& m = s.morceaux[r->index];
  const double somme_avant = duree_totale(s.morceaux);
  if (duree > 0) m.duree = duree;
  // Checked again here, under the file lock, because the act may have been opened since the piece
  // was chosen. Leaving now also drops the new length, which was set only in the local copy.
  if (ouvert_hors_soiree(appli, p)) return true;
  if (attend_preparation(m)) {
    std::variant<spectacle::Acte, std::string> acte = spectacle::trouver_acte_a_la_main(appli.dossier_appli, p.acte);
    if (std::holds_alternative<std::string>(acte)) return true;
    spectacle::Modification modif;
    modif.id = p.acte;
    modif.reperes = proposition.reperes;
    modif.voies = proposition.voies;
    // The act is written before the evening is marked: if this fails, the piece still waits on
    // disk instead of claiming lights it lacks.
    if (std::holds_alternative<std::string>(
            spectacle::appliquer_modification(appli, std::get<spectacle::Acte>(acte), std::move(modif))))
      return true;
    m.synchro = true;
    m.retouche = false;
    m.illisible = false;
    m.erreur.reset();
  }
  if (enregistrer_soiree(appli, s)) return true;
  // The revision rises only when the evening's total moves by more than 0.5: a piece going from
  // 180.0 to 180.4 leaves it alone, one going from 180 to 183 raises it.
  if (std::abs(duree_totale(s.morceaux) - somme_avant) > 0.5) appli::monter_revision(appli);
  return false;
}

// The analysis, its progress stored for the views and sent to the screen at most every 200 ms.
son::OuEchec<analyse::Analyse> analyser(appli::Appli& appli, const appli::Application& application,
                                        const MorceauAPreparer& p, const std::filesystem::path& chemin) {
  // The task shares ownership of the application, which must therefore already be held by a
  // shared_ptr for shared_from_this to work.
  analyse::TacheAnalyse tache{std::const_pointer_cast<appli::Application>(application.shared_from_this()),
                              p.musique};
  analyse::EtatAvancement envoi;
  const auto suivre_analyse = [&](std::optional<double> avancement) {
    appli.file_preparation.poser_avancement(avancement);
    const auto avant = envoi.dernier_envoi;
    analyse::signaler_avancement(envoi, tache, avancement);
    // signaler_avancement decides whether an event is due and moves dernier_envoi when it sends.
    // An unchanged value means it held back, so the "soiree" event follows the same pace, while
    // the stored progress is updated at each call.
    if (envoi.dernier_envoi == avant) return;
    nlohmann::json charge = {{"acte", p.acte}, {"etat", "preparation"}, {"quoi", "preparation"}, {"soiree", p.soiree}};
    charge["avancement"] = avancement && std::isfinite(*avancement) ? nlohmann::json(*avancement) : nlohmann::json();
    application.emettre("soiree", charge);
  };
  return analyse::calculer_analyse(chemin, suivre_analyse);
}

// The work on one chosen piece; true when it counts as tried.
bool preparer_morceau(appli::Appli& appli, const appli::Application& application, const MorceauAPreparer& p) {
  son::OuEchec<std::filesystem::path> chemin = son::chemin_de_musique(appli.dossier_appli, p.musique);
  if (son::texte_echec(chemin)) return true;
  son::OuEchec<analyse::Analyse> analyse = analyser(appli, application, p, std::get<std::filesystem::path>(chemin));
  if (const std::string* phrase = son::texte_echec(analyse)) return noter_illisible(appli, p, *phrase);
  const analyse::Analyse& a = std::get<analyse::Analyse>(analyse);
  std::variant<analyse::PropositionSynchro, analyse::RefusSynchro> proposition =
      analyse::calculer_synchro(a, analyse::lampes_de_la_salle(appli), p.choix, true);
  if (const auto* refus = std::get_if<analyse::RefusSynchro>(&proposition)) {
    // Missing lamps say nothing about the piece itself, so no sentence is written into the
    // evening. This can still happen after the check in passe_preparation, if the lamps are
    // removed meanwhile.
    if (refus->phrase == kDeclarerLampes) return true;
    return noter_refus(appli, p, a.duree, refus->phrase);
  }
  return ecrire_proposition(appli, p, a.duree, std::get<analyse::PropositionSynchro>(proposition));
}

// The state sent to the screen is read back from the file, so it reflects what was really saved;
// "attente" is the answer when the evening or the piece can't be found.
std::string etat_final(appli::Appli& appli, const MorceauAPreparer& p) {
  std::variant<Soiree, std::string> lue = lire_fichier_soiree(appli.dossier_appli, p.soiree);
  if (const Soiree* s = std::get_if<Soiree>(&lue))
    if (const auto i = trouver_morceau(s->morceaux, p.acte))
      return voir_morceau(appli.dossier_appli, p.soiree, s->morceaux[*i], std::nullopt).etat;
  return "attente";
}

}  // namespace

void signaler_preparation(const appli::Application& application, const std::string& soiree, const std::string& acte,
                          const std::string& etat) {
  application.emettre("soiree", {{"acte", acte},
                                 {"avancement", nullptr},
                                 {"etat", etat},
                                 {"quoi", "preparation"},
                                 {"soiree", soiree}});
}

void passe_preparation(appli::Appli& appli, const appli::Application& application, EtatPreparation& etat) {
  const FilePreparation::Etat file = appli.file_preparation.prendre(etat.attendre, std::chrono::seconds(5));
  // A changed request counter gives the tried acts another chance.
  if (file.demandes != etat.demandes_vues) {
    etat.essayes.clear();
    etat.demandes_vues = file.demandes;
  }
  // Set before the early returns, so a pass with no lamps or nothing to choose is followed by a
  // wait instead of a busy loop.
  etat.attendre = true;
  if (nombre_de_lampes(appli) == 0) return;
  const CeQuiJoue c = regarder_ce_qui_joue(appli);
  const std::optional<MorceauAPreparer> p = choisir(appli, file.file, c, etat);
  if (!p) return;
  appli.file_preparation.poser_en_cours(PreparationEnCours{p->soiree, p->acte, std::nullopt});
  signaler_preparation(application, p->soiree, p->acte, "preparation");
  // Starts true so that an exception, which skips the assignment, also counts as tried.
  bool essaye = true;
  try {
    essaye = preparer_morceau(appli, application, *p);
  } catch (const std::exception&) {
    // An analysis or a synchronisation that stops abnormally leaves the piece waiting.
  }
  appli.file_preparation.poser_en_cours(std::nullopt);
  signaler_preparation(application, p->soiree, p->acte, etat_final(appli, *p));
  if (essaye) etat.essayes.insert(p->acte);
  // A piece was handled, so the next pass looks for another without waiting.
  etat.attendre = false;
}

}  // namespace soiree
