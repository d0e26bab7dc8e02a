// PulseAudio capture on the shared connection: queries as operations awaited at most 2 s;
// record streams with fragsize ≈ 10 ms, ADJUST_LATENCY and DONT_MOVE (the server never moves
// a microphone's stream to another source nor a monitor stream to another sink: the
// listening rules decide), started corked and uncorked by `demarrer`.
#include "plateforme/capture_pulse.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "plateforme/rappels_pulse.h"

namespace plateforme {
namespace {

using namespace std::chrono_literals;
constexpr auto aller_retour = 2000ms;  // the bound of one round trip to the server

const char* const prefixe_sortie = "sink:";
const char* const prefixe_micro = "source:";

bool commence_par(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

pa_sample_format_t format_pa(son::TypeEchantillon t) {
  switch (t) {
    case son::TypeEchantillon::entier16: return PA_SAMPLE_S16NE;
    case son::TypeEchantillon::entier32: return PA_SAMPLE_S32NE;
    case son::TypeEchantillon::octet: return PA_SAMPLE_U8;
    default: return PA_SAMPLE_FLOAT32NE;
  }
}

// The device's own type when it is one of the four, else 32-bit reals converted by the
// server; an invalid sample format gives rate 0 (`FormeIllisible`).
son::FormeSon forme_de(const pa_sample_spec& s) {
  if (!pa_sample_spec_valid(&s)) return son::FormeSon{0, s.channels, son::TypeEchantillon::autre};
  son::TypeEchantillon t = son::TypeEchantillon::reel32;
  if (s.format == PA_SAMPLE_S16NE) t = son::TypeEchantillon::entier16;
  else if (s.format == PA_SAMPLE_S32NE) t = son::TypeEchantillon::entier32;
  else if (s.format == PA_SAMPLE_U8) t = son::TypeEchantillon::octet;
  return son::FormeSon{s.rate, s.channels, t};
}

bool sur_bluetooth(const pa_proplist* p) {
  const char* bus = p ? pa_proplist_gets(p, PA_PROP_DEVICE_BUS) : nullptr;
  return bus != nullptr && std::string(bus) == "bluetooth";
}

// The facility's text of an error code; a refused access carries the mark that
// `texte_erreur_son` recognises.
std::string texte_pulse(int code) {
  std::string t = pa_strerror(code) ? pa_strerror(code) : "erreur inconnue";
  if (code == PA_ERR_ACCESS) t += " (PA_ERR_ACCESS)";
  return t;
}

}  // namespace

struct CapturePulse::Etat {
  struct InfoAppareil {
    pa_sample_spec echantillonnage{};
    pa_channel_map carte{};
    std::string source;  // the source recorded: the monitor of a sink, or the source itself
  };

  std::shared_ptr<SystemeAudioPulse> audio;
  // ---- The listening thread only ----
  std::shared_ptr<ConnexionPulse> connexion;  // none until a listing opened it
  bool en_panne = false;  // a round trip timed out: fail at once until the next listing
  std::map<std::string, InfoAppareil> infos;  // the devices last listed, by identifier
  // ---- Under the connection's lock (written by the mainloop thread's callbacks) ----
  // The server's defaults, kept up to date by a subscription to the server's changes on the
  // context of generation `generation_suivie`: the default-output check every 2 s then costs
  // no round trip, so the listening thread never waits on the server between two blocks.
  unsigned generation_suivie = 0;
  bool defauts_connus = false;
  std::string defaut_sortie, defaut_micro;
  RappelsPulse demandes_defauts;  // the server-info queries not answered yet

  void demander_defauts(pa_context* c) { demandes_defauts.garder(pa_context_get_server_info(c, &Etat::defauts_recus, this)); }

  static void defauts_recus(pa_context*, const pa_server_info* i, void* moi) {
    auto* e = static_cast<Etat*>(moi);
    if (!i) return;
    e->defaut_sortie = i->default_sink_name ? i->default_sink_name : "";
    e->defaut_micro = i->default_source_name ? i->default_source_name : "";
    e->defauts_connus = true;
  }
  static void changement(pa_context* c, pa_subscription_event_type_t t, uint32_t, void* moi) {
    if ((t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SERVER) return;
    static_cast<Etat*>(moi)->demander_defauts(c);
  }
  // Under the lock: follows the current context's defaults (once per context).
  void suivre_defauts() {
    if (!connexion || !connexion->pret() || generation_suivie == connexion->generation()) return;
    pa_context* c = connexion->contexte();
    generation_suivie = connexion->generation();
    defauts_connus = false;
    pa_context_set_subscribe_callback(c, &Etat::changement, this);
    if (pa_operation* op = pa_context_subscribe(c, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr)) pa_operation_unref(op);
    demander_defauts(c);
  }
  // Under the lock: the followed defaults are those of the current context.
  bool defauts_a_jour() const {
    return defauts_connus && connexion && connexion->pret() && generation_suivie == connexion->generation();
  }

  bool pret() const {  // under the connection's lock
    return connexion && connexion->pret();
  }

  // One round trip: `lancer` starts the operation under the lock (its callback sets `fini`
  // and wakes the waiters); waits at most 2 s. A time-out cancels it and marks the facility
  // failed until the next listing.
  bool aller_retour_serveur(const std::function<pa_operation*(pa_context*)>& lancer, const bool& fini) {
    if (en_panne || !connexion) return false;
    pa_operation* op = nullptr;
    {
      auto v = connexion->verrouiller();
      if (!connexion->pret()) return false;
      op = lancer(connexion->contexte());
      if (!op) return false;
    }
    connexion->attendre(aller_retour, [&] { return fini || !connexion->pret(); });
    auto v = connexion->verrouiller();
    if (!fini) {
      pa_operation_cancel(op);
      en_panne = true;
    }
    pa_operation_unref(op);
    return fini;
  }
};

namespace {

struct RequeteServeur {
  explicit RequeteServeur(ConnexionPulse* c) : connexion(c) {}
  ConnexionPulse* connexion;
  bool fini = false;
  std::string defaut_sortie, defaut_micro;
};

struct RequeteListe {
  explicit RequeteListe(ConnexionPulse* c) : connexion(c) {}
  ConnexionPulse* connexion;
  bool fini = false;
  struct Ligne {
    son::Peripherique p;
    CapturePulse::Etat::InfoAppareil info;
  };
  std::vector<Ligne> lignes;
};

struct RequeteSucces {
  explicit RequeteSucces(ConnexionPulse* c) : connexion(c) {}
  ConnexionPulse* connexion;
  bool fini = false;
  bool succes = false;
};

void info_serveur(pa_context*, const pa_server_info* i, void* u) {
  auto* r = static_cast<RequeteServeur*>(u);
  if (i) {
    r->defaut_sortie = i->default_sink_name ? i->default_sink_name : "";
    r->defaut_micro = i->default_source_name ? i->default_source_name : "";
  }
  r->fini = true;
  r->connexion->reveiller();
}

void info_sortie(pa_context*, const pa_sink_info* i, int fin, void* u) {
  auto* r = static_cast<RequeteListe*>(u);
  if (fin) {
    r->fini = true;
    r->connexion->reveiller();
    return;
  }
  if (!i || !i->name) return;
  RequeteListe::Ligne l;
  l.p.identifiant = std::string(prefixe_sortie) + i->name;
  if (i->description) l.p.nom = i->description;
  l.p.bluetooth = sur_bluetooth(i->proplist);
  l.info = {i->sample_spec, i->channel_map, i->monitor_source_name ? i->monitor_source_name : ""};
  r->lignes.push_back(std::move(l));
}

void info_source(pa_context*, const pa_source_info* i, int fin, void* u) {
  auto* r = static_cast<RequeteListe*>(u);
  if (fin) {
    r->fini = true;
    r->connexion->reveiller();
    return;
  }
  if (!i || !i->name || i->monitor_of_sink != PA_INVALID_INDEX) return;  // monitors are no microphones
  RequeteListe::Ligne l;
  l.p.identifiant = std::string(prefixe_micro) + i->name;
  if (i->description) l.p.nom = i->description;
  l.p.bluetooth = sur_bluetooth(i->proplist);
  l.info = {i->sample_spec, i->channel_map, i->name};
  r->lignes.push_back(std::move(l));
}

void fin_operation(pa_stream*, int succes, void* u) {
  auto* r = static_cast<RequeteSucces*>(u);
  r->succes = succes != 0;
  r->fini = true;
  r->connexion->reveiller();
}

// A record stream. Its callbacks run on the mainloop thread (lock held); they only hand
// buffers and failures on. They are taken off under the lock before the stream is let go,
// so none runs after the destructor.
class FluxPulse final : public son::FluxCapture {
 public:
  FluxPulse(std::shared_ptr<CapturePulse::Etat> etat, son::RappelDonnees donnees, son::RappelErreur erreur)
      : etat_(std::move(etat)), connexion_(etat_->connexion), donnees_(std::move(donnees)), erreur_(std::move(erreur)) {}

  ~FluxPulse() override {
    auto v = connexion_->verrouiller();
    if (!flux_) return;
    pa_stream_set_state_callback(flux_, nullptr, nullptr);
    pa_stream_set_read_callback(flux_, nullptr, nullptr);
    pa_stream_disconnect(flux_);
    pa_stream_unref(flux_);
  }

  // Under the lock: a new stream connected for recording, corked.
  std::optional<std::string> connecter(const std::string& source, const pa_sample_spec& echantillonnage,
                                       const pa_channel_map* carte) {
    pa_context* c = connexion_->contexte();
    flux_ = pa_stream_new(c, "Orvanel écoute", &echantillonnage, carte);
    if (!flux_) return texte_pulse(pa_context_errno(c));
    pa_stream_set_state_callback(flux_, &FluxPulse::etat_flux, this);
    pa_stream_set_read_callback(flux_, &FluxPulse::lire, this);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(-1);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(10000, &echantillonnage));
    const auto drapeaux = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE |
                                                         PA_STREAM_START_CORKED);
    if (pa_stream_connect_record(flux_, source.c_str(), &attr, drapeaux) < 0) return texte_pulse(pa_context_errno(c));
    return std::nullopt;
  }

  pa_stream* flux() const { return flux_; }  // under the lock

  std::optional<std::string> demarrer() override {
    RequeteSucces r(connexion_.get());
    const bool ok = etat_->aller_retour_serveur(
        [&](pa_context*) -> pa_operation* {
          if (!flux_ || pa_stream_get_state(flux_) != PA_STREAM_READY) return nullptr;
          return pa_stream_cork(flux_, 0, &fin_operation, &r);
        },
        r.fini);
    auto v = connexion_->verrouiller();
    if (ok && r.succes) {
      pret_ = true;
      return std::nullopt;
    }
    if (ok) return texte_pulse(pa_context_errno(connexion_->contexte()));
    return std::string("le serveur de son ne répond pas (démarrage du flux)");
  }

 private:
  static void etat_flux(pa_stream* s, void* moi) {
    auto* f = static_cast<FluxPulse*>(moi);
    f->connexion_->reveiller();
    const pa_stream_state_t e = pa_stream_get_state(s);
    if (f->pret_ && !f->signale_ && (e == PA_STREAM_FAILED || e == PA_STREAM_TERMINATED)) {
      f->signale_ = true;
      pa_context* c = pa_stream_get_context(s);
      f->erreur_(texte_pulse(c ? pa_context_errno(c) : PA_ERR_KILLED));
    }
  }

  static void lire(pa_stream* s, size_t, void* moi) {
    auto* f = static_cast<FluxPulse*>(moi);
    for (;;) {
      const void* donnees = nullptr;
      size_t n = 0;
      if (pa_stream_peek(s, &donnees, &n) < 0 || n == 0) return;
      if (donnees && f->pret_) f->donnees_(std::span<const std::byte>(static_cast<const std::byte*>(donnees), n));
      pa_stream_drop(s);
    }
  }

  std::shared_ptr<CapturePulse::Etat> etat_;
  std::shared_ptr<ConnexionPulse> connexion_;
  son::RappelDonnees donnees_;
  son::RappelErreur erreur_;
  // ---- Under the connection's lock ----
  pa_stream* flux_ = nullptr;
  bool pret_ = false;     // started: buffers and failures are handed on
  bool signale_ = false;  // the failure was reported once
};

}  // namespace

CapturePulse::CapturePulse(std::shared_ptr<SystemeAudioPulse> audio) : etat_(std::make_shared<Etat>()) {
  etat_->audio = std::move(audio);
}

CapturePulse::~CapturePulse() {
  if (!etat_->connexion) return;
  auto v = etat_->connexion->verrouiller();
  if (etat_->connexion->contexte() && etat_->generation_suivie == etat_->connexion->generation())
    pa_context_set_subscribe_callback(etat_->connexion->contexte(), nullptr, nullptr);
  etat_->demandes_defauts.annuler();
}

void CapturePulse::preparer_liste() {
  etat_->en_panne = false;
  if (!etat_->connexion) {
    if (!etat_->audio) return;
    auto c = etat_->audio->connexion(aller_retour);
    if (auto* ouverte = std::get_if<std::shared_ptr<ConnexionPulse>>(&c)) etat_->connexion = *ouverte;
  } else {
    // A context replaced after a failure (server restarted): wait for it a little.
    etat_->connexion->attendre(aller_retour, [&] { return etat_->connexion->pret(); });
  }
  if (!etat_->connexion) return;
  auto v = etat_->connexion->verrouiller();
  etat_->suivre_defauts();
}

std::optional<std::vector<son::Peripherique>> CapturePulse::peripheriques() {
  if (!etat_->connexion) return std::nullopt;
  RequeteListe sorties(etat_->connexion.get()), micros(etat_->connexion.get());
  if (!etat_->aller_retour_serveur([&](pa_context* c) { return pa_context_get_sink_info_list(c, &info_sortie, &sorties); },
                                   sorties.fini) ||
      !etat_->aller_retour_serveur([&](pa_context* c) { return pa_context_get_source_info_list(c, &info_source, &micros); },
                                   micros.fini))
    return std::nullopt;
  etat_->infos.clear();
  std::vector<son::Peripherique> liste;
  for (auto* r : {&sorties, &micros})
    for (auto& l : r->lignes) {
      etat_->infos[l.p.identifiant] = l.info;
      liste.push_back(std::move(l.p));
    }
  return liste;
}

std::optional<son::Peripherique> CapturePulse::defaut_capture() {
  if (!etat_->connexion) return std::nullopt;
  {
    auto v = etat_->connexion->verrouiller();
    if (etat_->defauts_a_jour()) {
      if (etat_->defaut_micro.empty()) return std::nullopt;
      return son::Peripherique{prefixe_micro + etat_->defaut_micro, std::nullopt, false};
    }
  }
  RequeteServeur r(etat_->connexion.get());
  if (!etat_->aller_retour_serveur([&](pa_context* c) { return pa_context_get_server_info(c, &info_serveur, &r); }, r.fini) ||
      r.defaut_micro.empty())
    return std::nullopt;
  return son::Peripherique{prefixe_micro + r.defaut_micro, std::nullopt, false};
}

std::optional<son::Peripherique> CapturePulse::defaut_lecture() {
  if (!etat_->connexion) return std::nullopt;
  {
    auto v = etat_->connexion->verrouiller();
    if (etat_->defauts_a_jour()) {
      if (etat_->defaut_sortie.empty()) return std::nullopt;
      return son::Peripherique{prefixe_sortie + etat_->defaut_sortie, std::nullopt, false};
    }
  }
  RequeteServeur r(etat_->connexion.get());
  if (!etat_->aller_retour_serveur([&](pa_context* c) { return pa_context_get_server_info(c, &info_serveur, &r); }, r.fini) ||
      r.defaut_sortie.empty())
    return std::nullopt;
  return son::Peripherique{prefixe_sortie + r.defaut_sortie, std::nullopt, false};
}

son::ReponseForme CapturePulse::forme_capture(const son::Peripherique& p) {
  if (!commence_par(p.identifiant, prefixe_micro)) return son::NonPris{};
  auto i = etat_->infos.find(p.identifiant);
  if (i == etat_->infos.end()) return std::string("appareil inconnu du serveur de son");
  return forme_de(i->second.echantillonnage);
}

son::ReponseForme CapturePulse::forme_lecture(const son::Peripherique& p) {
  if (!commence_par(p.identifiant, prefixe_sortie)) return son::NonPris{};
  auto i = etat_->infos.find(p.identifiant);
  if (i == etat_->infos.end()) return std::string("appareil inconnu du serveur de son");
  return forme_de(i->second.echantillonnage);
}

std::variant<std::unique_ptr<son::FluxCapture>, std::string> CapturePulse::construire_flux(
    const son::Peripherique& p, const son::FormeSon& forme, son::RappelDonnees donnees, son::RappelErreur erreur) {
  auto i = etat_->infos.find(p.identifiant);
  if (!etat_->connexion || i == etat_->infos.end() || i->second.source.empty())
    return std::string("appareil inconnu du serveur de son");
  if (etat_->en_panne) return std::string("le serveur de son ne répond pas");
  pa_sample_spec echantillonnage{format_pa(forme.type), forme.frequence, static_cast<std::uint8_t>(forme.canaux)};
  if (!pa_sample_spec_valid(&echantillonnage)) return std::string("format invalide");
  const pa_channel_map* carte =
      i->second.carte.channels == echantillonnage.channels && pa_channel_map_valid(&i->second.carte) ? &i->second.carte : nullptr;

  const std::shared_ptr<ConnexionPulse> connexion = etat_->connexion;
  auto flux = std::make_unique<FluxPulse>(etat_, std::move(donnees), std::move(erreur));
  {
    auto v = connexion->verrouiller();
    if (!connexion->pret()) return std::string("le serveur de son n'est pas joignable");
    if (auto echec = flux->connecter(i->second.source, echantillonnage, carte)) return *echec;
  }
  bool pret = false;
  connexion->attendre(aller_retour, [&] {
    const pa_stream_state_t e = pa_stream_get_state(flux->flux());
    pret = e == PA_STREAM_READY;
    return pret || !PA_STREAM_IS_GOOD(e);
  });
  if (pret) return std::unique_ptr<son::FluxCapture>(std::move(flux));
  std::string texte;
  {
    auto v = connexion->verrouiller();
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(flux->flux()))) {
      etat_->en_panne = true;
      texte = "le serveur de son ne répond pas (ouverture)";
    } else {
      texte = texte_pulse(pa_context_errno(connexion->contexte()));
    }
  }
  return texte;
}

}  // namespace plateforme
