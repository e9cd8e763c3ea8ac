#include "devices/Gpibdriver.h"

#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace TolvoParser {

namespace {

// The routines' forms, from the calls made: int descriptors and status words, long counts.
using ConfigFn = int (*)(int, int, int);
using DevFn = int (*)(int, int, int, int, int, int);
using OnlFn = int (*)(int, int);
using ReadFn = int (*)(int, void*, long);
using WriteFn = int (*)(int, const void*, long);
using TmoFn = int (*)(int, int);

enum TRoutine { RoutineConfig, RoutineDev, RoutineOnl, RoutineRd, RoutineWrt, RoutineTmo, RoutineCount };
constexpr const char* kRoutineNames[RoutineCount] = {"ibconfig", "ibdev", "ibonl", "ibrd", "ibwrt", "ibtmo"};

struct TGpibLibrary {
  std::mutex Mutex;
  void* Handle = nullptr;
  void* Routines[RoutineCount] = {};
  // The library's own status values; any of them may be missing.
  volatile int* Ibsta = nullptr;
  volatile int* Iberr = nullptr;
  volatile long* Ibcntl = nullptr;
  volatile int* Ibcnt = nullptr;
  // Each failure is told once on standard error, a missing library only by a program's call;
  // the calls report it through the mirrors.
  bool LibraryToldMissing = false;
  bool RoutineToldMissing[RoutineCount] = {};
};

TGpibLibrary& Library() {
  // Never destroyed: a call at process end still finds it.
  static TGpibLibrary* library = new TGpibLibrary;
  return *library;
}

std::atomic<int32_t> MirrorStatus{0};
std::atomic<int32_t> MirrorError{0};
std::atomic<long> MirrorCount{0};

const char* LibraryPath() {
  const char* path = std::getenv(kGpibLibraryVariable);
  return path != nullptr && *path != '\0' ? path : kGpibDefaultLibrary;
}

void Fail(long systemError) {
  MirrorStatus = kGpibErr;
  MirrorError = 0;  // EDVR: the driver itself is not there
  MirrorCount = systemError;
}

// Whether a library that cannot be loaded is told on standard error.
enum class TTellMissing { Yes, No };

// The routine, loading the library first when needed; null after recording the failure.
void* Routine(TRoutine routine, TTellMissing tell = TTellMissing::Yes) {
  TGpibLibrary& lib = Library();
  std::lock_guard lock(lib.Mutex);
  if (lib.Handle == nullptr) {
    const char* path = LibraryPath();
    lib.Handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (lib.Handle == nullptr) {
      const char* why = dlerror();
      if (tell == TTellMissing::Yes && !lib.LibraryToldMissing) {
        lib.LibraryToldMissing = true;
        std::fprintf(stderr, "GPIB library %s could not be loaded: %s\n", path, why);
      }
      Fail(ENOENT);
      return nullptr;
    }
    lib.Ibsta = static_cast<volatile int*>(dlsym(lib.Handle, "ibsta"));
    lib.Iberr = static_cast<volatile int*>(dlsym(lib.Handle, "iberr"));
    lib.Ibcntl = static_cast<volatile long*>(dlsym(lib.Handle, "ibcntl"));
    lib.Ibcnt = static_cast<volatile int*>(dlsym(lib.Handle, "ibcnt"));
  }
  if (lib.Routines[routine] == nullptr) {
    lib.Routines[routine] = dlsym(lib.Handle, kRoutineNames[routine]);
    if (lib.Routines[routine] == nullptr) {
      if (!lib.RoutineToldMissing[routine]) {
        lib.RoutineToldMissing[routine] = true;
        std::fprintf(stderr, "GPIB library %s has no routine %s\n", LibraryPath(), kRoutineNames[routine]);
      }
      Fail(ENOSYS);
      return nullptr;
    }
  }
  return lib.Routines[routine];
}

// After a call: the status it returned (or the library's, for a call that returns something
// else), and the library's error and count.
void Mirror(int32_t status) {
  TGpibLibrary& lib = Library();
  MirrorStatus = status;
  MirrorError = lib.Iberr != nullptr ? *lib.Iberr : 0;
  if (lib.Ibcntl != nullptr) {
    MirrorCount = *lib.Ibcntl;
  } else {
    MirrorCount = lib.Ibcnt != nullptr ? *lib.Ibcnt : 0;
  }
}

int32_t LibraryStatus(int32_t fallback) {
  TGpibLibrary& lib = Library();
  return lib.Ibsta != nullptr ? *lib.Ibsta : fallback;
}

// Calls routine r with the arguments and mirrors the returned status; a missing routine gives
// the status word with only ERR set.
template <class Fn, class... Args>
int32_t CallStatus(TRoutine r, TTellMissing tell, Args... args) {
  auto fn = reinterpret_cast<Fn>(Routine(r, tell));
  if (fn == nullptr) return kGpibErr;
  const int32_t status = fn(args...);
  Mirror(status);
  return status;
}

}  // namespace

int32_t GpibConfig(int32_t board, int32_t option, int32_t value) {
  return CallStatus<ConfigFn>(RoutineConfig, TTellMissing::Yes, board, option, value);
}

int32_t GpibConfigAtStart(int32_t board, int32_t option, int32_t value) {
  return CallStatus<ConfigFn>(RoutineConfig, TTellMissing::No, board, option, value);
}

int32_t GpibDev(int32_t board, int32_t pad, int32_t sad, int32_t timeout, int32_t eoi, int32_t eos) {
  auto fn = reinterpret_cast<DevFn>(Routine(RoutineDev));
  if (fn == nullptr) return -1;
  const int32_t ud = fn(board, pad, sad, timeout, eoi, eos);
  Mirror(LibraryStatus(ud < 0 ? kGpibErr : 0));
  return ud;
}

int32_t GpibOnl(int32_t ud, int32_t online) {
  return CallStatus<OnlFn>(RoutineOnl, TTellMissing::Yes, ud, online);
}

int32_t GpibRd(int32_t ud, void* buffer, long count) {
  return CallStatus<ReadFn>(RoutineRd, TTellMissing::Yes, ud, buffer, count);
}

int32_t GpibWrt(int32_t ud, const void* buffer, long count) {
  return CallStatus<WriteFn>(RoutineWrt, TTellMissing::Yes, ud, buffer, count);
}

int32_t GpibTmo(int32_t ud, int32_t code) {
  return CallStatus<TmoFn>(RoutineTmo, TTellMissing::Yes, ud, code);
}

int32_t GpibStatus() { return MirrorStatus; }
int32_t GpibError() { return MirrorError; }
long GpibCount() { return MirrorCount; }

}  // namespace TolvoParser
