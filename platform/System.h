// Small system services: clock, sleep, temporary folder, beep, floating-point mode, memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

uint32_t GetTickCount();  // steady clock in ms, wraps at 32 bits
void Sleep(uint32_t ms);
std::string TempPath();  // $TMPDIR or "/tmp/", always with a trailing '/'
// The shell supplies the sound; without a callback Beep does nothing.
void SetBeepCallback(std::function<void()> cb);
void Beep();
// All floating-point exceptions masked for the calling thread, round to nearest.
void MaskFloatingPointExceptions();
// Asks for huge pages behind a fresh, not yet touched block of picture size: filling it then
// costs a few page faults instead of one per 4 KiB, which otherwise takes most of the time of
// copying a large picture. Does nothing for small blocks or where the system has no such pages.
void AdviseLargeBlock(void* block, size_t bytes);
// Gives back to the system the pages of the heap that freed blocks left, in every arena: what a
// run freed stays with the program otherwise, scattered among the blocks still held.
void GiveBackFreedHeap();

}  // namespace platform
