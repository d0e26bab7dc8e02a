// The "DMX USB Pro" serial message that carries one frame to a USB box (label 6, 518 bytes).
#pragma once
#include <array>
#include <cstdint>

#include "sortie/trame.h"

namespace sortie {

inline constexpr std::size_t taille_message_usb_pro = 518;
using MessageUsbPro = std::array<std::uint8_t, taille_message_usb_pro>;

// Fills the message in place (the output thread keeps one and reuses it every frame).
void remplir_message_usb_pro(const Trame& trame, MessageUsbPro& message);
MessageUsbPro message_usb_pro(const Trame& trame);

}  // namespace sortie
