#include "platform/Regularfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

FileRead ReadOpenFile(int fd, uint64_t maxBytes, std::string& bytes) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return FileRead::ReadFailed;
  if (!S_ISREG(status.st_mode)) return FileRead::NotRegular;
  const uint64_t size = status.st_size > 0 ? static_cast<uint64_t>(status.st_size) : 0;
  if (size > maxBytes) return FileRead::TooLarge;
  // One byte more than the size shows a file that grows while it is read.
  bytes.resize(size + 1);
  size_t done = 0;
  for (;;) {
    if (done == bytes.size()) {
      if (bytes.size() > maxBytes) return FileRead::TooLarge;
      bytes.resize(bytes.size() + (size_t{1} << 16));
    }
    const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return FileRead::ReadFailed;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  if (done > maxBytes) return FileRead::TooLarge;
  bytes.resize(done);
  return FileRead::Ok;
}

}  // namespace

FileRead ReadRegularFile(const std::string& path, uint64_t maxBytes, std::string& bytes) {
  bytes.clear();
  // The system would read the name only up to a zero byte: another file than the one named.
  if (path.find('\0') != std::string::npos) return FileRead::Missing;
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? FileRead::Missing : FileRead::OpenFailed;
  const FileRead result = ReadOpenFile(fd, maxBytes, bytes);
  ::close(fd);
  if (result != FileRead::Ok) bytes = std::string();
  return result;
}

}  // namespace platform
