// Syntax colours: runs of token kinds from the parser's colouring records.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "interpreter/Parser.h"

struct TColourRun {
  int Start;
  int Length;
  int Kind;
  bool operator==(const TColourRun&) const = default;
};

// The runs of a text of the given length: each record starts a run of its kind that ends where
// the next one starts; text before the first record takes the first record's kind. No runs
// without records. Positions beyond the text are clipped; empty runs are left out.
std::vector<TColourRun> BuildColourRuns(const std::list<TolvoParser::TCodePosInfo>& records,
                                        int textLength);

// One kind per character (0xFF where no run covers it).
std::vector<uint8_t> KindsPerCharacter(const std::vector<TColourRun>& runs, int textLength);

// The colour of a token kind (a TolvoParser::TCodeKind) as 0xRRGGBB; black for any other number.
uint32_t KindColour(int kind);
