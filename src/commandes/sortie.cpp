// Bodies of the box commands: arguments read, the output handle taken from `Appli`, the
// answer written (the box description keeps its keys in their declared order).
#include "commandes/sortie.h"

#include <algorithm>
#include <array>

#include "appli/appli.h"
#include "appli/garde_lampes.h"
#include "lampes/bibliotheque_fiches.h"
#include "sortie/commandes_boitier.h"

namespace sortie {
namespace {

using appli::Appel;
using appli::Commande;
using appli::Mode;
using appli::Resultat;

ChoixBoitier lire_choix(const json::Valeur& v) { return lire_choix_boitier(v); }

// The output handle; it exists from the setup on whenever an engine feeds it.
PartageSortie* partage_de(Appel& appel) {
  const auto& sortie = appel.appli().sortie_boitier;
  return sortie ? sortie->partage.get() : nullptr;
}

constexpr std::string_view phrase_sans_sortie = "La sortie DMX n'est pas démarrée.";

// The refusal while a playing act or evening holds the lamps.
std::optional<std::string> garde_lampes(Appel& appel) { return appli::refus_lampes_gardees(appel.appli()); }

// The lamp of the light test as the diagnosis names it: one of the document's lamps (not the
// removed ones) and its type in the library, read with the document locked.
LampeEssai lampe_de_l_essai(appli::Appli& appli, std::string_view id) {
  const auto document = appli.donnees_courantes.verrouiller();
  const auto& lampes = document->lampes;
  const auto lampe = std::find_if(lampes.begin(), lampes.end(), [&](const auto& l) { return l.id == id; });
  if (lampe == lampes.end()) return {};
  LampeEssai essai{LampeEssai::Trouvee::SansFiche, lampe->profil, lampe->adresse};
  const lampes::BibliothequePartagee bibliotheque = appli::bibliotheque_courante(appli);
  const lampes::FichePartagee fiche = bibliotheque ? lampes::trouver_fiche(*bibliotheque, lampe->profil) : nullptr;
  if (!fiche) return essai;
  essai.trouvee = LampeEssai::Trouvee::Oui;
  essai.marque = fiche->profil.marque;
  essai.nom = fiche->profil.nom;
  essai.canaux = fiche->profil.canaux.size();
  return essai;
}

Resultat repondre_vue(const std::variant<VueBoitier, Refus>& r) {
  if (auto* refus = std::get_if<Refus>(&r)) return Resultat::refus(refus->phrase);
  return Resultat::ecrit(ecrire_vue_boitier(std::get<VueBoitier>(r)));
}

Resultat etat(Appel& appel) {
  PartageSortie* p = partage_de(appel);
  if (!p) return Resultat::refus(std::string(phrase_sans_sortie));
  return Resultat::ecrit(ecrire_vue_boitier(decrire_boitier(*p)));
}

Resultat essayer(Appel& appel) {
  PartageSortie* p = partage_de(appel);
  auto choix = appel.arguments().record_optionnel("choix", lire_choix);
  if (!p) return Resultat::refus(std::string(phrase_sans_sortie));
  return repondre_vue(boitier_essayer(*p, std::move(choix), garde_lampes(appel)));
}

Resultat choisir(Appel& appel) {
  PartageSortie* p = partage_de(appel);
  auto choix = appel.arguments().record("choix", lire_choix);
  if (!p) return Resultat::refus(std::string(phrase_sans_sortie));
  return repondre_vue(boitier_choisir(*p, std::move(choix), garde_lampes(appel)));
}

Resultat catalogue(Appel& appel) {
  PartageSortie* p = partage_de(appel);
  return boitier_catalogue(p ? *p->catalogue : catalogue_integre());
}

Resultat reseau(Appel& appel) {
  PartageSortie* p = partage_de(appel);
  if (!p) return Resultat::refus(std::string(phrase_sans_sortie));
  return Resultat::ecrit(boitier_reseau(*p));
}

Resultat resume(Appel& appel) {
  PartageSortie* p = partage_de(appel);
  auto lampe = appel.arguments().texte_optionnel("lampe");
  if (!p) return Resultat::refus(std::string(phrase_sans_sortie));
  std::optional<LampeEssai> essai;
  if (lampe) essai = lampe_de_l_essai(appel.appli(), *lampe);
  return nlohmann::json(boitier_resume(*p, essai));
}

constexpr std::array kCommandes = {
    Commande{"boitier_etat", Mode::Synchrone, etat},
    Commande{"boitier_essayer", Mode::Synchrone, essayer},
    Commande{"boitier_choisir", Mode::Synchrone, choisir},
    Commande{"boitier_catalogue", Mode::Synchrone, catalogue},
    Commande{"boitier_reseau", Mode::Synchrone, reseau},
    Commande{"boitier_resume", Mode::Synchrone, resume},
};

}  // namespace

std::span<const Commande> commandes_sortie() { return kCommandes; }

}  // namespace sortie
