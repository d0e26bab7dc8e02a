// Listing USB serial ports with libserialport; opening them with termios (see port_serie_termios.cpp).
#include "plateforme/ports_serie_linux.h"

#include <libserialport.h>

#include <string_view>

namespace plateforme {
namespace {

// Keeps, from the serial ports the system reports, those on USB whose name begins with one of two
// prefixes and whose vendor and product numbers can be read, then opens a chosen one through
// ouvrir_port_serie(). A name given by lister() begins with "/dev/", so it can be passed to
// ouvrir() as it stands.
bool nom_de_port_usb(std::string_view nom) {
  return nom.starts_with("/dev/ttyUSB") || nom.starts_with("/dev/ttyACM");
}

}  // namespace

std::vector<sortie::PortUsb> PortsSerieLinux::lister() {
  std::vector<sortie::PortUsb> liste;
  sp_port** ports = nullptr;
  // A failed listing leaves no list to free and looks to the caller like a machine without ports.
  if (sp_list_ports(&ports) != SP_OK) return liste;
  for (sp_port** p = ports; *p; ++p) {
    if (sp_get_port_transport(*p) != SP_TRANSPORT_USB) continue;
    const char* nom = sp_get_port_name(*p);
    if (!nom || !nom_de_port_usb(nom)) continue;
    int vid = 0, pid = 0;
    if (sp_get_port_usb_vid_pid(*p, &vid, &pid) != SP_OK) continue;
    sortie::PortUsb port;
    port.nom = nom;
    port.vid = static_cast<std::uint16_t>(vid);
    port.pid = static_cast<std::uint16_t>(pid);
    // A missing serial number does not exclude the port, unlike missing vendor and product
    // numbers: port.serie just keeps its initial value.
    if (const char* serie = sp_get_port_usb_serial(*p)) port.serie = serie;
    liste.push_back(std::move(port));
  }
  sp_free_port_list(ports);
  return liste;
}

std::variant<std::unique_ptr<sortie::PortOuvert>, sortie::ErreurPort> PortsSerieLinux::ouvrir(const std::string& nom,
                                                                                              std::uint32_t vitesse) {
  // "ttyUSB0" becomes "/dev/ttyUSB0"; a name that starts with a slash is taken as a full path.
  std::string chemin = nom.starts_with("/") ? nom : "/dev/" + nom;
  return ouvrir_port_serie(chemin, vitesse);
}

}  // namespace plateforme
