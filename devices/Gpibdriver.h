// The GPIB driver as the GPIB built-ins see it: six routines of linux-gpib's library, loaded at
// the first call and looked up each at its first use, and the status of the last call kept in
// mirrors of our own. While the library or a routine is missing every call fails without reaching
// a device, and a later call tries again, so a machine without GPIB runs as before.
#pragma once

#include <cstdint>

namespace TolvoParser {

// Status bits of the status word.
constexpr int32_t kGpibErr = 0x8000;   // the call failed
constexpr int32_t kGpibTimo = 0x4000;  // the call timed out

// The library loaded: the path in TESSIVANE_GPIB_LIBRARY, else linux-gpib's.
constexpr const char* kGpibLibraryVariable = "TESSIVANE_GPIB_LIBRARY";
constexpr const char* kGpibDefaultLibrary = "libgpib.so.0";

// The calls: each returns what the routine returns (the status word; a descriptor for GpibDev)
// and leaves the status, error and count of the call in the mirrors.
int32_t GpibConfig(int32_t board, int32_t option, int32_t value);
// GpibConfig for the reset every start makes: a library that is not there is not told, since
// most machines have no GPIB; a program's first call that cannot load it tells.
int32_t GpibConfigAtStart(int32_t board, int32_t option, int32_t value);
int32_t GpibDev(int32_t board, int32_t pad, int32_t sad, int32_t timeout, int32_t eoi, int32_t eos);
int32_t GpibOnl(int32_t ud, int32_t online);
int32_t GpibRd(int32_t ud, void* buffer, long count);
int32_t GpibWrt(int32_t ud, const void* buffer, long count);
int32_t GpibTmo(int32_t ud, int32_t code);

// The mirrors: status word, error code and byte count of the last call of the process.
int32_t GpibStatus();
int32_t GpibError();
long GpibCount();

}  // namespace TolvoParser
