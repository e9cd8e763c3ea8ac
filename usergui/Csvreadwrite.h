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
  TooLarge,      // more than kMaxFileBytes
  Unreadable,    // cannot be opened or read
  TooManyRows,   // more than kMaxRows rows
  TooManyCells,  // a row of more than kMaxCells cells
};

class TCSVReadWrite {
 public:
  // Designs hold a few thousand rows; anything this large is not one, and reading it whole
  // would only tie up memory.
  static constexpr size_t kMaxFileBytes = size_t{64} << 20;
  // No design holds more rows; the scan stops at the first row past them.
  static constexpr size_t kMaxRows = 4096;
  // The widest row a design writes has 12 cells (a scroll bar's); rows from other programs may
  // carry some empty ones more. A wider row is no design, and a file of commas would otherwise
  // take 32 bytes per byte read.
  static constexpr size_t kMaxCells = 64;

  std::vector<tokenlist> Rows;
  TReadError ReadError = TReadError::None;  // why the last Read failed

  virtual ~TCSVReadWrite() = default;

  // Replaces the rows by those of a regular file of at most kMaxFileBytes; false (and
  // ReadError set) when it cannot be read or scanned, with the rows left empty.
  bool Read(const std::string& fileName);
  // Replaces the rows by those scanned from the bytes; false (and ReadError set) with the rows
  // left empty when they hold more than kMaxRows rows or a row of more than kMaxCells cells.
  bool Scan(std::string_view data);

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
