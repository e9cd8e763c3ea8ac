// termios2 lives in the kernel's headers, which clash with the C library's <termios.h>: this file
// includes only the former.
#include "platform/Serialspeed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace platform {

bool SetSerialSpeed(int fd, uint32_t baud) {
  termios2 t{};
  if (::ioctl(fd, TCGETS2, &t) != 0) return false;
  t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = baud;
  t.c_ospeed = baud;
  return ::ioctl(fd, TCSETS2, &t) == 0;
}

uint32_t ReadSerialSpeed(int fd) {
  termios2 t{};
  if (::ioctl(fd, TCGETS2, &t) != 0) return 0;
  return t.c_ospeed;
}

}  // namespace platform
