/*
 * Runs script programs that read, write, append and test files, and checks both the returned text
 * and the bytes on disk. The fixture gives each test its own temporary folder; programs name it as
 * {dir}, which InFolder expands before the run. Files, folders and FIFOs are prepared first, then
 * the program runs, then the file or the script's arrays are inspected. Matrices lie in arrays
 * column by column, and the tests fix that layout for reading, writing and the round trip between
 * them. Refusals are compared as complete messages, whose wording is thus part of the expected
 * behaviour.
 */
#include "builtins/Filefuncs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/builtins/BuiltinNode.h"
#include "tests/builtins/ScriptFixture.h"

namespace {
using namespace kxtest;

class FileBuiltins : public ::testing::Test {
 protected:
  // The program with every {dir} replaced by the temporary folder.
  std::string InFolder(std::string program) const {
    // The search restarts at the front after each replacement, so the loop ends only because the
    // folder's path does not itself contain {dir}. 5 is the length of that placeholder.
    for (size_t at; (at = program.find("{dir}")) != std::string::npos;) {
      program.replace(at, 5, Folder.Path);
    }
    return program;
  }
  std::string Run(const std::string& program) { return RunProgram(InFolder(program)); }
  // Runs with the temporary folder as the current one, for relative names.
  std::string RunInside(const std::string& program) {
    // The current folder belongs to the whole process, so it is saved here and restored before
    // returning; otherwise later relative names would resolve in the wrong place. A failed change
    // returns a text that no test expects, which makes the comparison fail. Placeholders are not
    // expanded here.
    char previous[4096];
    if (::getcwd(previous, sizeof previous) == nullptr || ::chdir(Folder.Path.c_str()) != 0) {
      return "no current folder";
    }
    const std::string result = RunProgram(program);
    if (::chdir(previous) != 0) return "no way back";
    return result;
  }

  TTempFolder Folder;
};

TEST_F(FileBuiltins, WritingAndAppendingTexts) {
  // The string is static and named because the case table keeps only a pointer to its characters.
  // Its 100 bytes are longer than the 'x' written over them, so a write that did not empty the
  // file would leave a tail of z.
  static const std::string hundred(100, 'z');
  const char* const kHundredBytes = hundred.c_str();
  struct Case {
    const char* what;
    const char* before;  // file content first, or null for no file
    const char* program;
    const char* result;
    std::string after;
  };
  const Case cases[] = {
      {"append creates, then appends", nullptr,
       "fileappend('{dir}/t.txt';'ab'), fileappend('{dir}/t.txt';'ab')", "1", "abab"},
      {"append of nothing creates an empty file", nullptr, "fileappend('{dir}/t.txt';'')", "1", ""},
      {"append keeps what was there", "12", "fileappend('{dir}/t.txt';'3')", "1", "123"},
      {"write empties first", kHundredBytes, "filewrite('{dir}/t.txt';'x')", "1", "x"},
      {"write of a number writes its text", nullptr, "filewrite('{dir}/t.txt';1/4)", "1", "0.25"},
      {"write keeps line ends and control bytes", nullptr,
       "filewrite('{dir}/t.txt';'a'+chr(13)+chr(10)+chr(9)+'b')", "1", "a\r\n\tb"},
  };
  for (const Case& c : cases) {
    // The cases share one file name, so the previous case's file is removed first. On the first
    // pass there is none, and the failing unlink is ignored.
    const std::string file = Folder.File("t.txt");
    ::unlink(file.c_str());
    if (c.before != nullptr) WriteBytes(file, c.before);
    EXPECT_EQ(Run(c.program), c.result) << c.what;
    EXPECT_EQ(ReadBytes(file), c.after) << c.what;
  }
}

TEST_F(FileBuiltins, FailedOpensAndWritesAreReported) {
  struct Case {
    const char* program;
    std::string result;
  };
  // The text of FileAppend tells two failures apart: a plus sign stands before the name when the
  // open fails and is missing when the bytes are refused. Writing an empty text to /dev/full
  // succeeds because there is no byte to refuse.
  const Case cases[] = {
      {"fileappend('{dir}/no/t.txt';'a')",
       InFolder("Error: FileAppend: Error writing to file +'{dir}/no/t.txt'.")},
      {"filewrite('{dir}/no/t.txt';'a')",
       InFolder("Error: FileWrite: Error writing to file '{dir}/no/t.txt'.")},
      {"filewrite('{dir}';'a')", InFolder("Error: FileWrite: Error writing to file '{dir}'.")},
      // A device that refuses every byte: the write fails after a good open.
      {"fileappend('/dev/full';'a')", "Error: FileAppend: Error writing to file '/dev/full'."},
      {"filewrite('/dev/full';'a')", "Error: FileWrite: Error writing to file '/dev/full'."},
      {"filewrite('/dev/full';'')", "1"},
      {"fileread('{dir}/missing.txt')",
       InFolder("Error: FileRead: Error opening file '{dir}/missing.txt'.")},
      {"fileread('{dir}')", InFolder("Error: FileRead: Error opening file '{dir}'.")},
      // A FIFO without a writer would block the read for ever.
      {"fileread('{dir}/fifo')", InFolder("Error: FileRead: Error opening file '{dir}/fifo'.")},
      // A name holding a zero byte (chr(0) is empty, but a file gives one) names no file, not
      // the one before the zero.
      {"filewrite('{dir}/ab' + fileread('{dir}/zero.bin') + 'c';'x')",
       InFolder("Error: FileWrite: Error writing to file '{dir}/ab" + std::string(1, '\0') +
                "c'.")},
      {"fileappend('{dir}/ab' + fileread('{dir}/zero.bin') + 'c';'x')",
       InFolder("Error: FileAppend: Error writing to file +'{dir}/ab" + std::string(1, '\0') +
                "c'.")},
      {"fileread('{dir}/here.txt' + fileread('{dir}/zero.bin') + 'c')",
       InFolder("Error: FileRead: Error opening file '{dir}/here.txt" + std::string(1, '\0') +
                "c'.")},
      {"fileexists('{dir}/here.txt' + fileread('{dir}/zero.bin') + 'c')", "0"},
  };
  // here.txt must exist: if a name were cut at its zero byte, fileread and fileexists would find
  // this file and the cases would notice.
  WriteBytes(Folder.File("here.txt"), "x");
  WriteBytes(Folder.File("zero.bin"), std::string(1, '\0'));
  ASSERT_EQ(::mkfifo(Folder.File("fifo").c_str(), 0600), 0);
  for (const Case& c : cases) EXPECT_EQ(Run(c.program), c.result) << c.program;
  // No case creates a file named ab on purpose, so its presence would mean that the part before
  // the zero byte was used as the name.
  EXPECT_NE(::access(Folder.File("ab").c_str(), F_OK), 0) << "the name was cut at its zero byte";
}

TEST_F(FileBuiltins, FilesOfFourGibibytesAreTooLarge) {
  // A sparse file: its size is all that is looked at.
  for (const off_t size : {off_t{1} << 32, (off_t{1} << 32) + 5}) {
    const std::string file = Folder.File("huge.bin");
    // truncate needs an existing file, so an empty one is written first; extending it then takes
    // no real disk space.
    WriteBytes(file, "");
    ASSERT_EQ(::truncate(file.c_str(), size), 0);
    // fileread reports this under the name ReadMatrix too, so both calls expect the same text.
    EXPECT_EQ(Run("fileread('{dir}/huge.bin')"), "Error: ReadMatrix: Input file too large.");
    EXPECT_EQ(Run("readmatrix(a[];'{dir}/huge.bin')"), "Error: ReadMatrix: Input file too large.");
  }
}

TEST_F(FileBuiltins, AShortWriteReturnsOneWithItsMessage) {
  for (const char* name : {"filewrite", "fileappend"}) {
    // The call is built as a node and run directly because the value and the error flag are both
    // needed; the text result of a script shows only the message.
    Program p(Call(name, {Str("/dev/full"), Str("abc")}));
    const TReturnValue value = p.Run();
    EXPECT_TRUE(p.Info.Error) << name;
    EXPECT_EQ(value.Number, 1) << name;
  }
  // A file that cannot be opened returns 0, unlike the refused write above, which returns 1. Both
  // set the error flag.
  Program p(Call("filewrite", {Str(Folder.File("no/t.txt")), Str("abc")}));
  EXPECT_EQ(p.Run().Number, 0);
  EXPECT_TRUE(p.Info.Error);
}

TEST_F(FileBuiltins, FileExistsAnswersForFilesOnly) {
  WriteBytes(Folder.File("here.txt"), "x");
  ::mkdir(Folder.File("sub").c_str(), 0700);
  struct Case {
    const char* name;
    const char* result;
  };
  // A folder counts as no file, and so does the empty name.
  const Case cases[] = {
      {"{dir}/here.txt", "1"}, {"{dir}/missing.txt", "0"}, {"{dir}/sub", "0"}, {"", "0"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Run(std::string("fileexists('") + c.name + "')"), c.result) << c.name;
  }
}

TEST_F(FileBuiltins, ReadingGivesEveryByteUnchanged) {
  std::string all;
  // The counter is an int because a char could not count past 255 on the usual platforms. The 256
  // values include the zero byte, CR and LF, which text handling might change or stop at.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string contents[] = {"", "a\r\n", all + all};
  for (const std::string& content : contents) {
    WriteBytes(Folder.File("in.bin"), content);
    TScript script;
    // The text goes through a variable and back to disk, so the comparison covers reading, storing
    // and writing of all 512 bytes in the longest case.
    script.Go(InFolder("t = fileread('{dir}/in.bin'), filewrite('{dir}/out.bin'; t)"));
    EXPECT_EQ(script.Info.ErrorText, "");
    EXPECT_EQ(ReadBytes(Folder.File("out.bin")), content);
  }
  WriteBytes(Folder.File("in.bin"), "a\r\n");
  EXPECT_EQ(Run("fileread('{dir}/in.bin')"), "a\r\n");
}

TEST_F(FileBuiltins, ANumberIsAFileName) {
  WriteBytes(Folder.File("5"), "five");
  // The number becomes the text "5", a relative name, so the program has to run inside the folder.
  EXPECT_EQ(RunInside("fileread(5)"), "five");
}

TEST_F(FileBuiltins, NamesWithAccentsReachTheSystemInUtf8) {
  // The language's texts are Windows-1252: 0xE9 is e with an acute accent.
  EXPECT_EQ(Run("filewrite('{dir}/caf"
                "\xE9"
                ".txt';'x')"),
            "1");
  // The single byte 0xE9 becomes the two bytes C3 A9 in the name on disk.
  EXPECT_EQ(ReadBytes(Folder.File("caf\xC3\xA9.txt")), "x");
}

TEST_F(FileBuiltins, ReadmatrixReadsTextMatrices) {
  struct Case {
    const char* what;
    std::string file;
    const char* lines;
    std::vector<double> array;
  };
  // The first line sets the column count, and each value goes to the next free place of its
  // column: with 1,2,3 then 4 then 5,6,7, the second column gets 2 and 6 and is filled up with 0.
  // Blank lines do not count. A run of number characters without a value reads as 0, so the five
  // separate letters e in "Temperature Pressure" make five columns of zeros. Literals are split
  // after \x01 and \xFF because the digit that follows would be taken into the escape.
  const Case cases[] = {
      {"two lines of two", "1\t2\r\n3\t4\r\n", "2", {1, 3, 2, 4}},
      {"no line end at the end", "1\t2\r\n3\t4", "2", {1, 3, 2, 4}},
      {"several line ends at the end", "1\t2\r\n3\t4\r\n\r\n\r\n", "2", {1, 3, 2, 4}},
      {"blank lines between", "\r\n1 2\r\n\r\n\r\n3 4\r\n", "2", {1, 3, 2, 4}},
      {"LF alone never starts a line", "1 2\n3 4\n", "1", {1, 2, 3, 4}},
      {"CR alone starts one", "1 2\r3 4\r", "2", {1, 3, 2, 4}},
      {"short lines move values up", "1,2,3\r\n4\r\n5,6,7\r\n", "3", {1, 4, 5, 2, 6, 0, 3, 7, 0}},
      {"no number at all", "no digits, only words\r\n", "1", {}},
      {"empty file", "", "1", {}},
      {"odd tokens", "1e +- 1-2 1.2.3 -.5 e5 +7E1", "1", {1, 0, 1, 1.2, -0.5, 0, 70}},
      {"a header line of words",
       "Temperature Pressure\r\n1 2\r\n",
       "2",
       {0, 1, 0, 2, 0, 0, 0, 0, 0, 0}},
      {"separators of every kind",
       "1;2,3 \t4\x01"
       "5\xFF"
       "6\r\n",
       "1",
       {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    WriteBytes(Folder.File("m.txt"), c.file);
    TScript script;
    // a[99] gives the array 100 elements beforehand, so the exact comparison also shows that no
    // old element survives, even when the file holds no number.
    EXPECT_EQ(script.Go(InFolder("a[99] = 5, readmatrix(a[];'{dir}/m.txt')")), c.lines) << c.what;
    EXPECT_EQ(script.Values("a"), c.array) << c.what;
  }
}

TEST_F(FileBuiltins, ReadmatrixRefusals) {
  struct Case {
    const char* program;
    std::string result;
  };
  const Case cases[] = {
      {"readmatrix(a[];5)", "Error: ReadMatrix: 2nd parameter is not a string."},
      {"readmatrix(a[];'{dir}/missing.txt')",
       InFolder("Error: ReadMatrix: File '{dir}/missing.txt' not found.")},
      {"readmatrix(a[];'{dir}')", InFolder("Error: ReadMatrix: File '{dir}' not found.")},
      {"readmatrix(a[];'{dir}/fifo')", InFolder("Error: ReadMatrix: File '{dir}/fifo' not found.")},
      {"readmatrix(a[];'{dir}/wide.txt' + fileread('{dir}/zero.bin'))",
       InFolder("Error: ReadMatrix: File '{dir}/wide.txt" + std::string(1, '\0') + "' not found.")},
      {"readmatrix(a[];'{dir}/wide.txt')", "Error: ReadMatrix: Input file too large."},
  };
  // 20000 lines, the first one of 20000 numbers: the array would need 4 * 10^8 elements.
  std::string wide;
  // The file itself is only about 100 kB; it is the product of lines and columns that exceeds the
  // limit, though the message is the one for large files.
  for (int i = 0; i < 20000; ++i) wide += "1 ";
  for (int i = 0; i < 20000; ++i) wide += "\r\n2";
  WriteBytes(Folder.File("wide.txt"), wide);
  WriteBytes(Folder.File("zero.bin"), std::string(1, '\0'));
  // A FIFO with no writer must be refused without an open that waits, or this test would hang.
  ASSERT_EQ(::mkfifo(Folder.File("fifo").c_str(), 0600), 0);
  for (const Case& c : cases) EXPECT_EQ(Run(c.program), c.result) << c.program;
  // A plain variable in place of the array is refused while parsing, before any file is looked
  // for.
  EXPECT_EQ(RunProgram("x = 1, readmatrix(x;'m.txt')").rfind("Parse error: ", 0), 0u);
}

TEST_F(FileBuiltins, WritematrixWritesColumns) {
  struct Case {
    const char* what;
    std::vector<double> data;
    const char* columns;
    std::string file;
  };
  // The number of lines is the value count divided by the columns, rounded up: 5 values in 2
  // columns make 3 lines, with 1 to 3 in the first column and 4 and 5 in the second. The missing
  // sixth cell still gets its tab.
  const Case cases[] = {
      {"two columns", {1, 2, 3, 4}, "2", "1\t3\r\n2\t4\r\n"},
      {"an empty cell keeps its tab", {1, 2, 3, 4, 5}, "2", "1\t4\r\n2\t5\r\n3\t\r\n"},
      {"one column", {1, 2, 3}, "1", "1\r\n2\r\n3\r\n"},
      {"more columns than values", {1}, "3", "1\t\t\r\n"},
      {"the column count is truncated", {1, 2}, "2.9", "1\t2\r\n"},
      {"an empty array empties the file", {}, "2", ""},
      {"ten significant digits",
       {0.1, 1.0 / 3, 1e20, -0.5, 1e-5, 12345678901.0, 1234567890.0},
       "1",
       "0.1\r\n0.3333333333\r\n1e+20\r\n-0.5\r\n1e-05\r\n1.23456789e+10\r\n1234567890\r\n"},
  };
  for (const Case& c : cases) {
    // Old contents are put there so that the empty array case can show the file being emptied, not
    // merely left uncreated.
    WriteBytes(Folder.File("m.txt"), "old contents");
    TScript script;
    ASSERT_EQ(
        script.Prepare(InFolder(std::string("writematrix('{dir}/m.txt';d[];") + c.columns + ")")),
        "");
    // Fill comes between Prepare and Calculate: the program must be parsed for d[] to be known,
    // and the values must be there before it runs.
    script.Fill("d", c.data);
    // Success is 0 here, whereas filewrite and fileappend return 1.
    EXPECT_EQ(script.Calculate(), "0") << c.what;
    EXPECT_EQ(ReadBytes(Folder.File("m.txt")), c.file) << c.what;
  }
}

TEST_F(FileBuiltins, WritematrixRefusals) {
  struct Case {
    const char* program;
    std::string result;
  };
  // The count is cut to a whole number before the check, so 0.5 counts as 0, but the message shows
  // the value as given. 134217729 is 2^27 + 1, one more than the largest array. An empty array
  // writes no bytes, so even /dev/full gives no error.
  const Case cases[] = {
      {"d[0] = 1, writematrix(5;d[];1)", "Error: WriteMatrix: 1st parameter not a string"},
      {"d[0] = 1, writematrix('{dir}/m.txt';d[];0)", "Error: WriteMatrix: Illegal column count 0"},
      {"d[0] = 1, writematrix('{dir}/m.txt';d[];0.5)",
       "Error: WriteMatrix: Illegal column count 0.5"},
      {"d[0] = 1, writematrix('{dir}/m.txt';d[];-3)",
       "Error: WriteMatrix: Illegal column count -3"},
      // More columns than any array fills would write gigabytes of empty cells.
      {"d[0] = 1, writematrix('{dir}/m.txt';d[];2147483647)",
       "Error: WriteMatrix: Illegal column count 2147483647"},
      {"d[0] = 1, writematrix('{dir}/m.txt';d[];134217729)",
       "Error: WriteMatrix: Illegal column count 134217729"},
      {"d[0] = 1, writematrix('{dir}/no/m.txt';d[];1)",
       InFolder("Error: WriteMatrix: unable to create file {dir}/no/m.txt")},
      // Every write is checked: nothing may pass as written that was not.
      {"d[0] = 1, writematrix('/dev/full';d[];1)",
       "Error: WriteMatrix: Error writing to file /dev/full"},
      {"d[0] = 1, clear(d[]), writematrix('/dev/full';d[];1)", "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.program), c.result) << c.program;
  EXPECT_EQ(RunProgram("x = 1, writematrix('m.txt';x;1)").rfind("Parse error: ", 0), 0u);
}

TEST_F(FileBuiltins, AMatrixReadsBackAsWritten) {
  struct Case {
    std::vector<double> data;
    int columns;
    const char* lines;
    std::vector<double> back;
  };
  // A cell left empty by writematrix comes back as 0: 5 values in 2 columns fill 3 lines, and the
  // array read back has 6 elements. The numbers fit in the ten digits written, so exact comparison
  // is possible.
  const Case cases[] = {
      {{1, 2, 3, 4, 5, 6}, 3, "2", {1, 2, 3, 4, 5, 6}},
      {{1, 2, 3, 4, 5}, 2, "3", {1, 2, 3, 4, 5, 0}},
      {{-1.5, 2.25e-7, 3e12}, 1, "3", {-1.5, 2.25e-7, 3e12}},
  };
  for (const Case& c : cases) {
    TScript script;
    ASSERT_EQ(script.Prepare(InFolder("writematrix('{dir}/m.txt';d[];" + std::to_string(c.columns) +
                                      "), readmatrix(b[];'{dir}/m.txt')")),
              "");
    script.Fill("d", c.data);
    EXPECT_EQ(script.Calculate(), c.lines);
    EXPECT_EQ(script.Values("b"), c.back);
  }
}

// Calls the parser directly on a string, so the limit is tested without a file or a script.
TEST(TextMatrix, LinesTimesColumnsBeyondTheArrayLimitIsRefused) {
  std::string text = "1";
  for (int i = 0; i < 2; ++i) text += " 1";
  const TolvoParser::TTextMatrix small = TolvoParser::ParseTextMatrix(text);
  EXPECT_FALSE(small.TooLarge);
  EXPECT_EQ(small.Lines, 1);
  EXPECT_EQ(small.Columns, 3);
  // 2^14 columns on the first line and 2^14 lines: 2^28 cells, twice the limit.
  std::string wide(2 * 16384, ' ');
  for (size_t i = 0; i < wide.size(); i += 2) wide[i] = '7';
  // Starting at 1 counts the line of sevens already there, which makes 16384 lines in all. A CR
  // alone is enough to start each one.
  for (int i = 1; i < 16384; ++i) wide += "\r8";
  const TolvoParser::TTextMatrix large = TolvoParser::ParseTextMatrix(wide);
  EXPECT_TRUE(large.TooLarge);
  // The line and column counts are filled in even when the matrix is refused.
  EXPECT_EQ(large.Lines * large.Columns, int64_t{1} << 28);
}

TEST_F(FileBuiltins, TheWritingExamplesWriteALineOfTwoNumbers) {
  // The order matters: the first example creates test.txt with one line and the second adds the
  // same line to it. Both must use that relative name, which RunInside places in the temporary
  // folder.
  EXPECT_EQ(RunInside(FindRecord("filewrite")->Example), "1");
  EXPECT_EQ(RunInside(FindRecord("fileappend")->Example), "1");
  EXPECT_EQ(ReadBytes(Folder.File("test.txt")), "10\t42\r\n10\t42\r\n");
}

}  // namespace
