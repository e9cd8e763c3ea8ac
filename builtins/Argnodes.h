// How the file, process, transform, fitting and image built-ins reach their argument nodes:
// arrays through the entry bound to an array node (the index written in name[i] is not used),
// scalar outputs through the node's own store, and file names in the system's encoding.
#pragma once

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "interpreter/Operands.h"
#include "platform/Convert.h"

namespace TolvoParser {

// True once an argument failed or a break came: values read now may be left from an earlier call.
inline bool RunStopped(const TCalcInfo* info) {
  return info->Error || info->BreakRequested.load(std::memory_order_relaxed);
}

inline bool IsArrayNode(TParserAtom* atom) { return dynamic_cast<TOpArray*>(atom) != nullptr; }

// An array named as a variable (a[]), the form that built-ins reading or writing a whole array
// take; false for an empty argument slot.
inline bool IsArrayVariable(TParserAtom* atom) {
  return atom != nullptr && atom->IsVariable() && IsArrayNode(atom);
}

// The array bound to an array node; null for any other node and for a node not bound yet.
inline TArrayEntry* BoundArray(TParserAtom* atom) {
  auto* node = dynamic_cast<TOpArray*>(atom);
  return node != nullptr ? node->Entry : nullptr;
}

inline void MarkTarget(TParserAtom* atom) {
  if (auto* operand = dynamic_cast<TOperandBase*>(atom)) operand->Target = true;
}

// Parse-time test of an argument the built-in writes into: any variable, then marked.
inline bool IsTargetVariable(TParserAtom* atom) {
  if (atom == nullptr || !atom->IsVariable()) return false;
  MarkTarget(atom);
  return true;
}

// Stores a number through a variable node (a scalar or an array element).
inline void StoreNumber(TParserAtom* atom, double value, TCalcInfo* info) {
  if (auto* operand = dynamic_cast<TOperandBase*>(atom)) operand->SetNumber(value, info);
}

// Gives an array exactly length elements. Lengths up to the array limit only fail when memory
// runs out, which ends the run like any exhausted allocation.
inline void ResizeArray(TArrayEntry* array, int64_t length) {
  if (length < 0 || length > kMaxArrayLength || !array->SetLength(static_cast<int>(length))) {
    throw std::bad_alloc();
  }
}

// Replaces the elements of an array by values (at most the array limit of them).
inline void StoreArray(TArrayEntry* array, const std::vector<double>& values) {
  ResizeArray(array, static_cast<int64_t>(values.size()));
  std::copy(values.begin(), values.end(), array->Data);
}

// The elements of an array as bytes, for the device built-ins: each element's integer modulo 256
// (65.9 gives 65, 256 gives 0, -1 gives 255).
inline std::vector<uint8_t> ArrayBytes(const TArrayEntry* array) {
  std::vector<uint8_t> bytes(array != nullptr ? static_cast<size_t>(array->Length) : 0);
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<uint8_t>(platform::DoubleToInt32(array->Data[i]));
  }
  return bytes;
}

// Replaces the elements of an array by bytes, each its unsigned value 0 to 255.
inline void StoreBytes(TArrayEntry* array, const void* data, size_t length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  StoreArray(array, std::vector<double>(bytes, bytes + length));
}

// The texts of the language are Windows-1252 bytes; the system names files in UTF-8. A text
// holding a zero byte gives the empty name, which names no file: the system would read it only
// up to that byte, and so reach another file than the one named.
inline std::string SystemName(const std::string& text) {
  if (text.find('\0') != std::string::npos) return std::string();
  return platform::Cp1252ToUtf8(text);
}

}  // namespace TolvoParser
