// The analysis command and its task: the name checked, the analysis run on the blocking pool
// with its progress events, a failed job turned into its sentence, the open act corrected.
#include "commandes/analyse.h"

#include <array>
#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "analyse/analyse_json.h"
#include "appli/appli.h"
#include "son/dossier_musiques.h"
#include "son/musique.h"

namespace analyse {

// The pool's description of a failed job on one line: control characters become spaces.
std::string sur_une_ligne(std::string cause) {
  for (char& c : cause)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return cause;
}

void signaler_avancement(EtatAvancement& etat, const TacheAnalyse& tache, std::optional<double> avancement) {
  const Instant maintenant = tache.horloge();
  if (etat.dernier_envoi && maintenant - *etat.dernier_envoi < ECART_AVANCEMENT) return;
  etat.dernier_envoi = maintenant;
  nlohmann::json charge = nlohmann::json::object();
  charge["avancement"] = avancement && std::isfinite(*avancement) ? nlohmann::json(*avancement) : nlohmann::json();
  charge["musique"] = tache.musique;
  try {
    (void)tache.application->emettre("analyse", charge);
  } catch (const std::exception&) {
    // A failure to send is ignored.
  }
}

void corriger_duree_acte(appli::Appli& appli, std::string_view musique, double duree) {
  if (!(duree > 0)) return;
  auto acte = appli.acte_en_jeu.verrouiller();
  if (*acte && (*acte)->musique() == musique) (*acte)->poser_duree(duree);
}

son::OuEchec<Analyse> analyser_en_tache(appli::Appel& appel, const std::string& musique,
                                        const OuvreurMusique& ouvrir) {
  appli::Appli& appli = appel.appli();
  auto chemin = son::chemin_de_musique(appli.dossier_appli, musique);
  if (const std::string* refus = son::texte_echec(chemin)) return son::Echec{*refus};

  TacheAnalyse tache{appel.copie_poignee(), musique};
  // The job keeps its own share of the state: it may outlive the call.
  auto travail = [tache = std::move(tache), chemin = std::get<std::filesystem::path>(chemin), ouvrir,
                  etat_appli = appel.copie_poignee()->trouver_appli()] {
    EtatAvancement etat;
    const Avancement avancement = [&](std::optional<double> v) {
      if (etat_appli->fin_demandee) throw std::runtime_error("le programme s'arrête");
      signaler_avancement(etat, tache, v);
    };
    return calculer_analyse(chemin, avancement, ouvrir);
  };
  auto issue = appel.bloquer(std::move(travail));
  if (!issue.reussi()) return son::Echec{"Analyse interrompue (" + sur_une_ligne(issue.cause) + ")"};
  if (const auto* a = std::get_if<Analyse>(&*issue.valeur)) corriger_duree_acte(appli, musique, a->duree);
  return std::move(*issue.valeur);
}

son::OuEchec<Analyse> analyser_en_tache(appli::Appel& appel, const std::string& musique) {
  return analyser_en_tache(appel, musique, son::ouvrir_musique);
}

appli::Resultat analyser_musique(appli::Appel& appel) {
  (void)appel.appli();  // the state before the arguments, as every command
  const std::string musique = appel.arguments().texte("musique");
  auto issue = analyser_en_tache(appel, musique);
  if (const std::string* refus = son::texte_echec(issue)) return appli::Resultat::refus(*refus);
  return appli::Resultat::ecrit(ecrire_analyse(std::get<Analyse>(issue)));
}

std::span<const appli::Commande> commandes_analyse() {
  static constexpr std::array commandes = {
      appli::Commande{"analyser_musique", appli::Mode::AsynchroneBloquant, analyser_musique},
  };
  return commandes;
}

}  // namespace analyse
