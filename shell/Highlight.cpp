/*
 * Turns the parser's colouring records into token kinds, either as runs or as one byte per
 * character. Both ways walk the records in the order given, closing one kind's stretch where the
 * next record starts and the last one at the text's end. Kinds become colours through a constant
 * table.
 */
#include "shell/Highlight.h"

#include <algorithm>

namespace {

using namespace TolvoParser;

struct TKindColour {
  TCodeKind Kind;
  uint32_t Colour;
};

// The colour of each token kind, at the kind's number.
constexpr TKindColour kKindColours[kCodeKindCount] = {
    {CodeIdentifier, 0x008000}, {CodeSeparator, 0x800000}, {CodeNumber, 0x0000FF},
    {CodeFunction, 0x000000},   {CodeOperator, 0x000000},  {CodeString, 0x0000FF},
    {CodeComment, 0x808080},
};

constexpr bool EachColourAtItsKind() {
  for (int i = 0; i < kCodeKindCount; ++i) {
    if (kKindColours[i].Kind != i) return false;
  }
  return true;
}
// KindColour indexes the table by kind, so a row out of order would give another kind's colour;
// this stops the build instead.
static_assert(EachColourAtItsKind());

}  // namespace

std::vector<TColourRun> BuildColourRuns(const std::vector<TolvoParser::TCodePosInfo>& records,
                                        int textLength) {
  std::vector<TColourRun> runs;
  if (records.empty()) return runs;
  auto add = [&](int from, int to, int kind) {
    from = std::clamp(from, 0, textLength);
    to = std::clamp(to, 0, textLength);
    if (to > from) runs.push_back({from, to - from, kind});
  };
  int last = 0;
  int kind = records.front().Kind;
  for (auto it = std::next(records.begin()); it != records.end(); ++it) {
    add(last, it->Pos, kind);
    // A record that lies further back doesn't move the start: positions 0, 5, 3 in a text of 8
    // give runs 0 to 5 and 5 to 8, the second with the third record's kind.
    last = std::max(last, it->Pos);
    kind = it->Kind;
  }
  add(last, textLength, kind);
  return runs;
}

std::vector<uint8_t> KindsPerCharacter(const std::vector<TColourRun>& runs, int textLength) {
  std::vector<uint8_t> kinds(static_cast<size_t>(std::max(0, textLength)), 0xFF);
  // Fills are not clipped here, so the runs must lie within textLength.
  for (const TColourRun& r : runs) {
    std::fill_n(kinds.begin() + r.Start, r.Length, static_cast<uint8_t>(r.Kind));
  }
  return kinds;
}

std::vector<uint8_t> KindsOfRecords(const std::vector<TolvoParser::TCodePosInfo>& records,
                                    int textLength, int length) {
  std::vector<uint8_t> kinds(static_cast<size_t>(std::max(0, length)), 0xFF);
  if (records.empty()) return kinds;
  // Characters past the shorter of text and page keep 0xFF.
  const int limit = std::clamp(textLength, 0, static_cast<int>(kinds.size()));
  int last = 0;
  auto kind = static_cast<uint8_t>(records.front().Kind);
  auto fillTo = [&](int to) {
    const int from = std::min(last, limit);
    to = std::clamp(to, 0, limit);
    if (to > from) std::fill(kinds.begin() + from, kinds.begin() + to, kind);
  };
  for (auto it = std::next(records.begin()); it != records.end(); ++it) {
    fillTo(it->Pos);
    last = std::max(last, it->Pos);
    kind = static_cast<uint8_t>(it->Kind);
  }
  fillTo(limit);
  return kinds;
}

uint32_t KindColour(int kind) {
  return kind >= 0 && kind < TolvoParser::kCodeKindCount ? kKindColours[kind].Colour : 0x000000;
}
