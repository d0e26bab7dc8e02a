// The "art-net" driver family: one UDP socket for the program, an ArtDmx per frame to the
// chosen box, ArtPoll rounds while a box is in use or a search is open, and the node table
// filled from the replies.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "sortie/pilote.h"
#include "sortie/reseau_artnet.h"

namespace sortie {

inline constexpr std::string_view nom_famille_artnet = "art-net";

// The PC's address on the local network: the listening address when it is not 0.0.0.0,
// else the address the system would use on the route to the Internet.
using TrouverAdresseLocale = std::function<std::optional<std::string>()>;
std::optional<Ipv4> adresse_locale_pc(const Ipv4& adresse_ecoute, const TrouverAdresseLocale& adresse_locale);

// The state `erreur` for a kept network choice that can no longer be used.
enum class RefusChoixGarde : std::uint8_t { Forme, PasUnBoitier, HorsReseau, Univers };
EtatBoitier erreur_choix_garde(const std::string& adresse_texte, std::uint16_t univers, RefusChoixGarde refus);

class FabriqueArtnet final : public FabriquePilote {
 public:
  FabriqueArtnet(std::shared_ptr<ReseauUdp> reseau, std::shared_ptr<EtatReseau> etat,
                 std::shared_ptr<PriseReseau> prise, TrouverAdresseLocale adresse_locale);
  std::string_view nom() const override { return nom_famille_artnet; }
  ResultatOuverture ouvrir(const DemandeOuverture& demande) override;
  void veiller(Instant maintenant) override;

 private:
  void recevoir(Instant maintenant);
  void sonder(bool boitier_actif, const Ipv4& adresse_boitier);

  std::shared_ptr<ReseauUdp> reseau_;
  std::shared_ptr<EtatReseau> etat_;
  std::shared_ptr<PriseReseau> prise_;
  TrouverAdresseLocale adresse_locale_;
  // --- owned by the output thread ---
  std::optional<Instant> dernierSondage_, dernierEssai_;
  std::uint64_t compteur_ = 0;
  std::optional<Ipv4> adressePc_;
  std::array<std::uint8_t, 600> tampon_{};
};

}  // namespace sortie
