// Reading a frame file's steps on the JSON reader's event interface: a stack of what each
// open array or object stands for, no value tree (a frame file holds about a kilobyte a step,
// and an hour of steps must not become gigabytes of nodes).
#include <string_view>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commun/json/ecriture.h"
#include "spectacle/piste.h"

namespace spectacle {

namespace {

// What an open container stands for.
enum class Lieu : std::uint8_t { objet_racine, tableau_racine, liste_pas, pas, cellules, cellule, ignore };

// One open container; the last on the stack is the innermost. The count goes up before a value is
// judged, so when the container closes it holds its full length.
struct Contexte {
  Lieu lieu;
  std::size_t elements = 0;  // values met inside so far
};

// A value met, as the places judge it.
struct Rencontre {
  // entier is a whole number written without a minus sign, negatif one written with it. A whole
  // number too large for 64 bits arrives as reel, so it can be a start or a duration but not part
  // of a cell.
  enum class Sorte : std::uint8_t { debut_objet, debut_tableau, entier, negatif, reel, autre } sorte;
  std::uint64_t entier = 0;
  // Filled for all three kinds of number, so a start or a duration can be read from here whichever
  // kind it is.
  double reel = 0;
  std::string trouve;  // how the messages name it
};

// Receives the parser's events one by one. Values and openings go through valeur, which judges
// them by the container on top of the stack and pushes a new one for an opening; the end events
// check the length and pop. Returning false stops the parse, with the first message kept in
// `erreur`.
class LecteurPas final : public nlohmann::json_sax<nlohmann::json> {
 public:
  PisteFichier piste;
  std::optional<std::string> erreur;

  bool null() override { return valeur({Rencontre::Sorte::autre, 0, 0, "null"}); }
  bool boolean(bool b) override {
    return valeur({Rencontre::Sorte::autre, 0, 0, std::string("boolean `") + (b ? "true" : "false") + "`"});
  }
  bool number_integer(number_integer_t n) override {
    return valeur({Rencontre::Sorte::negatif, 0, static_cast<double>(n), "integer `" + std::to_string(n) + "`"});
  }
  bool number_unsigned(number_unsigned_t n) override {
    return valeur({Rencontre::Sorte::entier, n, static_cast<double>(n), "integer `" + std::to_string(n) + "`"});
  }
  bool number_float(number_float_t x, const string_t&) override {
    return valeur({Rencontre::Sorte::reel, 0, x, "floating point `" + json::ecrire_f64(x) + "`"});
  }
  bool string(string_t& s) override { return valeur({Rencontre::Sorte::autre, 0, 0, "string \"" + s + "\""}); }
  bool binary(binary_t&) override { return valeur({Rencontre::Sorte::autre, 0, 0, "bytes"}); }
  bool start_object(std::size_t) override { return valeur({Rencontre::Sorte::debut_objet, 0, 0, "map"}); }
  bool start_array(std::size_t) override { return valeur({Rencontre::Sorte::debut_tableau, 0, 0, "sequence"}); }

  bool key(string_t& cle) override {
    Contexte& c = pile_.back();
    // Any other object open here is inside an ignored value, so its keys do not matter.
    if (c.lieu != Lieu::objet_racine) return true;
    if (cle == "pas") {
      if (pas_vu_) return echouer("duplicate field `pas`");
      pas_vu_ = true;
      // The key comes before its value, so the place is remembered here for the next call of
      // valeur.
      prochaine_ = Lieu::liste_pas;
    } else {
      prochaine_ = Lieu::ignore;
    }
    return true;
  }

  bool end_object() override {
    const Lieu lieu = pile_.back().lieu;
    if (lieu == Lieu::ignore) return fermer_ignore();
    pile_.pop_back();
    // Only the root can be an object that is not ignored, so this is the end of the file's object.
    if (!pas_vu_) return echouer("missing field `pas`");
    return true;
  }

  bool end_array() override {
    // Copied, because the element is popped before its count is used.
    const Contexte c = pile_.back();
    if (c.lieu == Lieu::ignore) return fermer_ignore();
    pile_.pop_back();
    switch (c.lieu) {
      case Lieu::tableau_racine:
        if (c.elements == 0) return echouer("invalid length 0, expected one step list");
        return true;
      case Lieu::pas:
        // A fourth element is refused when it arrives, so this catches short steps: [1, 2] gives
        // "invalid length 2".
        if (c.elements != 3) return echouer("invalid length " + std::to_string(c.elements) + ", expected a step of 3 elements");
        return true;
      case Lieu::cellule:
        if (c.elements != 3) return echouer("invalid length " + std::to_string(c.elements) + ", expected a cell of 3 integers");
        // The cell joins the current step only here, once its three parts are known to be present.
        piste.pas.back().cellules.push_back(cellule_);
        return true;
      default: return true;
    }
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    // A message already set by a check is more precise and is kept.
    if (!erreur) erreur = e.what();
    return false;
  }

 private:
  bool echouer(std::string message) {
    if (!erreur) erreur = std::move(message);
    return false;
  }
  bool attendu(const Rencontre& r, std::string_view attendu) {
    return echouer("invalid type: " + r.trouve + ", expected " + std::string(attendu));
  }

  // Containers open a place; scalars are judged where they stand.
  bool valeur(const Rencontre& r) {
    if (pile_.empty()) return racine(r);
    Contexte& c = pile_.back();
    // The rank counts from 0. It is taken before anything is pushed, because a push can move the
    // stack's storage and leave `c` dangling.
    const std::size_t rang = c.elements++;
    switch (c.lieu) {
      case Lieu::ignore: return ignorer(r);
      case Lieu::objet_racine: {
        const Lieu lieu = prochaine_;
        return lieu == Lieu::ignore ? ignorer(r) : ouvrir_si_tableau(r, lieu, "a sequence of steps");
      }
      case Lieu::tableau_racine:
        if (rang > 0) return echouer("trailing characters: one step list only");
        return ouvrir_si_tableau(r, Lieu::liste_pas, "a sequence of steps");
      case Lieu::liste_pas:
        if (!ouvrir_si_tableau(r, Lieu::pas, "a step")) return false;
        // Added once the value is known to be an array, so the numbers and cells that follow find
        // their step at the back of the list.
        piste.pas.emplace_back();
        return true;
      case Lieu::pas: return element_du_pas(r, rang);
      case Lieu::cellules:
        // The parts are merged in with OR, so bits of the previous cell must not remain.
        cellule_ = 0;
        return ouvrir_si_tableau(r, Lieu::cellule, "a cell");
      case Lieu::cellule: return element_de_cellule(r, rang);
    }
    return true;
  }

  bool racine(const Rencontre& r) {
    if (r.sorte == Rencontre::Sorte::debut_objet) {
      pile_.push_back({Lieu::objet_racine});
      return true;
    }
    if (r.sorte == Rencontre::Sorte::debut_tableau) {
      pile_.push_back({Lieu::tableau_racine});
      return true;
    }
    return attendu(r, "struct PisteFichier");
  }

  bool ouvrir_si_tableau(const Rencontre& r, Lieu lieu, std::string_view quoi) {
    if (r.sorte != Rencontre::Sorte::debut_tableau) return attendu(r, quoi);
    pile_.push_back({lieu});
    return true;
  }

  bool ignorer(const Rencontre& r) {
    // Ignored containers are stacked too, so that each end event pops its own opening and the
    // depth stays right.
    if (r.sorte == Rencontre::Sorte::debut_objet || r.sorte == Rencontre::Sorte::debut_tableau)
      pile_.push_back({Lieu::ignore});
    return true;
  }

  bool fermer_ignore() {
    pile_.pop_back();
    return true;
  }

  // Ranks 0 and 1 are the start and the duration, and rank 2 opens the cells. Order and sign are
  // not judged here but in TablePas::construire.
  bool element_du_pas(const Rencontre& r, std::size_t rang) {
    if (rang >= 3) return echouer("invalid length, expected a step of 3 elements");
    if (rang == 2) return ouvrir_si_tableau(r, Lieu::cellules, "a sequence of cells");
    const bool nombre = r.sorte == Rencontre::Sorte::entier || r.sorte == Rencontre::Sorte::negatif ||
                        r.sorte == Rencontre::Sorte::reel;
    if (!nombre) return attendu(r, "f64");
    (rang == 0 ? piste.pas.back().debut : piste.pas.back().duree) = r.reel;
    return true;
  }

  bool element_de_cellule(const Rencontre& r, std::size_t rang) {
    if (rang >= 3) return echouer("invalid length, expected a cell of 3 integers");
    // The limits keep each part within its own bits of the word. A channel up to 65535 passes
    // here; the 512-channel limit is applied when the table is built.
    const std::uint64_t maximum = rang == 0 ? 0xFFFF : 0xFF;
    const char* nom = rang == 0 ? "u16" : "u8";
    if (r.sorte == Rencontre::Sorte::negatif) return echouer("invalid value: " + r.trouve + ", expected " + nom);
    if (r.sorte != Rencontre::Sorte::entier) return attendu(r, nom);
    if (r.entier > maximum) return echouer("invalid value: " + r.trouve + ", expected " + nom);
    // The shift is 0, 16 or 24 for ranks 0, 1 and 2: the cell [5, 255, 1] becomes 0x01FF0005.
    cellule_ |= static_cast<std::uint32_t>(r.entier) << (16 * (rang > 0) + 8 * (rang > 1));
    return true;
  }

  std::vector<Contexte> pile_;
  // Meaningful only between a key of the root object and the value that follows it.
  Lieu prochaine_ = Lieu::ignore;
  bool pas_vu_ = false;
  std::uint32_t cellule_ = 0;
};

}  // namespace

std::variant<PisteFichier, std::string> lire_pas(std::string_view texte) {
  LecteurPas lecteur;
  // The last argument makes the parse strict: anything but white space after the root value is an
  // error.
  const bool lu = nlohmann::json::sax_parse(texte, &lecteur, nlohmann::json::input_format_t::json, true);
  if (!lu || lecteur.erreur) return lecteur.erreur.value_or("syntax error");
  // Moved out, so a long list of steps is not copied.
  return std::move(lecteur.piste);
}

}  // namespace spectacle
