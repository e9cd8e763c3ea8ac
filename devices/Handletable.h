// The one way the device families work on their tables of what programs have open (the arrays of
// Commparser.h, indexed by the small handle numbers that programs use): a view over one table that
// checks handle numbers, finds a free slot and closes one slot or all. The object tables own their
// objects, which closing deletes; GPIB's holds the driver's descriptors and closes them its way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace TolvoParser {

// How an object table closes what a slot held.
struct TDeleteDevice {
  template <class Device>
  void operator()(Device* device) const {
    delete device;
  }
};

// Handle is what a slot holds, Free the mark of an empty slot, Closer what closes a held handle.
template <class Handle, std::size_t N, Handle Free = Handle{}, class Closer = TDeleteDevice>
class THandleTable {
 public:
  constexpr explicit THandleTable(Handle (&slots)[N]) : slots_(slots) {}

  // Whether a handle number names a slot.
  static constexpr bool Holds(int32_t handle) {
    return handle >= 0 && handle < static_cast<int32_t>(N);
  }
  Handle& operator[](int slot) const { return slots_[slot]; }

  // The lowest empty slot, or -1.
  int FirstFree() const {
    for (std::size_t slot = 0; slot < N; ++slot) {
      if (slots_[slot] == Free) return static_cast<int>(slot);
    }
    return -1;
  }
  // Empties the slot first, then closes what it held (nothing when it was empty).
  void Close(int slot) const {
    const Handle held = std::exchange(slots_[slot], Free);
    if (held != Free) Closer{}(held);
  }
  // Every slot, the lowest first.
  void CloseAll() const {
    for (std::size_t slot = 0; slot < N; ++slot) Close(static_cast<int>(slot));
  }

 private:
  Handle (&slots_)[N];
};

}  // namespace TolvoParser
