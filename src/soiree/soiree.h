// An evening (`Soiree`): an ordered list of pieces (`Morceau`), each an act of its own with the
// state of its automatic preparation; the entry of the evening list (`SoireeVue`); the form of
// evening ids; and the sentences every evening operation shares.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analyse/choix_synchro.h"

namespace soiree {

// Fields in declaration order, which is also the key order in the file.
struct Morceau {
  std::string acte;                     // the piece's act id; never empty, unique in the evening
  double duree = 0;                     // seconds, 0 when unknown; finite, not negative
  bool synchro = false;                 // lights made by the automatic synchronisation
  bool retouche = false;                // lights changed by hand
  bool illisible = false;               // the music could not be read
  std::optional<std::string> erreur{};  // why no synchro could be made; never blank
  bool operator==(const Morceau&) const = default;
};

struct Soiree {
  std::uint32_t format = 1;  // above 1: written by a newer version, never modified here
  std::string id;            // always the file's name without ".json"
  std::string nom;           // at most 60 characters, no surrounding white space
  analyse::ChoixSynchro choix;
  std::string fin = "lampes";  // "lampes" or "noir"
  std::vector<Morceau> morceaux;
  bool operator==(const Soiree&) const = default;
};

struct SoireeVue {
  std::string id;
  std::string nom;
  std::uint64_t morceaux = 0;
  double duree = 0;  // the sum of the pieces' lengths
};

inline constexpr std::size_t MAX_MORCEAUX = 300;

inline constexpr const char* kSoireeIntrouvable = "Cette soirée est introuvable.";
inline constexpr const char* kSoireeIllisible =
    "Une soirée était illisible : son fichier est gardé à côté, dans le dossier des soirées.";
inline constexpr const char* kSoireePlusRecente =
    "Cette soirée vient d'une version plus récente de Orvanel : elle se joue, mais ne se modifie pas ici.";
inline constexpr const char* kNomDeSoiree = "Donnez un nom à la soirée.";
inline constexpr const char* kMorceauAbsent = "Ce morceau n'est plus dans la soirée.";
inline constexpr const char* kTropDeMorceaux = "Trop de morceaux dans cette soirée (300 au plus).";
inline constexpr const char* kDeclarerLampes =
    "Déclarez d'abord vos lampes : la Synchro pose des feltanes sur elles.";

inline constexpr const char* kCorbeilleSoireesAilleurs =
    "Rien n'a été rangé : la corbeille des soirées est sur un autre disque que le dossier des soirées ; "
    "remettez-la sur le même disque.";

// "Enregistrement de la soirée impossible (<cause>)".
std::string echec_enregistrement_soiree(std::string_view cause);
// A change of an evening's files (and its pieces' acts) cut after its first move, with the
// system's text of the move that was not made: it is kept, and finished as soon as the disk
// accepts it.
std::string changement_garde_soiree(std::string_view cause);

// Format 1, no id or name, the default synchro choices, `fin` "lampes", no pieces.
Soiree nouvelle_soiree();

// 1 to 80 bytes, each an ASCII letter, a digit, "-" or "_".
bool est_un_id_de_soiree(std::string_view id);

// The piece still waits for its lights: not `synchro`, no `erreur`, not `retouche`, not
// `illisible`.
bool attend_preparation(const Morceau& m);

// The index of the first piece whose act id is `acte` (byte for byte), or none.
std::optional<std::size_t> trouver_morceau(const std::vector<Morceau>& morceaux, std::string_view acte);

// The sum of the pieces' lengths, in list order.
double duree_totale(const std::vector<Morceau>& morceaux);

}  // namespace soiree
