/*
 * Carries out phone orders on the running application and tells the page what changed. An order
 * first takes hold of the application and its `Appli`, stops a running trial where needed, then
 * calls the service concerned; a refusal returns at once, before any event is sent. Ambiances,
 * master level and volume go further: the lamps or engine, the document and the page event are
 * handled together under the document's lock, so rival orders reach all of them in the same
 * sequence. The link keeps no changing state of its own, which lets several threads share it.
 */
#include "commandes/telecommande_lien.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "appli/appli.h"
#include "appli/application.h"
#include "appli/garde_lampes.h"
#include "commandes/application_scene.h"
#include "commandes/document_sans_page.h"
#include "commandes/ecoute.h"
#include "commandes/ordres_lampes.h"
#include "commandes/rotations.h"
#include "commandes/soiree_jeu.h"
#include "commandes/spectacle_jeu.h"
#include "commun/json/ecriture.h"
#include "commun/reels.h"
#include "moteur/moteur_partage.h"
#include "soiree/fichier_soiree.h"
#include "soiree/soiree_jouee.h"
#include "spectacle/acte_ouvert.h"
#include "telecommande/id_soiree_telephone.h"
#include "telecommande/nom_du_pc.h"

namespace telecommande {

namespace {

inline constexpr const char* kAmbianceDisparue = "Cette ambiance n'existe plus.";

// The evening piece the open act plays: whether a playable piece follows, and the act's length.
struct SituationMorceau {
  bool suivant_jouable = false;
  double duree = 0;
};

// The evening in play, then the open act, held together (the only place that nests them).
std::optional<SituationMorceau> situation_morceau(appli::Appli& appli) {
  const auto slot = appli.soiree_en_jeu.verrouiller();
  const soiree::SoireeJouee* s = soiree::soiree_jouee(*slot);
  // A finished evening, or a rank past the last piece, has no current piece to report.
  if (s == nullptr || s->finie || s->rang >= s->morceaux.size()) return std::nullopt;
  const std::string acte_courant = s->morceaux[s->rang].acte;
  const bool suivant = soiree::jouable_apres(s->morceaux, s->rang).has_value();
  // Taken while the evening's lock is held; code needing both must keep this order, since the
  // reverse could deadlock.
  const auto acte = appli.acte_en_jeu.verrouiller();
  // Another act may be open instead of the evening's piece; its length must not pass for the
  // piece's.
  if (!*acte || (*acte)->id() != acte_courant) return std::nullopt;
  return SituationMorceau{suivant, (*acte)->duree()};
}

// The percent the document and the event keep: the nearest whole number, halves away from 0.
float pour_cent_arrondi(double valeur) { return commun::sans_zero_negatif(static_cast<float>(std::round(valeur))); }

// Success is the empty value: a `Refus` that is set holds the refusal sentence.
Refus refus_de(std::variant<spectacle::ActeOuvert, std::string> issue) {
  if (auto* phrase = std::get_if<std::string>(&issue)) return std::move(*phrase);
  return std::nullopt;
}

class LienApplication final : public LienTelephone {
 public:
  LienApplication(std::weak_ptr<appli::Application> application, TrouverTunnel tunnel)
      : application_(std::move(application)), tunnel_(std::move(tunnel)) {}

  std::string nom_du_pc() override { return telecommande::nom_du_pc(); }

  nlohmann::json tout_pour_telephone() override {
    const Acces a = acces();
    return telecommande::tout_pour_telephone(*a.appli, tunnel_);
  }

  nlohmann::json etat_pour_telephone() override { return telecommande::etat_pour_telephone(*acces().appli); }

  Refus telephone_ambiance(const std::string& id) override {
    const Acces a = acces();
    // The trial is stopped before the test, so it ends even if a playing act then refuses the
    // ambiance.
    lampes::arreter_essai(*a.appli, *a.application);
    if (appli::acte_joue(*a.appli)) return appli::texte_garde_lampes(*a.appli);
    moteur::Scene scene;
    float fondu = 0;
    {
      const auto d = a.appli->donnees_courantes.verrouiller();
      const moteur::Ambiance* trouvee = nullptr;
      for (const auto& amb : d->ambiances)
        if (amb.id == id) {
          trouvee = &amb;
          break;
        }
      if (trouvee == nullptr) return kAmbianceDisparue;
      // Scene and fade are copied, as `trouvee` points into a document that is unlocked at the end
      // of this block; the change below takes that lock again.
      scene = trouvee->scene;
      fondu = d->fondu;
    }
    // The lamps, the document, the page and the current ambiance take it under the document's
    // lock: two changes, of two phones or of a phone and the page, reach all of them in the same
    // order, so the last one each keeps is the same (the page hears of it only if it applied no
    // scene since: document_sans_page.h).
    donnees::changer_document_du_telephone(*a.appli, [&](donnees::Donnees& d, donnees::ChangementsTelephone& c) {
      // The lamps and the note read the scene first; only then is it moved into the document.
      lampes::appliquer_ambiance(*a.appli, scene, fondu);
      donnees::noter_ambiance(c, id, scene);
      d.scene = std::move(scene);
      spectacle::signaler_telecommande(*a.application, {{"quoi", "ambiance"}, {"id", id}},
                                       donnees::evenement_encore_valable(*a.appli, donnees::Sorte::scene));
      *a.appli->ambiance_courante.verrouiller() = id;
    });
    return std::nullopt;
  }

  void telephone_eteindre(bool eteint) override {
    const Acces a = acces();
    lampes::arreter_essai(*a.appli, *a.application);
    lampes::eteindre_tout(*a.appli, eteint);
  }

  void telephone_general(double valeur) override {
    regler_pour_cent(valeur, "general", donnees::Sorte::general, &moteur::Moteur::regler_maitre,
                     &donnees::Donnees::general, donnees::noter_general);
  }

  void telephone_volume(double valeur) override {
    regler_pour_cent(valeur, "volume", donnees::Sorte::volume, &moteur::Moteur::regler_volume,
                     &donnees::Donnees::volume, donnees::noter_volume);
  }

  Refus telephone_ouvrir(const std::string& id) override {
    const Acces a = acces();
    lampes::arreter_essai(*a.appli, *a.application);
    const std::optional<SoireeDemandee> soiree = lire_soiree_demandee(id);
    if (!soiree) return ouvrir_acte(a, id);
    // A rank in the id is used as it stands; without one the evening starts at its first playable
    // piece.
    const std::uint64_t rang = soiree->rang ? *soiree->rang : premier_jouable(*a.appli, soiree->id);
    if (Refus r = refus_de(soiree::jouer_soiree(*a.appli, *a.application, soiree->id, rang, false))) return r;
    spectacle::signaler_telecommande(*a.application, {{"quoi", "soiree"}, {"soiree", soiree->id}, {"rang", rang}});
    return std::nullopt;
  }

  Refus telephone_lecture(bool joue) override {
    const Acces a = acces();
    // A pause goes straight through: it neither stops a trial nor opens anything.
    if (!joue) return spectacle::lecture_acte(*a.appli, false);
    lampes::arreter_essai(*a.appli, *a.application);
    // A finished evening is tried first. Its restart may fail with a sentence, or succeed and so
    // complete the whole order; any other outcome lets the ordinary start below go on.
    soiree::Relance relance = soiree::relancer_soiree_finie(*a.appli, *a.application);
    if (relance.suite == soiree::Relance::Suite::echec) return std::move(relance.phrase);
    if (relance.suite == soiree::Relance::Suite::faite) return std::nullopt;
    // With the evening's current piece open, playing resumes on it; otherwise
    // `ouvrir_acte_du_telephone` comes first and may refuse.
    if (!situation_morceau(*a.appli)) {
      if (Refus r = spectacle::ouvrir_acte_du_telephone(*a.appli, *a.application)) return r;
    }
    return spectacle::lecture_acte(*a.appli, true);
  }

  void telephone_arret() override { spectacle::arreter_acte(*acces().appli); }

  Refus telephone_aller(double position) override {
    const Acces a = acces();
    const std::optional<SituationMorceau> morceau = situation_morceau(*a.appli);
    if (!morceau) {
      // Outside an evening piece the position is passed on unchanged, without the end rule below.
      if (Refus r = spectacle::ouvrir_acte_du_telephone(*a.appli, *a.application)) return r;
      return spectacle::aller_a_position(*a.appli, position);
    }
    const double d = morceau->duree;
    // The last half second counts as the end. In a piece of 200 s, 150 is passed on as it is;
    // 199.7 moves on to the next piece if a playable one follows, and otherwise becomes 199.5. For
    // a piece of 0.3 s that bound is 0, not -0.2. A length of 0 skips the rule.
    if (d > 0 && position >= d - 0.5) {
      if (morceau->suivant_jouable) return refus_de(soiree::morceau_suivant(*a.appli, *a.application));
      return spectacle::aller_a_position(*a.appli, std::max(d - 0.5, 0.0));
    }
    return spectacle::aller_a_position(*a.appli, position);
  }

  Refus telephone_rythme_lampes(std::optional<std::vector<std::string>> lampes) override {
    const Acces a = acces();
    lampes::arreter_essai(*a.appli, *a.application);
    if (Refus r = son::demarrer_rythme(*a.appli, moteur::SourceRythme::telephone, std::move(lampes), false, 0))
      return r;
    spectacle::signaler_telecommande(*a.application, {{"quoi", "rythme"}, {"actif", true}});
    return std::nullopt;
  }

  bool signaler_son_telephone(bool battement, double force) override {
    const Acces a = acces();
    // One lock covers the test and the sign of life, so the rhythm's source cannot change between
    // them.
    auto m = a.appli->moteur_salle->verrouiller();
    if (battement) return m->battre(moteur::SourceRythme::telephone, force);
    // Without a beat the phone only shows that it is still there, and this counts only while the
    // rhythm follows it; false tells the caller that it does not.
    const bool suit_le_telephone = m->rythme() && m->rythme()->source == moteur::SourceRythme::telephone;
    if (suit_le_telephone) m->signe_de_vie_rythme(moteur::SourceRythme::telephone);
    return suit_le_telephone;
  }

  void telephone_rythme_arret() override {
    const Acces a = acces();
    // The engine's lock ends with this statement, before the page is told, and the page is told
    // only if something was stopped.
    const bool arrete = a.appli->moteur_salle->verrouiller()->arreter_rythme_de(moteur::SourceRythme::telephone);
    if (arrete) spectacle::signaler_telecommande(*a.application, {{"quoi", "rythme"}, {"actif", false}});
  }

  std::variant<bool, std::string> telephone_rotation(const std::string& lampe, const std::string& rotation) override {
    const Acces a = acces();
    lampes::arreter_essai(*a.appli, *a.application);
    return lampes::tourner(*a.appli, lampe, rotation);
  }

  Refus telephone_strobe(std::optional<double> vitesse) override {
    const Acces a = acces();
    lampes::arreter_essai(*a.appli, *a.application);
    return lampes::changer_strobe(*a.appli, vitesse);
  }

  void telephone_appaire(const std::string& nom, const std::string& adresse) override {
    const std::shared_ptr<appli::Application> application = application_.lock();
    // Unlike the orders that go through `acces`, this one returns quietly when the application is
    // gone: there is no page left to tell.
    if (!application) return;
    spectacle::signaler_telecommande(*application, {{"quoi", "appaire"}, {"nom", nom}, {"adresse", adresse}});
  }

 private:
  // Both pointers are strong, so a shutdown begun meanwhile cannot free either before the order
  // returns.
  struct Acces {
    std::shared_ptr<appli::Application> application;
    std::shared_ptr<appli::Appli> appli;
  };

  Acces acces() const {
    Acces a{application_.lock(), nullptr};
    if (a.application) a.appli = a.application->trouver_appli();
    // One test covers both cases, since `appli` stays null when the application itself is gone.
    if (!a.appli) throw std::runtime_error("l'application est arrêtée");
    return a;
  }

  // The engine takes the value / 100 held to 0..1; the document and the event the whole percent.
  void regler_pour_cent(double valeur, const char* quoi, donnees::Sorte sorte, void (moteur::Moteur::*regler)(double),
                        float donnees::Donnees::*champ, void (*noter)(donnees::ChangementsTelephone&, float)) {
    const Acces a = acces();
    // For 49.5 the engine gets 0.495 while the document and the event get 50; -0.2 rounds to -0
    // and is kept as 0.
    const float r = pour_cent_arrondi(valeur);
    // The engine, the document and the page take it under the document's lock, as an ambiance.
    donnees::changer_document_du_telephone(*a.appli, [&](donnees::Donnees& d, donnees::ChangementsTelephone& c) {
      ((*a.appli->moteur_salle->verrouiller()).*regler)(std::clamp(valeur / 100.0, 0.0, 1.0));
      d.*champ = r;
      noter(c, r);
      spectacle::signaler_telecommande(*a.application, {{"quoi", quoi}, {"valeur", json::f32_en_valeur(r)}},
                                       donnees::evenement_encore_valable(*a.appli, sorte));
    });
  }

  // An act id: any evening in play is forgotten, even when the act then cannot be opened.
  static Refus ouvrir_acte(const Acces& a, const std::string& id) {
    spectacle::lacher_soiree(*a.appli);
    std::variant<spectacle::ActeOuvert, std::string> ouvert = spectacle::installer_acte(*a.appli, id);
    if (auto* phrase = std::get_if<std::string>(&ouvert)) return std::move(*phrase);
    spectacle::signaler_telecommande(
        *a.application,
        {{"quoi", "acte"}, {"acte", spectacle::convertir_acte_ouvert(std::get<spectacle::ActeOuvert>(ouvert))}});
    return std::nullopt;
  }

  // The first playable piece of the evening's file; 0 when it cannot be read (opening the
  // evening then gives its own refusal).
  static std::uint64_t premier_jouable(appli::Appli& appli, const std::string& id) {
    const std::variant<soiree::Soiree, std::string> lue = soiree::lire_fichier_soiree(appli.dossier_appli, id);
    if (const auto* s = std::get_if<soiree::Soiree>(&lue))
      return soiree::premier_morceau_jouable(appli.dossier_appli, s->morceaux);
    return 0;
  }

  // Weak because the application owns this link once it is registered; a strong pointer would make
  // a cycle that is never freed.
  std::weak_ptr<appli::Application> application_;
  // Set once and const, as several threads use it without a lock.
  const TrouverTunnel tunnel_;
};

}  // namespace

std::shared_ptr<LienTelephone> creer_lien_telephone(std::weak_ptr<appli::Application> application,
                                                    TrouverTunnel tunnel) {
  return std::make_shared<LienApplication>(std::move(application), std::move(tunnel));
}

}  // namespace telecommande
