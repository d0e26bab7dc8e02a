// The JSON text of an `Analyse`, written on the compact writer and read with the strict
// record reader.
#include "analyse/analyse_json.h"

#include <cstdint>
#include <exception>
#include <vector>

#include "commun/json/ecrivain_compact.h"
#include "commun/json/lecture.h"

namespace analyse {

namespace {

// Writes each byte as a plain decimal number, so the bytes 0 and 255 give [0,255] and an empty
// list gives []. Both `cretes` and `forces` go through it.
void ecrire_octets(json::EcrivainCompact& e, const std::vector<std::uint8_t>& octets) {
  e.debut_tableau();
  for (const std::uint8_t o : octets) e.entier(o);
  e.fin_tableau();
}

std::vector<std::uint8_t> lire_octets(const json::Valeur& v) {
  return json::lire_liste<std::uint8_t>(v, json::lire_u8);
}

std::vector<double> lire_reels(const json::Valeur& v) {
  return json::lire_liste<double>(v, json::lire_f64);
}

Analyse lire_record(const json::Valeur& v) {
  // The order of these names gives meaning to the array form: [1,5000] reads as `format` 1 and
  // `taille` 5000. Keep it in step with the writing order in `ecrire_analyse`.
  const json::LecteurRecord r(v, "Analyse",
                              {"format", "taille", "empreinte", "duree", "pas", "cretes", "temps", "forces"});
  Analyse a;
  // A missing key is not an error: {} reads as a record whose `format` is 0, which `cache_valable`
  // then refuses because it wants `FORMAT_ANALYSE`, 1.
  a.format = r.lire_ou("format", std::uint32_t{0}, json::lire_u32);
  a.taille = r.lire_ou("taille", std::uint64_t{0}, json::lire_u64);
  a.empreinte = r.lire_ou("empreinte", std::string{}, json::lire_texte);
  a.duree = r.lire_ou("duree", 0.0, json::lire_f64);
  a.pas = r.lire_ou("pas", 0.0, json::lire_f64);
  a.cretes = r.lire_ou("cretes", std::vector<std::uint8_t>{}, lire_octets);
  a.temps = r.lire_ou("temps", std::vector<double>{}, lire_reels);
  a.forces = r.lire_ou("forces", std::vector<std::uint8_t>{}, lire_octets);
  return a;
}

}  // namespace

std::string ecrire_analyse(const Analyse& a) {
  json::EcrivainCompact e;
  e.debut_objet();
  e.cle("format");
  e.entier(a.format);
  e.cle("taille");
  e.entier(a.taille);
  e.cle("empreinte");
  e.texte(a.empreinte);
  e.cle("duree");
  e.f64(a.duree);
  e.cle("pas");
  e.f64(a.pas);
  e.cle("cretes");
  ecrire_octets(e, a.cretes);
  e.cle("temps");
  e.debut_tableau();
  // Beat times are reals, so they cannot share `ecrire_octets`, which writes whole numbers.
  for (const double t : a.temps) e.f64(t);
  e.fin_tableau();
  e.cle("forces");
  ecrire_octets(e, a.forces);
  e.fin_objet();
  return e.resultat();
}

std::optional<Analyse> lire_analyse(std::string_view texte) {
  // Parsing and field reading both sit inside the try, so a failure in either gives an empty
  // result, which `calculer_analyse` treats as having no cache.
  try {
    return lire_record(json::analyser(texte));
  } catch (const std::exception&) {
    return std::nullopt;  // unreadable text, duplicate key, wrong form, or out of memory
  }
}

}  // namespace analyse
