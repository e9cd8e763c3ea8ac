// Reads fuzzed serial port descriptions ("baud=9600 parity=N data=8 stop=1", "9600,n,8,1"):
// whatever is accepted must be settings a port can take, and must make termios flags without
// reading outside the tables.
#include <termios.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "devices/Commhandler.h"

using namespace TolvoParser;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<TSerialSettings> settings = ParseSerialDescription(text);
  if (!settings) return 0;
  const TSerialSettings& s = *settings;
  const bool sound = s.Baud > 0 && s.DataBits >= 5 && s.DataBits <= 8 &&
                     (s.StopTenths == 10 || s.StopTenths == 20 ||
                      (s.StopTenths == 15 && s.DataBits == 5)) &&
                     s.Parity != 0 && std::strchr("neoms", s.Parity) != nullptr;
  if (!sound) {
    std::fprintf(stderr, "accepted settings a port cannot take: %u baud, parity %d, %d bits, %d\n",
                 s.Baud, s.Parity, s.DataBits, s.StopTenths);
    std::abort();
  }
  termios t{};
  ApplySerialSettings(s, t);
  return 0;
}
