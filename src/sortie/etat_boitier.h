// The box state the output publishes (plugged in, held, absent, failed, not chosen, none,
// unknown, a network box and how it answers), with its short name and French sentence.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace sortie {

struct EtatBoitier {
  enum class Sorte : std::uint8_t { Branche, Occupe, Absent, Erreur, AChoisir, Sans, Inconnu, Reseau };
  Sorte sorte = Sorte::AChoisir;
  std::string texte;  // the lieu of Branche and Occupe, the text of Erreur, the adresse of Reseau
  std::string nom;    // Reseau: the box's name (may be empty)
  std::uint8_t code = 0;  // Reseau: 0 silent, 1 answers, 2 another program holds the port

  static EtatBoitier branche(std::string lieu) { return {Sorte::Branche, std::move(lieu), {}, 0}; }
  static EtatBoitier occupe(std::string lieu) { return {Sorte::Occupe, std::move(lieu), {}, 0}; }
  static EtatBoitier absent() { return {Sorte::Absent, {}, {}, 0}; }
  static EtatBoitier erreur(std::string texte) { return {Sorte::Erreur, std::move(texte), {}, 0}; }
  static EtatBoitier a_choisir() { return {Sorte::AChoisir, {}, {}, 0}; }
  static EtatBoitier sans() { return {Sorte::Sans, {}, {}, 0}; }
  static EtatBoitier inconnu() { return {Sorte::Inconnu, {}, {}, 0}; }
  static EtatBoitier reseau(std::string adresse, std::string nom, std::uint8_t code) {
    return {Sorte::Reseau, std::move(adresse), std::move(nom), code};
  }
  bool operator==(const EtatBoitier&) const = default;
};

std::string_view nom_etat_boitier(const EtatBoitier& e);
std::string texte_etat_boitier(const EtatBoitier& e);
inline EtatBoitier cloner_etat_boitier(const EtatBoitier& e) { return e; }

// The place a state names: the lieu of Branche and Occupe, the address of Reseau, else empty.
std::string_view lieu_etat_boitier(const EtatBoitier& e);
// True for Branche and for a network box that answers (code 1).
bool etat_boitier_branche(const EtatBoitier& e);

inline constexpr std::string_view texte_pilote_arrete = "le pilote s'est arrêté sur une erreur, Orvanel le reprend";

}  // namespace sortie
