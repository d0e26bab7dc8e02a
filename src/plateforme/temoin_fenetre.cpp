// The witness file created at the window's first map event.
#include "plateforme/temoin_fenetre.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "maj/relance.h"

namespace plateforme {
namespace {

gboolean sur_premiere_apparition(GtkWidget* fenetre, GdkEvent*, gpointer chemin) {
  const int fd = ::open(static_cast<const char*>(chemin), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) ::close(fd);
  g_signal_handlers_disconnect_by_func(fenetre, reinterpret_cast<gpointer>(sur_premiere_apparition), chemin);
  return FALSE;
}

}  // namespace

void brancher_temoin_fenetre(GtkWindow* fenetre) {
  const char* chemin = g_getenv(maj::kVariableTemoin);
  if (chemin == nullptr || *chemin == '\0') return;
  // Kept for the life of the process: the handler may run at any later map.
  g_signal_connect_data(fenetre, "map-event", G_CALLBACK(sur_premiere_apparition), g_strdup(chemin),
                        [](gpointer donnees, GClosure*) { g_free(donnees); }, GConnectFlags(0));
}

}  // namespace plateforme
