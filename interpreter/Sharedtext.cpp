#include "interpreter/Sharedtext.h"

#include <algorithm>

#include "platform/Convert.h"
#include "platform/Memorybudget.h"

namespace TolvoParser {

std::string Joined(std::string_view a, std::string_view b) {
  std::string text;
  text.reserve(a.size() + b.size());
  text.append(a).append(b);
  return text;
}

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
  Block->NumberRead = false;
  return Block->Text;
}

double TSharedText::ToNumber() const {
  if (Block == nullptr) return platform::TextToNumber(Small);
  if (!Block->NumberRead) {
    Block->Number = platform::TextToNumber(Block->Text);
    Block->NumberRead = true;
  }
  return Block->Number;
}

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
    Assign(Joined(before, more));
    return;
  }
  // New room, filled beside the old, which more may lie in; a block of its own keeps serving and
  // doubles as far as the budget has room, so that appending in a loop stays linear.
  const size_t size = before.size() + more.size();
  const uint64_t doubled = 2 * uint64_t{before.capacity()};
  std::string text;
  text.reserve(std::max<uint64_t>(size, std::min(doubled, platform::MemoryRoom())));
  text.append(before).append(more);
  Block->Text.swap(text);
  Block->NumberRead = false;
  Recharge(Block);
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
