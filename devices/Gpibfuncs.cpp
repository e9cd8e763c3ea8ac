/*
 * Implements the GPIB built-ins on top of the driver calls. A call first evaluates its arguments,
 * then checks the id and any count or code, and then gets the device's descriptor, which is opened
 * at its first use and kept in a table by primary address. Reads and writes go through that
 * descriptor, and the driver's mirrors supply the byte count and status afterwards. The
 * descriptors belong to the active board, so changing the board closes them all before the new
 * index is set.
 */
#include "devices/Gpibfuncs.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "builtins/Argnodes.h"
#include "devices/Commparser.h"
#include "devices/Gpibdriver.h"
#include "devices/Handletable.h"

namespace TolvoParser {

namespace {

// How devices are opened: no secondary address, time-out code 12 (3 s), EOI with the last byte
// of every write, no end-of-string byte.
constexpr int32_t kNoSecondaryAddress = 0;
constexpr int32_t kDefaultTimeout = 12;
constexpr int32_t kEoiOnLastByte = 1;
constexpr int32_t kNoEndOfString = 0;
// Board option 7, automatic serial polling, switched off.
constexpr int32_t kAutoPollOption = 7;

// Limit for gpibreadln, in bytes; a longer answer needs gpibread with its own count.
constexpr long kLineLength = 1024;
constexpr double kMaxReadCount = 65535;
// One below kGpibAddresses, so an id that passes the check is also a valid index into the
// descriptor table.
constexpr double kHighestId = 255;
constexpr double kHighestBoard = 20;

// Tests the error bit alone. A status of 0x4000, a time-out without the error bit, does not count
// as failed here; 0xC000 does.
bool Failed(int32_t status) { return (status & kGpibErr) != 0; }

// The descriptors by primary address, -1 where none is open; closing takes the device offline.
struct TTakeOffline {
  void operator()(int32_t ud) const { GpibOnl(ud, 0); }
};
// A view of the global array and not a copy: what is stored through it is what InitCommTables and
// the reset overwrite.
constexpr THandleTable<int32_t, kGpibAddresses, -1, TTakeOffline> Descriptors(GpibDevices);

// The byte count the driver reported for a read of count bytes: a driver that reports more than
// it was asked for cannot make us copy past the buffer.
long ReadCount(long count) { return std::clamp(GpibCount(), 0L, count); }

// The device at pad, opened when needed; negative when there is none.
int32_t Device(int pad) {
  OpenGpibDevice(pad);
  // Read again after the open, which may have just filled the entry. An open that gave -1 leaves
  // the entry as unopened, so the next call for this address tries again.
  return Descriptors[pad];
}

// Reads at most count bytes as a text; the empty text on an error or a time-out.
std::string ReadText(int32_t ud, long count) {
  // The extra byte keeps the buffer from being empty when count is 0.
  std::vector<char> buffer(count + 1);
  const int32_t status = GpibRd(ud, buffer.data(), count);
  // Stricter than Failed: a time-out alone also discards whatever had arrived, so a caller cannot
  // tell it from an empty answer except through gpibsta.
  if ((status & (kGpibErr | kGpibTimo)) != 0) return {};
  // Built from the reported length, so zero bytes inside the answer are kept. For count 5, a
  // report of 7 gives 5 bytes and a report of -1 gives none.
  return std::string(buffer.data(), ReadCount(count));
}

}  // namespace

namespace {

// Shared by start-up and board change, which differ in whether a library that cannot be loaded is
// reported. GpibBoardIndex must already name the board to configure.
void ResetGpibDevicesWith(int32_t (*config)(int32_t board, int32_t option, int32_t value)) {
  // Forgets the descriptors without taking the devices offline; when some may be open,
  // CloseGpibDevices has to run first.
  std::fill(std::begin(GpibDevices), std::end(GpibDevices), -1);
  config(GpibBoardIndex, kAutoPollOption, 0);
}

}  // namespace

void StartGpibDevices() { ResetGpibDevicesWith(GpibConfigAtStart); }

void ResetGpibDevices() { ResetGpibDevicesWith(GpibConfig); }

void CloseGpibDevices() { Descriptors.CloseAll(); }

// Does no range check of its own: pad must be 0..255, which CheckId ensures for the built-ins. An
// address that is already open keeps its descriptor and with it a time-out set earlier.
void OpenGpibDevice(int pad) {
  if (Descriptors[pad] != -1) return;
  Descriptors[pad] = GpibDev(GpibBoardIndex, pad, kNoSecondaryAddress, kDefaultTimeout,
                             kEoiOnLastByte, kNoEndOfString);
}

// Leaves the result at 0, so a built-in that returns early reports failure without setting
// anything. False means that an error or a break came up while the arguments were evaluated and
// the device must be left alone.
template <int N>
bool TGpibBuiltin<N>::EvaluateAll(TCalcInfo* info, TReturnValue* result) {
  this->EvaluateArgs(info);
  result->SetNumber(0);
  return !RunStopped(info);
}

// Needs the arguments evaluated, since it reads the first one. The test is written as a negated
// range so that NaN is refused too. The fraction is dropped after the check: 5.9 gives address 5,
// while 255.5 and -0.5 are errors. On failure pad is not changed.
template <int N>
bool TGpibBuiltin<N>::CheckId(TCalcInfo* info, const char* message, int& pad) {
  const double id = this->Arg(0);
  if (!(id >= 0 && id <= kHighestId)) {
    info->SetError(message);
    return false;
  }
  pad = static_cast<int>(id);
  return true;
}

// A failed or broken argument writes nothing: a text cut short by the failure must not reach
// the instrument.
template <int N>
void TGpibPrintOf<N>::Evaluate(TCalcInfo* info, TReturnValue* result) {
  // The checks come before Device, because asking for a device opens it.
  int pad = 0;
  if (!this->EvaluateAll(info, result) || !this->CheckId(info, IdMessage(), pad)) return;
  const int32_t ud = Device(pad);
  if (ud < 0) return;
  const std::string text = this->ArgValues[1].GetString();
  // The length is passed along, so zero bytes in the text are sent as well. True is -1 in the
  // language, and it is the answer here unless the error bit is set.
  result->SetNumber(Failed(GpibWrt(ud, text.data(), static_cast<long>(text.size()))) ? 0 : -1);
}

// The member's body is in this source file, so the forms with two and three arguments are
// generated here for other sources to link to.
template class TGpibPrintOf<2>;
template class TGpibPrintOf<3>;

void TGPIBWriteBin::Evaluate(TCalcInfo* info, TReturnValue* result) {
  result->SetNumber(0);
  int pad = 0;
  if (!EvaluateBinArgs(info, result, "GPIBWriteBin: Second parameter is not an array") ||
      !CheckId(info, "GPIBWriteBin: Illegal GPIB id", pad)) {
    return;
  }
  const int32_t ud = Device(pad);
  // Looked up once the arguments have been evaluated. Without a bound array nothing is written and
  // the result stays 0.
  TArrayEntry* array = BoundArray(Args[1]);
  if (ud < 0 || array == nullptr) return;
  // The elements are gathered into a byte buffer of their own, since the driver takes consecutive
  // bytes.
  const std::vector<uint8_t> bytes = ArrayBytes(array);
  result->SetNumber(Failed(GpibWrt(ud, bytes.data(), static_cast<long>(bytes.size()))) ? 0 : -1);
}

void TGPIBReadBin::Evaluate(TCalcInfo* info, TReturnValue* result) {
  result->SetNumber(0);
  int pad = 0;
  // The id message is the writing built-in's, as programs have always seen it.
  if (!EvaluateBinArgs(info, result, "GPIBReadBin: Second parameter is not an array") ||
      !CheckId(info, "GPIBWriteBin: Illegal GPIB id", pad)) {
    return;
  }
  const int32_t ud = Device(pad);
  TArrayEntry* array = BoundArray(Args[1]);
  if (ud < 0 || array == nullptr) return;
  // No more bytes than an array can hold: a larger count would only claim memory.
  const double c = Arg(2);
  // A negative count or NaN fails the comparison and becomes 0. The limit is applied while the
  // value is still a double, because converting something like 1e300 to long would be undefined.
  const long count = c > 0 ? static_cast<long>(std::min(c, double{kMaxArrayLength})) : 0;
  std::vector<unsigned char> bytes(count);
  // Leaves before the array is touched, so a failed read keeps its old contents. A time-out
  // without the error bit goes on, and the bytes received so far are stored.
  if (Failed(GpibRd(ud, bytes.data(), count))) return;
  result->SetNumber(-1);
  // Taken right after the read, as the next driver call would overwrite the count.
  const long received = ReadCount(count);
  array->Clear();
  // The array takes the length of the answer, not of the request: asking for 999 bytes and
  // receiving 12 leaves 12 elements.
  ResizeArray(array, received);
  // The buffer is unsigned so that bytes from 0x80 up arrive as 128..255 and not as negative
  // numbers.
  std::copy(bytes.begin(), bytes.begin() + received, array->Data);
}

void TGPIBReadLn::Evaluate(TCalcInfo* info, TReturnValue* result) {
  int pad = 0;
  if (!EvaluateAll(info, result) || !CheckId(info, "GPIBReadLn: Illegal GPIB id", pad)) return;
  const int32_t ud = Device(pad);
  // Once the id is accepted the result is a text, empty when the device could not be opened or the
  // read failed. After a stopped run or an illegal id it is still the number 0.
  result->SetString(ud < 0 ? std::string() : ReadText(ud, kLineLength));
}

void TGPIBRead::Evaluate(TCalcInfo* info, TReturnValue* result) {
  int pad = 0;
  if (!EvaluateAll(info, result) || !CheckId(info, "GPIBRead: Illegal GPIB id", pad)) return;
  const double c = Arg(1);
  // Checked before the device is opened and before the conversion to long. A count of 0 is
  // allowed, NaN is refused, and 5.9 reads at most 5 bytes.
  if (!(c >= 0 && c <= kMaxReadCount)) return info->SetError("GPIBRead: Illegal byte count");
  const int32_t ud = Device(pad);
  result->SetString(ud < 0 ? std::string() : ReadText(ud, static_cast<long>(c)));
}

// -1 whatever the driver answers: the time-out is the descriptor's, which exists.
void TGPIBTimeout::Evaluate(TCalcInfo* info, TReturnValue* result) {
  int pad = 0;
  if (!EvaluateAll(info, result) || !CheckId(info, "GPIBTimeout: Illegal GPIB id", pad)) return;
  const double t = Arg(1);
  // The limits apply before the fraction is dropped: 12.9 sets code 12, while 17.5 is an error
  // although it would truncate to 17.
  if (!(t >= 1 && t <= 17)) return info->SetError("GPIBTimeout: Illegal timeout value");
  const int32_t ud = Device(pad);
  // Without a device there is no time-out to set, and the result stays 0.
  if (ud < 0) return;
  // The status is not looked at here, but it lands in the mirrors, where gpibsta can read it.
  GpibTmo(ud, static_cast<int32_t>(t));
  result->SetNumber(-1);
}

// A fractional board differs from every board index, so it always changes the board.
void TGPIBBoard::Evaluate(TCalcInfo* info, TReturnValue* result) {
  if (!EvaluateAll(info, result)) return;
  const double b = Arg(0);
  if (!(b >= 0 && b <= kHighestBoard))
    return info->SetError("GPIBBoard: Illegal GPIB board number");
  // With board 0 active, 0.5 passes this test, closes the devices, truncates to 0 and resets the
  // same board.
  if (b != GpibBoardIndex) {
    // The order matters: the reset overwrites the descriptors with -1, after which they could no
    // longer be closed, and it configures the board that the index names by then.
    CloseGpibDevices();
    GpibBoardIndex = static_cast<int32_t>(b);
    ResetGpibDevices();
  }
  // After a change of board this is the status of the configuration call that the reset has just
  // made.
  result->SetNumber(Failed(GpibStatus()) ? 0 : -1);
}

// Reads the mirror and makes no driver call, so asking for the status does not alter it, and
// gpiberr can be asked next about the same call.
double TGPIBSta::Calc() { return GpibStatus(); }
double TGPIBErr::Calc() { return GpibError(); }

namespace {

constexpr const char* kGpib = CategoryGpib;

// clang-format off
constexpr TCommRow kGpibRows[] = {
    {.Name = "gpibwritebin", .Make = MakeComm<TGPIBWriteBin>, .Category = kGpib, .Prototype = "id;arr[]", .ArgKinds = "na",
     .Description = "This writes the array <arr> as binary data to device with id <id>. Each element of <arr> is converted into its ASCII value and transmitted as one byte. Using this function it is possible totransmit binary data also containing zeros etc.. The function returns true (-1) if the write was successful.",
     .Example = "a[0]=0, a[1]=32, gpibwritebin(5;a[])",
     .ExampleText = "This two bytes 0 and 32 to GPIB device 5.",
     .SeeAlso = "gpibreadbin(id;arr;c),gpibprint(id;s;c),gpibprintln(id;s)"},
    {.Name = "gpibreadbin", .Make = MakeComm<TGPIBReadBin>, .Category = kGpib, .Prototype = "id;arr[];c", .ArgKinds = "nan",
     .Description = "This reads maximal <c> count bytes from device with id <id> and puts the ASCII values into array <arr[]>.This function is used to recieve binary data also containing zeros etc.. The function returns true (-1) if the read was successful.",
     .Example = "gpibreadbin(5;a[];999),\nforeach(i;a[];\n println('Byte ' +string(i)+': '+dez2hex(a[i]))\n)",
     .ExampleText = "This reads a maximum of 999 bytes from device 5 and prints the result to the console.",
     .SeeAlso = "gpibwritebin(id;arr[]),gpibread(id;c),gpibprintln(id;s)"},
    {.Name = "gpibprintln", .Make = MakeComm<TGPIBWriteLn>, .Category = kGpib, .Prototype = "id;s",
     .Description = "This writes the string <s> to GPIB device with id <id>. The function returns true (-1) when the write was successful.",
     .Example = "gpibprintln(5;'READ?'),println(gpibreadln(5))",
     .ExampleText = "This writes the string 'READ?' to GPIB device 5 and prints to the console whatever is read back.",
     .SeeAlso = "gpibprint(id;s;c),gpibreadln(id)"},
    {.Name = "gpibprint", .Make = MakeComm<TGPIBWrite>, .Category = kGpib, .Prototype = "id;s;c",
     .Description = "This writes the first <c> bytes of string <s> to GPIB device with id <id>. The function returns true (-1) when the write was successful.",
     .Example = "gpibprint(3;'READ?';5),println(gpibreadln(3))",
     .ExampleText = "This writes the string 'READ?' to GPIB device 3 and prints to the console whatever is read back.",
     .SeeAlso = "gpibprintln(id;s),gpibread(id;c)"},
    {.Name = "gpibreadln", .Make = MakeComm<TGPIBReadLn>, .Category = kGpib, .Prototype = "id",
     .Description = "This reads a line (terminated by EOI) from the device with id <id> and returns it as a string. This function never reads more than 1024 bytes. To read more bytes, use the ibrd(id;c) function.",
     .Example = "gpibprintln(3;'READ?'),println(gpibreadln(3))",
     .ExampleText = "This writes the string 'READ?' to GPIB device 3 and prints to the console whatever is read back.",
     .SeeAlso = "gpibread(id;c),gpibprintln(id;s)"},
    {.Name = "gpibread", .Make = MakeComm<TGPIBRead>, .Category = kGpib, .Prototype = "id;c",
     .Description = "This reads (a maximum of) <c> bytes from the device with id <id> and returns it as a string. ",
     .Example = "println(gpibread(3;5))",
     .ExampleText = "This reads 5 bytes from the device with id 3 and prints it to the console.",
     .SeeAlso = "gpibreadln(id)"},
    // "\xB5" is the micro sign of the language's 8-bit texts.
    {.Name = "gpibtimeout", .Make = MakeComm<TGPIBTimeout>, .Category = kGpib, .Prototype = "id;t",
     .Description = "This sets the timeout interval for device with id <id> to <t>. <t> is a value from 1 to 17. The function returns true (-1) when the operation was successfull.The timout value affects read and write operations. The following table describes the timeout period depending on <t>:\n"
                    "1:  10 \xB5" "s\n2:  30 \xB5" "s\n3:  100 \xB5" "s\n4:  300 \xB5" "s\n5:  1 ms\n6:  3 ms\n7:  10 ms\n8:  30 ms\n9:  100 ms\n"
                    "10: 300 ms\n11: 1 s\n12: 3 s\n13: 10 s\n14: 30 s\n15: 100 s\n16: 300 s\n17: 1000 s"},
    {.Name = "gpibboard", .Make = MakeComm<TGPIBBoard>, .Category = kGpib, .Prototype = "b",
     .Description = "This function is used when there exist multiple GPIB cards in a single computer. The function makes board number <b> the active GPIB board. All following GPIB functions then use this board. The first board has the number 0, the second board has number 1 etc.. The return value is true (-1) if the operation was successful.",
     .Example = "gpibboard(1),gpibprintln(2;'READ?')",
     .ExampleText = "This writes the string 'READ?' to device number 2 connected to board 1"},
    {.Name = "gpibsta", .Make = MakeComm<TGPIBSta>, .Category = kGpib, .Prototype = "",
     .Description = "This returns the GPIB status flag ibsta. Refer to the GPIB card documentation to get a description of this variable."},
    {.Name = "gpiberr", .Make = MakeComm<TGPIBErr>, .Category = kGpib, .Prototype = "",
     .Description = "This returns the GPIB error variable iberr. Refer to the GPIB card documentation to get a description of this variable."},
};
// clang-format on

}  // namespace

// Names no end-of-run step, so devices stay open from one calculation to the next, until the board
// changes or shutdown closes them.
const TCommFamily GpibFamily = {
    .Rows = kGpibRows, .StartUp = StartGpibDevices, .ShutDown = CloseGpibDevices};

}  // namespace TolvoParser
