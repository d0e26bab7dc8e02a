// Port choice, opening outcomes and frame sending of the DMX USB Pro family.
#include "sortie/fabrique_usb.h"

#include <algorithm>
#include <cctype>

#include "sortie/catalogue.h"
#include "sortie/choix_boitier.h"
#include "sortie/message_usb_pro.h"
#include "sortie/secours.h"

namespace sortie {
namespace {

// Finds a serial port for the chosen box, opens it and wraps it in a PiloteUsb that writes each
// frame as one message. FabriqueUsb::ouvrir takes one of two paths: with a catalogue model, ports
// are filtered by its USB ids and a single one is tried; without a model, the ports with one fixed
// id pair are tried in turn until one opens. Failures become states, and a port is reported as
// held only if a fresh listing still shows it. The driver owns the open port until it is
// destroyed.
class PiloteUsb final : public Pilote {
 public:
  PiloteUsb(std::string port, std::unique_ptr<PortOuvert> ouvert) : port_(std::move(port)), ouvert_(std::move(ouvert)) {
    if (ouvert_->descripteur() >= 0) preparer_issue_usb(issue_, ouvert_->descripteur());
  }
  std::optional<std::string> envoyer(const Trame& trame) override {
    remplir_message_usb_pro(trame, message_);
    return ouvert_->ecrire(message_);
  }
  std::string lieu() const override { return port_; }
  // False tells the caller that the driver has no state of its own to report; the argument is left
  // untouched.
  bool etat(EtatBoitier&) override { return false; }
  void fermer() override { ouvert_->vider(); }
  const IssueSecours* issue_de_secours() const override { return issue_.fd >= 0 ? &issue_ : nullptr; }

 private:
  std::string port_;
  std::unique_ptr<PortOuvert> ouvert_;
  MessageUsbPro message_{};
  IssueSecours issue_;
};

// Recognises a refusal from the error text alone: "refus" as written, then "denied" whatever its
// case, so "Access Denied" matches.
bool texte_dit_refus(const std::string& texte) {
  if (texte.find("refus") != std::string::npos) return true;
  std::string bas = texte;
  std::transform(bas.begin(), bas.end(), bas.begin(), [](unsigned char c) { return std::tolower(c); });
  return bas.find("denied") != std::string::npos;
}

}  // namespace

bool port_est_liste(PortsSerie& ports, const std::string& nom) {
  auto liste = ports.lister();
  return std::any_of(liste.begin(), liste.end(), [&](const PortUsb& p) { return p.nom == nom; });
}

std::string texte_permission_port(const std::string& port) {
  return port +
         " : ce compte n'a pas le droit d'ouvrir les prises série ; ajoutez-le au groupe dialout "
         "(sudo usermod -aG dialout $USER), puis fermez la session et rouvrez-la";
}

ResultatOuverture FabriqueUsb::ouvrir(const DemandeOuverture& demande) {
  return demande.modele ? ouvrir_modele(demande) : ouvrir_origine(demande);
}

ResultatOuverture FabriqueUsb::ouvrir_modele(const DemandeOuverture& demande) {
  auto ids = lire_ids_usb(*demande.modele);
  std::vector<PortUsb> gardes;
  for (auto& p : ports_->lister())
    if (std::find(ids.begin(), ids.end(), IdUsb{p.vid, p.pid}) != ids.end()) gardes.push_back(std::move(p));
  if (gardes.empty()) return EtatBoitier::absent();

  const ChoixBoitier& choix = *demande.choix;
  const PortUsb* pris = nullptr;
  // The serial number is tried first because it follows the box to another socket, while a port
  // name can pass to another box.
  if (!choix.serie.empty()) {
    for (const auto& p : gardes)
      if (p.serie && *p.serie == choix.serie) { pris = &p; break; }
  }
  if (!pris && !choix.port.empty()) {
    for (const auto& p : gardes) {
      if (p.nom != choix.port) continue;
      // The port of the kept name is taken unless two serials contradict each other. With "A1"
      // kept, the same port showing "B2" is another box and is passed over, while one showing no
      // serial is accepted.
      if (choix.serie.empty() || !p.serie || p.serie->empty()) pris = &p;
      break;
    }
  }
  // Last resort, used only when the request marks the ids as exclusive: the first matching port is
  // taken even if its serial and name differ from the kept ones.
  if (!pris && demande.idsExclusifs) pris = &gardes.front();
  if (!pris) return EtatBoitier::absent();

  auto ouverture = ports_->ouvrir(pris->nom, demande.vitesse);
  if (auto* ouvert = std::get_if<std::unique_ptr<PortOuvert>>(&ouverture))
    return std::make_unique<PiloteUsb>(pris->nom, std::move(*ouvert));
  const auto& erreur = std::get<ErreurPort>(ouverture);
  switch (erreur.sorte) {
    case ErreurPort::Sorte::SansAppareil:
      return port_est_liste(*ports_, pris->nom) ? EtatBoitier::occupe(pris->nom) : EtatBoitier::absent();
    case ErreurPort::Sorte::Permission: return EtatBoitier::erreur(texte_permission_port(pris->nom));
    case ErreurPort::Sorte::Autre: break;
  }
  return EtatBoitier::erreur(pris->nom + " : " + erreur.texte);
}

ResultatOuverture FabriqueUsb::ouvrir_origine(const DemandeOuverture& demande) {
  std::vector<std::string> noms;
  for (const auto& p : ports_->lister())
    if (p.vid == 0x0403 && p.pid == 0x6001) noms.push_back(p.nom);
  if (noms.empty()) return EtatBoitier::absent();

  std::optional<EtatBoitier> dernier;
  for (const auto& nom : noms) {
    auto ouverture = ports_->ouvrir(nom, demande.vitesse);
    if (auto* ouvert = std::get_if<std::unique_ptr<PortOuvert>>(&ouverture))
      return std::make_unique<PiloteUsb>(nom, std::move(*ouvert));
    const auto& erreur = std::get<ErreurPort>(ouverture);
    if (erreur.sorte == ErreurPort::Sorte::Permission)
      dernier = EtatBoitier::erreur(texte_permission_port(nom));
    else if (erreur.sorte == ErreurPort::Sorte::SansAppareil || texte_dit_refus(erreur.texte))
      dernier = EtatBoitier::occupe(nom);
    else
      dernier = EtatBoitier::erreur(nom + " : " + erreur.texte);
  }
  // As noms was not empty, dernier holds the last failure, earlier ones being overwritten. The
  // listing is checked again here so that a box unplugged during the tries reads as absent, not
  // held.
  if (dernier->sorte == EtatBoitier::Sorte::Occupe)
    return port_est_liste(*ports_, dernier->texte) ? *dernier : EtatBoitier::absent();
  return *dernier;
}

}  // namespace sortie
