#include "pc/ports.h"

namespace pc {

void PortBus::out(uint16_t port, uint8_t value) {
  auto it = devices_.find(port);
  if (it != devices_.end()) it->second->out(port, value);
}

uint8_t PortBus::in(uint16_t port) {
  auto it = devices_.find(port);
  return it == devices_.end() ? 0xFF : it->second->in(port);
}

}  // namespace pc
