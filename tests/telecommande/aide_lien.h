// A phone link that only writes down the operations called, for the router's tests.
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "telecommande/lien_telephone.h"

namespace essai {

using telecommande::Refus;

// Records each operation called, with its arguments, as one line of text.
class LienNote final : public telecommande::LienTelephone {
 public:
  // Lines stay in call order and nothing here empties them, so a test expects every call made
  // since the object was built.
  std::vector<std::string> appels;
  // Empty by default, so those operations are accepted until a test sets it.
  Refus refus;  // what the refusable operations answer
  // Shared by signaler_son_telephone and telephone_rotation; the latter gives it only when refus
  // is empty.
  bool reponse_booleenne = true;

  // Leaves no line in appels, unlike the other operations.
  std::string nom_du_pc() override { return "Salle"; }
  // The comma operator notes the call first, then returns the fixed object.
  nlohmann::json tout_pour_telephone() override { return noter("tout"), nlohmann::json{{"version", 7}}; }
  nlohmann::json etat_pour_telephone() override { return noter("etat"), nlohmann::json{{"general", 50.0}}; }
  Refus telephone_ambiance(const std::string& id) override { return noter("ambiance " + id), refus; }
  void telephone_eteindre(bool eteint) override { noter(std::string("eteindre ") + (eteint ? "oui" : "non")); }
  void telephone_general(double v) override { noter("general " + nombre(v)); }
  void telephone_volume(double v) override { noter("volume " + nombre(v)); }
  Refus telephone_ouvrir(const std::string& id) override { return noter("ouvrir " + id), refus; }
  Refus telephone_lecture(bool joue) override { return noter(std::string("lecture ") + (joue ? "oui" : "non")), refus; }
  void telephone_arret() override { noter("arret"); }
  Refus telephone_aller(double p) override { return noter("aller " + nombre(p)), refus; }
  // A missing list and an empty one leave different lines: "rythme sans liste" against "rythme 0".
  // With {"l1", "l2"} the line is "rythme 2 l1 l2".
  Refus telephone_rythme_lampes(std::optional<std::vector<std::string>> lampes) override {
    if (!lampes) return noter("rythme sans liste"), refus;
    std::string t = "rythme " + std::to_string(lampes->size());
    for (const auto& l : *lampes) t += " " + l;
    return noter(t), refus;
  }
  // The force is written only for a beat; otherwise the line is just "signe".
  bool signaler_son_telephone(bool battement, double force) override {
    noter(battement ? "temps " + nombre(force) : "signe");
    return reponse_booleenne;
  }
  void telephone_rythme_arret() override { noter("rythme arret"); }
  // The call is noted before the refusal is looked at, so a refused rotation leaves its line too.
  std::variant<bool, std::string> telephone_rotation(const std::string& l, const std::string& r) override {
    noter("rotation " + l + " " + r);
    if (refus) return *refus;
    return reponse_booleenne;
  }
  Refus telephone_strobe(std::optional<double> v) override {
    return noter(v ? "strobe " + nombre(*v) : "strobe sans vitesse"), refus;
  }
  void telephone_appaire(const std::string& nom, const std::string& adresse) override {
    noter("appaire " + nom + " " + adresse);
  }

 private:
  void noter(std::string t) { appels.push_back(std::move(t)); }
  // JSON text keeps a whole double's decimal: 50.0 gives "50.0", so a test expects "general 50.0",
  // not "general 50".
  static std::string nombre(double v) { return nlohmann::json(v).dump(); }
};

}  // namespace essai
