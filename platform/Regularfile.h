// Reading a whole file that has to be a regular one. It is opened without blocking (a FIFO would
// wait for a writer for ever) and refused when it is a folder, FIFO or device, so that a stray
// name never hangs or floods the reader.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class FileRead {
  Ok,
  Missing,     // no such file
  OpenFailed,  // there, but it cannot be opened (permissions, ...)
  NotRegular,  // a folder, FIFO, device, ...
  TooLarge,    // more than the reader's limit
  ReadFailed,  // opened, but reading failed
};

// Replaces bytes by the content of the file at path (a system name), at most maxBytes of it; a
// file that grows beyond while it is read is too large too. bytes is empty after a failure.
FileRead ReadRegularFile(const std::string& path, uint64_t maxBytes, std::string& bytes);

}  // namespace platform
