// Test helpers of the lamp commands.
#include "aide_salle.h"

#include <chrono>
#include <cstdio>
#include <future>

#include "programme/table_du_programme.h"
#include "commandes/ecoute.h"
#include "commun/canal.h"
#include "commun/temps.h"
#include "son/ecoute.h"
#include "lampes/bibliotheque_fiches.h"
#include "moteur/moteur_partage.h"
#include "moteur/reglage_json.h"
#include "sortie/catalogue.h"
#include "sortie/ports_serie.h"
#include "sortie/reseau_artnet.h"
#include "sortie/sortie_boitier.h"

namespace essai {

lampes::LampeLue lampe(std::string id, std::string profil, std::uint16_t adresse) {
  lampes::LampeLue l;
  l.id = std::move(id);
  // Reads `l.id`, because the parameter `id` has already been moved from.
  l.nom = "Lampe " + l.id;
  l.profil = std::move(profil);
  l.adresse = adresse;
  return l;
}

bool HoteSalle::emettre(std::string_view evenement, std::string charge_json) {
  return emettre_si(evenement, std::move(charge_json), nullptr);
}

// The condition is stored, not evaluated: it is judged when the events are read. The answer is
// therefore `true` even for an event that will be dropped later.
bool HoteSalle::emettre_si(std::string_view evenement, std::string charge_json, std::function<bool()> encore) {
  std::lock_guard g(verrou_);
  en_route_.push_back({std::string(evenement), std::move(charge_json), std::move(encore)});
  return true;
}

// Returns the whole history since the host was made, not just what is new. The conditions run with
// `verrou_` held, so a condition must not call back into this host: the mutex is not recursive.
std::vector<std::pair<std::string, std::string>> HoteSalle::evenements() {
  std::lock_guard g(verrou_);
  for (EnRoute& e : en_route_)
    if (!e.encore || e.encore()) evenements_.emplace_back(std::move(e.evenement), std::move(e.charge));
  // Empties the queue of dropped events too, so a condition that failed once is not asked again.
  en_route_.clear();
  return evenements_;
}

namespace {

// Ignores the engine and the time given, so its frames depend on `niveau` alone and a test can
// predict them.
class ActeNiveau final : public moteur::ActeEnCours {
 public:
  explicit ActeNiveau(double niveau) : niveau_(niveau) {}
  void calculer(moteur::Moteur&, double, moteur::Niveaux& n) override { n.fill(niveau_); }
  bool fait_de_trames() const override { return true; }
  void regler_volume(float) override {}

 private:
  double niveau_;
};

// A PC without USB serial ports.
class SansPorts final : public sortie::PortsSerie {
 public:
  std::vector<sortie::PortUsb> lister() override { return {}; }
  std::variant<std::unique_ptr<sortie::PortOuvert>, sortie::ErreurPort> ouvrir(const std::string&,
                                                                              std::uint32_t) override {
    return sortie::ErreurPort{sortie::ErreurPort::Sorte::SansAppareil, "absent"};
  }
};

}  // namespace

// The shared part is filled in completely before it is moved into the output, and `p` must not be
// used after that.
std::shared_ptr<sortie::SortieBoitier> sortie_sans_fil(sortie::ChoixBoitier garde,
                                                       std::optional<sortie::ChoixBoitier> essai) {
  auto p = std::make_shared<sortie::PartageSortie>();
  p->dossier = "/nulle-part";
  p->catalogue = std::make_shared<const sortie::Catalogue>(sortie::catalogue_integre());
  p->ports = std::make_shared<SansPorts>();
  p->reseau = std::make_shared<sortie::EtatReseau>(sortie::ReglageArtnet{sortie::ipv4_nulle, 6454, 6454});
  p->nomsFamilles = {"dmx-usb-pro", "art-net"};
  p->adresse_locale = [] { return std::optional<std::string>("192.168.1.20"); };
  p->choix.choixGarde = std::move(garde);
  p->choix.choixEssai = std::move(essai);
  auto s = std::make_shared<sortie::SortieBoitier>();
  s->partage = std::move(p);
  return s;
}

std::unique_ptr<moteur::ActeEnCours> acte_moteur(double niveau) { return std::make_unique<ActeNiveau>(niveau); }

Salle::Salle(std::vector<lampes::LampeLue> lampes, std::vector<lampes::LampeLue> retirees,
             std::filesystem::path dossier, std::shared_ptr<sortie::SortieBoitier> sortie,
             std::shared_ptr<son::Capture> capture) {
  appli::DepartAppli depart;
  depart.dossier_appli = std::move(dossier);
  depart.sortie_boitier = std::move(sortie);
  depart.bibliotheque = std::make_shared<const lampes::BibliothequeFiches>(lampes::construire_bibliotheque({}));
  // The clock captures its own share of `secondes_`, so it stays valid even if the engine outlives
  // the room. `aller_a` writes to the same number: `aller_a(2)` stores 102, and as the engine was
  // created at 100, `maintenant()` gives 2.
  depart.moteur_salle = std::make_shared<moteur::MoteurPartage>(
      moteur::creer_moteur(lampes, *depart.bibliotheque, {}, 1.0, [s = secondes_] { return *s; }));
  // Moved only here, because creating the engine above still reads `lampes`.
  depart.donnees.lampes = std::move(lampes);
  depart.donnees.lampesRetirees = std::move(retirees);
  if (capture) {
    auto [envoi, reception] = commun::canal<son::OrdreEcoute>();
    depart.etat_ecoute = std::make_shared<son::EtatEcoutePartage>();
    // Copied, not moved: the room keeps this sender to give the order to quit, and the thread
    // receives its own just below.
    depart.envoi_ecoute = envoi;
    son::lancer_fil_ecoute({std::move(reception), std::move(envoi), son::creer_lien_ecoute(application_),
                            depart.etat_ecoute, std::move(capture), commun::secondes_monotones,
                            [](std::string_view l) { std::fwrite(l.data(), 1, l.size(), stderr); }});
  }
  appli_ = std::make_shared<appli::Appli>(std::move(depart));
  application_->poser_hote(hote);
  application_->enregistrer(appli_);
  repartiteur_ = std::make_unique<appli::Repartiteur>(appli::table_du_programme(), application_);
}

// If the order to quit is accepted, waits for the thread's reply before the members it may use are
// destroyed. The wait is bounded to 15 s, so a stuck thread delays the end of a test without
// hanging it.
Salle::~Salle() {
  auto [envoi, attente] = commun::reponse_unique<std::monostate>();
  if (appli_ && appli_->envoi_ecoute.envoyer(son::Quitter{std::move(envoi)})) {
    std::monostate fin;
    attente.attendre_jusqu_a(fin, std::chrono::steady_clock::now() + std::chrono::seconds(15));
  }
}

Reponse Salle::appeler_attendu(std::string_view nom, const nlohmann::json& arguments, double delai) {
  // Shared with the callback because this method may return first: an answer that comes after the
  // delay still finds a live promise to fill.
  auto promesse = std::make_shared<std::promise<Reponse>>();
  auto futur = promesse->get_future();
  const bool connue = repartiteur_->repondre_commande(nom, arguments.dump(), [promesse](bool succes, std::string texte) {
    promesse->set_value(Reponse{succes, std::move(texte)});
  });
  if (!connue) return Reponse{false, "<commande inconnue>"};
  if (futur.wait_for(std::chrono::duration<double>(delai)) != std::future_status::ready)
    return Reponse{false, "<pas de réponse>"};
  return futur.get();
}

Reponse Salle::appeler(std::string_view nom, const nlohmann::json& arguments) {
  return appeler_texte(nom, arguments.dump());
}

// Takes raw text, so a test can also send arguments that are not valid JSON. The wait has no
// limit: a command that is taken but does not answer blocks here, which `appeler_attendu` avoids.
Reponse Salle::appeler_texte(std::string_view nom, std::string_view arguments_json) {
  auto promesse = std::make_shared<std::promise<Reponse>>();
  auto futur = promesse->get_future();
  const bool connue = repartiteur_->repondre_commande(nom, arguments_json, [promesse](bool succes, std::string texte) {
    promesse->set_value({succes, std::move(texte)});
  });
  if (!connue) return {false, "<commande inconnue>"};
  return futur.get();
}

moteur::Trame Salle::trame() {
  // Keeps the access to the engine for the whole computation; `maintenant()` reads the test's
  // clock and does not need the engine.
  auto m = moteur();
  return m->calculer_trame(maintenant());
}

void Salle::allumer() {
  const double debut = maintenant();
  // This access ends with the statement, before `trame()` takes its own in the loop.
  moteur()->eteindre(false);
  // Sixteen frames, from `debut` to `debut` + 1.5 s, both ends included. The clock is left at the
  // last one, so the caller's time has moved on by 1.5 s.
  for (int k = 0; k <= 15; ++k) {
    aller_a(debut + k * 0.1);
    trame();
  }
}

void Salle::ouvrir_acte(appli::LectureMusique lecture) {
  *appli_->acte_en_jeu.verrouiller() = std::make_unique<ActeEssai>("perso-1", "Valse", lecture);
}

void Salle::jouer_soiree(bool finie) {
  // Initialised by position, so these values depend on the order of the fields in `SoireeEnCours`.
  appli::SoireeEnCours e{"soiree-1", "Mariage", 1, 3, "morceau-2", "Deux", "Trois", finie};
  *appli_->soiree_en_jeu.verrouiller() = std::make_unique<SoireeEssai>(std::move(e));
}

moteur::Reglage reglage(moteur::Couleur couleur, float force) {
  moteur::Reglage r;
  r.allumee = true;
  r.couleur = couleur;
  r.force = force;
  return r;
}

nlohmann::json scene_en_json(const moteur::Scene& s) { return moteur::convertir_scene(s); }

}  // namespace essai
