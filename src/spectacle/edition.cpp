// Deciding and writing a change of a hand-made act. Lanes and cue marks are compared field by
// field, reals as numbers (their records' equality).
#include "spectacle/edition.h"

#include <utility>

#include "commun/texte.h"
#include "spectacle/fichier_acte.h"

namespace spectacle {

namespace {

// Lanes in force may not change: newer, partly understood or held.
bool voies_figees(EtatPistes etat) { return etat >= EtatPistes::plusRecent; }

}  // namespace

std::string refus_voies_figees(EtatPistes etat) {
  switch (etat) {
    case EtatPistes::plusRecent: return kPistesPlusRecentes;
    case EtatPistes::enPartie: return kPistesEnPartie;
    default: return kPistesTenuesRefus;
  }
}

std::string nom_nettoye(const std::string& recu, const std::string& ancien) {
  std::string nom = commun::couper_texte(recu, 60);
  return nom.empty() ? ancien : nom;
}

bool voies_ouvertes_en_vigueur(EtatPistes fichier) {
  return fichier == EtatPistes::illisible || fichier == EtatPistes::tenu;
}

std::variant<Changement, std::string> decider_changement(const Acte& acte, Modification m, const PistesLues& fichier,
                                                         std::optional<VoiesOuvertes> ouvertes) {
  const bool prendre_ouvertes = ouvertes && voies_ouvertes_en_vigueur(fichier.etat);
  Changement c;
  c.etat = prendre_ouvertes ? ouvertes->etat : fichier.etat;
  if (!m.voies) {
    c.voies = prendre_ouvertes ? std::move(ouvertes->voies) : fichier.voies;
  } else {
    if (fichier.etat == EtatPistes::tenu) return std::string(kPistesTenuesRefus);
    if (voies_figees(c.etat)) return refus_voies_figees(c.etat);
    c.voies = std::move(*m.voies);
    normaliser_voies(c.voies);
    if (auto refus = verifier_taille_voies(c.voies)) return *refus;
  }
  c.ecrire_voies = fichier.etat != EtatPistes::tenu && !voies_figees(c.etat) && c.voies != fichier.voies;

  const std::string nom = m.nom ? nom_nettoye(*m.nom, acte.nom) : acte.nom;
  c.renomme = nom != acte.nom;
  std::vector<Repere> reperes = m.reperes ? std::move(*m.reperes) : acte.reperes;
  normaliser_reperes(reperes);
  c.ecrire_acte = c.renomme || (m.reperes && reperes != acte.reperes);
  c.acte = copier_acte(acte);
  c.acte.nom = nom;
  c.acte.reperes = std::move(reperes);
  return c;
}

std::optional<std::string> enregistrer_changement(const std::filesystem::path& dossier, const Changement& c,
                                                  std::string_view deja_compris) {
  if (c.ecrire_acte)
    if (auto refus = ecrire_acte(dossier, c.acte)) return refus;
  if (c.ecrire_voies)
    if (auto refus = ecrire_pistes(dossier, c.acte.id, c.voies, deja_compris)) return refus;
  return std::nullopt;
}

}  // namespace spectacle
