// The host's run: the application and its single-instance guard, the window, the setup
// routine, events to the page, and the one exit path.
#include "plateforme/hote.h"

#include <gtk/gtk.h>
#include <glib-unix.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <exception>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "commun/jalons.h"
#include "plateforme/coquille.h"
#include "plateforme/dialogues_gtk.h"
#include "plateforme/dossier_donnees.h"
#include "plateforme/fenetre.h"
#include "plateforme/fin_imposee.h"
#include "plateforme/icone_fenetre.h"
#include "plateforme/jalons_page.h"
#include "plateforme/pont.h"
#include "plateforme/relance_page.h"
#include "plateforme/schema.h"
#include "plateforme/script_coquille.h"
#include "plateforme/secours_fatal.h"
#include "plateforme/vue_web.h"

namespace plateforme {
namespace {

// The event that asks the page to confirm a close request.
constexpr std::string_view fermeture_demandee = "fermeture-demandee";

// How long the end waits for the page to send what it had not yet sent, and a close request
// for the page to take its question: a hung page never holds the exit longer.
constexpr std::chrono::milliseconds attente_page_max{2000};

// The core is called from GTK's signal handlers, through which no exception may pass: one that
// escapes is written on the standard error output and goes no further.
template <class F>
void sans_exception(const char* quoi, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s failed: %s\n", quoi, e.what());
  } catch (...) {
    std::fprintf(stderr, "%s failed\n", quoi);
  }
}

class HoteGtk final : public appli::Hote, public AvantFinImposee {
 public:
  HoteGtk(const config::Contexte& contexte, appli::Coeur& coeur)
      : contexte_(contexte), coeur_(coeur), vivant_(std::make_shared<Vivant>(this)) {}

  ~HoteGtk() override {
    vivant_->hote = nullptr;
    pont_.reset();
    coquille_.reset();
    fenetre_.reset();
    vue_.reset();
    if (application_ != nullptr) g_object_unref(application_);
  }

  int executer(int argc, char** argv);

  bool emettre(std::string_view evenement, std::string charge_json) override;
  bool emettre_si(std::string_view evenement, std::string charge_json, std::function<bool()> encore) override;
  void quitter(int code) override;
  double facteur_echelle() const override { return echelle_.load(); }
  appli::DialoguesFichiers* dialogues() override { return &dialogues_; }
  void avant_fin_imposee() override;

 private:
  // Shared with the closures posted to the event loop: they find the host, or nothing once it
  // is gone. Read and cleared on the event-loop thread only.
  struct Vivant {
    explicit Vivant(HoteGtk* h) : hote(h) {}
    HoteGtk* hote;
  };

  static void sur_demarrage(GApplication*, gpointer moi);
  static void sur_activation(GApplication*, gpointer moi);
  static int sur_ligne_commande(GApplication*, GApplicationCommandLine*, gpointer moi);
  static gboolean sur_signal(gpointer moi);
  static void sur_echelle(GObject*, GParamSpec*, gpointer moi);
  static void sur_arret(GApplication*, gpointer moi);

  void activer();
  void construire();
  void preparer();
  void demande_de_fermeture();
  void page_sans_reponse();
  void page_perdue();
  void recharger_page();
  void redimensionnee(int largeur, int hauteur);
  void glissement(Glissement quoi, std::optional<std::pair<double, double>> point);
  void emettre_interne(std::string_view evenement, const nlohmann::json& charge);
  void emettre_ici(const std::string& script);
  void terminer(int code);
  void finir_boucle();
  void boucle_quittee();

  // Calls `f(hote)` on the event-loop thread, if the host still runs then; at once when called
  // there, unless `ensuite`: then from a later turn of the loop.
  template <class F>
  void sur_la_boucle(F f, bool ensuite = false);

  const config::Contexte& contexte_;
  appli::Coeur& coeur_;
  std::shared_ptr<Vivant> vivant_;
  std::atomic<bool> fini_{false};
  GtkApplication* application_ = nullptr;
  std::unique_ptr<VueWeb> vue_;
  std::unique_ptr<Fenetre> fenetre_;
  std::unique_ptr<Coquille> coquille_;
  std::unique_ptr<Pont> pont_;
  std::filesystem::path dossier_;  // the data folder, made private before the web view exists
  std::optional<int> code_;      // the end was asked, with this exit code
  bool boucle_finie_ = false;    // the event loop was told to end
  FinsDePage fins_page_;         // the ends of the page's process that still count
  bool page_abandonnee_ = false;  // the page kept dying: a text stands in its place for good
  bool processus_page_perdu_ = false;  // the page's process ended and no new load has started
  bool pont_ouvert_ = false;     // the core answers the page's commands (its setup is done)
  bool vue_fermee_ = false;      // a WebDriver session closed the view: its page runs no more
  bool page_muette_ = false;     // the page did not take a close request in time: it is hung
  bool primaire_ = false;  // this process is the instance that runs the window
  // The window's scale factor, kept by the event loop for any thread (GTK 3's are whole).
  std::atomic<double> echelle_{1.0};
  DialoguesGtk dialogues_;
};

template <class F>
void HoteGtk::sur_la_boucle(F f, bool ensuite) {
  struct Tache {
    std::shared_ptr<Vivant> vivant;
    F f;
  };
  auto* t = new Tache{vivant_, std::move(f)};
  const GSourceFunc faire = [](gpointer p) -> gboolean {
    auto* t = static_cast<Tache*>(p);
    if (t->vivant->hote != nullptr) t->f(*t->vivant->hote);
    return G_SOURCE_REMOVE;
  };
  const GDestroyNotify liberer = [](gpointer p) { delete static_cast<Tache*>(p); };
  if (ensuite)
    g_idle_add_full(G_PRIORITY_DEFAULT, faire, t, liberer);
  else
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, faire, t, liberer);
}

int HoteGtk::executer(int argc, char** argv) {
  const std::string& id = contexte_.identite.identifiant;
  // The window's WM_CLASS (name and class) is the identifier, as the desktop entry's
  // StartupWMClass says: the desktop matches the window to its entry and icon. (GTK sets the
  // class when it starts: see sur_demarrage.)
  g_set_prgname(id.c_str());
  application_ = gtk_application_new(id.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  // A member of the desktop session (GNOME's session manager): GTK answers that the session may
  // end, and quits the application when it ends; `sur_arret` then takes the program's way out.
  g_object_set(application_, "register-session", TRUE, nullptr);
  g_set_application_name(contexte_.identite.produit.c_str());
  g_signal_connect(application_, "startup", G_CALLBACK(sur_demarrage), this);
  g_signal_connect(application_, "shutdown", G_CALLBACK(sur_arret), this);
  g_signal_connect(application_, "activate", G_CALLBACK(sur_activation), this);
  g_signal_connect(application_, "command-line", G_CALLBACK(sur_ligne_commande), this);
  const guint signaux[] = {g_unix_signal_add(SIGTERM, sur_signal, this),
                           g_unix_signal_add(SIGINT, sur_signal, this),
                           g_unix_signal_add(SIGHUP, sur_signal, this)};

  // Armed for the whole run: a library's _exit (GDK's, when the display goes away) still puts
  // the lamps out and writes what no page saved.
  struct Armement {
    explicit Armement(AvantFinImposee* hote) { armer_fin_imposee(hote); }
    ~Armement() { armer_fin_imposee(nullptr); }
  } armement(this);

  const int statut = g_application_run(G_APPLICATION(application_), argc, argv);
  fini_ = true;
  for (guint s : signaux) g_source_remove(s);
  // Until the exit event has put the lamps out, these signals end the process dark.
  reprendre_signaux_de_fin();

  // A second launch built nothing here: the first instance was brought forward and `statut`
  // is what it answered.
  if (!primaire_) return statut;
  // Dialogs still open are answered first: a command waiting on one holds the road to this
  // host, which the exit event closes.
  dialogues_.fermer();
  sans_exception("the exit event", [this] { coeur_.traiter_fin(); });
  return code_.value_or(statut);
}

// Only the first instance starts up; a second launch hands its command line over and ends.
void HoteGtk::sur_demarrage(GApplication*, gpointer moi) {
  commun::noter_jalon("instance");
  auto* hote = static_cast<HoteGtk*>(moi);
  hote->primaire_ = true;
  gdk_set_program_class(hote->contexte_.identite.identifiant.c_str());
  poser_icone_fenetre(hote->contexte_.identite.identifiant);
}

void HoteGtk::sur_activation(GApplication*, gpointer moi) { static_cast<HoteGtk*>(moi)->activer(); }

// Every launch, this one's and each later one's, ends up here; the arguments are never read.
int HoteGtk::sur_ligne_commande(GApplication*, GApplicationCommandLine*, gpointer moi) {
  static_cast<HoteGtk*>(moi)->activer();
  return 0;
}

gboolean HoteGtk::sur_signal(gpointer moi) {
  static_cast<HoteGtk*>(moi)->terminer(0);
  return G_SOURCE_CONTINUE;
}

void HoteGtk::sur_echelle(GObject* widget, GParamSpec*, gpointer moi) {
  static_cast<HoteGtk*>(moi)->echelle_ = gtk_widget_get_scale_factor(GTK_WIDGET(widget));
}

void HoteGtk::sur_arret(GApplication*, gpointer moi) { static_cast<HoteGtk*>(moi)->boucle_quittee(); }

void HoteGtk::activer() {
  if (code_) return;
  if (fenetre_ == nullptr)
    construire();
  else
    fenetre_->ramener();
}

void HoteGtk::construire() {
  dossier_ = preparer_dossier_donnees(contexte_.identite.identifiant);
  vue_ = std::make_unique<VueWeb>(
      contexte_,
      RappelsVue{
          .page_neuve = [this] {
            if (coquille_) coquille_->oublier_page();
            sans_exception("the page's absence", [this] { coeur_.page_absente(); });
          },
          .processus_perdu = [this] { page_perdue(); },
          .glissement = [this](Glissement quoi, std::optional<std::pair<double, double>> point) {
            glissement(quoi, point);
          },
          .depot = [this](std::vector<std::filesystem::path> chemins, double x, double y) {
            sans_exception("the drop", [&] { coeur_.fichiers_deposes(std::move(chemins), x, y); });
          },
          .fermeture_automatisation = [this] {
            vue_fermee_ = true;
            terminer(0);
          },
      });
  fenetre_ = std::make_unique<Fenetre>(
      application_, contexte_.fenetre, *vue_,
      RappelsFenetre{
          .fermeture_demandee = [this] { demande_de_fermeture(); },
          .redimensionnee = [this](int l, int h) { redimensionnee(l, h); },
      });
  dialogues_.poser_parent(fenetre_->gtk());
  echelle_ = gtk_widget_get_scale_factor(vue_->widget());
  g_signal_connect(vue_->widget(), "notify::scale-factor", G_CALLBACK(sur_echelle), this);
  coquille_ = std::make_unique<Coquille>(contexte_, *fenetre_, *vue_);
  pont_ = std::make_unique<Pont>(contexte_.permissions, coeur_, *fenetre_, *coquille_);
  pont_->installer(vue_->contenu());
  installer_jalons_page(vue_->contenu());
  // The load starts the web process; it comes up while the window is shown (the view's own
  // drawing set-up), and the page's scripts and commands are in place before it starts.
  vue_->charger(adresse_page(contexte_.fenetre));
  fenetre_->montrer();
  commun::noter_jalon("fenetre");
  preparer();
}

// The core's setup routine, once, after the window exists and the page started loading, and
// before any command of the page is handled (the bridge holds them until then).
void HoteGtk::preparer() {
  std::optional<std::string> erreur;
  try {
    erreur = coeur_.preparer(*this, dossier_);
  } catch (const std::exception& e) {
    erreur = e.what();
  } catch (...) {
    erreur = "the setup failed";
  }
  if (erreur) {
    std::fprintf(stderr, "%s\n", erreur->c_str());
    terminer(1);
    return;
  }
  commun::noter_jalon("preparation");
  // The page is still loading: it will say when it is there to save the document.
  sans_exception("the page's absence", [this] { coeur_.page_absente(); });
  pont_->ouvrir();
  pont_ouvert_ = true;
}

// A close request is held back and put to the page, which must take it within the bound (its
// handler opens the question and returns); then the question waits for the user however long
// it takes. A page that never asked to hear of it (it did not load, or failed before it
// subscribed), or that does not take it in time (hung, or gone meanwhile), cannot ask: then the
// close ends the program. Once the end is under way, a close request changes nothing.
void HoteGtk::demande_de_fermeture() {
  if (code_) return;
  commun::noter_jalon("fermeture-demandee");
  if (!coquille_ || !coquille_->abonne(fermeture_demandee)) {
    terminer(0);
    return;
  }
  vue_->appeler_au_plus(*script_evenement(fermeture_demandee, "null"), attente_page_max,
                        [v = vivant_](FinAppel fin) {
                          if (fin != FinAppel::reponse && v->hote != nullptr) v->hote->page_sans_reponse();
                        });
}

// The page did not take a close request: the program ends without waiting for it again (what
// a phone changed that no page saved is still written by the exit event).
void HoteGtk::page_sans_reponse() {
  std::fprintf(stderr, "the page did not take the close request: the program ends\n");
  page_muette_ = true;
  terminer(0);
}

// The page's process ended without the program asking. The core's state is untouched: the
// page is loaded again and starts over from the document, as a reload does; what it held and
// had not yet sent is lost. A page that keeps dying gives way to a plain text.
void HoteGtk::page_perdue() {
  processus_page_perdu_ = true;
  if (code_ || page_abandonnee_) return;
  // What a phone changed and the page had not yet saved is kept, and so is what comes next.
  sans_exception("the page's absence", [this] { coeur_.page_absente(); });
  // The milestone tells the tests the very instant the rule counts.
  const std::int64_t maintenant = commun::monotone_ns();
  commun::noter_jalon("page-perdue", maintenant);
  if (fins_page_.noter(std::chrono::nanoseconds(maintenant)) == SuiteFinPage::recharger) {
    std::fprintf(stderr, "the page's process ended: the page is loaded again\n");
    // Not from inside the view's own signal.
    sur_la_boucle([](HoteGtk& h) { h.recharger_page(); }, true);
    return;
  }
  std::fprintf(stderr, "the page's process ended %d times within %lld s: no more reloads\n",
               fins_avant_abandon, static_cast<long long>(duree_des_fins.count()));
  page_abandonnee_ = true;
  fenetre_->remplacer_vue(texte_page_abandonnee);
}

void HoteGtk::recharger_page() {
  if (code_ || page_abandonnee_) return;
  processus_page_perdu_ = false;
  vue_->charger(adresse_page(contexte_.fenetre));
}

void HoteGtk::redimensionnee(int largeur, int hauteur) {
  emettre_interne(evenement_redimension, {{"height", hauteur}, {"width", largeur}});
}

void HoteGtk::glissement(Glissement quoi, std::optional<std::pair<double, double>> point) {
  static constexpr const char* types[] = {"enter", "over", "leave", "drop"};
  nlohmann::json charge = {{"type", types[static_cast<int>(quoi)]}};
  if (point) charge["position"] = {{"x", point->first}, {"y", point->second}};
  emettre_interne(evenement_glissement, charge);
}

// The host's own events go only to a page that listens to them. Events still reach the page
// while it sends what it holds before the end: a phone's change told then is in what it sends.
void HoteGtk::emettre_interne(std::string_view evenement, const nlohmann::json& charge) {
  if (coquille_ && !boucle_finie_ && !page_abandonnee_) coquille_->envoyer_a_la_page(evenement, charge);
}

void HoteGtk::emettre_ici(const std::string& script) {
  if (vue_ && !boucle_finie_ && !page_abandonnee_) vue_->executer(script);
}

bool HoteGtk::emettre(std::string_view evenement, std::string charge_json) {
  return emettre_si(evenement, std::move(charge_json), nullptr);
}

// The condition, when there is one, is asked on the event-loop thread in the same task that
// hands the script to the page: a command of the page that ran before it on that thread has
// already answered, and one that runs after it is answered after the page has the event.
bool HoteGtk::emettre_si(std::string_view evenement, std::string charge_json, std::function<bool()> encore) {
  if (fini_) return false;
  std::optional<std::string> script = script_evenement(evenement, charge_json);
  if (!script) return false;
  sur_la_boucle([s = std::move(*script), encore = std::move(encore)](HoteGtk& h) {
    if (!encore || encore()) h.emettre_ici(s);
  });
  return true;
}

void HoteGtk::quitter(int code) {
  if (fini_) return;
  sur_la_boucle([code](HoteGtk& h) { h.terminer(code); });
}

// The one way out: the first request sets the exit code; the page, when there is one, sends
// what it had not yet sent (a bounded wait), then the event loop ends and `executer` runs the
// core's exit event, which writes what a phone changed that no page saved.
void HoteGtk::terminer(int code) {
  if (code_) return;
  code_ = code;
  if (!pont_ouvert_ || page_abandonnee_ || processus_page_perdu_ || vue_fermee_ || page_muette_) {
    finir_boucle();
    return;
  }
  vue_->appeler_au_plus(corps_vider_page, attente_page_max, [v = vivant_](FinAppel) {
    if (v->hote != nullptr) v->hote->finir_boucle();
  });
}

void HoteGtk::finir_boucle() {
  if (boucle_finie_) return;
  commun::noter_jalon("boucle-finie");
  boucle_finie_ = true;
  g_application_quit(G_APPLICATION(application_));
}

// The event loop has ended (GApplication's shutdown, before GTK takes the windows down). When
// the program did not end it itself (GTK's session client quit the application: the desktop
// session ends), the end still goes the program's one way, as SIGTERM's does: the page sends
// what it holds, within the same bound, while this handler turns the loop.
void HoteGtk::boucle_quittee() {
  if (!boucle_finie_ && !code_)
    std::fprintf(stderr, "the application was asked to end from outside (the desktop session ends)\n");
  terminer(0);
  while (!boucle_finie_) g_main_context_iteration(nullptr, TRUE);
}

// A library ends the process (GDK's display is gone): GTK and the page are out of reach, so
// nothing here touches them; the askers of dialogs stop waiting, then the core's exit event
// (its output already dark: see fin_imposee.h) writes what no page saved and stops the
// listening. On the thread fin_imposee gives it.
void HoteGtk::avant_fin_imposee() {
  fini_ = true;
  dialogues_.abandonner();
  sans_exception("the exit event", [this] { coeur_.traiter_fin(); });
}

}  // namespace

int lancer(int argc, char** argv, const config::Contexte& contexte, std::unique_ptr<appli::Coeur> coeur) {
  int code = 0;
  {
    HoteGtk hote(contexte, *coeur);
    code = hote.executer(argc, argv);
    // The core goes first: its threads may use the host until they are stopped.
    coeur.reset();
  }
  return code;
}

}  // namespace plateforme
