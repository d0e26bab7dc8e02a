// The updater's check and installation, step by step.
#include "maj/actualiseur.h"

#include "maj/erreur_maj.h"

namespace maj {

Actualiseur::Actualiseur(ReglagesMaj reglages, Version courante, std::shared_ptr<ClientHttps> client,
                         std::filesystem::path executable, LimitesMaj limites)
    : reglages_(std::move(reglages)), courante_(std::move(courante)), client_(std::move(client)),
      executable_(std::move(executable)), limites_(limites) {}

CleMinisign Actualiseur::cle() const { return lire_cle_publique(reglages_.cle_publique); }

std::optional<Publication> Actualiseur::verifier() const {
  if (reglages_.adresses.empty()) throw ErreurMaj("aucune adresse de mise à jour n’est réglée");
  if (!client_) throw ErreurMaj("pas de client HTTPS");
  // The parsed key is dropped: the call is there so that an unusable key throws before any request
  // is sent.
  cle();
  std::string cause;
  for (const std::string& adresse : reglages_.adresses) {
    try {
      const ReponseHttps r = client_->obtenir(adresse, "application/json", limites_.flux);
      // The first readable feed ends the loop even when it offers nothing; later addresses are not
      // asked.
      return lire_flux(r.statut, r.corps.octets(), courante_, reglages_.retour_arriere);
    } catch (const ErreurMaj& e) {
      cause = e.what();
    }
  }
  // Reached only when each address has failed; `cause` holds the last failure, so with two
  // addresses the second one's message is reported.
  throw ErreurMaj(cause);
}

MiseEnPlace Actualiseur::installer(const Publication& p) const {
  // Layout, key and client are checked first, so a failure there costs no download.
  const auto disposition = disposition_de(executable_);
  if (!disposition) throw ErreurMaj("ce programme n’est pas installé pour l’utilisateur (make install-user) : " + executable_.string());
  const CleMinisign cle_publique = cle();
  if (!client_) throw ErreurMaj("pas de client HTTPS");
  const ReponseHttps r = client_->obtenir(p.adresse, "application/octet-stream", limites_.paquet);
  // obtenir returns error statuses as ordinary answers, so a 404 page is stopped here instead of
  // being taken for the package.
  if (r.statut < 200 || r.statut > 299) throw ErreurMaj("le serveur répond " + std::to_string(r.statut) + " pour le paquet");
  // Must stay ahead of mettre_en_place, which unpacks these bytes: a failed check throws before
  // anything is written.
  verifier_signature(cle_publique, p.signature, r.corps.octets());
  return mettre_en_place(*disposition, p.version.texte(), r.corps.octets());
}

}  // namespace maj
