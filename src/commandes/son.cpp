// Bodies of the sound commands: the music folder's listing, the music volume kept by the
// engine, the two dialog imports, and the import of the pending drop; plus the drop's
// reception and its announcement.
#include "commandes/son.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "appli/appli.h"
#include "commandes/document_sans_page.h"
#include "commun/json/lecture.h"
#include "son/depot.h"
#include "son/dossier_musiques.h"
#include "son/import_musiques.h"
#include "son/musique.h"

namespace son {
namespace {

using appli::Appel;
using appli::Commande;
using appli::Mode;
using appli::Resultat;

constexpr std::string_view sans_dialogue = "Les fenêtres de choix de fichiers ne sont pas disponibles.";

nlohmann::json en_json(const ProgressionCopie& p) {
  return {{"fait", p.fait},
          {"musique", p.musique ? nlohmann::json(*p.musique) : nlohmann::json(nullptr)},
          {"quoi", "copie"},
          {"total", p.total}};
}

// The progress of a job goes to the screen on "soiree"; a failed emission is ignored.
std::function<void(const ProgressionCopie&)> vers_ecran(std::shared_ptr<appli::Application> application) {
  return [application = std::move(application)](const ProgressionCopie& p) { application->emettre("soiree", en_json(p)); };
}

appli::DialoguesFichiers::Demande demande_musique(std::string titre, bool plusieurs) {
  return {std::move(titre), nom_filtre_musique, extensions_filtre_musique(), plusieurs};
}

// `musiques`: the music names of the folder, sorted.
Resultat musiques(Appel& appel) { return nlohmann::json(lister_musiques(appel.appli().dossier_appli)); }

// `volume`: the music volume kept by the engine, from a percentage; the page's volume is from now
// on the latest, whatever a phone set before. The document held takes it at once, as the page's
// save will hold it.
Resultat volume(Appel& appel) {
  appli::Appli& a = appel.appli();
  const double valeur = appel.arguments().reel("valeur");
  const float dans_le_document = appel.arguments().record("valeur", json::lire_f32);
  const double v = std::min(1.0, std::max(0.0, valeur / 100.0));
  donnees::changement_de_la_page(a, donnees::Sorte::volume, [&](donnees::Donnees& d) {
    a.moteur_salle->verrouiller()->regler_volume(v);
    d.volume = dans_le_document;
    return true;
  });
  return {};
}

// `choisir_musique`: one file chosen, copied, checked.
Resultat choisir_musique(Appel& appel) {
  appli::Appli& a = appel.appli();
  const auto choix = appel.poignee().choisir_fichiers(demande_musique("Choisir une musique", false));
  if (!choix.montre) return Resultat::refus(std::string(sans_dialogue));
  if (!choix.entrees || choix.entrees->empty()) return nlohmann::json(nullptr);
  const auto& entree = choix.entrees->front();
  if (!entree.chemin) return Resultat::refus("Musique introuvable (" + entree.cause + ")");
  auto copie = copier_musique(a.dossier_appli, *entree.chemin);
  if (auto* e = std::get_if<Echec>(&copie)) return Resultat::refus(e->texte);
  const std::string nom = std::get<std::string>(std::move(copie));
  auto duree = duree_musique(dossier_musiques(a.dossier_appli) / nom);
  if (auto* e = std::get_if<Echec>(&duree)) return Resultat::refus(e->texte);
  return nlohmann::json(nom);
}

// Runs the import job on the blocking pool and turns its outcome into the command's.
template <class F>
Resultat importer(Appel& appel, std::vector<std::filesystem::path> chemins, bool controle, F reponse) {
  const std::filesystem::path dossier = appel.appli().dossier_appli;
  auto progression = vers_ecran(appel.copie_poignee());
  auto issue = appel.bloquer([dossier, chemins = std::move(chemins), controle, progression] {
    return importer_musiques(progression, dossier, chemins, controle);
  });
  if (!issue.reussi()) return Resultat::refus("Copie des musiques interrompue (" + issue.cause + ")");
  if (auto* e = std::get_if<Echec>(&*issue.valeur)) return Resultat::refus(e->texte);
  return reponse(std::get<ResultatImport>(std::move(*issue.valeur)));
}

// `choisir_musiques`: several files chosen (300 at most), copied without the read check.
Resultat choisir_musiques(Appel& appel) {
  appel.appli();
  const auto choix = appel.poignee().choisir_fichiers(demande_musique("Ajouter des musiques", true));
  if (!choix.montre) return Resultat::refus(std::string(sans_dialogue));
  if (!choix.entrees) return nlohmann::json::array();
  std::vector<std::filesystem::path> chemins;
  for (const auto& e : *choix.entrees)
    if (e.chemin && chemins.size() < maximum_depot) chemins.push_back(*e.chemin);
  return importer(appel, std::move(chemins), false,
                  [](ResultatImport r) { return Resultat(nlohmann::json(std::move(r.copiees))); });
}

// `importer_deposees`: the pending drop, if it is still that one, copied with the read check.
Resultat importer_deposees(Appel& appel) {
  appli::Appli& a = appel.appli();
  const std::uint32_t numero = appel.arguments().compte_32("depot");
  auto chemins = depot_accepte(a.depot_en_attente, numero, std::chrono::steady_clock::now());
  if (!chemins) return Resultat::refus(refus_depot_ancien);
  return importer(appel, std::move(*chemins), true, [](ResultatImport r) {
    return Resultat(nlohmann::json{{"musiques", std::move(r.copiees)}, {"refusees", std::move(r.refusees)}});
  });
}

constexpr std::array kCommandes = {
    Commande{"musiques", Mode::Synchrone, musiques},
    Commande{"volume", Mode::Synchrone, volume},
    Commande{"choisir_musique", Mode::Asynchrone, choisir_musique},
    Commande{"choisir_musiques", Mode::AsynchroneBloquant, choisir_musiques},
    Commande{"importer_deposees", Mode::AsynchroneBloquant, importer_deposees},
};

nlohmann::json reel_ou_nul(const std::optional<double>& v) { return v ? nlohmann::json(*v) : nlohmann::json(nullptr); }

}  // namespace

std::span<const Commande> commandes_son() { return kCommandes; }

void recevoir_depot_appli(const std::shared_ptr<appli::Application>& application,
                          const std::vector<std::filesystem::path>& chemins, double x, double y) {
  auto appli = application->trouver_appli();
  if (!appli) return;
  const double echelle = application->facteur_echelle();
  const Depot d = recevoir_depot(chemins, x, y, echelle, appli->compteur_depots, appli->depot_en_attente,
                                 std::chrono::steady_clock::now());
  application->emettre("musiques-deposees", {{"depot", d.depot},
                                             {"musiques", d.musiques},
                                             {"refusees", d.refusees},
                                             {"x", reel_ou_nul(d.x)},
                                             {"y", reel_ou_nul(d.y)}});
}

}  // namespace son
