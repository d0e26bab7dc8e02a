// The evening as the screen sees it (`SoireeOuverte`, with one `MorceauVu` per piece): each
// piece's title, music and length from its act's header, and one state word. Reads act
// headers and checks music files; changes nothing and takes no lock (the caller copies the
// piece in preparation and the number of lamps first).
#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analyse/choix_synchro.h"
#include "soiree/file_preparation.h"
#include "soiree/soiree.h"

namespace soiree {

struct MorceauVu {
  std::string acte;
  std::string titre;
  std::string musique;
  double duree = 0;
  std::string etat;  // attente, preparation, pret, retouche, introuvable, illisible, sansSynchro
  std::optional<double> avancement;
  std::optional<std::string> erreur;
  bool operator==(const MorceauVu&) const = default;
};

struct SoireeOuverte {
  std::string id;
  std::string nom;
  analyse::ChoixSynchro choix;
  std::string fin;
  std::vector<MorceauVu> morceaux;
  bool modifiable = true;
  std::optional<std::string> avis;
  bool operator==(const SoireeOuverte&) const = default;
};

// The state word: the first that applies of not found, `illisible`, an `erreur`, being
// prepared, `retouche`, `synchro`, else "attente".
std::string etat_du_morceau(const Morceau& m, bool trouve, bool en_preparation);

MorceauVu voir_morceau(const std::filesystem::path& dossier, std::string_view soiree, const Morceau& m,
                       const std::optional<PreparationEnCours>& en_cours);

// Every piece judged against the same copy of the piece in preparation; the notice to declare
// lamps when the room has none and a piece waits.
SoireeOuverte voir_soiree(const std::filesystem::path& dossier, const Soiree& s,
                          const std::optional<PreparationEnCours>& en_cours, std::size_t nombre_lampes);

// Compact, keys id, nom, choix, fin, morceaux (acte, titre, musique, duree, etat, avancement,
// erreur), modifiable, avis.
std::string repondre_soiree_ouverte(const SoireeOuverte& s);

}  // namespace soiree
