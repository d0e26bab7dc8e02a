// The node table of the Art-Net side and the opening of its socket.
#include "sortie/reseau_artnet.h"

#include <algorithm>
#include <chrono>

namespace sortie {

using namespace std::chrono_literals;

// Keeps the table of Art-Net nodes heard, behind one mutex, and chooses which UDP socket the
// output side holds. Replies enter through noter_reponse and elaguer drops silent nodes; the
// lookups give out copies, so no reference into the table outlives the lock. A node's replies stay
// sorted by indexLiaison, which is why the lookups take the front one for its name and identity.
// ouvrir_prise_artnet works on the socket itself and leaves its outcome in the same record through
// poser_prise.
std::string_view mot_etat_prise(const EtatPrise& p) {
  switch (p.sorte) {
    case EtatPrise::Sorte::Aucune: return "aucune";
    case EtatPrise::Sorte::Ecoute: return "ecoute";
    case EtatPrise::Sorte::Sourde: return "sourde";
    case EtatPrise::Sorte::Fermee: break;
  }
  return "fermee";
}

// Finds or creates the sender's entry, then replaces the reply with the same indexLiaison or adds
// a new one. A node that answers every poll with several replies therefore keeps one per index
// instead of growing.
void EtatReseau::noter_reponse(const Ipv4& expediteur, ReponseNoeud reponse, Instant maintenant) {
  std::lock_guard garde(verrou_);
  auto it = std::find_if(noeuds_.begin(), noeuds_.end(), [&](const NoeudEntendu& n) { return n.adresse == expediteur; });
  if (it == noeuds_.end()) {
    if (noeuds_.size() >= noeuds_max) {
      auto vieux = std::min_element(noeuds_.begin(), noeuds_.end(),
                                    [](const NoeudEntendu& a, const NoeudEntendu& b) { return a.vu < b.vu; });
      // The last entry fills the hole left by the node heard longest ago, so nothing else shifts.
      // The test avoids moving an entry onto itself when the oldest is already last.
      if (vieux != noeuds_.end() - 1) *vieux = std::move(noeuds_.back());
      noeuds_.pop_back();
    }
    noeuds_.push_back(NoeudEntendu{expediteur, maintenant, {}});
    // The push may have reallocated the table, so the iterator is taken afresh.
    it = noeuds_.end() - 1;
  }
  it->vu = maintenant;
  auto& reponses = it->reponses;
  auto meme = std::find_if(reponses.begin(), reponses.end(),
                           [&](const ReponseNoeud& r) { return r.indexLiaison == reponse.indexLiaison; });
  // Once eight indexes are held, a reply with a ninth is dropped, but the node still counts as
  // heard now.
  if (meme != reponses.end()) *meme = std::move(reponse);
  else if (reponses.size() < reponses_max) reponses.push_back(std::move(reponse));
  std::stable_sort(reponses.begin(), reponses.end(),
                   [](const ReponseNoeud& a, const ReponseNoeud& b) { return a.indexLiaison < b.indexLiaison; });
}

void EtatReseau::elaguer(Instant maintenant) {
  std::lock_guard garde(verrou_);
  std::erase_if(noeuds_, [&](const NoeudEntendu& n) { return n.vu + 30s <= maintenant; });
}

void EtatReseau::prolonger_recherche(Instant maintenant) {
  std::lock_guard garde(verrou_);
  Instant fin = maintenant + 10s;
  // The end only moves later: a call with an older instant cannot shorten a search already
  // prolonged.
  if (!finRecherche_ || *finRecherche_ < fin) finRecherche_ = fin;
}

bool EtatReseau::recherche_ouverte(Instant maintenant) const {
  std::lock_guard garde(verrou_);
  return finRecherche_ && maintenant < *finRecherche_;
}

EtatPrise EtatReseau::prise() const {
  std::lock_guard garde(verrou_);
  return prise_;
}

void EtatReseau::poser_prise(EtatPrise p) {
  std::lock_guard garde(verrou_);
  prise_ = std::move(p);
}

std::optional<std::pair<std::string, std::string>> EtatReseau::trouver_noeud(const Ipv4& adresse) const {
  std::lock_guard garde(verrou_);
  for (const auto& n : noeuds_)
    if (n.adresse == adresse && !n.reponses.empty())
      return std::pair{n.reponses.front().nom, n.reponses.front().identite};
  return std::nullopt;
}

bool EtatReseau::nom_du_noeud(const Ipv4& adresse, std::string& nom) const {
  std::lock_guard garde(verrou_);
  for (const auto& n : noeuds_)
    if (n.adresse == adresse && !n.reponses.empty()) {
      nom = n.reponses.front().nom;
      return true;
    }
  return false;
}

std::optional<Instant> EtatReseau::vu(const Ipv4& adresse) const {
  std::lock_guard garde(verrou_);
  for (const auto& n : noeuds_)
    if (n.adresse == adresse) return n.vu;
  return std::nullopt;
}

std::vector<NoeudReseau> EtatReseau::lister_noeuds(Instant maintenant) const {
  std::vector<NoeudReseau> liste;
  {
    std::lock_guard garde(verrou_);
    for (const auto& n : noeuds_) {
      NoeudReseau v;
      v.adresse = ecrire_ipv4(n.adresse);
      if (!n.reponses.empty()) {
        v.nom = n.reponses.front().nom;
        v.nomLong = n.reponses.front().nomLong;
        v.identite = n.reponses.front().identite;
      }
      // The rank runs on across replies: after a first reply with two outputs, the second reply's
      // first output has rank 3.
      std::uint32_t rang = 0;
      for (const auto& r : n.reponses)
        for (const auto& s : r.sorties) v.sorties.push_back(SortieListee{++rang, s.univers, s.emet});
      // A reply can be noted after the caller read its clock. Without this case the negative age
      // would become a huge unsigned number. Other ages are cut to whole seconds: 2.9 s gives 2.
      v.vuIlYA = n.vu >= maintenant
                     ? 0
                     : static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(maintenant - n.vu).count());
      liste.push_back(std::move(v));
    }
  }
  std::stable_sort(liste.begin(), liste.end(), [](const NoeudReseau& a, const NoeudReseau& b) {
    return lire_ipv4(a.adresse)->valeur() < lire_ipv4(b.adresse)->valeur();
  });
  return liste;
}

std::optional<Ipv4> EtatReseau::nouvelle_adresse(const Ipv4& adresse, const std::string& identite,
                                                 Instant maintenant) const {
  auto recent = [&](const NoeudEntendu& n) { return n.vu > maintenant || maintenant - n.vu < 10s; };
  std::lock_guard garde(verrou_);
  // A node still heard at its known address ends the search, even if the same identity also
  // answers elsewhere.
  for (const auto& n : noeuds_)
    if (n.adresse == adresse && recent(n)) return std::nullopt;
  const NoeudEntendu* meilleur = nullptr;
  for (const auto& n : noeuds_) {
    if (n.adresse == adresse || !recent(n)) continue;
    bool meme = std::any_of(n.reponses.begin(), n.reponses.end(), [&](const ReponseNoeud& r) { return r.identite == identite; });
    // With equal times, the later entry in the table wins.
    if (meme && (!meilleur || n.vu >= meilleur->vu)) meilleur = &n;
  }
  if (!meilleur) return std::nullopt;
  return meilleur->adresse;
}

// Without a socket, tries the configured port, then any free port. With a fallback socket, tries
// the configured port again, so that listening resumes once the other program lets go. With a
// listening socket, only records the state again.
void ouvrir_prise_artnet(ReseauUdp& reseau, EtatReseau& etat, PriseReseau& p) {
  const ReglageArtnet& r = etat.reglage;
  if (!p.prise) {
    auto essai = reseau.relier(r.adresseEcoute, r.portEcoute);
    if (auto* s = std::get_if<std::unique_ptr<SocketUdp>>(&essai)) {
      p.prise = std::move(*s);
      p.portPris = false;
      etat.poser_prise({EtatPrise::Sorte::Ecoute, {}});
      return;
    }
    const auto& e = std::get<ErreurReseau>(essai);
    // Only a port that is taken or refused can be helped by asking for another. After any other
    // error p.prise stays empty, and the next call starts over.
    if (e.sorte != ErreurReseau::Sorte::AdresseUtilisee && e.sorte != ErreurReseau::Sorte::PermissionRefusee) {
      etat.poser_prise({EtatPrise::Sorte::Fermee, e.texte});
      return;
    }
    auto second = reseau.relier(r.adresseEcoute, 0);
    if (auto* s = std::get_if<std::unique_ptr<SocketUdp>>(&second)) {
      p.prise = std::move(*s);
      p.portPris = true;
      etat.poser_prise({EtatPrise::Sorte::Sourde, {}});
    } else {
      etat.poser_prise({EtatPrise::Sorte::Fermee, std::get<ErreurReseau>(second).texte});
    }
    return;
  }
  if (p.portPris) {
    auto essai = reseau.relier(r.adresseEcoute, r.portEcoute);
    if (auto* s = std::get_if<std::unique_ptr<SocketUdp>>(&essai)) {
      // The fallback socket is replaced only once the new one is bound; after a failed try it
      // stays in place for sending.
      p.prise = std::move(*s);
      p.portPris = false;
      etat.poser_prise({EtatPrise::Sorte::Ecoute, {}});
    } else {
      etat.poser_prise({EtatPrise::Sorte::Sourde, {}});
    }
    return;
  }
  etat.poser_prise({EtatPrise::Sorte::Ecoute, {}});
}

}  // namespace sortie
