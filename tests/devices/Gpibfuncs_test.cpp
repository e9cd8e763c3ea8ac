// The GPIB built-ins in kxrun against the stand-in driver library (an instrument at address 5, a
// silent one at 7, no devices above 30, boards 0 and 1), with every driver call read back from
// the library's log; and without any library.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <typeinfo>
#include <iterator>
#include <string>
#include <vector>

#include "devices/Commparser.h"
#include "devices/Gpibfuncs.h"
#include "tests/devices/DeviceRunner.h"

// POSIX leaves this declaration to the program. RunGpib copies the list, changes the copy and
// passes it to the child.
extern char** environ;

namespace {
using namespace TolvoParser;

// Splits at line feeds. A final line feed adds no empty line, but empty lines inside stay:
// "a\n\nb\n" gives "a", "" and "b". Empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// A file that cannot be opened reads as empty, so a log that was never written means no driver
// calls.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct TGpibRun {
  std::vector<std::string> Output;  // kxrun's standard output; the last line is the result
  std::string Errors;               // its standard error
  std::vector<std::string> Calls;   // the driver calls, as the stand-in logged them
  // Stays -1 when the process could not be started or did not exit normally.
  int Status = -1;

  // Needs at least one line; RunGpib adds an empty one when the program printed nothing.
  const std::string& Result() const { return Output.back(); }
  // Compares the whole logged line, unlike Called, which accepts a prefix: "ibdev" there matches a
  // device opened at whatever address.
  int Count(const std::string& call) const {
    int n = 0;
    for (const std::string& c : Calls) n += c == call;
    return n;
  }
  bool Called(const std::string& prefix) const {
    for (const std::string& c : Calls) {
      if (c.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
};

// Runs page (and the Global program) in kxrun with the given library and stand-in mode.
TGpibRun RunGpib(const std::string& page, const std::string& global = "",
                 const std::string& library = GPIB_STANDIN_PATH, const std::string& mode = "") {
  // The process id in the file names keeps test processes running at the same time apart.
  const std::string dir = ::testing::TempDir();
  const std::string log = dir + "gpib_standin_" + std::to_string(getpid()) + ".log";
  const std::string errors = dir + "gpib_standin_" + std::to_string(getpid()) + ".err";
  std::remove(log.c_str());

  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // Inherited settings are dropped before the new ones are added; otherwise a name could stand
    // in the list twice and the child might see the old value.
    if (entry.rfind("TESSIVANE_GPIB_LIBRARY=", 0) != 0 && entry.rfind("GPIB_STANDIN_", 0) != 0) env.push_back(entry);
  }
  env.push_back("TESSIVANE_GPIB_LIBRARY=" + library);
  env.push_back("GPIB_STANDIN_LOG=" + log);
  env.push_back("GPIB_STANDIN_MODE=" + mode);
  std::vector<std::string> args = {KXRUN_PATH, "-e", page};
  if (!global.empty()) args.insert(args.end(), {"-g", global});
  std::vector<char*> argv, envp;
  // The pointers lead into the strings of args and env, so neither vector may change from here
  // until the process is started. Both pointer lists end with a null.
  for (std::string& a : args) argv.push_back(a.data());
  for (std::string& e : env) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);

  int out[2];
  EXPECT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // Standard error goes to a file, not a second pipe: only one pipe is read below, and a child
  // filling another would block forever.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The child has no use for the read end. Its standard output is already the copy of the write
  // end made above.
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end has to be closed, or the read loop would never see the end of the
  // output.
  close(out[1]);
  std::string output;
  char buffer[4096];
  // Reads to the end before waiting for the child: one that prints more than the pipe holds could
  // not exit while nobody reads.
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, n);
  close(out[0]);
  TGpibRun run;
  EXPECT_EQ(rc, 0);
  int status = 0;
  if (rc == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.Status = WEXITSTATUS(status);
  run.Output = Lines(output);
  // Keeps Result() valid for a run without output.
  if (run.Output.empty()) run.Output.push_back("");
  // Read only after the child was waited for, so the log also holds the calls made while it was
  // ending.
  run.Errors = ReadAll(errors);
  run.Calls = Lines(ReadAll(log));
  std::remove(log.c_str());
  std::remove(errors.c_str());
  return run;
}

// Address 5 on board 0, as the stand-in numbers its descriptors.
const std::string kUd5 = "1005";

TEST(GpibStartUp, SwitchesAutomaticPollingOffOnBoardZeroAndReportsItsStatus) {
  TGpibRun run = RunGpib("gpibsta()");
  ASSERT_FALSE(run.Calls.empty());
  // The reset comes before the program's own calls; gpibsta() then reports the status it left.
  EXPECT_EQ(run.Calls.front(), "ibconfig(0,7,0)");
  EXPECT_EQ(run.Result(), "256");  // CMPL
  EXPECT_EQ(run.Errors, "");
}

TEST(GpibText, AnInstrumentAnswersInTheGlobalProgramAndThePageThroughOneDescriptor) {
  TGpibRun run = RunGpib("println(gpibprintln(5;'*IDN?')), gpibreadln(5)",
                         "println(gpibprintln(5;'*IDN?')), println(gpibreadln(5))");
  EXPECT_EQ(run.Output, (std::vector<std::string>{"-1", "STANDIN,METER,5,1.0", "-1", "STANDIN,METER,5,1.0"}));
  // Opened once by the Global program and used again by the page: two writes and two reads share
  // this descriptor.
  EXPECT_EQ(run.Count("ibdev(0,5,0,12,1,0)"), 1);
  // The five bytes of "*IDN?" and nothing more: gpibprintln adds no line ending.
  EXPECT_EQ(run.Count("ibwrt(" + kUd5 + ",2A 49 44 4E 3F)"), 2);
  EXPECT_EQ(run.Count("ibrd(" + kUd5 + ",1024)"), 2);
  EXPECT_EQ(run.Status, 0);
}

TEST(GpibText, PrintWritesTheWholeTextAndASilentDeviceReadsAsEmpty) {
  // The third argument, 2, does not shorten the text: all five bytes of "READ?" are sent. At
  // silent address 7 a read gives an empty text and a write gives 0.
  TGpibRun run = RunGpib("println(gpibprint(5;'READ?';2)), println(gpibreadln(7)), println(gpibprintln(7;'X')), 1");
  EXPECT_EQ(run.Output, (std::vector<std::string>{"-1", "", "0", "1"}));
  EXPECT_TRUE(run.Called("ibwrt(" + kUd5 + ",52 45 41 44 3F)"));
  EXPECT_TRUE(run.Called("ibrd(1007,1024)"));
}

TEST(GpibText, AReadOfZeroBytesIsAllowed) {
  TGpibRun run = RunGpib("gpibprintln(5;'*IDN?'), length(gpibread(5;0)) + 10*length(gpibread(5;7))");
  // The zero-byte read still reaches the driver and leaves the answer waiting, so the next read
  // gets its first 7 bytes.
  EXPECT_TRUE(run.Called("ibrd(" + kUd5 + ",0)"));
  EXPECT_EQ(run.Result(), "70");  // 0 bytes, then 7 of the answer
}

// Ids are compared as numbers before truncation; every refusal comes before a device is opened.
TEST(GpibArguments, AreRefusedWithEachBuiltInsMessageBeforeAnyDeviceIsOpened) {
  // 254.7 passes the range check and is cut to 254. In the table below 255.5 and -0.5 are refused,
  // although cutting them first would give 255 and 0.
  TGpibRun high = RunGpib("gpibprintln(254.7;'X')");
  EXPECT_TRUE(high.Called("ibdev(0,254,0,12,1,0)"));  // no device there: 0, no error
  EXPECT_EQ(high.Result(), "0");
  EXPECT_FALSE(high.Called("ibwrt"));
  struct Case {
    const char* program;
    const char* error;
  } cases[] = {
      {"gpibprintln(255.5;'X')", "Error: GPIBPrintLn: Illegal GPIB id"},
      {"gpibprint(-0.5;'X';1)", "Error: GPIBPrint: Illegal GPIB id"},
      {"gpibreadln(256)", "Error: GPIBReadLn: Illegal GPIB id"},
      {"gpibread(-1;5)", "Error: GPIBRead: Illegal GPIB id"},
      {"gpibtimeout(255.5;13)", "Error: GPIBTimeout: Illegal GPIB id"},
      {"a[0]=1, gpibwritebin(-0.5;a[])", "Error: GPIBWriteBin: Illegal GPIB id"},
      {"gpibreadbin(255.5;a[];9)", "Error: GPIBWriteBin: Illegal GPIB id"},
      {"gpibread(5;65536)", "Error: GPIBRead: Illegal byte count"},
      {"gpibread(5;-0.5)", "Error: GPIBRead: Illegal byte count"},
      {"gpibtimeout(5;0)", "Error: GPIBTimeout: Illegal timeout value"},
      {"gpibtimeout(5;18)", "Error: GPIBTimeout: Illegal timeout value"},
      {"gpibboard(21)", "Error: GPIBBoard: Illegal GPIB board number"},
      {"gpibboard(-0.5)", "Error: GPIBBoard: Illegal GPIB board number"},
  };
  for (const Case& c : cases) {
    TGpibRun run = RunGpib(c.program);
    EXPECT_EQ(run.Result(), c.error) << c.program;
    // Not even a device was opened, so a refused argument leaves the bus untouched.
    EXPECT_FALSE(run.Called("ibdev")) << c.program;
  }
}

TEST(GpibBinary, WritesLowBytesAndReadsExactlyTheBytesReceived) {
  // Each element sends its lowest byte: 256 becomes 00 and -1 becomes FF.
  TGpibRun write = RunGpib("a[0]=0, a[1]=32, b[0]=65, b[1]=256, b[2]=-1, "
                           "println(gpibwritebin(5;a[])), gpibwritebin(5;b[])");
  EXPECT_TRUE(write.Called("ibwrt(" + kUd5 + ",00 20)"));
  EXPECT_TRUE(write.Called("ibwrt(" + kUd5 + ",41 00 FF)"));
  EXPECT_EQ(write.Output, (std::vector<std::string>{"-1", "-1"}));

  // The old a[9] is gone afterwards: the length is the 4 bytes received, not the 999 asked for.
  // They are 1, 0, 255 and 65, so a[0]+1000*a[1] gives 1, which shows that the zero byte did not
  // end the read.
  TGpibRun read = RunGpib(
      "a[9]=7, gpibprintln(5;'BIN?'), println(gpibreadbin(5;a[];999)), "
      "println(length(a[])), println(a[0]+1000*a[1]), println(a[2]), a[3]");
  EXPECT_TRUE(read.Called("ibrd(" + kUd5 + ",999)"));
  EXPECT_EQ(read.Output, (std::vector<std::string>{"-1", "4", "1", "255", "65"}));

  // A read that times out gives 0 and leaves the array as it was: length 2 times 10, plus a[1] =
  // 4, makes 24.
  TGpibRun silent = RunGpib("a[0]=3, a[1]=4, println(gpibreadbin(7;a[];999)), length(a[])*10 + a[1]");
  EXPECT_EQ(silent.Output, (std::vector<std::string>{"0", "24"}));
}

// The id runs before the array is read: the bytes are the array as the id left it.
TEST(GpibBinary, WritesTheArrayAsTheIdLeftIt) {
  // In the first program the id sets a[2], and a[1], never set, is sent as 00. In the second the
  // id copies one element from index 1 over the array, so only 66, hex 42, is left to send.
  struct Case {
    const char* program;
    std::string call;
  } cases[] = {
      {"a[0]=65, gpibwritebin((a[2]=67, 5); a[])", "ibwrt(" + kUd5 + ",41 00 43)"},
      {"a[0]=65, a[1]=66, gpibwritebin((arraycopy(a[];a[];1;1), 5); a[])", "ibwrt(" + kUd5 + ",42)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_TRUE(RunGpib(c.program).Called(c.call));
  }
}

TEST(GpibBinary, TheSecondArgumentMustBeAnArrayVariable) {
  for (const char* program : {"gpibwritebin(5;3)", "gpibreadbin(5;x;3)", "gpibreadbin(5;'a';3)"}) {
    TGpibRun run = RunGpib(program);
    // Status 2, not the 1 of a program that fails while it runs.
    EXPECT_EQ(run.Status, 2) << program;
    EXPECT_FALSE(run.Called("ibdev")) << program;
  }
}

TEST(GpibTimeout, SetsTheDescriptorsCodeAndGivesMinusOne) {
  // The code is cut to a whole number, 13.9 to 13. At address 31 no device opens, so there is no
  // descriptor to set and the result is 0.
  TGpibRun run = RunGpib("gpibtimeout(5;13.9)");
  EXPECT_EQ(run.Result(), "-1");
  EXPECT_TRUE(run.Called("ibtmo(" + kUd5 + ",13)"));
  TGpibRun absent = RunGpib("gpibtimeout(31;13)");
  EXPECT_EQ(absent.Result(), "0");
  EXPECT_FALSE(absent.Called("ibtmo"));
}

TEST(GpibBoard, ASameBoardChangesNothingAndANewOneTakesEveryDeviceOffLine) {
  TGpibRun same = RunGpib("gpibprintln(5;'X'), gpibboard(0)");
  EXPECT_EQ(same.Result(), "-1");
  // The device goes off line only at the process's end.
  EXPECT_EQ(same.Calls, (std::vector<std::string>{"ibconfig(0,7,0)", "ibdev(0,5,0,12,1,0)", "ibwrt(1005,58)",
                                                  "ibonl(1005,0)"}));

  // The read at address 7 times out but has opened a descriptor, so the change of board must take
  // two devices off line.
  TGpibRun change = RunGpib("gpibprintln(5;'X'), gpibreadln(7), println(gpibboard(1)), gpibprintln(5;'*IDN?')");
  EXPECT_EQ(change.Output, (std::vector<std::string>{"-1", "-1"}));
  // Exactly once: a device taken off line by the change is not closed again at the end of the
  // process.
  EXPECT_EQ(change.Count("ibonl(" + kUd5 + ",0)"), 1);
  EXPECT_EQ(change.Count("ibonl(1007,0)"), 1);
  EXPECT_TRUE(change.Called("ibconfig(1,7,0)"));
  EXPECT_TRUE(change.Called("ibdev(1,5,0,12,1,0)"));
  EXPECT_TRUE(change.Called("ibwrt(1105,"));

  // Board 2 is not there: its ibconfig fails, and gpibboard reports that.
  TGpibRun missing = RunGpib("println(gpibboard(2.5)), gpibsta()");
  EXPECT_TRUE(missing.Called("ibconfig(2,7,0)"));
  // 2.5 is cut to board 2. The status is the error bit 0x8000 with the completion bit 0x0100,
  // printed in decimal.
  EXPECT_EQ(missing.Output, (std::vector<std::string>{"0", std::to_string(0x8100)}));
}

TEST(GpibBoard, OpenDevicesGoOffLineAtTheEnd) {
  TGpibRun run = RunGpib("gpibprintln(5;'X')");
  // The last call of the log, so the program needs no closing call of its own.
  EXPECT_EQ(run.Calls.back(), "ibonl(" + kUd5 + ",0)");
}

TEST(GpibStatus, StaAndErrReportTheLastCall) {
  TGpibRun run = RunGpib("gpibreadln(7), println(gpibsta()), gpiberr()");
  // Asking for the status does not change it: gpiberr() still gives the time-out's code after
  // gpibsta().
  EXPECT_EQ(run.Output, (std::vector<std::string>{std::to_string(0xC000), "6"}));  // ERR|TIMO, EABO
}

// A driver that reports more bytes than were asked for cannot make a read copy past its buffer.
TEST(GpibHardening, AnOverReportedCountIsCutToTheCountAsked) {
  TGpibRun run = RunGpib(
      "gpibprintln(5;'*IDN?'), println(length(gpibreadln(5))), println(length(gpibread(5;3))), "
      "println(gpibreadbin(5;a[];2)), length(a[])",
      "", GPIB_STANDIN_PATH, "overreport");
  EXPECT_EQ(run.Output, (std::vector<std::string>{"1024", "3", "-1", "2"}));
}

// A failed or broken argument reaches no instrument, print and println included.
TEST(GpibHardening, AFailedArgumentWritesNothing) {
  for (const char* program : {"gpibprintln(5;'V'+x)", "gpibprint(5;'V';x)", "a[0]=1, gpibwritebin(5+x;a[])",
                              "gpibreadbin(5;a[];x)", "gpibtimeout(5;x)"}) {
    TGpibRun run = RunGpib(program);
    // The failing count of gpibprint also stops the call, although the count does not change what
    // that function writes.
    EXPECT_EQ(run.Status, 1) << program;
    EXPECT_FALSE(run.Called("ibdev")) << program;
  }
}

TEST(GpibWithoutLibrary, EveryCallFailsQuietlyWithOneLineOnStandardError) {
  // Each call gives its failure value and the run goes on to exit status 0. 32768 is the error bit
  // 0x8000.
  TGpibRun run = RunGpib(
      "println(gpibprintln(5;'X')), println(gpibreadln(5)), println(gpibsta()), println(gpiberr()), "
      "gpibtimeout(5;13)",
      "", "/nonexistent/libgpib.so.0");
  EXPECT_EQ(run.Output, (std::vector<std::string>{"0", "", "32768", "0", "0"}));
  EXPECT_EQ(run.Status, 0);
  const std::vector<std::string> errors = Lines(run.Errors);
  // Several calls failed, but the message appears once and names the library's path.
  ASSERT_EQ(errors.size(), 1u) << run.Errors;
  EXPECT_NE(errors[0].find("/nonexistent/libgpib.so.0"), std::string::npos);
}

// The start-up reset runs on every machine: only a program's own GPIB call tells that the
// library is missing, once, whichever call it is.
TEST(GpibWithoutLibrary, StartsSilentlyAndTheFirstCallOfAProgramTellsOnce) {
  struct Case {
    const char* program;
    const char* result;
    size_t lines;  // on standard error
  } cases[] = {
      {"1", "1", 0},
      {"gpibsta()", "32768", 0},  // the start-up's status, no driver call
      {"gpibboard(1)", "0", 1},
      {"gpibreadln(5), gpibprintln(5;'X')", "0", 1},
      {"gpibboard(0), gpibboard(1), gpibread(5;3), gpibtimeout(5;13)", "0", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    TGpibRun run = RunGpib(c.program, "", "/nonexistent/libgpib.so.0");
    EXPECT_EQ(run.Result(), c.result);
    // Programs without a driver call of their own stay silent; the others give one line, however
    // many of their calls fail.
    EXPECT_EQ(Lines(run.Errors).size(), c.lines) << run.Errors;
  }
}

TEST(GpibWithoutLibrary, AMissingRoutineFailsOnlyItsOwnCalls) {
  TGpibRun run = RunGpib("println(gpibtimeout(5;13)), println(gpibsta()), println(gpiberr()), gpibprintln(5;'X')",
                         "", GPIB_STANDIN_NOIBTMO_PATH);
  // gpibtimeout still gives -1 here, and the failure shows in gpibsta() as 32768. The write after
  // it succeeds, so the rest of the library stays in use.
  EXPECT_EQ(run.Output, (std::vector<std::string>{"-1", "32768", "0", "-1"}));
  const std::vector<std::string> errors = Lines(run.Errors);
  ASSERT_EQ(errors.size(), 1u) << run.Errors;
  EXPECT_NE(errors[0].find("ibtmo"), std::string::npos);
}

// Compares the exact class, so an object of a derived class does not match. As a plain function
// per class it fits the function pointer in the rows below. f must not be null.
template <class T>
bool Is(TFunction* f) {
  return typeid(*f) == typeid(T);
}

// The rows in order, each with its class, argument count and kinds; the micro sign as one byte.
TEST(GpibRows, NamesClassesAndTexts) {
  struct Row {
    const char* name;
    const char* prototype;
    const char* kinds;
    int args;
    bool (*isClass)(TFunction*);
  } rows[] = {
      {"gpibwritebin", "id;arr[]", "na", 2, Is<TGPIBWriteBin>}, {"gpibreadbin", "id;arr[];c", "nan", 3, Is<TGPIBReadBin>},
      {"gpibprintln", "id;s", nullptr, 2, Is<TGPIBWriteLn>},    {"gpibprint", "id;s;c", nullptr, 3, Is<TGPIBWrite>},
      {"gpibreadln", "id", nullptr, 1, Is<TGPIBReadLn>},        {"gpibread", "id;c", nullptr, 2, Is<TGPIBRead>},
      {"gpibtimeout", "id;t", nullptr, 2, Is<TGPIBTimeout>},     {"gpibboard", "b", nullptr, 1, Is<TGPIBBoard>},
      {"gpibsta", "", nullptr, 0, Is<TGPIBSta>},                {"gpiberr", "", nullptr, 0, Is<TGPIBErr>},
  };
  std::vector<TFunctionCreatorBase*> records;
  for (TFunctionCreatorBase* record : CommFunctionTable) {
    // Picks the GPIB rows out of the table and keeps their order, which the comparison by index
    // relies on.
    if (record->Category == CategoryGpib) records.push_back(record);
  }
  // Has to stop the test on a mismatch, since the loop uses one index for both lists.
  ASSERT_EQ(records.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    TFunctionCreatorBase* r = records[i];
    EXPECT_STREQ(r->Name, rows[i].name);
    EXPECT_STREQ(r->Prototype, rows[i].prototype);
    if (rows[i].kinds == nullptr) {
      // A row without kinds must hold a null pointer; an empty string would fail here.
      EXPECT_EQ(r->ArgKinds, nullptr);
    } else {
      EXPECT_STREQ(r->ArgKinds, rows[i].kinds);
    }
    // Create() makes a new node that the caller has to free.
    std::unique_ptr<TFunction> node(r->Create());
    EXPECT_TRUE(rows[i].isClass(node.get()));
    EXPECT_EQ(node->NumArgs(), rows[i].args);
  }
  // The fixed indexes follow the rows above: 6 is gpibtimeout, 5 gpibread and 8 gpibsta. A new row
  // placed before them shifts these numbers.
  const std::string timeout = records[6]->Description;
  // The escape ends at the "s" because that is no hex digit; a letter from a to f after it would
  // become part of the byte's value.
  EXPECT_NE(timeout.find(":\n1:  10 \xB5s\n2:  30 \xB5s\n"), std::string::npos);
  EXPECT_TRUE(timeout.ends_with("\n16: 300 s\n17: 1000 s"));
  EXPECT_EQ(std::string(records[5]->Description).back(), ' ');
  EXPECT_EQ(records[8]->Example, nullptr);
}

}  // namespace
