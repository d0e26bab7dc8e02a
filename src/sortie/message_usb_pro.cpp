// "DMX USB Pro" framing: start 0x7E, label 6, length 513 little-endian, start code 0,
// the 512 channels, end 0xE7.
#include "sortie/message_usb_pro.h"

#include <algorithm>

namespace sortie {

void remplir_message_usb_pro(const Trame& trame, MessageUsbPro& message) {
  message[0] = 0x7E;
  message[1] = 0x06;
  message[2] = 0x01;  // 513 = 0x0201: low byte first
  message[3] = 0x02;
  message[4] = 0x00;  // DMX start code
  std::copy(trame.begin(), trame.end(), message.begin() + 5);
  message[517] = 0xE7;
}

MessageUsbPro message_usb_pro(const Trame& trame) {
  MessageUsbPro m;
  remplir_message_usb_pro(trame, m);
  return m;
}

}  // namespace sortie
