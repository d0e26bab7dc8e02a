// The listening thread's rules.
#include "son/ecoute.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <iostream>
#include <pthread.h>
#include <system_error>

namespace son {
namespace {

// A PC with no capture facility at all: no device list.
class CaptureAbsente final : public Capture {
 public:
  std::optional<std::vector<Peripherique>> peripheriques() override { return std::nullopt; }
  std::optional<Peripherique> defaut_capture() override { return std::nullopt; }
  std::optional<Peripherique> defaut_lecture() override { return std::nullopt; }
  ReponseForme forme_capture(const Peripherique&) override { return NonPris{}; }
  ReponseForme forme_lecture(const Peripherique&) override { return NonPris{}; }
  std::variant<std::unique_ptr<FluxCapture>, std::string> construire_flux(const Peripherique&, const FormeSon&,
                                                                          RappelDonnees, RappelErreur) override {
    return std::string("pas de capture");
  }
};

// Only the source and the microphone count here, so a change of delay or detector settings alone
// keeps the stream open.
bool meme_choix(const DemandeEcoute& a, const DemandeEcoute& b) { return a.entree == b.entree && a.micro == b.micro; }

std::string_view texte_abandon(Entree entree) {
  return entree == Entree::micro ? texte_abandon_micro : texte_abandon_sortie;
}

// What a loop turn sends: the beats due, or a keep-alive when none fired for 1 s.
struct Signe {
  bool temps_fort;
  double force;
};

void traiter_echantillons(ContexteEcoute& c, Echantillons& o) {
  // Counts one block down without going below zero: a failed exchange reloads v and the loop tests
  // it again. This comes before the stream number test, so late blocks of a replaced stream are
  // counted down too.
  for (std::uint64_t v = c.en_vol->load(); v > 0 && !c.en_vol->compare_exchange_weak(v, v - 1);) {
  }
  const double t = std::max(0.0, o.moment - c.depart);
  // Blocks of a closed or replaced stream can still be waiting in the channel; their number no
  // longer matches and they are dropped.
  if (!c.ecoute || !c.ecoute->flux || c.ecoute->flux->numero != o.numero) return;
  EcouteEnCours& e = *c.ecoute;
  e.flux->dernier_son = std::max(e.flux->dernier_son, t);
  for (float x : o.bloc) {
    std::optional<JugementPas> j = ajouter_echantillon(e.detecteur, x);
    if (!j) continue;
    const float n = niveau_de(j->energie, e.plancher_entree);
    // The held peak falls by 2 per second: a peak of 0.8 taken 0.1 s earlier is worth 0.6 now, so
    // a hop at 0.7 replaces it and one at 0.5 does not.
    const float h = static_cast<float>(std::max(0.0, static_cast<double>(e.niveau_crete) - 2.0 * (t - e.niveau_a)));
    if (h < n) {
      e.niveau_crete = n;
      e.niveau_a = t;
    }
    if (j->energie > e.plancher_entree) e.entendu_a = t;
    if (j->temps_fort) {
      if (e.temps_a_venir.size() >= temps_a_venir_max) e.temps_a_venir.pop_front();
      // With a block captured at 12.0 s and a delay of 0.15 s, the beat is due at 12.15 s;
      // `veiller_ecoute` fires it.
      e.temps_a_venir.push_back({t + e.retard, j->force});
    }
  }
}

void traiter_demarrer(ContexteEcoute& c, Demarrer& o) {
  if (c.ecoute) fermer_ecoute(c.etat_publie, c.ecoute);
  ContexteCapture cc = c.contexte_capture();
  auto ouvert = ouvrir_flux_ecoute(cc, o.demande, std::nullopt);
  if (ErreurSon* erreur = std::get_if<ErreurSon>(&ouvert)) {
    // The previous listening was closed above, so on failure its rhythm must not go on without a
    // source.
    c.lien->arreter_rythme_pc();
    o.reponse.repondre(texte_erreur_son(o.demande.entree, *erreur));
    return;
  }
  FluxEcoute& flux = std::get<FluxEcoute>(ouvert);
  // The new stream is not in `c.ecoute` yet, so `fermer_ecoute` could not reach it; a refusal has
  // to close it here.
  if (std::optional<std::string> refus = c.lien->demarrer_rythme_pc(o.lampes, o.revision)) {
    fermer_flux_ecoute(std::move(flux));
    c.lien->arreter_rythme_pc();
    o.reponse.repondre(std::move(refus));
    return;
  }
  const double maintenant = c.maintenant();
  EcouteEnCours e;
  preparer_detecteur(e, o.demande.entree, flux.frequence, o.demande.retard, o.demande.parametres, maintenant);
  e.appareil = flux.nom;
  e.demande = o.demande;
  e.reessai_a = maintenant;
  e.verification_a = maintenant + periode_verification;
  e.essais = essais_reouverture;
  // Moved last, once its rate and name have been read.
  e.flux = std::move(flux);
  c.ecoute = std::move(e);
  publier_etat_ecoute(c.etat_publie, *c.ecoute, maintenant);
  o.reponse.repondre(std::nullopt);
}

// Answers false when no listening is left, true when the settings are in force, and a text when
// the device switch was refused. Detector settings are applied first, to the current stream, and
// stay even if the switch then fails.
void traiter_regler(ContexteEcoute& c, Regler& o) {
  if (!c.ecoute) return o.reponse.repondre(false);
  EcouteEnCours& e = *c.ecoute;
  const ParametresDetecteur& p = o.demande.parametres;
  e.detecteur.ecarts = p.ecarts;
  e.detecteur.rapport = p.rapport;
  e.detecteur.plancher = p.plancher_relatif * e.plancher_entree;
  e.demande.parametres = p;

  if (meme_choix(e.demande, o.demande)) {
    // Beats already queued keep the moment computed with the former delay.
    e.retard = retard_borne(o.demande.retard) / 1000.0;
    e.demande = o.demande;
    return o.reponse.repondre(true);
  }
  if (c.horloge() - o.moment >= limite_reglage) return o.reponse.repondre(std::string(texte_trop_lent));
  // Opening a device blocks this thread, which can send neither beat nor keep-alive meanwhile; the
  // rhythm is therefore extended beforehand, by 8 s against an age limit of 7 s.
  if (!c.lien->prolonger_rythme(prolongation_changement)) {
    fermer_ecoute(c.etat_publie, c.ecoute);
    return o.reponse.repondre(false);
  }
  ContexteCapture cc = c.contexte_capture();
  auto ouvert = ouvrir_flux_ecoute(cc, o.demande, std::nullopt);
  // The age is measured again after the opening: an order 5 s old whose opening takes 3 s reaches
  // 8 s, so the new stream is closed and the old one, still open, goes on.
  const bool a_temps = c.horloge() - o.moment < limite_reglage;
  if (FluxEcoute* flux = std::get_if<FluxEcoute>(&ouvert); flux && a_temps) {
    const double maintenant = c.maintenant();
    preparer_detecteur(e, o.demande.entree, flux->frequence, o.demande.retard, o.demande.parametres, maintenant);
    e.appareil = flux->nom;
    e.demande = o.demande;
    e.essais = essais_reouverture;
    // The new choice starts with no losses held against it, unlike a reopening in
    // `veiller_ecoute`.
    e.pertes.clear();
    e.verification_a = maintenant + periode_verification;
    // `ancien` is empty when the stream was lost at the time of the order; otherwise it is closed
    // only once its successor is in place.
    std::optional<FluxEcoute> ancien = std::move(e.flux);
    e.flux = std::move(*flux);
    if (ancien) fermer_flux_ecoute(std::move(*ancien));
    if (!c.lien->signaler_son(false, 0)) {
      fermer_ecoute(c.etat_publie, c.ecoute);
      return o.reponse.repondre(false);
    }
    publier_etat_ecoute(c.etat_publie, e, maintenant);
    return o.reponse.repondre(true);
  }
  std::string texte;
  if (FluxEcoute* flux = std::get_if<FluxEcoute>(&ouvert)) {
    fermer_flux_ecoute(std::move(*flux));
    texte = texte_trop_lent;
  } else {
    texte = texte_erreur_son(o.demande.entree, std::get<ErreurSon>(ouvert));
  }
  if (!c.lien->signaler_son(false, 0)) {
    fermer_ecoute(c.etat_publie, c.ecoute);
    return o.reponse.repondre(false);
  }
  o.reponse.repondre(texte + std::string(suite_comme_avant));
}

AppareilsEcoute appareils_ecoute(Capture& capture) {
  ListeAppareils liste = lister_appareils(capture);
  AppareilsEcoute r;
  for (const AppareilSon& a : liste.appareils) {
    if (!a.est_micro) {
      if (!r.sortie && a.par_defaut) r.sortie = a.nom;
      continue;
    }
    // Microphones sharing a name become one entry, marked default if one of them is; `sans_fil`
    // comes from the first.
    auto meme = std::find_if(r.micros.begin(), r.micros.end(), [&](const MicroEcoute& m) { return m.nom == a.nom; });
    if (meme != r.micros.end()) {
      if (a.par_defaut) meme->par_defaut = true;
    } else {
      r.micros.push_back({a.nom, a.par_defaut, a.sans_fil});
    }
  }
  return r;
}

}  // namespace

double ContexteEcoute::maintenant() const { return horloge() - depart; }

ContexteCapture ContexteEcoute::contexte_capture() {
  // Static, so that it outlives the call that hands it to the context.
  static CaptureAbsente absente;
  return ContexteCapture{capture ? *capture : absente, envoi, en_vol, numero_flux, horloge, depart};
}

float niveau_de(double energie, double plancher_entree) {
  // Written as a negation so that NaN also gives 0; zero would have no finite logarithm.
  if (!(energie > 0)) return 0.0f;
  const double db = 10.0 * std::log10(energie);
  // An energy of 0.001 is -30 dB: 0.5 on the microphone scale, about 0.67 on the scale of the PC's
  // sound.
  const double n = plancher_entree >= plancher_micro ? (db + 60.0) / 60.0 : (db + 90.0) / 90.0;
  return static_cast<float>(std::clamp(n, 0.0, 1.0));
}

void preparer_detecteur(EcouteEnCours& e, Entree entree, std::uint32_t f, double retard_ms,
                        const ParametresDetecteur& p, double maintenant) {
  // Set before the detector is made, because the detector's threshold is a multiple of this floor.
  e.plancher_entree = plancher_entree(entree);
  e.detecteur = creer_detecteur(f, p.ecarts, p.rapport, p.plancher_relatif * e.plancher_entree);
  e.entendu_a.reset();
  e.temps_a_venir.clear();
  e.retard = retard_borne(retard_ms) / 1000.0;
  e.dernier_signe = maintenant;
  e.niveau_a = maintenant;
  e.debut = maintenant;
  e.niveau_crete = 0;
}

// Accepts an empty `ecoute`. Afterwards every reference into the listening is dangling, which is
// why callers holding one return at once.
void fermer_ecoute(const EtatPublie& etat_publie, std::optional<EcouteEnCours>& ecoute) {
  if (ecoute && ecoute->flux) fermer_flux_ecoute(std::move(*ecoute->flux));
  if (etat_publie) etat_publie->verrouiller()->reset();
  ecoute.reset();
}

void abandonner_ecoute(ContexteEcoute& c) {
  // Copied before closing, since the demand that selects the text disappears with the listening.
  // The caller must have a listening open.
  const std::string texte(texte_abandon(c.ecoute->demande.entree));
  fermer_ecoute(c.etat_publie, c.ecoute);
  c.lien->arreter_rythme_pc();
  c.lien->signaler_arret_ecoute(texte);
}

bool flux_perdu(ContexteEcoute& c, double maintenant) {
  EcouteEnCours& e = *c.ecoute;
  if (e.flux) fermer_flux_ecoute(std::move(*e.flux));
  // Moving the content out leaves the optional engaged; without this reset the lost stream would
  // still seem present.
  e.flux.reset();
  e.pertes.push_back(maintenant);
  while (!e.pertes.empty() && maintenant - e.pertes.front() > fenetre_pertes) e.pertes.pop_front();
  // Six losses at 0, 10, 20, 30, 40 and 50 s end the listening; had the sixth come at 61 s, the
  // first would have left the window and five would remain.
  if (e.pertes.size() > pertes_max) {
    abandonner_ecoute(c);
    return false;
  }
  e.essais = essais_reouverture;
  e.reessai_a = maintenant;
  return true;
}

void publier_etat_ecoute(const EtatPublie& etat_publie, const EcouteEnCours& e, double maintenant) {
  if (!etat_publie) return;
  // Filled in before the lock is taken, which then covers only the move. The peak's fall is
  // computed for the reader and `e` stays unchanged.
  EtatEcoute etat;
  etat.appareil = e.appareil;
  etat.niveau = static_cast<float>(std::max(0.0, static_cast<double>(e.niveau_crete) - 2.0 * (maintenant - e.niveau_a)));
  etat.silence = static_cast<float>(std::max(0.0, maintenant - (e.entendu_a ? *e.entendu_a : e.debut)));
  etat.entree = std::string(nom_entree(e.demande.entree));
  etat.entendu = e.entendu_a.has_value();
  *etat_publie->verrouiller() = std::move(etat);
}

bool traiter_ordre_ecoute(ContexteEcoute& c, OrdreEcoute ordre) {
  // The numbers follow the order of the alternatives in `OrdreEcoute`. If the two disagree,
  // `std::get` throws and `boucle_ecoute` ends the thread.
  switch (ordre.index()) {
    case 0: traiter_demarrer(c, std::get<Demarrer>(ordre)); return true;
    case 1: traiter_regler(c, std::get<Regler>(ordre)); return true;
    case 2:
      if (c.ecoute) fermer_ecoute(c.etat_publie, c.ecoute);
      c.lien->arreter_rythme_pc();
      return true;
    case 3: {
      ContexteCapture cc = c.contexte_capture();
      std::get<Appareils>(ordre).reponse.repondre(appareils_ecoute(cc.capture));
      return true;
    }
    case 4:
      if (c.ecoute) fermer_ecoute(c.etat_publie, c.ecoute);
      // Answered after the closing, so whoever waits for the reply finds the stream already
      // closed.
      std::get<Quitter>(ordre).reponse.repondre(std::monostate{});
      return false;
    case 5: traiter_echantillons(c, std::get<Echantillons>(ordre)); return true;
    case 6: {
      Perdu& p = std::get<Perdu>(ordre);
      if (!c.ecoute || !c.ecoute->flux || c.ecoute->flux->numero != p.numero) return true;
      std::string ligne(debut_ligne_perte);
      ligne += p.texte;
      ligne += '\n';
      if (c.erreur_standard) c.erreur_standard(ligne);
      // The result can be ignored: after an abandon `c.ecoute` is empty, and `boucle_ecoute` tests
      // that before going on.
      flux_perdu(c, c.maintenant());
      return true;
    }
  }
  return true;
}

void veiller_ecoute(ContexteEcoute& c) {
  const double maintenant = c.maintenant();
  EcouteEnCours& e = *c.ecoute;

  std::vector<Signe> signes;
  while (!e.temps_a_venir.empty() && e.temps_a_venir.front().moment <= maintenant) {
    TempsAVenir t = e.temps_a_venir.front();
    e.temps_a_venir.pop_front();
    // A beat due at 10.0 s still fires at 10.4 s but is dropped at 10.6 s.
    if (maintenant - t.moment <= retard_temps_max) signes.push_back({true, t.force});
  }
  if (signes.empty() && maintenant - e.dernier_signe >= 1.0) signes.push_back({false, 0});
  if (!signes.empty()) e.dernier_signe = maintenant;
  for (const Signe& s : signes) {
    if (!c.lien->signaler_son(s.temps_fort, s.force)) {
      fermer_ecoute(c.etat_publie, c.ecoute);
      return;
    }
  }

  if (!e.flux && maintenant >= e.reessai_a) {
    ContexteCapture cc = c.contexte_capture();
    // Passes the name kept from the lost stream, where the openings asked for by an order pass
    // none.
    auto ouvert = ouvrir_flux_ecoute(cc, e.demande, e.appareil);
    if (std::holds_alternative<ErreurSon>(ouvert)) {
      // With three attempts, the first two failures each set the next try 1 s after this turn's
      // time, and the third abandons the listening.
      const std::uint32_t n = e.essais;
      e.essais = n > 0 ? n - 1 : 0;
      if (n > 1) {
        e.reessai_a = maintenant + 1.0;
      } else {
        abandonner_ecoute(c);
        return;
      }
    } else {
      FluxEcoute& flux = std::get<FluxEcoute>(ouvert);
      // `pertes` is left alone, so a device that reopens and fails again and again still reaches
      // the limit.
      preparer_detecteur(e, e.demande.entree, flux.frequence, e.demande.retard, e.demande.parametres, maintenant);
      e.appareil = flux.nom;
      e.verification_a = maintenant + periode_verification;
      e.flux = std::move(flux);
      if (!c.lien->signaler_son(false, 0)) {
        fermer_ecoute(c.etat_publie, c.ecoute);
        return;
      }
    }
  }

  if (e.flux) {
    if (e.demande.entree == Entree::micro) {
      // When `flux_perdu` returns true the listening lives on without a stream: the turn
      // publishes, and the next one tries to reopen.
      if (maintenant - e.flux->dernier_son >= attente_micro_muet && !flux_perdu(c, maintenant)) return;
    } else if (maintenant >= e.verification_a) {
      e.verification_a = maintenant + periode_verification;
      ContexteCapture cc = c.contexte_capture();
      std::optional<Peripherique> defaut = cc.capture.defaut_lecture();
      // A default output that is gone or has changed is treated as a loss, so the reopening step
      // does the switch.
      if ((!defaut || !meme_appareil(*defaut, e.flux->peripherique)) && !flux_perdu(c, maintenant)) return;
    }
  }
  publier_etat_ecoute(c.etat_publie, e, maintenant);
}

void boucle_ecoute(ContexteEcoute& c, ReceptionEcoute& reception) {
  try {
    for (;;) {
      OrdreEcoute ordre;
      // While listening, the wait is bounded so that beats fire on time even when no order comes;
      // otherwise it lasts until an order or the closing. A wait that runs out goes straight to
      // `veiller_ecoute`.
      commun::Reception r =
          c.ecoute ? reception.recevoir_avant(ordre, std::chrono::steady_clock::now() +
                                                         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                             std::chrono::duration<double>(attente_tour)))
                   : reception.recevoir(ordre);
      if (r == commun::Reception::ferme) break;
      if (r == commun::Reception::recu && !traiter_ordre_ecoute(c, std::move(ordre))) return;
      if (!c.ecoute) continue;
      veiller_ecoute(c);
    }
  } catch (...) {
    // The thread ends; its reply channels close, and the commands answer that listening is gone.
  }
  // Reached on a closed channel or an exception. Closing may throw in turn, and an exception
  // leaving the thread would terminate the program.
  try {
    if (c.ecoute) fermer_ecoute(c.etat_publie, c.ecoute);
  } catch (...) {
  }
}

void lancer_fil_ecoute(DepartEcoute d) {
  std::thread fil([d = std::move(d)]() mutable {
    pthread_setname_np(pthread_self(), "ecoute-son");
    // Called from inside the new thread, so it can act on the calling thread.
    if (d.temps_reel) d.temps_reel("ecoute-son");
    ContexteEcoute c;
    c.envoi = std::move(d.envoi);
    c.lien = std::move(d.lien);
    c.etat_publie = std::move(d.etat_publie);
    c.capture = std::move(d.capture);
    c.horloge = std::move(d.horloge);
    c.erreur_standard = std::move(d.erreur_standard);
    // Read before the loop, as every later time is relative to it.
    c.depart = c.horloge();
    boucle_ecoute(c, d.reception);
  });
  fil.detach();
}

}  // namespace son
