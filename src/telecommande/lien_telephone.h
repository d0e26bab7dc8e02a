// What the phone server may do to the application: each phone order ends in exactly one of
// these operations. The implementation (built at start-up around the application handle)
// takes the application's own locks and tells the screen what a phone changed; it has no
// state of its own, so any number of operations run at once. A refusal is one French
// sentence, handed to the phone unchanged.
#pragma once
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace telecommande {

// Nothing on success, else the refusal sentence.
using Refus = std::optional<std::string>;

class LienTelephone {
 public:
  virtual ~LienTelephone() = default;

  // The PC's name as phones see it.
  virtual std::string nom_du_pc() = 0;
  // The documents `tout` and `etat`.
  virtual nlohmann::json tout_pour_telephone() = 0;
  virtual nlohmann::json etat_pour_telephone() = 0;
  // Arguments arrive read and bounded by the order router: `valeur` 0..100, `vitesse` 0..12,
  // `force` 0..1, `position` 0..86400, at most 64 lamp ids of at most 64 bytes.
  virtual Refus telephone_ambiance(const std::string& id) = 0;
  virtual void telephone_eteindre(bool eteint) = 0;
  virtual void telephone_general(double valeur) = 0;
  virtual void telephone_volume(double valeur) = 0;
  // An act id, "soiree:<id>" or "soiree:<id>:<rang>".
  virtual Refus telephone_ouvrir(const std::string& id) = 0;
  virtual Refus telephone_lecture(bool joue) = 0;
  virtual void telephone_arret() = 0;
  virtual Refus telephone_aller(double position) = 0;
  virtual Refus telephone_rythme_lampes(std::optional<std::vector<std::string>> lampes) = 0;
  // A beat (`battement`) or only a sign that the phone still hears sound: whether the rhythm
  // follows the phone.
  virtual bool signaler_son_telephone(bool battement, double force) = 0;
  virtual void telephone_rythme_arret() = 0;
  // The rotation's new running state, or the refusal.
  virtual std::variant<bool, std::string> telephone_rotation(const std::string& lampe,
                                                             const std::string& rotation) = 0;
  // A speed sets the strobe, none stops it.
  virtual Refus telephone_strobe(std::optional<double> vitesse) = 0;
  // A phone was paired: its cleaned name and the address it connected from.
  virtual void telephone_appaire(const std::string& nom, const std::string& adresse) = 0;
};

}  // namespace telecommande
