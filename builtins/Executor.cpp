#include "builtins/Executor.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "interpreter/Sharedtext.h"
#include "platform/Memorybudget.h"
#include "platform/System.h"

extern char** environ;

namespace TolvoParser {

namespace {

constexpr size_t kReadChunk = 4096;
constexpr size_t kWriteChunk = 65536;

// A descriptor that closes itself.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  // False when the system reports a failure of the close.
  bool Close() {
    const bool closed = fd_ < 0 || ::close(fd_) == 0;
    fd_ = -1;
    return closed;
  }

 private:
  int fd_ = -1;
};

// Writing to a pipe whose reader has gone must give EPIPE, not end this process.
void IgnoreBrokenPipes() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
  });
}

// Keeps pipe ends off 0, 1 and 2 (free when this process runs without them), so that placing
// them there in the child cannot overwrite one with another.
int AboveStandardDescriptors(int fd) {
  if (fd > 2) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

bool MakePipe(Fd& readEnd, Fd& writeEnd) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  readEnd = Fd(AboveStandardDescriptors(fds[0]));
  writeEnd = Fd(AboveStandardDescriptors(fds[1]));
  return readEnd.Valid() && writeEnd.Valid();
}

// Starts the program with the input pipe as its standard input and the output pipe as its
// standard output and error. Returns the process id, or -1 when it could not be started.
pid_t StartProcess(const std::vector<std::string>& args, int outWrite, int inRead) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  sigset_t defaults, mask;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);  // ignored here; the command gets the usual behaviour back
  sigemptyset(&mask);
  const bool prepared =
      posix_spawn_file_actions_adddup2(&actions, inRead, STDIN_FILENO) == 0 &&
      posix_spawn_file_actions_adddup2(&actions, outWrite, STDOUT_FILENO) == 0 &&
      posix_spawn_file_actions_adddup2(&actions, outWrite, STDERR_FILENO) == 0 &&
      posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) == 0 &&
      posix_spawnattr_setsigdefault(&attributes, &defaults) == 0 &&
      posix_spawnattr_setsigmask(&attributes, &mask) == 0 &&
      posix_spawnattr_setflags(
          &attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID) == 0;
  pid_t pid = -1;
  if (prepared && posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0) {
    pid = -1;
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The buffer that collects a command's output, counted against the memory budget while it grows:
// the old block and the new one together while the one is copied into the other. The count ends
// with the buffer's life; the text the output becomes is counted on its own.
class TOutputBuffer {
 public:
  explicit TOutputBuffer(std::string& text) : Text(text) {}
  ~TOutputBuffer() { platform::ChargeMemory(-Charged); }
  TOutputBuffer(const TOutputBuffer&) = delete;
  TOutputBuffer& operator=(const TOutputBuffer&) = delete;

  // Appends bytes, the buffer never holding more than limit; false (nothing appended) when they
  // pass the limit or the budget has no room for the larger block beside the old one.
  bool Append(std::string_view bytes, size_t limit) {
    const size_t needed = Text.size() + bytes.size();
    if (needed > limit) return false;
    if (needed > Text.capacity() && !Grow(needed, limit)) return false;
    Text.append(bytes);
    return true;
  }

 private:
  std::string& Text;
  int64_t Charged = 0;

  bool Grow(size_t needed, size_t limit) {
    // Filled piece by piece: where doubling does not fit, half the room left, not a copy per read;
    // a read that doubling would not hold takes just what it needs.
    const uint64_t capacity = Text.capacity();
    const size_t room =
        std::min<uint64_t>(limit, GrownRoom(capacity, needed, 2 * capacity > needed));
    if (!platform::MemoryFits(room)) return false;
    // A fresh string: reserve on a full one gives at least twice its old capacity, whatever it
    // is asked.
    std::string larger;
    larger.reserve(room);
    const auto held = static_cast<int64_t>(larger.capacity());
    platform::ChargeMemory(held);
    larger.append(Text);
    Text.swap(larger);
    platform::ChargeMemory(-std::exchange(Charged, held));
    return true;
  }
};

// Feeds input to the command while collecting everything it writes, so that neither side can
// block the other whatever the sizes. Ends when every writer of the output pipe has closed it,
// or, returning false, when the output would pass maxOutput bytes or the room the memory budget
// has for collecting it. inWrite is closed once the input is delivered, or when the command stops
// reading it.
bool ReadPipeOutput(int outRead, Fd& inWrite, std::string_view input, size_t maxOutput,
                    std::string& output) {
  bool complete = true;
  size_t written = 0;
  if (input.empty()) {
    inWrite.Close();
  } else {
    ::fcntl(inWrite.Get(), F_SETFL, ::fcntl(inWrite.Get(), F_GETFL) | O_NONBLOCK);
  }
  char buffer[kReadChunk];
  TOutputBuffer collected(output);
  for (;;) {
    pollfd fds[2] = {{outRead, POLLIN, 0}, {inWrite.Get(), POLLOUT, 0}};
    const nfds_t count = inWrite.Valid() ? 2 : 1;
    if (::poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (count == 2 && fds[1].revents != 0) {
      if ((fds[1].revents & POLLOUT) != 0) {
        const size_t chunk = std::min(input.size() - written, kWriteChunk);
        const ssize_t n = ::write(inWrite.Get(), input.data() + written, chunk);
        if (n > 0) {
          written += static_cast<size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
          inWrite.Close();  // the command has closed its input
        }
      } else {
        inWrite.Close();
      }
      if (written == input.size()) inWrite.Close();
    }
    if (fds[0].revents != 0) {
      const ssize_t n = ::read(outRead, buffer, sizeof buffer);
      if (n > 0 && !collected.Append({buffer, static_cast<size_t>(n)}, maxOutput)) {
        complete = false;
        break;
      }
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) break;
    }
  }
  inWrite.Close();
  return complete;
}

// Collects the exit status so that no zombie is left. A command may close its output and go on
// running; then a helper thread waits for it, so that the caller does not.
void Reap(pid_t pid) {
  int status;
  pid_t result;
  do {
    result = ::waitpid(pid, &status, WNOHANG);
  } while (result < 0 && errno == EINTR);
  if (result != 0) return;
  try {
    std::thread([pid] {
      int st;
      while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the process stays a zombie until this program ends.
  }
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
  commandLine = commandLine.substr(0, commandLine.find('\0'));
  std::vector<std::string> args;
  std::string current;
  bool inArgument = false;
  bool quoted = false;
  for (const char c : commandLine) {
    if (c == '"') {
      quoted = !quoted;
      inArgument = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inArgument) args.push_back(std::move(current));
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inArgument) args.push_back(std::move(current));
  return args;
}

RunStatus RunCommand(std::string_view commandLine, std::string_view input, std::string& output,
                     size_t maxOutput) {
  output.clear();
  IgnoreBrokenPipes();
  const std::vector<std::string> args = SplitCommandLine(commandLine);

  Fd outRead, outWrite, inRead, inWrite;
  if (!MakePipe(outRead, outWrite) || !MakePipe(inRead, inWrite)) return RunStatus::PipeFailed;
  const pid_t pid = args.empty() ? -1 : StartProcess(args, outWrite.Get(), inRead.Get());
  // The command holds its own copies; ours must go so that its end of either pipe is seen.
  outWrite.Close();
  const bool inputClosed = inRead.Close();
  bool complete = true;
  if (pid >= 0) {
    maxOutput = std::min<size_t>(maxOutput, platform::MemoryRoom());
    complete = ReadPipeOutput(outRead.Get(), inWrite, input, maxOutput, output);
    // A command still writing gets a broken pipe from here on.
    if (!complete) outRead.Close();
    Reap(pid);
  }
  // Nothing is lost when a close fails, but the user hears of it.
  if (!outRead.Close() || !inputClosed) platform::Beep();
  if (pid < 0) return RunStatus::StartFailed;
  if (complete) {
    // The result holds, and is charged, its size: the buffer may have grown to twice that.
    output.shrink_to_fit();
    return RunStatus::Ok;
  }
  output = std::string();
  return RunStatus::TooMuchOutput;
}

}  // namespace TolvoParser
