/*
 * Checks CSV scanning, formatting and file access, first on bytes in memory and then on real
 * files. Each scan case goes through a fresh table, and a random round trip ties the writer's
 * quoting to the reader's parsing. Tests of refusals look at the return value, ReadError and Rows
 * together, because a refused input must leave no rows behind. The file tests work in the folder
 * of TempFolderTest and also check what is left on disk.
 */
#include "usergui/Csvreadwrite.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/usergui/TempFolder.h"

namespace usergui {
namespace {

using Rows = std::vector<tokenlist>;

// Drops Scan's result, so a case that is wrongly refused shows up as missing rows.
Rows Scanned(std::string_view bytes) {
  TCSVReadWrite table;
  table.Scan(bytes);
  return table.Rows;
}

struct ScanCase {
  const char* name;
  // A std::string and not a C string, so that a case can hold a NUL byte; that case passes its
  // length, 8, explicitly.
  std::string bytes;
  Rows rows;
};

// Line breaks alone still close one row with one empty cell, while an empty input gives no row.
// Inside quotes two quotes stand for one: "a,""" is read as a, then a comma, then one quote, and
// the last quote closes the cell.
TEST(CsvReader, ScansBytesIntoRows) {
  const ScanCase cases[] = {
      {"two rows", "a,b\r\nc\r\n", {{"a", "b"}, {"c"}}},
      {"runs of line breaks end one row", "a,b\r\n\r\n\r\nc\r\n", {{"a", "b"}, {"c"}}},
      {"lone CR and lone LF", "a\rb\nc\n\r", {{"a"}, {"b"}, {"c"}}},
      {"blanks before a cell skipped, after it kept, quoted comma kept",
       "  x ,\"y, z\"\r\n",
       {{"x ", "y, z"}}},
      {"doubled quote", "\"a\"\"b\"\r\n", {{"a\"b"}}},
      {"bytes after a closing quote dropped", "\"ab\"cd,e\r\n", {{"ab", "e"}}},
      {"blank after a closing quote dropped", "\"ab\" ,e\r\n", {{"ab", "e"}}},
      {"trailing comma gives an empty cell", "a,\r\n", {{"a", ""}}},
      {"comma alone gives two empty cells", ",\r\n", {{"", ""}}},
      {"empty file", "", {}},
      {"only line breaks", "\r\n\r\n", {{""}}},
      {"blank line inside vanishes", "a\r\n\r\nb\r\n", {{"a"}, {"b"}}},
      {"a line of blanks is one empty cell", "a\r\n   \r\nb\r\n", {{"a"}, {""}, {"b"}}},
      {"quote inside an unquoted cell is kept", "a\"b,c\r\n", {{"a\"b", "c"}}},
      {"CR, LF and CR LF inside quotes", "\"1\r2\n3\r\n4\",x\r\n", {{"1\r2\n3\r\n4", "x"}}},
      {"comma and quote inside quotes", "\"a,\"\"\",\"\"\r\n", {{"a,\"", ""}}},
      {"bytes 0x80-0xFF and NUL are cells like any",
       std::string("\x80\xE9\xFF,\0z\r\n", 8),
       {{"\x80\xE9\xFF", std::string("\0z", 2)}}},
      // A last line without a line break keeps its cells.
      {"no final line break", "a,b", {{"a", "b"}}},
      {"no final line break after a quoted cell", "a,\"b c\"", {{"a", "b c"}}},
      {"no final line break after a comma", "a,", {{"a", ""}}},
      {"no final line break after blanks", "a\r\n  ", {{"a"}, {""}}},
      {"open quote at the end keeps its text", "a,\"b\r\nc", {{"a", "b\r\nc"}}},
      {"quote alone at the end", "\"", {{""}}},
  };
  for (const ScanCase& c : cases) EXPECT_EQ(Scanned(c.bytes), c.rows) << c.name;
}

TEST(CsvWriter, QuotesOnlyWhatNeedsIt) {
  // A blank, comma, quote, CR or LF brings quotes around the cell; a tab or a byte above 0x7F does
  // not.
  const std::pair<std::string, std::string> cells[] = {
      {"plain", "plain"},     {"", ""},
      {"a b", "\"a b\""},     {"a,b", "\"a,b\""},
      {"a\"b", "\"a\"\"b\""}, {"a\rb", "\"a\rb\""},
      {"a\nb", "\"a\nb\""},   {"\t\x80\xE9", "\t\x80\xE9"},
  };
  for (const auto& [cell, quoted] : cells) EXPECT_EQ(TCSVReadWrite::QuoteCell(cell), quoted) << cell;

  TCSVReadWrite table;
  // The row without cells becomes a bare line break. The cell of one quote becomes four: two
  // enclose it and two are the doubled quote.
  table.Rows = {{"0", "a b", "x"}, {}, {"\"", ""}};
  EXPECT_EQ(table.Format(), "0,\"a b\",x\r\n\r\n\"\"\"\",\r\n");
}

// Rows of two or more cells: a row of one empty cell is an empty line, which the reader drops.
TEST(CsvWriter, ReadingWhatWasWrittenGivesTheSameRows) {
  // Every character the format treats specially, with a plain letter and a high byte, so that
  // short cells mix them often.
  const std::string pieces[] = {"a", ",", "\"", " ", "\r", "\n", "\xE9"};
  // The fixed seed gives the same 500 tables on every run, so a failure can be repeated.
  std::mt19937 random(20261217);
  for (int round = 0; round < 500; ++round) {
    Rows rows(1 + random() % 4);
    for (tokenlist& row : rows) {
      row.resize(2 + random() % 4);
      for (std::string& cell : row) {
        // Zero to five pieces, so empty cells occur too.
        const int length = static_cast<int>(random() % 6);
        for (int i = 0; i < length; ++i) cell += pieces[random() % std::size(pieces)];
      }
    }
    TCSVReadWrite table;
    table.Rows = rows;
    ASSERT_EQ(Scanned(table.Format()), rows) << table.Format();
  }
}

// Rows and cells beyond any design's are refused, and the scan stops at the first of them: a
// file of commas or of millions of rows ties up neither memory nor time.
TEST(CsvReader, RefusesMoreRowsOrCellsThanADesignHolds) {
  auto lines = [](size_t n, const std::string& line) {
    std::string bytes;
    for (size_t i = 0; i < n; ++i) bytes += line;
    return bytes;
  };
  // Commas separate cells, so kMaxCells commas make kMaxCells + 1 cells.
  const std::string wideRow = std::string(TCSVReadWrite::kMaxCells, ',') + "\r\n";  // one cell more
  struct Case {
    const char* name;
    std::string bytes;
    TReadError error;
    size_t rows;
  };
  // The accepted 4096 rows have a blank line after each, which shows that blank lines do not count
  // towards the limit.
  const Case cases[] = {
      {"64 cells", std::string(TCSVReadWrite::kMaxCells - 1, ',') + "\r\n", TReadError::None, 1},
      {"65 cells", wideRow, TReadError::TooManyCells, 0},
      {"65 cells, the last one open", std::string(TCSVReadWrite::kMaxCells, ','),
       TReadError::TooManyCells, 0},
      {"65 cells, quoted", lines(TCSVReadWrite::kMaxCells + 1, "\"\",") + "\r\n",
       TReadError::TooManyCells, 0},
      {"a mebibyte of commas", std::string(size_t{1} << 20, ','), TReadError::TooManyCells, 0},
      {"4096 rows", lines(4096, "a\r\n\r\n"), TReadError::None, 4096},
      {"4097 rows", lines(4097, "a\r\n"), TReadError::TooManyRows, 0},
      {"the 4097th row without its line break", lines(4096, "a\r\n") + " ",
       TReadError::TooManyRows, 0},
      {"2,000,000 rows", lines(2'000'000, "a,b\r\n"), TReadError::TooManyRows, 0},
      // Which limit is met first tells where the scan stopped.
      {"a wide row after the last row", lines(4096, "a\r\n") + wideRow, TReadError::TooManyRows, 0},
      {"a wide row among the rows", lines(10, "a\r\n") + wideRow + lines(5000, "a\r\n"),
       TReadError::TooManyCells, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCSVReadWrite table;
    // The result and ReadError must agree: Scan returns true exactly when the error is None.
    EXPECT_EQ(table.Scan(c.bytes), c.error == TReadError::None);
    EXPECT_EQ(table.ReadError, c.error);
    EXPECT_EQ(table.Rows.size(), c.rows);
  }
}

class CsvFiles : public TempFolderTest {};

TEST_F(CsvFiles, ReadsRegularFilesOnly) {
  const std::string file = Path("a.csv");
  WriteBytes(file, "a,b\r\n");
  TCSVReadWrite table;
  ASSERT_TRUE(table.Read(file));
  EXPECT_EQ(table.Rows, (Rows{{"a", "b"}}));

  // Opening a FIFO for reading normally blocks until something opens it for writing, and nothing
  // here does.
  const std::string fifo = Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Refused {
    std::string name;
    TReadError error;
  };
  const Refused refused[] = {
      {Path("missing.csv"), TReadError::Missing},
      {Folder(), TReadError::NotRegular},
      {fifo, TReadError::NotRegular},  // must not wait for a writer
      {"/dev/zero", TReadError::NotRegular},
  };
  for (const Refused& r : refused) {
    // Old rows are put in first, so an empty table afterwards proves that the refused read cleared
    // them.
    table.Rows = {{"old"}};
    EXPECT_FALSE(table.Read(r.name)) << r.name;
    EXPECT_EQ(table.ReadError, r.error) << r.name;
    EXPECT_TRUE(table.Rows.empty()) << r.name;
  }
}

TEST_F(CsvFiles, RefusesFilesBeyondTheLimit) {
  const std::string file = Path("big.csv");
  {
    // The block closes the stream, so the file has its full size before Read looks at it.
    std::ofstream out(file, std::ios::binary);
    // One byte written at offset kMaxFileBytes makes the file a single byte larger than the limit.
    out.seekp(static_cast<std::streamoff>(TCSVReadWrite::kMaxFileBytes));
    out.put('x');
  }
  TCSVReadWrite table;
  EXPECT_FALSE(table.Read(file));
  EXPECT_EQ(table.ReadError, TReadError::TooLarge);
}

TEST_F(CsvFiles, WritesAtomicallyKeepingPermissions) {
  const std::string file = Path("a.gui");
  WriteBytes(file, "old\r\n");
  // Set by chmod, which the umask does not alter, so the exact mode can be compared after the
  // write.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  TCSVReadWrite table;
  table.Rows = {{"new", "a b"}};
  ASSERT_TRUE(table.Write(file));
  EXPECT_EQ(ReadBytes(file), "new,\"a b\"\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask removes the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(FileCount(), 1u) << "no temporary file is left";

  // Through a link the linked file changes and the link stays.
  const std::string link = Path("link.gui");
  ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
  table.Rows = {{"linked"}};
  ASSERT_TRUE(table.Write(link));
  // Renaming a new file onto the link's own path would have replaced the link; is_symlink looks at
  // the link itself and does not follow it.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadBytes(file), "linked\r\n");
}

TEST_F(CsvFiles, AFailedWriteKeepsTheOldFile) {
  const std::string file = Path("a.gui");
  WriteBytes(file, "old\r\n");
  TCSVReadWrite table;
  // Formatted, this is 4098 bytes with its line break, far beyond the limit of 100 set for the
  // write.
  table.Rows = {{std::string(4096, 'x')}};
  EXPECT_FALSE(WithFileSizeLimit(100, [&] { return table.Write(file); }));
  EXPECT_EQ(ReadBytes(file), "old\r\n");
  EXPECT_EQ(FileCount(), 1u) << "the temporary file is removed";
  EXPECT_FALSE(table.Write(Path("no/such/folder.gui")));
  EXPECT_FALSE(table.Write(Folder())) << "a folder is not replaced";
}

}  // namespace
}  // namespace usergui
