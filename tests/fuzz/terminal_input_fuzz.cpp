// Fuzz target: the terminal input decoder over any bytes. The first byte
// says where the rest is cut into reads that arrive at one moment. Taking
// the events after every read must give what one read of all the bytes
// gives (a sequence cut short waits for its end), and once the escape wait
// has passed nothing may stay pending.
#include <cstdlib>
#include <string_view>
#include <vector>

#include "host/terminal/terminal_input.h"

namespace {

std::vector<host::InputEvent> settled(host::InputDecoder& decoder, std::vector<host::InputEvent> events) {
  const std::vector<host::InputEvent> rest = decoder.take(1e9);
  events.insert(events.end(), rest.begin(), rest.end());
  if (decoder.settle_deadline_ms()) std::abort();
  return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t chunk = data[0] % 8 + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  host::InputDecoder whole;
  whole.feed(bytes, 0);
  const std::vector<host::InputEvent> at_once = settled(whole, whole.take(0));

  host::InputDecoder pieces;
  std::vector<host::InputEvent> in_pieces;
  for (size_t at = 0; at < bytes.size(); at += chunk) {
    pieces.feed(bytes.substr(at, chunk), 0);
    const std::vector<host::InputEvent> got = pieces.take(0);
    in_pieces.insert(in_pieces.end(), got.begin(), got.end());
  }
  if (settled(pieces, in_pieces) != at_once) std::abort();

  for (const host::InputEvent& e : at_once) {
    if (e.kind == host::InputEvent::Kind::Extended && e.code == 0) std::abort();
    if (e.kind == host::InputEvent::Kind::Mouse && (e.button < 0 || e.button > 3)) std::abort();
  }
  return 0;
}
