// The scheduling request: the direct way (these tests run as root, where it is granted), and
// RealtimeKit on a private bus (a dbus-daemon of the test's own, with a small fake service in
// GDBus): granted, refused by its policy, absent, granting no priority. The line on the error
// output says which.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "plateforme/temps_reel.h"

namespace {

// A dbus-daemon on a private bus, for the time of a test.
class BusPrive {
 public:
  // With --fork the command returns once the daemon runs in the background, so pclose does not
  // wait for the daemon's own end. The address is read from the first line and the pid from the
  // second. If the command cannot be started, adresse stays empty, which the tests assert against
  // before going on.
  BusPrive() {
    FILE* f = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 --nosyslog", "r");
    if (f == nullptr) return;
    char ligne[512];
    if (std::fgets(ligne, sizeof ligne, f) != nullptr) adresse = std::string(ligne, std::strcspn(ligne, "\n"));
    if (std::fgets(ligne, sizeof ligne, f) != nullptr) pid = std::atoi(ligne);
    pclose(f);
  }
  ~BusPrive() {
    // The guard matters because pid stays 0 when none was read, and kill(0, ...) would signal the
    // test's whole process group.
    if (pid > 0) kill(pid, SIGTERM);
  }
  std::string adresse;
  pid_t pid = 0;
};

// The argument types t and u must agree with the "(tu)" unpacked in appel, and the property types
// i and x with the variants built in propriete.
constexpr const char* description =
    "<node><interface name='org.freedesktop.RealtimeKit1'>"
    "<method name='MakeThreadRealtime'><arg type='t' name='thread' direction='in'/>"
    "<arg type='u' name='priority' direction='in'/></method>"
    "<property name='MaxRealtimePriority' type='i' access='read'/>"
    "<property name='RTTimeUSecMax' type='x' access='read'/>"
    "</interface></node>";

// The fake service: answers the two properties, records each request and grants it or
// refuses it as its policy says.
class FausseRealtimeKit {
 public:
  struct Politique {
    std::int32_t priorite_max = 20;
    std::int64_t duree_max_us = 200000;
    bool refuser = false;
  };
  FausseRealtimeKit(const std::string& adresse, Politique p) : politique_(p) {
    // Started in the body, not in the initialiser list: fil_ is declared before the mutex, the
    // condition variable and pret_, which the thread uses at once.
    fil_ = std::thread([this, adresse] { servir(adresse); });
    std::unique_lock v(verrou_);
    // Returns only after servir has finished its name request, so a test does not ask the bus for
    // a service that is still starting.
    cv_.wait(v, [&] { return pret_; });
  }
  ~FausseRealtimeKit() {
    g_main_context_invoke(contexte_, [](gpointer b) { g_main_loop_quit(static_cast<GMainLoop*>(b)); return G_SOURCE_REMOVE; }, boucle_);
    // The join lets servir close its connection and release its objects before the members it uses
    // are destroyed.
    fil_.join();
  }
  std::vector<std::pair<std::uint64_t, std::uint32_t>> demandes() {
    // The list is filled on the service's thread, so the test gets a copy taken under the lock.
    std::lock_guard v(verrou_);
    return demandes_;
  }

 private:
  void servir(const std::string& adresse) {
    contexte_ = g_main_context_new();
    // GDBus delivers an object's calls to the context that was the thread default at registration.
    // Without this push they would go to the global default context, which no loop runs here.
    g_main_context_push_thread_default(contexte_);
    boucle_ = g_main_loop_new(contexte_, FALSE);
    GDBusConnection* c = g_dbus_connection_new_for_address_sync(
        adresse.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    GDBusNodeInfo* noeud = g_dbus_node_info_new_for_xml(description, nullptr);
    static const GDBusInterfaceVTable table = {&FausseRealtimeKit::appel, &FausseRealtimeKit::propriete, nullptr, {}};
    // The object is registered before the name is requested, so whoever finds the name on the bus
    // also finds the object behind it.
    g_dbus_connection_register_object(c, "/org/freedesktop/RealtimeKit1", noeud->interfaces[0], &table, this, nullptr, nullptr);
    GVariant* r = g_dbus_connection_call_sync(c, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                              "RequestName", g_variant_new("(su)", "org.freedesktop.RealtimeKit1", 0u),
                                              nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (r != nullptr) g_variant_unref(r);
    {
      std::lock_guard v(verrou_);
      pret_ = true;
    }
    cv_.notify_all();
    // Calls that arrive after pret_ is set but before this line wait in the context until the loop
    // dispatches them.
    g_main_loop_run(boucle_);
    // Closing gives the name back to the bus, which lets the next case's service take it on the
    // same daemon.
    g_dbus_connection_close_sync(c, nullptr, nullptr);
    g_object_unref(c);
    g_dbus_node_info_unref(noeud);
    g_main_loop_unref(boucle_);
    g_main_context_pop_thread_default(contexte_);
    g_main_context_unref(contexte_);
  }
  static void appel(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parametres,
                    GDBusMethodInvocation* invocation, gpointer moi) {
    auto* k = static_cast<FausseRealtimeKit*>(moi);
    guint64 tid = 0;
    guint32 priorite = 0;
    g_variant_get(parametres, "(tu)", &tid, &priorite);
    {
      std::lock_guard v(k->verrou_);
      // Recorded before the answer is sent, refusals included, so the request is already in the
      // list when the caller gets its reply.
      k->demandes_.emplace_back(tid, priorite);
    }
    if (k->politique_.refuser)
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied", "Operation not permitted");
    else
      g_dbus_method_invocation_return_value(invocation, nullptr);
  }
  static GVariant* propriete(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* nom, GError**,
                             gpointer moi) {
    auto* k = static_cast<FausseRealtimeKit*>(moi);
    if (std::string(nom) == "MaxRealtimePriority") return g_variant_new_int32(k->politique_.priorite_max);
    // Only two properties are declared in the description, so a name other than the first is
    // RTTimeUSecMax.
    return g_variant_new_int64(k->politique_.duree_max_us);
  }

  Politique politique_;
  std::thread fil_;
  GMainContext* contexte_ = nullptr;
  GMainLoop* boucle_ = nullptr;
  std::mutex verrou_;
  std::condition_variable cv_;
  bool pret_ = false;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> demandes_;
};

struct Issue {
  plateforme::AccordTempsReel accord;
  std::string ligne;
  std::uint64_t tid;
  int politique;
};

// Asks on a fresh thread (so the test's own thread keeps its class).
Issue demander(const plateforme::ReglageTempsReel& base, const char* nom = "boitier-dmx") {
  Issue i{};
  // The thread is joined within the same statement, so it can write to i by reference and the
  // result is read without a lock.
  std::thread([&] {
    plateforme::ReglageTempsReel r = base;
    // Appending rather than assigning means a second line would show up in the exact comparisons
    // instead of replacing the first.
    r.ecrire = [&](const std::string& l) { i.ligne += l; };
    // The kernel's thread id, the number the fake service receives, not the pthread handle.
    i.tid = static_cast<std::uint64_t>(syscall(SYS_gettid));
    i.accord = plateforme::demander_temps_reel(r, nom);
    // Zero means the calling thread, so this must run here, after the request and before the
    // thread ends.
    i.politique = sched_getscheduler(0);
  }).join();
  return i;
}

}  // namespace

TEST(TempsReel, DirectementQuandLeProcessusLePeut) {
  if (geteuid() != 0) GTEST_SKIP() << "the direct way needs root or RLIMIT_RTPRIO";
  plateforme::ReglageTempsReel r;
  const Issue i = demander(r);
  EXPECT_EQ(i.accord, plateforme::AccordTempsReel::Direct);
  // The kernel reports the reset-on-fork flag together with the policy, so this equality checks
  // both: round robin granted, and not inherited by children.
  EXPECT_EQ(i.politique, SCHED_RR | SCHED_RESET_ON_FORK);
  EXPECT_EQ(i.ligne, "Orvanel, temps réel pour boitier-dmx : accordé (SCHED_RR, priorité 5)");
}

TEST(TempsReel, ParRealtimeKitSurUnBusPrive) {
  BusPrive bus;
  ASSERT_FALSE(bus.adresse.empty()) << "no dbus-daemon";
  struct Cas {
    const char* quoi;
    FausseRealtimeKit::Politique politique;
    bool service;
    plateforme::AccordTempsReel accord;
    std::string ligne;
    std::uint32_t priorite_demandee;  // 0: no request reaches the service
  };
  // The priority asked for is the smaller of 5 and the service's maximum: 20 gives 5, 3 gives 3. A
  // maximum of 0 ends the attempt before any call, hence the expected 0 requests.
  const Cas cas[] = {
      {"granted", {20, 200000, false}, true, plateforme::AccordTempsReel::RealtimeKit,
       "Orvanel, temps réel pour mixage-son : accordé par RealtimeKit (SCHED_RR, priorité 5)", 5},
      {"granted below our priority", {3, 200000, false}, true, plateforme::AccordTempsReel::RealtimeKit,
       "Orvanel, temps réel pour mixage-son : accordé par RealtimeKit (SCHED_RR, priorité 3)", 3},
      {"refused by its policy", {20, 200000, true}, true, plateforme::AccordTempsReel::Aucun,
       "Orvanel, temps réel pour mixage-son : refusé (RealtimeKit : GDBus.Error:org.freedesktop.DBus.Error.AccessDenied: "
       "Operation not permitted), le fil garde son réglage ordinaire",
       5},
      {"no priority granted", {0, 200000, false}, true, plateforme::AccordTempsReel::Aucun,
       "Orvanel, temps réel pour mixage-son : refusé (RealtimeKit : aucune priorité accordée), le fil garde son réglage "
       "ordinaire",
       0},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.quoi);
    // Built anew for each case and destroyed at the end of the turn, so its list holds this case's
    // requests alone.
    FausseRealtimeKit kit(bus.adresse, c.politique);
    plateforme::ReglageTempsReel r;
    // Run as root, the direct way would be granted and RealtimeKit never asked.
    r.direct = false;
    r.kit = plateforme::realtimekit_dbus(bus.adresse);
    const Issue i = demander(r, "mixage-son");
    EXPECT_EQ(i.accord, c.accord);
    EXPECT_EQ(i.ligne, c.ligne);
    const auto d = kit.demandes();
    if (c.priorite_demandee == 0) {
      EXPECT_TRUE(d.empty());
    } else {
      ASSERT_EQ(d.size(), 1u);
      // The request must name the thread that asked, not the process or the thread that talks to
      // the bus.
      EXPECT_EQ(d[0].first, i.tid);
      EXPECT_EQ(d[0].second, c.priorite_demandee);
    }
    // The service refuses a process whose real-time threads could run without end.
    if (c.priorite_demandee != 0) {
      // This limit belongs to the whole process, so it can be read here although the asking thread
      // has ended. It is in microseconds, like duree_max_us.
      rlimit l{};
      ASSERT_EQ(getrlimit(RLIMIT_RTTIME, &l), 0);
      EXPECT_LE(l.rlim_max, static_cast<rlim_t>(c.politique.duree_max_us));
    }
    // The flag is masked out so that only the policy is compared. The accord therefore rests on
    // the service's answer, not on the thread's actual class.
    EXPECT_NE(i.politique & ~SCHED_RESET_ON_FORK, SCHED_RR);  // the fake grants nothing for real
  }
}

TEST(TempsReel, SansRealtimeKitLeFilResteCommeIl) {
  BusPrive bus;
  ASSERT_FALSE(bus.adresse.empty());
  struct Cas {
    const char* quoi;
    std::shared_ptr<plateforme::RealtimeKit> kit;
  };
  // Each row fails at a different point: a live bus where nobody owns the name, an address with no
  // socket behind it, and a null kit.
  const Cas cas[] = {
      {"no service on the bus", plateforme::realtimekit_dbus(bus.adresse)},
      {"no bus at that address", plateforme::realtimekit_dbus("unix:path=/nonexistent/bus")},
      {"no RealtimeKit at all", nullptr},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.quoi);
    plateforme::ReglageTempsReel r;
    r.direct = false;
    r.kit = c.kit;
    const Issue i = demander(r, "ecoute-son");
    EXPECT_EQ(i.accord, plateforme::AccordTempsReel::Aucun);
    // Exact equality, so a reset-on-fork flag left behind by a failed attempt would fail too.
    EXPECT_EQ(i.politique, SCHED_OTHER);
    // Here rfind from position 0 is a starts-with test. The reason in the brackets differs from
    // case to case, so only the text around it is checked.
    EXPECT_EQ(i.ligne.rfind("Orvanel, temps réel pour ecoute-son : refusé (", 0), 0u) << i.ligne;
    EXPECT_NE(i.ligne.find("le fil garde son réglage ordinaire"), std::string::npos);
  }
}
