// Offset-indexed arrays of the numerical routines: v[nl..nh] and m[nrl..nrh][ncl..nch] with
// inclusive index ranges, usually 1-based. Each block has one spare element in front, so that a
// view one element before the first index stays inside the allocation; each row table keeps the
// data block in its spare slot, so that the release needs no index arithmetic on the data and
// empty ranges (nh = nl - 1) work like any other.
#pragma once

#include <cstddef>
#include <cstdlib>

namespace TolvoParser::offset {

// Bytes of count elements plus the spare one; 0 when count is negative or the size overflows.
inline size_t BlockBytes(long count, size_t size) {
  if (count < 0) return 0;
  size_t bytes;
  if (__builtin_mul_overflow(static_cast<size_t>(count) + 1, size, &bytes)) return 0;
  return bytes;
}

// a * b for sizes: false when either is negative or the product overflows.
inline bool SizeProduct(long a, long b, long& result) {
  return a >= 0 && b >= 0 && !__builtin_mul_overflow(a, b, &result);
}

// count elements plus the spare one, uninitialised; null on failure.
template <typename T>
T* AllocBlock(long count) {
  const size_t bytes = BlockBytes(count, sizeof(T));
  return bytes == 0 ? nullptr : static_cast<T*>(std::malloc(bytes));
}

template <typename T>
T* AllocVector(long nl, long nh) {
  T* block = AllocBlock<T>(nh - nl + 1);
  return block == nullptr ? nullptr : block + 1 - nl;
}

template <typename T>
void FreeVector(T* v, long nl) {
  if (v != nullptr) std::free(v + nl - 1);
}

enum class Failure { None, Table, Data };

// All rows in one contiguous block. Null on failure, with the step that failed in *failure.
template <typename T>
T** AllocMatrix(long nrl, long nrh, long ncl, long nch, Failure* failure = nullptr) {
  const long nrow = nrh - nrl + 1;
  const long ncol = nch - ncl + 1;
  long cells = 0;
  T** table = SizeProduct(nrow, ncol, cells) ? AllocBlock<T*>(nrow) : nullptr;
  if (table == nullptr) {
    if (failure != nullptr) *failure = Failure::Table;
    return nullptr;
  }
  T* block = AllocBlock<T>(cells);
  if (block == nullptr) {
    std::free(table);
    if (failure != nullptr) *failure = Failure::Data;
    return nullptr;
  }
  table[0] = block;
  T** m = table + 1 - nrl;
  for (long i = 0; i < nrow; ++i) m[nrl + i] = block + 1 + i * ncol - ncl;
  if (failure != nullptr) *failure = Failure::None;
  return m;
}

template <typename T>
void FreeMatrix(T** m, long nrl) {
  if (m == nullptr) return;
  T** table = m + nrl - 1;
  std::free(table[0]);
  std::free(table);
}

}  // namespace TolvoParser::offset
