#include "builtins/Filefuncs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>

#include "builtins/Argnodes.h"
#include "platform/Memorybudget.h"
#include "platform/Regularfile.h"

namespace TolvoParser {

namespace {

// A descriptor closed when it goes out of scope, whatever path leaves the call.
class TFileHandle {
 public:
  explicit TFileHandle(int fd) : fd_(fd) {}
  ~TFileHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int Get() const { return fd_; }
  // Closes now; false when the system reports that buffered data could not be stored.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Files are created with the permissions the user's umask leaves of rw-rw-rw-.
constexpr mode_t kNewFileMode = 0666;
// Files of this size or more are refused by the readers.
constexpr uint64_t kMaxReadSize = uint64_t{1} << 32;

int OpenForWriting(const std::string& name, int flags) {
  int fd;
  do {
    fd = ::open(SystemName(name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, kNewFileMode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The whole of data, however many calls the system needs; false when a write fails.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

enum class ReadStatus { Ok, OpenFailed, TooLarge, ShortRead };

// The whole of a regular file into bytes, counted against the memory budget while the caller
// holds charge. A file the budget has no room for is too large, as one beyond the size limit is.
ReadStatus ReadWholeFile(const std::string& name, std::string& bytes,
                         std::optional<platform::MemoryCharge>& charge) {
  const uint64_t limit = std::min(kMaxReadSize - 1, platform::MemoryRoom());
  switch (platform::ReadRegularFile(SystemName(name), limit, bytes)) {
    case platform::FileRead::Ok:
      break;
    case platform::FileRead::TooLarge:
      return ReadStatus::TooLarge;
    case platform::FileRead::ReadFailed:
      return ReadStatus::ShortRead;
    default:
      return ReadStatus::OpenFailed;
  }
  charge.emplace(bytes.size());
  return ReadStatus::Ok;
}

// Collects small pieces and hands them to the system in large writes; remembers the first
// failure so that the caller checks once at the end.
class TBufferedWriter {
 public:
  explicit TBufferedWriter(int fd) : fd_(fd) { buffer_.reserve(kChunk); }

  void Put(std::string_view piece) {
    buffer_.append(piece);
    if (buffer_.size() >= kChunk) Flush();
  }
  void Put(char c) {
    buffer_.push_back(c);
    if (buffer_.size() >= kChunk) Flush();
  }
  // False when any write so far failed.
  bool Flush() {
    if (ok_ && !buffer_.empty()) ok_ = WriteAll(fd_, buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok_;
  }

 private:
  static constexpr size_t kChunk = 64 * 1024;
  int fd_;
  std::string buffer_;
  bool ok_ = true;
};

bool IsMatrixNumberChar(unsigned char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// Writes one text with the messages of fileappend or filewrite; the result is 1 once the file
// was opened.
void WriteText(TCalcInfo* info, TReturnValue* result, const std::string& name,
               const std::string& text, int openFlags, const std::string& openFailure,
               const std::string& writeFailure) {
  TFileHandle file(OpenForWriting(name, openFlags));
  if (info->FailIf(!file.IsOpen(), openFailure)) return;
  const bool written = WriteAll(file.Get(), text.data(), text.size());
  if (!file.Close() || !written) info->SetError(writeFailure);
  result->SetNumber(1);
}

}  // namespace

// ---- Text matrices ----

TTextMatrix ParseTextMatrix(std::string_view text) {
  TTextMatrix matrix;
  int64_t line = 0;
  int64_t column = 0;
  bool crSinceToken = false;
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!IsMatrixNumberChar(c)) {
      if (c == '\r') crSinceToken = true;
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < n && IsMatrixNumberChar(static_cast<unsigned char>(text[end]))) ++end;
    if (matrix.Entries.empty()) {
      column = 0;
    } else if (crSinceToken) {
      ++line;
      column = 0;
    } else {
      ++column;
    }
    crSinceToken = false;
    if (static_cast<int64_t>(matrix.Entries.size()) >= kMaxArrayLength) {
      matrix.TooLarge = true;
      return matrix;
    }
    matrix.Entries.push_back(
        {platform::TextToNumber(text.substr(i, end - i)), static_cast<int32_t>(column)});
    if (column + 1 > matrix.Columns) matrix.Columns = column + 1;
    i = end;
  }
  matrix.Lines = line + 1;
  if (matrix.Lines * matrix.Columns > kMaxArrayLength) matrix.TooLarge = true;
  return matrix;
}

std::string FormatMatrixValue(double value) {
  char buffer[64];
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 10);
  return std::string(buffer, written.ptr);
}

// ---- readmatrix ----

bool TMatrixReader::CheckArgs() {
  if (!IsArrayVariable(Args[0])) return false;
  MarkTarget(Args[0]);
  return true;
}

void TMatrixReader::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  if (RunStopped(info)) return;
  if (info->FailIf(!ArgValues[1].IsString, "ReadMatrix: 2nd parameter is not a string.")) return;
  if (info->FailIf(!Args[0]->IsVariable(), "ReadMatrix: 1st parameter is not a variable.")) return;
  TArrayEntry* array = BoundArray(Args[0]);
  if (info->FailIf(!IsArrayNode(Args[0]) || array == nullptr,
                   "ReadMatrix: 1st parameter is not an array."))
    return;
  const std::string& name = ArgValues[1].Text;
  std::string bytes;
  std::optional<platform::MemoryCharge> charge;
  switch (ReadWholeFile(name, bytes, charge)) {
    case ReadStatus::OpenFailed:
      info->SetError("ReadMatrix: File '" + name + "' not found.");
      return;
    case ReadStatus::TooLarge:
      info->SetError("ReadMatrix: Input file too large.");
      return;
    case ReadStatus::ShortRead:
      info->SetError("ReadMatrix: I/O error reading file.");
      return;
    case ReadStatus::Ok:
      break;
  }
  const TTextMatrix matrix = ParseTextMatrix(bytes);
  bytes = std::string();
  charge.reset();
  // Lines x columns counts the cells of the array; beyond the array limit it is refused rather
  // than formed in 32 bits.
  if (info->FailIf(matrix.TooLarge, "ReadMatrix: Input file too large.")) return;
  const int64_t lines = matrix.Lines;
  array->RemoveAll();
  ResizeArray(array, lines * matrix.Columns);
  std::fill(array->Data, array->Data + array->Length, 0.0);
  std::vector<int64_t> nextRow(static_cast<size_t>(matrix.Columns), 0);
  for (const TMatrixEntry& entry : matrix.Entries) {
    const int64_t row = nextRow[entry.column]++;
    array->Data[row + entry.column * lines] = entry.value;
  }
  result->SetNumber(static_cast<double>(lines));
}

// ---- writematrix ----

bool TMatrixWriter::CheckArgs() { return IsArrayVariable(Args[1]); }

void TMatrixWriter::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  if (RunStopped(info)) return;
  if (info->FailIf(!ArgValues[0].IsString, "WriteMatrix: 1st parameter not a string")) return;
  if (info->FailIf(!Args[1]->IsVariable(), "WriteMatrix: 2nd parameter not a variable")) return;
  if (info->FailIf(!IsArrayNode(Args[1]), "WriteMatrix: 2nd parameter not an array")) return;
  const int64_t columns = IntArg(2);
  // More columns than an array can fill would only write empty cells, up to gigabytes of them.
  if (info->FailIf(columns < 1 || columns > kMaxArrayLength,
                   "WriteMatrix: Illegal column count " + ArgValues[2].GetString()))
    return;
  const std::string& name = ArgValues[0].Text;
  TFileHandle file(OpenForWriting(name, O_TRUNC));
  if (info->FailIf(!file.IsOpen(), "WriteMatrix: unable to create file " + name)) return;
  const TArrayEntry* array = BoundArray(Args[1]);
  const int64_t n = array != nullptr && array->Data != nullptr ? array->Length : 0;
  const int64_t rows = (n + columns - 1) / columns;
  TBufferedWriter out(file.Get());
  for (int64_t i = 0; i < rows; ++i) {
    for (int64_t j = 0; j < columns; ++j) {
      if (j > 0) out.Put('\t');
      const int64_t k = i + j * rows;
      if (k < n) out.Put(FormatMatrixValue(array->Data[k]));
    }
    out.Put("\r\n");
  }
  // Every write is checked, the close too: a full disk must not pass as a written matrix.
  const bool written = out.Flush();
  if (!file.Close() || !written) info->SetError("WriteMatrix: Error writing to file " + name);
}

// ---- Whole texts ----

void TFileAppend::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  if (RunStopped(info)) return;
  const std::string name = ArgValues[0].GetString();
  WriteText(info, result, name, ArgValues[1].GetString(), O_APPEND,
            "FileAppend: Error writing to file +'" + name + "'.",
            "FileAppend: Error writing to file '" + name + "'.");
}

void TFileWrite::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  if (RunStopped(info)) return;
  const std::string name = ArgValues[0].GetString();
  const std::string message = "FileWrite: Error writing to file '" + name + "'.";
  WriteText(info, result, name, ArgValues[1].GetString(), O_TRUNC, message, message);
}

void TFileExists::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  if (RunStopped(info)) return;
  struct stat status;
  const bool exists = ::stat(SystemName(ArgValues[0].GetString()).c_str(), &status) == 0 &&
                      !S_ISDIR(status.st_mode);
  result->SetNumber(exists ? 1 : 0);
}

void TFileRead::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  if (RunStopped(info)) return;
  const std::string name = ArgValues[0].GetString();
  std::string bytes;
  std::optional<platform::MemoryCharge> charge;
  switch (ReadWholeFile(name, bytes, charge)) {
    case ReadStatus::OpenFailed:
      info->SetError("FileRead: Error opening file '" + name + "'.");
      return;
    case ReadStatus::TooLarge:
      info->SetError("ReadMatrix: Input file too large.");
      return;
    case ReadStatus::ShortRead:
      info->SetError("FileWrite: Error reading file +'" + name + "'.");
      return;
    case ReadStatus::Ok:
      result->SetString(std::move(bytes));
      return;
  }
}

}  // namespace TolvoParser
