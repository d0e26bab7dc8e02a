// Opening network boxes, polling and listening for replies, and the Art-Net driver.
#include "sortie/fabrique_artnet.h"

#include <charconv>
#include <chrono>

#include "commun/descripteur.h"
#include "sortie/choix_boitier.h"
#include "sortie/secours.h"
#include "sortie/texte_artnet.h"

namespace sortie {

using namespace std::chrono_literals;

// Drives network boxes through one UDP socket, held in PriseReseau and shared by the factory and
// its drivers. ouvrir checks the kept address and universe, opens the socket if there is none and
// hands out a PiloteArtnet, whose envoyer sends one packet per frame. veiller, called repeatedly,
// retries the socket, reads replies into EtatReseau and polls; the driver's etat reads those
// replies back to tell whether the box answers. The lock prise_->verrou guards the socket, the
// active box and the time of the last turn; recevoir and sonder rely on veiller holding it.
std::optional<Ipv4> adresse_locale_pc(const Ipv4& adresse_ecoute, const TrouverAdresseLocale& adresse_locale) {
  if (adresse_ecoute != ipv4_nulle) return adresse_ecoute;
  auto texte = adresse_locale ? adresse_locale() : std::nullopt;
  if (!texte) return std::nullopt;
  return lire_ipv4(*texte);
}

// Builds the Erreur state that ouvrir returns in place of a driver. Blanks around the kept text
// are trimmed so they do not show inside the parentheses.
EtatBoitier erreur_choix_garde(const std::string& adresse_texte, std::uint16_t univers, RefusChoixGarde refus) {
  std::string adresse(rogner_blancs(adresse_texte));
  switch (refus) {
    case RefusChoixGarde::Forme:
      return EtatBoitier::erreur(
          "aucune adresse valable n'est gardée pour ce boîtier réseau : choisissez-le de nouveau");
    case RefusChoixGarde::PasUnBoitier:
      return EtatBoitier::erreur("l'adresse gardée (" + adresse + ") ne désigne pas un boîtier : choisissez-le de nouveau");
    case RefusChoixGarde::HorsReseau:
      return EtatBoitier::erreur("l'adresse gardée (" + adresse + ") n'est pas sur le réseau de ce PC : rien ne lui est envoyé");
    case RefusChoixGarde::Univers: break;
  }
  // A 16-bit value has at most five digits (65535), so eight bytes suffice; to_chars writes no
  // terminator, hence the string built from two pointers.
  char n[8];
  auto fin = std::to_chars(n, n + sizeof n, univers).ptr;
  return EtatBoitier::erreur("l'univers gardé (" + std::string(n, fin) + ") dépasse 32 767 : choisissez le boîtier de nouveau");
}

namespace {

class PiloteArtnet final : public Pilote {
 public:
  // `secours`: a descriptor of the program's socket for this driver alone (-1: none), so that a
  // rebind of the socket never leaves an emergency with a closed one.
  PiloteArtnet(std::string nom, std::shared_ptr<PriseReseau> prise, std::shared_ptr<EtatReseau> etat,
               std::uint64_t numero, Ipv4 adresse, std::uint16_t univers, int secours)
      : nom_(std::move(nom)), prise_(std::move(prise)), etat_(std::move(etat)), numero_(numero), adresse_(adresse),
        port_(etat_->reglage.portBoitier), univers_(univers), lieu_(ecrire_ipv4(adresse)), secours_(secours) {
    if (secours_.ouvert()) preparer_issue_artdmx(issue_, secours_.fd(), adresse_, port_, univers_);
  }

  ~PiloteArtnet() override {
    std::lock_guard garde(prise_->verrou);
    // Clears the active box only while it is still this driver's. If driver 4 is destroyed after
    // driver 5 was opened, boitierActif holds 5 and stays, so the new box goes on being polled.
    if (prise_->boitierActif && prise_->boitierActif->first == numero_) prise_->boitierActif.reset();
  }

  std::optional<std::string> envoyer(const Trame& trame) override {
    sequence_ = sequence_suivante(sequence_);
    issue_.sequence.store(sequence_, std::memory_order_relaxed);
    remplir_artdmx(sequence_, univers_, trame, paquet_);
    std::lock_guard garde(prise_->verrou);
    if (!prise_->prise) return std::string("prise réseau fermée");
    auto erreur = prise_->prise->envoyer(paquet_, adresse_, port_);
    if (!erreur) return std::nullopt;
    switch (erreur->sorte) {
      case ErreurReseau::Sorte::Bloquerait:
      case ErreurReseau::Sorte::Refusee:
      case ErreurReseau::Sorte::Injoignable: return std::nullopt;  // the frame is simply lost
      default: return std::move(erreur->texte);
    }
  }

  std::string lieu() const override { return lieu_; }

  bool etat(EtatBoitier& e) override {
    std::uint8_t code;
    {
      std::lock_guard garde(prise_->verrou);
      bool pris = prise_->portPris;
      code = pris ? 2 : 0;
      // A reply less than 10 s older than the last veiller turn means the box answers, and this
      // outranks a held port. With the last turn at 60 s, a reply at 52 s gives code 1 and one at
      // 50 s does not. Measuring from the turn, not from now, keeps a pause in veiller from making
      // the box look silent.
      if (prise_->dernierTour) {
        auto vu = etat_->vu(adresse_);
        if (vu && (*vu > *prise_->dernierTour || *prise_->dernierTour - *vu < 10s)) code = 1;
      }
    }
    e.sorte = EtatBoitier::Sorte::Reseau;
    e.texte.assign(lieu_);
    // The name learnt from the node comes first; the one kept with the choice fills in when that
    // is missing or empty.
    if (!etat_->nom_du_noeud(adresse_, e.nom) || e.nom.empty()) e.nom.assign(nom_);
    e.code = code;
    return true;
  }

  void fermer() override {}
  const IssueSecours* issue_de_secours() const override { return secours_.ouvert() ? &issue_ : nullptr; }

 private:
  std::string nom_;
  std::shared_ptr<PriseReseau> prise_;
  std::shared_ptr<EtatReseau> etat_;
  std::uint64_t numero_;
  Ipv4 adresse_;
  std::uint16_t port_, univers_;
  std::string lieu_;
  std::uint8_t sequence_ = 0;
  PaquetArtDmx paquet_{};
  commun::Descripteur secours_;
  IssueSecours issue_;
};

}  // namespace

FabriqueArtnet::FabriqueArtnet(std::shared_ptr<ReseauUdp> reseau, std::shared_ptr<EtatReseau> etat,
                               std::shared_ptr<PriseReseau> prise, TrouverAdresseLocale adresse_locale)
    : reseau_(std::move(reseau)), etat_(std::move(etat)), prise_(std::move(prise)),
      adresse_locale_(std::move(adresse_locale)) {}

ResultatOuverture FabriqueArtnet::ouvrir(const DemandeOuverture& demande) {
  if (!demande.modele || !demande.choix) return EtatBoitier::inconnu();
  const ChoixBoitier& choix = *demande.choix;
  adressePc_ = adresse_locale_pc(etat_->reglage.adresseEcoute, adresse_locale_);
  auto lue = lire_adresse_boitier(choix.adresse, adressePc_);
  if (auto* refus = std::get_if<RefusAdresse>(&lue)) {
    auto r = *refus == RefusAdresse::Forme          ? RefusChoixGarde::Forme
             : *refus == RefusAdresse::PasUnBoitier ? RefusChoixGarde::PasUnBoitier
                                                    : RefusChoixGarde::HorsReseau;
    return erreur_choix_garde(choix.adresse, choix.univers, r);
  }
  // An Art-Net universe is a 15-bit number, 0 to 32767, while the field can hold up to 65535.
  if (choix.univers > 32767) return erreur_choix_garde(choix.adresse, choix.univers, RefusChoixGarde::Univers);
  Ipv4 adresse = std::get<Ipv4>(lue);

  std::lock_guard garde(prise_->verrou);
  // An existing socket is kept even when portPris is set: frames can still leave, and veiller
  // tries again for the port.
  if (!prise_->prise) ouvrir_prise_artnet(*reseau_, *etat_, *prise_);
  if (!prise_->prise) {
    auto p = etat_->prise();
    return EtatBoitier::erreur("le réseau de ce PC ne s'ouvre pas (" + p.erreur + ")");
  }
  // A fresh number per opening lets a driver's destructor tell its own entry in boitierActif from
  // a later one.
  ++compteur_;
  prise_->boitierActif = std::pair{compteur_, adresse};
  return std::make_unique<PiloteArtnet>(choix.nom, prise_, etat_, compteur_, adresse, choix.univers,
                                        prise_->prise->dupliquer());
}

void FabriqueArtnet::veiller(Instant maintenant) {
  std::lock_guard garde(prise_->verrou);
  bool actif = prise_->boitierActif.has_value();
  Ipv4 adresse_boitier = actif ? prise_->boitierActif->second : ipv4_nulle;
  prise_->dernierTour = maintenant;
  bool voulu = actif || etat_->recherche_ouverte(maintenant);
  // Tries at most every 3 s, when there is no socket or another program holds the port; the first
  // try is immediate because dernierEssai_ is still empty.
  if (voulu && (!prise_->prise || prise_->portPris) && (!dernierEssai_ || maintenant - *dernierEssai_ >= 3s)) {
    dernierEssai_ = maintenant;
    ouvrir_prise_artnet(*reseau_, *etat_, *prise_);
  }
  if (!prise_->prise) return;
  // Reading goes on even when no polling is wanted, so waiting replies are drained. It comes
  // before the poll, so answers to this turn's poll are read on a later turn.
  recevoir(maintenant);
  if (voulu && (!dernierSondage_ || maintenant - *dernierSondage_ >= 3s)) {
    dernierSondage_ = maintenant;
    sonder(actif, adresse_boitier);
  }
  etat_->elaguer(maintenant);
}

void FabriqueArtnet::recevoir(Instant maintenant) {
  // At most 16 reads per turn, so a flood of datagrams cannot hold the thread and the lock. An
  // error other than Bloquerait uses up one of the 16 and reading goes on.
  for (int i = 0; i < 16; ++i) {
    auto recu = prise_->prise->recevoir(tampon_);
    if (auto* e = std::get_if<ErreurReseau>(&recu)) {
      if (e->sorte == ErreurReseau::Sorte::Bloquerait) return;
      continue;
    }
    const auto& d = std::get<Datagramme>(recu);
    if (!d.expediteur) continue;
    auto reponse = lire_artpollreply(std::span<const std::uint8_t>(tampon_.data(), d.taille));
    if (!reponse) continue;
    if (verifier_adresse_boitier(*d.expediteur, adressePc_)) continue;  // not a local box address
    etat_->noter_reponse(*d.expediteur, std::move(*reponse), maintenant);
  }
}

void FabriqueArtnet::sonder(bool boitier_actif, const Ipv4& adresse_boitier) {
  // Looked up again at each round so that the broadcast targets follow a change of the PC's
  // address.
  adressePc_ = adresse_locale_pc(etat_->reglage.adresseEcoute, adresse_locale_);
  std::uint16_t port = etat_->reglage.portBoitier;
  static const auto diffusion = paquet_artpoll_diffusion();
  static const auto cible = paquet_artpoll_cible();
  for (const auto& a : cibles_diffusion(adressePc_)) (void)prise_->prise->envoyer(diffusion, a, port);
  // The active box is also polled directly, in case broadcasts do not reach it. Send errors are
  // dropped because another round follows about 3 s later.
  if (boitier_actif) (void)prise_->prise->envoyer(cible, adresse_boitier, port);
}

}  // namespace sortie
