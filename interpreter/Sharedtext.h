// The text of a value or a variable. A short text lies inline; a longer one lies in a heap block
// that copies of it share, so that reading a variable, passing it to a function or saving it for
// a recursive call copies no characters. Writing to a shared block first gives the writer a block
// of its own (copy on write). Each block is counted against the memory budget once, for as long as
// any text holds it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace TolvoParser {

// a and b one after the other, in a block of just their length: the budget and the bound on deep
// recursions count what a text's block holds, and std::string's a + b keeps about twice that.
std::string Joined(std::string_view a, std::string_view b);

// The room a block of capacity bytes grows to when it must hold needed: twice the old room where
// that fits the memory budget beside the old block, which stays until the copy is done. Else just
// what is needed, so that a growth takes no room a later allocation could have had; but a block
// filled piece by piece (again: it grew so before, or is a buffer that fills so) takes half the
// room beyond that, so that each growth still halves what is left and filling it stays linear.
uint64_t GrownRoom(uint64_t capacity, uint64_t needed, bool again);

// The number a text reads as by the program's text-to-number rule, kept up as the text grows: each
// appended character is looked at once, and the number is read again, from its first digit that
// counts, only while a new character can still change it. Appending in a loop so stays linear
// even for a text of blanks, digits or signs.
class TTextNumber {
 public:
  // The number of text, which is the text last asked about with characters appended to it. Inline:
  // an append asks it every time, and mostly of a text whose number is settled.
  double Of(std::string_view text) {
    return Phase == TPhase::Settled || Looked == text.size() ? Number : ReadOn(text);
  }
  // Forgets the text: the next one may be any.
  void Forget() { *this = TTextNumber(); }
  // The characters this thread's numbers have read by the text-to-number rule since it began:
  // a text grown piece by piece on any road reads about what it adds (tests count it).
  static uint64_t CharactersRead();

 private:
  // How far the text reads as a number.
  enum class TPhase : uint8_t {
    Blanks,        // white space only, or nothing
    Sign,          // a sign after the white space
    Point,         // a point with no digit before it
    Integer,       // digits before the point
    Fraction,      // after the point, with a digit before or after it
    ExponentMark,  // 'e' or 'E' after the digits
    ExponentSign,  // the exponent's sign
    Exponent,      // the exponent's digits
    Settled,       // a character no number reads on through: nothing appended changes the number
  };

  // Of, looking at the characters appended since.
  double ReadOn(std::string_view text);
  // Looks at the character at position at; true when it may change the number.
  bool Take(char c, size_t at);
  bool TakeIntegerDigit(char c, size_t at);
  bool TakeFractionDigit(char c);
  bool TakeExponentDigit(char c);

  double Number = 0.0;
  size_t Looked = 0;  // the characters looked at
  size_t Start = 0;   // where the number is read from: its first digit that counts, or its point
  // Counted up to their limit, far beyond the counts that decide anything.
  uint16_t Significant = 0;     // digits from the first nonzero one on
  uint16_t PointZeros = 0;      // zeros after the point while no digit was nonzero
  uint16_t ExponentDigits = 0;  // exponent digits from the first nonzero one on
  TPhase Phase = TPhase::Blanks;
  bool Negative = false;
  bool Sticky = false;  // a nonzero digit past the digits that decide the rounding
};

class TSharedText {
 public:
  TSharedText() = default;
  explicit TSharedText(std::string text) { Assign(std::move(text)); }
  TSharedText(const TSharedText& other) : Small(other.Small), Block(other.Block) {
    if (Block != nullptr) Block->Refs.fetch_add(1, std::memory_order_relaxed);
  }
  TSharedText(TSharedText&& other) noexcept
      : Small(std::move(other.Small)), Block(std::exchange(other.Block, nullptr)) {
    other.Small.clear();
  }
  TSharedText& operator=(const TSharedText& other) {
    if (this == &other) return *this;
    // The new block is held before the old one is let go: they may be the same.
    if (other.Block != nullptr) other.Block->Refs.fetch_add(1, std::memory_order_relaxed);
    if (Block != nullptr) Release();
    Small = other.Small;  // fits inline: no allocation
    Block = other.Block;
    return *this;
  }
  TSharedText& operator=(TSharedText&& other) noexcept {
    swap(other);
    other.clear();
    return *this;
  }
  ~TSharedText() {
    if (Block != nullptr) Release();
  }

  const std::string& str() const { return Block != nullptr ? Block->Text : Small; }
  operator const std::string&() const { return str(); }
  size_t size() const { return str().size(); }
  bool empty() const { return str().empty(); }
  const char* data() const { return str().data(); }
  const char* c_str() const { return str().c_str(); }
  char operator[](size_t i) const { return str()[i]; }

  // Takes the characters of text (a long text's own block becomes the shared block).
  void Assign(std::string text);
  // The same from a copy of the characters.
  void Assign(std::string_view text) { Assign(std::string(text)); }
  // A copy of text; a short one is copied straight into the inline room.
  void AssignCopy(const std::string& text) {
    if (text.size() > kInline) return Assign(std::string(text));
    if (Block != nullptr) Release();
    Small = text;  // fits inline: no allocation
  }
  void clear() {
    if (Block != nullptr) Release();
    Small.clear();
  }
  // Appends in place when no other text shares the block and it has room; more may be a view of
  // this text. A new block gets the room GrownRoom gives: twice the old one's where the budget
  // has that, so that appending piece by piece copies each character only a few times.
  void Append(std::string_view more) {
    if (Block != nullptr && AppendBytes(more.size()) == 0) {
      // Room in a block of its own: nothing moves, so more may even be a view of this text, and
      // the charge stays as it is.
      Block->Text.append(more);
    } else {
      AppendElsewhere(more);
    }
  }
  // The bytes a new block for Append(more) takes at least: 0 when it appends in place.
  uint64_t AppendBytes(size_t more) const {
    const uint64_t after = uint64_t{str().size()} + more;
    if (Block == nullptr) return after <= kInline ? 0 : after;
    const bool own = Block->Refs.load(std::memory_order_acquire) == 1;
    return own && after <= Block->Text.capacity() ? 0 : after;
  }
  // a with b appended, in a block of just their length (b may be a view of a or of this text): the
  // number a's block has read goes on with the new block, so that a text grown by joining is read
  // only where it grew.
  void AssignJoined(const TSharedText& a, std::string_view b);
  // The characters, moved out when no other text shares them; this text is left empty.
  std::string Take();
  void swap(TSharedText& other) noexcept {
    Small.swap(other.Small);
    std::swap(Block, other.Block);
  }
  // The bytes of the heap block this text holds (0 for a short text): what the budget counts for
  // it, once for all the texts that share the block.
  size_t HeapBytes() const { return Block != nullptr ? Block->Charged : 0; }
  // The text read as a number by the program's text-to-number rule; a block reads it once, and
  // then only what was appended.
  double ToNumber() const {
    return Block != nullptr ? Block->Number.Of(Block->Text) : SmallNumber();
  }
  // Whether another text holds the same block.
  bool Shared() const {
    return Block != nullptr && Block->Refs.load(std::memory_order_acquire) > 1;
  }
  // Whether other holds the same heap block: then both hold the same characters, as a shared
  // block is never written.
  bool SameBlock(const TSharedText& other) const {
    return Block != nullptr && Block == other.Block;
  }

  friend bool operator==(const TSharedText& a, std::string_view b) { return a.str() == b; }

 private:
  struct TBlock {
    explicit TBlock(std::string text) : Text(std::move(text)) {}
    std::atomic<size_t> Refs{1};
    size_t Charged = 0;    // the bytes of Text's heap block counted against the budget
    bool Cramped = false;  // it last grew where doubling did not fit the budget
    std::string Text;
    // The number Text reads as, once asked; a long text of blanks takes a while to read. Blocks
    // are used by one thread at a time, as the values holding them are.
    TTextNumber Number;
  };

  // What a text holds without a heap block of its own.
  static constexpr size_t kInline = 15;

  std::string Small;  // the text while it fits inline; empty while Block is set
  TBlock* Block = nullptr;

  void Release();
  // The number of a short text, read anew each time.
  double SmallNumber() const;
  // Append where the text is short or its block has no room for more or is shared.
  void AppendElsewhere(std::string_view more);
  // A block of this text's own, copied from the shared one when another text holds it.
  std::string& Writable();
  // Counts Text's block as it is now.
  static void Recharge(TBlock* block);
};

}  // namespace TolvoParser
