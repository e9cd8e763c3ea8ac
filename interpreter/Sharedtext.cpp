#include "interpreter/Sharedtext.h"

#include "platform/Convert.h"
#include "platform/Memorybudget.h"

namespace TolvoParser {

std::string Joined(std::string_view a, std::string_view b) {
  std::string text;
  text.reserve(a.size() + b.size());
  text.append(a).append(b);
  return text;
}

uint64_t GrownRoom(uint64_t capacity, uint64_t needed, bool again) {
  const uint64_t doubled = 2 * capacity;
  if (doubled > needed && platform::MemoryFits(doubled)) return doubled;
  const uint64_t room = platform::MemoryRoom();
  return again && room > needed ? needed + (room - needed) / 2 : needed;
}

// ---- TTextNumber ----

namespace {
// Past these counts a digit no longer changes the number, so the number is read again only over a
// bounded stretch, or once more where a late digit decides: an append costs what it adds.
//
// An integer of this many digits lies beyond every double (the largest is below 10^309), and a
// fraction with as many zeros after the point below half the least one (above 10^-325), however
// the digits go on.
constexpr uint16_t kBeyondEveryDouble = 400;
// The digits past this many significant ones change the rounding only by whether one of them is
// nonzero: a double, and each midpoint between two, has at most 767 significant digits.
constexpr uint16_t kDecisiveDigits = 800;
// An exponent of this many digits is beyond what the digits of any text in memory make up for:
// the number is an infinity or zero, and stays so as the exponent grows (the reading tells which
// from the exponent's first six digits).
constexpr uint16_t kDecisiveExponentDigits = 15;

void CountOn(uint16_t& count) {
  if (count != UINT16_MAX) ++count;
}

bool IsSign(char c) { return c == '+' || c == '-'; }
bool IsExponentMark(char c) { return c == 'e' || c == 'E'; }

// What CharactersRead tells: counted only where the number is read, which costs far more.
thread_local uint64_t charactersRead = 0;
}  // namespace

uint64_t TTextNumber::CharactersRead() { return charactersRead; }

double TTextNumber::ReadOn(std::string_view text) {
  bool changed = false;
  for (; Looked < text.size() && Phase != TPhase::Settled; ++Looked) {
    changed |= Take(text[Looked], Looked);
  }
  if (changed) {
    // A sign and leading blanks and zeros change nothing but the sign, and may be long.
    const std::string_view digits = text.substr(Start);
    const double magnitude = platform::TextToNumber(digits);
    Number = Negative ? -magnitude : magnitude;
    charactersRead += digits.size();
  }
  return Number;
}

bool TTextNumber::Take(char c, size_t at) {
  const bool digit = platform::IsDigit(c);
  switch (Phase) {
    case TPhase::Blanks:
      if (platform::IsSpace(c)) return false;
      if (IsSign(c)) {
        Negative = c == '-';
        Phase = TPhase::Sign;
        return false;
      }
      [[fallthrough]];
    case TPhase::Sign:
      Start = at;
      if (c == '.') {
        Phase = TPhase::Point;
        return false;  // no digit yet: still zero
      }
      if (digit) {
        Phase = TPhase::Integer;
        Significant = c != '0';
        return true;
      }
      break;
    case TPhase::Point:
      if (digit) {
        Phase = TPhase::Fraction;
        TakeFractionDigit(c);
        return true;
      }
      break;
    case TPhase::Integer:
      if (digit) return TakeIntegerDigit(c, at);
      if (c == '.') {
        Phase = TPhase::Fraction;
        return false;
      }
      [[fallthrough]];
    case TPhase::Fraction:
      if (digit) return TakeFractionDigit(c);
      if (IsExponentMark(c)) {
        Phase = TPhase::ExponentMark;
        return false;  // no exponent digit yet
      }
      break;
    case TPhase::ExponentMark:
      if (IsSign(c)) {
        Phase = TPhase::ExponentSign;
        return false;
      }
      [[fallthrough]];
    case TPhase::ExponentSign:
    case TPhase::Exponent:
      if (digit) {
        Phase = TPhase::Exponent;
        return TakeExponentDigit(c);
      }
      break;
    case TPhase::Settled:
      return false;
  }
  Phase = TPhase::Settled;
  return false;
}

bool TTextNumber::TakeIntegerDigit(char c, size_t at) {
  if (Significant == 0) {
    // Leading zeros are skipped up to the last one, which keeps "0" and "0.5" numbers.
    Start = at;
    if (c == '0') return false;
    Significant = 1;
    return true;
  }
  const bool changes = Significant < kBeyondEveryDouble;
  CountOn(Significant);
  return changes;
}

bool TTextNumber::TakeFractionDigit(char c) {
  if (Significant == 0) {
    if (c == '0') {
      CountOn(PointZeros);
      return false;
    }
    Significant = 1;
    return PointZeros < kBeyondEveryDouble;
  }
  if (PointZeros >= kBeyondEveryDouble) return false;
  const bool decisive = Significant < kDecisiveDigits;
  CountOn(Significant);
  if (decisive) return true;
  if (Sticky || c == '0') return false;
  Sticky = true;
  return true;
}

bool TTextNumber::TakeExponentDigit(char c) {
  if (ExponentDigits == 0 && c == '0') return false;
  const bool changes = ExponentDigits < kDecisiveExponentDigits;
  CountOn(ExponentDigits);
  return changes;
}

// ---- TSharedText ----

void TSharedText::Release() {
  if (Block->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    platform::ChargeMemory(-static_cast<int64_t>(Block->Charged));
    delete Block;
  }
  Block = nullptr;
}

void TSharedText::Recharge(TBlock* block) {
  const size_t held = block->Text.capacity() > kInline ? block->Text.capacity() : 0;
  if (held == block->Charged) return;
  platform::ChargeMemory(static_cast<int64_t>(held) - static_cast<int64_t>(block->Charged));
  block->Charged = held;
}

void TSharedText::Assign(std::string text) {
  if (Block != nullptr) Release();
  if (text.size() <= kInline) {
    // Copied, so that the inline text never keeps a heap block that nothing counts.
    Small.assign(text.data(), text.size());
    return;
  }
  Small.clear();
  Block = new TBlock(std::move(text));
  Recharge(Block);
}

std::string& TSharedText::Writable() {
  if (Block->Refs.load(std::memory_order_acquire) != 1) {
    auto* own = new TBlock(Block->Text);
    Release();
    Block = own;
    Recharge(Block);
  }
  Block->Number.Forget();
  return Block->Text;
}

double TSharedText::SmallNumber() const { return platform::TextToNumber(Small); }

void TSharedText::AppendElsewhere(std::string_view more) {
  if (more.empty()) return;
  if (AppendBytes(more.size()) == 0) {
    Small.append(more);  // fits inline
    return;
  }
  const std::string& before = str();
  if (Block == nullptr || Shared()) {
    // A block of its own, of just the length it needs (more may lie in the shared block, which
    // stays): a text passed on and appended to on every level of a recursion holds its length.
    AssignJoined(*this, more);
    return;
  }
  // New room, filled beside the old, which more may lie in; a block of its own keeps serving, and
  // its number what it has read.
  const uint64_t room = GrownRoom(before.capacity(), before.size() + more.size(), Block->Cramped);
  Block->Cramped = room < 2 * uint64_t{before.capacity()};
  std::string text;
  text.reserve(room);
  text.append(before).append(more);
  Block->Text.swap(text);
  Recharge(Block);
}

void TSharedText::AssignJoined(const TSharedText& a, std::string_view b) {
  // Both taken before this text lets its block go: a may be this text, b may lie in its block.
  std::string text = Joined(a.str(), b);
  const TTextNumber number = a.Block != nullptr ? a.Block->Number : TTextNumber();
  Assign(std::move(text));
  // a's characters begin the new block's: what its number has read of them holds there too.
  if (Block != nullptr) Block->Number = number;
}

std::string TSharedText::Take() {
  std::string out;
  if (Block == nullptr) {
    out.swap(Small);
    return out;
  }
  if (Block->Refs.load(std::memory_order_acquire) == 1) {
    out.swap(Writable());
    Recharge(Block);
  } else {
    out = Block->Text;
  }
  Release();
  return out;
}

}  // namespace TolvoParser
