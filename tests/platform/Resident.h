// How much of a range of memory is resident: what tests of memory given back to the system read.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kxtest {

// The bytes of [low, high) that are resident; SIZE_MAX when the range is not all mapped.
inline size_t ResidentBytes(uintptr_t low, uintptr_t high) {
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  low &= ~(page - 1);
  std::vector<unsigned char> pages((high - low + page - 1) / page);
  if (::mincore(reinterpret_cast<void*>(low), high - low, pages.data()) != 0) return SIZE_MAX;
  size_t bytes = 0;
  for (unsigned char p : pages) bytes += (p & 1) * page;
  return bytes;
}

}  // namespace kxtest
