// The stage of the show's command tests.
#include "aide_theatre.h"

#include <future>

#include "appli/acte_ouvert_en_jeu.h"
#include "lampes/bibliotheque_fiches.h"
#include "moteur/moteur.h"
#include "moteur/moteur_partage.h"
#include "moteur/reglage_json.h"
#include "plateforme/sortie_audio_pulse.h"
#include "programme/table_du_programme.h"
#include "son/dossier_musiques.h"
#include "son/sortie_son.h"

namespace essai {

bool HoteTheatre::emettre(std::string_view evenement, std::string charge_json) {
  std::lock_guard g(verrou_);
  evenements_.emplace_back(std::string(evenement), std::move(charge_json));
  return true;
}

std::vector<std::pair<std::string, std::string>> HoteTheatre::evenements() {
  std::lock_guard g(verrou_);
  // A copy made under the lock, so the test can go through it while further events are being
  // added.
  return evenements_;
}

// Only notes the code: the test process goes on, and the test can check which exits were asked
// for.
void HoteTheatre::quitter(int code) {
  std::lock_guard g(verrou_);
  codes_de_sortie_.push_back(code);
}

std::vector<int> HoteTheatre::codes_de_sortie() {
  std::lock_guard g(verrou_);
  return codes_de_sortie_;
}

namespace {

lampes::LampeLue lampe_rgb(std::string id, std::uint16_t adresse) {
  lampes::LampeLue l;
  l.id = std::move(id);
  // Reads `l.id`, as `id` has already been moved from.
  l.nom = "Lampe " + l.id;
  l.profil = "rgb3";
  l.adresse = adresse;
  return l;
}

}  // namespace

Theatre::Theatre(const DemonPulse* demon) {
  appli::DepartAppli depart;
  depart.dossier_appli = dossier_.chemin();
  depart.bibliotheque = std::make_shared<const lampes::BibliothequeFiches>(lampes::construire_bibliotheque({}));
  // Two lamps three channels apart, at 1 and 4: tests name them "l1" and "l2", and `octets` reads
  // their bytes by these addresses.
  const std::vector<lampes::LampeLue> lampes = {lampe_rgb("l1", 1), lampe_rgb("l2", 4)};
  // The engine's clock reads the value behind `secondes_` on each call instead of the system's
  // time, so a test decides when time passes.
  depart.moteur_salle = std::make_shared<moteur::MoteurPartage>(
      moteur::creer_moteur(lampes, *depart.bibliotheque, {}, 1.0, [s = secondes_] { return *s; }));
  depart.donnees.lampes = lampes;
  // Without a demon, no audio output is started and the link keeps its default value.
  if (demon != nullptr) depart.lien_sortie_son = son::demarrer_sortie_son(std::make_shared<plateforme::SystemeAudioPulse>());
  appli_ = std::make_shared<appli::Appli>(std::move(depart));
  // The host is set before the application is registered, and the dispatcher is built last, on an
  // application that is already complete.
  application_->poser_hote(hote);
  application_->enregistrer(appli_);
  repartiteur_ = std::make_unique<appli::Repartiteur>(appli::table_du_programme(), application_);
}

Theatre::~Theatre() {
  // The open act's and the rehearsal's music, and an evening's piece opened ahead, are released
  // before the audio output they play on.
  *appli_->soiree_en_jeu.verrouiller() = nullptr;
  *appli_->acte_en_jeu.verrouiller() = nullptr;
  *appli_->repetition.verrouiller() = nullptr;
  appli_->moteur_salle->verrouiller()->lacher_acte();
}

Appelee Theatre::appeler(std::string_view nom, const nlohmann::json& arguments) {
  return appeler_texte(nom, arguments.dump());
}

// Takes the arguments as raw text, so a test can also send what `appeler` could never produce,
// such as broken JSON.
Appelee Theatre::appeler_texte(std::string_view nom, std::string_view arguments_json) {
  auto promesse = std::make_shared<std::promise<Appelee>>();
  auto futur = promesse->get_future();
  const bool connue = repartiteur_->repondre_commande(nom, arguments_json, [promesse](bool succes, std::string t) {
    promesse->set_value({succes, std::move(t)});
  });
  // Returns before the wait below, which would have no answer to wait for.
  if (!connue) return {false, "<commande inconnue>"};
  return futur.get();
}

void Theatre::poser_musique(const std::string& nom, int secondes) {
  std::filesystem::create_directories(son::dossier_musiques(dossier()));
  ecrire_tonalites(son::dossier_musiques(dossier()) / nom, secondes);
}

void Theatre::poser_fichier(const std::string& nom, std::string_view texte) {
  // Made from the full path, so `nom` may itself hold a subfolder.
  std::filesystem::create_directories((actes() / nom).parent_path());
  ::ecrire(actes() / nom, texte);
}

moteur::Trame Theatre::trame() {
  // The lock is held while the frame is computed, so no other holder can change the engine
  // halfway.
  auto m = appli_->moteur_salle->verrouiller();
  return m->calculer_trame(maintenant());
}

double Theatre::position() {
  auto slot = appli_->acte_en_jeu.verrouiller();
  // -1 means that no act is open, which a test can tell from an act standing at 0.
  return *slot ? (*slot)->lecture().position : -1;
}

bool Theatre::en_pause() {
  auto slot = appli_->acte_en_jeu.verrouiller();
  // False both when the act is playing and when none is open.
  return *slot && (*slot)->lecture().en_pause;
}

std::vector<std::uint8_t> octets(const moteur::Trame& t, std::size_t premier, std::size_t n) {
  // `premier` counts from 1, like lamp addresses: `octets(t, 4, 3)` gives t[3] to t[5], the three
  // channels from the address of "l2". The range must lie within the frame, as nothing checks it
  // here.
  return std::vector<std::uint8_t>(t.begin() + static_cast<long>(premier) - 1,
                                   t.begin() + static_cast<long>(premier + n) - 1);
}

// Both lamps are on at force 100 and differ only by colour. The keys must match the ids of the
// lamps set up in `Theatre`.
nlohmann::json scene_json(std::array<std::uint8_t, 4> lampe1, std::array<std::uint8_t, 4> lampe2) {
  const auto reglage = [](std::array<std::uint8_t, 4> c) {
    moteur::Reglage r;
    r.allumee = true;
    r.couleur = c;
    r.force = 100;
    return moteur::convertir_reglage(r);
  };
  return {{"l1", reglage(lampe1)}, {"l2", reglage(lampe2)}};
}

}  // namespace essai
