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

void TSharedText::Append(std::string_view more) {
  if (more.empty()) return;
  if (Block == nullptr) {
    if (Small.size() + more.size() <= kInline) {
      Small.append(more);
      return;
    }
    Assign(Joined(Small, more));
    return;
  }
  std::string& before = Block->Text;
  if (Block->Refs.load(std::memory_order_acquire) != 1) {
    // Shared: a block of its own, of just the length it needs (more may be a view of the shared
    // block, which stays).
    Assign(Joined(before, more));
    return;
  }
  Block->NumberRead = false;
  if (before.size() + more.size() <= before.capacity()) {
    // Room in the block: nothing moves, so more may even be a view of this text, and the charge
    // stays as it is.
    before.append(more);
    return;
  }
  if (more.data() >= before.data() && more.data() <= before.data() + before.size()) {
    // Appending the text to itself: the view would move with a new block.
    const std::string copy(more);
    before.append(copy);
  } else {
    before.append(more);
  }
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
