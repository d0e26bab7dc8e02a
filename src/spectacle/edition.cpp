// Deciding and writing a change of a hand-made act. Lanes and cue marks are compared field by
// field, reals as numbers (their records' equality).
#include "spectacle/edition.h"

#include <utility>

#include "commun/texte.h"
#include "commun/tout_ou_rien.h"
#include "spectacle/fichier_acte.h"

namespace spectacle {

namespace {

// Lanes in force may not change: newer, partly understood or held.
bool voies_figees(EtatPistes etat) { return etat >= EtatPistes::plusRecent; }

}  // namespace

// The default serves `tenu`; callers ask only once the state is known to be frozen.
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
  // With a held file and an open act read as `lu`, the state in force is `lu`.
  c.etat = prendre_ouvertes ? ouvertes->etat : fichier.etat;
  if (!m.voies) {
    c.voies = prendre_ouvertes ? std::move(ouvertes->voies) : fichier.voies;
  } else {
    // Tested on the file itself, since the open act's state may have replaced `tenu` in `c.etat`
    // and the next test would then let the lanes through.
    if (fichier.etat == EtatPistes::tenu) return std::string(kPistesTenuesRefus);
    if (voies_figees(c.etat)) return refus_voies_figees(c.etat);
    c.voies = std::move(*m.voies);
    // Cleaning comes first, so the size check and the comparison below see the lanes as they would
    // be written.
    normaliser_voies(c.voies);
    if (auto refus = verifier_taille_voies(c.voies)) return *refus;
  }
  // Compares with the file, not with the open act. If the file is `illisible` and the open act's
  // lanes differ from what it gave, a change of name alone also writes those lanes.
  c.ecrire_voies = fichier.etat != EtatPistes::tenu && !voies_figees(c.etat) && c.voies != fichier.voies;

  const std::string nom = m.nom ? nom_nettoye(*m.nom, acte.nom) : acte.nom;
  c.renomme = nom != acte.nom;
  std::vector<Repere> reperes = m.reperes ? std::move(*m.reperes) : acte.reperes;
  normaliser_reperes(reperes);
  // Marks altered only by the cleaning do not cause a write, but a change of name writes the
  // cleaned marks along with it.
  c.ecrire_acte = c.renomme || (m.reperes && reperes != acte.reperes);
  c.acte = copier_acte(acte);
  c.acte.nom = nom;
  c.acte.reperes = std::move(reperes);
  return c;
}

std::optional<std::string> enregistrer_changement(const std::filesystem::path& dossier, const Changement& c,
                                                  std::string_view deja_compris) {
  commun::ToutOuRien changement(dossier);
  return enregistrer_changement(changement, dossier, c, deja_compris);
}

std::optional<std::string> enregistrer_changement(commun::ToutOuRien& changement, const std::filesystem::path& dossier,
                                                  const Changement& c, std::string_view deja_compris,
                                                  const Joindre& joindre) {
  std::optional<std::size_t> indice_acte;
  if (c.ecrire_acte) {
    // Noted before planning, so it is the index the act file will take; a failure reported at that
    // index is then the act's.
    indice_acte = changement.taille();
    if (auto refus = prevoir_acte(changement, dossier, c.acte)) return refus;
  }
  // A refused or failed lanes file leaves the act file to be written alone.
  std::optional<std::string> refus_voies;
  if (c.ecrire_voies) refus_voies = prevoir_pistes(changement, dossier, c.acte.id, c.voies, deja_compris);
  // Splits the plan: with an empty change at the start and both files planned, the act is 0, the
  // lanes 1 and `joints` 2, so joined files start at 2.
  const std::size_t joints = changement.taille();
  if (!refus_voies && joindre)
    if (auto refus = joindre(changement); refus && joints > 0) return refus;
  if (auto echec = changement.valider()) {
    // Tested before the indexes, because a change kept waiting has its own sentence whichever file
    // stopped it.
    if (echec->garde) return changement_garde_acte(echec->cause);
    if (indice_acte && echec->indice == *indice_acte) return echec_enregistrement_acte(echec->cause);
    if (echec->indice < joints) return echec_enregistrement_pistes(echec->cause);
  }
  // Nothing when the lanes were accepted or not to be written; otherwise their refusal, given only
  // after the act file has had its chance to be written.
  return refus_voies;
}

}  // namespace spectacle
