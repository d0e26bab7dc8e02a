// PulseAudio capture: one threaded mainloop and context; queries as operations awaited at
// most 2 s; record streams with fragsize ≈ 10 ms, ADJUST_LATENCY and DONT_MOVE (the server
// never moves a microphone's stream to another source nor a monitor stream to another sink:
// the listening rules decide), started corked and uncorked by `demarrer`.
#include "plateforme/capture_pulse.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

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

// The device's own type when it is one of the four, else 32-bit reals converted by the server.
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

struct InfoAppareil {
  pa_sample_spec spec{};
  pa_channel_map carte{};
  std::string source;  // the source recorded: the monitor of a sink, or the source itself
};

}  // namespace

struct CapturePulse::Etat {
  pa_threaded_mainloop* boucle = nullptr;
  // ---- Under the mainloop lock ----
  pa_context* contexte = nullptr;
  // ---- Waking the waiters: callbacks count a signal under `verrou_reveil` ----
  std::mutex verrou_reveil;
  std::condition_variable reveil;
  std::uint64_t signaux = 0;
  // ---- The listening thread only ----
  std::map<std::string, InfoAppareil> infos;  // the devices last listed, by identifier

  struct Verrou {
    explicit Verrou(pa_threaded_mainloop* b) : b_(b) { pa_threaded_mainloop_lock(b_); }
    ~Verrou() { pa_threaded_mainloop_unlock(b_); }
    pa_threaded_mainloop* b_;
  };

  void signaler() {
    {
      std::lock_guard v(verrou_reveil);
      ++signaux;
    }
    reveil.notify_all();
  }

  // Waits until `condition` (read under the mainloop lock) holds, at most `delai`.
  bool attendre(std::chrono::milliseconds delai, const std::function<bool()>& condition) {
    const auto limite = std::chrono::steady_clock::now() + delai;
    for (;;) {
      std::uint64_t vu;
      {
        std::lock_guard v(verrou_reveil);
        vu = signaux;
      }
      {
        Verrou v(boucle);
        if (condition()) return true;
      }
      std::unique_lock v(verrou_reveil);
      if (!reveil.wait_until(v, limite, [&] { return signaux != vu; })) {
        v.unlock();
        Verrou m(boucle);
        return condition();
      }
    }
  }

  // Under the lock: the context is given up (its streams fail); the next listing connects.
  void lacher_contexte() {
    if (!contexte) return;
    pa_context_set_state_callback(contexte, nullptr, nullptr);
    pa_context_disconnect(contexte);
    pa_context_unref(contexte);
    contexte = nullptr;
  }

  bool pret() const { return contexte && pa_context_get_state(contexte) == PA_CONTEXT_READY; }

  std::string texte_erreur() const {
    const int e = contexte ? pa_context_errno(contexte) : PA_ERR_CONNECTIONTERMINATED;
    std::string t = pa_strerror(e) ? pa_strerror(e) : "erreur inconnue";
    if (e == PA_ERR_ACCESS) t += " (PA_ERR_ACCESS)";
    return t;
  }

  static void etat_contexte(pa_context*, void* moi) { static_cast<Etat*>(moi)->signaler(); }

  void connecter() {
    {
      Verrou v(boucle);
      lacher_contexte();
      pa_proplist* p = pa_proplist_new();
      pa_proplist_sets(p, PA_PROP_APPLICATION_NAME, "Orvanel");
      contexte = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(boucle), "Orvanel", p);
      pa_proplist_free(p);
      if (!contexte) return;
      pa_context_set_state_callback(contexte, &Etat::etat_contexte, this);
      if (pa_context_connect(contexte, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        lacher_contexte();
        return;
      }
    }
    attendre(aller_retour, [&] {
      if (!contexte) return true;
      const pa_context_state_t s = pa_context_get_state(contexte);
      return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
    });
    Verrou v(boucle);
    if (!pret()) lacher_contexte();
  }

  // One round trip: `lancer` starts the operation under the lock (its callback sets `fini`
  // and signals); waits at most 2 s. A time-out cancels it and gives the context up.
  bool aller_retour_serveur(const std::function<pa_operation*()>& lancer, const bool& fini) {
    pa_operation* op = nullptr;
    {
      Verrou v(boucle);
      if (!pret()) return false;
      op = lancer();
      if (!op) return false;
    }
    const bool ok = attendre(aller_retour, [&] { return fini || !pret(); }) && fini;
    Verrou v(boucle);
    if (!fini) {
      pa_operation_cancel(op);
      lacher_contexte();
    }
    pa_operation_unref(op);
    return ok;
  }
};

namespace {

struct RequeteServeur {
  explicit RequeteServeur(CapturePulse::Etat* e) : etat(e) {}
  CapturePulse::Etat* etat;
  bool fini = false;
  std::string defaut_sortie, defaut_micro;
};

struct RequeteListe {
  explicit RequeteListe(CapturePulse::Etat* e) : etat(e) {}
  CapturePulse::Etat* etat;
  bool fini = false;
  struct Ligne {
    son::Peripherique p;
    InfoAppareil info;
  };
  std::vector<Ligne> lignes;
};

void info_serveur(pa_context*, const pa_server_info* i, void* u) {
  auto* r = static_cast<RequeteServeur*>(u);
  if (i) {
    r->defaut_sortie = i->default_sink_name ? i->default_sink_name : "";
    r->defaut_micro = i->default_source_name ? i->default_source_name : "";
  }
  r->fini = true;
  r->etat->signaler();
}

void info_sortie(pa_context*, const pa_sink_info* i, int fin, void* u) {
  auto* r = static_cast<RequeteListe*>(u);
  if (fin) {
    r->fini = true;
    r->etat->signaler();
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
    r->etat->signaler();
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

struct RequeteSucces {
  explicit RequeteSucces(CapturePulse::Etat* e) : etat(e) {}
  CapturePulse::Etat* etat;
  bool fini = false;
  bool succes = false;
};

void fin_operation(pa_stream*, int succes, void* u) {
  auto* r = static_cast<RequeteSucces*>(u);
  r->succes = succes != 0;
  r->fini = true;
  r->etat->signaler();
}

// A record stream. Its callbacks run on the mainloop thread; they are taken off under the
// lock before the stream is let go, so none runs after the destructor.
class FluxPulse final : public son::FluxCapture {
 public:
  FluxPulse(std::shared_ptr<CapturePulse::Etat> etat, son::RappelDonnees donnees, son::RappelErreur erreur)
      : etat_(std::move(etat)), donnees_(std::move(donnees)), erreur_(std::move(erreur)) {}

  ~FluxPulse() override {
    CapturePulse::Etat::Verrou v(etat_->boucle);
    if (!flux_) return;
    pa_stream_set_state_callback(flux_, nullptr, nullptr);
    pa_stream_set_read_callback(flux_, nullptr, nullptr);
    pa_stream_disconnect(flux_);
    pa_stream_unref(flux_);
  }

  // Under the lock, from `construire_flux`: a new stream connected for recording, corked.
  std::optional<std::string> connecter(const std::string& source, const pa_sample_spec& spec,
                                       const pa_channel_map* carte) {
    pa_context* c = etat_->contexte;
    flux_ = pa_stream_new(c, "Orvanel écoute", &spec, carte);
    if (!flux_) return etat_->texte_erreur();
    pa_stream_set_state_callback(flux_, &FluxPulse::etat_flux, this);
    pa_stream_set_read_callback(flux_, &FluxPulse::lire, this);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(-1);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(10000, &spec));
    const auto drapeaux = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE |
                                                         PA_STREAM_START_CORKED);
    if (pa_stream_connect_record(flux_, source.c_str(), &attr, drapeaux) < 0) return etat_->texte_erreur();
    return std::nullopt;
  }

  pa_stream* flux() const { return flux_; }  // under the lock

  std::optional<std::string> demarrer() override {
    RequeteSucces r{etat_.get()};
    const bool ok = etat_->aller_retour_serveur([&]() -> pa_operation* {
      if (!flux_ || pa_stream_get_state(flux_) != PA_STREAM_READY) return nullptr;
      return pa_stream_cork(flux_, 0, &fin_operation, &r);
    }, r.fini);
    if (ok && r.succes) {
      CapturePulse::Etat::Verrou v(etat_->boucle);
      pret_ = true;
      return std::nullopt;
    }
    CapturePulse::Etat::Verrou v(etat_->boucle);
    return ok ? etat_->texte_erreur() : std::string("le serveur de son ne répond pas (démarrage du flux)");
  }

 private:
  static void etat_flux(pa_stream* s, void* moi) {
    auto* f = static_cast<FluxPulse*>(moi);
    f->etat_->signaler();
    const pa_stream_state_t e = pa_stream_get_state(s);
    if (f->pret_ && !f->signale_ && (e == PA_STREAM_FAILED || e == PA_STREAM_TERMINATED)) {
      f->signale_ = true;
      pa_context* c = pa_stream_get_context(s);
      const int n = c ? pa_context_errno(c) : PA_ERR_KILLED;
      std::string t = pa_strerror(n) ? pa_strerror(n) : "flux arrêté";
      if (n == PA_ERR_ACCESS) t += " (PA_ERR_ACCESS)";
      f->erreur_(std::move(t));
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
  son::RappelDonnees donnees_;
  son::RappelErreur erreur_;
  // ---- Under the mainloop lock ----
  pa_stream* flux_ = nullptr;
  bool pret_ = false;     // started: buffers and failures are handed on
  bool signale_ = false;  // the failure was reported once
};

}  // namespace

CapturePulse::CapturePulse() : etat_(std::make_shared<Etat>()) {
  etat_->boucle = pa_threaded_mainloop_new();
  if (etat_->boucle) {
    pa_threaded_mainloop_set_name(etat_->boucle, "son-capture");
    if (pa_threaded_mainloop_start(etat_->boucle) < 0) {
      pa_threaded_mainloop_free(etat_->boucle);
      etat_->boucle = nullptr;
    }
  }
}

CapturePulse::~CapturePulse() {
  if (!etat_->boucle) return;
  {
    Etat::Verrou v(etat_->boucle);
    etat_->lacher_contexte();
  }
  pa_threaded_mainloop_stop(etat_->boucle);
  pa_threaded_mainloop_free(etat_->boucle);
}

void CapturePulse::preparer_liste() {
  if (!etat_->boucle) return;
  bool pret;
  {
    Etat::Verrou v(etat_->boucle);
    pret = etat_->pret();
  }
  if (!pret) etat_->connecter();
}

std::optional<std::vector<son::Peripherique>> CapturePulse::peripheriques() {
  if (!etat_->boucle) return std::nullopt;
  RequeteListe sorties{etat_.get()}, micros{etat_.get()};
  if (!etat_->aller_retour_serveur([&] { return pa_context_get_sink_info_list(etat_->contexte, &info_sortie, &sorties); },
                                   sorties.fini) ||
      !etat_->aller_retour_serveur([&] { return pa_context_get_source_info_list(etat_->contexte, &info_source, &micros); },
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
  if (!etat_->boucle) return std::nullopt;
  RequeteServeur r{etat_.get()};
  if (!etat_->aller_retour_serveur([&] { return pa_context_get_server_info(etat_->contexte, &info_serveur, &r); }, r.fini) ||
      r.defaut_micro.empty())
    return std::nullopt;
  return son::Peripherique{prefixe_micro + r.defaut_micro, std::nullopt, false};
}

std::optional<son::Peripherique> CapturePulse::defaut_lecture() {
  if (!etat_->boucle) return std::nullopt;
  RequeteServeur r{etat_.get()};
  if (!etat_->aller_retour_serveur([&] { return pa_context_get_server_info(etat_->contexte, &info_serveur, &r); }, r.fini) ||
      r.defaut_sortie.empty())
    return std::nullopt;
  return son::Peripherique{prefixe_sortie + r.defaut_sortie, std::nullopt, false};
}

son::ReponseForme CapturePulse::forme_capture(const son::Peripherique& p) {
  if (!commence_par(p.identifiant, prefixe_micro)) return son::NonPris{};
  auto i = etat_->infos.find(p.identifiant);
  if (i == etat_->infos.end()) return std::string("appareil inconnu du serveur de son");
  return forme_de(i->second.spec);
}

son::ReponseForme CapturePulse::forme_lecture(const son::Peripherique& p) {
  if (!commence_par(p.identifiant, prefixe_sortie)) return son::NonPris{};
  auto i = etat_->infos.find(p.identifiant);
  if (i == etat_->infos.end()) return std::string("appareil inconnu du serveur de son");
  return forme_de(i->second.spec);
}

std::variant<std::unique_ptr<son::FluxCapture>, std::string> CapturePulse::construire_flux(
    const son::Peripherique& p, const son::FormeSon& forme, son::RappelDonnees donnees, son::RappelErreur erreur) {
  auto i = etat_->infos.find(p.identifiant);
  if (!etat_->boucle || i == etat_->infos.end() || i->second.source.empty())
    return std::string("appareil inconnu du serveur de son");
  pa_sample_spec spec{format_pa(forme.type), forme.frequence, static_cast<std::uint8_t>(forme.canaux)};
  if (!pa_sample_spec_valid(&spec)) return std::string("format invalide");
  const pa_channel_map* carte =
      i->second.carte.channels == spec.channels && pa_channel_map_valid(&i->second.carte) ? &i->second.carte : nullptr;

  auto flux = std::make_unique<FluxPulse>(etat_, std::move(donnees), std::move(erreur));
  {
    Etat::Verrou v(etat_->boucle);
    if (!etat_->pret()) return std::string("le serveur de son n'est pas joignable");
    if (auto echec = flux->connecter(i->second.source, spec, carte)) return *echec;
  }
  bool pret = false;
  etat_->attendre(aller_retour, [&] {
    pa_stream_state_t e = pa_stream_get_state(flux->flux());
    pret = e == PA_STREAM_READY;
    return pret || !PA_STREAM_IS_GOOD(e);
  });
  if (pret) return std::unique_ptr<son::FluxCapture>(std::move(flux));
  Etat::Verrou v(etat_->boucle);
  const bool echoue = !PA_STREAM_IS_GOOD(pa_stream_get_state(flux->flux()));
  std::string texte = echoue ? etat_->texte_erreur() : std::string("le serveur de son ne répond pas (ouverture)");
  if (!echoue) etat_->lacher_contexte();
  return texte;
}

}  // namespace plateforme
