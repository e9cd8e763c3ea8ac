// Reads fuzzed bytes as a dialog design (.gui, comma-separated rows): the rows written back must
// read as the same rows, and every row that makes a control must write a row that makes the
// same control again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "usergui/Csvreadwrite.h"
#include "usergui/Guifile.h"

using namespace usergui;

namespace {

[[noreturn]] void Fail(const char* what, const tokenlist& row) {
  TCSVReadWrite shown;
  shown.Rows.push_back(row);
  std::fprintf(stderr, "%s\n%s\n", what, shown.Format().c_str());
  std::abort();
}

// A row of one empty cell is written as an empty line, which the reader skips (designs never
// hold such rows).
std::vector<tokenlist> WithoutEmptyLines(std::vector<tokenlist> rows) {
  std::erase_if(rows, [](const tokenlist& row) { return row.size() == 1 && row[0].empty(); });
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TCSVReadWrite table;
  table.Scan(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string written = table.Format();
  TCSVReadWrite again;
  again.Scan(written);
  const std::vector<tokenlist> rows = WithoutEmptyLines(table.Rows);
  const std::vector<tokenlist> rowsAgain = WithoutEmptyLines(again.Rows);
  if (rowsAgain.size() != rows.size()) Fail("rows written back read otherwise", {written});
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rowsAgain[i] != rows[i]) Fail("a row written back reads otherwise", rows[i]);
  }

  TGuiObjectList list;
  for (const tokenlist& row : table.Rows) {
    std::unique_ptr<TEditObject> object = TGuiObjectList::ObjectFromRow(row);
    if (object == nullptr) continue;
    const tokenlist stored = TGuiObjectList::RowOfObject(*object);
    std::unique_ptr<TEditObject> reread = TGuiObjectList::ObjectFromRow(stored);
    if (reread == nullptr) Fail("a control's row makes no control", stored);
    if (TGuiObjectList::RowOfObject(*reread) != stored) {
      Fail("a control's row makes another control", stored);
    }
    list.Objects.push_back(std::move(object));
  }
  list.BuildIdMap();
  for (const auto& object : list.Objects) {
    if (list.FindObjectById(object->Id) == nullptr) Fail("a listed id is not found", {});
  }
  return 0;
}
