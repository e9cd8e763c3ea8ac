// Room for the values that calls of user functions put aside while they run, taken and given back
// in the order of the calls. It is a stack of its own beside the thread's: the bound on the
// thread's stack then bounds the depth of calls alike however many variables a function has, and
// a deep recursion takes nothing from the heap (a level costs a few instructions and, the first
// time down, fresh pages).
#pragma once

#include <cstddef>
#include <new>

namespace platform {

// The address space each thread's save stack asks for: 10^5 levels of a function with a hundred
// variables, or a million of one with ten, fit.
constexpr size_t kSaveStackBytes = size_t{1} << 30;
// Where a limit on address space or commit refuses that, a thread with a large stack keeps its
// save stack in the part of its stack that calls never reach; any other takes an eighth of the
// largest power of two it can have, so that the heap keeps the rest, and never less than this:
// 10^4 levels of a function with one variable fit.
constexpr size_t kSaveStackFloor = size_t{1} << 20;

namespace detail {
struct SaveStack {
  char* Top = nullptr;   // the room taken last ends here
  char* End = nullptr;   // the end of the stack; null until the thread first takes room
  char* Base = nullptr;  // its start
};
extern constinit thread_local SaveStack Saves;
// TakeSaveRoom where the room is not there yet: maps the stack on first use.
void* TakeSaveRoomSlowly(size_t bytes);
}  // namespace detail

// What TakeSaveRoom throws when the save stack is full. Thrown, not returned: a test of every
// call's room for a case that comes once in a runaway would cost every call.
struct SaveStackFull : std::bad_alloc {
  const char* what() const noexcept override { return "save stack full"; }
};
// What it throws when the thread has no save stack and not even kSaveStackFloor bytes of address
// space can be had for one: memory is short, however shallow the calls.
struct SaveStackUnmapped : std::bad_alloc {
  const char* what() const noexcept override { return "no address space for a save stack"; }
};

// bytes of room (a multiple of 8) on the calling thread's save stack; throws SaveStackFull when
// it has no more, SaveStackUnmapped when it has none. Inline: every call of a user function takes
// some.
[[gnu::always_inline]] inline void* TakeSaveRoom(size_t bytes) {
  char* top = detail::Saves.Top;
  if (static_cast<size_t>(detail::Saves.End - top) <= bytes)
    return detail::TakeSaveRoomSlowly(bytes);
  detail::Saves.Top = top + bytes;
  return top;
}
// Gives back room that TakeSaveRoom gave, with all room taken after it.
[[gnu::always_inline]] inline void GiveSaveRoom(void* room) {
  detail::Saves.Top = static_cast<char*>(room);
}
// The bytes of the calling thread's save stack in use.
size_t SaveRoomInUse();
// Gives back to the system the pages of the calling thread's save stack beyond its first keep
// bytes that no room in use lies on.
void TrimSaveStack(size_t keep);

}  // namespace platform
