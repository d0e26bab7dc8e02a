// Reading, cleaning, writing, setting aside and listing evening files.
#include "soiree/fichier_soiree.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <set>
#include <system_error>

#include "commun/fichiers.h"
#include "commun/tout_ou_rien.h"
#include "commun/json/ecriture.h"
#include "commun/json/valeur.h"
#include "commun/temps.h"
#include "commun/texte.h"

namespace soiree {

namespace {

constexpr std::size_t kTailleNom = 60;

// A format such as 3 is kept as read, so that `prevoir_soiree` can refuse to write over a newer
// file. A value that is not an integer gives 0, which passes that test and is written back as 1.
std::uint32_t lire_format(const json::Valeur& v) {
  if (v.sorte == json::Valeur::Sorte::Entier && v.entier <= std::numeric_limits<std::uint32_t>::max())
    return static_cast<std::uint32_t>(v.entier);
  return 0;
}

// These readers turn a value of the wrong type into a default instead of failing, so one bad field
// does not lose the evening.
std::string texte_ou_vide(const json::Valeur& v) { return v.est_texte() ? v.texte : std::string(); }
bool booleen_ou_faux(const json::Valeur& v) { return v.est_booleen() && v.booleen; }
double nombre_ou_zero(const json::Valeur& v) { return v.est_nombre() ? v.nombre() : 0.0; }
// An empty or blank text is still an error at this stage; `normaliser_soiree` removes it.
std::optional<std::string> erreur_ou_nul(const json::Valeur& v) {
  if (v.est_texte()) return v.texte;
  return std::nullopt;
}

// The six values of a piece, in key order, each read with its default.
void poser_champ(Morceau& m, std::size_t rang, const json::Valeur& v) {
  switch (rang) {
    case 0: m.acte = texte_ou_vide(v); break;
    case 1: m.duree = nombre_ou_zero(v); break;
    case 2: m.synchro = booleen_ou_faux(v); break;
    case 3: m.retouche = booleen_ou_faux(v); break;
    case 4: m.illisible = booleen_ou_faux(v); break;
    case 5: m.erreur = erreur_ou_nul(v); break;
    default: break;
  }
}

// The order is part of the format: the index here is the `rang` given to `poser_champ`, and also
// the position in the array form. Reordering the keys means reordering the cases of its switch,
// and changes how array pieces are read.
constexpr const char* kClesMorceau[] = {"acte", "duree", "synchro", "retouche", "illisible", "erreur"};

std::optional<Morceau> lire_morceau(const json::Valeur& v) {
  Morceau m;
  if (v.est_objet()) {
    // A missing key leaves the field as `Morceau` initialises it. The bound must follow the number
    // of keys in `kClesMorceau`.
    for (std::size_t i = 0; i < 6; ++i)
      if (const json::Valeur* champ = v.membre(kClesMorceau[i])) poser_champ(m, i, *champ);
    return m;
  }
  // The array form may be short but not long: ["a", 12.5] gives act "a" and length 12.5 with the
  // other fields left at their defaults, while seven values refuse the whole piece.
  if (v.est_tableau() && v.elements.size() <= 6) {
    for (std::size_t i = 0; i < v.elements.size(); ++i) poser_champ(m, i, v.elements[i]);
    return m;
  }
  return std::nullopt;
}

// An entry that is neither an object nor a short enough array is skipped and the others are kept
// in order. A value that is not an array gives no piece.
std::vector<Morceau> lire_morceaux(const json::Valeur& v) {
  std::vector<Morceau> morceaux;
  if (!v.est_tableau()) return morceaux;
  for (const json::Valeur& e : v.elements)
    if (auto m = lire_morceau(e)) morceaux.push_back(std::move(*m));
  return morceaux;
}

// The text is trimmed before it is cut, so one character is enough to tell: an empty result means
// white space only or nothing.
bool blanc(std::string_view texte) { return commun::couper_texte(texte, 1).empty(); }

}  // namespace

std::filesystem::path dossier_soirees(const std::filesystem::path& dossier) { return dossier / "soirees"; }

std::filesystem::path chemin_soiree(const std::filesystem::path& dossier, std::string_view id) {
  return dossier_soirees(dossier) / (std::string(id) + ".json");
}

void normaliser_soiree(Soiree& s) {
  // The second call matters when the cut falls just after a space: 59 letters, a space and more
  // text is cut to 60 characters ending in that space, which only a new trim removes.
  s.nom = commun::couper_texte(commun::couper_texte(s.nom, kTailleNom), kTailleNom);
  if (s.fin != "noir") s.fin = "lampes";
  analyse::ranger_choix_synchro(s.choix);
  std::set<std::string> vus;
  std::vector<Morceau> gardes;
  // The first piece of an act wins and later ones are dropped, so an act appears once in an
  // evening. The set keeps its own copy of the id, which lets the piece be moved out afterwards.
  for (Morceau& m : s.morceaux) {
    if (m.acte.empty() || !vus.insert(m.acte).second) continue;
    // Tested after the filter, so empty and repeated pieces do not use up the limit; the list
    // stops at the next valid piece once it is full.
    if (gardes.size() == MAX_MORCEAUX) break;
    gardes.push_back(std::move(m));
  }
  for (Morceau& m : gardes) {
    if (!std::isfinite(m.duree) || m.duree < 0) m.duree = 0;
    if (m.erreur && blanc(*m.erreur)) m.erreur.reset();
  }
  s.morceaux = std::move(gardes);
}

std::optional<Soiree> decoder_soiree(std::string_view texte, std::string_view id) {
  json::Valeur v;
  try {
    // A number beyond the 64-bit range fails nothing: under an unknown key it is skipped,
    // under a known one it is of another type and takes the default.
    v = json::analyser_en_differant_la_plage(texte);
  } catch (const json::Erreur&) {
    return std::nullopt;
  }
  if (!v.est_objet()) return std::nullopt;
  // Starting from a new evening gives an absent key that evening's value. A key that is present
  // with the wrong type gets the reader's default instead: "nom": 5 gives an empty name.
  Soiree s = nouvelle_soiree();
  if (const json::Valeur* f = v.membre("format")) s.format = lire_format(*f);
  if (const json::Valeur* n = v.membre("nom")) s.nom = texte_ou_vide(*n);
  if (const json::Valeur* c = v.membre("choix")) s.choix = analyse::lire_choix_synchro(*c);
  if (const json::Valeur* f = v.membre("fin")) s.fin = texte_ou_vide(*f);
  if (const json::Valeur* m = v.membre("morceaux")) s.morceaux = lire_morceaux(*m);
  // The id comes from the caller, in practice the file's name; the "id" key written in the text is
  // not read. A file copied under another valid name is therefore another evening.
  s.id = std::string(id);
  // Last, since it works on the fields just read: a `fin` of the wrong type, for example, arrives
  // here empty and becomes "lampes".
  normaliser_soiree(s);
  return s;
}

std::string texte_soiree(const Soiree& s) {
  json::Ecrivain e;
  e.debut_objet();
  e.cle("format");
  e.entier(s.format);
  e.cle("id");
  e.texte(s.id);
  e.cle("nom");
  e.texte(s.nom);
  analyse::ecrire_choix_synchro(e, "choix", s.choix);
  e.cle("fin");
  e.texte(s.fin);
  e.cle("morceaux");
  e.debut_tableau();
  for (const Morceau& m : s.morceaux) {
    e.debut_objet();
    e.cle("acte");
    e.texte(m.acte);
    e.cle("duree");
    e.f64(m.duree);
    e.cle("synchro");
    e.booleen(m.synchro);
    e.cle("retouche");
    e.booleen(m.retouche);
    e.cle("illisible");
    e.booleen(m.illisible);
    e.cle("erreur");
    // The key is written even without an error, as null, so that each piece has its six keys.
    if (m.erreur)
      e.texte(*m.erreur);
    else
      e.nul();
    e.fin_objet();
  }
  e.fin_tableau();
  e.fin_objet();
  return e.resultat();
}

void ecarter_soiree_illisible(const std::filesystem::path& chemin) {
  ecarter_soiree_illisible(chemin, commun::secondes_unix());
}

void ecarter_soiree_illisible(const std::filesystem::path& chemin, std::int64_t secondes) {
  try {
    // The suffix follows the whole file name, as in "<id>.json.illisible-1000". The extension is
    // then no longer ".json", so `lister_soirees` does not pick the file up again.
    const std::string debut = chemin.filename().string() + ".illisible-" + std::to_string(secondes);
    commun::mettre_de_cote(chemin, chemin.parent_path(), debut, "");
  } catch (const std::exception&) {
    // A file that cannot be moved stays where it was.
  }
}

std::variant<Soiree, std::string> lire_fichier_soiree(const std::filesystem::path& dossier, std::string_view id) {
  // Checked before the path is built, because `chemin_soiree` puts the id into it as it stands.
  if (!est_un_id_de_soiree(id)) return kSoireeIntrouvable;
  const std::filesystem::path chemin = chemin_soiree(dossier, id);
  try {
    const commun::FichierLu lu = commun::lire_fichier(chemin);
    // A file that cannot be read, or is not UTF-8, is left where it is; only a text that was read
    // and not understood is set aside.
    if (lu.etat != commun::FichierLu::Etat::Lu || !commun::utf8_valide(lu.octets)) return kSoireeIntrouvable;
    std::optional<Soiree> s = decoder_soiree(lu.octets, id);
    if (!s) {
      ecarter_soiree_illisible(chemin);
      return kSoireeIllisible;
    }
    return std::move(*s);
  } catch (const std::bad_alloc&) {
    return kSoireeIntrouvable;
  }
}

std::optional<std::string> ecrire_soiree(const std::filesystem::path& dossier, const Soiree& s) {
  return ecrire_soiree(dossier, s, commun::date_du_jour());
}

std::optional<std::string> ecrire_soiree(const std::filesystem::path& dossier, const Soiree& s,
                                         std::string_view date) {
  commun::ToutOuRien changement(dossier);
  // On a refusal the change is left without being validated, so the evening file is not replaced.
  if (auto refus = prevoir_soiree(changement, dossier, s, date)) return refus;
  if (auto echec = changement.valider()) return echec_enregistrement_soiree(echec->cause);
  return std::nullopt;
}

std::optional<std::string> prevoir_soiree(commun::ToutOuRien& changement, const std::filesystem::path& dossier,
                                          const Soiree& s) {
  return prevoir_soiree(changement, dossier, s, commun::date_du_jour());
}

std::optional<std::string> prevoir_soiree(commun::ToutOuRien& changement, const std::filesystem::path& dossier,
                                          const Soiree& s, std::string_view date) {
  // Tested on the evening as received: the copy below has its format forced to 1, which would hide
  // a newer one.
  if (s.format >= 2) return kSoireePlusRecente;
  if (!est_un_id_de_soiree(s.id)) return kSoireeIntrouvable;
  // The cleaning is done on a copy, so the caller's evening may differ from what is written, for
  // instance by a repeated piece.
  Soiree copie = s;
  copie.format = 1;
  normaliser_soiree(copie);
  const std::filesystem::path dossier_s = dossier_soirees(dossier);
  // The folder must exist before the day's copy and the temporary file are made in it.
  if (auto echec = commun::creer_dossiers(dossier_s)) return echec_enregistrement_soiree(*echec);
  std::string texte;
  try {
    texte = texte_soiree(copie);
  } catch (const std::exception& e) {
    return echec_enregistrement_soiree(e.what());
  }
  const std::filesystem::path chemin = chemin_soiree(dossier, copie.id);
  // Taken before the new text is prepared, while the evening file still holds its previous
  // content.
  commun::copier_du_jour(dossier_s / "copies", chemin, date);
  if (auto echec = changement.ecrire(chemin, texte)) return echec_enregistrement_soiree(*echec);
  return std::nullopt;
}

ListeSoirees lister_soirees(const std::filesystem::path& dossier) {
  ListeSoirees liste;
  std::error_code e;
  std::filesystem::directory_iterator it(dossier_soirees(dossier), e);
  // A folder that is absent or cannot be opened gives an empty list without a notice.
  if (e) return liste;
  for (; it != std::filesystem::directory_iterator(); it.increment(e)) {
    if (e) break;
    const std::filesystem::path& chemin = it->path();
    if (chemin.extension() != ".json") continue;
    const std::string id = chemin.stem().string();
    std::error_code e2;
    if (!est_un_id_de_soiree(id) || !it->is_regular_file(e2)) continue;
    try {
      const commun::FichierLu lu = commun::lire_fichier(chemin);
      if (lu.etat != commun::FichierLu::Etat::Lu || !commun::utf8_valide(lu.octets)) continue;
      if (std::optional<Soiree> s = decoder_soiree(lu.octets, id)) {
        liste.soirees.push_back(std::move(*s));
      } else {
        // Renaming during the walk is harmless to the list: if the iterator meets the new name,
        // the extension test skips it.
        ecarter_soiree_illisible(chemin);
        liste.avis = kSoireeIllisible;
      }
    } catch (const std::bad_alloc&) {
      // Too large to read: skipped like any file that cannot be read.
    }
  }
  // The directory walk has no defined order; `soiree_du_morceau` relies on this sort to answer the
  // first evening by id.
  std::stable_sort(liste.soirees.begin(), liste.soirees.end(),
                   [](const Soiree& a, const Soiree& b) { return a.id < b.id; });
  return liste;
}

std::optional<Soiree> soiree_du_morceau(const std::filesystem::path& dossier, std::string_view acte) {
  // The temporary list lives until the loop ends, so its evening can be moved out. Each look-up
  // reads the whole folder and may set files aside, without passing on the notice.
  for (Soiree& s : lister_soirees(dossier).soirees)
    if (trouver_morceau(s.morceaux, acte)) return std::move(s);
  return std::nullopt;
}

SoireeVue vue_de_soiree(const Soiree& s) { return {s.id, s.nom, s.morceaux.size(), duree_totale(s.morceaux)}; }

}  // namespace soiree
