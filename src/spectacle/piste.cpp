// The frames of a prepared act built from its steps, and the frame file read from the folder.
#include "spectacle/piste.h"

#include <algorithm>
#include <new>

#include "commun/fichiers.h"
#include "spectacle/dossier_actes.h"

namespace spectacle {

namespace {

// Turns a frame file into a table of full channel images that can be indexed by step. The text is
// read into sparse steps, which are then expanded; each stage gives either its result or a
// sentence saying what is wrong. The finished table is handed out as shared and const.
std::string phrase_pas(std::size_t n, std::string_view suite) { return "pas " + std::to_string(n) + std::string(suite); }

}  // namespace

// With starts 0, 2, 2, 5, position 2 gives 3 and position -1 gives 0. The search needs sorted
// starts, which construire ensures.
std::size_t TablePas::pas_commences(double position) const {
  return static_cast<std::size_t>(std::upper_bound(debuts_.begin(), debuts_.end(), position) - debuts_.begin());
}

std::variant<TablePas, std::string> TablePas::construire(const PisteFichier& piste) {
  constexpr std::size_t N = moteur::NOMBRE_CANAUX;
  TablePas t;
  const std::size_t nombre = piste.pas.size();
  // Reserving for all steps asks for the large blocks up front: 1000 steps take 512,000 bytes of
  // values and as many of flags.
  t.debuts_.reserve(nombre);
  t.durees_.reserve(nombre);
  t.valeurs_.reserve(nombre * N);
  t.drapeaux_.reserve(nombre * N);
  // Declared outside the loop so that a channel no cell names keeps its value from the step
  // before; the flags are declared inside and start at 0 each time.
  std::uint8_t valeurs[N] = {};
  for (std::size_t i = 0; i < nombre; ++i) {
    const PasLu& pas = piste.pas[i];
    const std::size_t n = i + 1;
    // Written as a negation so that a NaN duration is refused too. Two steps with the same start
    // are accepted.
    if (!(pas.duree > 0) || (i > 0 && piste.pas[i - 1].debut > pas.debut))
      return phrase_pas(n, " : début ou durée impossible");
    std::uint8_t drapeaux[N] = {};
    for (const std::uint32_t c : pas.cellules) {
      const std::size_t canal = canal_de(c);
      // Tested before the index is used on the arrays. The message counts channels from 1, so
      // index 512 is named 513.
      if (canal >= N) return phrase_pas(n, " : canal " + std::to_string(canal + 1) + " hors de l'univers");
      valeurs[canal] = valeur_de(c);
      drapeaux[canal] = drapeau_de(c) ? 1 : 0;
    }
    t.debuts_.push_back(pas.debut);
    t.durees_.push_back(pas.duree);
    t.valeurs_.insert(t.valeurs_.end(), valeurs, valeurs + N);
    t.drapeaux_.insert(t.drapeaux_.end(), drapeaux, drapeaux + N);
  }
  return t;
}

std::variant<std::shared_ptr<const TablePas>, std::string> lire_trames(const std::filesystem::path& dossier,
                                                                      std::string_view id) {
  const auto abimees = [](const std::string& cause) { return "feltanes de l'acte abîmées (" + cause + ")"; };
  try {
    // The text is let go once read into steps, and the steps once expanded: the three are
    // never all in memory together.
    std::variant<PisteFichier, std::string> piste;
    {
      const commun::FichierLu lu = commun::lire_fichier(chemin_piste(dossier, id));
      if (lu.etat == commun::FichierLu::Etat::Absent)
        return "feltanes de l'acte illisibles (" + commun::message_systeme(ENOENT) + ")";
      if (lu.etat == commun::FichierLu::Etat::Illisible) return "feltanes de l'acte illisibles (" + lu.erreur + ")";
      piste = lire_pas(lu.octets);
    }
    if (auto* message = std::get_if<std::string>(&piste)) return abimees(*message);
    std::variant<TablePas, std::string> table = TablePas::construire(std::get<PisteFichier>(piste));
    // Frees the steps now that the table holds its own copy of everything.
    piste = PisteFichier{};
    // Returned as it is, since it already names the step; only the reader's messages are wrapped
    // by abimees.
    if (auto* phrase = std::get_if<std::string>(&table)) return std::move(*phrase);
    return std::make_shared<const TablePas>(std::move(std::get<TablePas>(table)));
  } catch (const std::bad_alloc&) {
    return abimees("trop grandes pour la mémoire");
  }
}

}  // namespace spectacle
