// Preparing an act.
#include "spectacle/acte_prepare.h"

#include "son/dossier_musiques.h"
#include "spectacle/dossier_actes.h"

namespace spectacle {

namespace {

std::string phrase_musique_absente(const std::string& nom) {
  return "La musique de cet acte n'est pas sur ce PC (" + nom + ") : remettez-la dans le dossier des musiques.";
}

}  // namespace

// Each failure returns its sentence at once, and the music opened so far is held only by locals,
// so an early return lets go of it.
std::variant<Preparation, std::string> preparer_acte(const std::filesystem::path& dossier, std::string_view id,
                                                     const OuvrirMusique& ouvrir,
                                                     const VoiesDeLActeOuvert& voies_ouvertes) {
  std::optional<Acte> trouve = trouver_acte(dossier, id);
  if (!trouve) return std::string("Cet acte est introuvable.");
  Acte acte = std::move(*trouve);

  // The stored name goes through the music folder's check: a name with a separator would
  // lead out of the folder.
  const son::OuEchec<std::filesystem::path> chemin = son::chemin_de_musique(dossier, acte.musique);
  // The check's own sentence is dropped for one that names the music as the act stores it.
  if (son::texte_echec(chemin)) return phrase_musique_absente(acte.musique);
  son::OuEchec<son::MusiqueOuverte> musique = ouvrir(std::get<std::filesystem::path>(chemin));
  if (const std::string* echec = son::texte_echec(musique)) return *echec;
  son::MusiqueOuverte ouverte = std::move(std::get<son::MusiqueOuverte>(musique));
  // When the opener gives no length, the one stored in the act stays.
  if (ouverte.duree) acte.duree = *ouverte.duree;

  Preparation p;
  std::optional<std::string> avis;
  if (acte.aLaMain) {
    // Cleaned before the marks are handed out, so the content, the prepared act and the open act
    // all get the same list.
    normaliser_reperes(acte.reperes);
    PistesLues lues = lire_pistes(dossier, acte.id);
    if (lues.etat == EtatPistes::tenu) {
      // When the callback gives nothing, the lanes, the state `tenu` and the notice stay as the
      // file reading left them.
      if (std::optional<VoiesOuvertes> o = voies_ouvertes(acte.id)) {
        lues.voies = std::move(o->voies);
        lues.etat = o->etat;
        lues.avis.reset();
      }
    }
    // The content receives its own copies; the lanes may only be moved from on the next line,
    // after this call.
    p.prepare.contenu = preparer_contenu_acte(acte.reperes, lues.voies);
    p.prepare.voies = std::move(lues.voies);
    p.prepare.etatPistes = lues.etat;
    avis = std::move(lues.avis);
  } else {
    std::variant<std::shared_ptr<const TablePas>, std::string> trames = lire_trames(dossier, acte.id);
    if (auto* phrase = std::get_if<std::string>(&trames)) return std::move(*phrase);
    p.prepare.contenu = ContenuActe::de_trames(std::move(std::get<std::shared_ptr<const TablePas>>(trames)));
  }
  // Copied here because `acte` is moved into the open act two lines below.
  p.prepare.acte = copier_acte(acte);
  p.prepare.sortie = std::move(ouverte.puits);
  p.ouvert = completer_acte_ouvert(std::move(acte), p.prepare.voies, p.prepare.etatPistes, std::move(avis));
  return p;
}

}  // namespace spectacle
