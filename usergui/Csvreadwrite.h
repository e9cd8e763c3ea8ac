// The comma-separated table that dialog designs are stored in: a byte-by-byte reader with the
// format's own habits and a writer that quotes only what needs it. Cells are Windows-1252 bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace usergui {

// One row: its cells in order.
using tokenlist = std::vector<std::string>;

// Why a read failed.
enum class TReadError {
  None,
  Missing,     // no such file
  NotRegular,  // a folder, FIFO, device, ...
  TooLarge,    // more than kMaxFileBytes
  Unreadable,  // cannot be opened or read
};

class TCSVReadWrite {
 public:
  // Designs hold a few thousand rows; anything this large is not one, and reading it whole
  // would only tie up memory.
  static constexpr size_t kMaxFileBytes = size_t{64} << 20;

  std::vector<tokenlist> Rows;
  TReadError ReadError = TReadError::None;  // why the last Read failed

  virtual ~TCSVReadWrite() = default;

  // Replaces the rows by those of a regular file of at most kMaxFileBytes; false (and
  // ReadError set) when it cannot be read, with the rows left empty.
  bool Read(const std::string& fileName);
  // Replaces the rows by those scanned from the bytes.
  void Scan(std::string_view data);

  // Writes every row atomically: a temporary file in the same folder, renamed over the old
  // one, which keeps its permission bits. On failure the old file stays as it was.
  bool Write(const std::string& fileName) const;
  // The bytes Write stores: quoted cells joined by ',', every row ended by CR LF.
  std::string Format() const;

  // Empties every row; the rows stay.
  void ClearCells();

  // The cell as written: between quotes, with its quotes doubled, when it holds a line feed,
  // carriage return, blank, comma or quote; else unchanged.
  static std::string QuoteCell(std::string_view cell);
};

}  // namespace usergui
