// Preparing an act.
#include "spectacle/acte_prepare.h"

#include "commun/fichiers.h"
#include "son/dossier_musiques.h"
#include "spectacle/dossier_actes.h"

namespace spectacle {

namespace {

std::string phrase_musique_absente(const std::string& nom) {
  return "La musique de cet acte n'est pas sur ce PC (" + nom + ") : remettez-la dans le dossier des musiques.";
}

// The stored music name joined to the music folder, only when it is a bare name there: an
// absolute name or one with a separator would lead out of the folder.
std::optional<std::filesystem::path> chemin_musique(const std::filesystem::path& dossier, const std::string& nom) {
  if (!commun::composant_sur(nom) || nom.find(':') != std::string::npos) return std::nullopt;
  return son::dossier_musiques(dossier) / nom;
}

}  // namespace

std::variant<Preparation, std::string> preparer_acte(const std::filesystem::path& dossier, std::string_view id,
                                                     const OuvrirMusique& ouvrir,
                                                     const VoiesDeLActeOuvert& voies_ouvertes) {
  std::optional<Acte> trouve = trouver_acte(dossier, id);
  if (!trouve) return std::string("Cet acte est introuvable.");
  Acte acte = std::move(*trouve);

  const std::optional<std::filesystem::path> chemin = chemin_musique(dossier, acte.musique);
  if (!chemin) return phrase_musique_absente(acte.musique);
  son::OuEchec<son::MusiqueOuverte> musique = ouvrir(*chemin);
  if (const std::string* echec = son::texte_echec(musique)) return *echec;
  son::MusiqueOuverte ouverte = std::move(std::get<son::MusiqueOuverte>(musique));
  if (ouverte.duree) acte.duree = *ouverte.duree;

  Preparation p;
  std::optional<std::string> avis;
  if (acte.aLaMain) {
    normaliser_reperes(acte.reperes);
    PistesLues lues = lire_pistes(dossier, acte.id);
    if (lues.etat == EtatPistes::tenu) {
      if (std::optional<VoiesOuvertes> o = voies_ouvertes(acte.id)) {
        lues.voies = std::move(o->voies);
        lues.etat = o->etat;
        lues.avis.reset();
      }
    }
    p.prepare.contenu = preparer_contenu_acte(acte.reperes, lues.voies);
    p.prepare.voies = std::move(lues.voies);
    p.prepare.etatPistes = lues.etat;
    avis = std::move(lues.avis);
  } else {
    std::variant<std::shared_ptr<const TablePas>, std::string> trames = lire_trames(dossier, acte.id);
    if (auto* phrase = std::get_if<std::string>(&trames)) return std::move(*phrase);
    p.prepare.contenu = ContenuActe::de_trames(std::move(std::get<std::shared_ptr<const TablePas>>(trames)));
  }
  p.prepare.acte = copier_acte(acte);
  p.prepare.sortie = std::move(ouverte.puits);
  p.ouvert = completer_acte_ouvert(std::move(acte), p.prepare.voies, p.prepare.etatPistes, std::move(avis));
  return p;
}

}  // namespace spectacle
