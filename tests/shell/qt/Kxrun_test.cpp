// Documents written by the main window's writer run in kxrun as the window runs them.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>
#include <fstream>

#include "shell/Document.h"

namespace {

// Encodes in-memory pages to a temporary file, runs the command-line program on it through a shell
// pipe, and compares the final line of standard output with the expected text, so earlier output
// and the exit status don't count.
std::string LastLine(const std::string& command) {
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return "<no process>";
  std::string out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p) != nullptr) out = buf;
  pclose(p);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(KxrunDocuments, PagesOfAWrittenDocumentRunWithTheirGlobalPage) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("doc.kxm").toStdString();
  const std::vector<kxm::TDocumentPage> documents[] = {
      {{"Global", "define(sq(x); x*x),\n$k = 2"},
       {"Calculator 1", "sq(3) + $k"},
       {"Calculator 2", "'caf\xE9'"},
       {"Calculator 3", "0xFF + 1\n"}},
      {{"Global", ""}, {"Calculator 1", "a = 5,\n7 * a"}},
  };
  // Page 1 of the first document needs its global page: sq(3) + $k is 9 + 2 = 11.
  struct Case {
    int document;
    const char* args;
    const char* result;
  } cases[] = {
      {0, "--page 1", "11"},
      {0, "--page 2", "caf\xC3\xA9"},
      {0, "--page 3 --radix hex", "100"},
      {0, "--page 3 --radix bin", "100000000"},
      {1, "", "35"},
  };
  for (const Case& c : cases) {
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // command reads it.
    std::ofstream(path, std::ios::binary) << kxm::EncodeDocument(documents[c.document]);
    EXPECT_EQ(LastLine(std::string(KXRUN_PATH) + " " + c.args + " " + path), c.result) << c.args;
  }
}

}  // namespace
