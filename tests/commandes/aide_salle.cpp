// Test helpers of the lamp commands.
#include "aide_salle.h"

#include <future>

#include "programme/table_du_programme.h"
#include "lampes/bibliotheque_fiches.h"
#include "moteur/moteur_partage.h"
#include "moteur/reglage_json.h"

namespace essai {

lampes::LampeLue lampe(std::string id, std::string profil, std::uint16_t adresse) {
  lampes::LampeLue l;
  l.id = std::move(id);
  l.nom = "Lampe " + l.id;
  l.profil = std::move(profil);
  l.adresse = adresse;
  return l;
}

bool HoteSalle::emettre(std::string_view evenement, std::string charge_json) {
  std::lock_guard g(verrou_);
  evenements_.emplace_back(std::string(evenement), std::move(charge_json));
  return true;
}

std::vector<std::pair<std::string, std::string>> HoteSalle::evenements() {
  std::lock_guard g(verrou_);
  return evenements_;
}

namespace {

class ActeNiveau final : public moteur::ActeEnCours {
 public:
  explicit ActeNiveau(double niveau) : niveau_(niveau) {}
  void calculer(moteur::Moteur&, double, moteur::Niveaux& n) override { n.fill(niveau_); }
  bool fait_de_trames() const override { return true; }
  void regler_volume(float) override {}

 private:
  double niveau_;
};

}  // namespace

std::unique_ptr<moteur::ActeEnCours> acte_moteur(double niveau) { return std::make_unique<ActeNiveau>(niveau); }

Salle::Salle(std::vector<lampes::LampeLue> lampes, std::vector<lampes::LampeLue> retirees,
             std::filesystem::path dossier) {
  appli::DepartAppli depart;
  depart.dossier_appli = std::move(dossier);
  depart.bibliotheque = std::make_shared<const lampes::BibliothequeFiches>(lampes::construire_bibliotheque({}));
  depart.moteur_salle = std::make_shared<moteur::MoteurPartage>(
      moteur::creer_moteur(lampes, *depart.bibliotheque, {}, 1.0, [s = secondes_] { return *s; }));
  depart.donnees.lampes = std::move(lampes);
  depart.donnees.lampesRetirees = std::move(retirees);
  appli_ = std::make_shared<appli::Appli>(std::move(depart));
  application_->poser_hote(hote);
  application_->enregistrer(appli_);
  repartiteur_ = std::make_unique<appli::Repartiteur>(appli::table_du_programme(), application_);
}

Reponse Salle::appeler(std::string_view nom, const nlohmann::json& arguments) {
  return appeler_texte(nom, arguments.dump());
}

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
  auto m = moteur();
  return m->calculer_trame(maintenant());
}

void Salle::allumer() {
  const double debut = maintenant();
  moteur()->eteindre(false);
  for (int k = 0; k <= 15; ++k) {
    aller_a(debut + k * 0.1);
    trame();
  }
}

void Salle::ouvrir_acte(appli::LectureMusique lecture) {
  *appli_->acte_en_jeu.verrouiller() = std::make_unique<ActeEssai>("perso-1", "Valse", lecture);
}

void Salle::jouer_soiree(bool finie) {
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
