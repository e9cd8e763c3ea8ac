#include "usergui/Csvreadwrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "platform/Regularfile.h"

namespace usergui {
namespace {

constexpr char kCR = 13;
constexpr char kLF = 10;
constexpr char kBlank = 32;
constexpr char kQuote = 34;
constexpr char kComma = 44;

bool IsLineBreak(char c) { return c == kCR || c == kLF; }

// The reader's states.
enum class TScan {
  CellStart,   // at the start of a cell
  Unquoted,    // inside an unquoted cell
  Quoted,      // inside a quoted cell
  AfterBreak,  // after a line break
  AfterQuote,  // after a quote inside a quoted cell
};

// Only a regular file of bounded size is read, so a stray name never hangs or floods the
// window thread.
TReadError ReadWholeFile(const std::string& fileName, std::string& data) {
  switch (platform::ReadRegularFile(fileName, TCSVReadWrite::kMaxFileBytes, data)) {
    case platform::FileRead::Ok:
      return TReadError::None;
    case platform::FileRead::Missing:
      return TReadError::Missing;
    case platform::FileRead::NotRegular:
      return TReadError::NotRegular;
    case platform::FileRead::TooLarge:
      return TReadError::TooLarge;
    case platform::FileRead::OpenFailed:
    case platform::FileRead::ReadFailed:
      break;
  }
  return TReadError::Unreadable;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// A name beside the target that no other save of this process uses.
std::string TemporaryName(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  const size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  return dir + "." + base + "." + std::to_string(::getpid()) + "." +
         std::to_string(counter.fetch_add(1)) + ".tmp";
}

bool WriteAtomically(const std::string& fileName, std::string_view bytes) {
  // Through a symbolic link the file it names gets the new content and the link stays.
  std::string target = fileName;
  if (char* real = ::realpath(fileName.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  struct stat old {};
  const bool hadOld = ::stat(target.c_str(), &old) == 0;
  if (hadOld && !S_ISREG(old.st_mode)) return false;
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = TemporaryName(target);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes) && (!hadOld || ::fchmod(fd, old.st_mode & 07777) == 0) &&
            ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

}  // namespace

bool TCSVReadWrite::Read(const std::string& fileName) {
  Rows.clear();
  std::string data;
  ReadError = ReadWholeFile(fileName, data);
  if (ReadError != TReadError::None) return false;
  return Scan(data);
}

bool TCSVReadWrite::Scan(std::string_view data) {
  Rows.assign(1, tokenlist());
  ReadError = TReadError::None;
  std::string cell;
  TScan state = TScan::CellStart;
  bool lineHasBytes = false;  // whether the current line holds a cell, even an empty one
  auto store = [&] {
    if (Rows.back().size() == kMaxCells) {
      ReadError = TReadError::TooManyCells;
      return;
    }
    Rows.back().push_back(std::move(cell));
    cell.clear();
  };
  auto endRow = [&] {
    store();
    Rows.emplace_back();
    lineHasBytes = false;
    state = TScan::AfterBreak;
  };
  for (const char c : data) {
    if (state == TScan::AfterBreak) {
      if (IsLineBreak(c)) continue;
      // This byte begins the next row.
      if (Rows.size() > kMaxRows) {
        ReadError = TReadError::TooManyRows;
        break;
      }
      state = TScan::CellStart;
    }
    lineHasBytes = true;
    switch (state) {
      case TScan::CellStart:
        if (c == kBlank) break;
        if (c == kQuote) {
          state = TScan::Quoted;
        } else if (c == kComma) {
          store();
        } else if (IsLineBreak(c)) {
          endRow();
        } else {
          cell += c;
          state = TScan::Unquoted;
        }
        break;
      case TScan::Unquoted:
        if (c == kComma) {
          store();
          state = TScan::CellStart;
        } else if (IsLineBreak(c)) {
          endRow();
        } else {
          cell += c;
        }
        break;
      case TScan::Quoted:
        if (c == kQuote) {
          state = TScan::AfterQuote;
        } else {
          cell += c;
        }
        break;
      case TScan::AfterQuote:
        if (c == kQuote) {
          cell += c;
          state = TScan::Quoted;
        } else if (c == kComma) {
          store();
          state = TScan::CellStart;
        } else if (IsLineBreak(c)) {
          endRow();
        }
        // blanks and other bytes after a closing quote are dropped
        break;
      case TScan::AfterBreak:
        break;
    }
    if (ReadError != TReadError::None) break;
  }
  // A last line without a line break still ends its cell: files from text editors and other
  // programs often lack the final break.
  if (ReadError == TReadError::None && state != TScan::AfterBreak && lineHasBytes) store();
  if (ReadError != TReadError::None) {
    Rows.clear();
    return false;
  }
  if (!Rows.empty() && Rows.back().empty()) Rows.pop_back();
  return true;
}

std::string TCSVReadWrite::QuoteCell(std::string_view cell) {
  if (cell.find_first_of(std::string_view("\n\r ,\"", 5)) == std::string_view::npos) {
    return std::string(cell);
  }
  std::string quoted = "\"";
  for (const char c : cell) {
    if (c == kQuote) quoted += kQuote;
    quoted += c;
  }
  return quoted += kQuote;
}

std::string TCSVReadWrite::Format() const {
  std::string bytes;
  for (const tokenlist& row : Rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      if (i > 0) bytes += kComma;
      bytes += QuoteCell(row[i]);
    }
    bytes += "\r\n";
  }
  return bytes;
}

bool TCSVReadWrite::Write(const std::string& fileName) const {
  return WriteAtomically(fileName, Format());
}

void TCSVReadWrite::ClearCells() {
  for (tokenlist& row : Rows) row.clear();
}

}  // namespace usergui
