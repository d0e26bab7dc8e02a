// Gathering the status snapshot: the evening, the listening status and the box state each
// under its own lock, then the open act and the engine held together, in that order.
#include "commandes/apercu.h"

#include "appli/appli.h"
#include "commandes/soiree_jeu.h"
#include "moteur/moteur_partage.h"
#include "sortie/etat_boitier.h"
#include "sortie/sortie_boitier.h"

namespace lampes {
namespace {

// No output at all (an engine-less start) sends nothing, like a start without a box.
sortie::EtatBoitier etat_boitier(appli::Appli& appli) {
  if (!appli.sortie_boitier) return sortie::EtatBoitier::sans();
  return sortie::cloner_etat_boitier(appli.sortie_boitier->partage->lire_etat());
}

appli::EtatSpectacle etat_spectacle(const appli::ActeEnJeu& acte, const moteur::Moteur& m) {
  const appli::LectureMusique l = acte.lecture();
  return {acte.id(), acte.nom(), acte.fin(), l.position, acte.duree(),
          !l.en_pause && l.son_en_attente, !l.son_en_attente, m.joue_un_acte()};
}

std::optional<RythmeApercu> rythme_apercu(const moteur::Moteur& m, std::optional<appli::EtatEcoute> ecoute) {
  const std::optional<moteur::EtatRythme>& r = m.rythme();
  if (!r) return std::nullopt;
  const bool pc = r->source == moteur::SourceRythme::pc;
  return RythmeApercu{pc ? "pc" : "telephone", r->battements, pc ? std::move(ecoute) : std::nullopt};
}

}  // namespace

Apercu construire_apercu(appli::Appli& appli) {
  Apercu a;
  a.soiree = soiree::soiree_en_cours(appli);
  std::optional<appli::EtatEcoute> ecoute = *appli.etat_ecoute->verrouiller();
  const sortie::EtatBoitier boitier = etat_boitier(appli);
  a.boitier = sortie::texte_etat_boitier(boitier);
  a.boitierCode = sortie::nom_etat_boitier(boitier);
  a.branche = a.boitierCode == "branche" || a.boitierCode == "reseau";

  const auto acte = appli.acte_en_jeu.verrouiller();
  const auto m = appli.moteur_salle->verrouiller();
  if (*acte) a.spectacle = etat_spectacle(**acte, *m);
  a.rythme = rythme_apercu(*m, std::move(ecoute));
  a.auRythme = a.rythme.has_value();
  a.eteint = m->eteint();
  a.lampes = m->lister_etats_lampes();
  a.rotations = rotations_apercu(m->rotations());
  a.strobe = m->strobe();
  return a;
}

}  // namespace lampes
