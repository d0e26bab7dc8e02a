// The scheduling request of a thread: sched_setattr for the direct way (SCHED_RR, reset on
// fork so that a child never inherits it), RealtimeKit on D-Bus otherwise.
#include "plateforme/temps_reel.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "plateforme/texte_errno.h"
#include "sortie/ordonnancement_linux.h"

namespace plateforme {
namespace {

constexpr std::uint64_t reinitialiser_au_fork = 0x01;  // SCHED_FLAG_RESET_ON_FORK
constexpr std::int64_t duree_rt_defaut_us = 200000;     // RealtimeKit's own default limit

// Gives the calling thread SCHED_RR at `priorite`; the system's reason when refused.
std::optional<std::string> poser_rr(std::uint32_t priorite) {
  auto a = sortie::attributs_du_fil();
  // `errno` is read straight after the failure, before another call can overwrite it.
  if (!a) return texte_errno(errno);
  a->politique = SCHED_RR;
  a->drapeaux = reinitialiser_au_fork;
  // Niceness and the deadline fields serve other policies; SCHED_RR goes by the priority alone.
  a->gentillesse = 0;
  a->priorite = priorite;
  a->duree = a->echeance = a->periode = 0;
  if (!sortie::poser_attributs_du_fil(*a)) return texte_errno(errno);
  return std::nullopt;
}

// RLIMIT_RTTIME within RealtimeKit's limit: it refuses a process that could run a real-time
// thread without end. A thread of ours sleeps every few milliseconds.
std::optional<std::string> borner_duree_rt(RealtimeKit& kit) {
  auto m = kit.duree_max_us();
  if (auto* e = std::get_if<son::Echec>(&m)) return e->texte;
  // An answer of zero or less counts as no limit given, and the 200000 µs default applies.
  const std::int64_t maximum = std::get<std::int64_t>(m) > 0 ? std::get<std::int64_t>(m) : duree_rt_defaut_us;
  rlimit l{};
  if (getrlimit(RLIMIT_RTTIME, &l) != 0) return texte_errno(errno);
  // With a maximum of 200000, a hard limit of 150000 is kept as it is, while 300000 or no limit at
  // all goes on to be lowered.
  if (l.rlim_max != RLIM_INFINITY && l.rlim_max <= static_cast<rlim_t>(maximum) && l.rlim_cur <= l.rlim_max) return std::nullopt;
  // This binds the whole process, and without privilege a lowered hard limit cannot be raised
  // again. A real-time thread that uses this much processor time without a blocking call is
  // killed.
  l.rlim_cur = l.rlim_max = static_cast<rlim_t>(maximum);
  if (setrlimit(RLIMIT_RTTIME, &l) != 0) return texte_errno(errno);
  return std::nullopt;
}

// `priorite` goes in as the wish and comes out as the value requested: 5 against a maximum of 3
// becomes 3, against 20 it stays 5. The caller prints it.
std::optional<std::string> par_realtimekit(RealtimeKit& kit, std::uint32_t& priorite) {
  auto p = kit.priorite_max();
  if (auto* e = std::get_if<son::Echec>(&p)) return e->texte;
  // Must precede the cast below, where a negative maximum would turn into a huge unsigned one and
  // no longer cap anything.
  if (std::get<std::int32_t>(p) < 1) return "aucune priorité accordée";
  priorite = std::min<std::uint32_t>(priorite, static_cast<std::uint32_t>(std::get<std::int32_t>(p)));
  // The limit comes before the request, which RealtimeKit would otherwise refuse.
  if (auto e = borner_duree_rt(kit)) return e;
  // The kernel's id of the calling thread, so this has to run on the very thread to be raised.
  return kit.rendre_temps_reel(static_cast<std::uint64_t>(syscall(SYS_gettid)), priorite);
}

}  // namespace

// Tries each way in turn and gathers the reasons for refusal, which are printed only if both ways
// fail.
AccordTempsReel demander_temps_reel(const ReglageTempsReel& r, const char* nom) {
  std::string raisons;
  AccordTempsReel accord = AccordTempsReel::Aucun;
  std::uint32_t priorite = r.priorite;
  if (r.direct) {
    auto e = poser_rr(priorite);
    if (!e) accord = AccordTempsReel::Direct;
    else raisons = "directement : " + *e;
  }
  if (accord == AccordTempsReel::Aucun && !r.kit) raisons += (raisons.empty() ? "" : " ; ") + std::string("pas de RealtimeKit");
  if (accord == AccordTempsReel::Aucun && r.kit) {
    auto e = par_realtimekit(*r.kit, priorite);
    if (!e) accord = AccordTempsReel::RealtimeKit;
    else raisons += (raisons.empty() ? "" : " ; ") + std::string("RealtimeKit : ") + *e;
  }
  std::string ligne = std::string("Orvanel, temps réel pour ") + nom + " : ";
  switch (accord) {
    case AccordTempsReel::Direct: ligne += "accordé (SCHED_RR, priorité " + std::to_string(priorite) + ")"; break;
    case AccordTempsReel::RealtimeKit:
      ligne += "accordé par RealtimeKit (SCHED_RR, priorité " + std::to_string(priorite) + ")";
      break;
    case AccordTempsReel::Aucun: ligne += "refusé (" + raisons + "), le fil garde son réglage ordinaire"; break;
  }
  if (r.ecrire) r.ecrire(ligne);
  else std::fprintf(stderr, "%s\n", ligne.c_str());
  return accord;
}

std::function<void(const char*)> temps_reel_systeme() {
  const char* sans = std::getenv(variable_banc_sans);
  // The empty function has no target: a holder must test it before calling.
  if (sans != nullptr && std::string(sans) == "1") return {};
  ReglageTempsReel r;
  const char* bus = std::getenv(variable_bus_essai);
  if (bus != nullptr && *bus != '\0') {
    r.direct = false;
    r.kit = realtimekit_dbus(std::string(bus));
  } else {
    r.kit = realtimekit_dbus(std::nullopt);
  }
  // The settings are captured by copy, so the function keeps the RealtimeKit object alive and
  // every thread that calls it shares that one.
  return [r](const char* nom) { (void)demander_temps_reel(r, nom); };
}

}  // namespace plateforme
