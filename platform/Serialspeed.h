// Serial line speeds beyond the termios constants (B9600 ...): the kernel's termios2 form holds
// any speed as a number, and reports the speed a device holds.
#pragma once

#include <cstdint>

namespace platform {

// Sets input and output speed of a terminal to baud, whether or not termios has a constant for
// it; false when the device refuses.
bool SetSerialSpeed(int fd, uint32_t baud);
// The output speed in baud that the device holds; 0 when it cannot be read.
uint32_t ReadSerialSpeed(int fd);

}  // namespace platform
