// RealtimeKit through GDBus: one connection per call (three threads ask, once each, at start),
// every call with a 1 s time-out.
#include "plateforme/realtimekit.h"

#include <gio/gio.h>

namespace plateforme {
namespace {

// Asks a D-Bus service for two numeric limits and for real-time scheduling of a thread. The three
// public methods end in appeler(), which obtains a connection, makes one blocking call and gives
// the connection up; the two limits pass through nombre() and propriete(), which unwrap the answer
// down to an integer. A failure at any step travels back as text in son::Echec. The object holds
// only a constant address, so calls share no changing state of its own.
constexpr const char* service = "org.freedesktop.RealtimeKit1";
constexpr const char* objet = "/org/freedesktop/RealtimeKit1";
constexpr int delai_ms = 1000;

// Takes ownership of `e` and frees it, so the caller must not use it afterwards. The message is
// copied first; a null error gives the general text.
std::string texte_de(GError* e) {
  std::string t = e != nullptr ? e->message : "erreur D-Bus";
  if (e != nullptr) g_error_free(e);
  return t;
}

class RealtimeKitDbus final : public RealtimeKit {
 public:
  explicit RealtimeKitDbus(std::optional<std::string> adresse) : adresse_(std::move(adresse)) {}

  son::OuEchec<std::int32_t> priorite_max() override {
    return nombre<std::int32_t>("MaxRealtimePriority", G_VARIANT_TYPE_INT32, g_variant_get_int32);
  }

  son::OuEchec<std::int64_t> duree_max_us() override {
    return nombre<std::int64_t>("RTTimeUSecMax", G_VARIANT_TYPE_INT64, g_variant_get_int64);
  }

  std::optional<std::string> rendre_temps_reel(std::uint64_t tid, std::uint32_t priorite) override {
    // "(tu)" is a 64-bit thread id followed by a 32-bit priority, hence the cast to guint64 for
    // the variadic call. No answer type is demanded, since the answer is released unread.
    auto r = appeler(service, "MakeThreadRealtime", g_variant_new("(tu)", static_cast<guint64>(tid), priorite), nullptr);
    if (auto* e = std::get_if<son::Echec>(&r)) return e->texte;
    g_variant_unref(std::get<GVariant*>(r));
    return std::nullopt;
  }

 private:
  son::OuEchec<GDBusConnection*> connecter() {
    GError* e = nullptr;
    // The message-bus flag makes GDBus register with the bus at a given address; without it the
    // connection has no bus name of its own. g_bus_get_sync instead returns the system bus
    // connection that GIO shares within the process.
    GDBusConnection* c =
        adresse_ ? g_dbus_connection_new_for_address_sync(
                       adresse_->c_str(),
                       static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                         G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                       nullptr, nullptr, &e)
                 : g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &e);
    if (c == nullptr) return son::Echec{texte_de(e)};
    return c;
  }

  // The call's answer (to unref), or the failure's text.
  son::OuEchec<GVariant*> appeler(const char* interface, const char* methode, GVariant* arguments,
                                  const GVariantType* reponse) {
    auto c = connecter();
    if (auto* e = std::get_if<son::Echec>(&c)) {
      // `arguments` comes in as a floating reference that the D-Bus call would have consumed. That
      // call is not made here, so the reference is sunk and dropped to avoid a leak.
      g_variant_unref(g_variant_ref_sink(arguments));
      return *e;
    }
    GDBusConnection* connexion = std::get<GDBusConnection*>(c);
    GError* e = nullptr;
    GVariant* r = g_dbus_connection_call_sync(connexion, service, objet, interface, methode, arguments, reponse,
                                              G_DBUS_CALL_FLAGS_NONE, delai_ms, nullptr, &e);
    // Only the connection made for `adresse_` is closed. The system bus one may be in use
    // elsewhere in the process, so just this call's reference is dropped. The answer `r` has its
    // own reference and outlives both.
    if (adresse_) g_dbus_connection_close_sync(connexion, nullptr, nullptr);
    g_object_unref(connexion);
    if (r == nullptr) return son::Echec{texte_de(e)};
    return r;
  }

  son::OuEchec<GVariant*> propriete(const char* nom) {
    // Get wraps the property in a variant. Demanding "(v)" makes an answer of another shape a
    // failure of the call, so the unpacking below can rely on it.
    auto r = appeler("org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", service, nom), G_VARIANT_TYPE("(v)"));
    if (auto* e = std::get_if<son::Echec>(&r)) return *e;
    GVariant* enveloppe = std::get<GVariant*>(r);
    GVariant* valeur = nullptr;
    // `valeur` receives a reference of its own, which is why the envelope can be released before
    // it is returned; the caller must unref it.
    g_variant_get(enveloppe, "(v)", &valeur);
    g_variant_unref(enveloppe);
    return valeur;
  }

  // A number property of the service (0 when it holds another type).
  template <typename T, typename Lire>
  son::OuEchec<T> nombre(const char* nom, const GVariantType* type, Lire lire) {
    auto v = propriete(nom);
    if (auto* e = std::get_if<son::Echec>(&v)) return *e;
    GVariant* p = std::get<GVariant*>(v);
    // The type is tested before reading because a GVariant getter must not be used on another
    // type. The match is exact: a 32-bit property asked for as INT64 gives 0, not its value.
    const T r = g_variant_is_of_type(p, type) ? static_cast<T>(lire(p)) : 0;
    g_variant_unref(p);
    return r;
  }

  const std::optional<std::string> adresse_;
};

}  // namespace

std::unique_ptr<RealtimeKit> realtimekit_dbus(std::optional<std::string> adresse) {
  return std::make_unique<RealtimeKitDbus>(std::move(adresse));
}

}  // namespace plateforme
