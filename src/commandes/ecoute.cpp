// The rhythm commands and the listening link.
#include "commandes/ecoute.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "appli/appli.h"
#include "appli/application.h"
#include "appli/garde_lampes.h"
#include "commun/json/ecrivain_compact.h"
#include "commun/temps.h"
#include "moteur/moteur_partage.h"
#include "son/demande_ecoute.h"
#include "son/ecoute.h"

namespace son {
namespace {

using appli::Appel;
using appli::Resultat;

// The deadline is on the steady clock, so a change of the system's time does not move it. The cast
// is needed because fractional seconds do not convert by themselves to the clock's whole ticks:
// 4.0 gives now plus four seconds.
std::chrono::steady_clock::time_point dans(double secondes) {
  return std::chrono::steady_clock::now() +
         std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(secondes));
}

// The five arguments of `ecoute_debut` and `ecoute_regler`: `retard` (required) a number or 0,
// `sensibilite` (which may be left out, like `micro`) a number or none.
struct ArgumentsEcoute {
  std::string entree;
  std::optional<std::string> micro;
  std::vector<std::string> lampes;
  double retard = 0;
  std::optional<double> sensibilite;
};

ArgumentsEcoute lire_arguments(const appli::Arguments& a) {
  ArgumentsEcoute r;
  r.entree = a.texte("entree");
  r.micro = a.texte_optionnel("micro");
  r.lampes = a.textes("lampes");
  // The value must be there, but one that is not a number leaves the 0 set in the struct instead
  // of refusing the command.
  const json::Valeur& retard = a.valeur("retard");
  if (retard.est_nombre()) r.retard = retard.nombre();
  const json::Valeur* sensibilite = a.valeur_optionnelle("sensibilite");
  // The pointer is null when the argument was left out, so it is tested before the type. Both
  // cases leave the field empty, and lire_demande_ecoute receives it that way.
  if (sensibilite != nullptr && sensibilite->est_nombre()) r.sensibilite = sensibilite->nombre();
  return r;
}

// The request and the kept lamps, or the first refusal (the request's, then the lamps').
std::variant<std::pair<son::DemandeEcoute, std::vector<std::string>>, std::string> preparer(appli::Appli& appli,
                                                                                           const ArgumentsEcoute& a) {
  auto demande = son::lire_demande_ecoute(a.entree, a.micro, a.retard, a.sensibilite);
  if (auto* refus = std::get_if<std::string>(&demande)) return *refus;
  auto lampes = verifier_lampes_rythme(appli, a.lampes);
  if (auto* refus = std::get_if<std::string>(&lampes)) return *refus;
  // Nothing has been sent or started at this point, so a refusal above leaves the engine and the
  // listening thread as they were.
  return std::pair{std::get<son::DemandeEcoute>(demande), std::get<std::vector<std::string>>(lampes)};
}

std::string ecrire_appareils(const son::AppareilsEcoute& a) {
  json::EcrivainCompact e;
  e.debut_objet();
  e.cle("sortie");
  // The key is written even without an output device: no output and no microphone gives
  // {"sortie":null,"micros":[]}.
  if (a.sortie) e.texte(*a.sortie);
  else e.nul();
  e.cle("micros");
  e.debut_tableau();
  for (const son::MicroEcoute& m : a.micros) {
    e.debut_objet();
    e.cle("nom");
    e.texte(m.nom);
    e.cle("parDefaut");
    e.booleen(m.par_defaut);
    e.cle("sansFil");
    e.booleen(m.sans_fil);
    e.fin_objet();
  }
  e.fin_tableau();
  e.fin_objet();
  return e.resultat();
}

// Waits for an answer on the blocking pool; the reception's outcome and the value.
template <class T>
std::pair<commun::Reception, T> attendre(Appel& appel, commun::AttenteReponse<T>& attente,
                                         std::chrono::steady_clock::time_point limite) {
  // The lambda borrows `attente` by reference, which holds because this function stays in
  // `bloquer` until the wait is over. The value is built inside the lambda and moved out with the
  // outcome.
  auto issue = appel.bloquer([&] {
    T valeur{};
    commun::Reception r = attente.attendre_jusqu_a(valeur, limite);
    return std::pair{r, std::move(valeur)};
  });
  // Blocking work that did not succeed is reported as a closed channel, so the callers treat it
  // like a listening thread that is gone and have no third failure to handle.
  if (!issue.reussi()) return {commun::Reception::ferme, T{}};
  return std::move(*issue.valeur);
}

Resultat ecoute_appareils(Appel& appel) {
  appli::Appli& appli = appel.appli();
  // One end travels inside the order and carries the single answer back; the other stays here to
  // be waited on.
  auto [envoi, attente] = commun::reponse_unique<son::AppareilsEcoute>();
  if (!appli.envoi_ecoute.envoyer(son::Appareils{std::move(envoi)})) return Resultat::refus(kEcouteNeRepondPlus);
  auto [r, appareils] = attendre(appel, attente, dans(kDelaiAppareils));
  if (r == commun::Reception::delai) return Resultat::refus(std::string(son::texte_trop_lent));
  if (r == commun::Reception::ferme) return Resultat::refus(kEcouteNeRepondPlus);
  return Resultat::ecrit(ecrire_appareils(appareils));
}

Resultat ecoute_debut(Appel& appel) {
  appli::Appli& appli = appel.appli();
  const ArgumentsEcoute a = lire_arguments(appel.arguments());
  // Read before the checks and before the device opens, then sent with the order. A start that is
  // checked against it is refused when the engine has moved on: 12 noted here and 13 at the start
  // gives kSalleChangee. The lock lasts only for this statement.
  const std::uint64_t revision = appli.moteur_salle->verrouiller()->revision();
  auto pret = preparer(appli, a);
  if (auto* refus = std::get_if<std::string>(&pret)) return Resultat::refus(*refus);
  auto& [demande, lampes] = std::get<0>(pret);
  // An early refusal that spares opening the device. demarrer_rythme asks again, since an act may
  // begin while the listening thread prepares.
  if (appli::acte_joue(appli)) return Resultat::refus(appli::texte_garde_lampes(appli));

  auto [envoi, attente] = commun::reponse_unique<son::ReponseDemarrer>();
  if (!appli.envoi_ecoute.envoyer(son::Demarrer{std::move(envoi), lampes, demande, revision}))
    return Resultat::refus(kEcouteNeRepondPlus);
  auto [r, reponse] = attendre(appel, attente, dans(kDelaiDebut));
  if (r == commun::Reception::ferme) return Resultat::refus(kEcouteNeRepondPlus);
  if (r == commun::Reception::delai) {
    arreter_ecoute(appli);  // a device that opens late is given back
    return Resultat::refus(std::string(son::texte_trop_lent));
  }
  // Here a text is the refusal, and an empty answer means the start succeeded.
  if (reponse) return Resultat::refus(*reponse);
  return Resultat();
}

Resultat ecoute_regler(Appel& appel) {
  appli::Appli& appli = appel.appli();
  const ArgumentsEcoute a = lire_arguments(appel.arguments());
  auto pret = preparer(appli, a);
  if (auto* refus = std::get_if<std::string>(&pret)) return Resultat::refus(*refus);
  auto& [demande, lampes] = std::get<0>(pret);
  {
    // The lock ends with this block, before the wait. The link's operations take the same engine
    // lock, so holding it while waiting could block the listening thread until the deadline.
    auto m = appli.moteur_salle->verrouiller();
    // Without a rhythm led by the PC there is nothing to adjust: the command succeeds with false,
    // and no order is sent.
    if (!m->rythme() || m->rythme()->source != moteur::SourceRythme::pc) return Resultat(false);
    // The lamps change at once, ahead of the listening thread's answer, so they stay changed even
    // if that answer is a refusal or comes too late.
    m->poser_lampes_rythme(lampes);
  }
  auto [envoi, attente] = commun::reponse_unique<son::ReponseRegler>();
  const double moment = commun::secondes_monotones();
  if (!appli.envoi_ecoute.envoyer(son::Regler{std::move(envoi), demande, moment})) return Resultat::refus(kEcouteNeRepondPlus);
  auto [r, reponse] = attendre(appel, attente, dans(kDelaiReglage));
  if (r == commun::Reception::ferme) return Resultat::refus(kEcouteNeRepondPlus);
  if (r == commun::Reception::delai) return Resultat::refus(std::string(son::texte_trop_lent));
  if (auto* texte = std::get_if<std::string>(&reponse)) return Resultat::refus(*texte);
  return Resultat(std::get<bool>(reponse));
}

// The link: each operation looks `Appli` up through the handle first.
class LienEcouteAppli final : public son::LienEcoute {
 public:
  explicit LienEcouteAppli(std::weak_ptr<appli::Application> application) : application_(std::move(application)) {}

  std::optional<std::string> demarrer_rythme_pc(const std::vector<std::string>& lampes, std::uint64_t revision) override {
    auto appli = trouver_appli();
    if (!appli) return std::string(kEcouteNeRepondPlus);
    return demarrer_rythme(*appli, moteur::SourceRythme::pc, lampes, true, revision);
  }

  // A strong beat goes to the engine under the PC's source, and the engine's own answer is
  // returned. Any other sound is only a sign of life, given when the PC leads the rhythm. False
  // also covers an application that is gone.
  bool signaler_son(bool temps_fort, double force) override {
    auto appli = trouver_appli();
    if (!appli) return false;
    auto m = appli->moteur_salle->verrouiller();
    if (temps_fort) return m->battre(moteur::SourceRythme::pc, force);
    if (!pc_mene(*m)) return false;
    m->signe_de_vie_rythme(moteur::SourceRythme::pc);
    return true;
  }

  bool prolonger_rythme(double x) override {
    auto appli = trouver_appli();
    if (!appli) return false;
    // NaN is tested first because std::clamp would return it unchanged. So NaN and -1 become 0, 3
    // stays 3, and 12 becomes 8.
    const double borne = std::isnan(x) ? 0.0 : std::clamp(x, 0.0, 8.0);
    auto m = appli->moteur_salle->verrouiller();
    if (!pc_mene(*m)) return false;
    m->tenir_rythme(borne);
    return true;
  }

  void arreter_rythme_pc() override {
    // The source is named so that the request concerns the PC's rhythm, not one started by a
    // phone.
    if (auto appli = trouver_appli()) appli->moteur_salle->verrouiller()->arreter_rythme_de(moteur::SourceRythme::pc);
  }

  void signaler_arret_ecoute(const std::string& texte) override {
    // No exception may leave through the link into the listening thread; a message that cannot be
    // emitted is dropped.
    try {
      if (auto a = application_.lock()) a->emettre("ecoute", nlohmann::json{{"texte", texte}});
    } catch (...) {
    }
  }

 private:
  // The caller holds the engine lock. The presence of a rhythm is tested before its source is
  // read.
  static bool pc_mene(const moteur::Moteur& m) { return m.rythme() && m.rythme()->source == moteur::SourceRythme::pc; }
  // Null when the application is gone or has no Appli to give. The shared pointer keeps Appli
  // alive for the whole operation that asked for it.
  std::shared_ptr<appli::Appli> trouver_appli() const {
    auto a = application_.lock();
    return a ? a->trouver_appli() : nullptr;
  }
  std::weak_ptr<appli::Application> application_;
};

constexpr std::array kCommandes = {
    appli::Commande{"ecoute_appareils", appli::Mode::AsynchroneBloquant, ecoute_appareils},
    appli::Commande{"ecoute_debut", appli::Mode::AsynchroneBloquant, ecoute_debut},
    appli::Commande{"ecoute_regler", appli::Mode::AsynchroneBloquant, ecoute_regler},
};

}  // namespace

std::variant<std::vector<std::string>, std::string> verifier_lampes_rythme(appli::Appli& appli,
                                                                           const std::vector<std::string>& lampes) {
  std::vector<std::string> gardees;
  {
    auto d = appli.donnees_courantes.verrouiller();
    for (const std::string& id : lampes) {
      const bool declaree = std::any_of(d->lampes.begin(), d->lampes.end(), [&](const auto& l) { return l.id == id; });
      // Unknown ids are skipped and repeats dropped: with "a" and "b" declared, the list b, x, b,
      // a gives b, a.
      if (declaree && std::find(gardees.begin(), gardees.end(), id) == gardees.end()) gardees.push_back(id);
    }
  }
  // An empty list ends here too, as does one whose ids are all unknown, so a successful answer
  // holds at least one lamp.
  if (gardees.empty()) return std::string(kAucuneLampeRythme);
  return gardees;
}

std::optional<std::string> demarrer_rythme(appli::Appli& appli, moteur::SourceRythme source,
                                           std::optional<std::vector<std::string>> lampes, bool verifier,
                                           std::uint64_t revision) {
  if (appli::acte_joue(appli)) return appli::texte_garde_lampes(appli);
  {
    auto m = appli.moteur_salle->verrouiller();
    // Compared under the same lock that starts the rhythm, so the room cannot change between the
    // test and the start. Without `verifier` the revision is ignored.
    if (verifier && m->revision() != revision) return std::string(kSalleChangee);
    m->lacher_acte();
    m->lancer_rythme(m->maintenant(), source, std::move(lampes));
  }
  // Reached only once the rhythm has started and the engine lock is released; a refused start
  // leaves the current ambiance in place.
  appli.ambiance_courante.verrouiller()->reset();
  // A phone's rhythm replaces listening on the PC. A PC start must not send this, since it comes
  // from the listening thread itself and would stop the sound that feeds it.
  if (source == moteur::SourceRythme::telephone) arreter_ecoute(appli);
  return std::nullopt;
}

void arreter_ecoute(appli::Appli& appli) { appli.envoi_ecoute.envoyer(son::Arreter{}); }

std::shared_ptr<son::LienEcoute> creer_lien_ecoute(std::weak_ptr<appli::Application> application) {
  return std::make_shared<LienEcouteAppli>(std::move(application));
}

std::span<const appli::Commande> commandes_ecoute() { return kCommandes; }

}  // namespace son
